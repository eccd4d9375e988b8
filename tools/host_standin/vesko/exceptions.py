"""Exceptions of the host package that the native module raises."""


class SizeViolation(Exception):
    """An exhaustive kernel was asked for more than its size limit allows."""
