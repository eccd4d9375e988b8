// Runs the kernels without Python on fixed inputs and prints every result, each
// double as its bit pattern in hex followed by its shortest decimal form. Each
// line starts with the module entry whose kernel made it ("run_statevector",
// "ecc.select_patches", "IsingSimulator.solve_exact"), a '/' and a part's name
// after it where one entry's results are compared two ways; every function and
// method of the modules runs here or is listed, with the reason, in NOT_RUN of
// tools/release/compare_kernel_runs.py (checked by tests/test_tool_tables.py).
// .ci/wine.sh builds it for Linux and for Windows (run there under Wine) from
// the same kernel library as the release wheels and compares the two outputs
// with tools/release/compare_kernel_runs.py: line for line, except where a
// result goes through a transcendental libm function (sin, cos, pow), which
// each system's libm computes its own way; that the kernels call the system's
// own is checked on each platform (rotations_use_the_system_libm). Lines
// starting with '#' describe the machine and are not compared.
#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "analog/calibration.hpp"
#include "analog/neutral_atom.hpp"
#include "analog/photonic.hpp"
#include "codesign/scoring.hpp"
#include "codesign/stackelberg.hpp"
#include "codesign/validator.hpp"
#include "cutting/reconstruct.hpp"
#include "cutting/records.hpp"
#include "ecc/decoder.hpp"
#include "ecc/selector.hpp"
#include "ecc/surface_code.hpp"
#include "graphs/frontends.hpp"
#include "graphs/graph_partition.hpp"
#include "parallel/thread_pool.hpp"
#include "runtime/errors.hpp"
#include "runtime/interrupt.hpp"
#include "runtime/memory.hpp"
#include "sim/ising_backend.hpp"
#include "sim/logical_graph.hpp"
#include "sim/parametric_circuit.hpp"
#include "sim/qudit.hpp"
#include "sim/statevector_backend.hpp"

namespace {

// The same stream on every platform: a 64-bit linear congruential generator.
struct Stream {
    // Aggregate initialization sets the seed, as in Stream{5}. Two streams with one seed yield the
    // same numbers, so a kernel's input depends on its seed and on how many draws came before.
    std::uint64_t state;
    // The multiplication and addition wrap modulo 2^64, which unsigned arithmetic defines. The
    // shift drops the 11 low bits, the least random ones of such a generator, and leaves a 53-bit
    // integer, just what a double's significand holds.
    std::uint64_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return state >> 11;
    }
    // The 53-bit integer converts to double without rounding and scaling by a power of two is
    // exact, so the result carries no platform-dependent error. The largest value is 1 - 2^-53.
    double uniform() { return static_cast<double>(next()) * 0x1p-53; }  // [0, 1)
    // Maps [0, 1) to [-2, 2): 0.75 becomes 1.0 and 0.25 becomes -1.0. No step rounds, because the
    // result is still a multiple of 2^-51 below 2 in size.
    double weight() { return uniform() * 4.0 - 2.0; }
};

// Gives 16 hex digits, one blank and the decimal form, so 1.0 becomes "3ff0000000000000 1".
// lookup_table_and_failure_rate cuts the text at offset 17 to get the decimal part alone; a change
// of this layout must change that offset too.
std::string number(double value) {
    char text[64];
    // to_chars writes no terminating zero, so the length is taken from the returned end pointer
    // and handed to snprintf through %.*s.
    const auto end = std::to_chars(text, text + sizeof(text), value).ptr;
    char line[96];
    std::snprintf(line, sizeof(line), "%016llx %.*s",
                  static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value)), static_cast<int>(end - text),
                  text);
    return line;
}

void print(const char* kernel, const std::string& item, const std::string& value) {
    std::printf("%s %s: %s\n", kernel, item.c_str(), value.c_str());
}

void print(const char* kernel, const std::string& item, double value) { print(kernel, item, number(value)); }

// Counts go through this overload and doubles through the one above. A plain int converts equally
// well to both, which makes the call ambiguous, so callers cast counts to std::uint64_t.
void print(const char* kernel, const std::string& item, std::uint64_t value) {
    print(kernel, item, std::to_string(value));
}

// The thread pool with an interrupt-check stub, as the binding layer installs
// the interpreter's signal check: a check that never asks to stop sees every
// result in index order; one that asks after 500 tasks ends the step with
// Interrupted; the pool serves the next step.
// A QUBO of n variables: every linear term, and about a third of the pairs.
vesko::QuboTerms random_qubo(Stream& stream, std::uint64_t n) {
    // Terms come out with i <= j, each pair at most once, and a linear term is stored as the pair
    // (i, i). The draws are one weight per variable, then one number per pair and a second one
    // only if the pair is kept, so changing the one-in-three test shifts all later weights.
    vesko::QuboTerms terms;
    for (std::uint64_t i = 0; i < n; ++i) {
        terms.push_back({i, i, stream.weight()});
        for (std::uint64_t j = i + 1; j < n; ++j)
            if (stream.next() % 3 == 0) terms.push_back({i, j, stream.weight()});
    }
    return terms;
}

// Many values as one line: each double's bit pattern folded into a checksum.
template <class Doubles>
std::uint64_t checksum(const Doubles& values) {
    // A polynomial hash modulo 2^64, so order counts: for two values a and b it is a * 1000003 +
    // b, which differs from the sum for b and a in general. Working on bits also tells -0.0 from
    // 0.0, which a comparison of doubles would not. An empty range gives 0.
    std::uint64_t sum = 0;
    for (double value : values) sum = sum * 1000003 + std::bit_cast<std::uint64_t>(value);
    return sum;
}

// Draws 3n interactions with both ends chosen independently, so self-loops and repeated pairs can
// occur; the encoding's phases in logical_graph_kernels rely on self-loops. The braces evaluate
// their items from left to right, which fixes the order of the three draws on every compiler.
vesko::LogicalGraph random_graph(Stream& stream, std::uint64_t n) {
    vesko::LogicalGraph graph;
    for (std::uint64_t k = 0; k < n; ++k) graph.variables.push_back({"v" + std::to_string(k), "spin"});
    for (std::uint64_t k = 0; k < 3 * n; ++k)
        graph.interactions.push_back(
            {"v" + std::to_string(stream.next() % n), "v" + std::to_string(stream.next() % n), stream.weight()});
    return graph;
}

// Runs two steps, one whose check never stops it and one whose check does, and prints only facts
// that don't depend on how the tasks were spread over threads.
void thread_pool() {
    // One state type serves both checks: the quiet one counts its calls, the stopping one reads a
    // task counter through done and compares it with stop_after.
    struct Stub {
        std::uint64_t calls = 0;
        std::uint64_t stop_after = 0;
        std::vector<std::uint64_t>* done = nullptr;
    };
    std::vector<std::uint64_t> out(100003);
    Stub quiet;
    // A lambda without captures converts to a plain function pointer, so its state has to travel
    // through the context pointer. quiet must therefore outlive the installed check.
    const vesko::InterruptCheck never{[](void* context) {
                                          ++static_cast<Stub*>(context)->calls;
                                          return false;
                                      },
                                      &quiet};
    {
        // The inner block ends the guard's lifetime before the results are read and before the
        // second check is installed.
        vesko::interrupt::Installed installed(never);
        // Each task writes only its own slot of out, so the tasks need no lock or atomic, and the
        // vector must have its full size before the step starts.
        vesko::parallel::parallel_for(out.size(), [&](std::size_t i) { out[i] = i * i + 7; }, 1000);
    }
    std::uint64_t checksum = 0;
    bool in_order = true;
    // Compares slot i with i * i + 7, so a skipped or misplaced task shows up: slot 2 must hold
    // 11. The checksum depends on order as well; after the slots 7 and 8 it is 7 * 31 + 8 = 225.
    for (std::size_t i = 0; i < out.size(); ++i) {
        in_order = in_order && out[i] == i * i + 7;
        checksum = checksum * 31 + out[i];
    }
    print("thread-pool", "index order", in_order ? "yes" : "no");
    print("thread-pool", "checksum", checksum);
    print("thread-pool", "stub polled", quiet.calls > 0 ? "yes" : "no");

    std::vector<std::uint64_t> done(1);
    Stub stopping{0, 500, &done};
    // Asks to stop once the counter has reached 500. The test is >= rather than ==, as several
    // threads may carry the counter past 500 between two polls.
    const vesko::InterruptCheck stop{[](void* context) {
                                         const Stub& stub = *static_cast<Stub*>(context);
                                         return (*stub.done)[0] >= stub.stop_after;
                                     },
                                     &stopping};
    bool interrupted = false;
    {
        vesko::interrupt::Installed installed(stop);
        try {
            // All tasks add to the same element, so the addition has to be atomic or counts would
            // be lost. Relaxed order is enough because no other data is published through the
            // counter.
            vesko::parallel::parallel_for(
                1000000, [&](std::size_t) { __atomic_fetch_add(&done[0], 1, __ATOMIC_RELAXED); }, 1);
        } catch (const vesko::Interrupted&) {
            interrupted = true;
        }
    }
    print("thread-pool", "interrupted", interrupted ? "yes" : "no");
    // The exact number of finished tasks varies with timing, so only the fact that it stayed below
    // the million requested is printed.
    print("thread-pool", "stopped early", done[0] < 1000000 ? "yes" : "no");
    // The number of participants depends on the machine, hence the '#' that keeps this line out of
    // the comparison.
    std::printf("# thread-pool participants: %zu\n", vesko::parallel::participant_count());
}

void qubo_spectrum_and_ising_norm() {
    Stream stream{1};
    vesko::QuboTerms terms;
    const std::uint64_t n = 14;
    for (std::uint64_t i = 0; i < n; ++i) {
        terms.push_back({i, i, stream.weight()});
        for (std::uint64_t j = i + 1; j < n; ++j)
            if (stream.next() % 3 == 0) terms.push_back({i, j, stream.weight()});
    }
    vesko::VectorStorage<std::uint8_t> best_assignment;
    vesko::VectorStorage<double> levels;
    const double best_energy = vesko::qubo_energy_spectrum(terms, n, best_assignment, levels);
    std::string best;
    // Each bit is a number, 0 or 1, and is turned into a digit character here; appended as it is,
    // it would put an unprintable byte into the output line.
    for (std::uint8_t bit : best_assignment.values) best += static_cast<char>('0' + bit);
    print("qubo_energy_spectrum", "best assignment", best);
    print("qubo_energy_spectrum", "best energy", best_energy);
    print("qubo_energy_spectrum", "levels", static_cast<std::uint64_t>(levels.values.size()));
    for (std::size_t k = 0; k < levels.values.size(); ++k)
        print("qubo_energy_spectrum", "level " + std::to_string(k), levels.values[k]);

    // Small perturbations for the norm: field changes within 0.002 and coupling changes within
    // 0.02 in size.
    std::vector<vesko::SiteValue> dh;
    vesko::QuboTerms dj;
    const std::uint64_t sites = 16;
    for (std::uint64_t i = 0; i < sites; ++i) {
        dh.push_back({i, stream.weight() * 1e-3});
        dj.push_back({i, (i + 1) % sites, stream.weight() * 1e-2});
        // A second coupling per site besides the ring. It never joins a site to itself, since 6i +
        // 3 is odd and so no multiple of 16, but it does repeat ring pairs: i = 5 gives (5, 6)
        // again, and i = 2 gives (2, 1), the reverse of (1, 2). The kernel thus sees duplicates in
        // both orders.
        dj.push_back({i, (i * 7 + 3) % sites, stream.weight() * 1e-2});
    }
    print("exact_ising_norm", "max |dE|", vesko::exact_ising_norm(dh, dj, sites));
}

// Carries one patch per distance through the chain: the patch's Z supports feed the decoder table,
// the table gives the lookup entries, and the same supports with a logical operator give the
// failure probabilities.
void lookup_table_and_failure_rate() {
    for (std::uint64_t distance : {3u, 5u}) {
        const vesko::SurfaceCodePatch patch = vesko::build_surface_code(distance);
        std::vector<std::vector<std::uint64_t>> z_stabilizers;
        for (std::uint64_t k = 0; k < patch.n_z_stabilizers; ++k) {
            const auto support = patch.z_support(k);
            z_stabilizers.emplace_back(support.begin(), support.end());
        }
        const std::uint64_t n_data = patch.n_data_qubits();
        const std::string d = "d=" + std::to_string(distance);
        // X supports are folded in first, then Z supports, so their order is part of the result.
        // The + 1 keeps qubit 0 from vanishing: without it, a leading 0 would leave the sum at 0.
        std::uint64_t supports = 0;
        for (std::uint64_t k = 0; k < patch.n_x_stabilizers; ++k)
            for (std::uint64_t qubit : patch.x_support(k)) supports = supports * 1000003 + qubit + 1;
        for (std::uint64_t k = 0; k < patch.n_z_stabilizers; ++k)
            for (std::uint64_t qubit : patch.z_support(k)) supports = supports * 1000003 + qubit + 1;
        print("ecc.build_surface_code", d + " data qubits", n_data);
        print("ecc.build_surface_code", d + " supports checksum", supports);
        const vesko::DecoderTable table = vesko::build_decoder_table(n_data, z_stabilizers);
        const std::vector<vesko::LookupEntry> entries = vesko::lookup_table_entries(table);
        print("build_ecc_lookup_table", d + " entries", static_cast<std::uint64_t>(entries.size()));
        std::uint64_t checksum = 0;
        // Distance 3 prints its entries one by one, which shows where two runs part; distance 5
        // relies on the checksum alone to keep the output short.
        for (const vesko::LookupEntry& entry : entries) {
            if (distance == 3)
                print("build_ecc_lookup_table", d + " syndrome " + std::to_string(entry.syndrome),
                      static_cast<std::uint64_t>(entry.correction));
            // Packs the syndrome above bit 32 and the correction below it, so syndrome 1 with
            // correction 4 adds 4294967300. The syndrome is widened to 64 bits before the shift,
            // as shifting a 32-bit value by 32 is undefined.
            checksum = checksum * 1000003 + (std::uint64_t{entry.syndrome} << 32 | entry.correction);
        }
        print("build_ecc_lookup_table", d + " checksum", checksum);

        std::vector<std::uint64_t> logical_z;
        // Takes the first index of each row when numbering goes row by row: 0, 3, 6 for distance 3
        // and 0, 5, 10, 15, 20 for distance 5.
        for (std::uint64_t row = 0; row < distance; ++row) logical_z.push_back(row * distance);
        // substr(17) skips the 16 hex digits and the blank made by number(), so the label reads
        // "d=3 p=1e-04" and the bit pattern appears only for the result.
        for (double p : {1e-4, 1e-3, 0.01, 0.05, 0.1, 0.3})
            print("logical_failure_probability", d + " p=" + number(p).substr(17),
                  vesko::logical_failure_probability(n_data, z_stabilizers, logical_z, p));
    }
}

// Builds a sparse graph in which about one in five of the 1128 pairs has an edge, with weights in
// [0, 10). The side is printed in the order returned, so a different choice between equal cuts
// shows as well as a different weight.
void stoer_wagner() {
    Stream stream{7};
    const std::uint64_t n = 48;
    std::vector<vesko::WeightedEdge> edges;
    for (std::uint64_t i = 0; i < n; ++i)
        for (std::uint64_t j = i + 1; j < n; ++j)
            if (stream.next() % 5 == 0) edges.push_back({i, j, stream.uniform() * 10.0});
    const vesko::Bisection cut = vesko::stoer_wagner_bisect(edges, n);
    print("stoer_wagner_bisect", "cut weight", cut.cut_weight);
    std::string side;
    for (std::uint64_t node : cut.side_a) side += std::to_string(node) + " ";
    print("stoer_wagner_bisect", "side a", side);
}

void tour_qubo() {
    Stream stream{11};
    const std::size_t n = 6;
    // The diagonal stays 0 and takes no draw. The two directions of a pair are drawn separately,
    // so the matrix is not symmetric and swapped indices in the kernel would change the terms.
    std::vector<std::vector<double>> dist(n, std::vector<double>(n, 0.0));
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            if (i != j) dist[i][j] = 1.0 + stream.uniform() * 9.0;
    vesko::VectorStorage<std::int64_t> first, second;
    vesko::VectorStorage<double> weights;
    vesko::vrp_qubo_terms(dist, 13.5, 0.75, first, second, weights);
    // n is a constant: the lambda reads it without capturing it (clang warns on a capture).
    auto name = [](std::int64_t index) { return vesko::tour_variable_name(index / n, index % n); };
    print("vrp_qubo_terms", "variables", static_cast<std::uint64_t>(n * n));
    print("vrp_qubo_terms", "terms", static_cast<std::uint64_t>(weights.values.size()));
    // first, second and weights are parallel arrays; entry k of each makes up term k.
    for (std::size_t k = 0; k < weights.values.size(); ++k)
        print("vrp_qubo_terms", name(first.values[k]) + "," + name(second.values[k]), weights.values[k]);
}

// Two circuits: one of gates whose matrices are constants (exact everywhere),
// one with rotations, whose matrices come from sin and cos.
// The amplitudes' parts of a gate list's run.
std::vector<double> statevector(const std::vector<vesko::GateInstruction>& circuit, std::uint64_t n) {
    std::vector<double> parts;
    // The kernel asks for its output buffer through this callback. It captures parts by reference,
    // so the kernel writes straight into the vector returned below; the pointer holds only until
    // parts is resized again.
    auto storage = [&](std::size_t count) {
        parts.resize(count);
        return parts.data();
    };
    vesko::run_statevector(circuit, n, storage);
    return parts;
}

// Both circuits are drawn from one stream in turns, so adding a gate to one changes the other. The
// fixed circuit is compared exactly, while the "/rotations" name lets the other one be compared by
// its own rule.
void statevector() {
    const std::uint64_t n = 10;
    std::vector<vesko::GateInstruction> fixed, rotations;
    const char* single[] = {"h", "x", "y", "z", "s", "t"};
    const char* pair[] = {"cx", "cz", "swap"};
    Stream stream{5};
    for (int layer = 0; layer < 12; ++layer) {
        for (std::uint64_t q = 0; q < n; ++q) {
            fixed.push_back({single[stream.next() % 6], {q}, {}});
            const char* rotation[] = {"rx", "ry", "rz", "u"};
            const char* name = rotation[stream.next() % 4];
            std::vector<double> params{stream.weight() * 3.0};
            // "u" takes three angles, the others one. The single angle above is drawn in any case,
            // so a "u" uses four weights from the stream; dropping that first draw for "u" would
            // change everything after it.
            if (std::string(name) == "u") params = {stream.weight() * 3.0, stream.weight() * 3.0, stream.weight() * 3.0};
            rotations.push_back({name, {q}, params});
        }
        for (std::uint64_t q = 0; q + 1 < n; ++q) {
            // The layer shifts both qubits and the factor 3 varies their distance, so neighbours
            // and distant pairs both occur: in layer 0, q = 0 gives (0, 1) and q = 2 gives (2, 7).
            const std::uint64_t a = (q + static_cast<std::uint64_t>(layer)) % n, b = (q * 3 + 1 + layer) % n;
            // A two-qubit gate needs two different qubits. The two differ by 2q + 1 modulo n,
            // which an odd n can divide: with n = 9, q = 4 both would be 4 in layer 0.
            if (a == b) continue;
            fixed.push_back({pair[stream.next() % 3], {a, b}, {}});
            rotations.push_back({pair[stream.next() % 3], {a, b}, {}});
        }
    }
    // The pairs hold pointers so that the two circuits are not copied into the list.
    for (const auto& [kernel, circuit] :
         {std::pair{"run_statevector", &fixed}, std::pair{"run_statevector/rotations", &rotations}}) {
        const std::vector<double> parts = statevector(*circuit, n);
        for (std::size_t k = 0; k < parts.size(); ++k) print(kernel, "part " + std::to_string(k), parts[k]);
    }
}

// A parametric circuit: Hadamards, a diagonal instruction over a QUBO's energies
// and rotations whose angles are parameters; its state for one theta, and the
// expectations of the energies for a batch of thetas, on the thread pool.
void parametric_circuit() {
    const std::uint64_t n = 9;
    Stream stream{53};
    std::vector<double> energies;
    auto storage = [&](std::size_t count) {
        energies.resize(count);
        return energies.data();
    };
    // Fills energies with 2^9 = 512 values, one per assignment. It has to run before the circuit
    // is built, which takes them for its diagonal instructions; the expectations further down use
    // the same values.
    vesko::qubo_energies(random_qubo(stream, n), n, storage);
    std::vector<vesko::ParametricInstruction> instructions;
    for (std::uint64_t q = 0; q < n; ++q) instructions.push_back({"h", {q}, {}});
    // Each layer uses two parameters, one for the diagonal and one shared by its nine rotations: 0
    // and 1 in the first layer, 2 and 3 in the second. That makes the four values per row of
    // thetas, so another layer needs rows two values longer and larger counts below.
    for (std::uint64_t layer = 0; layer < 2; ++layer) {
        instructions.push_back({"diagonal", {}, {{0.0, vesko::Parameter{2 * layer, 1.0}}}});
        for (std::uint64_t q = 0; q < n; ++q)
            instructions.push_back({q % 2 ? "rx" : "ry", {q}, {{0.0, vesko::Parameter{2 * layer + 1, 2.0}}}});
        instructions.push_back({"cx", {layer, layer + 1}, {}});
    }
    const vesko::ParametricCircuit circuit(instructions, n, energies);
    std::vector<double> thetas;
    // Six rows of four, stored one after another: row r starts at 4r. The single state below uses
    // the first row, the batch all six.
    for (int k = 0; k < 6 * 4; ++k) thetas.push_back(stream.weight());
    std::vector<double> parts, values;
    auto state_storage = [&](std::size_t count) {
        parts.resize(count);
        return parts.data();
    };
    auto value_storage = [&](std::size_t count) {
        values.resize(count);
        return values.data();
    };
    circuit.statevector(std::span<const double>(thetas).first(4), state_storage);
    for (std::size_t k = 0; k < parts.size(); ++k) print("ParametricCircuit.statevector", "part " + std::to_string(k), parts[k]);
    circuit.expectations(thetas, 6, 4, energies, value_storage);
    for (std::size_t k = 0; k < values.size(); ++k)
        print("ParametricCircuit.expectations", "row " + std::to_string(k), values[k]);
}

// The statevector's rotations take sin and cos from the system's libm (the
// UCRT on Windows), as the interpreter's math module does: one rx gate on |0>
// gives amplitudes cos(theta/2) and -i sin(theta/2), which must equal, to the
// bit, what the system's own functions return, looked up by name here.
using Unary = double (*)(double);
// Returns null if the library or the function isn't found, so the caller must test the result
// before calling it.
Unary system_libm(const char* name) {
#if defined(_WIN32)
    // Finds the module only if the process has already loaded it, and gives null otherwise.
    HMODULE ucrt = GetModuleHandleA("ucrtbase.dll");
    return ucrt ? reinterpret_cast<Unary>(reinterpret_cast<void*>(GetProcAddress(ucrt, name))) : nullptr;
#else
    // RTLD_NOLOAD yields a handle only for a library already in the process, so the comparison is
    // made with the copy in use and never with one loaded just for this check.
    void* libm = dlopen("libm.so.6", RTLD_NOW | RTLD_NOLOAD);
    return libm ? reinterpret_cast<Unary>(dlsym(libm, name)) : nullptr;
#endif
}

void rotations_use_the_system_libm() {
    const Unary system_sin = system_libm("sin"), system_cos = system_libm("cos");
    print("libm", "system sin and cos found", system_sin && system_cos ? "yes" : "no");
    // Without both functions there is nothing to compare; the "no" printed above then records it,
    // and the line with the result is left out.
    if (!system_sin || !system_cos) return;
    Stream stream{13};
    std::uint64_t equal = 0, total = 0;
    for (int k = 0; k < 200; ++k) {
        const double theta = stream.weight() * 1e3;
        const std::vector<double> parts = statevector({{"rx", {0}, {theta}}}, 1);
        // parts holds real and imaginary parts in turn, so parts[0] is the real part of the first
        // amplitude and parts[3] the imaginary part of the second. Bits are compared rather than
        // values, which leaves no room for a last-digit difference. Halving theta is exact and
        // adds no error of its own.
        equal += std::bit_cast<std::uint64_t>(parts[0]) == std::bit_cast<std::uint64_t>(system_cos(theta * 0.5));
        equal += std::bit_cast<std::uint64_t>(parts[3]) == std::bit_cast<std::uint64_t>(-system_sin(theta * 0.5));
        total += 2;
    }
    // 200 angles with two comparisons each make a total of 400; a single mismatch turns the answer
    // into "not all".
    print("libm", "rx amplitudes equal to the system's cos and sin", equal == total ? "all" : "not all");
}

void reconstruction() {
    Stream stream{3};
    const std::vector<std::string> labels{"A", "B", "C"};
    std::vector<vesko::SubcircuitSampleCounts> records;
    std::vector<vesko::SampleCoefficient> coefficients;
    for (std::uint64_t sample = 0; sample < 400; ++sample) {
        coefficients.push_back({sample, stream.weight()});
        for (const std::string& label : labels) {
            vesko::SubcircuitSampleCounts record{sample, label, {}, 0};
            for (int k = 0; k < 8; ++k) {
                std::string bits;
                for (int b = 0; b < 5; ++b) bits += static_cast<char>('0' + stream.next() % 2);
                const std::uint64_t count = 1 + stream.next() % 1000;
                // Eight draws from 32 possible strings can repeat, so counts are added to what is
                // there. Adding the same count to shots keeps shots equal to the sum of all
                // counts.
                record.counts[bits] += count;
                record.shots += count;
            }
            // Computed after the last count is in, as the total would otherwise miss later
            // additions.
            record.signed_count_total = vesko::signed_count_sum(record.counts);
            records.push_back(std::move(record));
        }
    }
    // The pointers are taken only now that records is complete: an earlier push_back could have
    // moved the elements and left them dangling. records must stay unchanged until the kernel
    // returns.
    std::vector<const vesko::SubcircuitSampleCounts*> pointers;
    for (const auto& record : records) pointers.push_back(&record);
    print("cutting.reconstruct_expectation", "expectation", vesko::reconstruct_expectation(pointers, coefficients, labels));
}

// Enough runs and terms for the energies to go to the thread pool.
void noisy_runs() {
    Stream stream{17};
    const std::uint64_t n = 12;
    const vesko::QuboTerms terms = random_qubo(stream, n);
    std::vector<std::uint8_t> base(n);
    for (std::uint8_t& bit : base) bit = static_cast<std::uint8_t>(stream.next() % 2);
    vesko::VectorStorage<std::uint8_t> runs;
    vesko::VectorStorage<double> energies;
    vesko::simulate_qubo_runs(terms, base, 4000, 0.2, 7, runs, energies);
    std::uint64_t assignments = 0;
    for (std::uint8_t bit : runs.values) assignments = assignments * 1000003 + bit;
    print("simulate_qubo_runs", "assignments checksum", assignments);
    print("simulate_qubo_runs", "energies checksum", checksum(energies.values));
    // The first eight energies are printed in full beside the checksum, which can tell that runs
    // differ but not by how much.
    for (std::size_t k = 0; k < 8; ++k)
        print("simulate_qubo_runs", "energy " + std::to_string(k), energies.values[k]);
}

// The energies of every assignment, written into storage the caller hands out.
void qubo_energies() {
    Stream stream{19};
    const std::uint64_t n = 14;
    const vesko::QuboTerms terms = random_qubo(stream, n);
    std::vector<double> energies;
    auto allocate = [&energies](std::size_t count) {
        energies.resize(count);
        return energies.data();
    };
    vesko::qubo_energies(terms, n, allocate);
    // For 14 variables this should be 2^14 = 16384. The count is printed apart because the
    // checksum doesn't hold the length.
    print("vesko_core_arrays.qubo_energies", "energies", static_cast<std::uint64_t>(energies.size()));
    print("vesko_core_arrays.qubo_energies", "checksum", checksum(energies));
    print("vesko_core_arrays.qubo_energies", "last", energies.back());
}

void criticality() {
    Stream stream{23};
    const std::uint64_t n = 40;
    vesko::VectorStorage<vesko::RankedVariable> ranked;
    vesko::qubo_criticality(random_qubo(stream, n), n, ranked);
    // Printed in the order the kernel returns, so the ranking itself is compared along with the
    // weights, including the order of equal ones.
    for (const auto& [variable, weight] : ranked.values) print("qubo_criticality", std::to_string(variable), weight);
}

void logical_graph_kernels() {
    Stream stream{29};
    const vesko::LogicalGraph graph = random_graph(stream, 16);
    std::string spins;
    for (int spin : vesko::solve_exact(graph)) spins += std::to_string(spin) + " ";
    print("IsingSimulator.solve_exact", "assignment", spins);

    // The matrix copies weights; the phases are the self-loops' atan.
    const vesko::PhotonicGBSParameters encoding = vesko::arrazola_bromley_encoding(random_graph(stream, 12));
    std::vector<double> entries;
    for (const auto& row : encoding.adjacency_matrix) entries.insert(entries.end(), row.begin(), row.end());
    print("PhotonicCompiler.build_arrazola_bromley_encoding", "matrix checksum", checksum(entries));
    // The "/phases" name keeps these apart from the matrix: the phases go through atan and may
    // differ in the last digits between systems, while the matrix entries are copies.
    for (std::size_t k = 0; k < encoding.phases.size(); ++k)
        print("PhotonicCompiler.build_arrazola_bromley_encoding/phases", std::to_string(k), encoding.phases[k]);

    const std::vector<vesko::SpatialCoordinates> positions = vesko::grid_positions(11);
    for (std::size_t k = 0; k < positions.size(); ++k) {
        print("NeutralAtomCompiler.map_to_spatial_geometry", std::to_string(k) + " x", positions[k].x);
        print("NeutralAtomCompiler.map_to_spatial_geometry", std::to_string(k) + " y", positions[k].y);
    }
    const vesko::RydbergControlParameters controls = vesko::constant_rydberg_controls(positions);
    print("NeutralAtomCompiler.generate_rydberg_controls", "omega checksum", checksum(controls.omega));
    print("NeutralAtomCompiler.generate_rydberg_controls", "delta checksum", checksum(controls.delta));

    const std::vector<std::uint64_t> outcomes = vesko::simulate_qudits({3, 5});
    std::uint64_t total = 0;
    for (std::uint64_t outcome : outcomes) total += outcome;
    print("QuditSimulator.simulate", std::to_string(outcomes.size()) + " outcomes, sum", total);
}

void stackelberg() {
    Stream stream{31};
    // Four parallel vectors: index k in each belongs to the same candidate, and all must have the
    // same length.
    std::vector<double> confidences, best, second, breaks;
    for (int k = 0; k < 50; ++k) {
        confidences.push_back(stream.uniform());
        best.push_back(-1.0 - 9.0 * stream.uniform());
        // Adds a gap in [0, 5) to the best energy, so the second energy is never below the best: a
        // best of -4 with a draw of 0.5 gives -1.5.
        second.push_back(best.back() + 5.0 * stream.uniform());
        breaks.push_back(0.2 * stream.uniform());
    }
    const auto [strength, score] =
        vesko::stackelberg_solve({0.95, 10, 0.3}, confidences, best, second, breaks, 1.5);
    print("StackelbergSolver.solve", "chain strength", strength);
    print("StackelbergSolver.solve", "kappa", score.kappa);
    print("StackelbergSolver.solve", "confidence", score.confidence);
    print("StackelbergSolver.solve", "energy gap", score.energy_gap);
    print("StackelbergSolver.solve", "kappa std", score.kappa_std);
    print("StackelbergSolver.solve", "iterations", score.iterations);
}

void calibration() {
    Stream stream{37};
    std::vector<double> detunings;
    std::vector<vesko::SiteOffset> offsets;
    for (std::uint64_t k = 0; k < 20; ++k) {
        detunings.push_back(stream.weight());
        // Only sites 0, 3, ... 18 get an offset, so the kernel meets both corrected sites and
        // sites without an entry.
        if (k % 3 == 0) offsets.push_back({k, stream.weight() * 0.1});
    }
    const std::vector<double> corrected = vesko::apply_detuning_correction(detunings, offsets);
    for (std::size_t k = 0; k < corrected.size(); ++k)
        print("apply_detuning_correction", std::to_string(k), corrected[k]);
    const vesko::QuboTerms couplings = random_qubo(stream, 8);
    vesko::QuboTerms errors;
    // Every second coupling gets an error with the same (i, j), so terms with and without a
    // matching error both occur. Since couplings comes from random_qubo, linear terms (i, i) are
    // among them.
    for (std::size_t k = 0; k < couplings.size(); k += 2) errors.push_back({couplings[k].i, couplings[k].j, stream.weight()});
    for (const vesko::QuboTerm& term : vesko::apply_coupling_correction(couplings, errors))
        print("apply_coupling_correction", std::to_string(term.i) + "," + std::to_string(term.j), term.w);
    print("apply_rabi_correction", "corrected", vesko::apply_rabi_correction(2.5, stream.weight() * 0.1));
}

void patch_selection() {
    Stream stream{41};
    std::vector<vesko::RankedVariable> ranked;
    for (std::uint64_t k = 0; k < 30; ++k) ranked.push_back({k, stream.uniform()});
    const std::vector<vesko::PatchAssignment> assignments = vesko::select_patches(ranked, 400, 3);
    for (const vesko::PatchAssignment& assignment : assignments)
        print("ecc.select_patches", std::to_string(assignment.logical_var),
              std::to_string(assignment.physical_start) + ".." + std::to_string(assignment.physical_end));
    std::vector<vesko::Gate> circuit;
    // The operands are drawn from 0 to 29, the same range as the variables ranked above, and the
    // two may be equal.
    for (std::uint64_t k = 0; k < 20; ++k) circuit.push_back({"cx", {stream.next() % 30, stream.next() % 30}});
    std::string operands;
    for (const vesko::Gate& gate : vesko::remap_circuit(circuit, assignments))
        for (std::uint64_t operand : gate.second) operands += std::to_string(operand) + " ";
    print("ecc.remap_circuit", "operands", operands);
}

// The platform's memory limits: a request no machine can hold is refused up
// front, a small one never is.
void memory_limits() {
    bool refused = false;
    // The refusal is expected as an exception; a normal return leaves refused false and prints
    // "no". An exception of an unrelated type would leave this function and end the program.
    try {
        vesko::require_memory(std::uint64_t{1} << 40, std::uint64_t{1} << 20, 0, "a petabyte");
    } catch (const vesko::MemoryError&) {
        refused = true;
    }
    print("memory", "refuses a petabyte", refused ? "yes" : "no");
    print("memory", "grants a kilobyte", vesko::fits_in_available_memory(1024) ? "yes" : "no");
    // These amounts vary by machine and moment, so they go on a '#' line. The casts match %llu, as
    // std::uint64_t is unsigned long on some platforms and unsigned long long on others.
    std::printf("# memory physical: %llu available: %llu\n",
                static_cast<unsigned long long>(vesko::physical_memory_bytes()),
                static_cast<unsigned long long>(vesko::available_memory_bytes()));
}

}  // namespace

// The order of the calls is the order of the output lines, which are compared line by line. The
// sections that need random input each start their own Stream with a different seed, so adding or
// changing one section leaves the numbers of the others as they were.
int main() {
    thread_pool();
    qubo_spectrum_and_ising_norm();
    lookup_table_and_failure_rate();
    stoer_wagner();
    tour_qubo();
    statevector();
    parametric_circuit();
    rotations_use_the_system_libm();
    reconstruction();
    noisy_runs();
    qubo_energies();
    criticality();
    logical_graph_kernels();
    stackelberg();
    calibration();
    patch_selection();
    memory_limits();
    return 0;
}
