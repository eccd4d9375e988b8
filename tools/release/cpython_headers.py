"""Prepares the interpreter headers the macOS and Windows wheels are built with,
under build/cpython/ (untracked, reused by later runs):

- CPython 3.11.2's Include/ and PC/ files from Debian's source package for
  python3.11 (its upstream tarball, pinned by checksum, downloaded once);
- windows/include: Include/ with PC/pyconfig.h, the Windows configuration
  (LLP64: 4-byte long, Py_ssize_t as wide as a pointer, the interpreter in
  python3.dll);
- windows/python3.def: the exports of python3.dll, the stable-ABI library, read
  from PC/python3dll.c (the list CPython's own build forwards to python3XY.dll),
  for an import library made with `zig dlltool`;
- macos/include: Include/ with the pyconfig.h of Debian's own CPython 3.11.2
  build (libpython3.11-dev, x86_64-linux-gnu), a release build of the same
  version for an LP64 little-endian target. On Apple, Python.h includes
  pymacconfig.h right after pyconfig.h, which redefines every type size that
  depends on the target (long, size_t, void*, time_t, pthread_t, uintptr_t,
  _Bool) and the byte order from the compiler's own __LP64__ and
  __BIG_ENDIAN__; the rest of pyconfig.h that the limited API reads (the sizes
  of int, long long, wchar_t and pid_t, ssize_t, no debug or trace-refs
  build) is the same on macOS. tools/release/abi_probe.cpp checks this for
  each target.

    python tools/release/cpython_headers.py BUILD_DIR
"""

import hashlib
import pathlib
import re
import shutil
import sys
import tarfile
import urllib.request

SOURCE_URL = "http://deb.debian.org/debian/pool/main/p/python3.11/python3.11_3.11.2.orig.tar.gz"
SOURCE_SHA256 = "2411c74bda5bbcfcddaf4531f66d1adc73f247f529aee981b029513aefdbf849"
TOP = "Python-3.11.2/"
# Debian's libpython3.11-dev (bookworm), installed by .ci/apt.sh.
DEBIAN_PYCONFIG = pathlib.Path("/usr/include/x86_64-linux-gnu/python3.11/pyconfig.h")


def download(tarball):
    if tarball.exists() and hashlib.sha256(tarball.read_bytes()).hexdigest() == SOURCE_SHA256:
        return
    print(f"== downloading {SOURCE_URL}")
    partial = tarball.with_suffix(".part")
    with urllib.request.urlopen(SOURCE_URL, timeout=120) as response, open(partial, "wb") as out:
        shutil.copyfileobj(response, out)
    digest = hashlib.sha256(partial.read_bytes()).hexdigest()
    if digest != SOURCE_SHA256:
        partial.unlink()
        sys.exit(f"{SOURCE_URL}: sha256 {digest}, expected {SOURCE_SHA256}")
    partial.replace(tarball)


def extract(tarball, source):
    wanted = ("Include/", "PC/pyconfig.h", "PC/python3dll.c")
    with tarfile.open(tarball) as archive:
        members = [m for m in archive.getmembers()
                   if m.name.startswith(TOP) and m.name[len(TOP):].startswith(wanted) and (m.isfile() or m.isdir())]
        for member in members:
            member.name = member.name[len(TOP):]
        shutil.rmtree(source, ignore_errors=True)
        # The extraction filter where this Python has one (3.11.4 and later).
        safe = {"filter": "data"} if hasattr(tarfile, "data_filter") else {}
        archive.extractall(source, members=members, **safe)


def include_dir(source, target, pyconfig):
    shutil.rmtree(target, ignore_errors=True)
    shutil.copytree(source / "Include", target)
    shutil.copyfile(pyconfig, target / "pyconfig.h")


def python3_def(source):
    text = (source / "PC/python3dll.c").read_text()
    lines = ["LIBRARY python3.dll", "EXPORTS"]
    for kind, name in re.findall(r"^EXPORT_(FUNC|DATA)\((\w+)\)", text, re.MULTILINE):
        lines.append(name + (" DATA" if kind == "DATA" else ""))
    if len(lines) < 500:
        sys.exit("PC/python3dll.c: fewer exports than the stable ABI has")
    return "\n".join(lines) + "\n"


def main(build_dir):
    work = pathlib.Path(build_dir) / "cpython"
    work.mkdir(parents=True, exist_ok=True)
    tarball = work / pathlib.Path(SOURCE_URL).name
    source = work / "source"
    stamp = work / "ready"
    if stamp.exists() and stamp.read_text() == SOURCE_SHA256:
        return
    if not DEBIAN_PYCONFIG.exists():
        sys.exit(f"{DEBIAN_PYCONFIG} is missing: install Debian's libpython3.11-dev")
    download(tarball)
    extract(tarball, source)
    include_dir(source, work / "windows/include", source / "PC/pyconfig.h")
    (work / "windows/python3.def").write_text(python3_def(source))
    include_dir(source, work / "macos/include", DEBIAN_PYCONFIG)
    stamp.write_text(SOURCE_SHA256)


if __name__ == "__main__":
    main(*sys.argv[1:])
