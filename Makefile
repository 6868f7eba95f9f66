# Front door. `make run` and `make test` install what is missing, configure,
# build, then play or test.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
CTEST_FLAGS ?=

# Debian packages by purpose (scripts/deps): `make run` installs only what
# building and playing needs; each other target adds the lists it needs, and
# its prerequisites (configure, build, web) inherit them.
DEPS = run
# The desktop tests are built where GoogleTest is installed; the test
# targets ask for them outright.
TEST_CONFIG =
test: DEPS = run test web web-test
asan tsan: DEPS = run test
web-test: DEPS = run web web-test
test asan tsan: TEST_CONFIG = -DGLORPS_TESTS=ON
web web-run web-dist: DEPS = run web
bench: DEPS = run bench web
fuzz: DEPS = run fuzz
docs: DEPS = run docs
deb: DEPS = run deb

WEB_PORT ?= 8080

.PHONY: all deps configure build run test asan tsan bench fuzz assets install deb docs clean \
        web-deps web web-run web-dist web-test

all: build

deps:
	@scripts/deps $(DEPS)

configure: deps
	cmake -S . -B build $(TEST_CONFIG) $(CMAKE_FLAGS) >/dev/null

build: configure
	cmake --build build -j $(JOBS)

run: build
	build/bin/glorps

test: build web
	cd build && ctest --output-on-failure -j $(JOBS) $(CTEST_FLAGS)
	$(MAKE) --no-print-directory web-test

asan: deps
	cmake -S . -B build-asan -DGLORPS_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug $(TEST_CONFIG) $(CMAKE_FLAGS)
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS) $(CTEST_FLAGS)

# The threaded parts (the audio worker, start-up and shut-down) under
# ThreadSanitizer: the audio, mixer, picture prefetch and start-up tests.
TSAN_TESTS ?= audio|mixer|shell|texture
TSAN_TARGETS ?= glorps test_audio_loopback test_audio_messages test_audio_wave test_mixer_assets \
	test_mixer_catalogue test_faults_audio test_game_shell test_shell_game test_driver_texture \
	test_audio_decode test_audio_exit
tsan: deps
	cmake -S . -B build-tsan -DGLORPS_TSAN=ON -DCMAKE_BUILD_TYPE=Debug $(TEST_CONFIG) $(CMAKE_FLAGS)
	cmake --build build-tsan -j $(JOBS) --target $(TSAN_TARGETS)
	# One test at a time: a game under TSan runs several times slower, and two
	# of them beside the X server on two cores can starve a start past its wait.
	cd build-tsan && ctest --output-on-failure -j 1 -R '$(TSAN_TESTS)' $(CTEST_FLAGS)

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

# HTML API reference of the framework in build/docs/html; fails on any
# Doxygen warning (an undocumented public declaration among them).
docs: configure
	cmake --build build --target docs

# The web build: Emscripten, a static site in build-web/site/.
web-deps: deps
	@scripts/web-deps

web: web-deps
	emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	cmake --build build-web -j $(JOBS)

# Serves the site on 127.0.0.1 (WEB_PORT, 8080 by default).
web-run: web
	scripts/web-serve build-web/site $(WEB_PORT)

# A zip with index.html at its root, as static hosts and game portals take
# it: the build makes it beside the site (tuvcode_add_game).
web-dist: web
	@ls -l build-web/glorps-web.zip | awk '{print "build-web/glorps-web.zip: " $$5 " bytes"}'

web-test: web
	cmake --build build-web -j $(JOBS) --target web_framework_tests
	cd build-web && ctest --output-on-failure $(CTEST_FLAGS)

# Debian packages glorps_<version>_amd64.deb and libtuvcode-dev_<version>_amd64.deb
# in build-deb/, built with Debian's hardening flags.
DEB_FLAGS = -DCMAKE_BUILD_TYPE=Release -DGLORPS_TESTS=OFF -DGLORPS_PACKAGE=ON \
	-DCMAKE_INSTALL_PREFIX=/usr -DGLORPS_GAME_DIR=/opt/glorps \
	-DGLORPS_BIN_LINK_DIR=/usr/games -DGLORPS_DESKTOP_DIR=/usr/share
deb: deps
	export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
	cmake -S . -B build-deb $(DEB_FLAGS) $(CMAKE_FLAGS) \
	  -DCMAKE_C_FLAGS="$$(dpkg-buildflags --get CFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	  -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" >/dev/null
	cmake --build build-deb -j $(JOBS)
	cd build-deb && rm -f *.deb && cpack

clean:
	rm -rf build build-asan build-tsan build-bench build-fuzz build-deb build-web
