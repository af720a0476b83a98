# make        build everything into build/
# make run    build and start the editor (ARGS="path/to/patch.orl" opens a patch);
#             needs only what the editor needs, not the test libraries
# make test   build and run the whole test suite
# make install  install the programs, Readme, desktop entry, MIME type and icon
#             into PREFIX (/usr/local), under DESTDIR when given
# make package  build the Debian package in build-package/
# make asan   build and run every test (the windows offscreen) with AddressSanitizer and UBSan
# make soak   a long random-input soak of the windows under the sanitizers (SOAK_ACTIONS=12000,
#             SOAK_SEED=...; a new seed each run unless given)
# make fuzz   build the fuzz targets with clang and run each (FUZZ_SECONDS=60), printing
#             its inputs a second; its log is build-fuzz/NAME.log
# make bench  build and run the benchmarks and the command-line tool's timings
#             (the benchmarks are built by this target only)

BUILD ?= build
JOBS ?= $(shell nproc)
# A compiler cache, where one is installed, makes rebuilds of unchanged sources free.
LAUNCHER := $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
FUZZ_SECONDS ?= 60
SOAK_ACTIONS ?= 12000
# A new seed each time unless one is given; the soak prints it, so that a
# failure can be made again with SOAK_SEED=.
ifeq ($(origin SOAK_SEED),undefined)
SOAK_SEED := $(shell echo $$(( $$(od -An -N4 -tu4 /dev/urandom) % 2147483647 )))
endif
# Qt and fontconfig keep some allocations for the life of the process.
SAN_ENV := ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan.supp:print_suppressions=0 QT_QPA_PLATFORM=offscreen
ARGS ?=
PREFIX ?= /usr/local
DESTDIR ?=
CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LAUNCHER)
# What the installed editor is made of; the tests are not among it.
INSTALLED_TARGETS = korvane korvane-cli korvane_icons

.PHONY: all deps deps-editor configure configure-editor build run test install package asan asan-build soak fuzz bench clean

all: build

deps:
	@tools/install-deps.sh test

deps-editor:
	@tools/install-deps.sh editor

# The full build has the tests; a build made for the editor alone gets them
# turned on here.
configure: deps
	@if [ ! -f $(BUILD)/CMakeCache.txt ] || grep -q '^KORVANE_BUILD_TESTS:BOOL=OFF' $(BUILD)/CMakeCache.txt; then \
	  $(CONFIGURE) -DKORVANE_BUILD_TESTS=ON; fi

configure-editor: deps-editor
	@if [ ! -f $(BUILD)/CMakeCache.txt ]; then $(CONFIGURE) -DKORVANE_BUILD_TESTS=OFF; fi

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: configure-editor
	cmake --build $(BUILD) -j $(JOBS) --target korvane
	$(BUILD)/bin/korvane $(ARGS)

# Installed straight into the system, the desktop's caches are brought up to
# date; a package manager does that itself when DESTDIR is used for packaging.
install: configure-editor
	cmake --build $(BUILD) -j $(JOBS) --target $(INSTALLED_TARGETS)
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip
	@if [ -z "$(DESTDIR)" ]; then \
	  if command -v update-mime-database >/dev/null; then update-mime-database "$(PREFIX)/share/mime"; fi; \
	  if command -v update-desktop-database >/dev/null; then update-desktop-database -q "$(PREFIX)/share/applications"; fi; \
	  if command -v gtk-update-icon-cache >/dev/null; then gtk-update-icon-cache -q -t "$(PREFIX)/share/icons/hicolor" || true; fi; \
	fi

# A release build of its own, without tests or benchmarks, so the package
# does not depend on how build/ was configured. The folder is made afresh: one
# copied from another source tree, or left by an older configuration, would
# make cmake refuse or package stale files. lintian then checks the package as
# Debian would, and fails the target on any error or warning.
package:
	@tools/install-deps.sh package
	rm -rf $(BUILD)-package
	cmake -S . -B $(BUILD)-package -DCMAKE_BUILD_TYPE=Release $(LAUNCHER) -DKORVANE_BUILD_TESTS=OFF
	cmake --build $(BUILD)-package -j $(JOBS) --target $(INSTALLED_TARGETS)
	cd $(BUILD)-package && cpack -G DEB
	appstreamcli validate --no-net data/org.example.korvane.metainfo.xml
	lintian --fail-on error,warning $(BUILD)-package/*.deb
	@ls $(BUILD)-package/*.deb

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

asan: asan-build
	cd $(BUILD)-asan && $(SAN_ENV) ctest --output-on-failure -j $(JOBS)

asan-build: deps
	cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug $(LAUNCHER) \
	  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
	cmake --build $(BUILD)-asan -j $(JOBS)

# The long soak runs under the sanitizers too.
soak: asan-build
	@echo "soak seed: $(SOAK_SEED)"
	cd $(BUILD)-asan && $(SAN_ENV) KORVANE_SOAK_ACTIONS=$(SOAK_ACTIONS) KORVANE_SOAK_SEED=$(SOAK_SEED) \
	  tests/korvane_ui_tests --gtest_filter='Soak.*'

fuzz:
	@tools/install-deps.sh fuzz
	cmake -S . -B $(BUILD)-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DKORVANE_WINDOWS=OFF -DKORVANE_FUZZ=ON \
	  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all"
	cmake --build $(BUILD)-fuzz -j $(JOBS)
	@rm -rf $(BUILD)-fuzz/seeds && $(BUILD)-fuzz/fuzz-seeds/make_seeds $(BUILD)-fuzz/seeds
	@set -e; for f in $(BUILD)-fuzz/fuzz/fuzz_*; do \
	  name=$$(basename $$f); mkdir -p $(BUILD)-fuzz/corpus/$$name; \
	  seeds=; for d in fuzz/corpus/$$name $(BUILD)-fuzz/seeds/$$name; do [ -d $$d ] && seeds="$$seeds $$d"; done; \
	  echo "== $$name for $(FUZZ_SECONDS) s"; log=$(BUILD)-fuzz/$$name.log; \
	  if ! $$f -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 -malloc_limit_mb=64 \
	      $(BUILD)-fuzz/corpus/$$name $$seeds >$$log 2>&1; then tail -n 60 $$log; exit 1; fi; \
	  grep '^Done ' $$log | awk -v n=$$name '{ printf "%s: %d inputs in %d s, %.0f inputs/s\n", n, $$2, $$5, $$2 / ($$5 ? $$5 : 1) }'; \
	done

bench: build
	cmake --build $(BUILD) -j $(JOBS) --target korvane_benches
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done
	bench/cli_speed.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-fuzz $(BUILD)-package
