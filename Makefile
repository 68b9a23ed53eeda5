BUILD := build

.PHONY: all build run test clean fuzz

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j

# The demo works on its own copy of the sample data, made once; the password
# file is private from the start.
demo/donnee:
	mkdir -p demo/donnee
	cp exemples/donnee/articles.txt exemples/donnee/client.txt demo/donnee/
	(umask 077 && cp exemples/donnee/mdp.txt demo/donnee/mdp.txt)

run: build demo/donnee
	cd demo && ../$(BUILD)/drive

test: build
	cd $(BUILD) && ctest --output-on-failure -j 4

clean:
	rm -rf $(BUILD)

# Fuzz the whole program for FUZZ_SECONDS (clang with libFuzzer).
FUZZ_SECONDS ?= 60
fuzz:
	cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DDRIVE_FUZZ=ON -DDRIVE_TESTS=OFF
	cmake --build build-fuzz -j --target programme_fuzz
	mkdir -p build-fuzz/corpus
	build-fuzz/programme_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=5 $(CURDIR)/build-fuzz/corpus $(CURDIR)/fuzz/graines
