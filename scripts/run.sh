#!/bin/bash
# Installs what is missing, builds pellidrift.scr and runs it under Wine.
#   bash scripts/run.sh          full screen (/s): on this display if there is one (move the
#                                mouse to end it), otherwise on a virtual display, saving a
#                                screenshot and saying where
#   bash scripts/run.sh ARGS...  the saver with those arguments instead of /s (for example /c,
#                                the Setup dialog)
#   bash scripts/run.sh frame [OUT.png] [pellidrift-sim run options...]
#                                renders a frame headlessly with the native command-line tool
#   bash scripts/run.sh web ['#LINK'] [OUT.png]
#                                builds the browser page, serves it on 127.0.0.1 and prints the
#                                address (Ctrl+C ends it); without a display, opens it (at the
#                                link, if given) in headless Chromium, saving a screenshot and
#                                saying where
#   bash scripts/run.sh linux [pellidrift options...]
#                                builds the native X11 program and runs it in a window on this
#                                display (Esc or closing it ends it); without a display, on a
#                                virtual one, saving a screenshot and saying where
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

if [ "${1:-}" = "frame" ]; then
  shift
  bash scripts/build.sh native
  out="${1:-$PWD/build/pellidrift-frame.png}"
  [ "$#" -gt 0 ] && shift
  build/native/tools/sim_cli/pellidrift-sim run --size 1152x864 --steps 300 --png "$out" "$@"
  echo "frame written to $out"
  exit 0
fi

if [ "${1:-}" = "web" ]; then
  link="${2:-}"
  shot="${3:-$PWD/build/pellidrift-web.png}"
  bash scripts/build.sh web
  port="${PELLIDRIFT_WEB_PORT:-8123}"
  address_file="$(mktemp)"
  /usr/bin/python3 web/serve_page.py --port "$port" build/web >"$address_file" &
  server=$!
  trap 'kill $server 2>/dev/null; rm -f "$address_file"' EXIT
  for _ in $(seq 1 100); do
    [ -s "$address_file" ] && break
    kill -0 $server 2>/dev/null || exit 1
    sleep 0.1
  done
  address="$(head -n 1 "$address_file")"
  if [ -n "${DISPLAY:-}" ]; then
    echo "Pellidrift is served at $address$link (Ctrl+C ends it)"
    wait $server
    exit 0
  fi
  echo "Pellidrift is served at $address$link; no display, so headless Chromium opens it"
  chromium --headless=new --no-sandbox --disable-gpu --force-color-profile=srgb --hide-scrollbars \
    --window-size=1152,648 --virtual-time-budget=5000 --screenshot="$shot" "$address$link" >/dev/null 2>&1
  echo "screenshot of the page: $shot"
  exit 0
fi

if [ "${1:-}" = "linux" ]; then
  shift
  bash scripts/build.sh native
  program="$PWD/build/native/linux/pellidrift"
  if [ -n "${WAYLAND_DISPLAY:-}" ]; then
    echo "running pellidrift $* on the Wayland display $WAYLAND_DISPLAY"
    exec "$program" "$@"
  fi
  if [ -n "${DISPLAY:-}" ]; then
    echo "running pellidrift $* on $DISPLAY"
    exec "$program" "$@"
  fi
  shot="$PWD/build/pellidrift-linux-screen.png"
  cat >"$PWD/build/run-linux-virtual.sh" <<SCRIPT
#!/bin/bash
"$program" --window $* &
pid=\$!
sleep 3
import -window root -depth 8 "$shot"
kill -TERM \$pid; wait \$pid; echo "pellidrift exited with code \$?"
SCRIPT
  chmod +x "$PWD/build/run-linux-virtual.sh"
  xvfb-run -a -s "-screen 0 1152x864x24" "$PWD/build/run-linux-virtual.sh"
  echo "screenshot of the running program: $shot"
  exit 0
fi

bash scripts/build.sh win32
saver="$PWD/build/win32/windows/pellidrift.scr"
args=("$@")
[ "${#args[@]}" -gt 0 ] || args=(/s)
export PELLIDRIFT_WINEPREFIX="${PELLIDRIFT_WINEPREFIX:-$PWD/build/wineprefix}"

if [ -n "${DISPLAY:-}" ]; then
  echo "running pellidrift.scr ${args[*]} under Wine on $DISPLAY"
  exec scripts/wine-run.sh "$saver" "${args[@]}"
fi

# No display: a virtual one. The prefix is made first (its first start takes
# a while), then the saver runs; after a few seconds a screenshot is taken,
# and the run is ended as a user would end it: mouse bursts for a full-screen
# run, the Esc key for the Setup dialog.
shot="$PWD/build/pellidrift-screen.png"
cat >"$PWD/build/run-virtual.sh" <<SCRIPT
#!/bin/bash
scripts/wine-run.sh cmd /c exit >/dev/null 2>&1
scripts/wine-run.sh "$saver" ${args[*]} &
saver_pid=\$!
sleep 8
import -window root -depth 8 "$shot"
for burst in \$(seq 1 20); do
  kill -0 \$saver_pid 2>/dev/null || break
  for i in \$(seq 1 40); do xdotool mousemove \$((200 + i * 9)) \$((150 + i * 7)); sleep 0.05; done
  kill -0 \$saver_pid 2>/dev/null && xdotool key Escape
done
if kill -0 \$saver_pid 2>/dev/null; then
  echo "pellidrift.scr did not end; stopping it"
  wineserver -k 2>/dev/null || true
fi
wait \$saver_pid; echo "pellidrift.scr exited with code \$?"
wineserver -k 2>/dev/null || true
SCRIPT
chmod +x "$PWD/build/run-virtual.sh"
xvfb-run -a -s "-screen 0 1152x864x24" "$PWD/build/run-virtual.sh"
echo "screenshot of the running saver: $shot"
