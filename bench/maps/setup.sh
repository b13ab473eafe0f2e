#!/usr/bin/env bash
# What the map benchmark needs beyond the project's own setup: QGIS's Python
# bindings for the yardstick, poppler's pdfinfo to count pages. Kept out of
# scripts/setup because neither the build nor the tests want a GIS.
set -euo pipefail

packages=(python3-qgis qgis-common poppler-utils gdal-bin)
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f '${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

export DEBIAN_FRONTEND=noninteractive
# A stale package list is the usual reason an install fails on a fresh machine.
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}" ||
  { "${sudo[@]}" apt-get update && "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; }
# Debian's own interpreter: the bindings are not on the path of another Python.
/usr/bin/python3 -c 'import qgis.core' </dev/null
