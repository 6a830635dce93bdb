#!/usr/bin/env bash
# Installs every build, test and run dependency from Debian 12 packages.
# Idempotent: when every package is present it only checks and returns.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config git ca-certificates
  # engine: window, GL, UI, math, images, fonts
  libsdl2-dev libepoxy-dev libimgui-dev libglm-dev libstb-dev fonts-dejavu-core fonts-symbola
  libgl1-mesa-dri libegl1 libgles2 mesa-utils-bin
  # engine: model bundles (simdjson reads their JSON) and picking; tinygltf writes the test
  # bundles and is a benchmark baseline
  libsimdjson-dev libtinygltf-dev libdraco-dev libmeshoptimizer-dev libembree-dev
  # engine: network, text, JSON, patterns, credentials
  libcurl4-openssl-dev nlohmann-json3-dev libpcre2-dev libicu-dev libsecret-1-dev libsodium-dev
  # the message catalogues: genrb, icupkg and genccode compile them into the program
  icu-devtools
  # reference back end
  libcpp-httplib-dev libssl-dev libsqlite3-dev openssl
  # the back end on a shared database, behind a balancer, delivering mail (and their tests:
  # a throw-away PostgreSQL cluster, an SMTP sink, a static web server for the bundles)
  postgresql libpq-dev haproxy python3-aiosmtpd nginx-light
  # tests and benchmarks (assimp and bullet are benchmark baselines only)
  libgtest-dev libgmock-dev libbenchmark-dev libassimp-dev libbullet-dev
  # the fuzz preset: clang with libFuzzer and the sanitizer runtimes
  clang libclang-rt-14-dev
  # real window without a display (QA screenshots)
  xvfb xauth
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
