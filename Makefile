# Front door of the build. Every target first makes sure the tools are there.
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)

.PHONY: all deps build test run install bench fuzz clean

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX) -DKORV_TESTS=OFF -DKORV_BENCH=OFF >/dev/null
	@cmake --build build -j $(JOBS)

# `build` holds the programs only; the tests, fuzz harnesses and benchmarks
# have their own build folders.

# Tests run on a build with AddressSanitizer and UndefinedBehaviorSanitizer.
test: deps
	@cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORV_SANITIZE=ON -DKORV_TESTS=ON >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@cd build-asan && ctest --output-on-failure -j $(JOBS)

run: build
	@scripts/run-demo

install: build
	@cmake --install build --prefix $(PREFIX)

bench: deps
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORV_BENCH=ON >/dev/null
	@cmake --build build-bench -j $(JOBS)
	@scripts/run-bench build-bench

fuzz: deps
	@scripts/run-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build build-asan build-bench build-fuzz
