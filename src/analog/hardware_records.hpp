// Plain holders of analog control data and calibration data.
#pragma once

#include <vector>

namespace vesko {

struct ContinuousFieldIR {
    using is_module_class = void;
    std::vector<double> data;
};

struct HardwareDeltaModel {
    using is_module_class = void;
    std::vector<double> calibration_data;
};

}  // namespace vesko
