# On a fresh Debian machine: `make run` installs what is missing, builds the Windows programs with
# mingw-w64 and runs the receiver under Wine; `make test` builds and runs every test under Wine.
FUZZ_SECONDS ?= 60

.PHONY: all setup build run test clean

all: build

setup:
	scripts/setup

build: setup
	cmake --preset windows
	cmake --build --preset windows

# The main job: Zendrel installs a received skin into the game folder, as the downloader starts it.
run: build
	TRAZZLE_WINEPREFIX=$(CURDIR)/build/demo-prefix scripts/with-wine scripts/demo

test: setup
	scripts/with-wine cmake --workflow --preset windows
	scripts/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build
