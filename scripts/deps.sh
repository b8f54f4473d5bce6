#!/usr/bin/env bash
# Installs the Debian packages that building (and, with "test", testing) Vantorel needs.
# As root it runs apt-get; otherwise it prints the install line and stops.
set -euo pipefail

build_pkgs=(cmake g++ make pkg-config libncurses-dev libcups2-dev libcsv-dev libcli11-dev
  libtomlplusplus-dev libuchardet-dev libpugixml-dev libcairo2-dev libpango1.0-dev fonts-dejavu-core)
test_pkgs=(googletest libgtest-dev libgmock-dev tmux cups libcups2-dev libbenchmark-dev bash-completion
  locales poppler-utils glabels-data)
# CI's extra checks: sanitizers and fuzzing with clang, and the Debian package.
ci_pkgs=(clang-14 libc++-14-dev libc++abi-14-dev libclang-rt-14-dev dpkg-dev file man-db)

want=("${build_pkgs[@]}")
case "${1:-}" in
  test) want+=("${test_pkgs[@]}") ;;
  ci) want+=("${test_pkgs[@]}" "${ci_pkgs[@]}") ;;
esac

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Vantorel needs these packages. Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
