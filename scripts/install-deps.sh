#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, when any is missing.
# Idempotent and quick when everything is present; runs as root (CI) or through sudo.
set -euo pipefail

packages=(
    # build
    g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev clang-format
    # clang: the thread-safety analysis of the lock annotations (scripts/check-thread-safety.sh)
    clang
    # libraries the system calls
    libsqlite3-dev zlib1g-dev liblzma-dev libssl-dev libcurl4-openssl-dev libxml2-dev
    libjpeg62-turbo-dev libpng-dev libexif-dev libraw-dev libgif-dev libtiff-dev
    libavutil-dev libswscale-dev libavformat-dev libavcodec-dev libswresample-dev libasound2-dev
    # cameras (libgphoto2 with its directory driver) and scanners (SANE with its test backend)
    libgphoto2-dev libsane-dev libsane1 sane-utils
    # removable volumes and cameras arriving (the udev monitor)
    libudev-dev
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
    # revealing a file in the file manager (GIO's D-Bus client; the tests run a private session bus), and
    # chattr, with which the Trash tests lock a folder even for the superuser
    libglib2.0-dev dbus-daemon e2fsprogs
    # tools the tests compare against
    xvfb xauth xdotool xclip locales
    curl nginx-light
    python3 openssl xz-utils sqlite3 ffmpeg imagemagick libjpeg-turbo-progs libimage-exiftool-perl libraw-bin libvips-tools
    # the storage benchmark's peer client
    rclone
    # the cold-start benchmark's peer
    gthumb
    # watching the system calls of a library move (its copy reaches the disk before the original goes)
    strace
)

# One query for the whole list (a query per package costs a second on every start of ./run.sh).
declare -A installed=()
while read -r name status; do
    [[ "$status" == "install ok installed" ]] && installed["${name%%:*}"]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for pkg in "${packages[@]}"; do
    [[ -n "${installed[$pkg]:-}" ]] || missing+=("$pkg")
done

# The storage tests' S3 emulator runs on Node; any Node with npm serves (a machine may carry its own).
if ! command -v npm >/dev/null 2>&1; then
    missing+=(nodejs npm)
fi

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
    sudo_cmd=(sudo)
fi

if ((${#missing[@]} > 0)); then
    echo "install-deps: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -q
    "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The S3 emulator the cloud tests and the storage benchmark start on 127.0.0.1, from the npm registry, in the
# folder they look in (cloud/tests/S3rverProcess.h).
s3rver_dir=/opt/vistrelle-tools/s3rver
s3rver_version=3.7.1
if [[ "$(cat "$s3rver_dir/node_modules/s3rver/package.json" 2>/dev/null | grep -o '"version": *"[^"]*"')" \
      != "\"version\": \"$s3rver_version\"" ]]; then
    echo "install-deps: installing s3rver $s3rver_version into $s3rver_dir"
    "${sudo_cmd[@]}" mkdir -p "$s3rver_dir"
    "${sudo_cmd[@]}" npm install --prefix "$s3rver_dir" --no-audit --no-fund --omit=dev "s3rver@$s3rver_version"
fi
