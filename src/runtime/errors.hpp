// Failure kinds a kernel may report. Kernels throw these plain C++ exceptions;
// the binding layer turns each into its Python exception in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <source_location>
#include <stdexcept>
#include <string>


namespace vesko {

// Inconsistent input a kernel's contract rejects: Python ValueError.
struct ValueError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// An exhaustive kernel's size limit: vesko.exceptions.SizeViolation.
// The message starts with "SizeViolation: ".
struct SizeViolation : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A number that does not fit the native type a result needs: Python OverflowError.
struct OverflowError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// An allocation that cannot succeed (too large to even try): Python MemoryError,
// always worded "cannot allocate <what>: it needs more memory than is available
// to the process".
struct MemoryError : std::runtime_error {
    explicit MemoryError(const std::string& what)
        : std::runtime_error("cannot allocate " + what + ": it needs more memory than is available to the process") {}
};

// A broken invariant or an index past the end: the internal-error exception.
// Carries where it was detected, for the report on stderr.
struct InternalFault : std::runtime_error {
    explicit InternalFault(const std::string& message,
                           std::source_location where = std::source_location::current())
        : std::runtime_error(message), where(where) {}
    std::source_location where;
};

// "index out of bounds: the len is L but the index is I"
[[noreturn]] inline void throw_index_fault(std::uint64_t len, std::uint64_t index,
                                           std::source_location where = std::source_location::current()) {
    throw InternalFault("index out of bounds: the len is " + std::to_string(len) + " but the index is " +
                            std::to_string(index),
                        where);
}

// a * b as a size, or MemoryError when the product cannot be represented.
inline std::size_t checked_size(std::uint64_t a, std::uint64_t b, const char* what = "result") {
    std::uint64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product) || product > std::numeric_limits<std::size_t>::max() / 16)
        throw MemoryError(what);
    return static_cast<std::size_t>(product);
}


}  // namespace vesko
