#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/ViewRules.h"

namespace jov::viewer {
namespace {

TEST(ViewRules, SensorsViewNeedsASensorOtherThanBatteryOrMarker) {
    struct Row {
        std::vector<std::string> names;
        bool available;
    };
    const Row rows[] = {
        {{}, false},
        {{"Battery"}, false},
        {{"Marker"}, false},
        {{"Temperature"}, true},
        {{"A1"}, true},
        {{"battery"}, true},  // names are exact: the reader writes "Battery"
        {{"Battery", "Marker"}, false},
        {{"Marker", "Battery"}, false},
        {{"Battery", "Battery"}, false},
        {{"Marker", "Marker"}, false},
        {{"Battery", "RH"}, true},
        {{"L", "Marker"}, true},
        {{"Battery", "Marker", "Marker"}, true},  // three or more: always
        {{"Battery", "Battery", "Battery"}, true},
        {{"Temperature", "RH", "Pressure", "Battery"}, true},
    };
    for (const auto& row : rows) {
        std::string trace;
        for (const auto& name : row.names) trace += "'" + name + "' ";
        SCOPED_TRACE(trace);
        EXPECT_EQ(SensorsViewAvailable(row.names), row.available);
    }
}

}  // namespace
}  // namespace jov::viewer
