/*
 * Starts small system programs and checks what comes back through exit codes and an output file,
 * then covers the lookup of command line parameters and the version of program files. The process
 * tests need a Unix system with the usual shell tools. Failure is told by the return value, and
 * the exit code alone is not enough to recognise it. The parameter tests replace the command line
 * of the whole process, so each sets its own before asking.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "common/ucWinTools.h"
#include "platform/folders.h"
#include "tests/platform/ScratchFolder.h"

using namespace jov::common;
using jov::testing::ReadFileText;
using jov::testing::ScratchFolder;

namespace {

constexpr int kNormal = 1;
constexpr int kWaitMs = 10000;  // only reached when something hangs

// The first entry is the program itself, so every list starts with a name that GetParamValue has
// to skip.
void SetParams(std::vector<const char*> argv) { SetCommandLine(static_cast<int>(argv.size()), argv.data()); }

}  // namespace

TEST(RunProcessWait, ReportsTheExitCode) {
    struct Row {
        std::vector<std::string> argv;
        std::uint32_t exitCode;
    };
    // The last shell sends signal 15 to itself; an end by signal is reported as 128 plus its
    // number, here 143, and still counts as a completed run.
    const Row rows[] = {
        {{"/bin/true"}, 0},
        {{"/bin/false"}, 1},
        {{"sh", "-c", "exit 7"}, 7},  // found through PATH
        {{"/bin/sh", "-c", "kill -TERM $$"}, 128 + 15},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.argv.back());
        // No row expects 12345, so an exit code that was never written would show.
        std::uint32_t exitCode = 12345;
        EXPECT_TRUE(RunProcessWait(row.argv, kNormal, kWaitMs, exitCode));
        EXPECT_EQ(exitCode, row.exitCode);
    }
}

TEST(RunProcessWait, PassesEachArgumentWhole) {
    ScratchFolder scratch;
    const std::string out = scratch / "args.txt";
    // Spaces, quotes, $HOME, backticks and the final backslash would all change or split the text
    // if the arguments were joined into one shell line on the way.
    const std::string tricky = "a b \"quoted\" 'single' ;$HOME `x` * \\";
    // The script writes its argument count and its one argument; sh gets the
    // output file as $0.
    std::uint32_t exitCode = 99;
    EXPECT_TRUE(RunProcessWait({"/bin/sh", "-c", "printf '%s|%s' \"$#\" \"$1\" > \"$0\"", out, tricky}, kNormal,
                               kWaitMs, exitCode));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(ReadFileText(out), "1|" + tricky);
}

TEST(RunProcessWait, TimeOutKillsTheProgram) {
    std::uint32_t exitCode = 0;
    EXPECT_FALSE(RunProcessWait({"/bin/sleep", "30"}, kNormal, 50, exitCode));
    // A program may also end with 1 by itself, as /bin/false does; only the false return tells a
    // time-out from that.
    EXPECT_EQ(exitCode, 1u);
}

TEST(RunProcessWait, MissingProgramFails) {
    // Covers a missing path, a name not found through PATH, no arguments at all and an empty
    // program name. The exit code is reset from 5 to 0, so a 0 means success only together with a
    // true return.
    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{"/nonexistent/program"}, std::vector<std::string>{"no-such-program-jov"},
          std::vector<std::string>{}, std::vector<std::string>{""}}) {
        std::uint32_t exitCode = 5;
        EXPECT_FALSE(RunProcessWait(argv, kNormal, kWaitMs, exitCode));
        EXPECT_EQ(exitCode, 0u);
        EXPECT_FALSE(RunProcess(argv, kNormal, 0));
    }
}

TEST(RunProcess, WithoutTimeOutReturnsAtOnce) {
    EXPECT_TRUE(RunProcess({"/bin/true"}, kNormal, 0));
    std::uint32_t exitCode = 0;
    // A negative time-out means not waiting at all. 259 is the Windows value STILL_ACTIVE, which
    // callers have to expect here in place of a real exit code.
    EXPECT_TRUE(RunProcessWait({"/bin/true"}, kNormal, -100, exitCode));
    EXPECT_EQ(exitCode, 259u);  // nothing to wait for: still active
}

TEST(GetParamValue, FirstParameterStartingWithTheKey) {
    // "p:prog" would match but is the program name. "P:COM3" is found although the key is in lower
    // case, and it wins over the later "p:second".
    SetParams({"p:prog", "x", "P:COM3", "p:second"});
    EXPECT_EQ(GetParamValue("p:", "default"), "COM3");
    EXPECT_EQ(GetParamValue("x", "default"), "default");  // not longer than the key
    EXPECT_EQ(GetParamValue("q:", "default"), "default");
    // Every parameter starts with an empty key, so the first one comes back whole.
    EXPECT_EQ(GetParamValue("", "default"), "x");

    SetParams({"prog"});
    EXPECT_EQ(GetParamValue("p:", "default"), "default");  // the program is no parameter
}

TEST(GetParamValue, CutsTheValueToAThousandCharacters) {
    const std::string ascii = "k=" + std::string(1500, 'a');
    std::string umlauts = "u=";
    // Each "ä" takes two bytes in UTF-8, so the 1000 characters kept are 2000 bytes; a cut after
    // 1000 bytes would leave only 500. The key does not count towards the limit.
    for (int i = 0; i < 1200; ++i) umlauts += "ä";
    SetParams({"prog", ascii.c_str(), umlauts.c_str()});
    EXPECT_EQ(GetParamValue("K=", ""), std::string(1000, 'a'));
    std::string expected;
    for (int i = 0; i < 1000; ++i) expected += "ä";
    EXPECT_EQ(GetParamValue("u=", ""), expected);  // characters, not bytes
}

TEST(FileVersion, OwnProgramHasTheBuildVersion) {
    const std::string own = jov::platform::ProgramPath();
    std::uint16_t major = 0, minor = 0, release = 0;
    GetFileVersionParts(own, major, minor, release);
    // The major number sits in the upper 16 bits and the minor in the lower: 2 and 5 would give
    // 0x00020005.
    EXPECT_EQ(GetFileVersionMS(own), (std::uint32_t{major} << 16) | minor);
    const std::string text = GetFileVersionText(own);
    // This text is what a file without a version gets, so the comparison below cannot pass on
    // three zeros.
    EXPECT_NE(text, "0.00.00");
    char expected[32];
    std::snprintf(expected, sizeof expected, "%u.%02u.%02u", unsigned{major}, unsigned{minor}, unsigned{release});
    EXPECT_EQ(text, expected);
}

TEST(FileVersion, OtherFilesHaveNone) {
    for (const char* name : {"/bin/true", "/nonexistent", ""}) {
        SCOPED_TRACE(name);
        // The nines show that the parts are cleared even when no version is found. The names cover
        // an existing program without a version, a missing file and an empty name.
        std::uint16_t major = 9, minor = 9, release = 9;
        GetFileVersionParts(name, major, minor, release);
        EXPECT_EQ(major + minor + release, 0);
        EXPECT_EQ(GetFileVersionMS(name), 0u);
        EXPECT_EQ(GetFileVersionText(name), "0.00.00");
    }
}

TEST(WindowsVersion, IsAnyOtherSystem) { EXPECT_EQ(GetWindowsVersionCode(), 0); }
