# Front door of the build. Every target first makes sure the tools are there.
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)
# ON makes every compiler warning an error (CI: make test WERROR=ON).
WERROR ?= OFF

.PHONY: all deps build test tsan scalar run install bench fuzz clean

all: build

deps:
	@scripts/install-deps

# The folder of `make build` (scripts/cold-build-cpu builds in a new one).
BUILD_DIR ?= build

build: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX) -DKORV_TESTS=OFF -DKORV_BENCH=OFF -DKORV_PCH=ON >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# `build` holds the programs only; the tests, fuzz harnesses and benchmarks
# have their own build folders.

# Tests run on a build with AddressSanitizer and UndefinedBehaviorSanitizer.
test: deps
	@cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORV_SANITIZE=ON -DKORV_TESTS=ON -DKORV_WERROR=$(WERROR) >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@cd build-asan && ctest --output-on-failure -j $(JOBS)

# The same tests under ThreadSanitizer: the tool's source reader reads
# ahead in a thread of its own, and a new file's directory is flushed in
# the background.
tsan: deps
	@cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORV_TSAN=ON -DKORV_TESTS=ON -DKORV_WERROR=$(WERROR) >/dev/null
	@cmake --build build-tsan -j $(JOBS)
	@cd build-tsan && ctest --output-on-failure -j $(JOBS)

# The same tests with the plain steps of the scan only (no SSE2 or AVX2).
scalar: deps
	@cmake -S . -B build-scalar -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORV_SANITIZE=ON -DKORV_TESTS=ON -DKORV_VECTOR_SCAN=OFF -DKORV_WERROR=$(WERROR) >/dev/null
	@cmake --build build-scalar -j $(JOBS)
	@cd build-scalar && ctest --output-on-failure -j $(JOBS)

run: build
	@scripts/run-demo

install: build
	@cmake --install $(BUILD_DIR) --prefix $(PREFIX)

bench: deps
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORV_BENCH=ON >/dev/null
	@cmake --build build-bench -j $(JOBS)
	@scripts/run-bench build-bench

fuzz: deps
	@scripts/run-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build build-asan build-tsan build-scalar build-bench build-fuzz
