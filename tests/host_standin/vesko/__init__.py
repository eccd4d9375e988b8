"""Minimal stand-in for the host package: only what vesko_core needs at run time."""
