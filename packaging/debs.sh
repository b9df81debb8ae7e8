#!/usr/bin/env bash
# Installs what building Debian packages takes, then builds omniumtest and libomniums-dev into
# build-deb/packages (packaging/debs.cmake says how).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
install_missing "${deb_packages[@]}"
cmake -P packaging/debs.cmake
