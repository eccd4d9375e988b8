#!/usr/bin/env bash
# Provisions a fresh Debian machine for the CI gates, as root, in one step: one
# `apt-get update` and one `apt-get install` of every system package a gate uses.
# Does nothing when all of them are there already, so gate scripts run by hand
# may call it first. Everything else (compilers aside) comes from PyPI into venvs.
#   binutils            nm: the exported-symbol check
#   qemu-user           emulated x86-64 CPUs and the aarch64 suite
#   nodejs              pyright
#   libasan8 libubsan1  the sanitizer build's runtimes
#   valgrind            instruction counts
#   arm64 package lists Debian's arm64 CPython for the aarch64 suite (downloaded, not installed)
set -euo pipefail

packages=(binutils qemu-user nodejs libasan8 libubsan1 valgrind)

have_sanitizer_runtime() {
  [ -f "$(readlink -f "$(gcc -print-file-name="$1")")" ]
}
missing=0
for tool in nm qemu-x86_64 qemu-aarch64 node valgrind; do
  command -v "$tool" >/dev/null 2>&1 || missing=1
done
have_sanitizer_runtime libasan.so && have_sanitizer_runtime libubsan.so || missing=1
dpkg --print-foreign-architectures | grep -qx arm64 || missing=1
compgen -G '/var/lib/apt/lists/*_binary-arm64_Packages*' >/dev/null || missing=1
if [ "$missing" = 0 ]; then
  exit 0
fi

echo "== installing ${packages[*]} and the arm64 package lists"
dpkg --print-foreign-architectures | grep -qx arm64 || dpkg --add-architecture arm64
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
