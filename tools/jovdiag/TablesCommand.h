// jovdiag tables FILE [--from MS --to MS]: loads a logger data file through
// the viewer's load pipeline (default options) and prints the rows of the
// shock, sensor and battery tables the viewer shows, with the cells that
// show the alarm icon. With --from and --to (milliseconds since the
// recording start) the navigator band [from, to] filters the tables as a
// band change does.
#pragma once

#include <cstdio>

namespace jov::jovdiag {

// Exit status: 0 shown, 1 rejected, 2 the reader failed or bad arguments
// (then nothing on stdout and the reason on stderr).
int RunTables(int argc, char** argv, std::FILE* out, std::FILE* err);

}  // namespace jov::jovdiag
