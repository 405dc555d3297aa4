#!/bin/sh
# The word processor's layout of the RTF files in tests/data/rtf/layout/,
# which the layout test compares ours against:
# - each source document in sources/ (HTML or ODT written by us) is turned
#   into RTF by LibreOffice (lo_NAME.rtf), with the page set to A4 and 2 cm
#   margins, as our rendering lays out;
# - each NAME.rtf is turned into PDF by LibreOffice, and the text boxes of
#   that PDF (pdftotext -bbox-layout) are kept as NAME.peer.html.
# Run it after changing the corpus; commit the RTF and the .peer.html files.
set -eu
dir=$(cd "$(dirname "$0")/../tests/data/rtf/layout" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
office() {
    soffice "-env:UserInstallation=file://$tmp/profile" --headless "$@" >/dev/null 2>&1
}
for source in "$dir"/sources/*; do
    [ -f "$source" ] || continue
    base=$(basename "$source")
    name=${base%.*}
    case "$source" in
    *.html) office --infilter="HTML (StarWriter)" --convert-to "rtf:Rich Text Format" \
        --outdir "$tmp" "$source" ;;
    *) office --convert-to "rtf:Rich Text Format" --outdir "$tmp" "$source" ;;
    esac
    sed -e 's/\\paperw[0-9][0-9]*/\\paperw11906/g; s/\\paperh[0-9][0-9]*/\\paperh16838/g' \
        -e 's/\\marg\([lrtb]\)[0-9][0-9]*/\\marg\11134/g' \
        -e 's/\\marg\([lrtb]\)sxn[0-9][0-9]*/\\marg\1sxn1134/g' \
        "$tmp/$name.rtf" >"$dir/lo_$name.rtf"
done
for rtf in "$dir"/*.rtf; do
    name=$(basename "$rtf" .rtf)
    office --convert-to pdf --outdir "$tmp" "$rtf"
    pdftotext -bbox-layout "$tmp/$name.pdf" - | grep -v CreationDate >"$dir/$name.peer.html"
done
