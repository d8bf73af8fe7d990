/*
 * Holds the viewer's small decisions to tables of inputs and expected answers: which views and
 * panels a file allows, where a panel lands, which command-line word is the data file and which
 * addresses may be opened. The rules are free functions called with plain values, so no window is
 * needed and the tests can run in any order. A failing row is told apart by a trace or message
 * made from its name or inputs. Only the command-line case works on the disk, and it builds its
 * folders and link first because the answer depends on what exists there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/fixtures/ContainerFixtures.h"
#include "viewer/ViewRules.h"

namespace jov::viewer {
namespace {

TEST(ViewRules, SensorsViewNeedsASensorOtherThanBatteryOrMarker) {
    struct Row {
        std::vector<std::string> names;
        bool available;
    };
    // With one or two names, at least one must be something other than "Battery" or "Marker". From
    // three names on the count alone decides, so even three batteries make the view available.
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
        // The names are quoted in the trace so that an empty list and differences in case can be
        // seen in a failure message.
        std::string trace;
        for (const auto& name : row.names) trace += "'" + name + "' ";
        SCOPED_TRACE(trace);
        EXPECT_EQ(SensorsViewAvailable(row.names), row.available);
    }
}

TEST(ViewRules, WelcomeImageMarginsRoundHalvesToEven) {
    struct Row {
        int width, height;
        int horizontal, vertical;
    };
    // The side margins are 0.325 of the width and the upper and lower ones 0.3 of the height, so
    // 200 x 100 gives 65 and 30. An exact half goes to the even neighbour, which is why 6.5
    // becomes 6 but 19.5 becomes 20. Negative sizes follow the same rule: -6.5 becomes -6 and -1.5
    // becomes -2.
    const Row rows[] = {
        {0, 0, 0, 0},
        {200, 100, 65, 30},
        {20, 5, 6, 2},     // 6.5 -> 6, 1.5 -> 2
        {60, 15, 20, 4},   // 19.5 -> 20, 4.5 -> 4
        {1000, 1001, 325, 300},  // 300.3 -> 300
        {1001, 1002, 325, 301},  // 325.325 -> 325, 300.6 -> 301
        {1921, 1081, 624, 324},  // 624.325, 324.3
        {-20, -5, -6, -2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
        const TPanelMargins margins = WelcomeImageMargins(row.width, row.height);
        EXPECT_EQ(margins.Left, row.horizontal);
        EXPECT_EQ(margins.Right, row.horizontal);
        EXPECT_EQ(margins.Top, row.vertical);
        EXPECT_EQ(margins.Bottom, row.vertical);
    }
}

TEST(ViewRules, LoadingPanelSitsAboveTheCentre) {
    struct Row {
        int parentWidth, parentHeight, width, height;
        int left, top;
    };
    // The panel is centred, then moved 8 to the left and 140 up: (1000 - 400) / 2 - 8 = 292 and
    // (800 - 100) / 2 - 140 = 210. The result is not clamped, so a panel larger than its parent
    // gets a negative position.
    const Row rows[] = {
        {1000, 800, 400, 100, 292, 210},
        {1001, 801, 400, 100, 292, 210},  // halves truncated
        {300, 200, 400, 100, -58, -90},
        {301, 100, 400, 300, -57, -240},  // -99.5 truncates toward zero, as div does
    };
    for (const auto& row : rows) {
        const TPanelPosition position = LoadingPanelPosition(row.parentWidth, row.parentHeight, row.width, row.height);
        EXPECT_EQ(position.Left, row.left) << row.parentWidth;
        EXPECT_EQ(position.Top, row.top) << row.parentHeight;
    }
}

// The panels each view shows, and the ribbon's switches for them: the
// sensor panels belong to the Overview view, which shows them itself, so
// their switches never appear (the ribbon is never customised); the shocks
// panel and its switch go with the shock channels.
TEST(ViewRules, ThePanelsAndTheirSwitchesFollowTheView) {
    struct Row {
        const char* name;
        TActiveView view;
        bool noShockChannels;
        TDockPanelsShown shown;
        TPanelSwitches switches;
    };
    // Without a view no panel is shown, yet the sensor switches are there. The second value of the
    // switches depends on the shock channels alone, whatever the view. In the shown panels the
    // second flag is the shocks panel, so it is the one that drops out of the Overview when the
    // channels are missing.
    const Row rows[] = {
        {"no view", TActiveView::None, false, {}, {TItemShown::Always, true}},
        {"no view, no shock channels", TActiveView::None, true, {}, {TItemShown::Always, false}},
        {"shock", TActiveView::Shock, false, {true, true, false, false}, {TItemShown::Never, true}},
        {"overview", TActiveView::Overview, false, {true, true, true, true}, {TItemShown::OnlyWhileCustomizing, true}},
        {"overview without shock channels", TActiveView::Overview, true, {true, false, true, true},
         {TItemShown::OnlyWhileCustomizing, false}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PanelsOfView(row.view, row.noShockChannels), row.shown);
        EXPECT_EQ(PanelSwitchesOfView(row.view, row.noShockChannels), row.switches);
    }
}

TEST(ViewRules, ExportsReturnToThePreviousViewButNeverToADisabledShockView) {
    struct Row {
        TActiveView before;
        bool noShockChannels;
        TActiveView after;
    };
    // Without shock channels every row ends in the Overview, including the one that came from the
    // Shock view. With them the earlier view returns, and None, which is no view to go back to,
    // becomes Shock.
    const Row rows[] = {
        {TActiveView::Shock, false, TActiveView::Shock},
        {TActiveView::Overview, false, TActiveView::Overview},
        {TActiveView::None, false, TActiveView::Shock},
        {TActiveView::Shock, true, TActiveView::Overview},
        {TActiveView::Overview, true, TActiveView::Overview},
        {TActiveView::None, true, TActiveView::Overview},
    };
    for (const Row& row : rows) {
        // View and flag are packed into one number, view * 2 + flag, so each row has a trace of
        // its own.
        SCOPED_TRACE(static_cast<int>(row.before) * 2 + row.noShockChannels);
        EXPECT_EQ(ViewAfterExport(row.before, row.noShockChannels), row.after);
    }
}

// On a real folder tree: base/work is the current folder, base/work/lnk a
// link to base/other/deep, so "lnk/.." is base/other, not base/work.
TEST(ViewRules, CommandLineDataFileIsTheFirstOperandAsTheSystemResolvesIt) {
    namespace fs = std::filesystem;
    fixtures::TempDir dir;
    // The expected paths are compared as text. If the temporary folder is itself reached through a
    // link, the resolved results would differ from it, so the base is made canonical first.
    const fs::path base = fs::canonical(dir.path());
    const fs::path work = base / "work";
    fs::create_directories(work / "data" / "Woche 51");
    fs::create_directories(base / "other" / "deep");
    fs::create_directory_symlink(base / "other" / "deep", work / "lnk");
    const std::string w = work.string();
    const std::string b = base.string();
    struct Row {
        std::vector<std::string> arguments;
        std::string expected;
    };
    // The folder part is resolved against the disk while the last name is kept as given, which is
    // why a data file need not exist but its folder must. Just dropping ".." from the text would
    // turn "lnk/../typical.j420" into a file in work, where the system would open the one in
    // other.
    const Row rows[] = {
        {{}, ""},
        {{""}, ""},
        {{"", "second.j420"}, ""},  // an empty first argument is no file; the others never count
        {{"M0042.j420"}, w + "/M0042.j420"},
        {{"M0042.j420", "other.j420"}, w + "/M0042.j420"},
        {{"data/Woche 51/M 42.j420"}, w + "/data/Woche 51/M 42.j420"},
        {{"../M0042.j420"}, b + "/M0042.j420"},
        {{"./M0042.j420"}, w + "/M0042.j420"},
        {{"data/./../M0042.j420"}, w + "/M0042.j420"},
        {{b + "/work/../M0042.jshock"}, b + "/M0042.jshock"},
        {{"lnk/../typical.j420"}, b + "/other/typical.j420"},        // the link before its ".."
        {{"lnk"}, w + "/lnk"},                                       // a link as the name stays the link
        {{"sub/../typical.j420"}, w + "/sub/../typical.j420"},       // a missing folder: names no file
        {{"data/Woche 51/"}, w + "/data/Woche 51"},                  // a folder, resolved whole
        {{"data/.."}, w},
        {{"--", "--"}, w + "/--"},                                   // "--" ends the options
        {{"--", "-M0042.j420", "x.j420"}, w + "/-M0042.j420"},
        {{"--"}, ""},
        {{"--", ""}, ""},
        {{"-x", "M0042.j420"}, w + "/M0042.j420"},                   // an option is passed over
        {{"-"}, w + "/-"},
    };
    for (const auto& row : rows) {
        // Brackets make an empty argument visible as "[]", which sets the row with one empty word
        // apart from the row with none.
        std::string trace;
        for (const std::string& argument : row.arguments) trace += "[" + argument + "]";
        SCOPED_TRACE(trace);
        // The folder for relative names is passed in, so the test does not have to change the
        // working folder of the whole process.
        EXPECT_EQ(CommandLineDataFile(row.arguments, w), row.expected);
    }
}

TEST(ViewRules, OnlyWebAddressesAreOpened) {
    const std::pair<std::string_view, bool> rows[] = {
        {"https://example.org/videos", true},
        {"HTTP://example.org/", true},
        {"Https://example.org", true},
        {"http://", false},
        {"https:", false},
        {"", false},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"ftp://example.org", false},
        {"javascript:alert(1)", false},
        {" https://example.org", false},
    };
    for (const auto& [address, allowed] : rows) {
        SCOPED_TRACE(std::string(address));
        EXPECT_EQ(IsWebAddress(address), allowed);
    }
}

}  // namespace
}  // namespace jov::viewer
