# Front door. `make run` and `make test` install what is missing, configure,
# build, then play or test.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
CTEST_FLAGS ?=

WEB_PORT ?= 8080

.PHONY: all deps configure build run test asan bench fuzz assets install clean \
        web-deps web web-run web-dist web-test

all: build

deps:
	@scripts/deps

configure: deps
	cmake -S . -B build $(CMAKE_FLAGS) >/dev/null

build: configure
	cmake --build build -j $(JOBS)

run: build
	build/bin/glorps

test: build web
	cd build && ctest --output-on-failure -j $(JOBS) $(CTEST_FLAGS)
	$(MAKE) --no-print-directory web-test

asan: deps
	cmake -S . -B build-asan -DGLORPS_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS)
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS) $(CTEST_FLAGS)

bench: deps web
	cmake -S . -B build-bench -DGLORPS_BENCH=ON -DGLORPS_TESTS=OFF -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build build-bench -j $(JOBS)
	scripts/bench
	@echo "== web rows"
	scripts/web-bench

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DGLORPS_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build build-fuzz -j $(JOBS)
	scripts/fuzz

# Regenerates every file in data/ from the generators in tools/.
assets: build
	scripts/assets

install: build
	cmake --install build

# The web build: Emscripten, a static site in build-web/site/.
web-deps: deps
	@scripts/web-deps

web: web-deps
	emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	cmake --build build-web -j $(JOBS) 

# Serves the site on 127.0.0.1 (WEB_PORT, 8080 by default).
web-run: web
	scripts/web-serve build-web/site $(WEB_PORT)

web-test: web
	cmake --build build-web -j $(JOBS) --target web_framework_tests
	cd build-web && ctest --output-on-failure $(CTEST_FLAGS)

clean:
	rm -rf build build-asan build-bench build-fuzz build-web
