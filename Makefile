# make run:  build smrpower and start it in this terminal.
# make test: build with warnings as errors and run every test, then again under
#            AddressSanitizer and UndefinedBehaviorSanitizer, built by clang.
# make bench: release build; whole-process runs of the data-file mode on 10^5 and 10^6
#            generated records (checked against the stored output checksums), start-up
#            time, micro-benchmarks.
# make bench-exhaustive: F editing checked on all 2^32 bit patterns of a 32-bit real.

PACKAGES := cmake ninja-build g++ clang libgtest-dev libbenchmark-dev
BUILD := build
SANITIZE_BUILD := build-sanitize
RELEASE_BUILD := build-release
CONFIGURE := cmake -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSMR_WERROR=ON

.PHONY: run test deps build build-sanitize build-release bench bench-exhaustive

deps:
	@tools/ensure-packages $(PACKAGES)

build: deps
	$(CONFIGURE) -S . -B $(BUILD)
	cmake --build $(BUILD)

build-sanitize: deps
	$(CONFIGURE) -DCMAKE_CXX_COMPILER=clang++ -DSMR_SANITIZE=ON -S . -B $(SANITIZE_BUILD)
	cmake --build $(SANITIZE_BUILD)

test: build build-sanitize
	ctest --test-dir $(BUILD) --output-on-failure -j2
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j2

run: build
	@$(BUILD)/smrpower

build-release: deps
	cmake -G Ninja -DCMAKE_BUILD_TYPE=Release -DSMR_WERROR=ON -S . -B $(RELEASE_BUILD)
	cmake --build $(RELEASE_BUILD) --target smrpower generate_data startup_time \
	  micro_benchmarks exhaustive_f_editing

bench: build-release
	bench/run_batch.sh $(RELEASE_BUILD)/smrpower $(RELEASE_BUILD)/bench/generate_data \
	  $(RELEASE_BUILD)/bench-run
	$(RELEASE_BUILD)/bench/startup_time $(RELEASE_BUILD)/smrpower
	$(RELEASE_BUILD)/bench/micro_benchmarks

bench-exhaustive: build-release
	$(RELEASE_BUILD)/bench/exhaustive_f_editing
