// jovdiag op N --port PATH [options]: runs one device operation through the
// real transfer thread and prints the result and the work model as JSON.
#pragma once

#include <cstdio>

namespace jov::jovdiag {

// argv[0] is "op"; returns the exit code (0 done, 1 failed, 2 usage).
int RunOpCommand(int argc, char** argv, std::FILE* out, std::FILE* err);

}  // namespace jov::jovdiag
