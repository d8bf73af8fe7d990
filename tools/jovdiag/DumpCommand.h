// jovdiag dump FILE [--samples]: loads a logger data file through the
// viewer's reader thread and prints the result, mission data, events and
// sensors as one JSON object.
#pragma once

namespace jov::jovdiag {

// Exit status: 0 the viewer would show the file, 1 it would reject it,
// 2 the reader failed (or the arguments are wrong).
int RunDump(int argc, char** argv);

}  // namespace jov::jovdiag
