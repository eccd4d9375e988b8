"""Checks every extension module inside a release wheel before it is published,
reading the binary (ELF, Mach-O or PE) and the object files it was linked from:

- it exports its initialisation function PyInit_<name> and nothing else, and
  carries nothing of the allocation-failure test build (its failing allocator
  and the functions that arm it);
- its architecture is the one the wheel's platform tag names; on macOS its
  minimum OS version is no newer than the tag's, on Windows it asks for no
  newer Windows than the oldest CPython 3.10 runs on (8.1);
- it links only the interpreter and the system's libraries: on macOS
  /usr/lib/libSystem.B.dylib, with the interpreter's symbols looked up at load
  time (-undefined dynamic_lookup); on Windows python3.dll (never python3XY.dll),
  the UCRT's api-ms-win-crt-* sets and KERNEL32.dll, no MinGW runtime DLL;
- every libm function the object files linked into it call comes from the system's libm, as
  for the interpreter's math module, never from a copy linked in with a
  compiler runtime, whose last bits may differ: on Linux imported from
  libm.so.6 or forwarded to it, on macOS imported from libSystem, on Windows
  from the UCRT; on macOS and Windows no fused sincos, which the interpreter
  never calls.

    python tools/check_wheel_binary.py WHEEL BUILD_DIR
"""

import io
import pathlib
import re
import sys
import zipfile

# Names of the arming functions of the test build's failing allocator
# (tools/injection/failing_allocator.cpp).
INJECTION_MARK = b"vesko_alloc_failure"
# Fused sine and cosine: libSystem's, or on Windows a compiler runtime's (the
# UCRT has none).
FUSED_SINCOS = {"sincos", "__sincos_stret"}
# The Windows DLLs a module may import besides python3.dll.
WINDOWS_SYSTEM_DLLS = re.compile(r"(api-ms-win-crt-[a-z]+-l1-1-0|ucrtbase|kernel32)\.dll", re.IGNORECASE)
WINDOWS_MATH_DLLS = {"api-ms-win-crt-math-l1-1-0.dll", "ucrtbase.dll"}
# CPython 3.10 supports Windows 8.1 and later.
OLDEST_WINDOWS = (6, 3)
MACOS_SYSTEM_LIBRARIES = {"/usr/lib/libSystem.B.dylib"}
MACHO_IMAGE_SYMBOLS = {"__mh_dylib_header", "___dso_handle"}


def fail(message):
    sys.exit(message)


def elf_symbols(elf, section):
    table = elf.get_section_by_name(section)
    return [] if table is None else [s for s in table.iter_symbols() if s.name]


def libm_names():
    """The C math library's function names, as glibc's libm.so.6 exports them."""
    from elftools.elf.elffile import ELFFile

    for directory in ("/lib", "/usr/lib", "/lib64", "/usr/lib64"):
        for path in sorted(pathlib.Path(directory).glob("**/libm.so.6")):
            with open(path, "rb") as f:
                return {s.name for s in elf_symbols(ELFFile(f), ".dynsym") if s["st_shndx"] != "SHN_UNDEF"}
    fail("no libm.so.6 on this system to compare with")


def platform_tag(wheel_path):
    # name-version-python-abi-platform.whl
    return pathlib.Path(wheel_path).stem.split("-")[-1]


def extensions(wheel):
    """(file name, module name, contents) of each extension module at the top of the wheel."""
    found = []
    for name in wheel.namelist():
        if "/" not in name and re.search(r"\.(so|pyd)$", name):
            found.append((name, name.split(".")[0], wheel.read(name)))
    if not found:
        fail("no extension module in the wheel")
    return found


# The static libraries every module links; a module's own objects are in
# CMakeFiles/<module>.dir.
LIBRARIES = ("vesko_kernels", "vesko_binding")


def object_references(build_dir, suffix, undefined_names, module):
    """Names the object files linked into `module` call without defining, and
    names they define: the module's own objects, and the members of its static
    libraries that the linker takes, those defining a name still undefined."""
    def objects_of(target):
        return sorted(p for p in pathlib.Path(build_dir).rglob(f"CMakeFiles/{target}.dir/**/*{suffix}"))

    # The Windows builds' list of the UCRT's math functions names them all and
    # calls none (CMakeLists.txt): not a caller.
    own = [path for path in objects_of(module) if not path.name.startswith("ucrt_math_references.")]
    if not own:
        fail(f"no object files of {module} under {build_dir}")
    members = {path: undefined_names(path) for target in LIBRARIES for path in objects_of(target)}
    called, defined = set(), set()
    for path in own:
        undefined, here = undefined_names(path)
        called |= undefined
        defined |= here
    taken = True
    while taken:
        taken = False
        for path, (undefined, here) in list(members.items()):
            if here & (called - defined):
                called |= undefined
                defined |= here
                del members[path]
                taken = True
    return called - defined, defined


# ---------------------------------------------------------------- Linux (ELF)

def check_elf(name, module, binary, build_dir, tag, libm):
    from elftools.elf.elffile import ELFFile

    elf = ELFFile(io.BytesIO(binary))
    machine = {"EM_X86_64": "x86_64", "EM_AARCH64": "aarch64"}.get(elf["e_machine"])
    if not tag.endswith("_" + str(machine)):
        fail(f"{name} is built for {elf['e_machine']}, the wheel is tagged {tag}")
    dynamic = elf_symbols(elf, ".dynsym")
    exported = sorted(s.name for s in dynamic if s["st_shndx"] != "SHN_UNDEF" and s["st_info"]["bind"] != "STB_LOCAL")
    if exported != [f"PyInit_{module}"]:
        fail(f"{name} exports {exported}, not only PyInit_{module}")
    if INJECTION_MARK in binary or any(INJECTION_MARK.decode() in s.name for s in elf_symbols(elf, ".symtab")):
        fail(f"{name} is the allocation-failure test build (VESKO_ALLOC_FAILURE_INJECTION)")

    def undefined_names(path):
        with open(path, "rb") as f:
            symbols = elf_symbols(ELFFile(f), ".symtab")
        return ({s.name for s in symbols if s["st_shndx"] == "SHN_UNDEF"},
                {s.name for s in symbols if s["st_shndx"] != "SHN_UNDEF"})

    imported = {s.name for s in dynamic if s["st_shndx"] == "SHN_UNDEF"}
    called, defined = object_references(build_dir, ".o", undefined_names, module)
    # Functions the module's own objects define are forwarders to the system libm.
    from_libm = (called & libm) - defined
    if from_libm - imported:
        fail(f"{name} does not take {sorted(from_libm - imported)} from the system libm")
    forwarded = defined & libm
    print(f"{name}: {machine}; exports only PyInit_{module}; takes {', '.join(sorted(from_libm))} from the system "
          f"libm" + (f" and forwards {', '.join(sorted(forwarded))} to it" if forwarded else ""))


# ---------------------------------------------------------------- macOS (Mach-O)

def uleb(data, at):
    value = shift = 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, at


def macho_bindings(macho):
    """(symbol, library ordinal) of every binding in the dyld information's bind
    and lazy-bind opcode streams. (Weak bindings, the stream for coalescing the
    image's own weak definitions, carry no library.)"""
    if not macho.has_dyld_info:
        fail("no dyld information (LC_DYLD_INFO) to read the bindings from")
    info = macho.dyld_info
    bindings = set()
    for data in (bytes(info.bind_opcodes), bytes(info.lazy_bind_opcodes)):
        at, ordinal, symbol = 0, 0, None
        while at < len(data):
            opcode, immediate = data[at] & 0xF0, data[at] & 0x0F
            at += 1
            if opcode == 0x10:  # SET_DYLIB_ORDINAL_IMM
                ordinal = immediate
            elif opcode == 0x20:  # SET_DYLIB_ORDINAL_ULEB
                ordinal, at = uleb(data, at)
            elif opcode == 0x30:  # SET_DYLIB_SPECIAL_IMM: 0, -1, -2
                ordinal = immediate - 16 if immediate else 0
            elif opcode == 0x40:  # SET_SYMBOL_TRAILING_FLAGS_IMM
                end = data.index(b"\0", at)
                symbol, at = data[at:end].decode(), end + 1
            elif opcode in (0x60, 0x70, 0x80, 0xA0):  # addend, segment+offset, add address, bind+add
                _, at = uleb(data, at)
                if opcode == 0x90 or opcode == 0xA0:
                    bindings.add((symbol, ordinal))
            elif opcode == 0xC0:  # DO_BIND_ULEB_TIMES_SKIPPING_ULEB
                _, at = uleb(data, at)
                _, at = uleb(data, at)
                bindings.add((symbol, ordinal))
            elif opcode in (0x90, 0xB0):  # DO_BIND, DO_BIND_ADD_ADDR_IMM_SCALED
                bindings.add((symbol, ordinal))
            elif opcode not in (0x00, 0x50):  # DONE, SET_TYPE_IMM
                fail(f"unknown bind opcode {opcode:#x}")
    return {(symbol, ordinal) for symbol, ordinal in bindings if symbol is not None}


def check_macho(name, module, binary, build_dir, tag, libm):
    import lief

    match = re.fullmatch(r"macosx_(\d+)_(\d+)_(arm64|x86_64)", tag)
    if not match:
        fail(f"{name}: unexpected macOS tag {tag}")
    tag_version, tag_arch = (int(match[1]), int(match[2])), match[3]
    macho = lief.MachO.parse(list(binary)).at(0)
    arch = {lief.MachO.Header.CPU_TYPE.ARM64: "arm64", lief.MachO.Header.CPU_TYPE.X86_64: "x86_64"}.get(
        macho.header.cpu_type)
    if arch != tag_arch:
        fail(f"{name} is built for {macho.header.cpu_type}, the wheel is tagged {tag}")

    minimum = None
    for command in macho.commands:
        if command.command == lief.MachO.LoadCommand.TYPE.BUILD_VERSION:
            if command.platform != lief.MachO.BuildVersion.PLATFORMS.MACOS:
                fail(f"{name} is built for {command.platform}, not macOS")
            minimum = tuple(command.minos[:2])
        elif command.command == lief.MachO.LoadCommand.TYPE.VERSION_MIN_MACOSX:
            minimum = tuple(command.version[:2])
    if minimum is None:
        fail(f"{name} states no minimum macOS version")
    if minimum > tag_version:
        fail(f"{name} needs macOS {minimum[0]}.{minimum[1]}, the wheel is tagged {tag}")

    # Exports: the dyld export information, whichever form the linker wrote.
    # Zig's linker also exports the image's own header symbols, which Apple's
    # ld keeps private; every image resolves its own at link time, so no other
    # image binds to these.
    exported = sorted(s.name for s in macho.exported_symbols if s.name not in MACHO_IMAGE_SYMBOLS)
    if exported != [f"_PyInit_{module}"]:
        fail(f"{name} exports {exported}, not only _PyInit_{module}")
    if INJECTION_MARK in binary or any(INJECTION_MARK.decode() in s.name for s in macho.symbols):
        fail(f"{name} is the allocation-failure test build (VESKO_ALLOC_FAILURE_INJECTION)")

    loaded = [c.name for c in macho.commands if isinstance(c, lief.MachO.DylibCommand)
              and c.command != lief.MachO.LoadCommand.TYPE.ID_DYLIB]
    if set(loaded) - MACOS_SYSTEM_LIBRARIES:
        fail(f"{name} links {sorted(set(loaded) - MACOS_SYSTEM_LIBRARIES)}, not only the system's libSystem")

    # Where dyld looks for each imported symbol: the library ordinal of its
    # binding, 1-based over the loaded libraries, or -2 for a flat lookup at
    # load time (-undefined dynamic_lookup).
    from_system, looked_up = set(), set()
    for symbol, ordinal in macho_bindings(macho):
        if ordinal == -2:
            looked_up.add(symbol)
        elif 1 <= ordinal <= len(loaded):
            from_system.add(symbol)
        else:
            fail(f"{name}: {symbol} is bound to library ordinal {ordinal}")
    not_python = sorted(s for s in looked_up if not s.startswith(("_Py", "__Py")))
    if not_python:
        fail(f"{name} leaves {not_python} to be looked up at load time: only the interpreter's symbols may be")
    bound_python = sorted(s for s in from_system if s.startswith(("_Py", "__Py")))
    if bound_python:
        fail(f"{name} binds interpreter symbols {bound_python} to a library")

    def undefined_names(path):
        obj = lief.MachO.parse(str(path)).at(0)
        return ({s.name[1:] for s in obj.symbols if s.raw_type & 0x0E == 0 and s.raw_type & 0x01},
                {s.name[1:] for s in obj.symbols if s.raw_type & 0x0E != 0})

    called, defined = object_references(build_dir, ".o", undefined_names, module)
    math = (called & (libm | FUSED_SINCOS)) - defined
    if math & FUSED_SINCOS:
        fail(f"{name} calls {sorted(math & FUSED_SINCOS)}: a fused sine and cosine the interpreter never uses")
    # A function whose every caller the linker stripped keeps its undefined
    # symbol, with the library it would come from, but no binding.
    stripped = {s.name for s in macho.symbols
                if s.raw_type & 0x0E == 0 and s.raw_type & 0x01 and 1 <= s.library_ordinal <= len(loaded)}
    missing = sorted(f for f in math if "_" + f not in from_system | stripped)
    if missing:
        fail(f"{name} does not take {missing} from libSystem")
    unused = sorted(f for f in math if "_" + f not in from_system)
    print(f"{name}: {arch}, macOS {minimum[0]}.{minimum[1]} and later; exports only _PyInit_{module}; links "
          f"{', '.join(loaded)} ({len(from_system)} symbols) and looks up {len(looked_up)} interpreter symbols at "
          f"load time; takes {', '.join(sorted(math))} from libSystem"
          + (f" ({', '.join(unused)} unused: every caller stripped)" if unused else ""))


# ---------------------------------------------------------------- Windows (PE)

def check_pe(name, module, binary, build_dir, tag, libm):
    import lief

    pe = lief.PE.parse(list(binary))
    arch = {lief.PE.Header.MACHINE_TYPES.AMD64: "amd64", lief.PE.Header.MACHINE_TYPES.ARM64: "arm64"}.get(
        pe.header.machine)
    if tag != f"win_{arch}":
        fail(f"{name} is built for {pe.header.machine}, the wheel is tagged {tag}")
    optional = pe.optional_header
    for what, version in (("subsystem", (optional.major_subsystem_version, optional.minor_subsystem_version)),
                          ("operating system", (optional.major_operating_system_version,
                                                optional.minor_operating_system_version))):
        if version > OLDEST_WINDOWS:
            fail(f"{name} asks for {what} version {version[0]}.{version[1]}, newer than Windows 8.1's")

    exported = sorted(e.name for e in pe.get_export().entries) if pe.has_exports else []
    if exported != [f"PyInit_{module}"]:
        fail(f"{name} exports {exported}, not only PyInit_{module}")
    if INJECTION_MARK in binary:
        fail(f"{name} is the allocation-failure test build (VESKO_ALLOC_FAILURE_INJECTION)")

    source = {}  # imported function -> DLL
    for library in pe.imports:
        dll = library.name
        if dll.lower() != "python3.dll" and not WINDOWS_SYSTEM_DLLS.fullmatch(dll):
            fail(f"{name} imports {dll}: only python3.dll, the UCRT and KERNEL32.dll may be")
        for entry in library.entries:
            if entry.is_ordinal:
                fail(f"{name} imports ordinal {entry.ordinal} from {dll}")
            source[entry.name] = dll
    python = {f for f, dll in source.items() if dll.lower() == "python3.dll"}
    misplaced = sorted(f for f in source if f.startswith(("Py", "_Py")) and f not in python)
    if misplaced or not python:
        fail(f"{name} does not take the interpreter's {misplaced or 'functions'} from python3.dll")

    def undefined_names(path):
        obj = lief.COFF.parse(str(path))
        return ({s.name for s in obj.symbols if s.is_undefined},
                {s.name for s in obj.symbols if not s.is_undefined and s.is_external})

    called, defined = object_references(build_dir, ".obj", undefined_names, module)
    math = (called & (libm | FUSED_SINCOS)) - defined
    if math & FUSED_SINCOS:
        fail(f"{name} calls {sorted(math & FUSED_SINCOS)}: a fused sine and cosine the interpreter never uses")
    wrong = sorted(f"{f} ({source.get(f, 'linked in')})" for f in math if source.get(f, "").lower() not in WINDOWS_MATH_DLLS)
    if wrong:
        fail(f"{name} does not take {wrong} from the UCRT")
    dlls = sorted({dll for dll in source.values()}, key=str.lower)
    print(f"{name}: {arch}, subsystem {optional.major_subsystem_version}.{optional.minor_subsystem_version}; exports "
          f"only PyInit_{module}; imports {len(python)} functions from python3.dll and the rest from "
          f"{', '.join(d for d in dlls if d.lower() != 'python3.dll')}; "
          + ", ".join(f"{f} from {source[f]}" for f in sorted(math)))


def main(wheel_path, build_dir):
    try:
        import lief

        lief.logging.disable()
    except ImportError:  # the Linux checks need only pyelftools
        pass
    tag = platform_tag(wheel_path)
    libm = libm_names()
    for name, module, binary in extensions(zipfile.ZipFile(wheel_path)):
        if binary.startswith(b"\x7fELF"):
            check_elf(name, module, binary, build_dir, tag, libm)
        elif binary[:4] in (b"\xcf\xfa\xed\xfe", b"\xfe\xed\xfa\xcf"):
            check_macho(name, module, binary, build_dir, tag, libm)
        elif binary.startswith(b"MZ"):
            check_pe(name, module, binary, build_dir, tag, libm)
        else:
            fail(f"{name}: not an ELF, Mach-O or PE binary")


if __name__ == "__main__":
    main(*sys.argv[1:])
