"""Pure-Python reference of the cut-circuit reconstruction, over any objects with
the attributes of SubcircuitSampleCounts and SampleCoefficient."""

import unicodedata


# Other_Grapheme_Extend (Unicode 15.0): with the categories Mn and Me it makes up
# Grapheme_Extend, which unicodedata does not expose. The canonical combining
# class is no substitute: many Mn and all Me characters have class 0.
OTHER_GRAPHEME_EXTEND = frozenset(
    [0x09BE, 0x09D7, 0x0B3E, 0x0B57, 0x0BBE, 0x0BD7, 0x0CC2, 0x0CD5, 0x0CD6, 0x0D3E, 0x0D57, 0x0DCF, 0x0DDF,
     0x1B35, 0x200C, 0x302E, 0x302F, 0xFF9E, 0xFF9F, 0x1133E, 0x11357, 0x114B0, 0x114BD, 0x115AF, 0x11930,
     0x1D165, *range(0x1D16E, 0x1D173), *range(0xE0020, 0xE0080)])


def has_grapheme_extend(ch):
    return unicodedata.category(ch) in ("Mn", "Me") or ord(ch) in OTHER_GRAPHEME_EXTEND


def quoted_text(text):
    """Quoted text; categories come from the interpreter's Unicode database, so a
    character assigned after that database's version reads as unassigned."""
    out = ['"']
    simple = {"\0": "\\0", "\t": "\\t", "\r": "\\r", "\n": "\\n", "\\": "\\\\", '"': '\\"'}
    for ch in text:
        if ch in simple:
            out.append(simple[ch])
        elif ch != " " and (unicodedata.category(ch) in ("Cc", "Cf", "Cs", "Co", "Cn", "Zl", "Zp", "Zs")
                            or has_grapheme_extend(ch)):
            out.append("\\u{%x}" % ord(ch))
        else:
            out.append(ch)
    out.append('"')
    return "".join(out)


def has_odd_parity(bitstring):
    return bitstring.count("1") % 2 == 1


def signed_count_sum(counts):
    total = 0.0
    for bitstring, count in counts.items():
        total += -float(count) if has_odd_parity(bitstring) else float(count)
    return total


def reconstruct_expectation(counts, coefficients, subcircuit_labels):
    if not subcircuit_labels:
        raise ValueError("subcircuit_labels must not be empty")
    index = {}
    for record in counts:
        key = (record.sample_index, record.subcircuit_label)
        if key in index:
            raise ValueError(f"duplicate SubcircuitSampleCounts for sample {record.sample_index}"
                             f" / subcircuit {quoted_text(record.subcircuit_label)}")
        index[key] = record
    for coefficient in coefficients:
        for label in subcircuit_labels:
            if (coefficient.sample_index, label) not in index:
                raise ValueError(f"missing SubcircuitSampleCounts for sample {coefficient.sample_index}"
                                 f" / subcircuit {quoted_text(label)}")
    terms = []
    for coefficient in coefficients:
        product = 1.0
        for label in subcircuit_labels:
            record = index[(coefficient.sample_index, label)]
            if record.shots == 0:
                raise ValueError(f"SubcircuitSampleCounts for sample {record.sample_index}"
                                 f" / subcircuit {quoted_text(record.subcircuit_label)} has shots == 0")
            product = product * (signed_count_sum(record.counts) / float(record.shots))
        terms.append(coefficient.coefficient * product)
    total = -0.0
    for term in terms:
        total += term
    return total
