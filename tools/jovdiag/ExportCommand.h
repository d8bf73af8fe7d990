// jovdiag export FILE (--csv DIR | --xlsx DIR) [--from MS --to MS]: loads a
// logger data file as the viewer does, selects its most intense event and
// runs every CSV or every workbook export command of the viewer with its
// default names, each inside a subfolder of DIR named after the command
// ("all", "visible", "peaks", "peaks-visible", "event", "spectrum",
// "sensors", "tables"). Prints {"files": [...]} with the paths written.
#pragma once

#include <cstdio>

namespace jov::jovdiag {

// Exit status: 0 written, 1 rejected, 2 the reader failed or bad arguments
// (DIR must be an existing folder), 3 an export failed (the files written
// before it stay). Only 0 prints to out; the reason goes to err.
int RunExport(int argc, char** argv, std::FILE* out, std::FILE* err);

}  // namespace jov::jovdiag
