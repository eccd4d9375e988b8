// Runs the kernels without Python on fixed inputs and prints every result, each
// double as its bit pattern in hex followed by its shortest decimal form.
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

#include "cutting/reconstruct.hpp"
#include "cutting/records.hpp"
#include "ecc/decoder.hpp"
#include "ecc/surface_code.hpp"
#include "graphs/frontends.hpp"
#include "graphs/graph_partition.hpp"
#include "parallel/thread_pool.hpp"
#include "runtime/errors.hpp"
#include "runtime/interrupt.hpp"
#include "runtime/memory.hpp"
#include "sim/ising_backend.hpp"
#include "sim/statevector_backend.hpp"

namespace {

// The same stream on every platform: a 64-bit linear congruential generator.
struct Stream {
    std::uint64_t state;
    std::uint64_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return state >> 11;
    }
    double uniform() { return static_cast<double>(next()) * 0x1p-53; }  // [0, 1)
    double weight() { return uniform() * 4.0 - 2.0; }
};

std::string number(double value) {
    char text[64];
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

void print(const char* kernel, const std::string& item, std::uint64_t value) {
    print(kernel, item, std::to_string(value));
}

// The thread pool with an interrupt-check stub, as the binding layer installs
// the interpreter's signal check: a check that never asks to stop sees every
// result in index order; one that asks after 500 tasks ends the step with
// Interrupted; the pool serves the next step.
void thread_pool() {
    struct Stub {
        std::uint64_t calls = 0;
        std::uint64_t stop_after = 0;
        std::vector<std::uint64_t>* done = nullptr;
    };
    std::vector<std::uint64_t> out(100003);
    Stub quiet;
    const vesko::InterruptCheck never{[](void* context) {
                                          ++static_cast<Stub*>(context)->calls;
                                          return false;
                                      },
                                      &quiet};
    {
        vesko::interrupt::Installed installed(never);
        vesko::parallel::parallel_for(out.size(), [&](std::size_t i) { out[i] = i * i + 7; }, 1000);
    }
    std::uint64_t checksum = 0;
    bool in_order = true;
    for (std::size_t i = 0; i < out.size(); ++i) {
        in_order = in_order && out[i] == i * i + 7;
        checksum = checksum * 31 + out[i];
    }
    print("thread-pool", "index order", in_order ? "yes" : "no");
    print("thread-pool", "checksum", checksum);
    print("thread-pool", "stub polled", quiet.calls > 0 ? "yes" : "no");

    std::vector<std::uint64_t> done(1);
    Stub stopping{0, 500, &done};
    const vesko::InterruptCheck stop{[](void* context) {
                                         const Stub& stub = *static_cast<Stub*>(context);
                                         return (*stub.done)[0] >= stub.stop_after;
                                     },
                                     &stopping};
    bool interrupted = false;
    {
        vesko::interrupt::Installed installed(stop);
        try {
            vesko::parallel::parallel_for(
                1000000, [&](std::size_t) { __atomic_fetch_add(&done[0], 1, __ATOMIC_RELAXED); }, 1);
        } catch (const vesko::Interrupted&) {
            interrupted = true;
        }
    }
    print("thread-pool", "interrupted", interrupted ? "yes" : "no");
    print("thread-pool", "stopped early", done[0] < 1000000 ? "yes" : "no");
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
    for (std::uint8_t bit : best_assignment.values) best += static_cast<char>('0' + bit);
    print("qubo-spectrum", "best assignment", best);
    print("qubo-spectrum", "best energy", best_energy);
    print("qubo-spectrum", "levels", static_cast<std::uint64_t>(levels.values.size()));
    for (std::size_t k = 0; k < levels.values.size(); ++k)
        print("qubo-spectrum", "level " + std::to_string(k), levels.values[k]);

    std::vector<vesko::SiteValue> dh;
    vesko::QuboTerms dj;
    const std::uint64_t sites = 16;
    for (std::uint64_t i = 0; i < sites; ++i) {
        dh.push_back({i, stream.weight() * 1e-3});
        dj.push_back({i, (i + 1) % sites, stream.weight() * 1e-2});
        dj.push_back({i, (i * 7 + 3) % sites, stream.weight() * 1e-2});
    }
    print("ising-norm", "max |dE|", vesko::exact_ising_norm(dh, dj, sites));
}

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
        const vesko::DecoderTable table = vesko::build_decoder_table(n_data, z_stabilizers);
        const std::vector<vesko::LookupEntry> entries = vesko::lookup_table_entries(table);
        print("lookup-table", d + " entries", static_cast<std::uint64_t>(entries.size()));
        std::uint64_t checksum = 0;
        for (const vesko::LookupEntry& entry : entries) {
            if (distance == 3)
                print("lookup-table", d + " syndrome " + std::to_string(entry.syndrome),
                      static_cast<std::uint64_t>(entry.correction));
            checksum = checksum * 1000003 + (std::uint64_t{entry.syndrome} << 32 | entry.correction);
        }
        print("lookup-table", d + " checksum", checksum);

        std::vector<std::uint64_t> logical_z;
        for (std::uint64_t row = 0; row < distance; ++row) logical_z.push_back(row * distance);
        for (double p : {1e-4, 1e-3, 0.01, 0.05, 0.1, 0.3})
            print("failure-rate", d + " p=" + number(p).substr(17),
                  vesko::logical_failure_probability(n_data, z_stabilizers, logical_z, p));
    }
}

void stoer_wagner() {
    Stream stream{7};
    const std::uint64_t n = 48;
    std::vector<vesko::WeightedEdge> edges;
    for (std::uint64_t i = 0; i < n; ++i)
        for (std::uint64_t j = i + 1; j < n; ++j)
            if (stream.next() % 5 == 0) edges.push_back({i, j, stream.uniform() * 10.0});
    const vesko::Bisection cut = vesko::stoer_wagner_bisect(edges, n);
    print("stoer-wagner", "cut weight", cut.cut_weight);
    std::string side;
    for (std::uint64_t node : cut.side_a) side += std::to_string(node) + " ";
    print("stoer-wagner", "side a", side);
}

void tour_qubo() {
    Stream stream{11};
    const std::size_t n = 6;
    std::vector<std::vector<double>> dist(n, std::vector<double>(n, 0.0));
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            if (i != j) dist[i][j] = 1.0 + stream.uniform() * 9.0;
    vesko::VectorStorage<std::int64_t> first, second;
    vesko::VectorStorage<double> weights;
    vesko::vrp_qubo_terms(dist, 13.5, 0.75, first, second, weights);
    auto name = [n](std::int64_t index) { return vesko::tour_variable_name(index / n, index % n); };
    print("tour-qubo", "variables", static_cast<std::uint64_t>(n * n));
    print("tour-qubo", "terms", static_cast<std::uint64_t>(weights.values.size()));
    for (std::size_t k = 0; k < weights.values.size(); ++k)
        print("tour-qubo", name(first.values[k]) + "," + name(second.values[k]), weights.values[k]);
}

// Two circuits: one of gates whose matrices are constants (exact everywhere),
// one with rotations, whose matrices come from sin and cos.
// The amplitudes' parts of a gate list's run.
std::vector<double> statevector(const std::vector<vesko::GateInstruction>& circuit, std::uint64_t n) {
    std::vector<double> parts;
    auto storage = [&](std::size_t count) {
        parts.resize(count);
        return parts.data();
    };
    vesko::run_statevector(circuit, n, storage);
    return parts;
}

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
            if (std::string(name) == "u") params = {stream.weight() * 3.0, stream.weight() * 3.0, stream.weight() * 3.0};
            rotations.push_back({name, {q}, params});
        }
        for (std::uint64_t q = 0; q + 1 < n; ++q) {
            const std::uint64_t a = (q + static_cast<std::uint64_t>(layer)) % n, b = (q * 3 + 1 + layer) % n;
            if (a == b) continue;
            fixed.push_back({pair[stream.next() % 3], {a, b}, {}});
            rotations.push_back({pair[stream.next() % 3], {a, b}, {}});
        }
    }
    for (const auto& [kernel, circuit] : {std::pair{"statevector", &fixed}, std::pair{"statevector-rotations", &rotations}}) {
        const std::vector<double> parts = statevector(*circuit, n);
        for (std::size_t k = 0; k < parts.size(); ++k) print(kernel, "part " + std::to_string(k), parts[k]);
    }
}

// The statevector's rotations take sin and cos from the system's libm (the
// UCRT on Windows), as the interpreter's math module does: one rx gate on |0>
// gives amplitudes cos(theta/2) and -i sin(theta/2), which must equal, to the
// bit, what the system's own functions return, looked up by name here.
using Unary = double (*)(double);
Unary system_libm(const char* name) {
#if defined(_WIN32)
    HMODULE ucrt = GetModuleHandleA("ucrtbase.dll");
    return ucrt ? reinterpret_cast<Unary>(reinterpret_cast<void*>(GetProcAddress(ucrt, name))) : nullptr;
#else
    void* libm = dlopen("libm.so.6", RTLD_NOW | RTLD_NOLOAD);
    return libm ? reinterpret_cast<Unary>(dlsym(libm, name)) : nullptr;
#endif
}

void rotations_use_the_system_libm() {
    const Unary system_sin = system_libm("sin"), system_cos = system_libm("cos");
    print("libm", "system sin and cos found", system_sin && system_cos ? "yes" : "no");
    if (!system_sin || !system_cos) return;
    Stream stream{13};
    std::uint64_t equal = 0, total = 0;
    for (int k = 0; k < 200; ++k) {
        const double theta = stream.weight() * 1e3;
        const std::vector<double> parts = statevector({{"rx", {0}, {theta}}}, 1);
        equal += std::bit_cast<std::uint64_t>(parts[0]) == std::bit_cast<std::uint64_t>(system_cos(theta * 0.5));
        equal += std::bit_cast<std::uint64_t>(parts[3]) == std::bit_cast<std::uint64_t>(-system_sin(theta * 0.5));
        total += 2;
    }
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
                record.counts[bits] += count;
                record.shots += count;
            }
            record.signed_count_total = vesko::signed_count_sum(record.counts);
            records.push_back(std::move(record));
        }
    }
    std::vector<const vesko::SubcircuitSampleCounts*> pointers;
    for (const auto& record : records) pointers.push_back(&record);
    print("reconstruction", "expectation", vesko::reconstruct_expectation(pointers, coefficients, labels));
}

// The platform's memory limits: a request no machine can hold is refused up
// front, a small one never is.
void memory_limits() {
    bool refused = false;
    try {
        vesko::require_memory(std::uint64_t{1} << 40, std::uint64_t{1} << 20, 0, "a petabyte");
    } catch (const vesko::MemoryError&) {
        refused = true;
    }
    print("memory", "refuses a petabyte", refused ? "yes" : "no");
    print("memory", "grants a kilobyte", vesko::fits_in_available_memory(1024) ? "yes" : "no");
    std::printf("# memory physical: %llu available: %llu\n",
                static_cast<unsigned long long>(vesko::physical_memory_bytes()),
                static_cast<unsigned long long>(vesko::available_memory_bytes()));
}

}  // namespace

int main() {
    thread_pool();
    qubo_spectrum_and_ising_norm();
    lookup_table_and_failure_rate();
    stoer_wagner();
    tour_qubo();
    statevector();
    rotations_use_the_system_libm();
    reconstruction();
    memory_limits();
    return 0;
}
