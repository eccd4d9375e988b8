"""Pure-Python reference of the cut-circuit reconstruction, over any objects with
the attributes of SubcircuitSampleCounts and SampleCoefficient."""

import unicodedata


def quoted_text(text):
    out = ['"']
    simple = {"\0": "\\0", "\t": "\\t", "\r": "\\r", "\n": "\\n", "\\": "\\\\", '"': '\\"'}
    for ch in text:
        if ch in simple:
            out.append(simple[ch])
        elif ch != " " and (unicodedata.category(ch) in ("Cc", "Cf", "Cs", "Co", "Cn", "Zl", "Zp", "Zs")
                            or unicodedata.combining(ch)):
            out.append("\\u{%x}" % ord(ch))  # combining() approximates Grapheme_Extend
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
