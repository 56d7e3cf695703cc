# Lumentrove: the two commands (make run, make test) and the benchmarks and fuzzers.
BUILD  ?= build
JOBS   ?= $(shell nproc)
FILE   ?= examples/bell.pt
FUZZ_SECONDS ?= 60
OPTS   ?=
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all deps build run test bench fuzz clean install uninstall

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
# and the end-to-end sound-safety tests also under ThreadSanitizer.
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

# Installs the program, its manual page, its desktop entry and the example under $(DESTDIR)$(PREFIX), built in a
# Release tree of its own: make && sudo make install, or make install PREFIX=/usr DESTDIR=pkg for a package.
# The files installed are listed in $(BUILD)-install/install_manifest.txt (without DESTDIR); make uninstall, given
# the same DESTDIR, removes them.
install:
	@cmake -S . -B $(BUILD)-install -DCMAKE_BUILD_TYPE=Release -DLUMENTROVE_SANITIZED=OFF -DLUMENTROVE_TESTS=OFF \
	  -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	@cmake --build $(BUILD)-install -j $(JOBS) --target lumentrove
	DESTDIR=$(DESTDIR) cmake --install $(BUILD)-install

uninstall:
	@test -f $(BUILD)-install/install_manifest.txt || { echo "Nothing to uninstall: $(BUILD)-install/install_manifest.txt is missing"; exit 1; }
	@while read -r f || [ -n "$$f" ]; do rm -fv "$(DESTDIR)$$f"; done < $(BUILD)-install/install_manifest.txt

bench: deps
	@cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DLUMENTROVE_SANITIZED=OFF -DLUMENTROVE_TESTS=OFF -DLUMENTROVE_BENCH=ON >/dev/null
	@cmake --build $(BUILD)-bench -j $(JOBS)
	@for b in $(BUILD)-bench/bench/bench_*; do echo "== $$b"; $$b; done

# Builds the fuzz targets with clang in their own tree and runs each for FUZZ_SECONDS from its seed corpus.
fuzz: deps
	@fuzz/run.sh $(BUILD)-fuzz $(FUZZ_SECONDS) $(JOBS)

clean:
	rm -rf $(BUILD) $(BUILD)-release $(BUILD)-clang $(BUILD)-bench $(BUILD)-fuzz $(BUILD)-install
