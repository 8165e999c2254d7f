#!/bin/sh
# Every animation in docs/ is what the command line for it in the README or
# in docs/*.md makes, byte for byte, and each has such a command line.
set -u
sim="$1"
readme="$2"
docs="$(dirname "$readme")/docs"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="build/native/tools/sim_cli/pellidrift-sim run "
failed=0
cat "$readme" "$docs"/*.md | grep -E "^${prefix}.* --video docs/[A-Za-z0-9_.-]+\$" >"$work/commands"
while IFS= read -r line; do
    name="${line##*--video docs/}"
    options="${line#"$prefix"}"
    options="${options% --video docs/*}"
    # shellcheck disable=SC2086 # the README's options, one word each
    if ! "$sim" run $options --video "$work/$name" 2>"$work/err"; then
        echo "FAILED: the documented command for docs/$name: $(cat "$work/err")"
        failed=1
    elif ! cmp -s "$work/$name" "$docs/$name"; then
        echo "FAILED: docs/$name differs from what its documented command makes now"
        failed=1
    fi
done <"$work/commands"
for file in "$docs"/*.gif "$docs"/*.webp; do
    [ -e "$file" ] || continue
    name="$(basename "$file")"
    if ! grep -q -- "--video docs/$name\$" "$work/commands"; then
        echo "FAILED: docs/$name has no command line in the README or docs/*.md"
        failed=1
    fi
done
echo "$(wc -l <"$work/commands") animations checked"
[ "$failed" -eq 0 ] && [ -s "$work/commands" ]
