#!/usr/bin/env bash
# Installs every Debian 12 package the server, its tests and its benchmarks need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build pkg-config git clang-format lld iproute2
  clang libclang-rt-14-dev
  qt6-base-dev qt6-websockets-dev qt6-charts-dev qt6-httpserver-dev libqt6opengl6-dev libgl-dev libxkbcommon-dev ccache
  libsqlite3-dev libpq-dev libbz2-dev libjpeg62-turbo-dev libcurl4-openssl-dev
  postgresql-15 postgresql-client-15
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-liberation xvfb xauth curl bzip2 python3 python3-xlrd python3-websockets python3-spyne openssl
  libxlsxwriter-dev
  libreoffice-calc-nogui poppler-utils
  libwmf-dev libdxflib-dev libexpat1-dev libjpeg-dev libpng-dev
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
