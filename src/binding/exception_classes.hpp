// The module's own exception classes, fetched on first need and kept: the
// internal-error class of the support module `_vesko_core` and the host
// package's vesko.exceptions.SizeViolation; and the raises that use them.
#pragma once

namespace vesko::py {

// Reports the fault on standard error (with its source position when `file`
// is not null), then raises the internal-error exception with `message`.
void raise_internal_error(const char* message, const char* file, unsigned line);

// Raises vesko.exceptions.SizeViolation(message), or the ImportError that says
// why the class cannot be had.
void raise_size_violation(const char* message);

}  // namespace vesko::py
