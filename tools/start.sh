#!/usr/bin/env bash
# Installs what is needed, builds Vortiplex and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-debian.sh
cmake --preset dev >/dev/null
cmake --build build/dev --target vortiplex
exec ./build/dev/ui/vortiplex "$@"
