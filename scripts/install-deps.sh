#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need (only what is missing).
set -euo pipefail

packages=(
    cmake ninja-build g++ lld pkg-config
    # The compiler cache: a second clone or worktree, and a rebuild after switching branches, is
    # compiled from the cache (CMakeLists.txt).
    ccache
    qt6-base-dev qt6-base-dev-tools qt6-charts-dev qt6-translations-l10n libqt6svg6
    # Qt's platform interface, for the test that queues input like the window system does.
    qt6-base-private-dev
    libqt6sql6-sqlite libqt6sql6-mysql libqt6sql6-odbc tdsodbc
    # The embedded database's own functions (letter case of every letter in LIKE).
    libsqlite3-dev
    libsodium-dev
    # Mail files (Maildir, .eml) are read and mails to send are built with gmime.
    libgmime-3.0-dev
    # Spreadsheet export (.xlsx); the charts' OpenGL dependency of Qt Charts.
    libxlsxwriter-dev libqt6opengl6-dev
    # Scanning documents through SANE.
    libsane-dev
    # Letters are written into .docx templates (zip packages).
    libzip-dev
    # Price pages are parsed into an HTML5 element tree.
    libgumbo-dev
    # Service passwords are kept in the desktop's keyring.
    qtkeychain-qt6-dev
    fop xsltproc qpdf poppler-utils xdg-utils
    # The fonts the prints embed (print/fop.xconf): every letter of a name, not only Latin-1.
    fonts-liberation2 fonts-dejavu-core
)
if [[ "${1:-}" == "--tests" ]]; then
    # The formatting check is pinned to this clang-format version. The print and export tests
    # also run under the German locale, which the locales package generates.
    # The spreadsheet tests read the written files back with openpyxl.
    packages+=(mariadb-server mariadb-client clang-format-14 locales python3-openpyxl)
fi

sudo_cmd=()
[[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installiere: ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
fi
if [[ "${1:-}" == "--tests" ]] && ! locale -a 2>/dev/null | grep -qix 'de_DE.utf-*8'; then
    echo "Erzeuge das Gebietsschema de_DE.UTF-8"
    "${sudo_cmd[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
