#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs every test. With NORV_SANITIZERS=1 it then
# builds the runner's, the reports' and the host's tests once with AddressSanitizer and
# UndefinedBehaviorSanitizer and once with ThreadSanitizer, each in a build folder of its own, and
# runs them there; any sanitizer report fails its test. NORV_JOBS caps the parallel jobs (default:
# all processors).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${NORV_JOBS:-$(nproc)}"
bash scripts/install-deps.sh
# ccache, where present, keeps compiled objects across clones of the repository on one machine.
launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR="$PWD"
    # Objects compiled with debug information hit across clones in other folders too.
    export CCACHE_NOHASHDIR=1
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build build -j"$jobs"
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs" --timeout 600)

# The sanitizer runs (NORV_SANITIZERS=1): only the programs these tests need are built.
if [ "${NORV_SANITIZERS:-0}" != 1 ]; then
    exit 0
fi
supp="$PWD/scripts/sanitizers"
sanitized_tests() { # FOLDER SANITIZERS
    cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORV_SANITIZE="$2" "${launcher[@]}" \
        >/dev/null
    cmake --build "$1" -j"$jobs" --target test_tsql test_reports test_host tsqlrun
    (cd "$1" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs" --timeout 1200 \
        -L '^(tsql|reports|host)$')
}
ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1" \
LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
    sanitized_tests build-asan address,undefined
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp" \
    sanitized_tests build-tsan thread
