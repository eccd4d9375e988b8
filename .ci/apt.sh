#!/usr/bin/env bash
# Installs the Debian packages a CI gate needs, only those that are missing, so
# a gate whose tools are present runs without root. Gates call it first with
# their own list; two gates that call it at once take turns (one lock).
#   .ci/apt.sh PACKAGE...      (PACKAGE:ARCH for a foreign architecture's package)
#   .ci/apt.sh --lists ARCH    a foreign architecture's package lists only, for `apt-get download`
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
have_lists() {
  dpkg --print-foreign-architectures | grep -qx "$1" &&
    compgen -G "/var/lib/apt/lists/*_binary-$1_Packages*" >/dev/null
}

lists=
if [ "${1:-}" = --lists ]; then
  lists=${2:?usage: .ci/apt.sh --lists ARCH}
  have_lists "$lists" && exit 0
  missing="the $lists package lists"
else
  missing=$(missing_packages "$@")
  [ -z "$missing" ] && exit 0
fi
if [ "$(id -u)" != 0 ]; then
  echo "missing Debian packages (install them as root, or run this as root):" $missing >&2
  exit 1
fi

exec 9> /var/lib/apt/lists/vesko-ci.lock
flock 9
export DEBIAN_FRONTEND=noninteractive
# One package list update per machine and hour is enough for every gate.
stamp=/var/lib/apt/lists/vesko-ci.updated
add_architecture() {
  if ! dpkg --print-foreign-architectures | grep -qx "$1"; then
    dpkg --add-architecture "$1"
    rm -f "$stamp"
  fi
}
update_lists() {
  if [ -z "$(find "$stamp" -mmin -60 2>/dev/null)" ]; then
    apt-get update -qq
    touch "$stamp"
  fi
}

if [ -n "$lists" ]; then
  have_lists "$lists" && exit 0  # another gate may have fetched them meanwhile
  add_architecture "$lists"
  echo "== fetching the $lists package lists"
  rm -f "$stamp"  # the architecture was there without its lists
  update_lists
  exit 0
fi

missing=$(missing_packages "$@")  # another gate may have installed them meanwhile
[ -z "$missing" ] && exit 0
for package in $missing; do
  arch=${package#*:}
  if [ "$arch" != "$package" ]; then add_architecture "$arch"; fi
done
update_lists
echo "== installing" $missing
# shellcheck disable=SC2086  # one word per package
apt-get install -y -qq --no-install-recommends $missing >/dev/null
