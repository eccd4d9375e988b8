"""The typing examples of tools/stub_typing/ hold at run time too.

tools/check_stub_typing.py makes mypy and pyright accept every statement there that
carries no ignore comment and reject every one that does. Here the same statements
run against the module: the accepted ones must succeed and the rejected ones must
fail, so the stubs are neither wider nor narrower than the runtime on those calls.
"""

import ast
import io
import tokenize
from pathlib import Path

import pytest

pytest.importorskip("numpy")
pytest.importorskip("typing_extensions")

TYPING_DIR = Path(__file__).resolve().parent.parent / "tools" / "stub_typing"


def statements(path):
    """(statement source, whether the type checkers must reject it) in file order."""
    source = path.read_text(encoding="utf-8")
    rejected_lines = {token.start[0] for token in tokenize.generate_tokens(io.StringIO(source).readline)
                      if token.type == tokenize.COMMENT and "type: ignore" in token.string}
    for node in ast.parse(source).body:
        if isinstance(node, ast.Expr) and isinstance(node.value, ast.Constant):
            continue  # the file's docstring
        lines = set(range(node.lineno, node.end_lineno + 1))
        yield ast.get_source_segment(source, node), bool(lines & rejected_lines)


@pytest.mark.parametrize("path", sorted(TYPING_DIR.glob("*.py")), ids=lambda path: path.name)
def test_checked_statements_behave_the_same_at_run_time(path):
    namespace = {}
    for statement, rejected in statements(path):
        if not rejected:
            exec(statement, namespace)  # noqa: S102 - the statements are this repository's own
            continue
        with pytest.raises((TypeError, AttributeError, ImportError)):
            exec(statement, namespace)  # noqa: S102
