# Front door: `make run` builds and opens Corvane Maps; `make test` builds and runs every test.
BUILD      ?= build
TEST_BUILD ?= build-test
JOBS       ?= $(shell nproc)
PREFIX     ?= /usr/local

.PHONY: deps build build-test run test lint format test-cxx test-web test-e2e bench data install package clean

deps:
	tools/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCORVANE_CONFIG=config/corvane.json -DCORVANE_TEST_HOOKS=OFF
	cmake --build $(BUILD) -j $(JOBS)

# The test build points every outside service at local fake servers on 127.0.0.1
# and carries the window's test-only hooks.
build-test: deps
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Release -DCORVANE_CONFIG=tests/fixtures/config.test.json -DCORVANE_TEST_HOOKS=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)

run: build
	$(BUILD)/corvane-maps

# Installs under PREFIX (default /usr/local), below DESTDIR when given.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package: $(BUILD)/corvane-maps_<version>_<arch>.deb
package: build
	cmake --build $(BUILD) --target package

test: build-test
	$(MAKE) --no-print-directory lint test-cxx test-web test-e2e

# The house style (.clang-format, eslint.config.js): `make lint` fails on a finding, `make format`
# mends the C++ and what ESLint can mend itself.
CXX_SOURCES = $(shell git ls-files --cached --others --exclude-standard '*.cpp' '*.h')

lint:
	clang-format --dry-run --Werror $(CXX_SOURCES)
	npx eslint .

format:
	clang-format -i $(CXX_SOURCES)
	npx eslint --fix .

test-cxx:
	ctest --test-dir $(TEST_BUILD) --output-on-failure

# The page tests read what the test build makes (the search fixture index) beside CORVANE_BIN.
test-web:
	CORVANE_BIN=$(abspath $(TEST_BUILD))/corvane-maps node --test --test-reporter=spec tests/web/

test-e2e:
	CORVANE_BIN=$(abspath $(TEST_BUILD))/corvane-maps GTK_A11Y=none \
	  xvfb-run -a -s "-screen 0 1920x1080x24" node --test --test-concurrency=1 --test-timeout=300000 --test-reporter=spec tests/e2e/

bench: build-test
	bench/run.sh $(TEST_BUILD)

data:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS) --target corvane-data
	tools/data/regenerate.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(TEST_BUILD)
