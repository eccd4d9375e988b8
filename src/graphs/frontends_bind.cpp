// Python registration of the tour QUBO: the dict is built here in one pass, one
// str object per variable shared by every key that names it.
#include "../binding/registry.hpp"
#include "frontends.hpp"
#include "frontends_doc.hpp"

namespace vesko {
namespace {

py::Ref tour_qubo_dict(const TourQubo& qubo) {
    py::CollectorPause pause;
    std::vector<py::Ref> names;
    names.reserve(qubo.names.size());
    for (const std::string& name : qubo.names) names.push_back(py::Ref::steal(py::Converter<std::string>::to_py(name)));
    py::Ref dict = py::Ref::steal(py::new_dict());
    InterruptPoints points(py::result_objects_per_poll);
    for (const TourQubo::Term& term : qubo.terms) {
        points.add(3);
        py::Ref weight = py::Ref::steal(py::Converter<double>::to_py(term.weight));
        PyObject* key = py::new_atomic_pair(py::Ref::borrow(names[term.first].get()).release(),
                                            py::Ref::borrow(names[term.second].get()).release());
        py::dict_set(dict.get(), key, weight.release());
    }
    return dict;
}

py::Ref bind_vrp_qubo_terms(std::vector<std::vector<double>> dist, double penalty_a, double penalty_b) {
    return tour_qubo_dict(vrp_qubo_terms(dist, penalty_a, penalty_b));
}

}  // namespace
}  // namespace vesko

VESKO_FUNCTION(vrp_qubo_terms, &vesko::bind_vrp_qubo_terms, docs::vrp_qubo_terms)
