#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed program
# from there: the self-check, the model, and that the page and its assets come
# from <prefix>/share/trevna (not from the source tree). Checks the desktop
# entry and the AppStream metadata where the validators are present.
#   run.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

for file in bin/trevna lib/trevna/trevna-shell share/trevna/web/index.html share/applications/trevna.desktop \
  share/mime/packages/trevna.xml share/icons/hicolor/scalable/apps/trevna.svg \
  share/metainfo/io.github.trevna.Trevna.metainfo.xml; do
  [ -e "$prefix/$file" ] || { echo "missing after install: $file" >&2; exit 1; }
done

# Run from elsewhere, so nothing is found through the working folder.
cd "$prefix"
"$prefix/bin/trevna" --selftest
echo '{"debt_ratio": 0.6}' | "$prefix/bin/trevna" model | grep -q '"metrics"'
"$prefix/bin/trevna" --version | grep -q '^trevna [0-9]'

# The application name is read from the installed page folder.
echo 'Installed Trevna Check' > "$prefix/share/trevna/web/app_name.txt"
"$prefix/bin/trevna" call schema | grep -q 'Installed Trevna Check' ||
  { echo "the installed program does not read its page from $prefix/share/trevna" >&2; exit 1; }

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/trevna.desktop"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$prefix/share/metainfo/io.github.trevna.Trevna.metainfo.xml"
fi
echo "INSTALL OK $prefix"
