#!/usr/bin/env bash
# Installs what is missing, builds in Release and starts the program in ./run
# (the program keeps config.cfg and finds its Sound/ prompts in its current directory).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTPS_BUILD_TESTS=OFF >/dev/null
cmake --build build/release --target tps-configurator
cd run
exec ../build/release/tps-configurator "$@"
