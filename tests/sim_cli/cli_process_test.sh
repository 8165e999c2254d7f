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

# A setting is read as the X11 options and the page's links read it.
check "a setting's name in any letter case" sh -c '[ "$("$0" run --seed 1 --steps 0 --size 64x64 --set DOT_NUM=5 --dump | wc -l)" -eq 6 ]' "$sim"
check "a value out of its range is refused" usage_error run --seed 1 --steps 0 --set dot_num=3000000000 --dump
check "a value not read whole is refused" usage_error run --seed 1 --steps 0 --set radius1=0x10 --dump
no_such_setting() {
    "$sim" run --seed 1 --steps 0 --size 64x64 --set dot-num=5 --dump >"$work/dump" 2>"$work/err" &&
        [ "$(wc -l <"$work/dump")" -eq 51 ] &&
        [ "$(cat "$work/err")" = "pellidrift-sim: warning: --set 'dot-num=5': no setting is named 'dot-num' (did you mean dot_num?); ignored" ]
}
check "a name that is no setting warns" no_such_setting
check "a stored text is read leniently" sh -c '[ "$("$0" run --seed 1 --steps 0 --size 64x64 --set-text dot_num=5abc --dump | wc -l)" -eq 6 ]' "$sim"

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
# An area with a side of 0 has no pixel to draw a spot in: no pen either.
for size in 0x0 100x0 0x100; do
  check "an area of $size draws no pen" sh -c \
    '"$0" run --seed 1 --steps 3 --size "$1" --dump | head -n 50 | awk "NF != 6 || \$6 != -1 { bad = 1 } END { exit bad }"' \
    "$sim" "$size"
done
check "in an area of 1x1 every spot has a pen" sh -c \
  '"$0" run --seed 1 --steps 3 --size 1x1 --dump | head -n 50 | awk "\$6 < 0 || \$6 > 49 { bad = 1 } END { exit bad }"' "$sim"

# The neighbour grid gives the plain loop's bits.
"$sim" run --seed 11 --steps 150 --set dot_num=2000 --dump >"$work/grid"
"$sim" run --seed 11 --steps 150 --set dot_num=2000 --dump --plain-pairs >"$work/plain"
check "grid dump equals plain dump at 2000 spots" cmp -s "$work/grid" "$work/plain"
# Any number of threads gives the same bits, on a field large enough to split.
"$sim" run --seed 12 --size 1920x1080 --steps 40 --set dot_num=5000 --dump --threads 1 >"$work/one"
for threads in 2 7 15; do
  "$sim" run --seed 12 --size 1920x1080 --steps 40 --set dot_num=5000 --dump --threads "$threads" >"$work/many"
  check "dump with $threads threads equals the dump with one" cmp -s "$work/one" "$work/many"
done
# Thread counts and vector widths give the same bits, over fields of other
# seeds, shapes and settings: one thread at the narrowest width against 15
# threads at the widest the CPU runs and against 3 threads asking for the
# widest there is (which falls back, with a note, where the CPU lacks it).
for field in "3 1920x1080 8000" "41 800x600 5000 --set radius1=90 --set spri=1200" \
             "977 3000x400 6000 --set radius2=40 --set dot_size=4"; do
  set -- $field
  seed=$1 size=$2 spots=$3
  shift 3
  "$sim" run --seed "$seed" --size "$size" --steps 30 --set dot_num="$spots" "$@" --dump \
    --threads 1 --vector-width sse2 >"$work/one"
  "$sim" run --seed "$seed" --size "$size" --steps 30 --set dot_num="$spots" "$@" --dump --threads 15 >"$work/many"
  check "seed $seed, $size, $spots spots: dump with 15 threads equals one thread's" cmp -s "$work/one" "$work/many"
  "$sim" run --seed "$seed" --size "$size" --steps 30 --set dot_num="$spots" "$@" --dump \
    --threads 3 --vector-width avx512 >"$work/many" 2>"$work/err"
  check "seed $seed, $size, $spots spots: dump at the widest width equals SSE2's" cmp -s "$work/one" "$work/many"
done
check "a width the CPU lacks is noted, not refused" sh -c \
  '"$0" run --steps 1 --vector-width avx512 --dump >/dev/null 2>"$1" && { grep -q avx512 /proc/cpuinfo || grep -q "lacks avx512" "$1"; }' \
  "$sim" "$work/err"
check "an unknown width is refused" usage_error run --vector-width avx3
PELLIDRIFT_VECTOR_WIDTH=sse2 "$sim" run --seed "$seed" --size "$size" --steps 30 --set dot_num="$spots" "$@" --dump \
  --threads 15 >"$work/many"
check "PELLIDRIFT_VECTOR_WIDTH=sse2 gives the same bits" cmp -s "$work/one" "$work/many"
check "an unknown PELLIDRIFT_VECTOR_WIDTH is noted, and the widest width runs" sh -c \
  'PELLIDRIFT_VECTOR_WIDTH=avx3 "$0" run --steps 1 --dump >/dev/null 2>"$1" && grep -q "PELLIDRIFT_VECTOR_WIDTH=avx3" "$1"' \
  "$sim" "$work/err"

"$sim" run --seed 12 --steps 60 --size 640x480 --set dot_num=1500 --set radius1=120 --set spri=2000 --dump >"$work/grid"
"$sim" run --seed 12 --steps 60 --size 640x480 --set dot_num=1500 --set radius1=120 --set spri=2000 --dump --plain-pairs >"$work/plain"
check "grid dump equals plain dump in a crowded field" cmp -s "$work/grid" "$work/plain"

# A frame as a PNG: the signature and the size in the header.
check "png written" "$sim" run --seed 3 --steps 5 --size 320x200 --png "$work/frame.png"
check "png signature and size" sh -c 'od -An -tx1 -N24 "$0" | tr -d " \n" | grep -q "^89504e470d0a1a0a0000000d4948445200000140000000c8"' "$work/frame.png"

# Animations. Refused input: exit status 2, one line on stderr and nothing
# left in the folder, not even a temporary file.
refused() {  # refused ARGS...
    rm -rf "$work/out" && mkdir "$work/out"
    "$sim" run "$@" >"$work/out.txt" 2>"$work/err"
    status=$?
    [ "$status" -eq 2 ] && [ "$(wc -l <"$work/err")" -eq 1 ] && [ ! -s "$work/out.txt" ] && [ -z "$(ls -A "$work/out")" ]
}
check "unknown extension" refused --frames 3 --video "$work/out/a.avi"
check "unwritable path" refused --frames 3 --video "$work/out/no/such/folder/a.gif"
check "unwritable png beside a video" refused --frames 3 --video "$work/out/a.gif" --png "$work/out/none/a.png"
check "zero frames" refused --frames 0 --video "$work/out/a.gif"
check "no frame from the first on" refused --steps 2 --first 3 --video "$work/out/a.webp"
check "a size H.264 refuses" refused --size 65x48 --frames 2 --video "$work/out/a.mp4" --png "$work/out/a.png"
check "a size WebP refuses" refused --size 16384x4 --frames 2 --video "$work/out/a.webp"
check "one file named two ways for --png and --video" refused --frames 2 --png "$work/out/a.gif" --video "$work/out/./a.gif"
# Standard output by a link's name is still standard output.
ln -s /dev/stdout "$work/stdout.png"
ln -s /dev/stdout "$work/stdout.gif"
both_on_stdout() {  # both_on_stdout ARGS...: exit status 2 and the one line that says so, nothing written
    "$sim" run --size 40x30 "$@" >"$work/stdout.txt" 2>"$work/err"
    status=$?
    [ "$status" -eq 2 ] && [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "both write to standard output" "$work/err" &&
      [ ! -s "$work/stdout.txt" ]
}
check "the dump and a link to standard output" both_on_stdout --dump --png "$work/stdout.png"
check "--png and --video on standard output by two names" both_on_stdout --frames 2 --png /dev/fd/1 \
  --video "$work/stdout.gif"

# On a pipe the only line is the report: no progress line.
rm -rf "$work/out" && mkdir "$work/out"
"$sim" run --seed 1 --size 320x240 --frames 200 --video "$work/out/a.webp" 2>"$work/err"
check "no progress line on a pipe" [ "$(cat "$work/err")" = "pellidrift-sim: wrote $work/out/a.webp (320x240, 200 frames at 60 fps, 50 spots)" ]

# On a terminal (script gives the tool one): a progress line, cleared before the report.
# A CI job's terminal shows none: CI is unset for the first run, set for the second.
esc="$(printf '\033')"
env -u CI script -qec "\"$sim\" run --seed 1 --size 1152x864 --frames 300 --video $work/out/a.gif" /dev/null >"$work/tty" </dev/null
check "a progress line on a terminal" grep -q "/300 frames, .* fps, .* left" "$work/tty"
check "the progress line is cleared at the end" grep -q "${esc}\[Kpellidrift-sim: wrote $work/out/a.gif" "$work/tty"
CI=true script -qec "\"$sim\" run --seed 1 --size 320x240 --frames 200 --video $work/out/b.gif" /dev/null >"$work/tty" </dev/null
check "no progress line on a CI job's terminal" sh -c '! grep -q "frames, .* fps" "$0" && grep -q "wrote $1" "$0"' "$work/tty" "$work/out/b.gif"

# Ctrl-C or SIGTERM in the middle of a render: the process ends by that
# signal and neither the animation nor the picture exists, under any name.
interrupted() {  # interrupted SIGNAL NUMBER
    rm -rf "$work/out" && mkdir "$work/out"
    "$sim" run --seed 1 --size 640x480 --frames 100000000 --video "$work/out/long.mp4" --png "$work/out/last.png" \
        2>"$work/err" &
    pid=$!
    # The temporary files show that the handlers are in place.
    tries=0
    while [ "$(ls -A "$work/out" | wc -l)" -lt 2 ] && [ "$tries" -lt 600 ]; do sleep 0.1; tries=$((tries + 1)); done
    kill -"$1" "$pid"
    wait "$pid"
    status=$?
    [ "$status" -eq $((128 + $2)) ] && [ -z "$(ls -A "$work/out")" ]
}
check "Ctrl-C leaves no file" interrupted INT 2
check "SIGTERM leaves no file" interrupted TERM 15

# Hostile settings end and still report.
check "a huge dot_num holds the ceiling of spots" sh -c '[ "$("$0" run --seed 1 --steps 0 --size 64x64 --set dot_num=2000000000 --dump | wc -l)" -eq 100001 ]' "$sim"
check "non-finite settings end" sh -c '"$0" run --seed 1 --steps 3 --set sott=1e308 --set spri=-1e308 --set dot_size=100000 --dump >/dev/null' "$sim"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
