#!/usr/bin/env python3
"""Copy the runtime docstrings into the type stubs (python/vesko_core-stubs/*.pyi
and python/vesko_core_arrays-stubs/__init__.pyi).

Each text is written in one place:

- a function's docstring, and the class, method and attribute docstrings the
  contract fixes (StackelbergSolver's and EquilibriumScore's, and the class docs
  of the records), live in the C++ registrations (src/**/*_bind.cpp; a
  function both modules have, in src/**/*_doc.hpp beside vesko_core's, which
  the companion's registration takes with its own result blocks in place); the
  stub carries a copy that this script writes;
- so does vesko_core_arrays's module docstring (src/arrays/module.cpp);
- everything the runtime cannot carry (the other module docstrings, the class
  docs and examples, the method and attribute docs of the other classes, and
  what a stub adds after a runtime text) is written by hand in the .pyi files
  themselves.

So a stub docstring of a function is the runtime docstring after its
text-signature line; of a module, class, method or attribute it is the runtime
docstring (if any), then a blank line and the hand-written text (if any). Keep the runtime
part first: this script replaces the leading paragraphs it owns and leaves the
rest alone. An entry with neither text, or a module without a docstring, stops it.

Private names (a leading underscore, such as the parameter type aliases) and the
constructors and property setters get no docstring: a constructor is described by
its class and a setter by its getter.

Before it writes or checks anything, it checks that the stubs declare what
the module has (stub_gaps): every name of every __all__, in the same __all__
lists, and every attribute, method and constructor of every class; the test
suite runs the same check (tests/test_tool_tables.py).

The runtime docstrings are read from the importable modules, so build first:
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

import surface

TOOLS = Path(__file__).resolve().parent

# The stub package of each extension module the surface covers.
STUB_DIRS = {module.__name__: TOOLS.parent / "python" / f"{module.__name__}-stubs"
             for module in surface.EXTENSION_MODULES}
STUB_DIR = STUB_DIRS["vesko_core"]


def stub_files(package):
    """Stub file -> (qualified module name, runtime module) of one extension
    module: its top module and one private stub per submodule of its __all__."""
    top = next(module for module in surface.EXTENSION_MODULES if module.__name__ == package)
    files = {"__init__.pyi": (package, top)}
    for name in top.__all__:
        if inspect.ismodule(getattr(top, name)):
            files[f"_{name}.pyi"] = (f"{package}.{name}", getattr(top, name))
    return files


def declared_names(body):
    """{name: node} of what a stub body declares: functions, classes,
    annotated or assigned names, and names imported under an alias."""
    names = {}
    for node in body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            names.setdefault(node.name, node)
        elif isinstance(node, ast.AnnAssign) and isinstance(node.target, ast.Name):
            names[node.target.id] = node
        elif isinstance(node, ast.Assign):
            names.update((target.id, node) for target in node.targets if isinstance(target, ast.Name))
        elif isinstance(node, ast.ImportFrom):
            names.update((alias.asname or alias.name, node) for alias in node.names)
    return names


def stub_gaps(stub_dirs=None):
    """What the stubs lack for the built modules, and what they declare that
    they do not have: an entry for every name of every __all__, the same __all__
    lists, and an entry for every attribute, method and constructor of every
    class; empty when they agree. (Signatures and types are stubtest's, in CI.)
    `stub_dirs` takes the stubs of a package from another directory."""
    gaps = []
    for package, stub_dir in {**STUB_DIRS, **(stub_dirs or {})}.items():
        gaps += package_stub_gaps(package, stub_dir)
    return gaps


def package_stub_gaps(package, stub_dir):
    gaps = []
    for file_name, (where, runtime_module) in stub_files(package).items():
        path = Path(stub_dir) / file_name
        if not path.is_file():
            gaps.append(f"no stub file {path.name} for {where}")
            continue
        stub = f"python/{package}-stubs/{path.name}"
        declared = declared_names(ast.parse(path.read_text(encoding="utf-8")).body)
        wanted = list(runtime_module.__all__)
        gaps += [f"no stub entry for {where}.{name} in {stub}" for name in wanted if name not in declared]
        gaps += [f"a stub entry for {where}.{name} in {stub}, which the module does not have"
                 for name, node in declared.items()
                 if isinstance(node, (ast.FunctionDef, ast.ClassDef)) and not is_private(node.name)
                 and name not in wanted]
        listed = declared.get("__all__")
        listed = ast.literal_eval(listed.value) if listed is not None else []
        if listed != wanted:
            absent = [name for name in wanted if name not in listed]
            extra = [name for name in listed if name not in wanted]
            gaps.append(f"the __all__ of {stub} " + "; ".join(
                ([f"lacks {', '.join(absent)}"] if absent else [])
                + ([f"has {', '.join(extra)}, which the module does not"] if extra else [])
                or ["lists the module's names in another order"]))
        for name in wanted:
            runtime_class = getattr(runtime_module, name)
            node = declared.get(name)
            if not isinstance(runtime_class, type) or not isinstance(node, ast.ClassDef):
                continue
            members = declared_names(node.body)
            expected = surface.attributes(runtime_class) + list(surface.methods(runtime_class))
            if surface.has_constructor(runtime_class):
                expected.append("__new__")
            gaps += [f"no stub entry for {where}.{name}.{member} in {stub}" for member in expected
                     if member not in members]
            gaps += [f"a stub entry for {where}.{name}.{member} in {stub}, which the module does not have"
                     for member in members if member not in expected and not member.startswith("_")]
    return gaps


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


def combined(key, runtime, current):
    """The wanted docstring of a class, method or attribute: the runtime text,
    then the hand-written rest of the current stub docstring."""
    if runtime is None:
        if not current:
            raise DocError(f"{key}: no docstring at run time nor in the stub; write one in the .pyi")
        return current
    if not current or current == runtime or current.startswith(runtime + "\n\n"):
        return current or runtime
    # The runtime text changed: it owns as many leading paragraphs as it has now.
    hand = current.split("\n\n")[runtime.count("\n\n") + 1:]
    return "\n\n".join([runtime, *hand])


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


def current_doc(node, body=None, index=None):
    """The docstring a stub entry has now (an attribute's is the string after it)."""
    if body is None:
        return ast.get_docstring(node)
    following = body[index + 1] if index + 1 < len(body) else None
    return inspect.cleandoc(following.value.value) if following is not None and is_docstring(following) else None


def wanted_docs(tree, where, runtime_module):
    """Yield (node, kind, doc) for every stub entry that gets a docstring, in file order.

    kind is "module", "def", "class" or ("attribute", body, index).
    """
    module_doc = ast.get_docstring(tree)
    if not module_doc and not runtime_doc(runtime_module):
        raise DocError(f"{where}: the stub has no module docstring; write one in the .pyi")
    yield tree, "module", combined(where, runtime_doc(runtime_module), module_doc)

    def qualify(name):
        return f"{where}.{name}"
    for node in tree.body:
        if isinstance(node, ast.FunctionDef) and not is_private(node.name):
            doc = runtime_doc(getattr(runtime_module, node.name))
            if doc is None:
                raise DocError(f"{qualify(node.name)}: the runtime function has no docstring")
            yield node, "def", doc
        elif isinstance(node, ast.ClassDef) and not is_private(node.name):
            runtime_class = getattr(runtime_module, node.name)
            key = qualify(node.name)
            yield node, "class", combined(key, runtime_doc(runtime_class), current_doc(node))
            for index, member in enumerate(node.body):
                if isinstance(member, ast.FunctionDef):
                    if member.name == "__new__" or any(name.endswith(".setter") for name in decorator_names(member)):
                        continue
                    runtime = runtime_doc(vars(runtime_class)[member.name])
                    yield member, "def", combined(f"{key}.{member.name}", runtime, current_doc(member))
                elif isinstance(member, ast.AnnAssign) and isinstance(member.target, ast.Name):
                    runtime = runtime_doc(vars(runtime_class)[member.target.id])
                    doc = combined(f"{key}.{member.target.id}", runtime, current_doc(member, node.body, index))
                    yield member, ("attribute", node.body, index), doc


def generate(source, where, runtime_module):
    tree = ast.parse(source)
    rewriter = Rewriter(source)
    wanted = []
    for node, kind, doc in wanted_docs(tree, where, runtime_module):
        wanted.append(doc)
        if kind == "module":
            rewriter.replace_node(tree.body[0], docstring_literal(doc, ""))
        elif kind in ("def", "class"):
            rewriter.set_body_doc(node, doc)
        else:
            _, body, index = kind
            rewriter.set_attribute_doc(body, index, doc)
    result = rewriter.apply()
    # The rewritten file parses and every docstring reads back exactly as wanted.
    again = [doc for _, _, doc in wanted_docs(ast.parse(result), where, runtime_module)]
    if again != wanted:
        raise DocError(f"{where}: the written docstrings do not read back")
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="do not write; exit 1 if any stub would change")
    args = parser.parse_args()
    drift = []
    gaps = stub_gaps()
    if gaps:
        print("gen_stubs: the stubs and the module disagree:\n  " + "\n  ".join(gaps), file=sys.stderr)
        return 2
    try:
        outputs = {}
        for package, stub_dir in STUB_DIRS.items():
            for file_name, (where, runtime_module) in stub_files(package).items():
                path = stub_dir / file_name
                source = path.read_text(encoding="utf-8")
                outputs[path] = (source, generate(source, where, runtime_module))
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
