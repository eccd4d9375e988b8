// Python registration of the hardware record classes (no constructor: no
// operation of the module creates them).
#include "../binding/registry.hpp"
#include "hardware_records.hpp"

VESKO_CLASS(ContinuousFieldIR,
    .readwrite<&ContinuousFieldIR::data>("data")
    .state<&ContinuousFieldIR::data>("(data)"));

VESKO_CLASS(HardwareDeltaModel,
    .readwrite<&HardwareDeltaModel::calibration_data>("calibration_data")
    .state<&HardwareDeltaModel::calibration_data>("(calibration_data)"));
