# Thin wrapper over CMake: `make run` and `make test` are all a newcomer needs.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

ifeq ($(SANITIZE),1)
BUILD := build-san
CMAKE_FLAGS := -DQUARN_SANITIZE=ON
else
BUILD := build
CMAKE_FLAGS :=
endif

.PHONY: all build run test test-long clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/quarn

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Deeper perft and whole-collection runs; minutes, not seconds.
test-long: build
	cd $(BUILD) && QUARN_LONG_TESTS=1 ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf build build-san
