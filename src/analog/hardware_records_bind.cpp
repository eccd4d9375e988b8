// Python registration of the hardware record classes (no constructor: no
// operation of the module creates them).
#include "../binding/registry.hpp"
#include "hardware_records.hpp"

using vesko::ContinuousFieldIR;
using vesko::HardwareDeltaModel;
using vesko::py::ClassBuilder;

VESKO_CLASS(ContinuousFieldIR) {
    return ClassBuilder<ContinuousFieldIR>("ContinuousFieldIR")
        .readwrite<&ContinuousFieldIR::data>("data")
        .state<&ContinuousFieldIR::data>("(data)");
}

VESKO_CLASS(HardwareDeltaModel) {
    return ClassBuilder<HardwareDeltaModel>("HardwareDeltaModel")
        .readwrite<&HardwareDeltaModel::calibration_data>("calibration_data")
        .state<&HardwareDeltaModel::calibration_data>("(calibration_data)");
}
