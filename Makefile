# SPDX-License-Identifier: GPL-3.0-or-later
# Every build directory is one of CMakePresets.json's configure presets.
BUILD := build
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build run test test-lourds install package package-essai sanitize lint lint-tests format format-check clean fuzz bench

all: build

# Runs a command with its output kept back, shown only when it fails.
QUIET = sh -c 'log=$$(mktemp) || exit 1; "$$@" >"$$log" 2>&1; s=$$?; [ $$s -eq 0 ] || cat "$$log" >&2; rm -f "$$log"; exit $$s' sh

# Installs the Debian packages a target needs when some are missing: those
# of every goal typed (make run test), found and installed in one go.
PREREQUIS_CIBLES = run test sanitize lint format fuzz bench package
PREREQUIS_DES_BUTS = $(filter $(PREREQUIS_CIBLES),$(patsubst all,run,$(patsubst build,run,\
  $(patsubst install,run,$(patsubst test-lourds,test,$(patsubst lint-tests,lint test,$(patsubst format-check,format,\
  $(patsubst package-essai,package,$(MAKECMDGOALS)))))))))
PREREQUIS = sh outils/prerequis.sh $(PREREQUIS_DES_BUTS)

$(BUILD)/CMakeCache.txt:
	@$(PREREQUIS) run
	cmake --preset default

build: $(BUILD)/CMakeCache.txt
	cmake --build --preset default -j $(JOBS)

# The demo works on its own copy of the sample data, made once; the password
# file is private from the start.
demo/donnee:
	@mkdir -p demo/donnee
	@cp exemples/donnee/articles.txt exemples/donnee/client.txt demo/donnee/
	@(umask 077 && cp exemples/donnee/mdp.txt demo/donnee/mdp.txt)

# Only the program shows: the build speaks only when it fails.
run: demo/donnee
	@$(PREREQUIS) run
	@[ -f $(BUILD)/CMakeCache.txt ] || $(QUIET) cmake --preset default
	@$(QUIET) cmake --build --preset default -j $(JOBS) --target drive
	@cd demo && ../$(BUILD)/drive

# Configured again each time, so that a build/ made without the tests gets
# them; no GoogleTest, or no test found, is a failure. The heavy tests (suites
# named Lourd...) are left to make test-lourds.
test:
	@$(PREREQUIS) test
	cmake --preset tests
	cmake --build --preset tests -j $(JOBS)
	ctest --preset tests -j $(JOBS)

test-lourds:
	@$(PREREQUIS) test
	cmake --preset tests
	cmake --build --preset tests -j $(JOBS)
	ctest --preset lourds -j $(JOBS)

# Quiet but for its last line: where drive went and, when that is not on
# PATH, the line to add.
install:
	@$(PREREQUIS) run
	@[ -f $(BUILD)/CMakeCache.txt ] || $(QUIET) cmake --preset default
	@$(QUIET) cmake --build --preset default -j $(JOBS)
	@$(QUIET) cmake --install $(BUILD) --prefix "$(PREFIX)"
	@sh outils/installe.sh $(BUILD) "$(PREFIX)"

# make package MAINTENEUR="Name <address>": a package to publish. The
# maintainer (kept in build/ for the next time) is checked before anything is
# installed or built. make package-essai takes any address: a package only
# built to be checked, never published.
export MAINTENEUR
package: SORTE = paquet
package: ESSAI = OFF
package-essai: SORTE = essai
package-essai: ESSAI = ON
package package-essai:
	@m=$${MAINTENEUR:-$$(sed -n 's/^DRIVE_MAINTENEUR:STRING=//p' $(BUILD)/CMakeCache.txt 2>/dev/null)}; \
	  sh paquet/mainteneur.sh $(SORTE) "$$m" && \
	  $(PREREQUIS) package && \
	  $(QUIET) cmake --preset default "-DDRIVE_MAINTENEUR=$$m" -DDRIVE_PAQUET_ESSAI=$(ESSAI) && \
	  cmake --build --preset default -j $(JOBS) && \
	  (cd $(BUILD) && cpack) && \
	  if [ $(SORTE) = essai ]; then \
	    echo "$$(ls -t $(BUILD)/drive_*.deb | head -n 1): a test package (maintainer $$m)," \
	      "built only to be checked: never publish it; make package MAINTENEUR=\"Name <address>\"" \
	      "builds one to publish."; \
	  fi

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	@$(PREREQUIS) sanitize
	cmake --preset sanitizers
	cmake --build --preset sanitizers -j $(JOBS)
	ctest --preset sanitizers -j $(JOBS)

# clang-tidy (with .clang-tidy) and cppcheck over src/; any finding fails.
SOURCES = $(shell find src -name '*.cpp' | sort)
# clang-tidy over the files given, with the compile commands of $(BUILD).
TIDY = xargs -P $(JOBS) -n 2 sh -c \
  'r=$$(clang-tidy -p $(BUILD) --quiet "$$@" 2>&1); s=$$?; [ -z "$$r" ] || printf "%s\n" "$$r" | grep -v "warnings* generated\.$$"; exit $$s' sh
lint:
	@$(PREREQUIS) lint
	@$(QUIET) cmake --preset default
	@printf '%s\n' $(SOURCES) | $(TIDY)
	@cppcheck --quiet --error-exitcode=1 --std=c++20 --language=c++ -I src \
	  --enable=warning,style,performance,portability --inline-suppr \
	  --suppress=missingIncludeSystem -DDRIVE_VERSION='"0"' -DDRIVE_CONTACT='""' src

# clang-tidy over tests/ (tests/.clang-tidy narrows the checks for them), in
# the tests' build, whose compile commands hold them; any finding fails.
# The database's tests are there when libpq is found.
SOURCES_TESTS = $(shell find tests -name '*.cpp' | sort)
lint-tests:
	@$(PREREQUIS) lint test
	@$(QUIET) cmake --preset tests
	@printf '%s\n' $(SOURCES_TESTS) | $(TIDY)

FORMATTED = $(shell find src tests bench fuzz -name '*.cpp' -o -name '*.h' | sort)
format:
	@$(PREREQUIS) format
	clang-format -i $(FORMATTED)

format-check:
	@$(PREREQUIS) format
	clang-format --dry-run -Werror $(FORMATTED)

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz build-bench build-ci build-ci-clang

# Fuzz the whole program for FUZZ_SECONDS, then the journal's lines, the
# data files, the keys and the archives for FUZZ_SECONDS_LECTEURS each (clang with
# libFuzzer). The keys' seeds are made here: no key is kept in the tree.
FUZZ_SECONDS ?= 60
FUZZ_SECONDS_LECTEURS ?= 20
fuzz:
	@$(PREREQUIS) fuzz
	cmake --preset fuzzing
	cmake --build --preset fuzzing -j $(JOBS)
	mkdir -p build-fuzz/corpus build-fuzz/corpus-journal build-fuzz/corpus-donnees build-fuzz/corpus-pem build-fuzz/corpus-archive
	build-fuzz/programme_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=5 $(CURDIR)/build-fuzz/corpus $(CURDIR)/fuzz/graines
	build-fuzz/journal_fuzz -max_total_time=$(FUZZ_SECONDS_LECTEURS) -timeout=5 $(CURDIR)/build-fuzz/corpus-journal $(CURDIR)/fuzz/graines-journal
	build-fuzz/donnees_fuzz -max_total_time=$(FUZZ_SECONDS_LECTEURS) -timeout=5 $(CURDIR)/build-fuzz/corpus-donnees $(CURDIR)/fuzz/graines-donnees
	openssl genpkey -algorithm ed25519 -out build-fuzz/corpus-pem/privee.pem
	openssl pkey -in build-fuzz/corpus-pem/privee.pem -pubout -out build-fuzz/corpus-pem/publique.pem
	build-fuzz/pem_fuzz -max_total_time=$(FUZZ_SECONDS_LECTEURS) -timeout=5 $(CURDIR)/build-fuzz/corpus-pem
	build-fuzz/archive_fuzz -max_total_time=$(FUZZ_SECONDS_LECTEURS) -timeout=5 $(CURDIR)/build-fuzz/corpus-archive $(CURDIR)/fuzz/graines-archive

# Benchmarks (Google Benchmark, libbenchmark-dev), in a Release build: the
# micro-benchmarks, the check of the two-decimal writer on every float, then
# whole sessions against another program: make bench BASELINE=path/to/drive
BENCH_BUILD := build-bench
bench:
	@$(PREREQUIS) bench
	cmake --preset benchmarks
	cmake --build --preset benchmarks -j $(JOBS)
	$(BENCH_BUILD)/drive_bench
	$(BENCH_BUILD)/drive_bench --exhaustif
	@if [ -x $(BENCH_BUILD)/drive_bench_base ]; then $(BENCH_BUILD)/drive_bench_base; fi
	@cc -O2 -o $(BENCH_BUILD)/plancher_visite bench/plancher_visite.c
	@echo "The short visit against its floor (a program making only its system calls):"
	python3 bench/comparer.py $(BENCH_BUILD)/plancher_visite --drive $(BENCH_BUILD)/drive --sessions visite
	@echo "The same, every record signed (DRIVE_CLE):"
	python3 bench/comparer.py $(BENCH_BUILD)/plancher_visite --drive $(BENCH_BUILD)/drive --sessions visite --cle
	@echo "The long visit and the listings against their floor (cat of the same output):"
	python3 bench/comparer.py "$$(command -v cat)" --plancher-cat --drive $(BENCH_BUILD)/drive --sessions client,liste
	@if [ -n "$(BASELINE)" ]; then \
	  python3 bench/comparer.py "$(BASELINE)" --drive $(BENCH_BUILD)/drive; \
	else \
	  echo "Whole sessions: give an older build to compare with, make bench BASELINE=path/to/drive"; \
	fi
