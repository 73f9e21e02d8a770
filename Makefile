# The two commands a fresh machine needs: `make run` and `make test`.
# Each installs what is missing first, then builds incrementally.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_GEN  := -G Ninja

.PHONY: all deps build program run test unit ui-test e2e bench test-asan clean ui fuzz fuzz-build

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

ui:
	@bash scripts/build-ui.sh

build: deps ui $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# Only what `make run` starts: the program (with what it loads) and the dashboard.
program: deps ui $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target velmora-companion

run: program
	@bash scripts/run.sh $(BUILD)/velmora-companion $(ARGS)

unit: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

e2e: build
	@bash scripts/e2e.sh $(BUILD)/velmora-companion
	@bash scripts/ui-browser.sh $(BUILD)/velmora-companion

ui-test: build
	@bash scripts/ui-test.sh

test: unit ui-test e2e fuzz-build

bench: build
	@bash scripts/bench.sh $(BUILD)

$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON -DVELMORA_BENCH=OFF

test-asan: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target unit_tests fuzz_replay
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The parsers of outside input under libFuzzer (clang, ASan, UBSan), each for
# FUZZ_TIME seconds or FUZZ_RUNS executions; `make unit` replays their corpus.
fuzz:
	@JOBS=$(JOBS) bash scripts/fuzz.sh

# Builds the fuzz targets without running them, so that `make test` sees a
# change that breaks their build (or their toolchain's packages).
fuzz-build:
	@JOBS=$(JOBS) FUZZ_BUILD_ONLY=1 bash scripts/fuzz.sh

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-fuzz
