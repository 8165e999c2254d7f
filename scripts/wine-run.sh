#!/bin/sh
# Runs a Windows executable under Wine in a quiet, self-contained prefix.
# PELLIDRIFT_WINEPREFIX (or WINEPREFIX) chooses the prefix; the default is a
# folder beside this build's files, made on first use.
set -e
prefix="${PELLIDRIFT_WINEPREFIX:-${WINEPREFIX:-${TMPDIR:-/tmp}/pellidrift-wine-$(id -u)}}"
mkdir -p "$prefix/home"
export WINEPREFIX="$prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree=;mshtml="
export HOME="$prefix/home"
export XDG_CONFIG_HOME="$prefix/home/.config" XDG_DATA_HOME="$prefix/home/.local/share" XDG_CACHE_HOME="$prefix/home/.cache"
if [ ! -f "$prefix/system.reg" ]; then
  wineboot -i >/dev/null 2>&1 || true
  # A crash must end the process with a failure instead of waiting in a dialog.
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 || true
  # Direct3D's gdi renderer shows DirectDraw in child windows too (the Setup
  # dialog's preview) on a virtual display, and lets tests read pixels back.
  wine reg add 'HKCU\Software\Wine\Direct3D' /v renderer /t REG_SZ /d gdi /f >/dev/null 2>&1 || true
  wineserver -w || true
fi
exec wine "$@"
