# make / make run: build smrpower (no tests, warnings not fatal); make run starts it in this
#                  terminal.
# make test:       check the formatting, build with warnings as errors and run every test, then
#                  again under AddressSanitizer and UndefinedBehaviorSanitizer, built by clang,
#                  and run each fuzz target for a few seconds.
# make install:    install the program and its man page under PREFIX (default /usr/local).
# make deb:        build a Debian package in build/ with cpack.
# make fuzz:       run each fuzz target (libFuzzer, in the sanitizer build) for FUZZ_SECONDS
#                  seconds, 60 by default: make fuzz FUZZ_SECONDS=600.

PACKAGES := cmake ninja-build g++ clang clang-format libgtest-dev libcli11-dev libboost-math-dev \
            libpng-dev librsvg2-bin
BUILD := build
TEST_BUILD := build-test
SANITIZE_BUILD := build-sanitize
CONFIGURE := cmake -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
TEST_CONFIGURE := $(CONFIGURE) -DSMR_WERROR=ON
FORMATTED := $(shell find src tests fuzz -name '*.cpp' -o -name '*.hpp')
FUZZ_SECONDS := 60
# In make test the targets only have to keep building and running.
TEST_FUZZ_SECONDS := 3

.PHONY: all program run test fuzz install deb deps format-check build-test build-sanitize

all: program

deps:
	@tools/ensure-packages $(PACKAGES)

program: deps
	@$(CONFIGURE) -DSMR_WERROR=OFF -DSMR_TESTS=OFF -S . -B $(BUILD) >/dev/null
	@cmake --build $(BUILD) --target smrpower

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

format-check: deps
	clang-format --dry-run --Werror $(FORMATTED)

build-test: deps
	$(TEST_CONFIGURE) -S . -B $(TEST_BUILD)
	cmake --build $(TEST_BUILD)

build-sanitize: deps
	$(TEST_CONFIGURE) -DCMAKE_CXX_COMPILER=clang++ -DSMR_SANITIZE=ON -DSMR_FUZZ=ON \
	  -S . -B $(SANITIZE_BUILD)
	cmake --build $(SANITIZE_BUILD)

test: format-check build-test build-sanitize
	@tools/run-tests $(TEST_BUILD)
	@tools/run-tests $(SANITIZE_BUILD)
	@tools/run-fuzz $(SANITIZE_BUILD) $(TEST_FUZZ_SECONDS)

fuzz: build-sanitize
	@tools/run-fuzz $(SANITIZE_BUILD) $(FUZZ_SECONDS)
