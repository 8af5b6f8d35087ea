# Quick start: `make run` plays, `make test` runs every test. Both install what is missing, and
# so do the test stages and serve-web; plain `make` (and web, deb, bench, screenshot, install)
# installs nothing: when a package is missing it prints the command that installs it and stops.
SHELL := /bin/bash
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 60
DEB_BUILD ?= build-deb
WEB_BUILD ?= build-web
WEB_PORT ?= 8000

.PHONY: all build deps deps-check test-deps run test check check-fast style tidy sanitize soak fuzz \
        bench clean install deb deps-deb package-check package-root screenshot web serve-web configs

# CMake configures once (and again when CMAKE_FLAGS is given); after that the build itself runs
# it again when a CMakeLists.txt changed.
define compile
	@if [[ -n "$(CMAKE_FLAGS)" || ! -f $(BUILD)/CMakeCache.txt ]]; then \
	  cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null; fi
	@cmake --build $(BUILD) -j $(JOBS)
endef

all: build

deps:
	@tools/install-deps.sh

deps-check:
	@tools/install-deps.sh --check

test-deps:
	@tools/install-deps.sh test

# The packages are looked for again only once dpkg installed or removed something.
deps_checked := $(BUILD)/.deps-checked
$(deps_checked): tools/install-deps.sh $(wildcard /var/lib/dpkg/status)
	@tools/install-deps.sh --check
	@mkdir -p $(BUILD) && touch $@

build: $(deps_checked)
	$(compile)

run: deps
	$(compile)
	$(BUILD)/whirlbeak $(ARGS)

# Every test: the style, the suite, then the sanitizer build, the soak, a minute of each fuzz
# target and the Debian package's checks, in place and installed into a fresh Debian root.
test: style check sanitize soak fuzz package-check package-root configs
	@tools/summary.sh $(BUILD)/ctest.log

# The configurations a packager may pick (window, terminal, both off) and the tree built by clang,
# warnings as errors, as far as the headless suite.
configs: test-deps
	tools/configs.sh $(JOBS)

# The suite alone (unit, headless, window under Xvfb and sway, terminal under tmux, the speaker
# through PulseAudio and PipeWire, the browser page in headless Chromium).
check: test-deps
	$(compile)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) 2>&1 | tee ctest.log; exit $${PIPESTATUS[0]}

# The inner loop, in seconds: every test but the real-time ones and the browser page's (the
# labels are in tests/CMakeLists.txt; `ctest -L unit` runs those that need nothing at all).
check-fast: $(deps_checked)
	$(compile)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE 'realtime|browser'

# The sources as .clang-format lays them out, and clang-tidy's checks of .clang-tidy (about 10 s
# on 15 cores; `make tidy` runs those alone).
style: test-deps
	tools/style.sh format
	$(compile)
	tools/style.sh tidy $(BUILD) $(JOBS)

tidy: test-deps
	$(compile)
	tools/style.sh tidy $(BUILD) $(JOBS)

sanitize: test-deps
	tools/sanitize.sh

soak: check sanitize
	tools/soak.sh

fuzz: test-deps
	tools/fuzz.sh $(FUZZ_SECONDS)

# The browser page, one static folder: $(WEB_BUILD)/index.html with its script, wasm, audio
# worklet, font, web app manifest and icons, and service worker (a missing package stops it, as
# for build). serve-web installs what is
# missing and serves the page on this machine alone for local play.
web:
	@tools/install-deps.sh --check web
	@JOBS=$(JOBS) tools/build-web.sh $(WEB_BUILD)

serve-web:
	@tools/install-deps.sh web
	@JOBS=$(JOBS) tools/build-web.sh $(WEB_BUILD)
	@echo "Play at http://127.0.0.1:$(WEB_PORT)/ (Ctrl+C stops the server)"
	@python3 -m http.server --bind 127.0.0.1 --directory $(WEB_BUILD) $(WEB_PORT)

# The README's pictures: docs/screenshot.png and docs/flight.gif.
screenshot: build
	tools/make-screenshot.sh $(BUILD)/whirlbeak

bench: build
	$(BUILD)/bench/whirlbeak_bench

install: build
	cmake --install $(BUILD)

# The Debian packages, source and binary, built by dpkg-buildpackage from debian/ with the
# headless suite run by dh_auto_test (DEB_BUILD_OPTIONS=nocheck DEB_BUILD_PROFILES=nocheck leave
# the tests out): $(DEB_BUILD)/whirlbeak_<version>_<arch>.changes and the files it lists. Like
# plain make, it installs nothing (`make deps-deb` installs what it needs).
deb:
	@tools/install-deps.sh --check deb
	@tools/build-deb.sh $(DEB_BUILD) $(JOBS)

deps-deb:
	@tools/install-deps.sh deb

# The packages' layout, control data and version, desktop-file-validate, appstreamcli, lintian
# and groff on what they hold; then the same sources built again in another folder, later, with
# another umask, to the same bytes.
package-check: test-deps deb
	tests/package/check_package.sh $(DEB_BUILD)/whirlbeak_*.changes
	tests/package/reproducible.sh $(DEB_BUILD)/whirlbeak_*.changes $(JOBS)

# In a fresh Debian 12 root (debootstrap, then chroot): the source package built as an
# unprivileged user with only its build-dependencies, with and without the tests, to the same
# binary package; a window test under Xvfb and openbox there; the package installed with apt,
# run, removed and purged, leaving no file behind.
package-root: test-deps deb
	tests/package/fresh_root.sh $(DEB_BUILD)/whirlbeak_*.changes $(JOBS)

clean:
	rm -rf $(BUILD) build-asan build-fuzz build-cov build-configs $(DEB_BUILD) $(WEB_BUILD)
