# The user commands. Each installs the Debian packages it needs first (scripts/install-deps).
BUILD   ?= build
JOBS    ?= $(shell nproc)
CMAKE   ?= cmake

.PHONY: run test bench bench-long-name check-numbers fuzz package deps build clean windows windows-package \
        windows-source test-windows cp932-table web serve-web test-web bench-web

# Everything the tests need; `make run` takes only its own set.
deps:
	@scripts/install-deps test

# The program alone. A build folder made here has no tests, so that configuring needs none of
# the test tools; one that `make test` made keeps them. The program runs in a folder of its
# own below the build folder, so the point files it saves stay out of the source tree.
run:
	@scripts/install-deps run
	@[ -f $(BUILD)/CMakeCache.txt ] || $(CMAKE) -S . -B $(BUILD) -DVANTILE_TESTS=OFF
	$(CMAKE) --build $(BUILD) -j $(JOBS) --target vantile
	@mkdir -p $(BUILD)/run
	@cd $(BUILD)/run && exec "$(abspath $(BUILD))/vantile"

build: deps
	@grep -qs '^VANTILE_TESTS:BOOL=ON$$' $(BUILD)/CMakeCache.txt \
	  || $(CMAKE) -S . -B $(BUILD) -DVANTILE_TESTS=ON
	$(CMAKE) --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The in-process pairs, then bench/feel: every handler of the Release program under a private
# X server against the plain-Qt floor, and the Windows program under Wine against the same
# floor cross-built with the same Qt, in a build folder of their own. Exits non-zero
# when a median misses its target. FEEL_ROUNDS sets the rounds of bench/feel (at least 11).
FEEL_ROUNDS ?= 11
bench:
	@scripts/install-deps bench
	$(CMAKE) -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVANTILE_BENCH=ON
	$(CMAKE) --build build-bench -j $(JOBS) --target vantile_bench vantile feel feel_floor
	JOBS=$(JOBS) scripts/windows/build build-bench-windows vantile_dist feel_floor_dist
	build-bench/bench/vantile_bench
	build-bench/bench/feel/feel --rounds $(FEEL_ROUNDS) --program build-bench/vantile \
	  --floor build-bench/bench/feel/feel_floor \
	  --wine-program build-bench-windows/dist/vantile/vantile.exe \
	  --wine-floor build-bench-windows/dist/feel-floor/feel_floor.exe

# bench/feel once more with the longest name a cell holds in a cell and on a shown label,
# then bench/long_name.py: the menus and the idle program with the caret in that cell,
# against the same floor holding the same name.
bench-long-name:
	@scripts/install-deps bench
	$(CMAKE) -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVANTILE_BENCH=ON
	$(CMAKE) --build build-bench -j $(JOBS) --target vantile feel feel_floor
	build-bench/bench/feel/feel --long-name --rounds $(FEEL_ROUNDS) --program build-bench/vantile \
	  --floor build-bench/bench/feel/feel_floor
	python3 bench/long_name.py --binary build-bench/vantile --floor build-bench/bench/feel/feel_floor

# Not part of the tests: it takes minutes of every core.
check-numbers:
	@scripts/install-deps bench
	$(CMAKE) -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVANTILE_BENCH=ON
	$(CMAKE) --build build-bench -j $(JOBS) --target check_numbers
	build-bench/tools/check-numbers/check_numbers $(CHECK_THREADS)

fuzz:
	@scripts/install-deps fuzz
	CXX=clang++ $(CMAKE) -S . -B build-fuzz -DVANTILE_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
	$(CMAKE) --build build-fuzz -j $(JOBS)
	scripts/run-fuzzers build-fuzz 60

package:
	@scripts/install-deps package
	@grep -qs '^VANTILE_TESTS:BOOL=' $(BUILD)/CMakeCache.txt \
	  || $(CMAKE) -S . -B $(BUILD) -DVANTILE_TESTS=OFF
	$(CMAKE) --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && cpack -G DEB

# The Windows program, cross-built (Qt for Windows is built once and cached), in
# build-windows/dist/vantile; and its tests under Wine.
windows:
	@scripts/install-deps windows
	scripts/windows/build build-windows

# The installer and the zip, from that folder: build-windows/vantile-<version>-win64-setup.exe
# and build-windows/vantile-<version>-win64.zip.
windows-package: windows
	$(CMAKE) --build build-windows --target windows_package

# The source of the Qt inside them, to hand over with them:
# build-windows/vantile-<version>-win64-source.tar.xz.
windows-source: windows
	$(CMAKE) --build build-windows --target windows_source

test-windows: windows-package windows-source
	scripts/windows/test build-windows

# The browser version (Qt for WebAssembly is built once and cached), in build-web/site: a
# folder of files for any web server; serve-web serves it on 127.0.0.1; test-web runs the
# QtTest suites and the real-window scenario in headless Chromium.
web:
	@scripts/install-deps web
	scripts/web/build build-web

serve-web: web
	python3 scripts/web/siteserver.py build-web/site --port $(or $(PORT),8080)

test-web:
	@scripts/install-deps web
	scripts/web/test build-web

# Not a test: the browser's first paint against a bare Qt window, as a ratio.
bench-web: web
	. scripts/web/emsdk-env && $(CMAKE) --build build-web --target bare_window
	rm -rf build-web/bare && mkdir -p build-web/bare
	cp bench/web/index.html bench/web/bare.js build-web/bare_window.js build-web/bare_window.wasm build-web/bare/
	python3 scripts/web/firstpaint.py build-web/site build-web/bare

# Writes data/generated/cp932table.{h,cpp} anew from ICU's code page 932 (windows-31j).
cp932-table: build
	$(CMAKE) --build $(BUILD) --target cp932_table
	$(BUILD)/tools/cp932-table/cp932_table data/generated/cp932table.cpp

clean:
	rm -rf $(BUILD) build-bench build-bench-windows build-fuzz build-windows build-web
