"""Stand-in for the host package `vesko`, which the tests and the tools use when
the real one is not installed: it holds just the exception class the native
module raises."""
