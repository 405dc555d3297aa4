#!/bin/sh
# Installs the Debian packages that building, running and testing need,
# when they are missing. Runs as root or through sudo.
set -e
PACKAGES="cmake g++ clang-14 libclang-rt-14-dev ninja-build ccache pkg-config
qt6-base-dev qt6-svg-dev qt6-multimedia-dev qt6-charts-dev libqt6opengl6-dev qt6-tools-dev qt6-tools-dev-tools
qt6-l10n-tools qt6-translations-l10n gstreamer1.0-plugins-good libhunspell-dev hunspell-de-de
zlib1g-dev fonts-dejavu-core fonts-liberation2 fonts-urw-base35 libgtest-dev libbenchmark-dev poppler-utils
xvfb xauth desktop-file-utils libxml2-utils libzip-dev unzip"
[ "$QUORVAT_EXTRA_PACKAGES" ] && PACKAGES="$PACKAGES $QUORVAT_EXTRA_PACKAGES"
missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
echo "Installing:$missing"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
