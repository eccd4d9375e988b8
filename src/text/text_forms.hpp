// Text forms shared by every __repr__: numbers and quoted strings.
// Plain C++20 (no Python.h); results match the pure-Python reference byte for byte.
#pragma once

#include <string>
#include <string_view>

namespace vesko::text {

// Shortest round-trip decimal digits of x, written positionally (never an
// exponent), no fractional part when whole. "NaN", "inf", "-inf", "-0".
std::string float_text(double x);

// Exact value of x rounded half-even to four places, always four digits after
// the point, never an exponent; equals Python's format(x, '.4f') for finite x
// (so -0.00001 -> "-0.0000"). "NaN", "inf", "-inf".
std::string fixed4_text(double x);

// x between double quotes, with \0 \t \r \n \\ \" escaped and every code point
// for which is_escaped_code_point holds written as \u{hex}. Input is UTF-8;
// malformed bytes are read as U+FFFD rather than rejected.
std::string quoted_text(std::string_view utf8);

// True for code points that are not printable (categories Cc Cf Cs Co Cn Zl Zp,
// Zs other than U+0020) or have Grapheme_Extend, per the generated UCD tables.
bool is_escaped_code_point(char32_t cp);

}  // namespace vesko::text
