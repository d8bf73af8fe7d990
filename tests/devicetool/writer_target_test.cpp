// The data file writer against a hostile target: names that are taken (by a
// file, a link, a FIFO, a folder), names taken while it writes, a temporary
// name swapped under it, a stop in the middle. Each case checks the result
// and that nothing else changed: every other entry of the folder keeps its
// type, mode and bytes, and no temporary file is left.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "common/ucExceptions.h"
#include "datafile/uReadFileThread.h"
#include "devicetool/uTransferFilePXNJOV420.h"
#include "tests/devicetool/WriterHarness.h"
#include "tests/fixtures/ContainerFixtures.h"

namespace {

using namespace jov;
using devicelink::THREAD_DONE;
using devicelink::THREAD_ERROR;
using devicetool::TController;
using devicetool::TTargetFileOptions;
using tooltest::HandController;
using tooltest::RunWriter;
using tooltest::TempFolder;
namespace fs = std::filesystem;

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A readout of one temperature channel: 5000 rows, several record blocks.
void FillTemperatures(HandController& controller, int rows = 5000) {
    auto& buffers = controller.buffers();
    buffers.addChannel(11, "T", "°C", 4711);
    for (int i = 0; i < rows; ++i) buffers.addData(11, 1000 + 10240LL * i, 20.0 + 0.01 * i);
}

std::unique_ptr<devicetool::TTransferFileJOV420> MakeWriter(TTargetFileOptions options) {
    auto param = std::make_unique<devicetool::TTransferFileParamJOV420>();
    param->nCommand = 12;
    auto writer = std::make_unique<devicetool::TTransferFileJOV420>(std::move(param));
    writer->setTargetFileOptions(std::move(options));
    return writer;
}

struct Mode {
    const char* name;
    bool unnamed;
};
constexpr Mode kModes[] = {{"unnamed temporary file", true}, {"hidden temporary name", false}};

class WriterTarget : public ::testing::Test {
public:
    std::unique_ptr<HandController> controller = TController::Create<HandController>();
    TempFolder folder;
    std::string victim;  // a file elsewhere that must never change

    void SetUp() override {
        victim = folder.path() + "/elsewhere/victim.txt";
        fs::create_directory(folder.path() + "/elsewhere");
        std::ofstream(victim) << "precious";
        ::chmod(victim.c_str(), 0640);
    }
    std::string target(const std::string& name) {
        controller->buffers().FileNameEx = {folder.path() + "/out", name, "", ".j420"};
        return folder.path() + "/out/" + name + ".j420";
    }
    // A new readout and an empty target folder "out".
    void freshStart() {
        controller = TController::Create<HandController>();
        FillTemperatures(*controller);
        fs::remove_all(folder.path() + "/out");
        fs::create_directory(folder.path() + "/out");
    }
};

TEST_F(WriterTarget, TakenNamesAreNeverTouched) {
    struct Case {
        const char* name;
        std::function<void(const std::string& path, const std::string& victim)> occupy;
        std::string textPart;
    };
    const Case cases[] = {
        {"a file", [](const std::string& p, const std::string&) { std::ofstream(p) << "another readout"; },
         "File exists"},
        {"a link to another file", [](const std::string& p, const std::string& v) { fs::create_symlink(v, p); },
         "File exists"},
        {"a dangling link", [](const std::string& p, const std::string& v) { fs::create_symlink(v + ".new", p); },
         "File exists"},
        {"a FIFO", [](const std::string& p, const std::string&) { ::mkfifo(p.c_str(), 0600); }, "File exists"},
        {"a folder", [](const std::string& p, const std::string&) { fs::create_directory(p); }, "File exists"},
        {"a link to the folder above", [](const std::string& p, const std::string&) { fs::create_symlink("..", p); },
         "File exists"},
    };
    for (const Mode& mode : kModes) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(mode.name) + ": " + c.name);
            freshStart();
            const std::string path = target("taken");
            c.occupy(path, victim);
            const auto before = fixtures::FolderSnapshot(folder.path());

            TTargetFileOptions options;
            options.unnamedTemporary = mode.unnamed;
            const auto outcome = RunWriter(*controller, MakeWriter(options));
            EXPECT_EQ(outcome.kind, THREAD_ERROR);
            EXPECT_EQ(outcome.code, 0);
            EXPECT_NE(outcome.errorText.find(c.textPart), std::string::npos) << outcome.errorText;
            EXPECT_EQ(fixtures::FolderSnapshot(folder.path()), before);
            EXPECT_EQ(controller->buffers().Count(), 0) << "a failed writer leaves no samples behind";
        }
    }
}

TEST_F(WriterTarget, FoldersThatCannotTakeTheFile) {
    struct Case {
        const char* name;
        std::function<void(WriterTarget&)> prepare;
        std::string textPart;
    };
    const Case cases[] = {
        {"missing folder", [](WriterTarget& t) { t.target("x"); fs::remove_all(t.folder.path() + "/out"); },
         "No such file"},
        {"folder is a file", [](WriterTarget& t) { t.target("x"); std::ofstream(t.folder.path() + "/out") << "f"; },
         "Not a directory"},
        {"read-only folder",
         [](WriterTarget& t) {
             t.target("x");
             fs::create_directory(t.folder.path() + "/out");
             ::chmod((t.folder.path() + "/out").c_str(), 0555);
         },
         "Permission denied"},
    };
    for (const Mode& mode : kModes) {
        for (const auto& c : cases) {
            if (::geteuid() == 0 && std::string(c.name) == "read-only folder") continue;  // root writes anyway
            SCOPED_TRACE(std::string(mode.name) + ": " + c.name);
            freshStart();
            fs::remove_all(folder.path() + "/out");
            c.prepare(*this);
            const auto before = fixtures::FolderSnapshot(folder.path());
            TTargetFileOptions options;
            options.unnamedTemporary = mode.unnamed;
            const auto outcome = RunWriter(*controller, MakeWriter(options));
            EXPECT_EQ(outcome.kind, THREAD_ERROR);
            EXPECT_NE(outcome.errorText.find(c.textPart), std::string::npos) << outcome.errorText;
            EXPECT_EQ(fixtures::FolderSnapshot(folder.path()), before);
            ::chmod((folder.path() + "/out").c_str(), 0755);
        }
    }
}

// The race of a name taken while the file is written, made deterministic:
// the hook runs after the writer created its file and before the first
// byte. Whatever appears under the final name wins; the writer fails and
// leaves it, and the other file, as they are.
TEST_F(WriterTarget, ANameTakenDuringTheWriteIsLeftAsItIs) {
    struct Case {
        const char* name;
        std::function<void(const std::string& path, const std::string& victim)> occupy;
    };
    const Case cases[] = {
        {"a link to another file", [](const std::string& p, const std::string& v) { fs::create_symlink(v, p); }},
        {"a dangling link", [](const std::string& p, const std::string& v) { fs::create_symlink(v + ".new", p); }},
        {"a file", [](const std::string& p, const std::string&) { std::ofstream(p) << "raced"; }},
    };
    for (const Mode& mode : kModes) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(mode.name) + ": " + c.name);
            freshStart();
            const std::string path = target("raced");
            std::map<std::string, std::string> afterRace;
            TTargetFileOptions options;
            options.unnamedTemporary = mode.unnamed;
            options.afterCreate = [&] {
                EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << "nothing under the final name yet";
                c.occupy(path, victim);
                afterRace = fixtures::FolderSnapshot(folder.path());
            };
            const auto outcome = RunWriter(*controller, MakeWriter(options));
            EXPECT_EQ(outcome.kind, THREAD_ERROR);
            EXPECT_NE(outcome.errorText.find("File exists"), std::string::npos) << outcome.errorText;
            auto after = fixtures::FolderSnapshot(folder.path());
            // The hidden temporary name (mode 2) was there during the race only.
            std::erase_if(afterRace, [](const auto& entry) { return entry.first.find("/.raced") == 4; });
            EXPECT_EQ(after, afterRace);
            EXPECT_EQ(FileText(victim), "precious");
        }
    }
}

// The hidden temporary name swapped for a link to another file while the
// writer works: it neither renames nor removes what is there now.
TEST_F(WriterTarget, ASwappedTemporaryNameIsNeitherRenamedNorRemoved) {
    freshStart();
    const std::string path = target("swapped");
    std::string temporary;
    TTargetFileOptions options;
    options.unnamedTemporary = false;
    options.afterCreate = [&] {
        for (const auto& entry : fs::directory_iterator(folder.path() + "/out")) temporary = entry.path().string();
        fs::remove(temporary);
        fs::create_symlink(victim, temporary);
    };
    const auto outcome = RunWriter(*controller, MakeWriter(options));
    EXPECT_EQ(outcome.kind, THREAD_ERROR);
    ASSERT_FALSE(temporary.empty());
    EXPECT_TRUE(fs::is_symlink(temporary)) << "the swapped-in link stays";
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    EXPECT_EQ(FileText(victim), "precious");
}

TEST_F(WriterTarget, TheFileAppearsOnlyComplete) {
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        freshStart();
        const std::string path = target("whole");
        TTargetFileOptions options;
        options.unnamedTemporary = mode.unnamed;
        std::size_t entriesDuringWrite = 0;
        options.afterCreate = [&] {
            for (const auto& entry : fs::directory_iterator(folder.path() + "/out")) {
                ++entriesDuringWrite;
                EXPECT_EQ(entry.path().filename().string().front(), '.') << "only a hidden temporary name";
            }
        };
        const auto outcome = RunWriter(*controller, MakeWriter(options));
        ASSERT_EQ(outcome.kind, THREAD_DONE) << outcome.errorText;
        EXPECT_EQ(entriesDuringWrite, mode.unnamed ? 0u : 1u);
        // Only the final name is left, with the usual mode of a new file.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.path() + "/out")) names.push_back(entry.path().filename());
        EXPECT_EQ(names, std::vector<std::string>{"whole.j420"});
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        const mode_t mask = ::umask(0);
        ::umask(mask);
        EXPECT_EQ(info.st_mode & 07777, 0666 & ~mask);
        EXPECT_TRUE(tooltest::ReadFileBlocks(path).clean);
    }
}

// A stop request (the tile or window closing) ends the write at the next
// record block with code 3; no file stays and the samples are freed.
TEST_F(WriterTarget, AStopEndsTheWriteWithCode3AndNoFile) {
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        freshStart();
        target("stopped");
        auto writer = MakeWriter({});
        devicetool::TTransferFileJOV420* running = writer.get();
        TTargetFileOptions options;
        options.unnamedTemporary = mode.unnamed;
        options.afterCreate = [running] { running->Terminate(); };
        writer->setTargetFileOptions(options);
        const auto outcome = RunWriter(*controller, std::move(writer));
        EXPECT_EQ(outcome.kind, THREAD_ERROR);
        EXPECT_EQ(outcome.code, common::JovCode::Cancelled);
        EXPECT_TRUE(fs::is_empty(folder.path() + "/out"));
        EXPECT_EQ(controller->buffers().Count(), 0);
    }
}

// Destroying the controller in the middle of a big save returns after the
// current record block, not after the whole file.
TEST_F(WriterTarget, DestroyingTheControllerStopsASaveBetweenBlocks) {
    controller = TController::Create<HandController>();
    FillTemperatures(*controller, 2'000'000);
    fs::create_directory(folder.path() + "/out");
    target("big");
    std::atomic<bool> created{false};
    TTargetFileOptions options;
    options.afterCreate = [&] { created = true; };
    auto window = std::make_shared<platform::QueueReceiver>();
    platform::ScopedReceiver registration(window);
    controller->setTransfer(MakeWriter(options));
    ASSERT_TRUE(controller->startTransfer(registration.handle(), 0));
    while (!created) std::this_thread::yield();
    controller.reset();  // stops and joins the writer
    platform::Message message;
    ASSERT_TRUE(window->waitNext(message, std::chrono::seconds(10)));
    EXPECT_EQ(message.wParam, THREAD_ERROR);
    EXPECT_EQ(message.lParam, common::JovCode::Cancelled);
    EXPECT_TRUE(fs::is_empty(folder.path() + "/out"));
}

// Two writers failing at the same moment each keep their own text.
TEST_F(WriterTarget, EachWriterKeepsItsOwnFailureText) {
    auto first = TController::Create<HandController>();
    auto second = TController::Create<HandController>();
    FillTemperatures(*first, 10);
    FillTemperatures(*second, 10);
    first->buffers().FileNameEx = {folder.path() + "/none-1", "a", "", ".j420"};
    second->buffers().FileNameEx = {folder.path() + "/none-2", "b", "", ".j420"};
    auto window = std::make_shared<platform::QueueReceiver>();
    platform::ScopedReceiver registration(window);
    for (auto* controllerOf : {first.get(), second.get()}) {
        controllerOf->setTransfer(MakeWriter({}));
        ASSERT_TRUE(controllerOf->startTransfer(registration.handle(), 0));
    }
    platform::Message message;
    for (int finals = 0; finals < 2;) {
        ASSERT_TRUE(window->waitNext(message, std::chrono::seconds(10)));
        if (message.wParam != devicelink::THREAD_PROGRESS) ++finals;
    }
    first->transfer()->WaitFor();
    second->transfer()->WaitFor();
    EXPECT_NE(first->transfer()->ErrorText().find("none-1"), std::string::npos) << first->transfer()->ErrorText();
    EXPECT_NE(second->transfer()->ErrorText().find("none-2"), std::string::npos) << second->transfer()->ErrorText();
    const std::string last = common::GetLastErrorText();  // the diagnostic copy: one of them
    EXPECT_TRUE(last == first->transfer()->ErrorText() || last == second->transfer()->ErrorText());
}

}  // namespace
