// The binding layer's non-template half: every conversion and binding message
// is worded here, and every C++ failure becomes its Python exception here.
#include "binding.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vesko::py {

// ---------------------------------------------------------------------------
// Errors

void throw_error_already_set() {
    // Ref::steal comes here for every null result, including from calls that failed silently. The
    // fallback keeps the rule that an ErrorAlreadySet in flight has a Python exception pending
    // behind it.
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "error return without exception set");
    throw ErrorAlreadySet{};
}

namespace {

// str(exception) as a new str, kept as code points so that text UTF-8 cannot
// encode (lone surrogates) reaches the new message unchanged; null with
// MemoryError set when memory ran out, which is then the call's error.
PyObject* exception_text(PyObject* exception) {
    if (!exception) return PyUnicode_FromString("<no error>");
    PyObject* text = PyObject_Str(exception);
    // A null text with MemoryError pending goes back as is. Any other failure of the object's own
    // __str__ is dropped on the next line, so that it cannot replace the error being reported.
    if (text || PyErr_ExceptionMatches(PyExc_MemoryError)) return text;
    PyErr_Clear();
    return PyUnicode_FromString("<unprintable error>");
}

// Fetches the pending exception, normalised.
struct FetchedError {
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;
    FetchedError() {
        // Fetching clears the error indicator, so Python calls may follow while the exception is
        // held here. Normalising makes value a real instance, which the traceback and a __cause__
        // need to be attached to.
        PyErr_Fetch(&type, &value, &traceback);
        PyErr_NormalizeException(&type, &value, &traceback);
        if (traceback && value) PyException_SetTraceback(value, traceback);
    }
    ~FetchedError() {
        Py_XDECREF(type);
        Py_XDECREF(value);
        Py_XDECREF(traceback);
    }
    // PyErr_Restore takes over all three references, so the members are nulled to keep the
    // destructor from releasing them a second time.
    void restore() {
        PyErr_Restore(type, value, traceback);
        type = value = traceback = nullptr;
    }
};

// Raises `type(message)` (message a str, stolen; null when making it failed)
// with `cause` (borrowed, may be null) as __cause__.
void raise_with_cause(PyObject* type, PyObject* message, PyObject* cause) {
    if (!message) return;
    PyErr_SetObject(type, message);
    Py_DECREF(message);
    if (!cause) return;
    // PyErr_SetObject leaves the exception pending, out of reach; it is fetched back as an
    // instance to receive the cause, then made pending again. PyException_SetCause steals its
    // argument, hence the extra reference on the borrowed cause.
    FetchedError raised;
    Py_INCREF(cause);
    PyException_SetCause(raised.value, cause);
    raised.restore();
}

// The class defined by the support module `_vesko_core`, whose qualified name
// resolves in any process, so that the exception pickles (a worker's fault
// reaches its parent); null with no error set when that module cannot supply
// it, and null with MemoryError set when memory ran out while it was fetched
// (the module may well supply it on the next fault).
PyObject* support_internal_error_class() {
    PyObject* module = PyImport_ImportModule("_vesko_core");
    PyObject* candidate = module ? PyObject_GetAttrString(module, "InternalError") : nullptr;
    Py_XDECREF(module);
    // An answer of -1 (the subclass test itself failed) counts as unusable, just like 0. The
    // reference to a good candidate passes to the caller.
    if (candidate && PyType_Check(candidate) && PyObject_IsSubclass(candidate, PyExc_BaseException) == 1)
        return candidate;
    Py_XDECREF(candidate);
    if (!PyErr_ExceptionMatches(PyExc_MemoryError)) PyErr_Clear();
    return nullptr;
}

// Fetched (or, failing that, made here) on the first fault and kept for the
// rest of the process; null with the error set when memory ran out, so that a
// later fault fetches it again.
PyObject* internal_error_class() {
    static PyObject* type = nullptr;
    if (!type) type = support_internal_error_class();
    if (!type && !PyErr_Occurred())
        type = PyErr_NewExceptionWithDoc(
            "vesko_core.InternalError",
            "An internal fault of a native kernel (a broken invariant or an index out of range).\n\n"
            "Derives from Exception, so that worker pools hand it back to their caller.",
            PyExc_Exception, nullptr);
    return type;
}

// Writes the fault to stderr before raising, because the source location appears only there: the
// Python exception carries just the text. A null file means the location is unknown, and a null or
// empty message gets a fixed text.
void raise_internal_error(const char* message, const char* file, unsigned line) {
    const char* text = message && *message ? message : "internal fault without a message";
    if (file)
        PySys_FormatStderr("vesko_core: internal fault at %s:%u: %s\n", file, line, text);
    else
        PySys_FormatStderr("vesko_core: internal fault: %s\n", text);
    PyObject* type = internal_error_class();
    if (!type) return;  // the creation error is already set
    PyErr_SetString(type, text);
}

// Imports the class on the first violation and keeps it in a static. It is stored only once it has
// proved to be a class, so a failed import is tried again on the next violation.
void raise_size_violation(const char* message) {
    static PyObject* size_violation = nullptr;
    if (!size_violation) {
        PyObject* module = PyImport_ImportModule("vesko.exceptions");
        PyObject* candidate = module ? PyObject_GetAttrString(module, "SizeViolation") : nullptr;
        Py_XDECREF(module);
        // The TypeError set here is not the final error: with candidate null, the code below
        // fetches it and makes it the __cause__ of an ImportError.
        if (candidate && !PyType_Check(candidate)) {
            Py_DECREF(candidate);
            candidate = nullptr;
            PyErr_SetString(PyExc_TypeError, "vesko.exceptions.SizeViolation is not a class");
        }
        // Running out of memory is the call's MemoryError, not a failure to
        // import; nothing is stored, so the next violation fetches the class.
        if (!candidate && PyErr_ExceptionMatches(PyExc_MemoryError)) return;
        if (!candidate) {
            FetchedError failure;
            PyObject* text = exception_text(failure.value);
            raise_with_cause(PyExc_ImportError,
                             text ? PyUnicode_FromFormat("failed to import exception vesko.exceptions.SizeViolation: %U",
                                                         text)
                                  : nullptr,
                             failure.value);
            Py_XDECREF(text);
            return;
        }
        size_violation = candidate;
    }
    // Tested on each call, after the class was stored: a class that is not an exception stays
    // cached and gives this TypeError every time. A negative result means the test raised, and
    // that error is left pending.
    int derives = PyObject_IsSubclass(size_violation, PyExc_BaseException);
    if (derives < 0) return;
    if (!derives) {
        PyErr_SetString(PyExc_TypeError, "exceptions must derive from BaseException");
        return;
    }
    PyObject* text = PyUnicode_FromString(message);
    if (!text) return;
    PyErr_SetObject(size_violation, text);
    Py_DECREF(text);
}

// A nonzero result means a signal handler raised. Its exception stays pending, and the Interrupted
// branch of translate_handled_exception relies on finding it there.
bool python_signal_raised(void*) { return PyErr_CheckSignals() != 0; }

}  // namespace

InterruptCheck python_signal_check() { return InterruptCheck{&python_signal_raised, nullptr}; }

namespace {

// Sets the Python exception for the exception being handled; may itself throw
// (std::bad_alloc while building a message).
void translate_handled_exception() {
    // Rethrows the exception in flight so that the catch clauses can sort it by type, which
    // requires an active handler in the caller. Clauses are tried in order: std::exception must
    // come after std::bad_alloc and std::length_error, or running out of memory would be reported
    // as an internal fault.
    try {
        throw;
    } catch (const ErrorAlreadySet&) {
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "error return without exception set");
    } catch (const vesko::Interrupted&) {
        // The signal handler's exception (KeyboardInterrupt for Ctrl-C) is set.
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "call interrupted without an exception set");
    } catch (const vesko::ValueError& e) {
        PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const vesko::SizeViolation& e) {
        raise_size_violation(e.what());
    } catch (const vesko::OverflowError& e) {
        PyErr_SetString(PyExc_OverflowError, e.what());
    } catch (const vesko::MemoryError& e) {
        PyErr_SetString(PyExc_MemoryError, e.what());
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    } catch (const std::length_error&) {
        // Standard containers throw this when asked for more than their max_size, so a size too
        // large to allocate is reported as MemoryError too.
        PyErr_NoMemory();
    } catch (const vesko::InternalFault& e) {
        raise_internal_error(e.what(), e.where.file_name(), e.where.line());
    } catch (const std::exception& e) {
        raise_internal_error(e.what(), nullptr, 0);
    } catch (...) {
        raise_internal_error(nullptr, nullptr, 0);
    }
}

}  // namespace

void translate_current_exception() noexcept {
    // The function is noexcept, so an exception thrown while translating has to be caught here;
    // escaping would terminate the process.
    try {
        translate_handled_exception();
    } catch (...) {
        // Only memory can fail while a message is built.
        PyErr_NoMemory();
    }
}

void throw_type_mismatch(PyObject* object, const char* target) {
    // Names the object's type, not its value: passing 3 where Converter<std::string> expects text
    // gives "'int' object cannot be converted to 'PyString'".
    PyObject* qualname = PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(object)), "__qualname__");
    if (!qualname) throw_error_already_set();
    PyErr_Format(PyExc_TypeError, "'%U' object cannot be converted to '%s'", qualname, target);
    Py_DECREF(qualname);
    throw ErrorAlreadySet{};
}

void prefix_type_error(const char* name) {
    // Only TypeErrors get the argument's name. A ValueError for a wrong tuple length or an
    // OverflowError for a number out of range stays as raised, and convert_argument rethrows in
    // either case.
    if (!PyErr_ExceptionMatches(PyExc_TypeError)) return;
    FetchedError failure;
    if (failure.type != PyExc_TypeError) {  // a subclass passes through unchanged
        failure.restore();
        return;
    }
    // The rewritten error is a new exception, so the old one's __cause__ would be lost unless
    // carried over. This is an owned reference or null; each path below has to hand it on or
    // release it.
    PyObject* cause = failure.value ? PyException_GetCause(failure.value) : nullptr;
    PyObject* text = exception_text(failure.value);
    if (!text) {
        Py_XDECREF(cause);
        return;
    }
    // For a parameter named a that was given 3 instead of text, the result reads "argument 'a':
    // 'int' object cannot be converted to 'PyString'".
    PyErr_Format(PyExc_TypeError, "argument '%s': %U", name, text);
    Py_DECREF(text);
    if (cause) {
        FetchedError raised;
        PyException_SetCause(raised.value, cause);  // steals
        raised.restore();
    }
}

// ---------------------------------------------------------------------------
// Scalars and text

std::uint64_t Converter<std::uint64_t>::from_py(PyObject* object) {
    Ref index = Ref::borrow(object);
    // PyLong_AsUnsignedLongLong accepts only int objects, so other types go through __index__
    // first. A float has none and is refused with TypeError instead of being truncated; steal
    // throws on the null result.
    if (!PyLong_Check(object)) index = Ref::steal(PyNumber_Index(object));
    unsigned long long value = PyLong_AsUnsignedLongLong(index.get());
    // The error marker is also the valid value 2**64 - 1, so only a pending exception tells the
    // two apart. Negative numbers and those from 2**64 up arrive here with OverflowError set.
    if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) throw ErrorAlreadySet{};
    return value;
}

PyObject* Converter<std::uint64_t>::to_py(std::uint64_t value) {
    PyObject* result = PyLong_FromUnsignedLongLong(value);
    if (!result) throw ErrorAlreadySet{};
    return result;
}

PyObject* Converter<std::int64_t>::to_py(std::int64_t value) {
    PyObject* result = PyLong_FromLongLong(value);
    if (!result) throw ErrorAlreadySet{};
    return result;
}

Bit Converter<Bit>::from_py(PyObject* object) {
    Ref index = Ref::steal(PyNumber_Index(object));
    long value = PyLong_AsLong(index.get());
    // A genuine -1 passes this test, with no exception pending, and is refused by the range check
    // below. So -1 and 256 both get the message there, while 0 and 255 are accepted.
    if (value == -1 && PyErr_Occurred()) throw ErrorAlreadySet{};
    if (value < 0 || value > 255) {
        PyErr_SetString(PyExc_OverflowError, "out of range integral type conversion attempted");
        throw ErrorAlreadySet{};
    }
    return static_cast<Bit>(value);
}

PyObject* Converter<Bit>::to_py(Bit value) {
    PyObject* result = PyLong_FromLong(value);
    if (!result) throw ErrorAlreadySet{};
    return result;
}

double Converter<double>::from_py(PyObject* object) {
    double value = PyFloat_AsDouble(object);
    // -1.0 is an ordinary float as well as the error marker, so the pending exception decides.
    if (value == -1.0 && PyErr_Occurred()) throw ErrorAlreadySet{};
    return value;
}

PyObject* Converter<double>::to_py(double value) {
    PyObject* result = PyFloat_FromDouble(value);
    if (!result) throw ErrorAlreadySet{};
    return result;
}

std::string Converter<std::string>::from_py(PyObject* object) {
    if (!PyUnicode_Check(object)) throw_type_mismatch(object, "PyString");
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(object, &size);
    // The encoding fails for text that UTF-8 cannot express, such as a lone surrogate. Otherwise
    // the buffer belongs to the str object, and the return below copies it by length, which keeps
    // embedded NUL characters.
    if (!data) throw ErrorAlreadySet{};
    return std::string(data, static_cast<std::size_t>(size));
}

PyObject* Converter<std::string>::to_py(std::string_view value) {
    // The length is passed explicitly because a string_view need not end in NUL. Bytes that are
    // not valid UTF-8 make this fail with UnicodeDecodeError.
    PyObject* result = PyUnicode_FromStringAndSize(value.data(), static_cast<Py_ssize_t>(value.size()));
    if (!result) throw ErrorAlreadySet{};
    return result;
}

// ---------------------------------------------------------------------------
// Containers

// A reported length is only a hint: objects other than exact lists and tuples
// may lie, so their hint is bounded and the array grows if they yield more.
constexpr std::size_t untrusted_capacity_limit = 4096;

// Keeps only a borrowed pointer, so the caller must hold the object for as long as it reads. Exact
// lists are read by index; everything else, list subclasses included, goes through an iterator.
SequenceReader::SequenceReader(PyObject* object) : object_(object) {
    // A str passes PySequence_Check and would be read as a sequence of one-character strings, so
    // it is refused first.
    if (PyUnicode_Check(object)) {
        PyErr_SetString(PyExc_TypeError, "a str is not accepted where a sequence is expected");
        throw ErrorAlreadySet{};
    }
    if (!PySequence_Check(object)) throw_type_mismatch(object, "Sequence");
    if (PyList_CheckExact(object)) {
        is_list_ = true;
        hint_ = static_cast<std::size_t>(PyList_Size(object));
        return;
    }
    Py_ssize_t length = PyObject_Size(object);
    // A failing __len__ does not fail the conversion, since the length only sizes the reservation;
    // iteration decides what is read.
    if (length < 0) {
        PyErr_Clear();
        length = 0;
    }
    // An exact tuple of 1,000,000 items gets its full length as the hint, while another type that
    // claims 1,000,000 gets 4096 and cannot cause a huge allocation by its claim alone.
    hint_ = PyTuple_CheckExact(object) ? static_cast<std::size_t>(length)
                                       : std::min(static_cast<std::size_t>(length), untrusted_capacity_limit);
    iterator_ = Ref::steal(PyObject_GetIter(object));
}

Ref SequenceReader::next() {
    if (is_list_) {
        // Same items as iteration would yield, even if conversion shrinks the list.
        if (list_position_ >= PyList_Size(object_)) return Ref();
        // PyList_GetItem returns a borrowed reference. Taking an own one keeps the item alive even
        // if its conversion runs Python code that removes it from the list.
        return Ref::borrow(PyList_GetItem(object_, list_position_++));
    }
    PyObject* item = PyIter_Next(iterator_.get());
    // PyIter_Next returns null both at the end and on failure; only the pending exception
    // separates them.
    if (!item && PyErr_Occurred()) throw ErrorAlreadySet{};
    return item ? Ref::steal(item) : Ref();
}

PyObject* new_list(std::size_t size) {
    // The slots of a list made with a size start out null, so the caller has to fill each one with
    // list_set before Python code sees the list. Releasing it half filled is allowed.
    PyObject* list = PyList_New(static_cast<Py_ssize_t>(size));
    if (!list) throw ErrorAlreadySet{};
    return list;
}

void list_set(PyObject* list, std::size_t index, PyObject* item) {
    // PyList_SetItem takes over the item even when it fails, so there is nothing to release before
    // throwing.
    if (PyList_SetItem(list, static_cast<Py_ssize_t>(index), item) < 0) throw ErrorAlreadySet{};
}

PyObject* new_tuple(std::size_t size) {
    PyObject* tuple = PyTuple_New(static_cast<Py_ssize_t>(size));
    if (!tuple) throw ErrorAlreadySet{};
    return tuple;
}

void tuple_set(PyObject* tuple, std::size_t index, PyObject* item) {
    if (PyTuple_SetItem(tuple, static_cast<Py_ssize_t>(index), item) < 0) throw ErrorAlreadySet{};
}

PyObject* new_atomic_pair(PyObject* first, PyObject* second) {
    // Both arguments are owned before anything can fail. If the tuple cannot be allocated, the
    // Refs release them.
    Ref owned_first = Ref::steal(first);
    Ref owned_second = Ref::steal(second);
    PyObject* pair = PyTuple_New(2);
    if (!pair) throw ErrorAlreadySet{};
    PyTuple_SetItem(pair, 0, owned_first.release());  // cannot fail: a new 2-tuple
    PyTuple_SetItem(pair, 1, owned_second.release());
    PyObject_GC_UnTrack(pair);
    return pair;
}

// The caller must supply 2 * count doubles: k = 1 reads parts[2] and parts[3]. The pause is
// declared before the list so that, on an exception, the partial list is released before the
// collector is turned on again.
PyObject* complex_pairs_to_list(const double* parts, std::size_t count) {
    CollectorPause pause;
    Ref list = Ref::steal(new_list(count));
    InterruptPoints points(result_objects_per_poll);
    for (std::size_t k = 0; k < count; ++k) {
        // Each pair adds 4 to the count, so with result_objects_per_poll at 32768 a poll falls due
        // about every 8192 pairs.
        points.add(4);
        PyObject* real = PyFloat_FromDouble(parts[2 * k]);
        if (!real) throw ErrorAlreadySet{};
        PyObject* imag = PyFloat_FromDouble(parts[2 * k + 1]);
        if (!imag) {
            // Nothing else owns real yet, so it is released by hand; from new_atomic_pair on, both
            // floats have an owner.
            Py_DECREF(real);
            throw ErrorAlreadySet{};
        }
        // Cannot fail: a new list and an index in range.
        PyList_SetItem(list.get(), static_cast<Py_ssize_t>(k), new_atomic_pair(real, imag));
    }
    return list.release();
}

void check_tuple(PyObject* object, std::size_t length) {
    // Subclasses of tuple pass, but a list of the right length does not. A wrong type is a
    // TypeError and a wrong length a ValueError.
    if (!PyTuple_Check(object)) throw_type_mismatch(object, "PyTuple");
    Py_ssize_t actual = PyTuple_Size(object);
    if (static_cast<std::size_t>(actual) != length) {
        PyErr_Format(PyExc_ValueError, "expected tuple of length %zu, but got tuple of length %zd", length, actual);
        throw ErrorAlreadySet{};
    }
}

PyObject* tuple_item(PyObject* tuple, std::size_t index) {
    PyObject* item = PyTuple_GetItem(tuple, static_cast<Py_ssize_t>(index));
    if (!item) throw ErrorAlreadySet{};
    return item;
}

DictReader::DictReader(PyObject* object) : dict_(object) {
    if (!PyDict_Check(object)) throw_type_mismatch(object, "PyDict");
    // Takes a snapshot of (key, value) tuples, which keeps each entry alive and the indexes stable
    // even if a conversion changes the dict. The dict itself is only borrowed, and is consulted
    // afterwards to detect such a change.
    items_ = Ref::steal(PyDict_Items(object));
    size_ = static_cast<std::size_t>(PyList_Size(items_.get()));
}

Ref DictReader::item(std::size_t index) {
    PyObject* pair = PyList_GetItem(items_.get(), static_cast<Py_ssize_t>(index));
    if (!pair) throw ErrorAlreadySet{};
    return Ref::borrow(pair);
}

void DictReader::check_unchanged(PyObject* key) {
    // Runs after each visit, since converting a value can run Python code that alters the dict.
    // The lookup that follows can itself run a key's __eq__, so a negative answer is passed on as
    // the error it raised.
    if (static_cast<std::size_t>(PyDict_Size(dict_)) != size_)
        throw vesko::InternalFault("dictionary changed size during iteration");
    int present = PyDict_Contains(dict_, key);
    if (present < 0) throw ErrorAlreadySet{};
    if (!present) throw vesko::InternalFault("dictionary keys changed during iteration");
}

// After the last entry: the dict still holds the same key objects in the same
// order, so a key deleted and another added (same size) during an earlier
// conversion is caught as well.
void DictReader::check_keys_unchanged() {
    Py_ssize_t position = 0;
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    for (std::size_t k = 0; k < size_; ++k) {
        // Keys are compared by identity. With keys a, b, c, replacing a by d while b is converted
        // keeps the size at 3 and b present, so check_unchanged passes; here the dict yields b
        // where the snapshot has a.
        if (!PyDict_Next(dict_, &position, &key, &value) || key != tuple_item(item(k).get(), 0))
            throw vesko::InternalFault("dictionary keys changed during iteration");
    }
}

PyObject* new_dict() {
    PyObject* dict = PyDict_New();
    if (!dict) throw ErrorAlreadySet{};
    return dict;
}

void dict_set(PyObject* dict, PyObject* key, PyObject* value) {
    // PyDict_SetItem takes references of its own, unlike the list and tuple setters, so these Refs
    // drop the caller's on success and failure alike.
    Ref owned_key = Ref::steal(key);
    Ref owned_value = Ref::steal(value);
    if (PyDict_SetItem(dict, key, value) < 0) throw ErrorAlreadySet{};
}

// ---------------------------------------------------------------------------
// Argument binding

namespace {

std::string_view trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

std::string quoted_list(const std::vector<std::string>& names) {
    std::string result;
    for (std::size_t k = 0; k < names.size(); ++k) {
        // Gives 'a' and 'b' for two names, and 'a', 'b', and 'c' for three.
        if (k > 0) result += names.size() == 2 ? " and " : (k + 1 == names.size() ? ", and " : ", ");
        result += "'" + names[k] + "'";
    }
    return result;
}

[[noreturn]] void throw_binding_error(const std::string& message) {
    PyErr_SetString(PyExc_TypeError, message.c_str());
    throw ErrorAlreadySet{};
}

}  // namespace

Signature parse_signature(std::string callable, std::string_view text_signature) {
    Signature signature;
    signature.callable = std::move(callable);
    // Reads from the first opening to the first closing parenthesis and ignores the rest of the
    // docstring, so a default must not contain a parenthesis or a comma. "f(a, b=3)" yields the
    // names a and b, the defaults null and 3, and required = 1.
    std::size_t open = text_signature.find('(');
    std::size_t close = text_signature.find(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        throw vesko::InternalFault("malformed text signature: " + std::string(text_signature));
    std::string_view parameters = text_signature.substr(open + 1, close - open - 1);
    while (!parameters.empty()) {
        std::size_t comma = parameters.find(',');
        std::string_view parameter = trim(parameters.substr(0, comma));
        parameters = comma == std::string_view::npos ? std::string_view() : parameters.substr(comma + 1);
        if (parameter.empty() || parameter == "$self") continue;
        std::size_t equals = parameter.find('=');
        signature.names.emplace_back(trim(parameter.substr(0, equals)));
        PyObject* default_value = nullptr;
        if (equals != std::string_view::npos) {
            std::string literal(trim(parameter.substr(equals + 1)));
            // Defaults can only be decimal integers; any other literal raises ValueError while the
            // signature is being declared.
            default_value = PyLong_FromString(literal.c_str(), nullptr, 10);
            if (!default_value) throw ErrorAlreadySet{};
        } else {
            ++signature.required;
        }
        signature.defaults.push_back(default_value);  // kept for the life of the process
    }
    return signature;
}

// Both output arrays need room for every parameter; the callers size theirs one larger, which also
// keeps them valid with no parameters. Positional values are borrowed from args, which outlives
// the call, so only keyword values are put in held.
void bind_arguments(const Signature& signature, PyObject* args, PyObject* kwargs, PyObject** bound, Ref* held) {
    const std::size_t count = signature.names.size();
    const std::size_t given = args ? static_cast<std::size_t>(PyTuple_Size(args)) : 0;
    if (given > count) {
        std::string message = signature.callable + " takes ";
        if (signature.required == count)
            message += std::to_string(count);
        else
            message += "from " + std::to_string(signature.required) + " to " + std::to_string(count);
        // With one of two parameters required and three values given: "f() takes from 1 to 2
        // positional arguments but 3 were given".
        message += " positional arguments but " + std::to_string(given) + (given == 1 ? " was" : " were") + " given";
        throw_binding_error(message);
    }
    // Null marks a parameter that has no value yet; the duplicate check and the filling in of
    // defaults below both depend on it.
    for (std::size_t k = 0; k < count; ++k) bound[k] = k < given ? PyTuple_GetItem(args, static_cast<Py_ssize_t>(k)) : nullptr;
    if (kwargs) {
        Py_ssize_t position = 0;
        PyObject* key = nullptr;
        PyObject* value = nullptr;
        while (PyDict_Next(kwargs, &position, &key, &value)) {
            if (!PyUnicode_Check(key)) throw_binding_error(signature.callable + " keywords must be strings");
            // Compared as code points and named in the message as the object
            // itself, so a keyword that UTF-8 cannot encode (a lone surrogate) is
            // refused like any other unknown keyword. Parameter names are ASCII.
            auto found = std::find_if(signature.names.begin(), signature.names.end(), [&](const std::string& name) {
                return PyUnicode_CompareWithASCIIString(key, name.c_str()) == 0;
            });
            if (found == signature.names.end()) {
                PyErr_Format(PyExc_TypeError, "%s got an unexpected keyword argument '%U'",
                             signature.callable.c_str(), key);
                throw ErrorAlreadySet{};
            }
            std::size_t index = static_cast<std::size_t>(found - signature.names.begin());
            // The slot is already filled when a positional argument covered the same parameter, as
            // in f(1, a=2) where a comes first.
            if (bound[index])
                throw_binding_error(signature.callable + " got multiple values for argument '" + *found + "'");
            bound[index] = value;
            held[index] = Ref::borrow(value);
        }
    }
    std::vector<std::string> missing;
    for (std::size_t k = 0; k < count; ++k) {
        // Missing names are collected over the whole loop, so one error lists them all.
        if (bound[k]) continue;
        if (signature.defaults[k])
            bound[k] = signature.defaults[k];
        else
            missing.push_back(signature.names[k]);
    }
    if (!missing.empty())
        throw_binding_error(signature.callable + " missing " + std::to_string(missing.size()) +
                            " required positional " + (missing.size() == 1 ? "argument" : "arguments") + ": " +
                            quoted_list(missing));
}

// ---------------------------------------------------------------------------
// Classes

void acquire_shared(InstanceHeader* header) {
    // Throws before touching the count. The SharedBorrow under construction then never runs its
    // destructor, so a refused borrow leaves the count balanced.
    if (header->borrow < 0) {
        PyErr_SetString(PyExc_RuntimeError, "Already mutably borrowed");
        throw ErrorAlreadySet{};
    }
    ++header->borrow;
}

void acquire_exclusive(InstanceHeader* header) {
    // One shared borrow is enough to refuse. set_attribute holds the exclusive state while it
    // converts the new value, so Python code run by that conversion cannot read the same instance:
    // it gets "Already mutably borrowed".
    if (header->borrow != 0) {
        PyErr_SetString(PyExc_RuntimeError, "Already borrowed");
        throw ErrorAlreadySet{};
    }
    header->borrow = -1;
}

// Only the header is ready on return. The caller must construct the record in place before the
// object can be released, because dealloc_instance runs the record's destructor unconditionally.
PyObject* allocate_instance(PyTypeObject* type) {
    auto alloc = reinterpret_cast<allocfunc>(PyType_GetSlot(type, Py_tp_alloc));
    PyObject* object = alloc(type, 0);
    if (!object) throw ErrorAlreadySet{};
    reinterpret_cast<InstanceHeader*>(object)->borrow = 0;
    return object;
}

void check_instance(PyObject* object, PyTypeObject* type) {
    if (Py_TYPE(object) == type || PyObject_TypeCheck(object, type)) return;
    PyObject* name = PyObject_GetAttrString(reinterpret_cast<PyObject*>(type), "__name__");
    if (!name) throw ErrorAlreadySet{};
    // data points into the buffer of this str, so the reference has to last until
    // throw_type_mismatch has formatted its message.
    Ref owned = Ref::steal(name);
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(name, &size);
    if (!data) throw ErrorAlreadySet{};
    throw_type_mismatch(object, data);
}

// Installed directly as the type's tp_new, without guarded around it, so it reports failure by
// returning null and must not throw.
PyObject* no_constructor(PyTypeObject* type, PyObject*, PyObject*) {
    PyObject* name = PyObject_GetAttrString(reinterpret_cast<PyObject*>(type), "__name__");
    if (!name) return nullptr;
    PyErr_Format(PyExc_TypeError, "No constructor defined for %U", name);
    Py_DECREF(name);
    return nullptr;
}

PyTypeObject* create_class(ClassDescription& description) {
    // Type objects keep pointers into their description (name, attribute and
    // method tables) for the life of the process, so it is kept too.
    auto* kept = new ClassDescription(std::move(description));
    kept->full_name = "builtins." + kept->name;
    std::vector<PyType_Slot> slots;
    slots.push_back({Py_tp_dealloc, reinterpret_cast<void*>(kept->dealloc)});
    slots.push_back({Py_tp_new, reinterpret_cast<void*>(kept->constructor)});
    if (!kept->doc.empty()) slots.push_back({Py_tp_doc, const_cast<char*>(kept->doc.c_str())});
    if (kept->repr) slots.push_back({Py_tp_repr, reinterpret_cast<void*>(kept->repr)});
    if (!kept->getsets.empty()) {
        // The interpreter finds the end of the table by this empty entry. It is appended before
        // data() is taken because push_back may move the array; the method table below follows the
        // same order.
        kept->getsets.push_back(PyGetSetDef{nullptr, nullptr, nullptr, nullptr, nullptr});
        slots.push_back({Py_tp_getset, kept->getsets.data()});
    }
    if (!kept->methods.empty()) {
        kept->methods.push_back(PyMethodDef{nullptr, nullptr, 0, nullptr});
        slots.push_back({Py_tp_methods, kept->methods.data()});
    }
    // Ends the slot list. The vector can be local, since PyType_FromSpec reads the slots only
    // during the call, whereas the tables they point to belong to kept.
    slots.push_back({0, nullptr});
    PyType_Spec type_spec{kept->full_name.c_str(), static_cast<int>(kept->instance_size), 0,
                          Py_TPFLAGS_DEFAULT, slots.data()};
    PyObject* type = PyType_FromSpec(&type_spec);
    if (!type) {
        // Takes the original error out of the indicator first, so that the message can be built
        // and the error then attached as __cause__. The null return tells class_type to throw, and
        // its static stays null for another try.
        FetchedError failure;
        raise_with_cause(PyExc_RuntimeError,
                         PyUnicode_FromFormat("An error occurred while initializing class %s", kept->name.c_str()),
                         failure.value);
        return nullptr;
    }
    return reinterpret_cast<PyTypeObject*>(type);
}

}  // namespace vesko::py
