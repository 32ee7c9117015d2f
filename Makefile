# make / make run: build smrpower (no tests, warnings not fatal); make run starts it in this
#                  terminal.
# make test:       check the formatting, build with warnings as errors and run every test (the
#                  end-to-end suite once more from a copy of the build in a private 0700
#                  folder), then again under AddressSanitizer and UndefinedBehaviorSanitizer,
#                  built by clang, and run each fuzz target for a few seconds; then the tests
#                  of the program's second threads under ThreadSanitizer (clang); last, one
#                  line of totals and the wall time.
# make install:    install the program and its man page under PREFIX (default /usr/local).
# make deb:        build a Debian package in build/ with cpack.
# make fuzz:       run each fuzz target (libFuzzer, in the sanitizer build) for FUZZ_SECONDS
#                  seconds, 60 by default: make fuzz FUZZ_SECONDS=600.
# make bench:      release build; whole-process runs of the data-file mode on 10^5 and 10^6
#                  generated records (checked against the stored output checksums), start-up
#                  time, micro-benchmarks; the command line's batch tables on 10^6 records;
#                  --cohort on a roster of 10^6 persons (beside popEpi when R has it).
# make bench-exhaustive: F editing checked on all 2^32 bit patterns of a 32-bit real.
# make web:        the web page in web/ (the command line's statistics in WebAssembly, built by
#                  Emscripten in build-web/): open web/index.html, or serve the folder.
# make windows:    the Windows program, build-windows/smrpower.exe (MinGW-w64, linked
#                  statically), and build-windows/smrpower-windows.zip with the README and the
#                  examples; make test runs it under Wine beside the Linux program.

# What building the program needs; the tests, sanitizer build, fuzzing and benchmarks add the rest.
PACKAGES := cmake ninja-build g++ libcli11-dev libboost-math-dev pkg-config libcairo2-dev
TEST_PACKAGES := clang clang-format libgtest-dev libbenchmark-dev libpng-dev librsvg2-bin dpkg-dev
# R and the packages the cohort, stratified and limit figures are checked against (each
# comparison is skipped, saying so, without them).
TEST_PACKAGES += r-base-core r-cran-epi r-cran-popepi r-cran-epir r-cran-survival
# The web page's build, and its browser test (npm installs the test's driver, tests/web; Debian's
# npm package only where no npm came with Node.js).
WEB_PACKAGES := emscripten
WEB_TEST_PACKAGES := chromium
# The Windows program's cross build (cmake makes its zip), and Wine to run it in the tests
# (wine64 is the loader of 64-bit programs).
WINDOWS_PACKAGES := g++-mingw-w64-x86-64-posix
WINDOWS_TEST_PACKAGES := wine wine64
BUILD := build
TEST_BUILD := build-test
SANITIZE_BUILD := build-sanitize
TSAN_BUILD := build-tsan
# The tests of the second threads, run under ThreadSanitizer: the evaluation ahead of the data
# file and its look-ahead scan, and the batch table's reading and evaluating threads.
TSAN_TESTS := *EvaluationAhead*:*LookAheadScan*:CommandLine.*:*TableSpellings*:OutputFiles.*:Plan.*
RELEASE_BUILD := build-release
WEB_BUILD := build-web
WINDOWS_BUILD := build-windows
# Debian's Emscripten finds its JavaScript optimizer's modules only on Debian's Node path.
WEB_ENV := NODE_PATH=/usr/share/nodejs
CONFIGURE := cmake -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
TEST_CONFIGURE := $(CONFIGURE) -DSMR_WERROR=ON
FORMATTED := $(shell find src tests fuzz bench -name '*.cpp' -o -name '*.hpp')
FUZZ_SECONDS := 60
# In make test the targets only have to keep building and running.
TEST_FUZZ_SECONDS := 3

.PHONY: all program run test test-steps fuzz install deb deps test-deps format-check build-test \
  build-sanitize build-tsan build-release bench bench-exhaustive web web-test-deps windows \
  windows-test-deps

all: program

deps:
	@tools/ensure-packages $(PACKAGES)

test-deps: deps
	@tools/ensure-packages $(TEST_PACKAGES)

program: deps
	@$(CONFIGURE) -DSMR_WERROR=OFF -DSMR_TESTS=OFF -S . -B $(BUILD) >/dev/null
	@cmake --build $(BUILD) --target smrpower

web: deps
	@tools/ensure-packages $(WEB_PACKAGES)
	@$(WEB_ENV) emcmake cmake -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel -DSMR_TESTS=OFF \
	  -S . -B $(WEB_BUILD) >/dev/null
	@$(WEB_ENV) cmake --build $(WEB_BUILD) --target web_page

# Boost's and CLI11's headers come from the host's packages (deps).
windows: deps
	@tools/ensure-packages $(WINDOWS_PACKAGES)
	@cmake -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSMR_TESTS=OFF \
	  -DCMAKE_TOOLCHAIN_FILE=src/windows/mingw_toolchain.cmake -S . -B $(WINDOWS_BUILD) >/dev/null
	@cmake --build $(WINDOWS_BUILD) --target windows_zip

windows-test-deps: windows
	@tools/ensure-packages $(WINDOWS_TEST_PACKAGES)

# The page and what its browser test needs; npm ci again only when the lock file has changed.
web-test-deps: web
	@tools/ensure-packages $(WEB_TEST_PACKAGES)
	@command -v npm >/dev/null || tools/ensure-packages npm
	@cd tests/web && { [ node_modules/.package-lock.json -nt package-lock.json ] || \
	  npm ci --no-audit --no-fund; }

# make install PREFIX=/opt/smrpower: the program and its man page (PREFIX defaults to /usr/local).
PREFIX ?= /usr/local
install: program
	cmake --install $(BUILD) --prefix $(PREFIX)

# make deb: a Debian package in build/.
deb: program
	cd $(BUILD) && cpack -G DEB

# The program's own status and interrupts end the run, not make: no error lines from make.
run: program
	@trap 'true' INT TERM HUP; $(BUILD)/smrpower; exit 0

format-check: test-deps
	clang-format --dry-run --Werror $(FORMATTED)

build-test: test-deps
	$(TEST_CONFIGURE) -S . -B $(TEST_BUILD)
	cmake --build $(TEST_BUILD)

build-sanitize: test-deps
	$(TEST_CONFIGURE) -DCMAKE_CXX_COMPILER=clang++ -DSMR_SANITIZE=ON -DSMR_FUZZ=ON \
	  -S . -B $(SANITIZE_BUILD)
	cmake --build $(SANITIZE_BUILD)

# make test ends, pass or fail, with one line of totals and its wall time.
test:
	@start=$$(date +%s); totals=$$(mktemp); status=0; \
	SMR_TEST_TOTALS=$$totals $(MAKE) --no-print-directory test-steps || status=$$?; \
	SMR_TEST_TOTALS=$$totals tools/test-totals print $$start; rm -f $$totals; exit $$status

# Only the end-to-end tests, the program they run and the record layer's tests are built with
# ThreadSanitizer.
build-tsan: test-deps
	$(TEST_CONFIGURE) -DCMAKE_CXX_COMPILER=clang++ -DSMR_TSAN=ON -S . -B $(TSAN_BUILD)
	cmake --build $(TSAN_BUILD) --target e2e_tests recio_tests

test-steps: format-check build-test build-sanitize build-tsan web-test-deps windows-test-deps
	@tools/run-tests $(TEST_BUILD)
	@tools/run-web-tests $(TEST_BUILD)
	@tools/run-wine-tests $(TEST_BUILD) $(WINDOWS_BUILD)
	@tools/run-tests-private $(TEST_BUILD)
	@tools/run-tests $(SANITIZE_BUILD)
	@tools/run-fuzz $(SANITIZE_BUILD) $(TEST_FUZZ_SECONDS)
	@TSAN_OPTIONS=halt_on_error=1 GTEST_FILTER='$(TSAN_TESTS)' tools/run-tests $(TSAN_BUILD)

fuzz: build-sanitize
	@tools/run-fuzz $(SANITIZE_BUILD) $(FUZZ_SECONDS)

build-release: test-deps
	cmake -G Ninja -DCMAKE_BUILD_TYPE=Release -DSMR_WERROR=OFF -S . -B $(RELEASE_BUILD)
	cmake --build $(RELEASE_BUILD) --target smrpower generate_data startup_time \
	  micro_benchmarks exhaustive_f_editing generate_roster

bench: build-release
	bench/run_batch.sh $(RELEASE_BUILD)/smrpower $(RELEASE_BUILD)/bench/generate_data \
	  $(RELEASE_BUILD)/bench-run
	$(RELEASE_BUILD)/bench/startup_time $(RELEASE_BUILD)/smrpower
	$(RELEASE_BUILD)/bench/micro_benchmarks
	bench/cli_table_bench.sh $(RELEASE_BUILD)/smrpower
	bench/cohort_bench.sh $(RELEASE_BUILD)/smrpower $(RELEASE_BUILD)/bench/generate_roster

bench-exhaustive: build-release
	$(RELEASE_BUILD)/bench/exhaustive_f_editing
