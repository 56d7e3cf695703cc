# Lumentrove: the two commands (make run, make test) and the benchmarks and fuzzers.
BUILD  ?= build
JOBS   ?= $(shell nproc)
FILE   ?= examples/bell.pt
FUZZ_SECONDS ?= 60
OPTS   ?=

.PHONY: all deps build run test bench fuzz clean

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# Opens an analysis: make run FILE=path/to/analysis OPTS=-fl
run: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMENTROVE_SANITIZED=OFF -DLUMENTROVE_TESTS=OFF >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target lumentrove
	$(BUILD)/lumentrove $(FILE) $(OPTS)

# Every test: unit and end-to-end, plain and under AddressSanitizer + UndefinedBehaviorSanitizer; the unit tests
# also under ThreadSanitizer.
# A Release tree of the plain variant is built and unit-tested first, so that optimiser-only warnings fail too,
# then the same with clang, so that the code stays plain C++ both compilers take.
test: deps
	@cmake -S . -B $(BUILD)-release -DCMAKE_BUILD_TYPE=Release -DLUMENTROVE_SANITIZED=OFF -DLUMENTROVE_TESTS=ON >/dev/null
	@cmake --build $(BUILD)-release -j $(JOBS) --target unit_tests lumentrove
	@$(BUILD)-release/tests/unit_tests --gtest_brief=1
	@CXX=clang++ cmake -S . -B $(BUILD)-clang -DCMAKE_BUILD_TYPE=Release -DLUMENTROVE_SANITIZED=OFF -DLUMENTROVE_TESTS=ON >/dev/null
	@cmake --build $(BUILD)-clang -j $(JOBS) --target unit_tests lumentrove
	@$(BUILD)-clang/tests/unit_tests --gtest_brief=1
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMENTROVE_SANITIZED=ON -DLUMENTROVE_TSAN=ON -DLUMENTROVE_TESTS=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: deps
	@cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DLUMENTROVE_SANITIZED=OFF -DLUMENTROVE_TESTS=OFF -DLUMENTROVE_BENCH=ON >/dev/null
	@cmake --build $(BUILD)-bench -j $(JOBS)
	@for b in $(BUILD)-bench/bench/bench_*; do echo "== $$b"; $$b; done

# Builds the fuzz targets with clang in their own tree and runs each for FUZZ_SECONDS from its seed corpus.
fuzz: deps
	@fuzz/run.sh $(BUILD)-fuzz $(FUZZ_SECONDS) $(JOBS)

clean:
	rm -rf $(BUILD) $(BUILD)-release $(BUILD)-clang $(BUILD)-bench $(BUILD)-fuzz
