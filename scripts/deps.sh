#!/usr/bin/env bash
# Installs the Debian packages that building (and, with "test", testing) Vantorel needs.
# As root it runs apt-get, waiting while another apt or dpkg holds its lock (up to
# VANTOREL_APT_LOCK_WAIT seconds, 600 by default); otherwise it prints the install line and stops.
set -euo pipefail

build_pkgs=(cmake g++ make pkg-config libncurses-dev libcups2-dev libcsv-dev libcli11-dev
  libtomlplusplus-dev libuchardet-dev libpugixml-dev libcairo2-dev libpango1.0-dev libfontconfig-dev libzint-dev libpng-dev fonts-dejavu-core)
test_pkgs=(googletest libgtest-dev libgmock-dev tmux cups libcups2-dev libbenchmark-dev bash-completion
  locales poppler-utils librsvg2-bin glabels-data zbar-tools dmtx-utils)
# CI's extra checks: sanitizers and fuzzing with clang, and the Debian package built and checked.
ci_pkgs=(clang-format-14 clang-14 libc++-14-dev libc++abi-14-dev libclang-rt-14-dev dpkg-dev build-essential debhelper
  lintian git man-db)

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

# apt-get with a wait for the locks of another apt or dpkg (an unattended upgrade, a second
# run): the install waits on the dpkg lock itself; the lists' lock of an update is retried.
lock_wait=${VANTOREL_APT_LOCK_WAIT:-600}
apt_get() {
  local err waited=0 status
  err=$(mktemp)
  while true; do
    status=0
    apt-get -o DPkg::Lock::Timeout="$lock_wait" "$@" 2>"$err" || status=$?
    if [[ $status -ne 0 ]] && grep -q 'Could not get lock' "$err" && ((waited < lock_wait)); then
      ((waited == 0)) && echo "Waiting for another apt-get or dpkg to finish..." >&2
      sleep 5
      waited=$((waited + 5))
      continue
    fi
    cat "$err" >&2
    rm -f "$err"
    return "$status"
  done
}

if [[ $(id -u) -eq 0 ]]; then
  export DEBIAN_FRONTEND=noninteractive
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Vantorel needs these packages. Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
