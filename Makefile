# Build and test on a fresh Debian machine: `make test` installs what is missing, builds the
# Windows programs with mingw-w64 and runs every test under Wine.
FUZZ_SECONDS ?= 60

.PHONY: all setup build test clean

all: build

setup:
	scripts/setup

build: setup
	cmake --preset windows
	cmake --build --preset windows

test: setup
	scripts/with-wine cmake --workflow --preset windows
	scripts/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build
