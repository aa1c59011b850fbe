#!/usr/bin/env bash
# Installs what is missing, builds and starts the program on the embedded database.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
exec "${VX_BUILD_DIR:-$root/build}/app/vexaro" "$@"
