# Set-up, build and test entry points; each target first installs what is missing.
JOBS        ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR    := build/asan
TSAN_DIR    := build/tsan
CMAKE_GEN   := -G Ninja

export ASAN_OPTIONS  ?= detect_leaks=1:abort_on_error=0:strict_string_checks=1
export UBSAN_OPTIONS ?= print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS  ?= halt_on_error=1:second_deadlock_stack=1

.PHONY: deps build run test asan tsan release-test bench fuzz clean

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(RELEASE_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DOSTREL_TESTS=OFF -DOSTREL_BENCH=ON
	cmake --build $(RELEASE_DIR) -j $(JOBS)

# DMEP=1 shows the demo service's dynamic map of bus lines over the map (the start parameter dmep=demo_buses).
run: build
	@bash scripts/run-client.sh $(RELEASE_DIR) $(RELEASE_DIR)/run $(if $(GPS),GPS=$(GPS)) $(if $(DMEP),dmep=demo_buses)

# The whole suite under AddressSanitizer and UBSan, then the threaded tests under ThreadSanitizer. The sanitizer
# build also compiles every benchmark (none is run), so a change that breaks the release build of `make run` and
# `make bench` fails here too. Both are built with clang, whose unoptimised code generation takes half the time of
# the GNU compiler's over the test programs, and which checks a few more kinds of undefined behaviour.
SAN_CC := -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
test: asan tsan release-test

asan: deps
	cmake -S . -B $(TEST_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DOSTREL_SANITIZE=address,undefined -DOSTREL_BENCH=ON $(SAN_CC)
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300

tsan: deps
	cmake -S . -B $(TSAN_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DOSTREL_SANITIZE=thread $(SAN_CC)
	cmake --build $(TSAN_DIR) -j $(JOBS) --target test-programs
	cd $(TSAN_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300 -L threads

# The walkthrough and the application tests also run on the release build of `make run` (its build type and compiler,
# with the tests), where the optimiser may bring out what the sanitizer builds hide; the rest of the suite runs there
# only on the sanitizer builds.
RELEASE_TEST_DIR := build/release-tests
release-test: deps
	cmake -S . -B $(RELEASE_TEST_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DOSTREL_TESTS=ON
	cmake --build $(RELEASE_TEST_DIR) -j $(JOBS) --target release-tests
	cd $(RELEASE_TEST_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300 -L release

# Every benchmark, then one table of every ratio counter against the goals in bench/goals.tsv.
BENCH_OUT := $(RELEASE_DIR)/bench-results
bench: build
	@rm -rf $(BENCH_OUT) && mkdir -p $(BENCH_OUT)
	@for b in $(RELEASE_DIR)/bench/bench_*; do echo "== $$b"; \
	  $$b --benchmark_out=$(BENCH_OUT)/$$(basename $$b).json --benchmark_out_format=json; done
	@echo "== ratios and goals"
	@python3 bench/ratio_table.py bench/goals.tsv $(BENCH_OUT)/*.json

# The fuzz targets under clang's libFuzzer and AddressSanitizer, each run for FUZZ_SECONDS over its committed corpus
# (new finds go to build/fuzz/corpus/<target>, leaving fuzz/corpus untouched).
FUZZ_DIR     := build/fuzz
FUZZ_SECONDS ?= 60
fuzz: deps
	cmake -S . -B $(FUZZ_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DOSTREL_SANITIZE=address,fuzzer-no-link -DOSTREL_LIBFUZZER=ON -DOSTREL_TESTS=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzzers
	@for f in $(FUZZ_DIR)/fuzz/fuzz_*Fuzzer; do \
	  name=$$(basename $$f); mkdir -p $(FUZZ_DIR)/corpus/$$name; \
	  echo "== $$name for $(FUZZ_SECONDS) s"; \
	  $$f -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 $(FUZZ_DIR)/corpus/$$name fuzz/corpus/$${name#fuzz_} || exit 1; \
	done

clean:
	rm -rf build
