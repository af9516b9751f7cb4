#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Kestrine needs.
# Safe to run again: apt-get skips what is already there.
# --bench adds what the benchmarks in bench/ compare against (nginx, wrk, curl, ImageMagick) and jq for the scripts that drive the headless node; tests never need it.
set -euo pipefail

packages=(
  # build (ccache: the CMake files use it when it is there, so rebuilds after a switch of branch are quick)
  cmake ninja-build g++ pkg-config python3 ccache
  # the fuzz targets (tests/fuzz): clang with libFuzzer and its sanitizer runtimes
  clang-15 libfuzzer-15-dev
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qcoro-qt6-dev nlohmann-json3-dev libboost-dev libssl-dev uuid-dev libicu-dev
  libsecret-1-dev libxcb1-dev libxcb-xfixes0-dev zlib1g-dev libgl-dev
  # QML modules the user interface loads
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-window qml6-module-qtquick-layouts qml6-module-qtqml-workerscript
  qml6-module-qtquick-dialogs qml6-module-qttest
  # run time: fonts for Arabic and CJK texts
  fonts-noto-core fonts-noto-cjk
  # the glyphs of the controls kit ("Material Icons", by ligature name)
  fonts-material-design-icons-iconfont
  # the desktop's opener ("Open" after saving a copy, the folder of shared images)
  xdg-utils
  # tests: display, namespaces, session bus, identity checks, a private Secret Service, and a fake
  # one that misbehaves (tests/support/fake-secret-service.py, Debian's python3 with dbus and GLib)
  xvfb xauth iproute2 dbus openssl gnome-keyring python3-dbus python3-gi
  # display tests: the accessibility tree read from Debian's python3, input through XTest
  at-spi2-core python3-pyatspi gir1.2-atspi-2.0 xdotool
  # desktop tests: the desktop entry checker and GLib's launcher (autostart entries)
  desktop-file-utils libglib2.0-bin
)

if [ "${1:-}" = "--bench" ]; then
  packages+=(nginx libnginx-mod-http-echo wrk curl imagemagick jq)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get -o DPkg::Lock::Timeout=300 update
$SUDO apt-get -o DPkg::Lock::Timeout=300 install -y --no-install-recommends "${missing[@]}"
