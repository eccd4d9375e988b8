"""Test-only stand-in for the host package `vesko`, used when the real one is not
installed: it holds just the exception class the native module raises."""
