#!/bin/sh
# The system clipboard between two processes of ours: one copies a question
# of one catalog, the other pastes it into a second catalog and saves; the
# saved file is checked with `quorvat-cli dump`. Runs on a virtual X server
# (the offscreen platform keeps the clipboard inside one process).
#
#   clipboard_two_processes.sh PEER CLI SAMPLE
set -eu
peer=$1 cli=$2 sample=$3
work=$(mktemp -d)
trap 'kill "$copier" 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$sample" "$work/a.kat"
cp "$sample" "$work/b.kat"
chmod u+w "$work/a.kat" "$work/b.kat"
mkfifo "$work/ready"
"$peer" copy "$work/a.kat" > "$work/ready" &
copier=$!
# The copying process prints the title once its data is on the clipboard.
read -r title < "$work/ready"
test -n "$title"
before=$("$cli" dump "$work/b.kat" | grep -cF "= \"$title\"" || true)
pasted=$("$peer" paste "$work/b.kat")
test "$pasted" = 1
after=$("$cli" dump "$work/b.kat" | grep -cF "= \"$title\"")
test "$after" -eq $((before + 1))
echo "pasted \"$title\" from one process into the catalog of another"
