// jovdiag op 12 --out killed by SIGTERM at the moment its data file would
// have appeared: nothing is left under the final name or beside it, the
// logger is not acknowledged, and the next save under the same name works.
// The moment is exact, not a guess: with JOVDIAG_STOP_AFTER_CREATE the
// program stops itself once the writer's file exists, before the first byte.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "devicelink/uPXNJOV420.h"
#include "tests/fixtures/ProgramRunner.h"
#include "tests/fixtures/pages/PageBuilder.h"
#include "tests/sim/SimLogger.h"

extern char** environ;

namespace {

using namespace jov;
namespace fs = std::filesystem;

constexpr std::uint32_t kStart = 700'000'000;

// Builds the flash contents from one environment page with four records and one shock event of 42
// samples that starts 30 seconds after the page's time.
std::vector<std::uint8_t> RecordImage() {
    devicelink::TJOV420 model;
    model.ID.VER_PC = 0x0102;
    fixtures::EnvironmentPage env;
    env.header.time = kStart;
    env.mask = 0x0002;
    for (int i = 0; i < 4; ++i) env.records.push_back({60, 0, {fixtures::EnvironmentRaw(model, 1, 20 + i)}});
    fixtures::ShockEvent event;
    event.time = kStart + 30;
    event.adxl345 = true;
    for (int i = 0; i < 42; ++i) event.samples.push_back({0.2 * (i % 10), -0.4, 1.0});
    fixtures::RecordBuilder record(0);
    record.environment(env).shockEvent(event);
    return fixtures::MemoryImage(record.pages());
}

testsim::SimState Logger() {
    testsim::SimState state;
    state.version = 0x0103;
    state.serialNumber = 4242;
    state.device.flash = RecordImage();
    state.device.recPage = 1;
    return state;
}

// Reads the simulator's own state, so the check does not depend on what the program prints.
bool Acknowledged(const testsim::SimLogger& sim) {
    return (sim.state().state2 & testsim::SimState2Bit::AckReadout) != 0;
}

// The directory iterator leaves out only "." and "..", so a temporary file with a leading dot is
// listed too.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    return names;
}

TEST(JovdiagOp12Signal, SigtermWhenTheFileWouldAppearLeavesNothingAndTheNextSaveWorks) {
    std::string pattern = (fs::temp_directory_path() / "jovdiag-signal-XXXXXX").string();
    // mkdtemp replaces the X's in pattern itself, so the folder name can be copied only after this
    // call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string folder = pattern;
    const std::string out = folder + "/trip.j420";
    testsim::SimLogger sim(Logger());

    std::vector<std::string> argv{JOVDIAG_PATH, "op", "12", "--port", sim.portPath(), "--out", out};
    std::vector<char*> args;
    // args points into argv's strings, which must stay unchanged until the spawn; the null pointer
    // marks the end of the list.
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    // Placed ahead of the inherited variables, so that it is the first match if the test's own
    // environment has the same name.
    std::vector<std::string> environment{"JOVDIAG_STOP_AFTER_CREATE=1"};
    for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both outputs go to /dev/null, so no pipe has to be drained while the child is stopped.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);

    int status = 0;
    // WUNTRACED makes waitpid return for a stopped child as well; without it the test would wait
    // for an exit that cannot come while the child is stopped.
    ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the writer never created its file; exit status " << status;
    EXPECT_TRUE(Entries(folder).empty()) << "nothing visible while the file is being written";
    ::kill(pid, SIGTERM);
    ::kill(pid, SIGCONT);
    // SIGTERM was sent while the child was stopped and stays pending until SIGCONT resumes it. The
    // other order would let the program run on and perhaps finish its file first.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The program has to die of the signal itself; a handler that ends with an ordinary exit code
    // would fail here.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_TRUE(Entries(folder).empty()) << "no file, no temporary file";
    EXPECT_FALSE(Acknowledged(sim));

    // A second simulator starts with a fresh state, so its acknowledge bit can only come from this
    // second run.
    testsim::SimLogger again(Logger());
    const auto result = fixtures::RunJovdiag({"op", "12", "--port", again.portPath(), "--out", out});
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"trip.j420"});
    EXPECT_TRUE(Acknowledged(again));
    fs::remove_all(folder);
}

}  // namespace
