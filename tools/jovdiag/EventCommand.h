// jovdiag event FILE [--index N] [--type 0-6] [--window 0-7] [--hp]
// [--curves]: loads a logger data file as dump does, selects one shock
// event as the viewer's selected-event view does and prints its spectrum
// lines (and curves) as one JSON object.
#pragma once

namespace jov::jovdiag {

// Exit status: 0 shown, 1 the file is rejected or the index lies outside
// the event list, 2 the reader failed (or the arguments are wrong).
int RunEvent(int argc, char** argv);

}  // namespace jov::jovdiag
