"""Checks the extension modules inside a release wheel: each exports its PyInit_
entry (PyInit_vesko_core, PyInit_vesko_core_arrays) and nothing else and carries
nothing of the allocation-failure test build (its failing allocator and the
functions that arm it), and every libm function the object files call is imported
by vesko_core from the system's libm (as the interpreter's math module does) or
forwarded to it, never a copy linked in with a compiler runtime, whose last bits
may differ. (vesko_core_arrays runs the same kernels; its tests compare its
results with vesko_core's bit for bit.)

    python tools/check_wheel_binary.py WHEEL BUILD_DIR
"""

import io
import pathlib
import sys
import zipfile

from elftools.elf.elffile import ELFFile


# Names of the arming functions of the test build's failing allocator
# (tools/injection/failing_allocator.cpp).
INJECTION_MARK = b"vesko_alloc_failure"


def symbols(elf, section):
    table = elf.get_section_by_name(section)
    return [] if table is None else [s for s in table.iter_symbols() if s.name]


def system_libm():
    for directory in ("/lib", "/usr/lib", "/lib64", "/usr/lib64"):
        for path in sorted(pathlib.Path(directory).glob("**/libm.so.6")):
            with open(path, "rb") as f:
                return {s.name for s in symbols(ELFFile(f), ".dynsym") if s["st_shndx"] != "SHN_UNDEF"}
    sys.exit("no libm.so.6 on this system to compare with")


def check_exports(wheel, module):
    """The module's .so in the wheel exports only its entry and is no test build; returns its name and binary."""
    (name,) = [n for n in wheel.namelist() if n.startswith(f"{module}.") and n.endswith(".so")]
    binary = wheel.read(name)
    dynamic = symbols(ELFFile(io.BytesIO(binary)), ".dynsym")
    exported = sorted(s.name for s in dynamic if s["st_shndx"] != "SHN_UNDEF" and s["st_info"]["bind"] != "STB_LOCAL")
    if exported != [f"PyInit_{module}"]:
        sys.exit(f"{name} exports {exported}, not only PyInit_{module}")
    if INJECTION_MARK in binary or any(INJECTION_MARK.decode() in s.name for s in
                                       symbols(ELFFile(io.BytesIO(binary)), ".symtab")):
        sys.exit(f"{name} is the allocation-failure test build (VESKO_ALLOC_FAILURE_INJECTION)")
    return name, dynamic


def main(wheel_path, build_dir):
    wheel = zipfile.ZipFile(wheel_path)
    arrays_name, _ = check_exports(wheel, "vesko_core_arrays")
    name, dynamic = check_exports(wheel, "vesko_core")

    imported = {s.name for s in dynamic if s["st_shndx"] == "SHN_UNDEF"}
    called, forwarded = set(), set()
    objects = list(pathlib.Path(build_dir).rglob("*.o"))
    if not objects:
        sys.exit(f"no object files under {build_dir}")
    for path in objects:
        with open(path, "rb") as f:
            for s in symbols(ELFFile(f), ".symtab"):
                (called if s["st_shndx"] == "SHN_UNDEF" else forwarded).add(s.name)
    # Functions the module's own objects define are forwarders to the system libm.
    libm = system_libm()
    from_libm = (called & libm) - forwarded
    if from_libm - imported:
        sys.exit(f"{name} does not take {sorted(from_libm - imported)} from the system libm")
    print(f"{arrays_name}: exports only PyInit_vesko_core_arrays")
    print(f"{name}: exports only PyInit_vesko_core; takes {', '.join(sorted(from_libm))} from the system libm"
          + (f" and forwards {', '.join(sorted(forwarded & libm))} to it" if forwarded & libm else ""))


if __name__ == "__main__":
    main(*sys.argv[1:])
