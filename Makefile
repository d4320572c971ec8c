# The two set-up commands of the README. Both bootstrap the machine first.
JOBS ?= $(shell nproc)

.PHONY: bootstrap build run model test test-ci test-asan clean

bootstrap:
	@bash scripts/bootstrap

build: bootstrap
	cmake --preset dev >/dev/null
	cmake --build --preset dev -j $(JOBS)

# Starts the desktop program; without a display, de-identifies the bundled
# sample letter on the command line and prints the result.
run: build
	@bash scripts/run-app

# Downloads the default model into the desktop program's data folder with
# the app's own download (every file's SHA-256 checked, then prepared for the
# engine); `make run` then uses it.
model: build
	@/usr/bin/python3 scripts/model download

# Every test: the warnings-as-errors build (build-ci/) with all tests, then
# the tests of the libraries, the OCR sidecar and the developer programs
# again under AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/).
# `make run` builds into build/, so it does not rebuild what this built.
test: bootstrap test-ci test-asan

test-ci:
	cmake --preset ci >/dev/null
	cmake --build --preset ci -j $(JOBS)
	ctest --preset ci

test-asan:
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan

clean:
	rm -rf build build-ci build-asan build-release
