// Process-wide set-up of the viewer, first thing in its main, before any
// window or thread exists.
#pragma once

namespace jov::viewer {

// Masks every floating-point exception, so the rest of the run computes with
// infinities and NaNs instead of stopping on a signal (a division by zero or
// the logarithm of zero in a table or chart never ends the program), and
// sets the process's number format to "." as the decimal and "," as the
// thousands separator for the whole run, whatever the C locale says.
void SetUpViewerProcess();

}  // namespace jov::viewer
