// The one table of the sensors' facts: the reader's names, the settings
// keys of the colour options, the alarm pairs and the navigator twins.
#include "viewer/SensorTable.h"

#include <gtest/gtest.h>

#include <set>

namespace jov::viewer {
namespace {

using enum TSensorItem;

TEST(SensorTable, NamesKeysAndTwins) {
    const struct {
        const char* readerName;
        TSensorItem item;
        int navigatorPosition;
        bool alarmLines;
    } rows[] = {
        {"Temperature", Temp, 1, true}, {"Temperature p", TempP, 2, false}, {"Temperature RH", TempRH, 3, false},
        {"L", Light, 4, true},          {"Pressure", Pressure, 5, true},    {"RH", RH, 6, true},
        {"Battery", Battery, 7, false}, {"A1", A1, 9, true},                {"A2", A2, 10, true},
        {"A3", A3, 11, true},           {"A4", A4, 12, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.readerName);
        ASSERT_EQ(SensorItemOfName(row.readerName), row.item);
        const SensorInfo& info = SensorInfoOf(row.item);
        EXPECT_EQ(info.item, row.item);
        EXPECT_EQ(info.navigatorPosition, row.navigatorPosition);
        EXPECT_EQ(info.hasAlarmLines, row.alarmLines);
        // An alarm pair needs the sensor's position to read its limits.
        EXPECT_EQ(info.channelIndex != nullptr, row.alarmLines);
        EXPECT_NE(info.present, nullptr);
        EXPECT_EQ(SensorItemOfText(info.itemText), row.item);
    }
    EXPECT_EQ(SensorItemOfName("Marker"), std::nullopt);
    EXPECT_EQ(SensorItemOfName(""), std::nullopt);  // None has no reader's name
}

// Every colour option's key is a key of "Colors" in the settings, and the
// option names the settings field that the key stores.
TEST(SensorTable, ColourOptionsAreTheSettingsColours) {
    std::set<std::string_view> keys;
    for (const TSettingSpec& keySpec : SettingsTable()) {
        if (keySpec.section == "Colors") keys.insert(keySpec.key);
    }
    for (int o = 0; o < 8; ++o) {
        const ColourOptionInfo& info = ColourOptionInfoOf(static_cast<TSensorColourOption>(o));
        SCOPED_TRACE(std::string(info.key));
        EXPECT_TRUE(keys.contains(info.key));
        EXPECT_EQ(ColourOptionOfKey(info.key), info.option);
        TViewerSettings settings;
        settings.*info.colour = 0x123456;
        for (const TSettingSpec& keySpec : SettingsTable()) {
            if (keySpec.section == "Colors" && keySpec.key == info.key) {
                EXPECT_EQ(settings.*std::get<int TViewerSettings::*>(keySpec.field), 0x123456);
            }
        }
    }
    EXPECT_EQ(ColourOptionOfKey("Acc. X Series"), std::nullopt);
}

}  // namespace
}  // namespace jov::viewer
