// Text-signature lines checked by the compiler. Every declaration that names
// parameters in text (a function's or method's docstring, a constructor's
// parameter list, the field names of a class's pickled state) passes it as one
// of the literal types below, whose constructor reads the text at compile time
// and compares it with the native parameter list it is declared for. A mismatch
// stops the build: the check that fails calls one of the functions in
// `signature_mismatch`, which cannot run at compile time, and the compiler's
// error names it. The runtime parse (parse_signature, arguments.cpp) reads the
// same text once, at registration, and binds calls by it.
#pragma once

#include <cstddef>
#include <string_view>

#include "docstring.hpp"

namespace vesko::py {

// Declared and never defined: each is called only from a compile-time check
// that failed, so its name is the message of the build error.
namespace signature_mismatch {
void text_signature_is_malformed();
void text_signature_does_not_name_its_function();
void docstring_lacks_the_separator_after_the_text_signature();
void method_text_signature_does_not_start_with_self();
void self_in_a_text_signature_that_is_not_a_method();
void default_value_is_not_a_number_or_none();
void required_parameter_after_a_parameter_with_a_default();
void state_field_with_a_default();
void text_signature_and_native_parameter_list_differ_in_length();
}  // namespace signature_mismatch

// Where a parameter list appears, which decides what its text looks like.
enum class SignatureForm {
    function,     // "name(a, b=3)\n--\n\n" then the docstring's body
    method,       // "name($self, a)\n--\n\n" then the docstring's body
    constructor,  // "(a, b)" alone
    state,        // "(a, b)" alone, no defaults
};

namespace text_signature {

constexpr bool is_identifier(std::string_view text) {
    if (text.empty() || (text.front() >= '0' && text.front() <= '9')) return false;
    for (char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

constexpr std::string_view trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// A default is what parse_signature turns into a Python object: None, or an
// optional sign and decimal digits, an int without a point and a float with
// one between digits ("1.0", "-0.5").
constexpr bool is_default_literal(std::string_view text) {
    if (text == "None") return true;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    const std::size_t point = find_char(text, '.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? "0" : text.substr(point + 1);
    if (whole.empty() || fraction.empty()) return false;
    for (std::string_view digits : {whole, fraction})
        for (char c : digits)
            if (c < '0' || c > '9') return false;
    return true;
}

// Checks `text` as a parameter list of form `form` for a native callable of
// `arity` parameters (the instance not counted for a method); returns the
// length of the callable's name, which precedes the '('. Evaluated at compile
// time: a failed check calls a function of signature_mismatch.
consteval std::size_t check(std::string_view text, SignatureForm form, std::size_t arity) {
    const bool named = form == SignatureForm::function || form == SignatureForm::method;
    const std::size_t open = find_char(text, '(');
    const std::size_t close = find_char(text, ')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        signature_mismatch::text_signature_is_malformed();
    if (named) {
        if (!is_identifier(text.substr(0, open))) signature_mismatch::text_signature_is_malformed();
        // The interpreter takes the line as the text signature only when this follows it.
        if (text.substr(close + 1, 5) != "\n--\n\n")
            signature_mismatch::docstring_lacks_the_separator_after_the_text_signature();
    } else if (open != 0 || close + 1 != text.size()) {
        signature_mismatch::text_signature_is_malformed();
    }

    std::string_view parameters = trim(text.substr(open + 1, close - open - 1));
    std::size_t count = 0;
    bool self = false;
    bool seen_default = false;
    while (!parameters.empty()) {
        const std::size_t comma = find_char(parameters, ',');
        const std::string_view parameter = trim(parameters.substr(0, comma));
        parameters = comma == std::string_view::npos ? std::string_view() : parameters.substr(comma + 1);
        if (comma != std::string_view::npos && trim(parameters).empty())
            signature_mismatch::text_signature_is_malformed();  // a trailing comma
        if (parameter == "$self") {
            if (form != SignatureForm::method) signature_mismatch::self_in_a_text_signature_that_is_not_a_method();
            if (self || count > 0) signature_mismatch::method_text_signature_does_not_start_with_self();
            self = true;
            continue;
        }
        if (form == SignatureForm::method && !self) signature_mismatch::method_text_signature_does_not_start_with_self();
        const std::size_t equals = find_char(parameter, '=');
        if (!is_identifier(trim(parameter.substr(0, equals)))) signature_mismatch::text_signature_is_malformed();
        if (equals != std::string_view::npos) {
            if (form == SignatureForm::state) signature_mismatch::state_field_with_a_default();
            if (!is_default_literal(trim(parameter.substr(equals + 1))))
                signature_mismatch::default_value_is_not_a_number_or_none();
            seen_default = true;
        } else if (seen_default) {
            signature_mismatch::required_parameter_after_a_parameter_with_a_default();
        }
        ++count;
    }
    if (form == SignatureForm::method && !self) signature_mismatch::method_text_signature_does_not_start_with_self();
    if (count != arity) signature_mismatch::text_signature_and_native_parameter_list_differ_in_length();
    return named ? open : 0;
}

}  // namespace text_signature

// A parameter list of form `Form` checked against `Arity` native parameters
// where it is written; implicitly made from a string literal.
template <SignatureForm Form, std::size_t Arity>
struct CheckedSignature {
    const char* text;
    std::size_t name_length;  // of the name before '(' (0 for a bare parameter list)

    consteval CheckedSignature(const char* literal)
        : text(literal), name_length(text_signature::check(literal, Form, Arity)) {}
    // A docstring assembled at compile time, which must outlive the declaration.
    template <std::size_t N>
    consteval CheckedSignature(const DocText<N>& doc) : CheckedSignature(doc.text) {}

    std::string_view name() const { return {text, name_length}; }
};

// A function's docstring, starting with "name(a, b=3)\n--\n\n".
template <std::size_t Arity>
using FunctionDoc = CheckedSignature<SignatureForm::function, Arity>;
// A method's docstring, starting with "name($self, a)\n--\n\n"; the method takes its name from it.
template <std::size_t Arity>
using MethodDoc = CheckedSignature<SignatureForm::method, Arity>;
// A constructor's parameter list, "(a, b)".
template <std::size_t Arity>
using ConstructorSignature = CheckedSignature<SignatureForm::constructor, Arity>;
// The names of a class's state fields, "(a, b)".
template <std::size_t Arity>
using StateNames = CheckedSignature<SignatureForm::state, Arity>;

// Whether the docstring `doc` starts with the text signature of `name`.
consteval bool text_signature_names(std::string_view doc, std::string_view name) {
    return doc.size() > name.size() && doc.starts_with(name) && doc[name.size()] == '(';
}

}  // namespace vesko::py
