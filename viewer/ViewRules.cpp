/*
 * Decides what the main window shows and which file or link it may open, from plain arguments and
 * without stored state. The view rules are small case decisions and the layout rules integer
 * arithmetic. CommandLineDataFile picks an operand and passes it to ResolvedFilePath, the one
 * place here that asks the file system.
 */
#include "viewer/ViewRules.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>

namespace jov::viewer {

bool SensorsViewAvailable(std::span<const std::string> sensorNames) {
    if (sensorNames.size() >= 3) return true;
    // With no names any_of is false, so an empty list needs no test of its own; "Battery" together
    // with "Marker" is false as well.
    return std::any_of(sensorNames.begin(), sensorNames.end(),
                       [](const std::string& name) { return name != "Battery" && name != "Marker"; });
}

namespace {

// value x thousandths / 1000 to the nearest integer, halves to even.
int ScaledRoundHalfEven(int value, int thousandths) {
    // Widened before multiplying, because a large value times thousandths can exceed an int.
    const std::int64_t product = static_cast<std::int64_t>(value) * thousandths;
    std::int64_t quotient = product / 1000;
    std::int64_t remainder = product % 1000;
    if (remainder < 0) {  // floor division, so the remainder lies in 0..999
        remainder += 1000;
        --quotient;
    }
    // A width of 100 at 325 gives 32 remainder 500, and the even 32 stays; 300 gives 97 remainder
    // 500, and the odd 97 becomes 98.
    if (remainder > 500 || (remainder == 500 && quotient % 2 != 0)) ++quotient;
    return static_cast<int>(quotient);
}

}  // namespace

TPanelMargins WelcomeImageMargins(int panelWidth, int panelHeight) {
    const int horizontal = ScaledRoundHalfEven(panelWidth, 325);
    const int vertical = ScaledRoundHalfEven(panelHeight, 300);
    return {horizontal, vertical, horizontal, vertical};
}

TPanelPosition LoadingPanelPosition(int parentWidth, int parentHeight, int panelWidth, int panelHeight) {
    // A 200 x 100 panel in an 800 x 600 parent goes to 292, 110. A low parent can give a negative
    // top: height 300 gives -40.
    return {(parentWidth - panelWidth) / 2 - 8, (parentHeight - panelHeight) / 2 - 140};
}

TDockPanelsShown PanelsOfView(TActiveView view, bool noShockChannels) {
    switch (view) {
        case TActiveView::Shock:
            return {.Navigator = true, .MissionDetails = true};
        case TActiveView::Overview:
            return {.Navigator = true, .MissionDetails = !noShockChannels, .SensorGridTemp = true,
                    .SensorGridBattery = true};
        case TActiveView::None:
            break;
    }
    return {};
}

TPanelSwitches PanelSwitchesOfView(TActiveView view, bool noShockChannels) {
    TPanelSwitches switches{.ShocksEnabled = !noShockChannels};
    if (view == TActiveView::Overview) switches.SensorPanels = TItemShown::OnlyWhileCustomizing;
    if (view == TActiveView::Shock) switches.SensorPanels = TItemShown::Never;
    return switches;
}

TActiveView ViewAfterExport(TActiveView before, bool noShockChannels) {
    // Tested before the earlier view, so even a Shock view is replaced when there are no shock
    // channels.
    if (noShockChannels) return TActiveView::Overview;
    return before == TActiveView::None ? TActiveView::Shock : before;
}

std::string ResolvedFilePath(const std::string& path, const std::string& currentFolder) {
    namespace fs = std::filesystem;
    fs::path file(path);
    if (file.is_relative() && !currentFolder.empty()) file = fs::path(currentFolder) / file;
    const fs::path name = file.filename();
    // "data/" has an empty last name. Such paths have no file name to keep, so the whole path is
    // resolved.
    const bool endsInAFolder = name.empty() || name == "." || name == "..";
    std::error_code unresolved;
    // With the error code argument a folder that cannot be resolved is reported in unresolved
    // instead of thrown as an exception.
    const fs::path folder = fs::canonical(endsInAFolder ? file : file.parent_path(), unresolved);
    if (unresolved) return file.string();
    return endsInAFolder ? folder.string() : (folder / name).string();
}

namespace {

// The first argument that is no option; null when there is none.
const std::string* FirstOperand(std::span<const std::string> arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--") return i + 1 < arguments.size() ? &arguments[i + 1] : nullptr;
        // A lone "-" and an empty argument count as operands; the caller turns the empty one into
        // no file.
        if (argument.size() < 2 || argument.front() != '-') return &argument;
    }
    return nullptr;
}

}  // namespace

std::string CommandLineDataFile(std::span<const std::string> arguments, const std::string& currentFolder) {
    const std::string* operand = FirstOperand(arguments);
    if (operand == nullptr || operand->empty()) return {};
    return ResolvedFilePath(*operand, currentFolder);
}

bool IsWebAddress(std::string_view address) {
    const auto startsWithIgnoringCase = [address](std::string_view prefix) {
        if (address.size() <= prefix.size()) return false;
        return std::equal(prefix.begin(), prefix.end(), address.begin(), [](char a, char b) {
            // Only the address's letters are lowered, so the prefixes passed in must be lower
            // case.
            return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
        });
    };
    return startsWithIgnoringCase("http://") || startsWithIgnoringCase("https://");
}

}  // namespace jov::viewer
