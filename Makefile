# The README's commands. Each target installs missing Debian packages first.
BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ifeq ($(CI),true)
CMAKE_FLAGS += -DKIV_WERROR=ON
endif

# Sanitizer build: -Og keeps every check of -O1 (-O0 would switch off
# UndefinedBehaviorSanitizer's object-size check) and compiles much faster;
# -g1 keeps the line tables that reports need.
SANITIZE_FLAGS := -Og -g1

# Sanitizer runs: any report aborts the process (so it can never look like
# one of the program's own exit codes); leaks are reported at exit.
LSAN_SUPP := $(wildcard $(CURDIR)/scripts/lsan.supp)
SANITIZE_ENV := ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1 \
	UBSAN_OPTIONS=abort_on_error=1:print_stacktrace=1 \
	LSAN_OPTIONS=print_suppressions=0$(if $(LSAN_SUPP),:suppressions=$(LSAN_SUPP))

# A test that runs past its limit fails instead of eating CI's time (seconds,
# per CTest test: one test in the plain build, a shard of a binary's tests in
# the sanitized one).
CTEST_TIMEOUT ?= 300
SANITIZE_CTEST_TIMEOUT ?= 900
# Processes per test binary in the sanitized run: each sanitized process pays
# a dear start-up, so the tests run as gtest shards, not one process a test.
SANITIZE_SHARDS ?= 4

.PHONY: deps build test test-sanitize fuzz demo gallery bench bench-peers cost-search clean ci-time

deps:
	@./scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) --timeout $(CTEST_TIMEOUT)

test-sanitize: deps
	@cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$(SANITIZE_FLAGS)" -DKIV_SANITIZE=ON -DKIV_TEST_SHARDS=$(SANITIZE_SHARDS) $(CMAKE_FLAGS) >/dev/null
	@$(SANITIZE_ENV) cmake --build build-sanitize -j $(JOBS)
	$(SANITIZE_ENV) ctest --test-dir build-sanitize --output-on-failure -j $(JOBS) --timeout $(SANITIZE_CTEST_TIMEOUT) $(SANITIZE_CTEST_ARGS)

# The fuzzer over the request road (clang 16 and its libFuzzer, installed only
# here: clang 14 lacks lambda captures of structured bindings);
# FUZZ_SECONDS bounds the run, FUZZ_JOBS runs workers side by side.
fuzz:
	@./scripts/install-deps.sh clang-16 libclang-rt-16-dev llvm-16 libxml2-dev
	@JOBS=$(JOBS) ./scripts/fuzz.sh $(FUZZ_ARGS)

demo: build
	@./scripts/demo.sh $(BUILD_DIR)/cli/kiv-cli

# The README's gallery: every example as a PNG (and the animated one as a GIF)
# under docs/gallery/, and the README's table of them.
gallery: build
	@./scripts/gallery.sh $(BUILD_DIR)/cli/kiv-cli

bench: deps
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIV_BENCH=ON >/dev/null
	@cmake --build build-bench -j $(JOBS)
	@./scripts/bench.sh build-bench

# kiv-cli (release build) beside the I/O floor and the peer renderers, whole
# processes; BENCH_ARGS passes options to the suite (e.g. --cases bars_50).
bench-peers: build
	@BUILD_DIR=$(BUILD_DIR) ./scripts/bench-peers.sh $(BENCH_ARGS)

# Random valid figures through the release build's kiv-cli, keeping under
# build-search/found/ those whose work escapes the meter (not part of CI:
# it times things).
SEARCH_SECONDS ?= 600
SEARCH_JOBS ?= 2
SEARCH_SEED ?= 1
cost-search: build
	@python3 scripts/cost-search.py --cli $(BUILD_DIR)/cli/kiv-cli --seconds $(SEARCH_SECONDS) --jobs $(SEARCH_JOBS) --seed $(SEARCH_SEED) --out build-search/found

# Times CI's run (.ci/run) from a fresh clone of HEAD on two cores.
ci-time:
	@./scripts/ci-time.sh

clean:
	rm -rf $(BUILD_DIR) build-bench build-sanitize build-fuzz build-peers build-search out
