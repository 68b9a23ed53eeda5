BUILD := build

.PHONY: all build run test clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j

# The demo works on its own copy of the sample data, made once.
demo/donnee:
	mkdir -p demo
	cp -r exemples/donnee demo/donnee

run: build demo/donnee
	cd demo && ../$(BUILD)/drive

test: build
	cd $(BUILD) && ctest --output-on-failure -j 4

clean:
	rm -rf $(BUILD)
