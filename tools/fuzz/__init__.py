"""Structured fuzzer of vesko_core, run as ``python3 tools/fuzz ARGS`` (see
__main__.py): parameter kinds, tables (read from the module), hostile values,
generator, oracle and runner."""
