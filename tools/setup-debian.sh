#!/usr/bin/env bash
# Installs everything Vortiplex needs to build, run and test on a fresh Debian 12 machine.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  librtmidi-dev libasound2-dev libjack-jackd2-dev jackd2 jack-midi-clock hydrogen
  ableton-link-dev ableton-link-utils iproute2
  libfluidsynth-dev timgm6mb-soundfont desktop-file-utils libxml2-utils
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  xvfb xauth x11-utils xdotool imagemagick openbox
  fonts-dejavu-core shared-mime-info python3
  at-spi2-core python3-pyatspi dbus-daemon dbus-bin
  dpkg-dev lintian appstream
  liblo-dev python3-liblo xdg-utils libglib2.0-bin
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  # jackd2 asks about real-time priority during install; answer for it.
  echo "jackd2 jackd/tweak_rt_limits boolean false" | $SUDO debconf-set-selections || true
  # Another install under way (a second checkout's set-up, unattended upgrades) is waited for,
  # not taken for a failure.
  lock=(-o DPkg::Lock::Timeout=600)
  $SUDO apt-get "${lock[@]}" update -qq
  $SUDO apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi
