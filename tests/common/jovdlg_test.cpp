// The data file save dialog: what it proposes, what it answers, and that
// without a dialog service everything counts as cancelled.
#include <gtest/gtest.h>

#include "common/ucJovDlg.h"
#include "common/ucJovReg.h"
#include "tests/sim/ScriptedDialogs.h"

namespace {

using namespace jov;
using common::JovDlg;

// JovDlg is one object shared by the whole test program, so each test has to attach its own dialog
// service and detach it again. Members are built before the constructor body runs and destroyed
// after the destructor body, so the pointer given to SetService stays valid for as long as it is
// attached.
class JovDlgTest : public ::testing::Test {
protected:
    JovDlgTest() { JovDlg.SetService(&dialogs); }
    ~JovDlgTest() override {
        JovDlg.SetService(nullptr);
        common::Settings = savedSettings;
    }

    // Taken while the fixture is being built, before the test body can change the global settings;
    // the destructor puts this copy back.
    common::TSettings savedSettings = common::Settings;
    testsim::ScriptedDialogs dialogs;
};

TEST_F(JovDlgTest, ProposesTheFolderAndTheNameOfTheInputFile) {
    struct Row {
        const char* name;
        std::string inFile;
        bool onlyDir;
        std::string proposed;
    };
    // Two rules meet here. With onlyDir, everything after the last delimiter goes, so "/data/run"
    // gives "/data/" even if run is itself a folder. Without it, a name that is nothing but an
    // extension is dropped and its folder kept.
    const Row rows[] = {
        {"full name", "/data/run/M_1_200304_050607.j420", false, "/data/run/M_1_200304_050607.j420"},
        {"only the folder", "/data/run/M_1_200304_050607.j420", true, "/data/run/"},
        {"folder of a name without delimiter", "/data/run", true, "/data/"},
        {"name that is only the extension", "/data/run/.j420", false, "/data/run/"},
        {"only the extension, no folder", ".j420", false, ""},
        {"only the settings' extension", "/data/.jov", false, "/data/"},
        {"extension-like name with more", "/data/a.j420", false, "/data/a.j420"},
        {"no folder", "M_1.j420", false, "M_1.j420"},
        {"nothing", "", false, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Neither true result could be "stale", so the check for "" shows that a cancel clears the
        // caller's string.
        std::string out = "stale";
        EXPECT_FALSE(JovDlg.SaveJovFile(row.inFile, row.onlyDir, out));
        EXPECT_EQ(out, "");
        // One dialogs object serves all rows, so the last question is the one this row caused.
        const auto asked = dialogs.saveQuestions();
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back().proposedFile, row.proposed);
    }
}

TEST_F(JovDlgTest, OffersLoggerDataFilesInExistingFoldersAndNeverOverwriting) {
    std::string out;
    JovDlg.SaveJovFile("/data/x.j420", false, out);
    ASSERT_EQ(dialogs.saveQuestions().size(), 1u);
    const auto query = dialogs.saveQuestions()[0];
    EXPECT_EQ(query.filter, "JOV Datei (*.j420)|*.j420");
    EXPECT_EQ(query.defaultExt, "j420");
    EXPECT_FALSE(query.confirmOverwrite);
    EXPECT_EQ(query.title, "");
    EXPECT_TRUE(query.folderMustExist);
}

TEST_F(JovDlgTest, TheAnswerIsTheChosenNameOrACancel) {
    struct Row {
        const char* name;
        platform::TextAnswer answer;
        bool confirmed;
        std::string out;
    };
    // An empty optional is a cancel by the user; an optional holding an empty string is a
    // confirmation without a name. Both must come out as false with an empty name.
    const Row rows[] = {
        {"chosen", std::string("/data/trip/left.j420"), true, "/data/trip/left.j420"},
        {"cancelled", std::nullopt, false, ""},
        {"confirmed without a name", std::string(""), false, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        dialogs.scriptSaves({row.answer});
        std::string out = "stale";
        EXPECT_EQ(JovDlg.SaveJovFile("/data/x.j420", false, out), row.confirmed);
        EXPECT_EQ(out, row.out);
    }
}

TEST_F(JovDlgTest, WithoutAServiceEveryDialogIsCancelled) {
    // Undoes what the constructor attached. The scripted dialogs still exist, so the last check
    // can show that no question reached them.
    JovDlg.SetService(nullptr);
    std::string out = "stale";
    EXPECT_FALSE(JovDlg.SaveJovFile("/data/x.j420", false, out));
    EXPECT_EQ(out, "");
    EXPECT_TRUE(dialogs.saveQuestions().empty());
}

TEST_F(JovDlgTest, SaveFileCarriesTitleFilterAndItsOwnExtension) {
    dialogs.scriptSaves({std::string("/tmp/out.csv")});
    std::string out;
    EXPECT_TRUE(JovDlg.SaveFile("Export", "/tmp/.csv", "csv", "Text (*.csv)|*.csv", false, out));
    EXPECT_EQ(out, "/tmp/out.csv");
    const auto query = dialogs.saveQuestions().at(0);
    // Comparing the whole query pins all its fields at once. "/tmp/.csv" shrinks to "/tmp/"
    // because the extension to drop is the "csv" passed in, not the one used for data files.
    EXPECT_EQ(query, (platform::SaveFileQuery{"/tmp/", "Text (*.csv)|*.csv", "csv", false, "Export", true}));
}

}  // namespace
