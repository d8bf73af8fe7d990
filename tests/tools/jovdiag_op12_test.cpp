// jovdiag op 12 --out: the readout stored as a data file through the writer
// thread, the logger acknowledged only after the writer reported the file
// complete, and the file loadable by jovdiag dump; killed while it writes,
// nothing is left.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "devicelink/uPXNJOV420.h"
#include "tests/fixtures/pages/PageBuilder.h"
#include "tests/sim/SimCommandSet.h"
#include "tests/sim/SimLogger.h"
#include "tests/sim/SimMemory.h"
#include "tests/fixtures/ProgramRunner.h"
#include "tools/jovsim/SimMission.h"

namespace {

using namespace jov;

constexpr std::uint32_t kStart = 700'000'000;  // seconds since 2000: a day in 2022

fixtures::ProgramResult Jovdiag(const std::vector<std::string>& args) { return fixtures::RunJovdiag(args); }

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Reads the bytes without newline translation; a file that cannot be opened gives an empty string.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Owns a temporary folder for one test and removes it with its contents at the end of the scope,
// also when an ASSERT leaves the test early.
class Folder {
public:
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "jovdiag-op12-XXXXXX").string();
        // mkdtemp fills in the X's in place. On failure path_ stays empty, and the destructor then
        // removes nothing.
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~Folder() {
        // The error_code overload keeps remove_all from throwing file system errors out of the
        // destructor.
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Temperature every minute and one ADXL345 event of 42 samples. The
// logger's channel gain is 1, so the raw words are the values.
std::vector<std::uint8_t> RecordImage() {
    devicelink::TJOV420 model;
    model.ID.VER_PC = 0x0102;
    fixtures::EnvironmentPage env;
    env.header.time = kStart;
    env.mask = 0x0002;
    for (int i = 0; i < 4; ++i) {
        // The four records hold 20, 21, 22 and 23 degrees, each with a step of 60 seconds.
        env.records.push_back({60, 0, {fixtures::EnvironmentRaw(model, 1, 20 + i)}});
    }
    fixtures::ShockEvent event;
    event.time = kStart + 30;
    event.adxl345 = true;
    // X runs from 0 to 0.2 * 9 = 1.8 and starts again every ten samples, while the other axes stay
    // constant. This makes X-pos 1.8 the maximum that the dump must show.
    for (int i = 0; i < 42; ++i) event.samples.push_back({0.2 * (i % 10), -0.4, 1.0});
    fixtures::RecordBuilder record(0);
    record.environment(env).shockEvent(event);
    return fixtures::MemoryImage(record.pages());
}

// lastPage has to match the flash contents given with it, since both together describe the record
// to read. The image is taken by value and moved into the state, so callers can pass a temporary.
testsim::SimState Logger(std::vector<std::uint8_t> flash, std::uint16_t lastPage) {
    testsim::SimState state;
    state.version = 0x0103;
    state.serialNumber = 4242;
    state.device.flash = std::move(flash);
    state.device.recPage = lastPage;
    return state;
}

// Looks at the bit in the simulator's state2, which shows what reached the logger and not just
// what the program reports.
bool Acknowledged(const testsim::SimLogger& sim) {
    return (sim.state().state2 & testsim::SimState2Bit::AckReadout) != 0;
}

// Follows one record through the whole path: simulator, readout, data file, acknowledgement, and
// then a separate dump process that has only the file to work from.
TEST(JovdiagOp12, StoresTheRecordThenAcknowledgesAndDumpLoadsIt) {
    testsim::SimLogger sim(Logger(RecordImage(), 1));
    Folder folder;
    const std::string out = folder.file("trip.j420");
    const auto result = Jovdiag({"op", "12", "--port", sim.portPath(), "--out", out});
    // ASSERT and not EXPECT, because the dump below needs the file that this run stores.
    ASSERT_EQ(result.exitCode, 0) << result.err << result.out;
    EXPECT_TRUE(Contains(result.out, "{\"op\":12,\"result\":\"done\",\"code\":0,\"text\":\"\",")) << result.out;
    // The overall result, the file step and the acknowledge step are checked separately, since
    // each has its own result in the output.
    EXPECT_TRUE(Contains(result.out, "\"file\":{\"path\":\"" + out + "\",\"result\":\"done\",\"code\":0,\"text\":\"\"}"))
        << result.out;
    EXPECT_TRUE(Contains(result.out, "\"ack\":{\"result\":\"done\",\"code\":0,\"text\":\"\"}")) << result.out;
    EXPECT_TRUE(Acknowledged(sim));

    const auto dump = Jovdiag({"dump", out});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    // The id starts with the serial number and the date of kStart: 700,000,000 seconds are 8101
    // full days after 2000-01-01, which is 2022-03-07. The pattern stops before the time of day.
    for (const char* part : {"\"jov_type\":\"JOV420\"", "\"id\":\"4242-2022-03-07-", "\"samples\":42,",
                             "\"max\":1.8,\"max_axis\":\"X-pos\"", "\"name\":\"Temperature\",\"samples\":4,"}) {
        EXPECT_TRUE(Contains(dump.out, part)) << part << "\n" << dump.out;
    }
}

// Provokes the failure with a file that already has the target name. The program must refuse to
// replace it, report the error and skip the acknowledgement, so that the logger does not take the
// record as saved.
TEST(JovdiagOp12, AFailedWriteLeavesTheLoggerUnacknowledged) {
    testsim::SimLogger sim(Logger(RecordImage(), 1));
    Folder folder;
    const std::string out = folder.file("taken.j420");
    // The temporary stream is closed at the end of this statement, so the four bytes are in the
    // file before the program starts.
    std::ofstream(out) << "kept";
    const auto result = Jovdiag({"op", "12", "--port", sim.portPath(), "--out", out});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(Contains(result.out, "{\"op\":12,\"result\":\"error\",\"code\":0,\"text\":\"")) << result.out;
    EXPECT_TRUE(Contains(result.out, "\"result\":\"error\",\"code\":0,\"text\":\"")) << result.out;
    EXPECT_TRUE(Contains(result.out, "exists")) << result.out;
    // "skipped" differs from "error": the acknowledgement was not attempted at all.
    EXPECT_TRUE(Contains(result.out, "\"ack\":{\"result\":\"skipped\",")) << result.out;
    EXPECT_FALSE(Acknowledged(sim));
    // The earlier contents must survive the refused write byte for byte.
    EXPECT_EQ(FileText(out), "kept");
    EXPECT_FALSE(result.err.empty());
}

// A record of header pages only: stored as a file without rows, which the
// viewer's load takes, and acknowledged as the device tool does; the step's
// text says that the record held no samples.
TEST(JovdiagOp12, AReadoutWithoutSamplesIsStoredWithoutRowsAndAcknowledged) {
    testsim::SimMemoryImage image(4);
    image.writeRecord(0, 3, kStart);
    // The last page comes from the image itself, so it stays right if the record written above
    // changes.
    testsim::SimLogger sim(Logger(image.bytes(), static_cast<std::uint16_t>(image.lastWrittenPage())));
    Folder folder;
    const std::string out = folder.file("empty.j420");
    const auto result = Jovdiag({"op", "12", "--port", sim.portPath(), "--out", out});
    ASSERT_EQ(result.exitCode, 0) << result.err << result.out;
    EXPECT_TRUE(Contains(result.out, "{\"op\":12,\"result\":\"done\",\"code\":0,\"text\":\"\",")) << result.out;
    // The step still counts as done with code 0; only its text tells this case from a record with
    // samples.
    EXPECT_TRUE(Contains(result.out, "\"file\":{\"path\":\"" + out +
                                         "\",\"result\":\"done\",\"code\":0,\"text\":\"The record held no samples; "
                                         "its data file holds no values.\"}"))
        << result.out;
    EXPECT_TRUE(Contains(result.out, "\"ack\":{\"result\":\"done\",\"code\":0,\"text\":\"\"}")) << result.out;
    EXPECT_TRUE(Acknowledged(sim));

    const auto dump = Jovdiag({"dump", out});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    // Both lists must be present and empty, and the creator must still be recognised: a file
    // without rows is a valid file.
    for (const char* part : {"\"valid_creator\":true", "\"jov_type\":\"JOV420\"", "\"events\":[],\"sensors\":[]"}) {
        EXPECT_TRUE(Contains(dump.out, part)) << part << "\n" << dump.out;
    }
    const auto tables = Jovdiag({"tables", out});
    EXPECT_EQ(tables.exitCode, 0) << tables.err;
    // Compares the whole output, so a stray row or an additional table would fail, which the
    // partial matches above could miss.
    EXPECT_EQ(tables.out, "{\"shocks\":[],\"sensors\":[],\"battery\":[]}\n");
}

// Records of environment data only (no shock event): read out like any
// other, stored, acknowledged, and loadable.
struct EnvironmentOnlyRow {
    const char* name;
    // Fills a simulator that is already constructed, so the test can load the same record into two
    // of them.
    std::function<void(testsim::SimLogger&)> load;
    const char* dumped;  // a part of the dump of the stored file
};

void LoadOneTemperaturePage(testsim::SimLogger& sim) {
    devicelink::TJOV420 model;
    model.ID.VER_PC = 0x0102;
    fixtures::EnvironmentPage env;
    env.header.time = kStart;
    env.mask = 0x0002;
    for (int i = 0; i < 4; ++i) env.records.push_back({60, 0, {fixtures::EnvironmentRaw(model, 1, 20 + i)}});
    fixtures::RecordBuilder record(0);
    record.environment(env);
    // Kept in one variable so that the flash image and the page number below come from the same
    // list of pages.
    const auto pages = record.pages();
    sim.updateState([&](testsim::SimState& s) {
        s.device.flash = fixtures::MemoryImage(pages);
        // Page numbers start at 0, so the last of n pages is n - 1; a single page gives 0.
        s.device.recPage = static_cast<std::uint16_t>(pages.size() - 1);
    });
}

void LoadMissionWithoutEvents(testsim::SimLogger& sim) {
    simmission::MissionSpec mission = simmission::DefaultMission();
    // Without its events the default mission keeps just the environment data, which is the case
    // under test.
    mission.events.clear();
    simmission::LoadMission(sim, mission);
}

TEST(JovdiagOp12, ARecordOfEnvironmentDataOnlyIsReadAndStored) {
    // The second row expects 240 samples: four hours of 60 minutes with one value a minute.
    const EnvironmentOnlyRow rows[] = {
        {"one temperature page", LoadOneTemperaturePage, "\"name\":\"Temperature\",\"samples\":4,"},
        {"four hours of BAT, T, RH and p", LoadMissionWithoutEvents, "\"name\":\"RH\",\"samples\":240,"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Folder folder;
        const std::string out = folder.file("env.j420");
        {
            // First a readout without --out: it must succeed but leave the logger unacknowledged,
            // since nothing was stored. The block ends this simulator before the next one is made.
            testsim::SimLogger sim(simmission::MissionLoggerState(4242, "ENV ONLY"));
            row.load(sim);
            const auto read = Jovdiag({"op", "12", "--port", sim.portPath()});
            EXPECT_EQ(read.exitCode, 0) << read.err << read.out;
            EXPECT_TRUE(Contains(read.out, "{\"op\":12,\"result\":\"done\",\"code\":0,")) << read.out;
            EXPECT_FALSE(Acknowledged(sim));
        }
        // A new simulator with the same record, so the acknowledgement checked below can only come
        // from the run that stores the file.
        testsim::SimLogger sim(simmission::MissionLoggerState(4242, "ENV ONLY"));
        row.load(sim);
        const auto stored = Jovdiag({"op", "12", "--port", sim.portPath(), "--out", out});
        ASSERT_EQ(stored.exitCode, 0) << stored.err << stored.out;
        EXPECT_TRUE(Acknowledged(sim));
        const auto dump = Jovdiag({"dump", out});
        ASSERT_EQ(dump.exitCode, 0) << dump.err;
        EXPECT_TRUE(Contains(dump.out, row.dumped)) << dump.out;
    }
}

// A refused command line ends with exit code 2, a message on stderr and nothing on stdout, so a
// script that parses the output never sees half a result. No simulator is needed, as the port is
// just /dev/null.
TEST(JovdiagOp12, OutIsForTheReadoutOnly) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"op", "1", "--port", "/dev/null", "--out", "x.j420"},
          std::vector<std::string>{"op", "12", "--port", "/dev/null", "--out", ""}}) {
        const auto result = Jovdiag(args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.out.empty());
        EXPECT_FALSE(result.err.empty());
    }
}

// Lists hidden names as well, so a leftover temporary file shows up. The order is unspecified,
// which does not matter for the empty and one-entry lists compared here.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    return names;
}

// Killed by SIGTERM at the moment its data file would have appeared: nothing
// is left under the final name or beside it, the logger is not
// acknowledged, and the next save under the same name works. The moment is
// exact: with JOVDIAG_STOP_AFTER_CREATE the program stops itself once the
// writer's file exists, before its first byte.
TEST(JovdiagOp12, SigtermWhenTheFileWouldAppearLeavesNothingAndTheNextSaveWorks) {
    testsim::SimLogger sim(Logger(RecordImage(), 1));
    Folder folder;
    const std::string out = folder.file("trip.j420");
    // Cuts the ten characters of "/trip.j420" off again to get the folder's own path, which Folder
    // does not hand out.
    const std::string path = out.substr(0, out.size() - std::string("/trip.j420").size());
    const int pid = fixtures::StartJovdiagSilently({"op", "12", "--port", sim.portPath(), "--out", out},
                                                   {"JOVDIAG_STOP_AFTER_CREATE=1"});
    ASSERT_GT(pid, 0);
    int status = 0;
    // With WUNTRACED the wait also ends when the child stops itself. A child that exits early
    // returns here too, and the next check reports its status.
    ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the writer never created its file; exit status " << status;
    // The writer's file exists at this point but must have no name in the folder yet, not even a
    // temporary one.
    EXPECT_TRUE(Entries(path).empty()) << "nothing visible while the file is being written";
    ::kill(pid, SIGTERM);
    ::kill(pid, SIGCONT);
    // The pending SIGTERM takes effect when SIGCONT resumes the child, before it can go on to
    // complete the file. This wait also collects the dead process.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_TRUE(Entries(path).empty()) << "no file, no temporary file";
    // The record has been lost on the computer's side, so the logger must still count it as not
    // read out.
    EXPECT_FALSE(Acknowledged(sim));

    // Repeats the save with the same path and a fresh logger: a remnant of the killed run would
    // make it fail, as an existing file is refused.
    testsim::SimLogger again(Logger(RecordImage(), 1));
    const auto result = Jovdiag({"op", "12", "--port", again.portPath(), "--out", out});
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(Entries(path), std::vector<std::string>{"trip.j420"});
    EXPECT_TRUE(Acknowledged(again));
}

}  // namespace
