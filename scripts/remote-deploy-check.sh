#!/usr/bin/env bash
# Runs the built psexec.exe and HLAgentSetup.exe against a real sshd and sudo on 127.0.0.1 and
# prints, for each kind of remote PC, the runner's exit code and the lines it wrote. The installer
# runs its check only ("/CHECK", which writes nothing), so this PC's agent stays untouched.
# The sshd (port 2222, no sftp subsystem unless HARLUNE_CHECK_SFTP is set) and the test logins (harlune-t-*), their sudo rules and
# the small home on a tmpfs exist only while the script runs. Needs root, openssh-server and sudo
# (scripts/install-deps.sh installs them).
# Usage: scripts/remote-deploy-check.sh [folder holding psexec.exe and HLAgentSetup.exe]
set -euo pipefail
cd "$(dirname "$0")/.."
TOOLS="$(realpath "${1:-build/console/ui}")"
PSEXEC="$TOOLS/psexec.exe"
SETUP="$TOOLS/HLAgentSetup.exe"
if [ "$(id -u)" -ne 0 ]; then echo "run as root" >&2; exit 2; fi
for tool in /usr/sbin/sshd /usr/bin/sudo "$PSEXEC" "$SETUP"; do
  [ -x "$tool" ] || { echo "missing $tool" >&2; exit 2; }
done
WORK="$(mktemp -d "${TMPDIR:-/tmp}/harlune-remote-XXXXXX")"
USERS=(harlune-t-ok harlune-t-nokey harlune-t-nosudo harlune-t-true harlune-t-full)
SUDOERS=/etc/sudoers.d/harlune-remote-check
cleanup() {
  [ -f "$WORK/sshd.pid" ] && kill "$(cat "$WORK/sshd.pid")" 2>/dev/null || true
  umount /home/harlune-t-full 2>/dev/null || true
  for user in "${USERS[@]}"; do userdel -r "$user" >/dev/null 2>&1 || true; done
  rm -f "$SUDOERS"
  rm -rf "$WORK"
}
trap cleanup EXIT

PASSWORD='right pw 1'
ssh-keygen -q -t ed25519 -N '' -f "$WORK/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$WORK/client_key"
for user in "${USERS[@]}"; do
  useradd -m -s /bin/sh "$user"
  echo "$user:$PASSWORD" | chpasswd
done
mount -t tmpfs -o size=1m,mode=0755 tmpfs /home/harlune-t-full
for user in "${USERS[@]}"; do
  [ "$user" = harlune-t-nokey ] && continue
  install -d -m 700 -o "$user" -g "$user" "/home/$user/.ssh"
  install -m 600 -o "$user" -g "$user" "$WORK/client_key.pub" "/home/$user/.ssh/authorized_keys"
done
chown harlune-t-full:harlune-t-full /home/harlune-t-full
{
  echo "harlune-t-ok ALL=(ALL:ALL) ALL"
  echo "harlune-t-full ALL=(ALL:ALL) ALL"
  echo "harlune-t-true ALL=(ALL:ALL) /usr/bin/true"
} > "$SUDOERS"
chmod 440 "$SUDOERS"

cat > "$WORK/sshd_config" <<CONFIG
ListenAddress 127.0.0.1
Port 2222
HostKey $WORK/host_key
PidFile $WORK/sshd.pid
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM yes
${HARLUNE_CHECK_SFTP:+Subsystem sftp internal-sftp}
CONFIG
mkdir -p /run/sshd
/usr/sbin/sshd -f "$WORK/sshd_config"
for _ in $(seq 50); do [ -s "$WORK/sshd.pid" ] && break; sleep 0.1; done

cat > "$WORK/ssh_config" <<CONFIG
Host 127.0.0.1
  Port 2222
  IdentityFile $WORK/client_key
  IdentitiesOnly yes
  UserKnownHostsFile $WORK/known_hosts
CONFIG
printf '#!/bin/sh\nexec /usr/bin/ssh -F %s "$@"\n' "$WORK/ssh_config" > "$WORK/ssh"
printf '#!/bin/sh\nexec /usr/bin/scp -F %s "$@"\n' "$WORK/ssh_config" > "$WORK/scp"
chmod 755 "$WORK/ssh" "$WORK/scp"

# One run of the runner as the console starts it, the password on standard input.
check() {
  local title="$1" user="$2" password="$3"
  echo "== $title"
  set +e
  printf '%s\n' "$password" | HARLUNE_SSH_PROGRAM="$WORK/ssh" HARLUNE_SCP_PROGRAM="$WORK/scp" \
    "$PSEXEC" '\\127.0.0.1' -h "-u \"DOM\\$user\"" -c -f "\"$SETUP\"" /CHECK 2> "$WORK/err"
  local code=$?
  set -e
  echo "exit code $code"
  sed 's/^/  /' "$WORK/err"
  echo "  copies left in the home: $(find "/home/$user" -maxdepth 1 -name '.harlune-run-*' | wc -l)"
}

SFTP_NOTE=" (sshd has no sftp subsystem)"
[ -n "${HARLUNE_CHECK_SFTP:-}" ] && SFTP_NOTE=""
check "login with sudo rights, right password$SFTP_NOTE" harlune-t-ok "$PASSWORD"
check "wrong sudo password" harlune-t-ok "wrong pw"
check "login refused (no authorised key)" harlune-t-nokey "$PASSWORD"
check "login without sudo rights" harlune-t-nosudo "$PASSWORD"
check "sudo lets the login run /usr/bin/true only" harlune-t-true "$PASSWORD"
check "home on a small full disk" harlune-t-full "$PASSWORD"
