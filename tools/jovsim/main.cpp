// jovsim: simulated JOV420 loggers on pseudo-terminals, for trying the
// device tool without hardware. Prints the device path of each logger on a
// line of its own, then answers as the loggers until standard input closes
// or SIGTERM/SIGINT arrives. Offer the paths to the programs through
// JOV_SERIAL_PORTS (colon-separated).
//
// The loggers answer at the pace of the line: a reply leaves when the
// request and the reply would have crossed the line at the rate the tool
// set (10 bits a byte), so a read-out takes as long as on a real cable.
// --no-throttle answers at once, for tests that must run fast.
//
// The loggers hold the default mission; --empty gives them an empty memory,
// --no-samples one record that holds no sample at all.
//
//   jovsim [--sn N] [--name TEXT] [--count K] [--empty | --no-samples]
//          [--no-throttle] [--faults drop=P,corrupt=P]
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/format.h"
#include "tests/sim/SimProtocolA.h"
#include "tools/jovsim/SimMission.h"

namespace {

using namespace jov;

struct Options {
    std::uint32_t serial = 421337;
    std::string name = "JOVSIM";
    int count = 1;
    bool empty = false;
    bool noSamples = false;
    bool throttle = true;
    double dropPercent = 0;
    double corruptPercent = 0;
};

constexpr const char* kUsage =
    "usage: jovsim [--sn N] [--name TEXT] [--count K] [--empty | --no-samples] [--no-throttle]\n"
    "              [--faults drop=P,corrupt=P]\n";

std::optional<double> Percent(std::string_view text) {
    const double value = platform::StrToFloatDef(text, -1);
    if (!(value >= 0 && value <= 100)) return std::nullopt;
    return value;
}

// "drop=P,corrupt=P", either part optional.
bool ParseFaults(std::string_view text, Options& options) {
    while (!text.empty()) {
        const auto comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        const auto equals = item.find('=');
        if (equals == std::string_view::npos) return false;
        const auto key = item.substr(0, equals);
        const auto value = Percent(item.substr(equals + 1));
        if (!value) return false;
        if (key == "drop") {
            options.dropPercent = *value;
        } else if (key == "corrupt") {
            options.corruptPercent = *value;
        } else {
            return false;
        }
    }
    return true;
}

std::optional<Options> ParseArguments(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--empty") {
            options.empty = true;
        } else if (arg == "--no-samples") {
            options.noSamples = true;
        } else if (arg == "--no-throttle") {
            options.throttle = false;
        } else if (arg == "--sn" && hasValue) {
            const auto serial = platform::StrToInt64Def(argv[++i], -1);
            if (serial <= 0 || serial > 0xFFFFFF) return std::nullopt;  // the logger keeps 24 bits
            options.serial = static_cast<std::uint32_t>(serial);
        } else if (arg == "--name" && hasValue) {
            options.name = argv[++i];
        } else if (arg == "--count" && hasValue) {
            options.count = platform::StrToIntDef(argv[++i], 0);
            if (options.count < 1 || options.count > 64) return std::nullopt;
        } else if (arg == "--faults" && hasValue) {
            if (!ParseFaults(argv[++i], options)) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    if (options.empty && options.noSamples) return std::nullopt;
    return options;
}

std::unique_ptr<testsim::SimLogger> StartLogger(const Options& options, int index) {
    const std::string name = options.count == 1 ? options.name : options.name + " " + std::to_string(index + 1);
    auto logger = std::make_unique<testsim::SimLogger>(
        simmission::MissionLoggerState(options.serial + static_cast<std::uint32_t>(index), name));
    // The port scan identifies loggers with the family's identification
    // commands.
    testsim::InstallProtocolA(*logger);
    if (options.empty) {
        simmission::LoadEmptyMemory(*logger);
    } else if (options.noSamples) {
        simmission::LoadRecordWithoutSamples(*logger, simmission::DefaultMission());
    } else {
        simmission::LoadMission(*logger, simmission::DefaultMission());
    }
    testsim::SimFaults faults;
    faults.dropPercent = options.dropPercent;
    faults.corruptPercent = options.corruptPercent;
    faults.randomSeed = static_cast<std::uint32_t>(index + 1);
    logger->setFaults(faults);
    logger->setThrottle(options.throttle);
    return logger;
}

// Waits until standard input reaches its end or one of the end signals
// arrives. The signals stay blocked in every thread and are read from a
// signal descriptor: no handler ever runs, so a signal cannot land in a
// logger's thread (and qemu-user, which runs the 32-bit build on kernels
// without i386 support, never has to return from one).
void WaitForEnd(const sigset_t& endSignals) {
    const int signals = signalfd(-1, &endSignals, SFD_CLOEXEC);
    pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {signals, POLLIN, 0}};
    const nfds_t count = signals >= 0 ? 2 : 1;
    char buffer[256];
    for (;;) {
        if (poll(watched, count, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (count == 2 && (watched[1].revents & POLLIN)) break;
        const short input = watched[0].revents;
        if ((input & (POLLHUP | POLLERR | POLLNVAL)) && !(input & POLLIN)) break;
        if ((input & POLLIN) && read(STDIN_FILENO, buffer, sizeof buffer) <= 0) break;
    }
    if (signals >= 0) close(signals);
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = ParseArguments(argc, argv);
    if (!options) {
        std::cerr << kUsage;
        return 2;
    }
    // Block the end signals before any logger thread exists, so that every
    // thread inherits the mask; WaitForEnd reads them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    std::vector<std::unique_ptr<testsim::SimLogger>> loggers;
    for (int i = 0; i < options->count; ++i) {
        loggers.push_back(StartLogger(*options, i));
        std::cout << loggers.back()->portPath() << '\n';
    }
    std::cout.flush();
    WaitForEnd(signals);
    loggers.clear();  // joins the logger threads and closes the pseudo-terminals
    return 0;
}
