#!/usr/bin/env bash
# A Debian unstable chroot with the newest CPythons and GCC, where the gates after
# it run the suite as a user of a current distribution would.
#   .ci/debian_unstable.sh make          debootstrap the chroot into build/debian-unstable (kept)
#   .ci/debian_unstable.sh run CMD...    run CMD as root inside it, the repository at /repo
# `run` mounts /proc, /dev (with /dev/shm, for multiprocessing), /sys, the
# repository and what the host's pip configuration refers to (its CA bundle, local
# indexes and wheel folders) in a mount namespace of the command's own: the mounts
# vanish with its last process however it ends, and two gates never share them.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
root=$repo/build/debian-unstable
mirror=http://deb.debian.org/debian
# The interpreters whose suites run here, the 3.14 debug build, and what a source
# build needs: the interpreters' headers (the suite's build checks compile against
# them too), the default g++ (the newest GCC, which the suite's native checks also
# use), CMake and Ninja.
packages=(python3.14 python3.14-venv python3.14-dev python3.14-dbg python3.15 python3.15-venv
  python3.15-dev g++ cmake ninja-build)
# The mirror's Release file can be older than its validity window. dpkg need not
# sync each file to disk: a chroot cut short is made again from scratch.
apt_options=(-o Acquire::Check-Valid-Until=false -o Dpkg::Options::=--force-unsafe-io)

make_chroot() {
  if [ "$(cat "$root/.packages" 2>/dev/null)" = "${packages[*]}" ]; then
    echo "== $root is there already"
    return
  fi
  .ci/apt.sh debootstrap
  local new=$root.new
  rm -rf "$root" "$new"
  echo "== debootstrap of Debian unstable into $root"
  # In a mount namespace of its own, like `run`: what debootstrap mounts in the
  # chroot cannot outlive it.
  unshare --mount --propagation private -- \
    debootstrap --variant=minbase sid "$new" "$mirror" > "$repo/build/debootstrap.log" 2>&1 ||
    { tail -n 30 "$repo/build/debootstrap.log"; exit 1; }
  echo 'Acquire::Check-Valid-Until "false";' > "$new/etc/apt/apt.conf.d/99check-valid-until"
  echo "== installing ${packages[*]}"
  root=$new run_inside env DEBIAN_FRONTEND=noninteractive \
    apt-get "${apt_options[@]}" install -y -qq --no-install-recommends "${packages[@]}" > /dev/null
  root=$new run_inside apt-get clean
  echo "${packages[*]}" > "$new/.packages"
  mv "$new" "$root"
  run_inside sh -c 'for python in python3.14 python3.14-dbg python3.15; do
    printf "%-15s " $python; $python -c "import sys; print(sys.version.split()[0], sys.abiflags)"; done
    g++ --version | head -n 1'
}

# The host's pip configuration files, and every absolute path their settings and
# the PIP_* variables name (file:// URLs included).
pip_config_files() {
  python3 -m pip config debug 2>/dev/null | sed -nE 's/^ +(\/[^,]+), exists: True$/\1/p' || true
}
pip_config_paths() {
  { python3 -m pip config list 2>/dev/null | sed -E "s/^[^=]+='(.*)'$/\1/" || true
    env | sed -nE 's/^PIP_[A-Z_]+=(.*)$/\1/p'
  } | tr ' ' '\n' | sed -E 's|^file://||' | grep '^/' | sort -u || true
}

# Runs "$@" in the chroot at $root within a mount namespace of its own.
run_inside() {
  local binds=() path
  # Small files are copied in; folders (a local index may be gigabytes) are bound
  # read-only, a package index `.../simple` with its parent, where its pages link to.
  for path in $(pip_config_files) $(pip_config_paths); do
    if [ -f "$path" ]; then
      # Copied only when changed: a gate running beside this one may be reading it.
      cmp -s "$path" "$root$path" || install -D -m 644 "$path" "$root$path"
    elif [ -d "$path" ]; then
      [ "$(basename "$path")" = simple ] && path=$(dirname "$path")
      binds+=("$path")
    fi
  done
  # Only what a current distribution's user has: no host variables but these.
  local environment=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8)
  local name
  for name in $(compgen -e); do
    case "$name" in PIP_* | CI | CXXFLAGS | CFLAGS | LDFLAGS | OPENBLAS_* | TERM) environment+=("$name=${!name}") ;; esac
  done
  mkdir -p "$root/repo"
  unshare --mount --propagation private -- bash -euo pipefail -c '
    root=$1 repo=$2; shift 2
    binds=()
    while [ "$1" != -- ]; do binds+=("$1"); shift; done; shift
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mount --rbind /sys "$root/sys"
    mount --bind "$repo" "$root/repo"
    for path in "${binds[@]}"; do
      mkdir -p "$root$path"
      mount --bind "$path" "$root$path"
      mount -o remount,bind,ro "$root$path"
    done
    exec chroot "$root" "$@"' run-inside "$root" "$repo" "${binds[@]}" -- env -i "${environment[@]}" "$@"
}

case "${1:-}" in
  make) make_chroot ;;
  run)
    shift
    [ -f "$root/.packages" ] || { echo "no chroot in $root: run .ci/debian_unstable.sh make first" >&2; exit 1; }
    run_inside "$@" ;;
  *) echo "usage: .ci/debian_unstable.sh make | run CMD..." >&2; exit 2 ;;
esac
