# The user commands. `make run` and `make test` install what is missing first.
BUILD   ?= build
JOBS    ?= $(shell nproc)
CMAKE   ?= cmake

.PHONY: run test bench check-numbers fuzz package deps build clean

deps:
	@scripts/install-deps

$(BUILD)/CMakeCache.txt:
	$(CMAKE) -S . -B $(BUILD)

build: deps $(BUILD)/CMakeCache.txt
	$(CMAKE) --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/vantile

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: deps
	$(CMAKE) -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVANTILE_BENCH=ON
	$(CMAKE) --build build-bench -j $(JOBS) --target vantile_bench
	build-bench/bench/vantile_bench

# Not part of the tests: it takes minutes of every core.
check-numbers: deps
	$(CMAKE) -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVANTILE_BENCH=ON
	$(CMAKE) --build build-bench -j $(JOBS) --target check_numbers
	build-bench/tools/check-numbers/check_numbers $(CHECK_THREADS)

fuzz: deps
	CXX=clang++ $(CMAKE) -S . -B build-fuzz -DVANTILE_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
	$(CMAKE) --build build-fuzz -j $(JOBS)
	scripts/run-fuzzers build-fuzz 60

package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) build-bench build-fuzz
