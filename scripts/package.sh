#!/usr/bin/env bash
# Builds the Debian package in build-package/ (installed under /usr, without tests or
# benchmarks) and checks it: lintian on the package, appstreamcli on its metadata,
# desktop-file-validate on the launcher entry.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DBUILD_TESTING=OFF -DQUORVENDALE_BENCH=OFF >/dev/null
cmake --build build-package
rm -f build-package/quorvendale_*.deb
(cd build-package && cpack -G DEB >/dev/null)
package=$(ls build-package/quorvendale_*.deb)

appstreamcli validate --no-net build-package/packaging/org.quorvendale.Quorvendale.metainfo.xml
desktop-file-validate packaging/org.quorvendale.Quorvendale.desktop
lintian --fail-on error --suppress-tags no-manual-page "$package"
echo "Built $package"
