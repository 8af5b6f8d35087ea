# Quick start: `make run` plays, `make test` runs every test. Both install what is missing.
SHELL := /bin/bash
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 60

.PHONY: all build deps test-deps run test check sanitize soak fuzz bench clean install

all: build

deps:
	@tools/install-deps.sh

test-deps:
	@tools/install-deps.sh test

build: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/whirlbeak $(ARGS)

# Every test: the suite, then the sanitizer build, the soak and a minute of each fuzz target.
test: check sanitize soak fuzz
	@tools/summary.sh $(BUILD)/ctest.log

# The suite alone (unit, headless, window under Xvfb, terminal under tmux).
check: test-deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) 2>&1 | tee ctest.log; exit $${PIPESTATUS[0]}

sanitize: test-deps
	tools/sanitize.sh

soak: check sanitize
	tools/soak.sh

fuzz: test-deps
	tools/fuzz.sh $(FUZZ_SECONDS)

bench: build
	$(BUILD)/bench/whirlbeak_bench

install: build
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD) build-asan build-fuzz
