"""The instruction-count gate's reading of callgrind dumps and its verdict. The
count itself needs valgrind and runs in CI; these pin the arithmetic on made-up dumps."""

import sys
import textwrap
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "benchmarks"))
import instruction_counts  # noqa: E402

# One window: the kernel (self 700) calls malloc (self 30), which calls glibc's
# _int_malloc (self 200) and unlink_chunk (self 50); _int_free (self 20) is named
# later by its id alone. The lines after calls= are inclusive costs of callees and
# must not be counted again.
DUMP = textwrap.dedent("""\
    # callgrind format
    version: 1
    creator: callgrind-3.19.0
    desc: Trigger: Client Request: kernel#1
    positions: line
    events: Ir
    summary: 1000

    ob=(1) /lib/libc.so.6
    fl=(1) malloc.c
    fn=(10) _int_malloc
    5 150
    +2 50
    cfn=(11) unlink_chunk.constprop.0
    calls=3 0
    * 50

    fn=(11)
    0 50

    fn=(12) malloc
    1 30
    cfn=(10)
    calls=1 0
    0 250

    fn=(13) _int_free
    0 20

    ob=(2) /site/vesko_core.abi3.so
    fl=(2) kernel.cpp
    fn=(14) kernel
    10 400
    -3 300
    cfn=(12)
    calls=1 0
    0 280
    """)


def test_dump_reading_leaves_out_allocator_internals(tmp_path):
    dump = tmp_path / "callgrind.out.1"
    dump.write_text(DUMP)
    # 1000 in all, less 150 + 50 (_int_malloc), 50 (unlink_chunk) and 20 (_int_free).
    assert instruction_counts.read_dump(dump) == ("kernel#1", 730)


@pytest.mark.parametrize("counts, failure", [
    ({"a": 1020, "b": 50}, None),  # +2.0% exactly is within
    ({"a": 1021, "b": 50}, "a: 1,021 instructions per call against 1,000"),
    ({"a": 900, "b": 50, "c": 7}, "c: no baseline count"),
    ({"a": 1000}, "b: in the baseline but no longer counted"),
])
def test_verdict(counts, failure):
    failures = instruction_counts.compare(counts, {"a": 1000, "b": 50})
    if failure is None:
        assert failures == []
    else:
        assert len(failures) == 1 and failures[0].startswith(failure)
