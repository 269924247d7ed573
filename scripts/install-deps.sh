#!/usr/bin/env bash
# Installs every Debian 12 package needed to build, run and test Harlune.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# The Firebird server that the database outage test stops and starts: its SYSDBA password is
# preseeded, since the package asks for one.
for question in first_install new_password; do
  echo "firebird3.0-server shared/firebird/sysdba_password/$question password masterkey" | $SUDO debconf-set-selections
done
$SUDO apt-get install -y -qq --no-install-recommends \
  build-essential cmake ninja-build pkg-config git ca-certificates \
  googletest libgtest-dev libgmock-dev \
  libasio-dev libcurl4-openssl-dev libidn2-dev libssl-dev nlohmann-json3-dev libsystemd-dev \
  firebird3.0-server-core firebird3.0-server libfbclient2 firebird-dev firebird3.0-utils \
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev libqt6svg6 qt6-qpa-plugins \
  xvfb xauth xdotool python3-aiosmtpd openssl procps iproute2 nftables strace openssh-server sudo faketime \
  >/dev/null
