#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Caremont need.
# Safe to run again: it asks apt only for what is missing. Further package names given as
# arguments are installed the same way (the fuzzing script asks for clang this way).
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libgl-dev libegl-dev libegl-mesa0 libgles-dev libgl1-mesa-dri xvfb xauth
  libexpat1-dev libopenal-dev libsndfile1-dev libfreetype-dev fonts-dejavu-core
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
)
packages+=("$@")

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
