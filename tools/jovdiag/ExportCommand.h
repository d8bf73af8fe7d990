// jovdiag export FILE (--csv DIR | --xlsx DIR) [--from MS --to MS]
// [--progress]: loads a logger data file as the viewer does, selects its most
// intense event and runs every CSV or every workbook export command of the
// viewer with its default names, each inside a subfolder of DIR named after
// the command ("all", "visible", "peaks", "peaks-visible", "event",
// "spectrum", "sensors", "tables"; viewer/ExportSteps.h). Prints
// {"files": [...]} with the paths written. --progress prints the progress the
// window would show to err, one "<text> <position>/<maximum>" line per
// change (for the workbooks one total across all of them).
#pragma once

#include <cstdio>

namespace jov::jovdiag {

// Exit status: 0 written, 1 rejected, 2 the reader failed or bad arguments
// (DIR must be an existing folder), 3 an export failed: the files written
// before it stay and are printed as after a success, so that a script can
// remove them. Only 0 and 3 print to out; a reason goes to err.
// SIGTERM and SIGINT stop the export at the next sheet or file of each
// workbook or folder being written (none is left half-written, and no
// temporary file stays); the files written are printed, then the process
// ends by that signal.
int RunExport(int argc, char** argv, std::FILE* out, std::FILE* err);

}  // namespace jov::jovdiag
