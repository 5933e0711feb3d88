#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, when any is missing.
# Idempotent and quick when everything is present; runs as root (CI) or through sudo.
set -euo pipefail

packages=(
    # build
    g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev clang-format
    # libraries the system calls
    libsqlite3-dev zlib1g-dev liblzma-dev libssl-dev libcurl4-openssl-dev libxml2-dev
    libjpeg62-turbo-dev libpng-dev libexif-dev libraw-dev libgif-dev libtiff-dev
    libavutil-dev libswscale-dev
    # the local web server (socket layer) and the HTML view of the map pages
    libboost-dev libwebkit2gtk-4.1-dev
    # the in-process reference of the import benchmark
    libvips-dev
    # window layer: drawing, text and fonts
    libcairo2-dev libpango1.0-dev fontconfig libgtk-3-dev
    # faces the text drawing maps Verdana and Arial onto
    fonts-dejavu-core fonts-liberation
    # desktop hand-offs: opening files (xdg-open), the wallpaper settings (gsettings and its schemas)
    xdg-utils libglib2.0-bin gsettings-desktop-schemas
    # tools the tests compare against
    xvfb xauth xdotool locales
    curl nginx-light
    python3 openssl sqlite3 ffmpeg imagemagick libjpeg-turbo-progs libimage-exiftool-perl libraw-bin libvips-tools
)

missing=()
for pkg in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
