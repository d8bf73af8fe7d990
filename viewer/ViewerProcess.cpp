#include "viewer/ViewerProcess.h"

#include <cfenv>

#include "platform/format.h"

namespace jov::viewer {

void SetUpViewerProcess() {
    // Traps are off by default on x86; a library loaded earlier may have
    // switched some on, so disable them all explicitly.
    fedisableexcept(FE_ALL_EXCEPT);

    platform::TFormatSettings settings = platform::DefaultFormatSettings();
    settings.DecimalSeparator = '.';
    settings.ThousandSeparator = ',';
    platform::SetDefaultFormatSettings(settings);
}

}  // namespace jov::viewer
