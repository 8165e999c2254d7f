#!/bin/sh
# pellidrift-sim as a user runs it: output, exit status, files.
set -u
sim="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
check() {  # check NAME COMMAND...: the command must succeed
    name="$1"; shift
    if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $name"; fi
}
usage_error() {  # usage_error ARGS...: exit status 2 and one line on stderr, nothing on stdout
    "$sim" "$@" >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" -eq 2 ] && [ "$(wc -l <"$work/err")" -eq 1 ] && [ ! -s "$work/out" ]
}

cat >"$work/expected" <<'TXT'
targetfps=60
showfps=0
showcpu=0
dot_num=50
dot_size=10
color1=6585725
color2=2031615
radius1=50.000000
radius2=25.000000
sott=3000.000000
spri=300.000000
minstartspd=0.100000
maxstartspd=3.000000
TXT
check "defaults 1152x864" sh -c '"$0" defaults 1152x864 | cmp -s - "$1"' "$sim" "$work/expected"
check "defaults 0x0 is the empty area" sh -c '"$0" defaults 0x0 | grep -qx "radius1=0.000000"' "$sim"

check "no command" usage_error
check "unknown option" usage_error run --frobnicate
check "negative steps" usage_error run --steps -3
check "malformed size" usage_error run --size 100by100
check "out-of-range size" usage_error defaults 20000x10
check "missing value" usage_error run --seed
check "unwritable file" usage_error run --steps 0 --png "$work/no/such/folder/frame.png"
check "help" sh -c '"$0" --help | grep -q -- "--dump"' "$sim"

# The same seed gives the same dump; K = 0 reports no pens.
"$sim" run --seed 7 --steps 20 --dump >"$work/a"
"$sim" run --seed 7 --steps 20 --dump >"$work/b"
check "dump is repeatable" cmp -s "$work/a" "$work/b"
check "dump has 50 spots and a summary" sh -c '[ "$(wc -l <"$0")" -eq 51 ]' "$work/a"
check "no frame, no pen" sh -c '"$0" run --seed 1 --steps 0 --dump | head -n 50 | awk "\$6 != -1 { bad = 1 } END { exit bad }"' "$sim"

# The neighbour grid gives the plain loop's bits.
"$sim" run --seed 11 --steps 150 --set dot_num=2000 --dump >"$work/grid"
"$sim" run --seed 11 --steps 150 --set dot_num=2000 --dump --plain-pairs >"$work/plain"
check "grid dump equals plain dump at 2000 spots" cmp -s "$work/grid" "$work/plain"
"$sim" run --seed 12 --steps 60 --size 640x480 --set dot_num=1500 --set radius1=120 --set spri=2000 --dump >"$work/grid"
"$sim" run --seed 12 --steps 60 --size 640x480 --set dot_num=1500 --set radius1=120 --set spri=2000 --dump --plain-pairs >"$work/plain"
check "grid dump equals plain dump in a crowded field" cmp -s "$work/grid" "$work/plain"

# A frame as a PNG: the signature and the size in the header.
check "png written" "$sim" run --seed 3 --steps 5 --size 320x200 --png "$work/frame.png"
check "png signature and size" sh -c 'od -An -tx1 -N24 "$0" | tr -d " \n" | grep -q "^89504e470d0a1a0a0000000d4948445200000140000000c8"' "$work/frame.png"

# Hostile settings end and still report.
check "a huge dot_num holds the ceiling of spots" sh -c '[ "$("$0" run --seed 1 --steps 0 --size 64x64 --set dot_num=2000000000 --dump | wc -l)" -eq 100001 ]' "$sim"
check "non-finite settings end" sh -c '"$0" run --seed 1 --steps 3 --set sott=1e308 --set spri=-1e308 --set dot_size=100000 --dump >/dev/null' "$sim"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
