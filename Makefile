# Front door. `make run` and `make test` install what is missing, configure,
# build, then play or test.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
CTEST_FLAGS ?=

.PHONY: all deps configure build run test asan tsan bench fuzz assets install clean

all: build

deps:
	@scripts/deps

configure: deps
	cmake -S . -B build $(CMAKE_FLAGS) >/dev/null

build: configure
	cmake --build build -j $(JOBS)

run: build
	build/bin/glorps

test: build
	cd build && ctest --output-on-failure -j $(JOBS) $(CTEST_FLAGS)

asan: deps
	cmake -S . -B build-asan -DGLORPS_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS)
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS) $(CTEST_FLAGS)

# The threaded parts (the audio worker, start-up and shut-down) under
# ThreadSanitizer: the audio, mixer and start-up tests.
TSAN_TESTS ?= audio|mixer|shell
tsan: deps
	cmake -S . -B build-tsan -DGLORPS_TSAN=ON -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS)
	cmake --build build-tsan -j $(JOBS)
	cd build-tsan && ctest --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)' $(CTEST_FLAGS)

bench: deps
	cmake -S . -B build-bench -DGLORPS_BENCH=ON -DGLORPS_TESTS=OFF -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build build-bench -j $(JOBS)
	scripts/bench

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DGLORPS_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build build-fuzz -j $(JOBS)
	scripts/fuzz

# Regenerates every file in data/ from the generators in tools/.
assets: build
	scripts/assets

install: build
	cmake --install build

clean:
	rm -rf build build-asan build-tsan build-bench build-fuzz
