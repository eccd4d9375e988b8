"""Checks that an x86_64 module was compiled for its platform's baseline CPU:
disassembles every function of the object files it was linked from and finds
instructions of later extensions (SSE3 to SSE4, AVX, AVX2, AVX-512, FMA, BMI,
POPCNT, LZCNT) only in the kernels' dispatched variants, the functions whose
names say which extension they use (…_avx2, …_avx512) and which run only after
the CPU check of src/runtime/simd.hpp. A build for the build machine's CPU
would put such instructions anywhere, a known cause of crashes on older CPUs.

The baseline is x86-64 with SSE2 (Windows, Linux) or, for macOS, the Core 2
with SSE3 and SSSE3 (--baseline core2), the CPU Zig and Apple's compilers
assume for x86_64 Macs, all of which have it. TZCNT counts as baseline: its
encoding runs as BSF on older CPUs, and compilers use it where that gives the
same result.

    python tools/release/check_baseline_cpu.py [--baseline core2] BUILD_DIR
"""

import pathlib
import re
import sys

import capstone
import capstone.x86_const as x86
import lief

BEYOND_BASELINE = {
    x86.X86_GRP_SSE3, x86.X86_GRP_SSSE3, x86.X86_GRP_SSE41, x86.X86_GRP_SSE42, x86.X86_GRP_SSE4A,
    x86.X86_GRP_AVX, x86.X86_GRP_AVX2, x86.X86_GRP_AVX512, x86.X86_GRP_FMA, x86.X86_GRP_FMA4, x86.X86_GRP_F16C,
    x86.X86_GRP_BMI, x86.X86_GRP_BMI2, x86.X86_GRP_XOP, x86.X86_GRP_TBM, x86.X86_GRP_ADX,
}
BEYOND_BASELINE_MNEMONICS = {"popcnt", "lzcnt", "movbe"}
ALSO_BASELINE = {"core2": {x86.X86_GRP_SSE3, x86.X86_GRP_SSSE3}}
DISPATCHED = re.compile(r"avx(2|512)")


def code_ranges(path):
    """(function name, code bytes) of each function in an object file."""
    if path.suffix == ".obj":
        obj = lief.COFF.parse(str(path))
        sections = list(obj.sections)
        code = {index + 1: bytes(s.content) for index, s in enumerate(sections) if s.characteristics & 0x20}
        symbols = [(s.section_idx, s.value, s.name) for s in obj.symbols
                   if s.section_idx in code and not s.name.startswith((".", "$"))]
    else:
        obj = lief.MachO.parse(str(path)).at(0)
        sections = list(obj.sections)
        code = {index + 1: (s.virtual_address, bytes(s.content)) for index, s in enumerate(sections)
                if s.name == "__text"}
        symbols = []
        for symbol in obj.symbols:
            number = getattr(symbol, "numberof_sections", 0)
            if symbol.raw_type & 0x0E == 0x0E and number in code:  # N_SECT
                symbols.append((number, symbol.value - code[number][0], symbol.name))
        code = {number: content for number, (_, content) in code.items()}
    for section, content in code.items():
        starts = sorted({(offset, name) for number, offset, name in symbols if number == section})
        for k, (offset, name) in enumerate(starts):
            end = starts[k + 1][0] if k + 1 < len(starts) else len(content)
            if end > offset:
                yield name, content[offset:end]


def main(*arguments):
    baseline = "x86-64"
    if arguments[0] == "--baseline":
        baseline, arguments = arguments[1], arguments[2:]
    (build_dir,) = arguments
    beyond = BEYOND_BASELINE - ALSO_BASELINE.get(baseline, set())
    lief.logging.disable()
    disassembler = capstone.Cs(capstone.CS_ARCH_X86, capstone.CS_MODE_64)
    disassembler.detail = True
    objects = [p for p in pathlib.Path(build_dir).rglob("*") if p.suffix in (".o", ".obj") and "CMakeFiles" in p.parts]
    if not objects:
        sys.exit(f"no object files under {build_dir}")
    dispatched, misplaced, functions = {}, {}, 0
    for path in sorted(objects):
        for name, code in code_ranges(path):
            functions += 1
            found = sum(1 for instruction in disassembler.disasm(code, 0)
                        if instruction.mnemonic != "tzcnt" and (beyond & set(instruction.groups)
                                                                or instruction.mnemonic in BEYOND_BASELINE_MNEMONICS))
            if found:
                (dispatched if DISPATCHED.search(name) else misplaced)[name] = found
    if misplaced:
        sys.exit(f"{build_dir}: instructions beyond the baseline CPU outside the dispatched kernels: {misplaced}")
    if not dispatched:
        sys.exit(f"{build_dir}: no dispatched AVX2 or AVX-512 kernel found: the check reads nothing")
    print(f"{build_dir}: {functions} functions; instructions beyond the {baseline} baseline only in the "
          f"{len(dispatched)} dispatched kernels ({sum(dispatched.values())} instructions)")


if __name__ == "__main__":
    main(*sys.argv[1:])
