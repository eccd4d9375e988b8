// Python registration of the tour QUBO: the dict is built here in one pass, one
// str object per variable shared by every key that names it.
#include "../binding/registry.hpp"
#include "frontends.hpp"
#include "frontends_doc.hpp"

namespace vesko {
namespace {

py::Ref bind_vrp_qubo_terms(std::vector<std::vector<double>> dist, double penalty_a, double penalty_b) {
    using namespace py::object_bytes;
    VectorStorage<std::uint32_t> first, second;
    // Each key a 2-tuple of shared names, its weight a float, both a dict entry.
    VectorStorage<double> weights(pair + float_value + dict_entry);
    vrp_qubo_terms(dist, penalty_a, penalty_b, first, second, weights);
    const std::size_t n = dist.size();
    py::CollectorPause pause;
    std::vector<py::Ref> names;
    names.reserve(n * n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t t = 0; t < n; ++t)
            names.push_back(py::Ref::steal(py::Converter<std::string>::to_py(tour_variable_name(i, t))));
    py::Ref dict = py::Ref::steal(py::new_dict());
    InterruptPoints points(py::result_objects_per_poll);
    for (std::size_t k = 0; k < weights.values.size(); ++k) {
        points.add(3);
        py::Ref weight = py::Ref::steal(py::Converter<double>::to_py(weights.values[k]));
        PyObject* key = py::new_atomic_pair(py::Ref::borrow(names[first.values[k]].get()).release(),
                                            py::Ref::borrow(names[second.values[k]].get()).release());
        py::dict_set(dict.get(), key, weight.release());
    }
    return dict;
}

}  // namespace
}  // namespace vesko

VESKO_FUNCTION(vrp_qubo_terms, &vesko::bind_vrp_qubo_terms, docs::vrp_qubo_terms)
