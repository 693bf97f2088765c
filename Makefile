# Entry points for a fresh Debian 12 machine: `make run`, `make run-line` and `make test`. All install the Debian
# packages they miss first (tools/install-deps.sh), then work through the CMake presets.

SAMPLE := tools/samples/QuelmPair.xml
QUELMTOOL := build/native-release/quelmtool

.PHONY: run run-line test test-native test-win64 test-win64-release build-win32 test-fuzz deps-run deps-test

run: deps-run
	cmake --preset native-release
	cmake --build --preset native-release
	@test -x $(QUELMTOOL) || { echo "quelmtool is not built: tools/quelmtool has no sources yet" >&2; exit 1; }
	@echo "The model table $(SAMPLE) as it loads, and the configuration block of its first model written"
	@echo "into the simulated receiver:"
	$(QUELMTOOL) models $(SAMPLE) --acp 936
	$(QUELMTOOL) block $(SAMPLE) --id 0310 --pair new --acp 936
	cmake --preset win64
	cmake --build --preset win64 --target QuelmPair simctl qm24msdrv
	tools/run-window.sh

# Two stations of a line against one store on a PostgreSQL server of their own (tools/run-line.sh).
run-line: deps-run
	cmake --preset native-release
	cmake --build --preset native-release --target quelmtool
	cmake --preset win64
	cmake --build --preset win64 --target QuelmPair QuelmStation simctl qm24msdrv
	tools/run-line.sh

# Every level in turn; the first failure stops the run and fails make.
test: deps-test
	$(MAKE) --no-print-directory test-native
	$(MAKE) --no-print-directory test-win64
	$(MAKE) --no-print-directory build-win32
	$(MAKE) --no-print-directory test-fuzz

test-native:
	cmake --preset native
	cmake --build --preset native
	ctest --preset native -j $$(nproc)

test-win64:
	cmake --preset win64
	cmake --build --preset win64
	@# Wine's own processes (wineserver, the desktop, the device host) have been seen to stall a run
	@# on a loaded machine: a test that times out gets one more try; one that fails does not.
	ctest --preset win64 -j $$(nproc) --repeat after-timeout:2
	$(MAKE) --no-print-directory test-win64-release

# The build that ships: stripped Release programs, the delivery (layout, zip, installer) made from them, one case
# of each GUI test run on them and the installer under Wine.
test-win64-release:
	cmake --preset win64-release
	cmake --build --preset win64-release
	ctest --preset win64-release -j $$(nproc) --repeat after-timeout:2

build-win32:
	cmake --preset win32
	cmake --build --preset win32

test-fuzz:
	cmake --preset fuzz
	cmake --build --preset fuzz
	ctest --preset fuzz -j $$(nproc)

deps-run:
	tools/install-deps.sh run

deps-test:
	tools/install-deps.sh test
