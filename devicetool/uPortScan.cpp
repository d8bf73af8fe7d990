/*
 * Starts port searches and works out what a finished one changes among the tiles. Each event
 * returns a TScanStep for the frame to carry out. FStartAgain carries the answer to the last
 * search request over to WMPortSearchDone, which either repeats the search or compares the loggers
 * found with the tiles.
 */
#include "devicetool/uPortScan.h"

#include <algorithm>

namespace jov::devicetool {

std::vector<TFoundLogger> FoundLoggers(const devicelink::TJovPortList& ports) {
    std::vector<TFoundLogger> found;
    for (int i = 0; i < ports.Count(); ++i) {
        const auto* port = ports.GetItem(i);
        if (port->id_sn == 0) continue;
        const bool known = std::any_of(found.begin(), found.end(),
                                       [&](const TFoundLogger& logger) { return logger.serial == port->id_sn; });
        if (!known) found.push_back({port->port, port->id_sn});
    }
    return found;
}

TScanReconcile ReconcileScan(const std::vector<TFoundLogger>& found, const std::vector<TScanTile>& tiles) {
    TScanReconcile result;
    for (const auto& logger : found) {
        const auto tile = std::find_if(tiles.begin(), tiles.end(),
                                       [&](const TScanTile& t) { return t.serial == logger.serial; });
        if (tile == tiles.end()) {
            const bool added = std::any_of(result.add.begin(), result.add.end(),
                                           [&](const TFoundLogger& a) { return a.serial == logger.serial; });
            if (!added) result.add.push_back(logger);
        } else if (!tile->busy && tile->port != logger.port) {
            // The index refers to `tiles` as passed in, so it is valid only while no tile has been
            // removed.
            result.newPort.emplace_back(static_cast<int>(tile - tiles.begin()), logger.port);
        }
    }
    if (result.add.empty()) {
        result.status = kNoNewDeviceText;
    } else {
        result.picture = TStatusPicture::Busy;
        result.status = kProcessingNewText;
    }
    // Walking backwards lists the higher index first: with tiles 1 and 3 gone, `remove` is {3, 1},
    // and taking out 3 leaves 1 valid.
    for (int i = static_cast<int>(tiles.size()) - 1; i >= 0; --i) {
        const TScanTile& tile = tiles[static_cast<std::size_t>(i)];
        const bool present = std::any_of(found.begin(), found.end(),
                                         [&](const TFoundLogger& logger) { return logger.serial == tile.serial; });
        if (present) continue;
        if (tile.busy) {
            result.retry = true;
        } else {
            result.remove.push_back(i);
        }
    }
    return result;
}

TScanStep TPortScan::startScan() {
    TScanStep step{false, true, TStatusPicture::Busy, kSearchingText};
    FStartAgain = FSearch.SearchPorts(FWindow, devicelink::TJovPortThreadMode::jptLIST);
    return step;
}

TScanStep TPortScan::Timer1Timer(bool anyBusy) {
    // Asks for the timer again and leaves the status line as it is.
    if (anyBusy) return {true, false, TStatusPicture::None, {}};
    return startScan();
}

TScanStep TPortScan::WMDeviceChange(bool anyBusy) {
    if (anyBusy) return {true, true, TStatusPicture::Warning, kWaitingText};
    return startScan();
}

std::optional<TScanReconcile> TPortScan::WMPortSearchDone(const std::vector<TScanTile>& tiles, TScanStep& step) {
    // The last request met a running scan, so this result may predate the change that caused it.
    // It is dropped, and the ended search is finished before the new request.
    if (FStartAgain == 0) {
        FSearch.FinishPortSearch();
        step = startScan();
        return std::nullopt;
    }
    FSearch.FinishPortSearch();
    TScanReconcile result = ReconcileScan(FoundLoggers(FSearch.GetFoundPortList()), tiles);
    step = {result.retry, true, result.picture, result.status};
    return result;
}

}  // namespace jov::devicetool
