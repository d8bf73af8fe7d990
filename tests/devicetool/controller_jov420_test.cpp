/*
 * Checks the controller with a recording tile that notes each transfer it is handed, so no device
 * is needed and operations are judged by task kind, command number and port. The fixture points
 * the global settings at a fresh folder and answers dialogs from a script. Saving runs through
 * readSaveFile, which takes the start time from the selected record, finds a free name
 * automatically or through the save dialog, and then either hands a file transfer to the tile or
 * starts nothing. The outcome is read from savedFile(), namingFailure() and the tile's calls.
 * Settings are changed before the operation that is to see them.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/ucJovDateTime.h"
#include "common/ucConvert.h"
#include "devicetool/udfJovxFile.h"
#include "devicelink/ubJovPortList.h"
#include "devicelink/ubRecInfo.h"
#include "devicelink/uTransferComPXNJOV420.h"
#include "devicetool/uControllerPXNJOV420.h"
#include "devicetool/uTransferFilePXNJOV420.h"
#include "platform/datetime.h"
#include "tests/devicetool/TileHarness.h"
#include "tests/devicetool/WriterHarness.h"
#include "tests/sim/ScriptedDialogs.h"

namespace {

using namespace jov;
using devicetool::TControllerJOV420;
using devicetool::TfreTaskKind;
using K = devicetool::TfreTaskKind;
using tooltest::RecordingTile;
using tooltest::ScriptedQuestions;
using tooltest::SettingsScope;
using tooltest::TempFolder;

// Turns a calendar time into record ticks: whole seconds counted from 2000, multiplied by
// kTicksPerSecond.
std::int64_t TicksAt(int year, int month, int day, int hour, int minute, int second) {
    const auto dt = platform::EncodeDateTime(year, month, day, hour, minute, second);
    return common::DateTimeToSec2000(dt) * common::kTicksPerSecond;
}

// Any failure of stat counts as absent, and a folder counts as existing.
bool Exists(const std::string& path) {
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0;
}

// Creates or truncates the file and leaves one "x" in it, so a test can tell later whether
// somebody else has written to it.
void Touch(const std::string& path) { std::ofstream(path, std::ios::binary) << "x"; }

class ControllerJOV420Test : public ::testing::Test {
protected:
    // The body runs after the member initializers, so the controller already exists when these
    // settings are made. The tests therefore depend on the settings being looked up when a save
    // starts, not when the controller is built.
    ControllerJOV420Test() {
        // The trailing slash matters: text behind the last delimiter is not treated as part of the
        // folder.
        common::Settings.sRegFileDir = folder.path() + "/";
        common::Settings.sJOV = "M_";
        // Selects automatic naming; mode 2 is the one that opens the save dialog.
        common::ReaderSettings.FileMode = 1;
    }

    // Each controller gets a plain pointer to the fixture's questions, so it must not outlive the
    // fixture.
    std::unique_ptr<TControllerJOV420> makeController() {
        devicetool::TControllerServices services;
        services.dialogs = &questions;
        return devicetool::TController::Create<TControllerJOV420>(services);
    }

    // A record that starts on 2020-03-04 05:06:07, selected as the tile does.
    void addRecord(TControllerJOV420& c) {
        auto* rec = c.getRecInfoList()->Add(c.getREF_RecInfo()());
        const std::int64_t start = TicksAt(2020, 3, 4, 5, 6, 7);
        // The record lasts 600 seconds; the file names in the tests use its start and not its end.
        rec->setInfo(0, 9, 0, start, start + 600 * common::kTicksPerSecond);
        rec->bSelected = true;
    }

    std::string inFolder(const std::string& name) const { return folder.path() + "/" + name; }

    // Declaration order is part of the setup. Members are destroyed in reverse, so the controller
    // goes first, then the dialog scope, then the questions both point to, and the settings scope
    // last, after everything that worked under the changed settings.
    SettingsScope settingsScope;
    TempFolder folder;
    ScriptedQuestions questions;
    tooltest::JovDlgScope saveDialogs{&questions};
    RecordingTile tile;
    std::unique_ptr<TControllerJOV420> controller = makeController();
};

// ---------------------------------------------------------------- tables

TEST(DeviceTasks, TaskKindTableInValueOrderWithItsTexts) {
    const auto table = devicetool::TaskKindTable();
    ASSERT_EQ(table.size(), 27u);
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].name);
        EXPECT_EQ(static_cast<std::size_t>(table[i].kind), i);
        // Compares addresses: the lookup must return the table's own row, not an equal copy.
        EXPECT_EQ(&devicetool::TaskKindInfo(table[i].kind), &table[i]);
        // The PIN tasks show no text; every other kind does.
        const bool pinTask = i >= 20 && i <= 23;
        EXPECT_EQ(table[i].progressText.empty(), pinTask);
    }
    EXPECT_EQ(devicetool::TaskKindInfo(K::tftkREAD).progressText, "Read Configuration");
    EXPECT_EQ(devicetool::TaskKindInfo(K::tftkSTOPREADCONFUPDATEANDSTARTRECNO).progressText,
              "Reading Record Number after Stoping and then Starting again");
    EXPECT_EQ(devicetool::TaskKindInfo(K::tftkFORMAT).progressText, "Formating");
    EXPECT_EQ(devicetool::TaskKindInfo(K::tftkSTARTREAD).progressText, "Reading Configuration after Starting");
    // A value outside the table gets the error row instead of an access past the end.
    EXPECT_EQ(devicetool::TaskKindInfo(static_cast<K>(200)).kind, K::tftkERR);

    // The two flags are independent: both readout kinds have both, while start and stop kinds
    // enter the processing box without reporting a percentage.
    std::vector<K> percent, processing;
    for (const auto& row : table) {
        if (row.reportsPercent) percent.push_back(row.kind);
        if (row.entersProcessingBox) processing.push_back(row.kind);
    }
    EXPECT_EQ(percent, (std::vector<K>{K::tftkREADOUT, K::tftkREADOUTSTART}));
    EXPECT_EQ(processing, (std::vector<K>{K::tftkREADOUT, K::tftkSTART, K::tftkREADOUTSTART, K::tftkSTOP,
                                          K::tftkSTOPREAD, K::tftkSTOPREADSTART}));
}

// The kind is what tells operations apart for the tile, since command numbers repeat: removing and
// setting a PIN both use 17, and reading the configuration, the battery and the environment data
// all use 1. Each row therefore checks both values.
TEST_F(ControllerJOV420Test, EachOperationHandsItsTransferToTheTileUnderItsTaskKind) {
    struct Row {
        const char* name;
        std::function<void(TControllerJOV420&, RecordingTile&)> call;
        int nCommand;
        K kind;
        // Whether the operation also stores the port in the controller's own sParam. The tile
        // receives the port in either case.
        bool setsParam;
    };
    const Row rows[] = {
        {"readDevicePinStatus", [](auto& c, auto& t) { c.readDevicePinStatus(t); }, 15, K::tftkREADPIN, true},
        {"unlockDevicePin", [](auto& c, auto& t) { c.unlockDevicePin(t); }, 16, K::tftkUNLOCKPIN, true},
        {"removeDevicePin", [](auto& c, auto& t) { c.removeDevicePin(t); }, 17, K::tftkREMOVEPIN, true},
        {"setDevicePinMaster", [](auto& c, auto& t) { c.setDevicePinMaster(t, 42); }, 17, K::tftkSETPIN, true},
        {"readDeviceConfiguration", [](auto& c, auto& t) { c.readDeviceConfiguration(t); }, 1, K::tftkREAD, true},
        {"readDeviceConfigurationAfterStopOnly", [](auto& c, auto& t) { c.readDeviceConfigurationAfterStopOnly(t); },
         1, K::tftkSTOPII, true},
        {"readDeviceConfigurationAfterStop(False)",
         [](auto& c, auto& t) { c.readDeviceConfigurationAfterStop(t, false); }, 1, K::tftkSTOPREADCONFUPDATE, true},
        {"readDeviceConfigurationAfterStop(True)",
         [](auto& c, auto& t) { c.readDeviceConfigurationAfterStop(t, true); }, 1,
         K::tftkSTOPREADCONFUPDATEANDSTART, true},
        {"UpdateBattery", [](auto& c, auto& t) { c.UpdateBattery(t); }, 1, K::tftkBAT, true},
        {"readEnvData", [](auto& c, auto& t) { c.readEnvData(t); }, 1, K::tftkENV, true},
        {"stopDeviceRecord", [](auto& c, auto& t) { c.stopDeviceRecord(t); }, 4, K::tftkSTOP, false},
        {"readRecordNumber", [](auto& c, auto& t) { c.readRecordNumber(t); }, 11, K::tftkREADRECORDNUMBER, false},
        {"readRecordNumberAfterStopOnly", [](auto& c, auto& t) { c.readRecordNumberAfterStopOnly(t); }, 11,
         K::tftkSTOPIII, false},
        {"readRecordNumberAfterStop(False)", [](auto& c, auto& t) { c.readRecordNumberAfterStop(t, false); }, 11,
         K::tftkSTOPREADCONFUPDATERECNO, false},
        {"readRecordNumberAfterStop(True)", [](auto& c, auto& t) { c.readRecordNumberAfterStop(t, true); }, 11,
         K::tftkSTOPREADCONFUPDATEANDSTARTRECNO, false},
        {"readRecordFileWithStop(False)", [](auto& c, auto& t) { c.readRecordFileWithStop(t, false); }, 4,
         K::tftkSTOPREAD, false},
        {"readRecordFileWithStop(True)", [](auto& c, auto& t) { c.readRecordFileWithStop(t, true); }, 4,
         K::tftkSTOPREADSTART, false},
        {"readRecordFile(False)", [](auto& c, auto& t) { c.readRecordFile(t, false); }, 12, K::tftkREADOUT, false},
        {"readRecordFile(True)", [](auto& c, auto& t) { c.readRecordFile(t, true); }, 12, K::tftkREADOUTSTART, false},
        {"startRecord", [](auto& c, auto& t) { c.startRecord(t); }, 3, K::tftkSTART, false},
        {"acknowledgeReadout(False)", [](auto& c, auto& t) { c.acknowledgeReadout(t, false); }, 18,
         K::tftkACKREADOUT, false},
        {"acknowledgeReadout(True)", [](auto& c, auto& t) { c.acknowledgeReadout(t, true); }, 18,
         K::tftkACKREADOUTSTART, false},
        {"readDeviceConfigurationAfterStart", [](auto& c, auto& t) { c.readDeviceConfigurationAfterStart(t); }, 1,
         K::tftkSTARTREAD, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new controller for each row, because a transfer or sParam left by the row before would
        // hide an operation that sets neither.
        auto c = makeController();
        RecordingTile t;
        t.port = "/dev/ttyACM3";
        row.call(*c, t);
        ASSERT_EQ(t.calls.size(), 1u);
        const auto& call = t.calls[0];
        EXPECT_EQ(call.kind, row.kind);
        EXPECT_EQ(call.nCommand, row.nCommand);
        EXPECT_EQ(call.sParam, "/dev/ttyACM3");
        EXPECT_NE(dynamic_cast<devicelink::TTransferComJOV420*>(call.transfer), nullptr);
        // The tile gets a bare pointer to an object the controller keeps, so the controller has to
        // live as long as the tile uses it.
        EXPECT_EQ(call.transfer, c->transfer()) << "the controller holds the transfer the tile runs";
        // The recording tile has not run the transfer, so it is still unfinished.
        EXPECT_FALSE(call.transfer->Finished());
        EXPECT_EQ(c->sParam, row.setsParam ? "/dev/ttyACM3" : "");
    }
}

TEST_F(ControllerJOV420Test, OperationTableMatchesWhatTheOperationsDo) {
    const auto table = devicetool::DeviceOperationTable();
    ASSERT_EQ(table.size(), 20u);
    for (std::size_t i = 0; i < table.size(); ++i) {
        // The enumeration value serves as the index, so a new operation must be inserted at the
        // same place in the enumeration and in the table.
        EXPECT_EQ(static_cast<std::size_t>(table[i].operation), i) << table[i].name;
    }
    const auto& save = devicetool::DeviceOperationInfo(devicetool::TDeviceOperation::readSaveFile);
    // One operation has two task kinds; readSaveFile picks taskWithStart when its second argument
    // is true.
    EXPECT_EQ(save.nCommand, 12);
    EXPECT_EQ(save.task, K::tftkSAVEDATA);
    EXPECT_EQ(save.taskWithStart, K::tftkSAVEDATASTART);
}

TEST_F(ControllerJOV420Test, StopTurnsTheOperatorColourBlackFirst) {
    controller->stopDeviceRecord(tile);
    EXPECT_EQ(tile.operatorColorCalls, 1);
    // Both counts being 1 means that the colour was changed once, and before the transfer reached
    // the tile.
    EXPECT_EQ(tile.operatorColorCallsBeforeExecute, 1);
}

TEST_F(ControllerJOV420Test, PinOperationsSetTheNewPasswordInBothModelsBeforeTheTransfer) {
    controller->jov().NewPassword = 77;
    controller->workJov().NewPassword = 78;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> atExecute;
    // Samples both passwords at the moment of the hand-over. Checking them after the call would
    // not show whether they were set in time for the transfer.
    tile.beforeStart = [&](const auto&) {
        atExecute.emplace_back(controller->jov().NewPassword, controller->workJov().NewPassword);
    };
    controller->removeDevicePin(tile);
    controller->setDevicePinMaster(tile, 4711);
    // Removing a PIN is setting it to 0, in both models; the different start values 77 and 78 show
    // that neither is simply left alone.
    EXPECT_EQ(atExecute, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 0}, {4711, 4711}}));

    // A negative PIN is turned down before anything changes: the tile still has two calls and the
    // password stays 4711.
    const auto refused = controller->setDevicePinMaster(tile, -1);
    EXPECT_FALSE(refused.started);
    EXPECT_FALSE(refused.message.empty());
    EXPECT_EQ(tile.calls.size(), 2u);
    EXPECT_EQ(controller->jov().NewPassword, 4711u);
}

TEST_F(ControllerJOV420Test, SetPinAsksMaskedAndStartsOnlyForAPinInRange) {
    struct Row {
        const char* name;
        platform::TextAnswer answer;
        bool started;
        bool message;
        std::uint32_t pin;
    };
    // Accepted are 0 to 2147483647, in decimal or in hexadecimal with a leading $. Cancelled,
    // empty and non-numeric answers end quietly, whereas a number out of range brings a message.
    // $FFFFFFFF counts as out of range because its 32 bits read as a signed number are -1.
    const Row rows[] = {
        {"a PIN", "1234", true, false, 1234},
        {"zero", "0", true, false, 0},
        {"the largest", "2147483647", true, false, 2147483647u},
        {"hexadecimal", "$1F", true, false, 31},
        {"cancelled", std::nullopt, false, false, 0},
        {"letters", "12ab", false, false, 0},
        {"empty", "", false, false, 0},
        {"negative", "-5", false, true, 0},
        {"one too large", "2147483648", false, true, 0},
        {"far too large", "99999999999999999999999", false, true, 0},
        {"far too small", "-99999999999999999999999", false, true, 0},
        {"hexadecimal wrapping to negative", "$FFFFFFFF", false, true, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedQuestions dialogs;
        dialogs.textAnswers.push_back(row.answer);
        devicetool::TControllerServices services;
        services.dialogs = &dialogs;
        auto c = devicetool::TController::Create<TControllerJOV420>(services);
        // 999 is no row's PIN, so finding it afterwards proves that a refused answer touched
        // neither model.
        c->jov().NewPassword = 999;
        c->workJov().NewPassword = 999;
        RecordingTile t;

        const auto result = c->setDevicePinUsr(t, 5555);
        ASSERT_EQ(dialogs.textQuestions.size(), 1u);
        // The PIN passed by the caller appears as the proposed text; the answer, not this 5555, is
        // what gets stored.
        EXPECT_EQ(dialogs.textQuestions[0], (platform::TextQuery{"Set PIN", "PIN:", "5555", true}));
        EXPECT_EQ(result.started, row.started);
        EXPECT_EQ(!result.message.empty(), row.message) << result.message;
        EXPECT_EQ(t.calls.size(), row.started ? 1u : 0u);
        EXPECT_EQ(c->transfer() != nullptr, row.started);
        const std::uint32_t expected = row.started ? row.pin : 999;
        EXPECT_EQ(c->jov().NewPassword, expected);
        EXPECT_EQ(c->workJov().NewPassword, expected);
        if (row.started) {
            EXPECT_EQ(t.calls[0].kind, K::tftkSETPIN);
            EXPECT_EQ(t.calls[0].nCommand, 17);
        }
    }
}

TEST_F(ControllerJOV420Test, ConstructionSetsModelsAndTheAcceptedLoggers) {
    EXPECT_NE(dynamic_cast<devicelink::TJOV420*>(controller->getJov()), nullptr);
    EXPECT_NE(dynamic_cast<devicelink::TJOV420*>(controller->getWorkJov()), nullptr);
    EXPECT_NE(dynamic_cast<devicelink::TBufferDataMemList*>(controller->getBufferDataList()), nullptr);
    EXPECT_NE(dynamic_cast<devicelink::TRecInfoJOV*>(controller->getREF_RecInfo()().get()), nullptr);
    EXPECT_NE(dynamic_cast<devicetool::TJov2File*>(controller->getREF_JovFile()().get()), nullptr);
    // The class list is reached through JovPortSearch() and not through the controller, so
    // building a controller has an effect outside the object.
    const auto classes = devicelink::JovPortSearch().ValidClasses();
    ASSERT_EQ(classes.size(), 1u);
    EXPECT_EQ(classes[0].id_class, 26151);
    EXPECT_EQ(classes[0].id_ver_pc_from, 0x0000);
    EXPECT_EQ(classes[0].id_ver_pc_until, 0x0300);
    EXPECT_EQ(controller->getAppName(0), "JOV420 ");
    EXPECT_NE(controller->getAppName(1).find("V"), std::string::npos);
    // Indexes other than 0 and 1 give an empty text, negative ones included.
    EXPECT_EQ(controller->getAppName(2), "");
    EXPECT_EQ(controller->getAppName(-1), "");
    EXPECT_FALSE(controller->getREF_GUISelectorFrame());
}

// ---------------------------------------------------------------- naming

TEST_F(ControllerJOV420Test, AutomaticNameFromPrefixSerialAndRecordStart) {
    addRecord(*controller);
    ASSERT_TRUE(controller->readSaveFile(tile, false));
    // Prefix M_, serial number 12345, then the start as yymmdd_hhmmss: 2020-03-04 05:06:07 becomes
    // 200304_050607.
    const std::string expected = inFolder("M_12345_200304_050607.j420");
    ASSERT_EQ(tile.calls.size(), 1u);
    EXPECT_EQ(tile.calls[0].kind, K::tftkSAVEDATA);
    EXPECT_EQ(tile.calls[0].nCommand, 12);
    EXPECT_EQ(tile.calls[0].sParam, tile.port);
    EXPECT_NE(dynamic_cast<devicetool::TTransferFileJOV420*>(tile.calls[0].transfer), nullptr);

    // The static cast relies on the list type that the construction test verifies with a dynamic
    // cast.
    auto& buffers = static_cast<devicelink::TBufferDataMemList&>(*controller->getBufferDataList());
    EXPECT_EQ(common::ComposeFileName(buffers.FileNameEx), expected);
    ASSERT_TRUE(controller->savedFile().has_value());
    EXPECT_EQ(controller->savedFile()->FileName, expected);
    EXPECT_EQ(controller->savedFile()->SerialNumber, 12345u);
    // savedFile() gives the start in days, so the ticks are converted before comparing.
    EXPECT_EQ(controller->savedFile()->StartTime, common::TicksToDays(TicksAt(2020, 3, 4, 5, 6, 7)));
    // The writer creates the file; naming leaves the name free.
    EXPECT_FALSE(Exists(expected));
    EXPECT_EQ(folder.entryCount(), 0u);
}

TEST_F(ControllerJOV420Test, TakenNamesGetTheNextNumberUpTo99) {
    addRecord(*controller);
    Touch(inFolder("M_12345_200304_050607.j420"));
    ASSERT_TRUE(controller->readSaveFile(tile, true));
    EXPECT_EQ(tile.calls.back().kind, K::tftkSAVEDATASTART);
    // The first try is the plain name, and numbering begins at _1 once that is taken.
    EXPECT_EQ(controller->savedFile()->FileName, inFolder("M_12345_200304_050607_1.j420"));

    // The save above reserved a name without creating the file, so the loop has to create _1 as
    // well. With the plain name and _1 to _98 taken, _99 is the last one left.
    for (int i = 1; i <= 98; ++i) Touch(inFolder("M_12345_200304_050607_" + std::to_string(i) + ".j420"));
    ASSERT_TRUE(controller->readSaveFile(tile, false));
    EXPECT_EQ(controller->savedFile()->FileName, inFolder("M_12345_200304_050607_99.j420"));

    // Every name taken: nothing starts and nothing is touched.
    Touch(inFolder("M_12345_200304_050607_99.j420"));
    const std::size_t files = folder.entryCount();
    tile.calls.clear();
    EXPECT_FALSE(controller->readSaveFile(tile, false));
    EXPECT_TRUE(tile.calls.empty());
    // The result of the save before is cleared, so a caller cannot mistake the old name for the
    // outcome of the failed one.
    EXPECT_FALSE(controller->savedFile().has_value());
    EXPECT_NE(controller->namingFailure().find("_99"), std::string::npos);
    EXPECT_EQ(folder.entryCount(), files);
}

TEST_F(ControllerJOV420Test, FolderIsTheDataFolderSettingUpToItsLastDelimiter) {
    addRecord(*controller);
    // No folder JOV exists. The text behind the last slash is dropped, so the file is placed in
    // the temporary folder itself.
    common::Settings.sRegFileDir = folder.path() + "/JOV";
    ASSERT_TRUE(controller->readSaveFile(tile, false));
    EXPECT_EQ(controller->savedFile()->FileName, inFolder("M_12345_200304_050607.j420"));

    // Without any delimiter there is no folder to use; the save fails with a text rather than
    // falling back to the current directory.
    common::Settings.sRegFileDir = "";
    tile.calls.clear();
    EXPECT_FALSE(controller->readSaveFile(tile, false));
    EXPECT_TRUE(tile.calls.empty());
    EXPECT_FALSE(controller->namingFailure().empty());
}

TEST_F(ControllerJOV420Test, FileModesOtherThanTheDialogNameAutomatically) {
    // Values that stand for no known mode, such as -1 and 1000, also name automatically, so a
    // damaged setting does not block saving.
    for (int mode : {0, 1, 3, -1, 1000}) {
        SCOPED_TRACE(mode);
        common::ReaderSettings.FileMode = mode;
        auto c = makeController();
        addRecord(*c);
        RecordingTile t;
        ASSERT_TRUE(c->readSaveFile(t, false));
        EXPECT_EQ(c->savedFile()->FileName, inFolder("M_12345_200304_050607.j420"));
    }
    EXPECT_TRUE(questions.saveQuestions.empty());
}

TEST_F(ControllerJOV420Test, SaveDialogProposesAFreeNameAndUsesTheChoice) {
    common::ReaderSettings.FileMode = 2;
    addRecord(*controller);
    Touch(inFolder("M_12345_200304_050607.j420"));
    std::filesystem::create_directory(inFolder("trip"));
    const std::string chosen = inFolder("trip/left.j420");
    questions.saveAnswers.push_back(chosen);

    ASSERT_TRUE(controller->readSaveFile(tile, true));
    ASSERT_EQ(questions.saveQuestions.size(), 1u);
    const auto& query = questions.saveQuestions[0];
    // The proposal goes through the same numbering as automatic naming, so it is already free when
    // the dialog opens.
    EXPECT_EQ(query.proposedFile, inFolder("M_12345_200304_050607_1.j420"));
    EXPECT_EQ(query.defaultExt, "j420");
    EXPECT_EQ(query.filter, "JOV Datei (*.j420)|*.j420");
    // The dialog need not ask about overwriting, because the controller itself refuses a file that
    // exists.
    EXPECT_FALSE(query.confirmOverwrite);
    EXPECT_EQ(tile.calls.at(0).kind, K::tftkSAVEDATASTART);
    auto& buffers = static_cast<devicelink::TBufferDataMemList&>(*controller->getBufferDataList());
    // The parts join without separators: the path keeps its trailing slash and the extension its
    // dot, unlike defaultExt in the query.
    EXPECT_EQ(buffers.FileNameEx.path, inFolder("trip/"));
    EXPECT_EQ(buffers.FileNameEx.name, "left");
    EXPECT_EQ(buffers.FileNameEx.ext, ".j420");
    EXPECT_EQ(controller->savedFile()->FileName, chosen);
    EXPECT_FALSE(Exists(chosen));
}

TEST_F(ControllerJOV420Test, CancelledOrExistingChoiceInTheSaveDialogStartsNothing) {
    common::ReaderSettings.FileMode = 2;
    addRecord(*controller);
    const std::string existing = inFolder("old.j420");
    Touch(existing);
    // The answers are used up in order, one for each call below: a cancel, a file that exists, and
    // a file in a folder that does not.
    questions.saveAnswers = {std::nullopt, existing, inFolder("not-there/new.j420")};

    EXPECT_FALSE(controller->readSaveFile(tile, false));
    // An empty text lets the caller tell a cancel from an error, as both return false.
    EXPECT_EQ(controller->namingFailure(), "") << "a cancel is no failure to report";
    EXPECT_FALSE(controller->readSaveFile(tile, false));
    EXPECT_NE(controller->namingFailure().find("old.j420"), std::string::npos);
    // The dialog takes only existing folders; an answer in another is refused.
    EXPECT_FALSE(controller->readSaveFile(tile, false));
    EXPECT_NE(controller->namingFailure().find("not-there/"), std::string::npos) << controller->namingFailure();
    EXPECT_TRUE(questions.saveQuestions.back().folderMustExist);

    EXPECT_TRUE(tile.calls.empty());
    EXPECT_EQ(controller->transfer(), nullptr);
    EXPECT_FALSE(controller->savedFile().has_value());
    // Just the old file is there: the missing folder was not created for the third answer.
    EXPECT_EQ(folder.entryCount(), 1u);
    std::ifstream in(existing);
    // The "x" from Touch is still there, so the refused file was not opened for writing.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "x");
}

TEST_F(ControllerJOV420Test, WithoutSaveDialogsTheDialogModeStartsNothing) {
    common::ReaderSettings.FileMode = 2;
    // A dialog service that answers text questions but offers no save dialog; the second pass has
    // no service at all.
    testsim::ScriptedDialogs textOnly({std::string("unused")});
    for (platform::DialogService* dialogs : {static_cast<platform::DialogService*>(&textOnly),
                                             static_cast<platform::DialogService*>(nullptr)}) {
        // Replaces the fixture's scope for one pass. Without it the scripted save dialogs would
        // still be in place, and the test would not cover their absence.
        tooltest::JovDlgScope saveDialogs(dialogs);
        devicetool::TControllerServices services;
        services.dialogs = dialogs;
        auto c = devicetool::TController::Create<TControllerJOV420>(services);
        addRecord(*c);
        // Mode 2 does not fall back to automatic naming, even though a record and a usable folder
        // are present.
        EXPECT_FALSE(c->readSaveFile(tile, false));
    }
    EXPECT_TRUE(tile.calls.empty());
    EXPECT_EQ(folder.entryCount(), 0u);
}

TEST_F(ControllerJOV420Test, WithoutARecordNothingStarts) {
    // The name contains a record's start time, so with an empty record list no name can be formed,
    // and the failure is reported as a text.
    EXPECT_FALSE(controller->readSaveFile(tile, false));
    EXPECT_TRUE(tile.calls.empty());
    EXPECT_FALSE(controller->namingFailure().empty());
}

TEST_F(ControllerJOV420Test, ActiveRecordGivesTheStartTime) {
    auto* first = controller->getRecInfoList()->Add(controller->getREF_RecInfo()());
    first->setInfo(0, 9, 0, TicksAt(2019, 1, 1, 0, 0, 0), TicksAt(2019, 1, 2, 0, 0, 0));
    auto* second = controller->getRecInfoList()->Add(controller->getREF_RecInfo()());
    second->setInfo(10, 19, 10, TicksAt(2021, 12, 31, 23, 59, 59), TicksAt(2022, 1, 1, 1, 0, 0));
    // The selected record decides, not the first in the list, which would give 190101_000000.
    second->bSelected = true;
    ASSERT_TRUE(controller->readSaveFile(tile, false));
    // The last second of a year is a strict case for the conversion to a date: rounding up by one
    // second would give 220101_000000.
    EXPECT_EQ(controller->savedFile()->FileName, inFolder("M_12345_211231_235959.j420"));
}

}  // namespace
