// Docstrings as function declarations hold them, assembled while the binding
// file compiles: a docstring is copied into a DocText, which the declaration
// keeps in static storage, and a function of the companion module takes the
// docstring of its vesko_core counterpart with only the blocks that differ
// replaced (docstring_with), so that each contract is written once.
#pragma once

#include <cstddef>
#include <string_view>

namespace vesko::py {

// Declared and never defined: each is called only from a compile-time check
// that failed, so its name is the message of the build error.
namespace docstring_mismatch {
void replacement_block_does_not_start_with_a_heading();
void replacement_block_does_not_end_its_last_line();
void replacement_block_names_no_block_of_the_counterpart();
void replacement_block_names_a_heading_the_counterpart_has_twice();
}  // namespace docstring_mismatch

// text.find(c, start), written out for the compile-time checks: GCC 12 cannot
// evaluate string_view::find in a constant expression when the build has
// -fsanitize=undefined (the sanitizer build), since its check of the found
// pointer against null is then not a constant expression.
constexpr std::size_t find_char(std::string_view text, char c, std::size_t start = 0) {
    for (std::size_t at = start; at < text.size(); ++at)
        if (text[at] == c) return at;
    return std::string_view::npos;
}

// A docstring of at most N - 1 characters, NUL-terminated.
template <std::size_t N>
struct DocText {
    char text[N] = {};
    std::size_t size = 0;

    constexpr std::string_view view() const { return {text, size}; }
};

template <std::size_t N>
consteval DocText<N> docstring(const char (&literal)[N]) {
    DocText<N> doc;
    for (std::size_t k = 0; k + 1 < N; ++k) doc.text[k] = literal[k];
    doc.size = N - 1;
    return doc;
}

template <std::size_t N>
consteval DocText<N> docstring(const DocText<N>& doc) {
    return doc;
}

namespace docstring_blocks {

constexpr std::size_t indent(std::string_view line) {
    std::size_t spaces = 0;
    while (spaces < line.size() && line[spaces] == ' ') ++spaces;
    return spaces;
}

constexpr std::string_view line_at(std::string_view text, std::size_t start) {
    const std::size_t end = find_char(text, '\n', start);
    return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

struct Span {
    std::size_t start;
    std::size_t end;
};

// [start, end) of the block whose first line starts with `heading`: that line
// and the lines after it that are blank or indented deeper, less trailing
// blank lines. Calls a function of docstring_mismatch unless exactly one line
// starts with `heading`.
consteval Span find_block(std::string_view text, std::string_view heading) {
    std::size_t start = std::string_view::npos;
    for (std::size_t at = 0; at != std::string_view::npos;) {
        if (text.substr(at).starts_with(heading)) {
            if (start != std::string_view::npos)
                docstring_mismatch::replacement_block_names_a_heading_the_counterpart_has_twice();
            start = at;
        }
        const std::size_t newline = find_char(text, '\n', at);
        at = newline == std::string_view::npos ? newline : newline + 1;
    }
    if (start == std::string_view::npos) docstring_mismatch::replacement_block_names_no_block_of_the_counterpart();
    const std::size_t depth = indent(heading);
    std::size_t end = find_char(text, '\n', start);
    end = end == std::string_view::npos ? text.size() : end + 1;
    std::size_t kept = end;  // past the last line that is not blank
    while (end < text.size()) {
        const std::string_view line = line_at(text, end);
        const bool blank = indent(line) == line.size();
        if (!blank && indent(line) <= depth) break;
        end += line.size() + (end + line.size() < text.size() ? 1 : 0);
        if (!blank) kept = end;
    }
    return {start, kept};
}

// The heading a replacement block names: its first line up to and including
// the first ':' ("Returns:", "    MemoryError:").
consteval std::string_view heading_of(std::string_view block) {
    const std::string_view first = line_at(block, 0);
    const std::size_t colon = find_char(first, ':');
    if (colon == std::string_view::npos || indent(first) == colon)
        docstring_mismatch::replacement_block_does_not_start_with_a_heading();
    if (block.empty() || block.back() != '\n') docstring_mismatch::replacement_block_does_not_end_its_last_line();
    return first.substr(0, colon + 1);
}

// Puts `block` in place of the block of `doc` with the same heading.
template <std::size_t M>
consteval void replace_block(DocText<M>& doc, std::string_view block) {
    const Span span = find_block(doc.view(), heading_of(block));
    const std::size_t tail_size = doc.size - span.end;
    char tail[M] = {};
    for (std::size_t k = 0; k < tail_size; ++k) tail[k] = doc.text[span.end + k];
    for (std::size_t k = 0; k < block.size(); ++k) doc.text[span.start + k] = block[k];
    for (std::size_t k = 0; k < tail_size; ++k) doc.text[span.start + block.size() + k] = tail[k];
    const std::size_t size = span.start + block.size() + tail_size;
    for (std::size_t k = size; k < doc.size; ++k) doc.text[k] = '\0';
    doc.size = size;
}

}  // namespace docstring_blocks

// The docstring `counterpart` with each of `blocks` in place of the block of
// the same heading: a block starts with a line whose text up to its first ':'
// names it ("Returns:" a section, "    MemoryError:" an entry of one) and runs
// over the lines after it that are blank or indented deeper, less trailing
// blank lines. Each replacement ends its last line; a heading the counterpart
// lacks, or has twice, stops the build. Replacing never needs more room than
// the texts given take together.
template <std::size_t N, std::size_t... B>
consteval DocText<(N + ... + B)> docstring_with(const char (&counterpart)[N], const char (&... blocks)[B]) {
    DocText<(N + ... + B)> doc;
    for (std::size_t k = 0; k + 1 < N; ++k) doc.text[k] = counterpart[k];
    doc.size = N - 1;
    (docstring_blocks::replace_block(doc, std::string_view(blocks, B - 1)), ...);
    return doc;
}

}  // namespace vesko::py
