#!/bin/sh
# Checks the files that the package installs for the desktop: the desktop
# entry, the document types and the pictures.
set -e
dir=$(dirname "$0")
# desktop-file-validate ends with 0 on hints; any error or warning fails.
out=$(desktop-file-validate "$dir/quorvat.desktop")
[ -n "$out" ] && echo "$out"
echo "$out" | grep -q -e "error:" -e "warning:" && exit 1
xmllint --noout "$dir/quorvat-mime.xml" "$dir"/*.svg
# Every document type names its icon, and that icon is one of ours.
for type in $(grep -o 'mime-type type="[^"]*"' "$dir/quorvat-mime.xml" | cut -d'"' -f2); do
    icon=$(echo "$type" | tr / -)
    grep -q "<icon name=\"$icon\"/>" "$dir/quorvat-mime.xml" || { echo "no icon for $type"; exit 1; }
    [ -f "$dir/$icon.svg" ] || { echo "missing $icon.svg"; exit 1; }
    grep -q "$type;" "$dir/quorvat.desktop" || { echo "$type not in the desktop entry"; exit 1; }
done
echo "package files ok"
# The check-box font that the package installs is ours and has its face name.
font="$dir/../src/printing/fonts/QuorvatAnkreuzkaestchen.ttf"
[ -f "$font" ] || { echo "missing box font"; exit 1; }
if command -v fc-scan >/dev/null; then
    fc-scan --format '%{family}\n' "$font" | grep -qx "Quorvat Ankreuzkästchen" ||
        { echo "box font has the wrong face name"; exit 1; }
fi
echo "box font ok"
