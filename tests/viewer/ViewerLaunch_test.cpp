/*
 * Checks the way from the program's command line to its windows: a read of the named data file is
 * begun early, then handed with the arguments to an entry function in a library loaded at run
 * time. The launch code gives up ownership of the read in that handover, and the entry's result
 * becomes its own; a library or entry that cannot be found gives 1 and a reason on stderr. The
 * data files named here are not created, as the tests look at the choice and handover of a read,
 * not at its contents. LAUNCH_TEST_WINDOWS must name a loadable library with the test's entry
 * functions.
 */
#include "viewer/ViewerLaunch.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/fixtures/ContainerFixtures.h"

namespace jov::viewer {
namespace {

using fixtures::TempDir;

// argv as a program gets it.
struct CommandLine {
    // The pointers aim into words_, so the words must not change afterwards, and a copy of this
    // object would still point at the original's text. The closing null follows the rule that
    // argv[argc] is null; argc does not count it.
    explicit CommandLine(std::vector<std::string> words) : words_(std::move(words)) {
        for (std::string& word : words_) pointers_.push_back(word.data());
        pointers_.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(words_.size()); }
    char** argv() { return pointers_.data(); }

private:
    std::vector<std::string> words_;
    std::vector<char*> pointers_;
};

// The read-ahead names its file by the window's rule: past "--" too, and
// through a link before "..".
TEST(ViewerLaunch, ReadsAheadTheFileTheWindowWillOpenUnlessAnOptionComesFirst) {
    namespace fs = std::filesystem;
    TempDir dir;
    const fs::path base = fs::canonical(dir.path());
    fs::create_directories(base / "work");
    fs::create_directories(base / "other" / "deep");
    fs::create_directory_symlink(base / "other" / "deep", base / "work" / "lnk");
    const std::string w = (base / "work").string();
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::string servedFile;  // empty: no read
    };
    // An option in first place stops the read: "offscreen" is the value of "-platform" and must
    // not be read as a file. "--" is the exception, since the word after it is an operand even
    // with a leading dash.
    const Case cases[] = {
        {"no argument", {"viewer"}, ""},
        {"an empty first argument", {"viewer", ""}, ""},
        {"a toolkit option first", {"viewer", "-platform", "offscreen", "a.j420"}, ""},
        {"a relative file", {"viewer", "a.j420"}, w + "/a.j420"},
        {"an absolute file, the rest ignored", {"viewer", w + "/../work/b.j420", "c.j420"}, w + "/b.j420"},
        {"a link before \"..\"", {"viewer", "lnk/../t.j420"}, base.string() + "/other/t.j420"},
        {"the end of the options", {"viewer", "--", "-a.j420"}, w + "/-a.j420"},
        {"nothing after the end of the options", {"viewer", "--"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandLine line(c.words);
        const std::unique_ptr<TReadAhead> read = ReadAheadOfCommandLine(line.argc(), line.argv(), w);
        if (c.servedFile.empty()) {
            EXPECT_EQ(read, nullptr);
            continue;
        }
        ASSERT_NE(read, nullptr);
        EXPECT_TRUE(read->Serves(c.servedFile, {}));
        read->WaitFor();  // the file does not exist: the read ends with its error kept
    }
}

TEST(ViewerLaunch, HandsTheBegunReadAndTheCommandLineToTheWindowsEntry) {
    TempDir dir;
    CommandLine line({"viewer", dir.File("a.j420")});
    auto read = std::make_unique<TReadAhead>(dir.File("a.j420"));
    // The address is noted before the move, because read is null afterwards.
    TReadAhead* const begun = read.get();
    EXPECT_EQ(RunWindowsLibrary(LAUNCH_TEST_WINDOWS, "test_windows_main", line.argc(), line.argv(), std::move(read)),
              42);
    // Opening a library that is still loaded returns the same instance, so the values its entry
    // stored can be asked for here. Had it been unloaded after the run, a new load would start
    // with fresh ones.
    void* windows = ::dlopen(LAUNCH_TEST_WINDOWS, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(windows, nullptr);
    const auto takenRead = reinterpret_cast<TReadAhead* (*)()>(::dlsym(windows, "test_windows_taken_read"));
    const auto takenArguments = reinterpret_cast<const char* (*)()>(::dlsym(windows, "test_windows_taken_arguments"));
    ASSERT_NE(takenRead, nullptr);
    ASSERT_NE(takenArguments, nullptr);
    // The test takes ownership back from the library, so the read is destroyed here.
    const std::unique_ptr<TReadAhead> handed(takenRead());
    EXPECT_EQ(handed.get(), begun);
    EXPECT_EQ(std::string(takenArguments()), "viewer " + dir.File("a.j420"));
}

TEST(ViewerLaunch, AWindowsLibraryThatCannotBeLoadedEndsTheProgramWithAReason) {
    TempDir dir;
    CommandLine line({"viewer"});
    struct Case {
        const char* name;
        std::string library;
        const char* entry;
        const char* reason;
    };
    const Case cases[] = {
        {"no library", dir.File("missing.so"), "test_windows_main", "cannot load its windows"},
        {"no entry", LAUNCH_TEST_WINDOWS, "no_such_entry", "has no no_such_entry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new read is made for each case because the call takes it over, even when it fails.
        auto read = std::make_unique<TReadAhead>(dir.File("a.j420"));
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunWindowsLibrary(c.library, c.entry, line.argc(), line.argv(), std::move(read)), 1);
        EXPECT_NE(testing::internal::GetCapturedStderr().find(c.reason), std::string::npos);
    }
}

}  // namespace
}  // namespace jov::viewer
