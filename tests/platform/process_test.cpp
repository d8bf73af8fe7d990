#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/process.h"

using namespace jov::platform;

TEST(Process, WaitsAndReportsExitCode) {
    std::uint32_t code = 99;
    EXPECT_TRUE(StartProcess({"true"}, 5000, code));
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(StartProcess({"/bin/sh", "-c", "exit 3"}, 5000, code));
    EXPECT_EQ(code, 3u);
}

TEST(Process, MissingProgramIsFalse) {
    std::uint32_t code = 99;
    EXPECT_FALSE(StartProcess({"/nonexistent/program"}, 5000, code));
    EXPECT_EQ(code, 0u);
    EXPECT_FALSE(StartProcess({"/nonexistent/program"}, 0, code));
    EXPECT_FALSE(StartProcess({}, 0, code));
}

TEST(Process, TimeOutKillsWithExitCodeOne) {
    std::uint32_t code = 0;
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
    ASSERT_TRUE(StartProcess({"/bin/sh", "-c", "printf '%s|' \"$@\" > \"$0\"", out, tricky, "x"}, 5000, code));
    std::ifstream in(out);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, tricky + "|x|");
    EXPECT_FALSE(std::filesystem::exists(dir + "/pwned"));
}

TEST(Process, NoWaitStartsOnItsOwn) {
    const std::string marker = ::testing::TempDir() + "/process_detached_marker";
    std::filesystem::remove(marker);
    std::uint32_t code = 5;
    ASSERT_TRUE(StartProcess({"touch", marker}, 0, code));
    EXPECT_EQ(code, 0u);
    ASSERT_TRUE(StartProcess({"true"}, -100, code));
    EXPECT_EQ(code, 259u);
    // The detached program runs on its own; give it a moment to finish.
    for (int i = 0; i < 500 && !std::filesystem::exists(marker); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(std::filesystem::exists(marker));
}

TEST(Folders, FollowTheEnvironment) {
    ASSERT_EQ(setenv("XDG_DOCUMENTS_DIR", "/tmp/docs-here/", 1), 0);
    EXPECT_EQ(DocumentsFolder(), "/tmp/docs-here");
    ASSERT_EQ(setenv("XDG_DOCUMENTS_DIR", "relative/path", 1), 0);
    ASSERT_EQ(setenv("HOME", "/tmp/home-here", 1), 0);
    EXPECT_EQ(DocumentsFolder(), "/tmp/home-here/Documents");
    ASSERT_EQ(unsetenv("XDG_CONFIG_HOME"), 0);
    EXPECT_EQ(ConfigFolder(), "/tmp/home-here/.config");
    ASSERT_EQ(unsetenv("XDG_RUNTIME_DIR"), 0);
    EXPECT_EQ(RuntimeFolder(), "/tmp");
    EXPECT_FALSE(ProgramFolder().empty());
    EXPECT_EQ(ProgramPath().rfind(ProgramFolder(), 0), 0u);
}

TEST(FakeClock, SleepingAdvancesWithoutWaiting) {
    FakeClock clock(36526.0);
    const auto start = clock.steadyNow();
    clock.sleepFor(std::chrono::hours(24));
    EXPECT_EQ(clock.steadyNow() - start, std::chrono::hours(24));
    EXPECT_DOUBLE_EQ(clock.localNow(), 36527.0);
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(clock.totalSlept(), std::chrono::hours(24));
}
