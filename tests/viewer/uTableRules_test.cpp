// Column rules of the table views: kinds, alarm icons, cell texts, sorting.
#include "viewer/uTableRules.h"

#include <gtest/gtest.h>

#include "tests/viewer/TablesTestSupport.h"

namespace jov::viewer {
namespace {

// The second name equals a sensor field's name on purpose, to show which rule wins when a name
// fits two kinds.
const std::array<std::string, 4> kANames{"Position X", "Humidity", "Position Z", "A4"};

// Names such as Position X are no fixed fields: they give A1 to A4 by their place in kANames, so
// another list of names changes the kinds.
TEST(TableRules, FieldNamesTakeTheFirstKindInDrawingOrder) {
    const std::pair<const char*, TColumnKind> cases[] = {
        {"Humidity", TColumnKind::Humidity},  // also the A2 name: the earlier rule wins
        {"Maximum Acceleration", TColumnKind::MaximumAcceleration},
        {"DBC", TColumnKind::DBC},
        {"Date/Time", TColumnKind::DateTime},
        {"ID", TColumnKind::ID},
        {"Position X", TColumnKind::A1},
        {"Position Z", TColumnKind::A3},
        {"A4", TColumnKind::A4},
        {"Temp. RH", TColumnKind::Temperature},
        {"Temp. P", TColumnKind::Temperature},
        {"Dew Point", TColumnKind::DewPoint},
        {"Chart", TColumnKind::Other},
        {"humidity", TColumnKind::Other},  // names compare exactly
    };
    for (const auto& [name, kind] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ColumnKindOf(name, kANames), kind);
    }
}

// Mode 1 fires above p1 and mode 2 below it; modes 3 and 4 fire outside a range. A value equal to
// a limit does not fire, and modes 0 and 5 stay silent here.
TEST(TableRules, AlarmFiresOnlyBeyondALimit) {
    struct Case {
        int mode;
        // The two range modes take their limits in opposite order: mode 3 has the upper limit in
        // p1 (70, 30), mode 4 the lower one (30, 70).
        float p1, p2, v;
        bool fires;
    };
    const Case cases[] = {
        {0, 10, 0, 99, false},   {1, 70, 0, 70, false},   {1, 70, 0, 70.1f, true}, {2, 70, 0, 70, false},
        {2, 70, 0, 69.9f, true}, {3, 70, 30, 29.9f, true}, {3, 70, 30, 70.1f, true}, {3, 70, 30, 30, false},
        {3, 70, 30, 70, false},  {4, 30, 70, 29.9f, true}, {4, 30, 70, 70.1f, true}, {4, 30, 70, 30, false},
        {4, 30, 70, 70, false},  {5, 0, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " v " << c.v);
        EXPECT_EQ(AlarmFires(c.mode, c.p1, c.p2, c.v), c.fires);
    }
}

TEST(TableRules, AlarmIconsComeFromTheColumnsSensor) {
    Lists lists;
    // The order of these calls fixes the list positions: RH is 0, Temperature 1, Battery 2. The
    // channel indices set below must match them.
    lists.Sensor("RH", {{0, 50}}).Sensor("Temperature", {{0, 20}}).Sensor("Battery", {{0, 3}});
    lists.sensors.GetItem(0).AlarmMode = 1;
    lists.sensors.GetItem(0).P1 = 60;
    lists.sensors.GetItem(1).AlarmMode = 1;
    lists.sensors.GetItem(1).P1 = 25;
    datafile::TLoadedChannels channels;
    channels.RHIndex = 0;
    channels.TemperatureIndex = 1;
    const TSensorFlags flags = SensorFlagsOf(lists.sensors);
    // Goes from field name to kind to sensor limits, so a wrong kind would show up here as a wrong
    // icon.
    auto fires = [&](std::string_view field, std::optional<float> v, const TSensorFlags& f) {
        return CellShowsAlarm(ColumnKindOf(field, kANames), v, lists.sensors, channels, f);
    };
    EXPECT_TRUE(fires("Humidity", 61.0f, flags));
    EXPECT_FALSE(fires("Humidity", 60.0f, flags));
    EXPECT_FALSE(fires("Humidity", std::nullopt, flags));  // an empty cell draws nothing
    EXPECT_TRUE(fires("Temp. RH", 26.0f, flags));          // the temperature's limits
    EXPECT_TRUE(fires("Temp. P", 26.0f, flags));
    // 99 lies above both limits set here, 60 and 25, so this and the next two would fire if their
    // columns were tied to either sensor.
    EXPECT_FALSE(fires("Dew Point", 99.0f, flags));
    EXPECT_FALSE(fires("Battery", 99.0f, flags));
    EXPECT_FALSE(fires("A4", 99.0f, flags));
    TSensorFlags withoutTemperature = flags;
    // The flag decides even though the sensor, its limits and its channel index are all still
    // there.
    withoutTemperature.HasTemperature = false;
    EXPECT_FALSE(fires("Temp. RH", 26.0f, withoutTemperature));
}

TEST(TableRules, CellTextsUseTheOptionMasksAndUnits) {
    const TViewerSettings settings;
    struct Case {
        const char* field;
        std::optional<float> value;
        // The degree sign is followed by a separate literal "C", because C is a hex digit and
        // would otherwise be read as part of the escape \xB0.
        const char* text;
    };
    // A4 has no unit or mask here, so the single 0.1f shows its own value to 15 significant
    // digits. An empty cell gives an empty text without the unit, and ID gets no text from this
    // function.
    const Case cases[] = {
        {"Humidity", 45.678f, "45.68 %rH"},
        {"Maximum Acceleration", 7.25f, "7.25 g"},
        {"DBC", 12.6f, "13 msec"},
        {"Intensity", 3.0f, "3"},
        {"Pressure", 1013.25f, "1013.25 mbar"},
        {"Light", 250.4f, "250 lux"},
        {"Battery", 3.6f, "3.6 V"},
        {"Position X", 0.5f, "0.5 g"},
        {"A4", 0.1f, "0.100000001490116"},
        {"Temp. RH", 21.5f, "21.5 \xC2\xB0" "C"},
        {"Dew Point", 9.25f, "9.25 \xC2\xB0" "C"},
        {"Humidity", std::nullopt, ""},
        {"ID", 3.0f, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(CellText(ColumnKindOf(c.field, settings.ANames), c.value, settings), c.text);
    }
    EXPECT_EQ(RuleOf(TColumnKind::Humidity).allowanceWithIcon, 26);
    EXPECT_FALSE(RuleOf(TColumnKind::Other).grows);
}

TEST(TableRules, TitleClicksToggleTheFieldsIndexPair) {
    const std::array<std::string, 4> names{"Position X", "Position Y", "Position Z", "A4"};
    const auto intensity = SortPairFor(TGridKind::Shocks, "Intensity", names);
    ASSERT_TRUE(intensity);
    std::string index = "Date/TimeASC";
    std::vector<std::string> seen;
    // An index outside the pair gives the pair's first name, the descending one; after that the
    // two names alternate. Starting from Date/TimeASC this yields IntDesc, IntASC, IntDesc.
    for (int click = 0; click < 3; ++click) seen.push_back(index = ToggledIndex(index, *intensity));
    EXPECT_EQ(seen, (std::vector<std::string>{"IntDesc", "IntASC", "IntDesc"}));
    EXPECT_EQ(SortPairFor(TGridKind::Shocks, "ID", names), (TSortPair{"Date/TimeDesc", "Date/TimeASC"}));
    // The title the user sees is looked up in the names, but the index is called after its place:
    // Position Y is the second name, hence A2Desc.
    EXPECT_EQ(SortPairFor(TGridKind::Sensors, "Position Y", names), (TSortPair{"A2Desc", "A2ASC"}));
    EXPECT_EQ(SortPairFor(TGridKind::Sensors, "Dew Point", names), (TSortPair{"DewPointDesc", "DewPointASC"}));
    EXPECT_EQ(SortPairFor(TGridKind::Battery, "Battery", names), (TSortPair{"BatteryDesc", "BatteryASC"}));
    // A field the grid cannot sort by gives no pair at all, even when another grid has a pair for
    // it.
    EXPECT_EQ(SortPairFor(TGridKind::Battery, "Temperature", names), std::nullopt);
    EXPECT_EQ(SortPairFor(TGridKind::Sensors, "Battery", names), std::nullopt);
}

}  // namespace
}  // namespace jov::viewer
