/*
 * Checks that the settings and data folders are created below the documents folder, and that
 * failure is reported as an empty string or false. Each test works in a ScratchFolder and points
 * XDG_DOCUMENTS_DIR into it.
 */
#include <gtest/gtest.h>

#include "common/uFileFolder.h"
#include "common/ucFiles.h"
#include "tests/platform/ScratchFolder.h"

using namespace jov::common;
using jov::testing::ScratchFolder;

TEST(GetSettingsFolder, CreatesTheFolderBelowTheDocuments) {
    ScratchFolder scratch;
    scratch.setEnv("XDG_DOCUMENTS_DIR", scratch / "Docs");  // does not exist yet
    EXPECT_EQ(GetSettingsFolder(), scratch / "Docs/JOV/settings/");
    EXPECT_TRUE(DirExist(scratch / "Docs/JOV/settings"));
    EXPECT_EQ(GetDataFolder(), scratch / "Docs/JOV/data/");
    EXPECT_TRUE(DirExist(scratch / "Docs/JOV/data"));
}

TEST(GetSettingsFolder, EmptyWhenTheFolderCannotBeMade) {
    ScratchFolder scratch;
    // A plain file stands where the documents folder should be, so nothing can be created below
    // it.
    scratch.setEnv("XDG_DOCUMENTS_DIR", scratch.write("Docs", "a file, not a folder"));
    EXPECT_EQ(GetSettingsFolder(), "");
    EXPECT_EQ(GetDataFolder(), "");

    scratch.write("Docs2/JOV", "a file where the folder JOV should be");
    scratch.setEnv("XDG_DOCUMENTS_DIR", scratch / "Docs2");
    EXPECT_EQ(GetSettingsFolder(), "");
}

TEST(ForceFolder, TrimsBlanksAndRejectsEmptyNames) {
    ScratchFolder scratch;
    EXPECT_FALSE(ForceFolder(""));
    EXPECT_FALSE(ForceFolder(" \t "));
    // Blanks and tabs around the name are dropped, and the missing parent is created too.
    EXPECT_TRUE(ForceFolder("  " + (scratch / "a/b") + "\t"));
    EXPECT_TRUE(DirExist(scratch / "a/b"));
}
