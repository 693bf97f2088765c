# Entry points for a fresh Debian 12 machine: `make run`, `make run-line` and `make test`. All install the Debian
# packages they miss first (tools/install-deps.sh), then work through the CMake presets.

SAMPLE := tools/samples/QuelmPair.xml
QUELMTOOL := build/native-release/quelmtool

.PHONY: run run-line test test-native test-win64 build-win32 test-fuzz deps-run deps-test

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

# Every level, each whatever the others did (tools/test-levels.sh): a table of outcomes and times at the end, and
# make fails when any level failed.
#   native   the portable core with the sanitizers, quelmtool, the store against PostgreSQL, the skin's checks
#   win64    the x86_64 build that ships (Release, stripped): the unit tests, the simulated receiver, the real
#            windows, the line and the delivery, all under Wine
#   win32    the i686 delivery, built (this machine cannot run 32-bit code)
#   fuzz     the model table's and the XML parser's fuzz targets, a fixed number of inputs
test: deps-test
	tools/test-levels.sh test-native test-win64 build-win32 test-fuzz

test-native:
	cmake --preset native
	cmake --build --preset native
	ctest --preset native -j $$(nproc)

test-win64:
	cmake --preset win64-release
	cmake --build --preset win64-release
	ctest --preset win64-release -j $$(nproc)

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
