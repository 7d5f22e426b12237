# Thin wrapper over CMake: `make run` and `make test` are all a newcomer needs.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

ifeq ($(SANITIZE),1)
BUILD := build-san
CMAKE_FLAGS := -DQUARN_SANITIZE=ON
else
BUILD := build
CMAKE_FLAGS :=
endif

.PHONY: all build run test test-long fuzz clean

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

# Fuzz campaigns of any length: DRIVER (pgn fbk epd fen move console, or all),
# MINUTES or ITERATIONS, SEED. Use SANITIZE=1 for the sanitizer build.
DRIVER ?= all
SEED ?= 1
ifdef ITERATIONS
FUZZ_LENGTH := --iterations $(ITERATIONS)
else
FUZZ_LENGTH := --minutes $(or $(MINUTES),10)
endif

fuzz: build
	cd $(BUILD) && ./quarn-fuzz $(DRIVER) $(FUZZ_LENGTH) --seed $(SEED)

clean:
	rm -rf build build-san
