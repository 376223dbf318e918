# The front door. Every target first installs whatever is missing.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
# make bench QUICK=1: one short round per comparison (CI's smoke)
QUICK ?=

.PHONY: all bootstrap build native win64 win32 cli run test fuzz bench package clean

all: build

bootstrap:
	@./scripts/bootstrap.sh

native: bootstrap
	@cmake --preset native >/dev/null
	@cmake --build build/native -j$(JOBS)

win64: bootstrap
	@cmake --preset win64 >/dev/null
	@cmake --build build/win64 -j$(JOBS)

win32: bootstrap
	@cmake --preset win32 >/dev/null
	@cmake --build build/win32 -j$(JOBS)

build: native win64

cli: bootstrap
	@cmake --preset native >/dev/null
	@cmake --build build/native -j$(JOBS) --target ardeno-cli

run: build
	@./scripts/run-demo.sh

test: bootstrap
	@./scripts/test.sh

fuzz: bootstrap
	@./scripts/fuzz.sh $(FUZZ_SECONDS)

bench: bootstrap
	@./scripts/bench.sh $(if $(QUICK),--quick)

# Our own setup packages: build/package/ardeno-setup.exe (win32) and -win64.exe
package: bootstrap
	@./scripts/package.sh

clean:
	rm -rf build
