#!/usr/bin/env bash
# Sets up a fresh machine, builds the host and runs the main job on the demo database.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target norvshop
exec build/bin/norvshop "$@"
