#include "viewer/ViewRules.h"

#include <algorithm>

namespace jov::viewer {

bool SensorsViewAvailable(std::span<const std::string> sensorNames) {
    if (sensorNames.size() >= 3) return true;
    return std::any_of(sensorNames.begin(), sensorNames.end(),
                       [](const std::string& name) { return name != "Battery" && name != "Marker"; });
}

}  // namespace jov::viewer
