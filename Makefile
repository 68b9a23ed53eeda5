# SPDX-License-Identifier: GPL-3.0-or-later
BUILD := build
PREFIX ?= /usr/local

.PHONY: all build run test install package sanitize lint format format-check clean fuzz bench

all: build

# Runs a command with its output kept back, shown only when it fails.
QUIET = sh -c 'log=$$(mktemp) || exit 1; "$$@" >"$$log" 2>&1; s=$$?; [ $$s -eq 0 ] || cat "$$log" >&2; rm -f "$$log"; exit $$s' sh

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j

# The demo works on its own copy of the sample data, made once; the password
# file is private from the start.
demo/donnee:
	@mkdir -p demo/donnee
	@cp exemples/donnee/articles.txt exemples/donnee/client.txt demo/donnee/
	@(umask 077 && cp exemples/donnee/mdp.txt demo/donnee/mdp.txt)

# Only the program shows: the build speaks only when it fails.
run: demo/donnee
	@[ -f $(BUILD)/CMakeCache.txt ] || $(QUIET) cmake -S . -B $(BUILD)
	@$(QUIET) cmake --build $(BUILD) -j --target drive
	@cd demo && ../$(BUILD)/drive

test: build
	cd $(BUILD) && ctest --output-on-failure -j 4

install: build
	cmake --install $(BUILD) --prefix "$(PREFIX)"

package: build
	cd $(BUILD) && cpack

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	cmake -S . -B build-sanitize -DDRIVE_SANITIZE=ON -DDRIVE_TESTS=ON
	cmake --build build-sanitize -j
	cd build-sanitize && ctest --output-on-failure -j 4

# clang-tidy (with .clang-tidy) and cppcheck over src/; any finding fails.
SOURCES = $(shell find src -name '*.cpp' | sort)
lint:
	@$(QUIET) cmake -S . -B $(BUILD)
	@printf '%s\n' $(SOURCES) | xargs -P 8 -n 2 sh -c \
	  'r=$$(clang-tidy -p $(BUILD) --quiet "$$@" 2>&1); s=$$?; [ -z "$$r" ] || printf "%s\n" "$$r" | grep -v "warnings* generated\.$$"; exit $$s' sh
	@cppcheck --quiet --error-exitcode=1 --std=c++20 --language=c++ -I src \
	  --enable=warning,style,performance,portability --inline-suppr \
	  --suppress=missingIncludeSystem -DDRIVE_VERSION='"0"' src

FORMATTED = $(shell find src tests fuzz -name '*.cpp' -o -name '*.h' | sort)
format:
	clang-format -i $(FORMATTED)

format-check:
	clang-format --dry-run -Werror $(FORMATTED)

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz

# Fuzz the whole program for FUZZ_SECONDS (clang with libFuzzer).
FUZZ_SECONDS ?= 60
fuzz:
	cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DDRIVE_FUZZ=ON -DDRIVE_TESTS=OFF
	cmake --build build-fuzz -j --target programme_fuzz
	mkdir -p build-fuzz/corpus
	build-fuzz/programme_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=5 $(CURDIR)/build-fuzz/corpus $(CURDIR)/fuzz/graines

# Benchmarks (Google Benchmark, libbenchmark-dev), in a Release build: the
# micro-benchmarks, the check of the two-decimal writer on every float, then
# whole sessions against an older drive: make bench BASELINE=path/to/drive
BENCH_BUILD := build-bench
bench:
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DDRIVE_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j --target drive drive_bench
	$(BENCH_BUILD)/drive_bench
	$(BENCH_BUILD)/drive_bench --exhaustif
	@if [ -n "$(BASELINE)" ]; then \
	  python3 bench/comparer.py "$(BASELINE)" --drive $(BENCH_BUILD)/drive; \
	else \
	  echo "Whole sessions: give an older build to compare with, make bench BASELINE=path/to/drive"; \
	fi
