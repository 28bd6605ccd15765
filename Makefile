# On a fresh Debian machine: `make run` installs what is missing, builds the Windows programs with
# mingw-w64 and runs the product's whole life on two Wine machines; `make test` builds and runs
# every test under Wine, and builds the exchange service natively and tests it against a private
# PostgreSQL cluster.
FUZZ_SECONDS ?= 60

.PHONY: all setup build run test clean

all: build

setup:
	scripts/setup

build: setup
	cmake --preset windows
	cmake --build --preset windows

# The main job: install, upload on one machine, download and install the skin on another,
# uninstall, over the exchange service on this machine (scripts/tour, which starts it with a
# private PostgreSQL). With a display of your own: the setup dialog and the wizard, by hand.
run: build
	cmake --preset server >/dev/null
	cmake --build --preset server --target trazzle-exchange
	scripts/tour

# The Windows suite runs under one Wine session (scripts/with-wine), after the build so that the
# session can hold its desktop with a program of ours; then nothing of any prefix inside build/
# may still run (scripts/wine-leftovers). A test that fails is run once more, alone, and named:
# one program of the suite has been seen to die on an X protocol error (BadMatch in X_CreateGC)
# under heavy parallel load, which a second run does not meet; a test that fails twice fails.
test: setup
	cmake --preset windows
	cmake --build --preset windows
	scripts/with-wine sh -c 'ctest --preset windows || { echo "make test: running the failed tests once more" >&2; ctest --preset windows --rerun-failed; }'
	scripts/wine-leftovers build
	cmake --workflow --preset server
	scripts/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build
