/*
 * Checks starting programs, the folders taken from the environment, and the fake clock. The
 * process cases run small system tools through StartProcess and look at both its result and the
 * exit code it writes, for waiting, timed-out and detached starts. The folder cases set
 * environment variables first and then ask for the folder, since the answers depend on them; the
 * large table adds a user-dirs file per row and, where possible, compares with the real
 * xdg-user-dir.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "tests/platform/ScratchFolder.h"

using namespace jov::platform;

TEST(Process, WaitsAndReportsExitCode) {
    // Starts at a value that neither program returns, so the 0 below must have been written by
    // StartProcess.
    std::uint32_t code = 99;
    EXPECT_TRUE(StartProcess({"true"}, 5000, code));
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(StartProcess({"/bin/sh", "-c", "exit 3"}, 5000, code));
    EXPECT_EQ(code, 3u);
}

TEST(Process, MissingProgramIsFalse) {
    std::uint32_t code = 99;
    EXPECT_FALSE(StartProcess({"/nonexistent/program"}, 5000, code));
    // A failed start overwrites the 99 with 0, so the code alone does not tell failure from
    // success; the return value does.
    EXPECT_EQ(code, 0u);
    // With a timeout of 0 nobody waits for the program, yet a program that cannot be started must
    // still be reported.
    EXPECT_FALSE(StartProcess({"/nonexistent/program"}, 0, code));
    EXPECT_FALSE(StartProcess({}, 0, code));
}

TEST(Process, TimeOutKillsWithExitCodeOne) {
    std::uint32_t code = 0;
    // The program would run for 10 seconds but gets 50 ms, so the call returns false and the code
    // is 1 instead of the 0 that sleep gives when it ends by itself.
    EXPECT_FALSE(StartProcess({"sleep", "10"}, 50, code));
    EXPECT_EQ(code, 1u);
}

TEST(Process, ArgumentsArriveWhole) {
    // An argument with blanks, quotes and a semicolon is one argument, not
    // shell text.
    const std::string dir = ::testing::TempDir() + "/process_args";
    std::filesystem::create_directories(dir);
    const std::string out = dir + "/out.txt";
    const std::string tricky = "a b \"c\"; touch " + dir + "/pwned";
    std::uint32_t code = 0;
    // With sh -c the first argument after the script becomes $0 and the rest become "$@". The
    // output path is therefore $0, and printf repeats its format for the two remaining arguments,
    // giving the tricky text, "|", "x", "|".
    ASSERT_TRUE(StartProcess({"/bin/sh", "-c", "printf '%s|' \"$@\" > \"$0\"", out, tricky, "x"}, 5000, code));
    std::ifstream in(out);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, tricky + "|x|");
    // Had a shell split the argument at its semicolon, the touch command in it would have made
    // this file.
    EXPECT_FALSE(std::filesystem::exists(dir + "/pwned"));
}

TEST(Process, NoWaitStartsOnItsOwn) {
    const std::string marker = ::testing::TempDir() + "/process_detached_marker";
    // A marker left by an earlier run would let the last check pass without the program ever
    // running.
    std::filesystem::remove(marker);
    std::uint32_t code = 5;
    ASSERT_TRUE(StartProcess({"touch", marker}, 0, code));
    EXPECT_EQ(code, 0u);
    // Both starts return without an exit code to report, but the code written differs: 0 for a
    // timeout of 0, and 259 for a negative one.
    ASSERT_TRUE(StartProcess({"true"}, -100, code));
    EXPECT_EQ(code, 259u);
    // The detached program runs on its own; give it a moment to finish.
    for (int i = 0; i < 500 && !std::filesystem::exists(marker); ++i) {
        // At most 500 rounds of 10 ms, so a start that failed unnoticed ends the test after about
        // five seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(std::filesystem::exists(marker));
}

TEST(Folders, FollowTheEnvironment) {
    ASSERT_EQ(setenv("XDG_DOCUMENTS_DIR", "/tmp/docs-here/", 1), 0);
    // The trailing slash is dropped, so callers can append "/name" without doubling it.
    EXPECT_EQ(DocumentsFolder(), "/tmp/docs-here");
    // A relative path is not accepted as a folder; the lookup goes on to HOME, which is why HOME
    // is set before the next check.
    ASSERT_EQ(setenv("XDG_DOCUMENTS_DIR", "relative/path", 1), 0);
    ASSERT_EQ(setenv("HOME", "/tmp/home-here", 1), 0);
    EXPECT_EQ(DocumentsFolder(), "/tmp/home-here/Documents");
    ASSERT_EQ(unsetenv("XDG_CONFIG_HOME"), 0);
    EXPECT_EQ(ConfigFolder(), "/tmp/home-here/.config");
    ASSERT_EQ(unsetenv("XDG_RUNTIME_DIR"), 0);
    EXPECT_EQ(RuntimeFolder(), "/tmp");
    EXPECT_FALSE(ProgramFolder().empty());
    // rfind with position 0 can only match at the start, so this says that the program's path
    // begins with its folder.
    EXPECT_EQ(ProgramPath().rfind(ProgramFolder(), 0), 0u);
}

TEST(FakeClock, SleepingAdvancesWithoutWaiting) {
    FakeClock clock(36526.0);
    const auto start = clock.steadyNow();
    clock.sleepFor(std::chrono::hours(24));
    EXPECT_EQ(clock.steadyNow() - start, std::chrono::hours(24));
    // localNow counts in days: 24 hours of sleep move 36526.0 to 36527.0.
    EXPECT_DOUBLE_EQ(clock.localNow(), 36527.0);
    clock.advance(std::chrono::seconds(1));
    // advance moves the clock but is not sleep, so the total stays at 24 hours and not one second
    // more.
    EXPECT_EQ(clock.totalSlept(), std::chrono::hours(24));
}

// The documents folder of a table of homes: the variable first, then the
// user-dirs file read as `xdg-user-dir DOCUMENTS` reads it, then
// ~/Documents. Where the file names a folder plainly, the real
// xdg-user-dir (when installed) must agree.
TEST(Folders, DocumentsFolderOfATableOfHomes) {
    const struct {
        const char* name;
        std::optional<std::string> userDirs;  // nullopt: no file
        std::optional<std::string> variable;  // $XDG_DOCUMENTS_DIR; nullopt: unset
        std::string expected;                 // "~" stands for the home
        // Set only for rows where the file names a folder plainly; the others check our own
        // reading alone.
        bool compareWithTool = false;
    } rows[] = {
        {"no file", std::nullopt, std::nullopt, "~/Documents"},
        {"German desktop", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
         std::nullopt, "~/Dokumente", true},
        {"absolute folder", "XDG_DOCUMENTS_DIR=\"/srv/papers/\"\n", std::nullopt, "/srv/papers", true},
        {"the variable wins", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", "/data/docs", "/data/docs"},
        {"a relative variable is no folder", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", "docs", "~/Dokumente"},
        {"the last line wins", "XDG_DOCUMENTS_DIR=\"$HOME/Alt\"\n  XDG_DOCUMENTS_DIR=\"$HOME/Neu\"\n", std::nullopt,
         "~/Neu", true},
        {"comments and other folders only", "# XDG_DOCUMENTS_DIR=\"$HOME/x\"\nXDG_MUSIC_DIR=\"$HOME/Musik\"\n",
         std::nullopt, "~/Documents"},
        {"disabled: the home itself", "XDG_DOCUMENTS_DIR=\"$HOME\"\n", std::nullopt, "~", true},
        {"escaped quote and dollar", "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\" \\$5\"\n", std::nullopt,
         "~/My \"Docs\" $5"},
        {"relative value is passed over", "XDG_DOCUMENTS_DIR=\"Dokumente\"\n", std::nullopt, "~/Documents"},
        {"$HOME as a prefix only", "XDG_DOCUMENTS_DIR=\"$HOMEWORK/x\"\n", std::nullopt, "~/Documents"},
        {"no closing quote", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\n", std::nullopt, "~/Documents"},
        {"blanks around =, not an assignment", "XDG_DOCUMENTS_DIR = \"$HOME/x\"\n", std::nullopt, "~/Documents"},
        {"Windows line ends", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\r\n", std::nullopt, "~/Dokumente"},
        {"a name that is not UTF-8", "XDG_DOCUMENTS_DIR=\"$HOME/Dok\xFCmente\"\n", std::nullopt, "~/Dok\xFCmente"},
    };
    const bool haveTool = std::filesystem::exists("/usr/bin/xdg-user-dir");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        jov::testing::ScratchFolder scratch;
        const std::string home = scratch / "home";
        std::filesystem::create_directories(home + "/.config");
        scratch.setEnv("HOME", home);
        // An empty XDG_CONFIG_HOME counts as unset, so the file is looked for in ~/.config.
        scratch.setEnv("XDG_CONFIG_HOME", "");
        if (row.variable) {
            scratch.setEnv("XDG_DOCUMENTS_DIR", *row.variable);
        } else {
            scratch.setEnv("XDG_DOCUMENTS_DIR", "");
            // Leaves the variable really unset rather than empty, as the rows with nullopt ask
            // for.
            unsetenv("XDG_DOCUMENTS_DIR");
        }
        if (row.userDirs) scratch.write("home/.config/user-dirs.dirs", *row.userDirs);
        std::string expected = row.expected;
        // Only a leading "~" is replaced: "~/Neu" becomes the scratch home followed by "/Neu",
        // while "/srv/papers" stays as it is.
        if (expected.starts_with('~')) expected = home + expected.substr(1);
        EXPECT_EQ(DocumentsFolder(), expected);
        if (row.compareWithTool && haveTool) {
            std::uint32_t code = 0;
            const std::string out = scratch / "tool.out";
            // The output path travels as $0, so the shell does not interpret blanks or quotes in
            // it.
            ASSERT_TRUE(StartProcess({"/bin/sh", "-c", "xdg-user-dir DOCUMENTS > \"$0\"", out}, 5000, code));
            std::ifstream in(out);
            std::string line;
            std::getline(in, line);
            while (line.size() > 1 && line.back() == '/') line.pop_back();  // ours end without "/"
            EXPECT_EQ(line, expected) << "xdg-user-dir";
        }
    }
    // The file is read from $XDG_CONFIG_HOME when that is set.
    jov::testing::ScratchFolder scratch;
    // The home and the config folder are different places here: the file must be found under cfg,
    // while $HOME inside it must still expand to the home.
    scratch.setEnv("HOME", scratch / "home");
    scratch.setEnv("XDG_CONFIG_HOME", scratch / "cfg");
    scratch.setEnv("XDG_DOCUMENTS_DIR", "");
    unsetenv("XDG_DOCUMENTS_DIR");
    scratch.write("cfg/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Elsewhere\"\n");
    EXPECT_EQ(DocumentsFolder(), scratch / "home/Elsewhere");
}
