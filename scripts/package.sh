#!/usr/bin/env bash
# Makes the Debian package from the build in ./build (installed under /usr; CPack takes
# only what the install() rules name, so no tests or benchmarks, and strips the
# programs) and checks it: lintian on the package, appstreamcli on its metadata,
# desktop-file-validate on the launcher entry. The package comes from the same tree the
# tests run on instead of a second compile of everything; build/ is configured for /usr
# (and built) here when it is not already.
set -euo pipefail
cd "$(dirname "$0")/.."

if grep -qx 'CMAKE_INSTALL_PREFIX:PATH=/usr' build/CMakeCache.txt 2>/dev/null; then
    cmake --build build
else
    bash scripts/build.sh -DCMAKE_INSTALL_PREFIX=/usr
fi
rm -f build/quorvendale_*.deb
(cd build && cpack -G DEB >/dev/null)
package=$(ls build/quorvendale_*.deb)

appstreamcli validate --no-net build/packaging/org.quorvendale.Quorvendale.metainfo.xml
desktop-file-validate packaging/org.quorvendale.Quorvendale.desktop
lintian --fail-on error --suppress-tags no-manual-page "$package"
echo "Built $package"
