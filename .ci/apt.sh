#!/usr/bin/env bash
# Installs the Debian packages a CI gate needs, only those that are missing, so
# a gate whose tools are present runs without root. Gates call it first with
# their own list; two gates that call it at once take turns (one lock).
#   .ci/apt.sh PACKAGE...      (PACKAGE:ARCH for a foreign architecture's package)
set -euo pipefail

installed() {
  [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]
}
missing_packages() {
  local package
  for package in "$@"; do
    installed "$package" || echo "$package"
  done
}

missing=$(missing_packages "$@")
[ -z "$missing" ] && exit 0
if [ "$(id -u)" != 0 ]; then
  echo "missing Debian packages (install them as root, or run this as root):" $missing >&2
  exit 1
fi

exec 9> /var/lib/apt/lists/vesko-ci.lock
flock 9
missing=$(missing_packages "$@")  # another gate may have installed them meanwhile
[ -z "$missing" ] && exit 0
for package in $missing; do
  arch=${package#*:}
  if [ "$arch" != "$package" ] && ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    dpkg --add-architecture "$arch"
    rm -f /var/lib/apt/lists/vesko-ci.updated
  fi
done
export DEBIAN_FRONTEND=noninteractive
# One package list update per machine and hour is enough for every gate.
stamp=/var/lib/apt/lists/vesko-ci.updated
if [ -z "$(find "$stamp" -mmin -60 2>/dev/null)" ]; then
  apt-get update -qq
  touch "$stamp"
fi
echo "== installing" $missing
# shellcheck disable=SC2086  # one word per package
apt-get install -y -qq --no-install-recommends $missing >/dev/null
