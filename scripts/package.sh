#!/usr/bin/env bash
# Builds the program without its tests and makes the Debian package with CPack:
# build-package/bookrental_<version>_<arch>.deb. Install it with
#   sudo apt install ./build-package/bookrental_*.deb
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$here/scripts/deps.sh"
need_packages "${BUILD_PACKAGES[@]}" ninja-build dpkg-dev

out="${BUILD_DIR:-$here/build-package}"
# Debian's hardening flags (fortified functions, stack protector, read-only relocations bound at start).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS
cmake -S "$here" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DBOOKRENTAL_WERROR=ON >/dev/null
cmake --build "$out" -j"$(nproc)" --target bookrental bookrental_docs
(cd "$out" && cpack -G DEB)
ls "$out"/bookrental_*.deb
