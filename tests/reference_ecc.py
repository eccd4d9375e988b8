"""Pure-Python reference of the error-correction kernels, written literally from the
contract: the 2**m slot decoder table filled in the bit-reversed enumeration order,
the failure sum one pattern at a time, and patch selection with unbounded ints."""

import numpy as np


def build_surface_code(d):
    """(x_stabilizers, z_stabilizers, logical_x, logical_z, data_qubits) of distance d."""
    x_stabilizers, z_stabilizers = [], []
    for r in range(-1, d):
        for c in range(-1, d):
            corners = [(r, c), (r + 1, c), (r, c + 1), (r + 1, c + 1)]
            support = [row * d + col for row, col in corners if 0 <= row < d and 0 <= col < d]
            even = (r + c) % 2 == 0
            if len(support) == 4:
                (z_stabilizers if even else x_stabilizers).append(support)
            elif len(support) == 2:
                if r == -1 or r == d - 1:
                    if even:
                        z_stabilizers.append(support)
                elif not even:
                    x_stabilizers.append(support)
    return (
        x_stabilizers,
        z_stabilizers,
        list(range(d)),
        [k * d for k in range(d)],
        list(range(d * d)),
    )


def _parity(value):
    return bin(value).count("1") & 1


def decoder_table(n, z_stabilizers):
    """Stabilizer masks and the dict syndrome -> (weight, correction) of present slots."""
    masks = []
    for support in z_stabilizers:
        mask = 0
        for q in support:
            if q >= n:
                raise ValueError(f"stabilizer references data qubit {q} but n_data is {n}")
            mask |= 1 << q
        masks.append(mask)
    slots = {}
    for counter in range(1 << n):
        error = 0
        for j in range(n):
            if (counter >> (n - 1 - j)) & 1:
                error |= 1 << j
        syndrome = 0
        for k, mask in enumerate(masks):
            syndrome |= _parity(error & mask) << k
        weight = bin(error).count("1")
        if syndrome not in slots or slots[syndrome][0] > weight:
            slots[syndrome] = (weight, error)
    return masks, slots


def build_ecc_lookup_table(n, z_stabilizers):
    masks, slots = decoder_table(n, z_stabilizers)
    return [
        ([(s >> k) & 1 for k in range(len(masks))], [(slots[s][1] >> j) & 1 for j in range(n)])
        for s in sorted(slots)
    ]


def c_pow(x, y):
    """The C library's pow on doubles (Python's ** raises on overflow instead)."""
    with np.errstate(all="ignore"):
        return float(np.power(np.float64(x), np.float64(y)))


def logical_failure_probability(n, z_stabilizers, logical_z, p):
    masks, slots = decoder_table(n, z_stabilizers)
    logical = 0
    for q in logical_z:
        if q >= n:
            raise ValueError(f"logical_z references data qubit {q} but n_data is {n}")
        logical |= 1 << q
    weight_probability = [c_pow(1.0 - p, float(n - w)) * c_pow(p, float(w)) for w in range(n + 1)]
    total = 0.0
    for pattern in range(1 << n):
        syndrome = 0
        for k, mask in enumerate(masks):
            syndrome |= _parity(pattern & mask) << k
        correction = slots[syndrome][1] if syndrome in slots else 0
        if _parity((pattern ^ correction) & logical):
            total += weight_probability[bin(pattern).count("1")]
    return total


def select_patches(ranked, budget, distance):
    """(logical_var, distance, start, end) tuples; a block must end at or below 2**64 - 1."""
    cost = distance * distance
    if cost == 0:
        return []
    result, used = [], 0
    for index, _weight in ranked:
        if used + cost > budget or used + cost > 2**64 - 1:
            break
        result.append((index, distance, used, used + cost))
        used += cost
    return result


def remap_circuit(circuit, assignments):
    physical_of = {a.logical_var: a.physical_start for a in assignments}
    return [(name, [physical_of.get(q, q) for q in operands]) for name, operands in circuit]
