#!/bin/sh
# Usage: install-and-start.sh BUILD_DIR APP_ID TEST_HOOKS(ON|OFF)
# Installs BUILD_DIR into a staging folder (DESTDIR) under the prefix /usr,
# checks what landed where, and starts the installed program under Xvfb.
set -eu
build=$1 app=$2 hooks=$3
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage/root" cmake --install "$build" --prefix /usr >"$stage/install.log"
for f in usr/bin/corvane-maps usr/share/applications/$app.desktop usr/share/metainfo/$app.metainfo.xml \
         usr/share/icons/hicolor/128x128/apps/$app.png usr/share/icons/hicolor/scalable/apps/$app.svg; do
  [ -e "$stage/root/$f" ] || { echo "FAIL: /$f was not installed" >&2; exit 1; }
done
[ -x "$stage/root/usr/bin/corvane-maps" ] || { echo "FAIL: the program is not executable" >&2; exit 1; }
grep -qx 'Exec=corvane-maps %u' "$stage/root/usr/share/applications/$app.desktop" || { echo "FAIL: Exec line" >&2; exit 1; }
"$stage/root/usr/bin/corvane-maps" --version

# A fresh user for the start.
home="$stage/home"
mkdir -p "$home"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache"
export GTK_A11Y=none LANG=C.UTF-8 MESA_SHADER_CACHE_DISABLE=true
if [ "$hooks" = ON ]; then
  # The page reports from inside the installed program's window, then closes it.
  report="$stage/report.jsonl"
  CORVANE_TEST_SCRIPT='return { title: document.title, platform: CVPlatform.name };' \
  CORVANE_TEST_REPORT="$report" CORVANE_TEST_QUIT=1 \
    timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" "$stage/root/usr/bin/corvane-maps" >"$stage/run.log" 2>&1 ||
    { cat "$stage/run.log" >&2; echo "FAIL: the installed program did not end cleanly" >&2; exit 1; }
  grep -q '"result":{"platform":"desktop","title":"Corvane Maps"}' "$report" ||
    { cat "$report" "$stage/run.log" >&2; echo "FAIL: the installed program's page did not load" >&2; exit 1; }
else
  # A release build: the window must appear.
  cat >"$stage/start.sh" <<'SCRIPT'
"$1" & pid=$!
xdotool search --sync --onlyvisible --pid "$pid" >/dev/null
kill "$pid"
wait "$pid" || true
SCRIPT
  timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" sh "$stage/start.sh" "$stage/root/usr/bin/corvane-maps" ||
    { echo "FAIL: the installed program's window did not appear" >&2; exit 1; }
fi
echo "ok: installed and started"
