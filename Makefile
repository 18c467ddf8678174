# `./make.sh run` and `./make.sh test` (make.sh installs make itself on a
# bare system) do all the set-up: missing packages, configure, build.
# In CI (CI=true) warnings are errors.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
JOBS ?= $(shell nproc)
WERROR := $(if $(filter true 1,$(CI)),ON,OFF)
SETUP ?= test
TESTING ?= ON

.PHONY: run test build sanitize-build setup clean bench package

# Only what building and running need, and a display first of all.
run: SETUP = run
run: TESTING = OFF
run: build
	$(BUILD)/bin/handoff

# Every test, then every test again on a build with sanitizers.
test: SETUP = test
test: build sanitize-build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

# Measures handoff against a plain-Qt peer, FLTK and GTK 3 peers and a bare-X
# floor, on a bare and on desktop-like sessions of private Xvfbs, and prints
# tables (bench/run.py); it passes or fails nothing.
# BENCH_ARGS go to run.py, e.g. BENCH_ARGS="--rounds 40".
bench: SETUP = bench
bench: build
	python3 bench/run.py --build $(BUILD) $(BENCH_ARGS)

# The Debian package, built from debian/ into the directory above the tree
# (as dpkg-buildpackage does), then checked by lintian.
package: SETUP = package
package: setup
	dpkg-buildpackage -b -us -uc
	lintian -I -E --pedantic ../handoff_*_$$(dpkg --print-architecture).changes

build: setup
	cmake -S . -B $(BUILD) -DHANDOFF_WERROR=$(WERROR) -DBUILD_TESTING=$(TESTING) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

sanitize-build: setup
	cmake -S . -B $(SANITIZE_BUILD) -DHANDOFF_WERROR=$(WERROR) -DHANDOFF_SANITIZE=ON >/dev/null
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)

setup:
	@if [ "$(SETUP)" = run ] && [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ] && [ -z "$$QT_QPA_PLATFORM" ]; then \
		echo "No display: run it in a desktop session, or headless with Debian's xvfb package as: xvfb-run -a ./make.sh run" >&2; exit 1; fi
	@tools/setup $(SETUP)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
