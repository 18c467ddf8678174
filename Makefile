# `./make.sh run` and `./make.sh test` (make.sh installs make itself on a
# bare system) do all the set-up: missing packages, configure, build.
# In CI (CI=true) warnings are errors.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
JOBS ?= $(shell nproc)
WERROR := $(if $(filter true 1,$(CI)),ON,OFF)
SETUP ?= test
TESTING ?= ON
WINDOWS_BUILD ?= build-windows

.PHONY: run test build sanitize-build setup clean bench package windows

# Only what building and running need, and a display first of all.
run: SETUP = run
run: TESTING = OFF
run: build
	$(BUILD)/bin/handoff

# Every test, then every test again on a build with sanitizers, then the
# Windows build's under Wine.
test: SETUP = test
test: build sanitize-build windows
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)
	ctest --test-dir $(WINDOWS_BUILD)/handoff --output-on-failure -j $(JOBS) -L windows

# Measures handoff against a plain-Qt peer, FLTK and GTK 3 peers and a bare-X
# floor, on bare and desktop-like private displays and under seven window
# managers, and prints tables (bench/run.py); it passes or fails nothing.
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

# The 64-bit Windows program, cross-built with MinGW-w64 against a Qt built
# once from Debian's qt6-base source and cached outside the tree
# (tools/windows/qt), packed as dist/handoff-VERSION-windows-x86_64.zip and
# dist/handoff-VERSION-setup.exe (tools/windows/package). Its packages are
# installed here, not through setup, which a run makes only once.
windows:
	tools/setup windows
	tools/windows/qt $(WINDOWS_BUILD)/qt
	$(WINDOWS_BUILD)/qt/bin/qt-cmake -S . -B $(WINDOWS_BUILD)/handoff -G Ninja \
		-DQT_CHAINLOAD_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake \
		-DHANDOFF_WERROR=$(WERROR) -DBUILD_TESTING=ON -DHANDOFF_DESKTOP_TESTS=OFF >/dev/null
	cmake --build $(WINDOWS_BUILD)/handoff -j $(JOBS)
	tools/windows/package $(WINDOWS_BUILD)/handoff $(WINDOWS_BUILD)/qt dist

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(WINDOWS_BUILD)
