#!/usr/bin/env bash
# Kills the agent installer with SIGKILL at random moments of an upgrade whose unit differs and
# counts how each kill left the installation: the old one whole, the new one whole, or half (one
# new and one old file); then runs the installer once more and counts again.
# Runs as root inside a private mount namespace: the system's program and unit folders, systemd's
# runtime folder and systemctl are replaced there by temporary ones (a stand-in systemctl that
# takes 0.3 s a call), so this PC's own files and services are never touched.
# Usage: scripts/installer-kill-check.sh [HLAgentSetup.exe] [kills]
set -euo pipefail
cd "$(dirname "$0")/.."
SETUP="$(realpath "${1:-build/console/ui/HLAgentSetup.exe}")"
KILLS="${2:-20}"
if [ "$(id -u)" -ne 0 ]; then echo "run as root (a private mount namespace is needed)" >&2; exit 2; fi
WORK="$(mktemp -d "${TMPDIR:-/tmp}/harlune-killcheck-XXXXXX")"
trap 'rm -rf "$WORK"' EXIT

cat > "$WORK/inside.sh" <<'INSIDE'
set -euo pipefail
SETUP="$1"; KILLS="$2"; WORK="$3"
mkdir -p "$WORK/etc" "$WORK/lib"
printf '#!/bin/sh\nsleep 0.3\nexit 0\n' > "$WORK/systemctl"; chmod 755 "$WORK/systemctl"
mount --bind "$WORK/etc" /etc/systemd/system
mount --bind "$WORK/lib" /usr/local/lib
mkdir -p /run/systemd && mount -t tmpfs tmpfs /run/systemd && mkdir /run/systemd/system
mount --bind "$WORK/systemctl" /usr/bin/systemctl
PROGRAM=/usr/local/lib/harlune/HarluneAgent
UNIT=/etc/systemd/system/HlAgent.service
printf 'old agent program' > "$WORK/old-program"
printf '[Unit]\nDescription=old unit\n' > "$WORK/old-unit"
# The new installation, whole, as a run that is not cut off leaves it.
"$SETUP" /VERYSILENT
cp "$PROGRAM" "$WORK/new-program"; cp "$UNIT" "$WORK/new-unit"
state() {
  local program=half unit=half
  if cmp -s "$PROGRAM" "$WORK/old-program"; then program=old
  elif cmp -s "$PROGRAM" "$WORK/new-program"; then program=new; fi
  if cmp -s "$UNIT" "$WORK/old-unit"; then unit=old
  elif cmp -s "$UNIT" "$WORK/new-unit"; then unit=new; fi
  if [ "$program" = "$unit" ]; then echo "$program"; else echo half; fi
}
# Files other than the program and the unit in their folders.
leftovers() { find /usr/local/lib/harlune /etc/systemd/system -mindepth 1 ! -name HarluneAgent ! -name HlAgent.service | wc -l; }
declare -A after_kill=() after_next=()
left=0
for ((i = 1; i <= KILLS; i++)); do
  cp "$WORK/old-program" "$PROGRAM"; cp "$WORK/old-unit" "$UNIT"
  "$SETUP" /VERYSILENT 2>/dev/null & pid=$!
  delay=$((RANDOM % 1500))  # ms, over about the time a run takes with the slow systemctl
  sleep "$((delay / 1000)).$(printf '%03d' $((delay % 1000)))"
  kill -9 "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true
  s="$(state)"; after_kill[$s]=$(( ${after_kill[$s]:-0} + 1 ))
  "$SETUP" /VERYSILENT 2>/dev/null || true
  s="$(state)"; after_next[$s]=$(( ${after_next[$s]:-0} + 1 ))
  left=$((left + $(leftovers)))
done
echo "after $KILLS random kills:   old ${after_kill[old]:-0}, new ${after_kill[new]:-0}, half ${after_kill[half]:-0}"
echo "after the next run of each: old ${after_next[old]:-0}, new ${after_next[new]:-0}, half ${after_next[half]:-0}; files left behind: $left"
INSIDE
unshare -m bash "$WORK/inside.sh" "$SETUP" "$KILLS" "$WORK"
