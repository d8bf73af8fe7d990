// The target file in its replacing form (the exports'): what a commit does
// to whatever holds the name, what is there while the file is written, and
// what a discard leaves. The refusing form is the data file writer's and is
// tried against hostile targets in tests/devicetool/writer_target_test.cpp.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/targetfile.h"
#include "tests/platform/FolderSnapshot.h"
#include "tests/platform/ScratchFolder.h"

namespace {

using jov::platform::ETargetFileError;
using jov::platform::IsHiddenTemporaryName;
using jov::platform::TargetFile;
using jov::platform::TExistingTarget;
using jov::platform::TTargetFileOptions;
using jov::testing::FolderEntry;
using jov::testing::ReadFileText;
using jov::testing::ScratchFolder;
using jov::testing::SnapshotFolder;
namespace fs = std::filesystem;

struct Mode {
    const char* name;
    bool unnamed;
};
constexpr Mode kModes[] = {{"unnamed temporary file", true}, {"hidden temporary name", false}};

TTargetFileOptions Replacing(const Mode& mode) {
    TTargetFileOptions options;
    options.unnamedTemporary = mode.unnamed;
    options.existing = TExistingTarget::Replace;
    options.mode = 0644;
    return options;
}

void WriteAll(const TargetFile& file, const std::string& bytes) {
    ASSERT_EQ(::write(file.descriptor(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

TEST(TargetFileReplacing, CommitPutsTheFileUnderItsNameWhateverHeldIt) {
    struct Case {
        const char* name;
        std::function<void(ScratchFolder&)> occupy;  // what holds "out.csv" before
        unsigned expectedMode;
    };
    const Case cases[] = {
        {"nothing", [](ScratchFolder&) {}, 0644},
        {"an older file of mode 0600",
         [](ScratchFolder& s) { ::chmod(s.write("out.csv", "older").c_str(), 0600); }, 0600},
        {"a link to a file elsewhere",
         [](ScratchFolder& s) { fs::create_symlink(s.write("elsewhere/victim", "precious"), s / "out.csv"); }, 0644},
        {"a dangling link", [](ScratchFolder& s) { fs::create_symlink(s / "gone", s / "out.csv"); }, 0644},
    };
    for (const Mode& mode : kModes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(mode.name) + ": " + c.name);
            ScratchFolder scratch;
            c.occupy(scratch);
            {
                TargetFile file(scratch / "out.csv", Replacing(mode));
                WriteAll(file, "new contents");
                file.commit();
            }
            auto after = SnapshotFolder(scratch.path());
            EXPECT_EQ(after["out.csv"], (FolderEntry{'f', c.expectedMode, "new contents"}));
            after.erase("out.csv");
            after.erase("elsewhere");
            if (after.contains("elsewhere/victim")) {
                EXPECT_EQ(after["elsewhere/victim"].contents, "precious");
                after.erase("elsewhere/victim");
            }
            EXPECT_TRUE(after.empty()) << "nothing but the target: " << after.begin()->first;
        }
    }
}

// Nothing but the hidden name of the fallback is there while the file is
// written; a folder in the way fails at commit and stays; a discarded or
// abandoned file leaves the older one as it was.
TEST(TargetFileReplacing, UntilTheCommitTheTargetIsUntouched) {
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        ScratchFolder scratch;
        scratch.write("out.csv", "older");
        TTargetFileOptions options = Replacing(mode);
        std::vector<std::string> entriesDuringWrite;
        options.afterCreate = [&] {
            for (const auto& entry : fs::directory_iterator(scratch.path())) {
                entriesDuringWrite.push_back(entry.path().filename());
            }
        };
        {
            TargetFile file(scratch / "out.csv", options);
            WriteAll(file, "never named");
            EXPECT_EQ(file.temporaryName().empty(), mode.unnamed);
            // A hidden name is one the next save of a store removes as a
            // leftover of this writer (and only beside its own target).
            if (!mode.unnamed) {
                EXPECT_TRUE(IsHiddenTemporaryName(file.temporaryName(), "out.csv")) << file.temporaryName();
                EXPECT_FALSE(IsHiddenTemporaryName(file.temporaryName(), "out.cs"));
            }
        }
        EXPECT_EQ(entriesDuringWrite.size(), mode.unnamed ? 1u : 2u);
        EXPECT_EQ(ReadFileText(scratch / "out.csv"), "older");
        EXPECT_EQ(SnapshotFolder(scratch.path()).size(), 1u);

        fs::create_directory(scratch / "folder.csv");
        TargetFile blocked(scratch / "folder.csv", Replacing(mode));
        WriteAll(blocked, "x");
        try {
            blocked.commit();
            FAIL() << "a folder took the file";
        } catch (const ETargetFileError& error) {
            EXPECT_EQ(error.step(), ETargetFileError::Step::Create);
            EXPECT_NE(std::string(error.what()).find("folder.csv"), std::string::npos) << error.what();
        }
        EXPECT_TRUE(fs::is_directory(scratch / "folder.csv"));
        EXPECT_EQ(SnapshotFolder(scratch.path()).size(), 2u) << "no temporary name is left";
    }
}

// A library that opens a file by its name (the workbook writer) writes into
// the temporary file through openablePath.
TEST(TargetFileReplacing, ALibraryWritesThroughTheOpenablePath) {
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        ScratchFolder scratch;
        TargetFile file(scratch / "book.xlsx", Replacing(mode));
        std::FILE* stream = std::fopen(file.openablePath().c_str(), "wb");
        ASSERT_NE(stream, nullptr) << file.openablePath();
        std::fputs("written by name", stream);
        ASSERT_EQ(std::fclose(stream), 0);
        file.commit();
        EXPECT_EQ(ReadFileText(scratch / "book.xlsx"), "written by name");
    }
}

TEST(TargetFileReplacing, FailuresNameTheFileAndTheReason) {
    ScratchFolder scratch;
    const std::string blocker = scratch.write("Mission-1", "not a folder");
    struct Case {
        const char* name;
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {"folder is a file", blocker + "/ID-0.csv", "Not a directory"},
        {"missing folder", scratch / "gone/ID-0.csv", "No such file"},
        {"no file name", scratch / "folder/", "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            TargetFile file(c.path, Replacing(kModes[0]));
            FAIL() << "no error";
        } catch (const ETargetFileError& error) {
            EXPECT_EQ(error.step(), ETargetFileError::Step::Create);
            EXPECT_EQ(error.path(), c.path);
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
        }
    }
    EXPECT_THROW(jov::platform::SyncFolder(scratch / "gone"), ETargetFileError);
    EXPECT_NO_THROW(jov::platform::SyncFolder(scratch.path()));
}

}  // namespace
