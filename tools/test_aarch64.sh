#!/usr/bin/env bash
# Runs the test suite against the aarch64 release wheel under qemu-user, with
# Debian's arm64 CPython 3.11 unpacked into a sysroot (no binfmt_misc needed).
#
#   tools/test_aarch64.sh [wheelhouse/vesko_core-...-manylinux_2_28_aarch64.whl] [pytest args...]
#
# Needs qemu-user and, to make the sysroot, Debian's arm64 package lists:
# .ci/apt.sh installs what is missing when run as root, and says what is missing
# otherwise. The sysroot is kept in build/aarch64-sysroot; the test dependencies
# go into a temporary directory.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
wheel=${1:-$(ls "$root"/wheelhouse/*manylinux_2_28_aarch64.whl | tail -n 1)}
shift || true
wheel=$(cd "$(dirname "$wheel")" && pwd)/$(basename "$wheel")
sysroot=$root/build/aarch64-sysroot
python=${PYTHON:-python3}

"$root/.ci/apt.sh" qemu-user

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ ! -x "$sysroot/usr/bin/python3.11" ]; then
  "$root/.ci/apt.sh" --lists arm64
  echo "== unpacking Debian's arm64 CPython 3.11 into $sysroot"
  packages=(libc6 libgcc-s1 libstdc++6 python3.11-minimal libpython3.11-minimal libpython3.11-stdlib
    zlib1g libexpat1 libssl3 libffi8 libbz2-1.0 liblzma5 libcrypt1 libdb5.3 libncursesw6 libtinfo6
    libreadline8 libsqlite3-0 libuuid1)
  mkdir -p "$work/debs"
  (cd "$work/debs" && apt-get download -qq -o APT::Sandbox::User=root "${packages[@]/%/:arm64}")
  rm -rf "$sysroot" && mkdir -p "$sysroot"
  for deb in "$work"/debs/*.deb; do dpkg -x "$deb" "$sysroot"; done
fi
# Empty site directories in the sysroot, so qemu never maps them to the host's.
mkdir -p "$sysroot/usr/lib/python3/dist-packages" "$sysroot/usr/local/lib/python3.11/dist-packages"

# An Arm Neoverse N1 (Graviton2, Ampere Altra), a common aarch64 server: qemu's
# default CPU emulates pointer authentication, whose checks on every call of
# Debian's interpreter (built with branch protection) cost a fifth of the run.
cpu=neoverse-n1
# The launcher is what sys.executable names, so the tests' subprocesses run
# under qemu as well.
launcher="$sysroot/usr/bin/python3-qemu"
cat > "$launcher" <<EOF
#!/bin/sh
exec qemu-aarch64 -cpu $cpu -L "$sysroot" -0 "\$0" "$sysroot/usr/bin/python3.11" "\$@"
EOF
chmod +x "$launcher"

echo "== installing $(basename "$wheel") and the test dependencies for aarch64"
# The release build's venv (with its Zig), made here when the build has not run;
# under the release build's lock, since a wheel may be building meanwhile.
tools_venv=$root/build/wheels/venv
mkdir -p "$root/build/wheels"
(
  flock 9
  [ -x "$tools_venv/bin/pip" ] || "$python" -m venv "$tools_venv"
  "$tools_venv/bin/pip" install -q --disable-pip-version-check "ziglang==0.17.1"
) 9> "$root/build/wheels/venv.lock"
"$tools_venv/bin/pip" install -q --disable-pip-version-check --target "$work/site" --only-binary=:all: \
  --implementation cp --python-version 3.11 --abi cp311 \
  --platform manylinux_2_28_aarch64 --platform manylinux_2_17_aarch64 --platform manylinux2014_aarch64 \
  "$wheel" pytest numpy networkx

# The tests build native checks with g++ and run them: build them for aarch64
# with Zig and leave in their place a launcher that runs them under qemu.
mkdir -p "$work/bin"
cat > "$work/bin/g++" <<EOF
#!/bin/sh
out=a.out; previous=
for arg in "\$@"; do [ "\$previous" = -o ] && out=\$arg; previous=\$arg; done
"$tools_venv/bin/python" -m ziglang c++ -target aarch64-linux-gnu.2.28 "\$@" || exit
mv "\$out" "\$out.aarch64"
printf '#!/bin/sh\nexec qemu-aarch64 -cpu $cpu -L "%s" "%s" "\$@"\n' "$sysroot" "\$out.aarch64" > "\$out"
chmod +x "\$out"
EOF
chmod +x "$work/bin/g++"
export PATH="$work/bin:$PATH"

export PYTHONPATH="$work/site"
"$launcher" -c 'import platform, sys, vesko_core; print(platform.machine(), sys.version.split()[0], vesko_core.__file__)'
cd "$root"
# The tests skip what qemu-user itself cannot do (VESKO_TEST_UNDER_EMULATION).
# Left out: the tests whose outcome no build and no CPU changes (CMake's configure
# checks; networkx computing the cut that the Stoer-Wagner tests compare with the
# pure-Python reference bit for bit).
VESKO_TEST_UNDER_EMULATION=1 "$launcher" -m pytest -q -p no:cacheprovider -m "not same_on_every_build and not slow_under_emulation" "$@" tests
