// Starting programs, our programs' version, the command line and the
// operating system's version code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace jov::common {

// Starts argv[0] with the arguments argv[1..] (never through a shell: an
// argument with blanks or quotes arrives as one). windowState is accepted for
// the callers' sake and has no effect here. exitCode starts as 0.
//  - timeoutMs == 0: true once the program has started; nothing is waited for.
//  - timeoutMs > 0: waits up to that many milliseconds; exitCode is the
//    program's exit code. On time-out the program is killed, exitCode is 1
//    and the result false.
//  - timeoutMs < 0: there is no "input idle" wait here; the program starts
//    on its own and exitCode is 259 (still active).
// False when the program cannot be started.
bool RunProcessWait(const std::vector<std::string>& argv, int windowState, int timeoutMs, std::uint32_t& exitCode);
bool RunProcess(const std::vector<std::string>& argv, int windowState, int timeoutMs);

// Version information. Our programs carry no version resource; their version
// is the build's version (major.minor.release). So the program's own file
// (also through a link) answers that version; any other file answers as one
// without version information: 0, the parts 0 and "0.00.00".
// The most significant dword: major in the high word, minor in the low word.
std::uint32_t GetFileVersionMS(const std::string& fileName);
void GetFileVersionParts(const std::string& fileName, std::uint16_t& major, std::uint16_t& minor,
                         std::uint16_t& release);
// "1.02.03" for 1.2.3: major plain, minor and release with at least two digits.
std::string GetFileVersionText(const std::string& fileName);

// Keeps the program's command line for GetParamValue; the program's main
// calls it once before any other thread starts. argv[0] (the program) is
// not a parameter.
void SetCommandLine(int argc, const char* const* argv);
// The rest of the first parameter that is longer than key and starts with it
// (ignoring ASCII case), cut to 1000 characters; defaultValue when none does.
std::string GetParamValue(const std::string& key, const std::string& defaultValue);

// The Windows version code the port scan decides by (6 .. 10 are Windows
// 2000 .. 7, 0 any other system); always 0 here.
int GetWindowsVersionCode();

}  // namespace jov::common
