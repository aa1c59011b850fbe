#!/usr/bin/env bash
# Installs what is missing, builds what the program needs to run (the target "program": the
# program, its export libraries, procwatch and attachsweeper, none of the tests) and starts it.
# They all lie in <build>/bin and read the configuration folder <build>/bin/config; without one
# the program works on the embedded database.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" program
exec "${VX_BUILD_DIR:-$root/build}/bin/vexaro" "$@"
