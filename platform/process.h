// Starting programs with an argument vector: nothing passes through a shell,
// so a file name with blanks, quotes or ";" stays one argument.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace jov::platform {

// Starts argv[0] (a path, or a name looked up in PATH) with the arguments
// argv[1..]. Descriptors other than 0..2 are not inherited.
//  - timeoutMs == 0: the program runs on its own (own session, never a
//    zombie of ours); true once it has started.
//  - timeoutMs > 0: waits up to that long; exitCode is the program's exit
//    code (128 + signal when a signal ended it). On time-out the program is
//    killed, exitCode is 1 and the result false.
//  - timeoutMs < 0: there is no "input idle" state here; the program is
//    started on its own as with 0 and exitCode is 259 (still active).
// False (exitCode 0) when the program cannot be started.
bool StartProcess(const std::vector<std::string>& argv, int timeoutMs, std::uint32_t& exitCode);

}  // namespace jov::platform
