// What the viewer's window stores when it closes: its settings and the
// recent galleries, each under its own lock. A store that cannot be saved
// is told in one message for both, never only on stderr.
#pragma once

#include <string>

#include "platform/storeupdate.h"
#include "viewer/ViewerSettings.h"
#include "viewer/uRecentDocuments.h"

namespace jov::viewer {

// Saves `settings` to <settingsFolder>settings.ini and `recent` to
// <settingsFolder>jov420-recentdocuments.ini (the folder with its trailing
// "/"). The two locks are waited for within one `wait` together: once a
// lock another program keeps has made the first save wait out the limit,
// the second lock is tried once, so a close never waits twice. "" when
// both were saved; else the text that tells which could not be saved and
// why.
std::string SaveStoresAtClose(const TViewerSettings& settings, const TRecentDocuments& recent,
                              const std::string& settingsFolder, const platform::StoreLockWait& wait = {});

}  // namespace jov::viewer
