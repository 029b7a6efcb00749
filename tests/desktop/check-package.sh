#!/bin/sh
# Usage: check-package.sh BUILD_DIR APP_ID VERSION
# Builds the Debian package of BUILD_DIR and checks its name, its files and
# that it depends on runtime libraries only.
set -eu
build=$1 app=$2 version=$3
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log" >&2; exit 1; }
arch=$(dpkg --print-architecture)
deb="$out/corvane-maps_${version}_${arch}.deb"
[ -f "$deb" ] || { echo "FAIL: no $(basename "$deb"); made: $(ls "$out")" >&2; exit 1; }

hicolor=./usr/share/icons/hicolor
expected="./usr/bin/corvane-maps
./usr/share/applications/$app.desktop
./usr/share/doc/corvane-maps/copyright
$hicolor/128x128/apps/$app.png
$hicolor/128x128@2/apps/$app.png
$hicolor/256x256/apps/$app.png
$hicolor/32x32/apps/$app.png
$hicolor/48x48/apps/$app.png
$hicolor/64x64/apps/$app.png
$hicolor/scalable/apps/$app.svg
./usr/share/metainfo/$app.metainfo.xml"
files=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | LC_ALL=C sort)
if [ "$files" != "$(printf '%s\n' "$expected" | LC_ALL=C sort)" ]; then
  echo "FAIL: the package's files differ from the expected list:" >&2
  printf '%s\n' "$expected" | LC_ALL=C sort | diff - "$(printf '%s\n' "$files" > "$out/files"; echo "$out/files")" >&2 || true
  exit 1
fi

depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
# GDAL is loaded at run time, so its package is named by the build rather than found.
for lib in libgtk-4-1 libwebkitgtk-6.0-4 libsoup-3.0-0 libbrotli1 'libgdal[0-9]+'; do
  echo "$depends" | grep -Eq "(^|, )$lib( |,|$)" || { echo "FAIL: no dependency on $lib" >&2; exit 1; }
done
if echo "$depends" | tr ',' '\n' | grep -Eq -- '-dev( |$)|nodejs|cmake|chromium'; then
  echo "FAIL: the package depends on build or test tools" >&2
  exit 1
fi
# The embedded components' licences travel with the package.
copyright=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/corvane-maps/copyright)
for notice in 'Copyright (c) 2023, MapLibre contributors' 'Redistributions in binary form must reproduce' \
              'SIL Open Font License'; do
  echo "$copyright" | grep -qF "$notice" || { echo "FAIL: the copyright file lacks \"$notice\"" >&2; exit 1; }
done
[ "$(dpkg-deb --field "$deb" Package)" = corvane-maps ] || { echo "FAIL: package name" >&2; exit 1; }
[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || { echo "FAIL: package version" >&2; exit 1; }
echo "ok: $(basename "$deb")"
