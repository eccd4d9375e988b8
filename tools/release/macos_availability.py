"""Checks that every function and variable a macOS module imports from libSystem
exists on the oldest macOS its wheel's tag names: a C file that takes the
address of each of them is compiled for that macOS version against the SDK
headers Zig ships, whose availability annotations turn any newer one into an
error (-Werror=unguarded-availability). The few imports no public header
declares are runtime entry points every supported macOS has (dyld's stub binder,
thread-local variables' bootstrap, the C++ ABI's atexit and the unwinder).

    python tools/release/macos_availability.py WHEEL
"""

import pathlib
import re
import subprocess
import sys
import tempfile
import zipfile

import lief

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent))
from check_wheel_binary import macho_bindings  # noqa: E402

HEADERS = ["ctype.h", "dlfcn.h", "errno.h", "locale.h", "math.h", "pthread.h", "runetype.h", "sched.h", "stdio.h",
           "stdlib.h", "string.h", "strings.h", "time.h", "unistd.h", "wchar.h", "xlocale.h", "sys/resource.h",
           "sys/sysctl.h", "mach/mach.h", "unwind.h"]
RUNTIME_ENTRY_POINTS = {"dyld_stub_binder", "_tlv_bootstrap", "__cxa_atexit", "__bzero", "__maskrune",
                        "__tolower", "__toupper"}
UNDECLARED = re.compile(r"use of undeclared identifier '(\w+)'")


def compile_probe(names, target, work):
    source = work / "probe.c"
    lines = [f"#include <{header}>" for header in HEADERS]
    lines.append("const void* imported[] = {")
    lines += [f"    (const void*)&{name}," for name in sorted(names)]
    lines.append("};")
    source.write_text("\n".join(lines) + "\n")
    return subprocess.run([sys.executable, "-m", "ziglang", "cc", "-target", target, "-std=c11", "-ferror-limit=0",
                           "-Werror=unguarded-availability", "-Werror=unguarded-availability-new",
                           "-c", "-o", str(work / "probe.o"), str(source)],
                          capture_output=True, text=True)


def main(wheel_path):
    lief.logging.disable()
    tag = pathlib.Path(wheel_path).stem.split("-")[-1]
    match = re.fullmatch(r"macosx_(\d+)_(\d+)_(arm64|x86_64)", tag)
    if not match:
        sys.exit(f"{wheel_path}: not a macOS wheel")
    target = f"{'aarch64' if match[3] == 'arm64' else 'x86_64'}-macos.{match[1]}.{match[2]}"
    wheel = zipfile.ZipFile(wheel_path)
    for name in (n for n in wheel.namelist() if "/" not in n and n.endswith(".so")):
        macho = lief.MachO.parse(list(wheel.read(name))).at(0)
        imported = {symbol.removeprefix("_") for symbol, ordinal in macho_bindings(macho) if ordinal >= 1}
        with tempfile.TemporaryDirectory() as directory:
            work = pathlib.Path(directory)
            first = compile_probe(imported, target, work)
            undeclared = set(UNDECLARED.findall(first.stderr))
            unknown = undeclared - RUNTIME_ENTRY_POINTS
            if unknown:
                sys.exit(f"{name}: no header declares {sorted(unknown)}: cannot tell since when macOS has them")
            second = compile_probe(imported - undeclared, target, work)
            if second.returncode != 0:
                sys.exit(f"{name}: imports that macOS {match[1]}.{match[2]} lacks:\n{second.stderr}")
        print(f"{name}: all {len(imported)} functions and variables it imports from libSystem exist on "
              f"macOS {match[1]}.{match[2]} ({len(undeclared)} of them runtime entry points)")


if __name__ == "__main__":
    main(*sys.argv[1:])
