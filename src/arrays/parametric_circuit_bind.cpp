// Parametric circuits in the array module: Parameter, the placeholder a gate
// list may hold where a number goes, and ParametricCircuit, the gate list
// compiled once and run for one parameter vector or a batch of them, with
// their arguments read from numpy arrays and their results written into them.
#include <bit>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "../runtime/errors.hpp"
#include "../sim/parametric_circuit.hpp"
#include "../text/text_forms.hpp"
#include "registry.hpp"

namespace vesko::py {

// A gate parameter: a Parameter instance stands for its placeholder, anything
// else converts as a float (and is refused as run_statevector refuses it).
template <>
struct Converter<GateParameter> {
    // The test is for the exact type, so an instance of another type, even a derived one, goes to
    // the float converter and gets that converter's result or error. With a placeholder set, value
    // is filled with 0.0 and carries no meaning; readers must look at placeholder first, as to_py
    // does.
    static GateParameter from_py(PyObject* object) {
        if (Py_TYPE(object) == class_type<Parameter>()) return {0.0, Converter<Parameter>::from_py(object)};
        return {Converter<double>::from_py(object), std::nullopt};
    }
    // The inverse of from_py: a placeholder goes back out as a Parameter object and a plain number
    // as a float. Testing value instead of placeholder would turn a Parameter into the filler 0.0.
    static PyObject* to_py(const GateParameter& param) {
        return param.placeholder ? Converter<Parameter>::to_py(*param.placeholder) : Converter<double>::to_py(param.value);
    }
};

// A 3-tuple (gate_name, qubit_indices, params), as run_statevector takes it.
template <>
struct Converter<ParametricInstruction> {
    using Fields = std::tuple<std::string, std::vector<std::uint64_t>, std::vector<GateParameter>>;
    // The tuple converter does the work, and its params element goes through
    // Converter<GateParameter>, which is where numbers and Parameters are told apart. The result
    // is built by position, so the order of Fields has to match the order of the fields in
    // ParametricInstruction: gate_name, qubit_indices, params.
    static ParametricInstruction from_py(PyObject* object) {
        auto [name, qubits, params] = Converter<Fields>::from_py(object);
        return {std::move(name), std::move(qubits), std::move(params)};
    }
    // Writes the same three fields in the same order as from_py reads them, so that an instruction
    // taken out of a circuit can be read back in. The Fields tuple holds copies, since the
    // instruction is const and stays with its owner.
    static PyObject* to_py(const ParametricInstruction& instruction) {
        return Converter<Fields>::to_py(Fields{instruction.gate_name, instruction.qubit_indices, instruction.params});
    }
};

}  // namespace vesko::py

namespace vesko {
namespace {

using py::numpy::ArrayArgument;
using py::numpy::Float64Array;

// The array argument `name`, which must have `dimensions` dimensions.
Float64Array read_array(const ArrayArgument& argument, const char* name, std::size_t dimensions,
                        const char* shape_wanted) {
    // The conversion to float64 comes first, so an argument that is not numeric gets
    // read_float64's error and the check on dimensions sees a real shape.
    Float64Array array = py::numpy::read_float64(argument.object.get(), name);
    // Checks the number of dimensions, not their lengths; a wrong length passes through here. A
    // theta given as [[1.0, 2.0]] has two dimensions where one is wanted, and the message reads
    // "theta must be one-dimensional, but has shape (1, 2)".
    if (array.shape.size() != dimensions)
        throw ValueError(std::string(name) + " must be " + shape_wanted + ", but has shape " +
                         py::numpy::shape_text(array.shape));
    return array;
}

// Serves as the constructor of ParametricCircuit and also as the path circuit_from_state takes for
// a diagonal that is not a bytes object, so a change here affects both. The instructions arrive by
// value and are moved on, which avoids a second copy of a long gate list.
ParametricCircuit make_circuit(std::vector<ParametricInstruction> instructions, std::uint64_t n_qubits,
                               ArrayArgument diagonal) {
    // The optional keeps "no diagonal" apart from "a diagonal with no values": None leaves it
    // unset, while an empty array sets it to an empty vector. The shape can be dropped after
    // read_array, because with one dimension the vector's size is the length.
    std::optional<std::vector<double>> values;
    if (diagonal.object.get() != Py_None)
        values = read_array(diagonal, "diagonal", 1, "one-dimensional").values;
    return ParametricCircuit(std::move(instructions), n_qubits, std::move(values));
}

// The pickled diagonal is the bytes of its float64 values (every platform the
// module is built for is little-endian), or None: compact, and neither pickling
// nor unpickling it goes through numpy.
static_assert(std::endian::native == std::endian::little, "pickled diagonals are little-endian float64 values");

// Produces the third item of the pickled state, in the two forms circuit_from_state accepts: None
// for a circuit without a diagonal, otherwise a bytes object.
py::Ref diagonal_state(const ParametricCircuit& circuit) {
    // The optional is a local that holds the values until PyBytes_FromStringAndSize has copied
    // them; the data pointer must not outlive it.
    std::optional<std::vector<double>> diagonal = circuit.diagonal();
    if (!diagonal) return py::Ref::borrow(Py_None);
    // The size is counted in bytes, not values: a two-qubit circuit has 4 diagonal values and
    // gives 32 bytes. The call returns a new reference, so it is stolen here, whereas None above
    // is borrowed and needs a reference of its own.
    return py::Ref::steal(PyBytes_FromStringAndSize(reinterpret_cast<const char*>(diagonal->data()),
                                                    static_cast<Py_ssize_t>(diagonal->size() * sizeof(double))));
}

// A circuit from its pickled state; a diagonal given as an array, as the
// constructor takes it, is read as the constructor reads it.
ParametricCircuit circuit_from_state(std::vector<ParametricInstruction> instructions, std::uint64_t n_qubits,
                                     ArrayArgument diagonal) {
    // A borrowed pointer, valid as long as diagonal holds the object. It is not used again once
    // diagonal has been moved from.
    PyObject* bytes = diagonal.object.get();
    // None, too, takes this branch, and make_circuit turns it into a circuit without a diagonal. A
    // bytes object must not go that way, since it is raw storage to be copied and not an array
    // argument to be converted.
    if (!PyBytes_Check(bytes)) return make_circuit(std::move(instructions), n_qubits, std::move(diagonal));
    const std::size_t size = static_cast<std::size_t>(PyBytes_Size(bytes));
    // Without this check the division below would silently drop the trailing bytes: 20 bytes would
    // become 2 values with 4 bytes lost. With it, 16 bytes give 2 values and 20 are refused, as 20
    // % 8 is 4.
    if (size % sizeof(double) != 0)
        throw ValueError("diagonal has " + std::to_string(size) + " bytes, not a whole number of float64 values");
    std::vector<double> values(size / sizeof(double));
    // The bytes are copied instead of being read through a double pointer, so the alignment of the
    // bytes object does not matter. The test on size keeps memcpy from being handed the null
    // pointer an empty vector may return from data().
    if (size) std::memcpy(values.data(), PyBytes_AsString(bytes), size);
    // The number of values is not compared with n_qubits here, just as make_circuit does not
    // compare it; both paths leave that to the constructor they share.
    return ParametricCircuit(std::move(instructions), n_qubits, std::move(values));
}

// Reads theta in full before the kernel starts, so the run works on a private copy of the values
// and a bad argument is refused before room for the state is requested.
py::Ref circuit_statevector(const ParametricCircuit& circuit, ArrayArgument theta) {
    const Float64Array values = read_array(theta, "theta", 1, "one-dimensional");
    // The storage is typed as double but wrapped as complex128, so one amplitude takes two
    // neighbouring doubles, real part first. For 2 qubits that is 4 amplitudes, 8 doubles and 64
    // bytes, and the array has length 4. Changing T or the Element alone would break this pairing.
    py::numpy::ResultArray<double> parts(py::numpy::Element::complex128, "the statevector");
    circuit.statevector(values.values, parts);
    // Must come after the kernel call, since parts holds no bytearray until the kernel has asked
    // for room.
    return parts.array();
}

// The arguments are read in parameter order, so when both are wrong the error names thetas. The
// kernel gets flat vectors and writes one double per row into values.
py::Ref circuit_expectations(const ParametricCircuit& circuit, ArrayArgument thetas, ArrayArgument observable) {
    const Float64Array rows = read_array(thetas, "thetas", 2, "two-dimensional, one row per parameter vector");
    const Float64Array weights = read_array(observable, "observable", 1, "one-dimensional");
    py::numpy::ResultArray<double> values(py::numpy::Element::float64, "the expectations");
    // Indexing shape[0] and shape[1] is valid because read_array has insisted on two dimensions.
    // The values are in C order, so with shape (2, 3) row 1 starts at value 3. The column count is
    // passed as well because the flat vector alone cannot tell 2 rows of 3 from 3 rows of 2.
    circuit.expectations(rows.values, rows.shape[0], rows.shape[1], weights.values, values);
    return values.array();
}

// The scale goes through float_text, which writes a whole number without its fraction:
// Parameter(0, 2.0) is shown as "Parameter(index=0, scale=2)".
std::string parameter_repr(const Parameter& parameter) {
    return "Parameter(index=" + std::to_string(parameter.index) + ", scale=" + text::float_text(parameter.scale) + ")";
}

// Shows counts instead of contents, so the text stays short however long the gate list or the
// diagonal is.
std::string circuit_repr(const ParametricCircuit& circuit) {
    return "ParametricCircuit(n_qubits=" + std::to_string(circuit.n_qubits()) +
           ", n_parameters=" + std::to_string(circuit.n_parameters()) +
           ", instructions=" + std::to_string(circuit.instructions().size()) + ")";
}

}  // namespace
}  // namespace vesko

// make_parameter is both the constructor and the function that rebuilds a pickled Parameter, so
// its signature and the listed state, index then scale, have to change together. Likewise
// same_parameter and parameter_hash are a pair: a field that takes part in one comparison but not
// in the other could give equal parameters different hashes.
VESKO_CLASS(Parameter,
    .constructor<&make_parameter>("(index, scale=1.0)")
    .doc("A placeholder for an entry of a parameter vector, in a ParametricCircuit's gate list.\n\n"
         "Wherever a gate's params hold a number, a Parameter may stand instead. Bound to a\n"
         "parameter vector theta, it is the float scale * theta[index]: one multiplication, in\n"
         "that order. The index is below 2**63.\n\n"
         "A Parameter is an immutable value. Two are equal when they have the same index and\n"
         "scales equal bit for bit, so that they bind to the same float for every theta\n"
         "(Parameter(0, 0.0) != Parameter(0, -0.0)); equal parameters hash alike.\n\n"
         "Example:\n"
         "    >>> from vesko_core_arrays import Parameter\n"
         "    >>> gamma = Parameter(0, scale=2.0)\n"
         "    >>> gamma\n"
         "    Parameter(index=0, scale=2)\n"
         "    >>> gamma == Parameter(0, 2.0), gamma.index, gamma.scale\n"
         "    (True, 0, 2.0)\n")
    .readonly<&Parameter::index>("index", "The entry of theta it stands for.")
    .readonly<&Parameter::scale>("scale", "The factor theta[index] is multiplied by.")
    .value_equality<&same_parameter, &parameter_hash>()
    .repr<&parameter_repr>()
    .state_rebuilt_by<&make_parameter, &Parameter::index, &Parameter::scale>("(index, scale)"));

// The state is listed in the order of circuit_from_state's parameters, and diagonal_state supplies
// the last of them as bytes or None. The compiled form is not part of the state: unpickling builds
// the circuit again from its gate list. The default of None for diagonal is the value make_circuit
// tests for, so leaving the argument out and passing None mean the same.
VESKO_CLASS(ParametricCircuit,
    .constructor<&make_circuit>("(instructions, n_qubits, diagonal=None)")
    .doc("A gate list checked and compiled once, whose angles may be Parameters, run for one\n"
         "parameter vector (statevector) or for a batch of them (expectations).\n\n"
         "The instructions are run_statevector's, checked as it checks them, with the same\n"
         "errors and messages, when the circuit is made; any entry of a gate's params may be a\n"
         "Parameter. Bound to theta, every Parameter becomes its float and the gates run\n"
         "exactly as run_statevector runs them: statevector(theta) equals\n"
         "run_statevector(bound, n_qubits) bit for bit, bound being the gate list with those\n"
         "floats written in.\n\n"
         "One instruction more, (\"diagonal\", [], [angle]), multiplies every amplitude a_j by\n"
         "exp(-i * angle * d_j), d being the circuit's diagonal (2**n_qubits floats, the\n"
         "energies of qubo_energies for example): a_j <- a_j * (cos(angle * d_j), -sin(angle * d_j)),\n"
         "with run_statevector's complex product (x, y) * (u, v) = (x*u - y*v, x*v + y*u), the\n"
         "amplitude first, and angle * d_j one multiplication. One such instruction replaces\n"
         "the cx, rz, cx of every edge of a QAOA cost layer; its angle may be a Parameter, and\n"
         "parameters after the first are ignored.\n\n"
         "Args:\n"
         "    instructions: sequence of (gate_name, qubit_indices, params) tuples.\n"
         "    n_qubits: number of qubits, at most 24.\n"
         "    diagonal: None, or 2**n_qubits floats (a numpy array or a sequence) that the\n"
         "        \"diagonal\" instructions read.\n\n"
         "Raises:\n"
         "    SizeViolation: if n_qubits > 24 (\"SizeViolation: run_statevector requires\n"
         "        n_qubits <= 24\").\n"
         "    ValueError: for a gate run_statevector refuses, with its message; a diagonal that\n"
         "        is not one-dimensional or not of 2**n_qubits values; a \"diagonal\"\n"
         "        instruction without a diagonal.\n\n"
         "The circuit is immutable and pickles, diagonal included, so it can be sent to a\n"
         "process pool or a Dask worker.\n\n"
         "Example:\n"
         "    >>> import vesko_core_arrays\n"
         "    >>> from vesko_core_arrays import Parameter, ParametricCircuit\n"
         "    >>> energies = vesko_core_arrays.qubo_energies([((0, 1), 1.0)], 2)  # 1 where both are set\n"
         "    >>> gates = [(\"h\", [0], []), (\"h\", [1], []), (\"diagonal\", [], [Parameter(0)]),\n"
         "    ...          (\"rx\", [0], [Parameter(1, 2.0)]), (\"rx\", [1], [Parameter(1, 2.0)])]\n"
         "    >>> circuit = ParametricCircuit(gates, 2, diagonal=energies)\n"
         "    >>> circuit\n"
         "    ParametricCircuit(n_qubits=2, n_parameters=2, instructions=5)\n"
         "    >>> circuit.expectations([[0.0, 0.0], [0.8, 0.4]], energies).round(6).tolist()\n"
         "    [0.25, 0.487791]\n")
    .readonly<&ParametricCircuit::n_qubits>("n_qubits", "The number of qubits.")
    .readonly<&ParametricCircuit::n_parameters>(
        "n_parameters", "The length of a parameter vector: one more than the largest Parameter index, 0 without any.")
    .method<&circuit_statevector>(
        "statevector($self, theta)\n--\n\n"
        "The final state for one parameter vector.\n\n"
        "Every Parameter becomes scale * theta[index]; the gates then run from the basis state\n"
        "of index 0 as run_statevector runs them, so the amplitudes equal those of\n"
        "run_statevector(bound, n_qubits) bit for bit.\n\n"
        "Args:\n"
        "    theta: n_parameters floats (a numpy array or a sequence).\n\n"
        "Returns:\n"
        "    complex128 array of 2**n_qubits amplitudes in index order (qubit q is bit q).\n\n"
        "Raises:\n"
        "    ValueError: if theta is not one-dimensional or has another length than\n"
        "        n_parameters (\"theta has 1 values, but the circuit has 2 parameters\").\n"
        "    MemoryError: if the state would not fit in the memory available to the process.\n\n"
        "Example:\n"
        "    >>> from vesko_core_arrays import Parameter, ParametricCircuit\n"
        "    >>> circuit = ParametricCircuit([(\"h\", [0], []), (\"cx\", [0, 1], []), (\"ry\", [1], [Parameter(0)])], 2)\n"
        "    >>> circuit.statevector([0.0]).tolist()  # a Bell state\n"
        "    [(0.7071067811865476+0j), 0j, 0j, (0.7071067811865476+0j)]\n")
    .method<&circuit_expectations>(
        "expectations($self, thetas, observable)\n--\n\n"
        "The expectation of a diagonal observable for every row of thetas, in one call.\n\n"
        "For each row theta, the sum over j of (re_j*re_j + im_j*im_j) * observable[j] over the\n"
        "amplitudes (re_j, im_j) of statevector(theta), in this order: eight partial sums,\n"
        "partial k starting from 0.0 and adding the terms of j = k, k + 8, k + 16, ... in\n"
        "increasing j, each term (re*re + im*im) * o; the value is\n"
        "((s0 + s1) + (s2 + s3)) + ((s4 + s5) + (s6 + s7)).\n\n"
        "Rows run in parallel on the module's thread pool, with one state per thread in\n"
        "memory; the gates before the first Parameter run once for the whole batch. Each value\n"
        "is the same, bit for bit, whatever the number of threads and whatever rows share the\n"
        "call. Ctrl-C stops the batch.\n\n"
        "Args:\n"
        "    thetas: a two-dimensional array (or nested sequences), one row of n_parameters\n"
        "        floats per parameter vector.\n"
        "    observable: 2**n_qubits floats, the observable's diagonal (the energies of\n"
        "        qubo_energies, say).\n\n"
        "Returns:\n"
        "    float64 array of one expectation per row.\n\n"
        "Raises:\n"
        "    ValueError: if thetas is not two-dimensional or its rows are not of n_parameters\n"
        "        values, or observable is not one-dimensional or not of 2**n_qubits values.\n"
        "    MemoryError: if the threads' states would not fit in the memory available to the\n"
        "        process.\n\n"
        "Example:\n"
        "    >>> from vesko_core_arrays import Parameter, ParametricCircuit\n"
        "    >>> circuit = ParametricCircuit([(\"ry\", [0], [Parameter(0)])], 1)\n"
        "    >>> circuit.expectations([[0.0], [3.141592653589793]], [1.0, -1.0]).tolist()  # <Z>\n"
        "    [1.0, -1.0]\n")
    .repr<&circuit_repr>()
    .state_rebuilt_by<&circuit_from_state, &ParametricCircuit::instructions, &ParametricCircuit::n_qubits,
                      &diagonal_state>("(instructions, n_qubits, diagonal)"));
