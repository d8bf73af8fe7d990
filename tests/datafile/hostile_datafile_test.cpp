// The reader against hostile data files: paths that are not regular files
// (refused at once with code 1000 naming the type, never waited on), files
// that would amplify into gigabytes of events or sensor series (refused
// with code 1001 or loaded within the memory bound), start times no date can
// show (refused with code 1001 and the reason). Reading never changes
// anything: the folder keeps every entry's type, mode and bytes.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>

#include "common/ucConvert.h"
#include "common/ucExceptions.h"
#include "platform/datetime.h"
#include "tests/fixtures/ContainerFixtures.h"
#include "tests/fixtures/ProgramRunner.h"
#include "tests/fixtures/ReaderHarness.h"

namespace jov::datafile {
namespace {

using fixtures::AcceptedContent;
using fixtures::Bytes;
using fixtures::FolderSnapshot;
using fixtures::NamesPayload;
using fixtures::ContainerContent;
using fixtures::LoadWithReader;
using fixtures::PayloadBuilder;
using fixtures::TempDir;
namespace fs = std::filesystem;

std::uint32_t Bits(float value) { return std::bit_cast<std::uint32_t>(value); }

void WriteContent(const std::string& path, const ContainerContent& content) {
    fixtures::WriteBytes(path, fixtures::CompressZlib(content.bytes()));
}

// A listening Unix socket at `path`; closed with the object.
class Socket {
public:
    explicit Socket(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    ~Socket() { ::close(fd_); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

private:
    int fd_;
};

TEST(HostileDataFile, PathsThatAreNotRegularFilesAreRefusedAtOnce) {
    TempDir dir;
    const std::string fifo = dir.File("fifo.j420");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(fifo, dir.File("link-to-fifo.j420"));
    fs::create_directory(dir.File("folder.j420"));
    Socket socket(dir.File("socket.j420"));
    struct Case {
        std::string path;
        std::string typeText;
    };
    const Case cases[] = {
        {fifo, "FIFO"},
        {dir.File("link-to-fifo.j420"), "FIFO"},
        {dir.File("folder.j420"), "directory"},
        {dir.File("socket.j420"), "socket"},  // cannot even be opened
        {"/dev/null", "character device"},
    };
    const auto before = FolderSnapshot(dir.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto outcome = LoadWithReader(c.path, {}, std::chrono::seconds(10));
        EXPECT_EQ(outcome.result, THREAD_ERROR);
        EXPECT_EQ(outcome.code, common::JovCode::FileOpen);
        if (c.typeText != "socket") {
            EXPECT_NE(outcome.errorText.find("not a regular file but a " + c.typeText), std::string::npos)
                << outcome.errorText;
        }
        EXPECT_EQ(outcome.model->eventList.Count(), 0);
    }
    EXPECT_EQ(FolderSnapshot(dir.path()), before);
}

TEST(HostileDataFile, JovdiagDumpOfAFifoEndsAtOnceWithJson) {
    TempDir dir;
    const std::string fifo = dir.File("pipe.j420");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto run = fixtures::RunJovdiag({"dump", fifo});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out.rfind("{\"result\":\"error\",\"code\":1000,", 0), 0u) << run.out;
    EXPECT_NE(run.err.find("FIFO"), std::string::npos) << run.err;
}

TEST(HostileDataFile, ContentsThatWouldAmplifyAreRefusedOrBounded) {
    const auto sampleRow = [](PayloadBuilder& rows, std::uint32_t x) {
        rows.Double(0).SingleBits(x).SingleBits(0).SingleBits(0);
    };
    // `events` events of one sample each: sample, break, sample, break...
    const auto alternatingEvents = [&](int events) {
        ContainerContent content = AcceptedContent();
        content.Block(6, NamesPayload({"ACC x", "ACC y", "ACC z"}));
        PayloadBuilder rows;
        for (int event = 0; event < events; ++event) {
            sampleRow(rows, Bits(1.0f));
            sampleRow(rows, 0xFFFFFFFEu);
            if (rows.size() > 60000) {
                content.Block(8, rows);
                rows.clear();
            }
        }
        return content.Block(8, rows);
    };
    // More events than a logger memory can produce; exactly as many.
    const ContainerContent tooManyEvents = alternatingEvents(kMaxFileEvents + 1);
    const ContainerContent fullMemory = alternatingEvents(kMaxFileEvents);
    // One column feeding a thousand "Temperature" series.
    PayloadBuilder manyT;
    for (int i = 0; i < 1000; ++i) manyT.String("T");
    ContainerContent duplicateNames = AcceptedContent();
    duplicateNames.Block(6, manyT);
    // A second name list: its positions replace the first list's, so the
    // temperature of the first list does not feed from the humidity column.
    PayloadBuilder humidityRows;
    for (int i = 0; i < 100; ++i) humidityRows.Double(i / 86400.0).SingleBits(Bits(50.0f));
    ContainerContent secondList = AcceptedContent();
    secondList.Block(6, NamesPayload({"T"})).Block(6, NamesPayload({"RH"})).Block(8, humidityRows);

    struct Case {
        const char* name;
        const ContainerContent* content;
        std::intptr_t result;
        std::intptr_t code;
        std::function<void(const fixtures::LoadedModel&)> check;
    };
    const Case cases[] = {
        {"one event more than a full memory", &tooManyEvents, THREAD_ERROR, common::JovCode::FileDamaged,
         [](const fixtures::LoadedModel& m) { EXPECT_LE(m.eventList.Count(), kMaxFileEvents + 1); }},
        {"a full memory's events", &fullMemory, THREAD_DONE, 0,
         [](const fixtures::LoadedModel& m) { EXPECT_EQ(m.eventList.Count(), kMaxFileEvents); }},
        {"a channel named a thousand times", &duplicateNames, THREAD_ERROR, common::JovCode::FileDamaged,
         [](const fixtures::LoadedModel& m) { EXPECT_EQ(m.sensorList.Count(), 1); }},
        {"a second name list", &secondList, THREAD_DONE, 0,
         [](const fixtures::LoadedModel& m) {
             ASSERT_EQ(m.sensorList.Count(), 2);
             EXPECT_EQ(m.sensorList.GetItem(0).Count(), 0);
             EXPECT_EQ(m.sensorList.GetItem(1).Count(), 100);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("crafted.j420");
        WriteContent(path, *c.content);
        const auto before = FolderSnapshot(dir.path());
        const auto outcome = LoadWithReader(path);
        EXPECT_EQ(outcome.result, c.result) << outcome.errorText;
        EXPECT_EQ(outcome.code, c.code);
        c.check(*outcome.model);
        EXPECT_EQ(FolderSnapshot(dir.path()), before);
    }
}

// Rows that feed every sensor in every row: the most memory per row byte a
// file can make the lists hold. They stay within 2.5 bytes per row byte.
TEST(HostileDataFile, SensorSeriesStayWithinTheMemoryBound) {
    ContainerContent content = AcceptedContent();
    content.Block(6, NamesPayload({"T", "T(RH)", "T(p)", "RH", "L", "p", "BAT", "Pos x", "Pos y", "Pos z"}));
    std::uint64_t rowBytes = 0;
    for (int block = 0; block < 64; ++block) {
        PayloadBuilder rows;
        while (rows.size() + 48 <= 65535) {
            rows.Double(static_cast<double>(rowBytes) / 1e9);
            for (int column = 0; column < 10; ++column) rows.SingleBits(Bits(1.5f));
            rowBytes += 48;
        }
        content.Block(8, rows);
    }
    TempDir dir;
    const std::string path = dir.File("sensors.j420");
    WriteContent(path, content);
    const auto outcome = LoadWithReader(path);
    ASSERT_EQ(outcome.result, THREAD_DONE) << outcome.errorText;
    const std::size_t bytes = outcome.model->sensorList.MemoryBytes();
    EXPECT_LE(static_cast<double>(bytes), 2.5 * static_cast<double>(rowBytes) + 4096.0);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMeasuresMemory = false;  // the sanitizer's shadow memory swamps the figure
#else
constexpr bool kMeasuresMemory = true;
#endif

struct ChildRun {
    int exitCode = -1;
    long maxRssKiB = 0;
};

// Runs jovdiag with its output thrown away and reports its peak memory.
ChildRun RunJovdiagMeasured(const std::vector<std::string>& args) {
    ChildRun run;
    const int pid = fixtures::StartJovdiagSilently(args);
    if (pid < 0) return run;
    int status = 0;
    struct rusage usage {};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.maxRssKiB = usage.ru_maxrss;
    return run;
}

// 256 MiB of rows alternating one sample and an event break, in a file of
// a few hundred kilobytes: it used to load 6.7 million one-sample events
// (some 1.7 GB). Now the load stops at the event bound.
TEST(HostileDataFile, ASmallFileOfEndlessEventsStaysSmallInMemory) {
    TempDir dir;
    const std::string path = dir.File("endless.j420");
    const auto file = fixtures::AlternatingEventRows(256ull << 20);
    fixtures::WriteZlibRepeated(path, file.head, file.unit, file.repeats);
    EXPECT_LT(fs::file_size(path), 2u << 20);
    const auto run = RunJovdiagMeasured({"dump", path});
    EXPECT_EQ(run.exitCode, 2);
    if (kMeasuresMemory) {
        EXPECT_LT(run.maxRssKiB, 64 * 1024) << "peak RSS in KiB";
    }
}

// Block 2 holds days after 2000-01-01 as a double: whatever it says must be
// a date the formatters can show (0001-01-01 to 9999-12-31, to the
// millisecond), or every date of the file would show as nothing or as 1899.
TEST(HostileDataFile, StartTimesNoDateCanShowAreRefusedAsDamaged) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const double from2000 = common::kDateTime2000;
    struct Case {
        const char* name;
        double days;
        const char* reason;  // empty: the file loads with this start time
    };
    const Case cases[] = {
        {"the year 2000 itself", 0.0, ""},
        {"a day in 2024", 8892.25, ""},
        {"the day the date count starts", -from2000, ""},
        {"the first day of year 1", platform::EncodeDate(1, 1, 1) - from2000, ""},
        {"noon of the last day of 9999", platform::EncodeDate(9999, 12, 31) + 0.5 - from2000, ""},
        {"not a number", kNaN, "start time is not a number"},
        {"negative not a number", -kNaN, "start time is not a number"},
        {"infinite", kInfinity, "start time is infinite"},
        {"minus infinite", -kInfinity, "start time is infinite"},
        {"the day after 9999", platform::EncodeDate(9999, 12, 31) + 1 - from2000, "lies outside the dates"},
        {"the day before year 1", platform::EncodeDate(1, 1, 1) - 1 - from2000, "lies outside the dates"},
        {"the largest double", std::numeric_limits<double>::max(), "lies outside the dates"},
        {"the most negative double", std::numeric_limits<double>::lowest(), "lies outside the dates"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("start.j420");
        WriteContent(path, AcceptedContent().Block(2, PayloadBuilder().Double(c.days)));
        const auto outcome = LoadWithReader(path);
        const auto dump = fixtures::RunJovdiag({"dump", path});
        if (std::string_view(c.reason).empty()) {
            EXPECT_EQ(outcome.result, THREAD_DONE);
            EXPECT_EQ(outcome.model->eventList.StartTime, from2000 + c.days);
            EXPECT_EQ(dump.exitCode, 0) << dump.err;
            EXPECT_EQ(dump.out.find(R"({"result":"done")"), 0u) << dump.out;
            continue;
        }
        EXPECT_EQ(outcome.result, THREAD_ERROR);
        EXPECT_EQ(outcome.code, common::JovCode::FileDamaged);
        EXPECT_NE(outcome.errorText.find(c.reason), std::string::npos) << outcome.errorText;
        EXPECT_EQ(dump.exitCode, 2);
        EXPECT_EQ(dump.out.find(R"({"result":"error","code":1001,)"), 0u) << dump.out;
        EXPECT_NE(dump.err.find(c.reason), std::string::npos) << dump.err;
    }
}

}  // namespace
}  // namespace jov::datafile
