#!/usr/bin/env python3
"""Fill the docstrings of the type stubs (python/vesko_core-stubs/*.pyi).

The stubs' signatures and types are written by hand; their docstrings are not.
This script rewrites every docstring so that hovering in an IDE shows the same
contract as help() does at run time:

- a function's docstring is the runtime docstring after its text-signature line
  (the contract and its example, both kept in the *_bind.cpp registrations);
- a class's docstring is its runtime class doc (if any), then the doc kept in
  tools/stub_docs.py (if any), then its example from tools/stub_docs.py;
- a method's or attribute's docstring is its runtime docstring where the runtime
  carries one, otherwise the one kept in tools/stub_docs.py;
- the module docstrings come from tools/stub_docs.py (the runtime's top module
  docstring is empty and its submodules have none).

Private names (a leading underscore, such as the parameter type aliases) and the
constructors and property setters get no docstring: a constructor is described by
its class and a setter by its getter.

The runtime docstrings are read from the importable vesko_core, so build first:
    cmake -S . -B build -G Ninja && cmake --build build
    PYTHONPATH=build:python python3 tools/gen_stubs.py          # rewrite the stubs
    PYTHONPATH=build:python python3 tools/gen_stubs.py --check  # fail on drift (CI)
"""

import argparse
import ast
import difflib
import inspect
import sys
from pathlib import Path

import vesko_core

TOOLS = Path(__file__).resolve().parent
sys.path.insert(0, str(TOOLS))
import stub_docs  # noqa: E402  (kept beside this script)

STUB_DIR = TOOLS.parent / "python" / "vesko_core-stubs"
SUBMODULES = ("sim", "analog", "ecc", "cutting")
# Stub file -> (key prefix in stub_docs, runtime module object).
STUB_FILES = {"__init__.pyi": ("", vesko_core)}
STUB_FILES.update({f"_{name}.pyi": (name, getattr(vesko_core, name)) for name in SUBMODULES})
INDENT = "    "


class DocError(Exception):
    pass


def is_private(name):
    return name.startswith("_") and not (name.startswith("__") and name.endswith("__"))


def runtime_doc(obj):
    """The runtime docstring without its text-signature line, or None when empty."""
    doc = getattr(obj, "__doc__", None)
    if not doc or not doc.strip():
        return None
    return inspect.cleandoc(doc)


class DocSource:
    """Resolves the wanted docstring of each stub entry and records what was used."""

    def __init__(self):
        self.used = set()

    def _kept(self, table, key):
        if key in table:
            self.used.add((id(table), key))
            return inspect.cleandoc(table[key])
        return None

    def module(self, key):
        doc = self._kept(stub_docs.MODULE_DOCS, key or "vesko_core")
        if doc is None:
            raise DocError(f"no module docstring for {key or 'vesko_core'} in stub_docs.MODULE_DOCS")
        return doc

    def function(self, key, obj):
        if key in stub_docs.DOCS:
            raise DocError(f"{key}: functions carry their docs at run time; remove it from stub_docs.DOCS")
        doc = runtime_doc(obj)
        if doc is None:
            raise DocError(f"{key}: the runtime function has no docstring")
        return doc

    def cls(self, key, obj):
        parts = [runtime_doc(obj), self._kept(stub_docs.DOCS, key), self._kept(stub_docs.EXAMPLES, key)]
        if parts[0] is None and parts[1] is None:
            raise DocError(f"{key}: no class doc at run time nor in stub_docs.DOCS")
        if parts[2] is None:
            raise DocError(f"{key}: no example in stub_docs.EXAMPLES")
        return "\n\n".join(part for part in parts if part)

    def member(self, key, obj):
        """A method or an attribute: the runtime doc, else the kept one, never both."""
        runtime = runtime_doc(obj)
        kept = self._kept(stub_docs.DOCS, key)
        if runtime is not None and kept is not None:
            raise DocError(f"{key}: documented at run time; remove it from stub_docs.DOCS")
        if runtime is None and kept is None:
            raise DocError(f"{key}: no docstring at run time nor in stub_docs.DOCS")
        return runtime if runtime is not None else kept

    def unused(self):
        tables = {"MODULE_DOCS": stub_docs.MODULE_DOCS, "DOCS": stub_docs.DOCS, "EXAMPLES": stub_docs.EXAMPLES}
        return [f"stub_docs.{name}[{key!r}]" for name, table in tables.items() for key in table
                if (id(table), key) not in self.used]


def docstring_literal(text, indent):
    """A triple-quoted literal whose value, once cleaned by ast.get_docstring, is text."""
    body = text.replace("\\", "\\\\").replace('"""', '\\"\\"\\"')
    if body.endswith('"'):
        body = body[:-1] + '\\"'
    lines = body.split("\n")
    if len(lines) == 1:
        return f'"""{body}"""'
    rest = [indent + line if line else "" for line in lines[1:]]
    return "\n".join([f'"""{lines[0]}', *rest, f'{indent}"""'])


def is_docstring(node):
    return isinstance(node, ast.Expr) and isinstance(node.value, ast.Constant) and isinstance(node.value.value, str)


def is_ellipsis(node):
    return isinstance(node, ast.Expr) and isinstance(node.value, ast.Constant) and node.value.value is Ellipsis


def decorator_names(node):
    return [ast.unparse(decorator) for decorator in node.decorator_list]


class Rewriter:
    """Collects byte-range edits of one stub file and applies them."""

    def __init__(self, source):
        self.data = source.encode("utf-8")
        self.line_starts = [0]
        for index, byte in enumerate(self.data):
            if byte == ord("\n"):
                self.line_starts.append(index + 1)
        self.edits = []  # (start, end, replacement text)

    def offset(self, lineno, col):
        return self.line_starts[lineno - 1] + col  # ast columns are UTF-8 byte offsets

    def replace_node(self, node, text):
        start = self.offset(node.lineno, node.col_offset)
        end = self.offset(node.end_lineno, node.end_col_offset)
        self.edits.append((start, end, text))

    def insert_at_line(self, lineno, text):
        position = self.offset(lineno, 0)
        self.edits.append((position, position, text))

    def set_body_doc(self, owner, doc):
        """Make doc the first statement of a def or class body."""
        indent = " " * owner.col_offset + INDENT
        literal = docstring_literal(doc, indent)
        first = owner.body[0]
        if isinstance(owner, ast.FunctionDef):
            if len(owner.body) != 1 or not (is_docstring(first) or is_ellipsis(first)):
                raise DocError(f"line {owner.lineno}: a stub def's body must be only '...' or a docstring")
            if self._follows_colon(first):
                # `def f() -> T: ...`: move the body onto its own line.
                start = self.offset(first.lineno, first.col_offset)
                while self.data[start - 1:start] == b" ":
                    start -= 1
                end = self.offset(first.end_lineno, first.end_col_offset)
                self.edits.append((start, end, "\n" + indent + literal))
            else:
                self.replace_node(first, literal)
        elif is_docstring(first):
            self.replace_node(first, literal)
        else:
            first_line = min([first.lineno] + [d.lineno for d in getattr(first, "decorator_list", [])])
            self.insert_at_line(first_line, indent + literal + "\n\n")

    def _follows_colon(self, node):
        """Whether node shares its line with the colon that opens its block."""
        line_start = self.offset(node.lineno, 0)
        before = self.data[line_start:self.offset(node.lineno, node.col_offset)].decode("utf-8")
        return before.rstrip().endswith(":")

    def set_attribute_doc(self, body, index, doc):
        """Put doc as a string statement right after the annotated attribute body[index]."""
        attribute = body[index]
        literal = docstring_literal(doc, " " * attribute.col_offset)
        following = body[index + 1] if index + 1 < len(body) else None
        if following is not None and is_docstring(following):
            self.replace_node(following, literal)
        else:
            end = self.offset(attribute.end_lineno, attribute.end_col_offset)
            self.edits.append((end, end, "\n" + " " * attribute.col_offset + literal))

    def apply(self):
        data = self.data
        for start, end, text in sorted(self.edits, reverse=True):
            data = data[:start] + text.encode("utf-8") + data[end:]
        return data.decode("utf-8")


def wanted_docs(tree, prefix, runtime_module, docs):
    """Yield (node, kind, doc) for every stub entry that gets a docstring, in file order.

    kind is "module", "def", "class" or ("attribute", body, index).
    """
    yield tree, "module", docs.module(prefix)
    qualify = (lambda name: f"{prefix}.{name}") if prefix else (lambda name: name)
    for node in tree.body:
        if isinstance(node, ast.FunctionDef) and not is_private(node.name):
            yield node, "def", docs.function(qualify(node.name), getattr(runtime_module, node.name))
        elif isinstance(node, ast.ClassDef) and not is_private(node.name):
            runtime_class = getattr(runtime_module, node.name)
            yield node, "class", docs.cls(qualify(node.name), runtime_class)
            for index, member in enumerate(node.body):
                if isinstance(member, ast.FunctionDef):
                    if member.name == "__new__" or any(name.endswith(".setter") for name in decorator_names(member)):
                        continue
                    key = qualify(f"{node.name}.{member.name}")
                    yield member, "def", docs.member(key, vars(runtime_class)[member.name])
                elif isinstance(member, ast.AnnAssign) and isinstance(member.target, ast.Name):
                    key = qualify(f"{node.name}.{member.target.id}")
                    yield member, ("attribute", node.body, index), docs.member(key, vars(runtime_class)[member.target.id])


def generate(source, prefix, runtime_module, docs):
    tree = ast.parse(source)
    rewriter = Rewriter(source)
    for node, kind, doc in wanted_docs(tree, prefix, runtime_module, docs):
        if kind == "module":
            if tree.body and is_docstring(tree.body[0]):
                rewriter.replace_node(tree.body[0], docstring_literal(doc, ""))
            else:
                rewriter.insert_at_line(1, docstring_literal(doc, "") + "\n\n")
        elif kind in ("def", "class"):
            rewriter.set_body_doc(node, doc)
        else:
            _, body, index = kind
            rewriter.set_attribute_doc(body, index, doc)
    result = rewriter.apply()
    verify(result, prefix, runtime_module)
    return result


def verify(result, prefix, runtime_module):
    """The rewritten file parses and every docstring reads back exactly as wanted."""
    tree = ast.parse(result)
    for node, kind, doc in wanted_docs(tree, prefix, runtime_module, DocSource()):
        if isinstance(kind, tuple):
            _, body, index = kind
            found = body[index + 1].value.value if index + 1 < len(body) and is_docstring(body[index + 1]) else None
            found = inspect.cleandoc(found) if found is not None else None
        else:
            found = ast.get_docstring(node)
        if found != doc:
            where = getattr(node, "name", None) or getattr(getattr(node, "target", None), "id", "module")
            raise DocError(f"{prefix or 'vesko_core'}.{where}: the written docstring does not read back")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="do not write; exit 1 if any stub would change")
    args = parser.parse_args()
    docs = DocSource()
    drift = []
    try:
        outputs = {}
        for file_name, (prefix, runtime_module) in STUB_FILES.items():
            path = STUB_DIR / file_name
            source = path.read_text(encoding="utf-8")
            outputs[path] = (source, generate(source, prefix, runtime_module, docs))
        unused = docs.unused()
        if unused:
            raise DocError("kept docs that no stub entry uses: " + ", ".join(unused))
    except DocError as error:
        print(f"gen_stubs: {error}", file=sys.stderr)
        return 2
    for path, (old, new) in outputs.items():
        if old == new:
            continue
        drift.append(path)
        if args.check:
            sys.stdout.writelines(difflib.unified_diff(old.splitlines(True), new.splitlines(True),
                                                       str(path), f"{path} (generated)"))
        else:
            path.write_text(new, encoding="utf-8")
            print(f"rewrote {path}")
    if args.check and drift:
        print("gen_stubs: the stub docstrings are out of date; run tools/gen_stubs.py", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
