// Plain holders of analog control data and calibration data.
#pragma once

#include <vector>

namespace vesko {

struct ContinuousFieldIR {
    std::vector<double> data;
};

struct HardwareDeltaModel {
    std::vector<double> calibration_data;
};

}  // namespace vesko
