/*
 * Runs a program by fork and execv and learns over a close-on-exec pipe whether the exec worked.
 * StartProcess does everything that allocates before the fork and then reads the pipe: an errno
 * value means that exec failed, end of file that nothing was reported. With a time-out of zero or
 * less a second fork detaches the program, otherwise waitWithTimeout polls for its end.
 */
#include "platform/process.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace jov::platform {
namespace {

constexpr std::uint32_t kStillActive = 259;

// Resolves a bare program name through PATH before fork(), because the child
// may only make async-signal-safe calls.
std::string resolveProgram(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    const std::string dirs(path != nullptr ? std::string_view(path) : std::string_view("/usr/bin:/bin"));
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // An empty PATH element means the current directory: ":/bin" tries "./name" first, then
        // "/bin/name".
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return name;
}

[[noreturn]] void execChild(const char* program, char* const* args, int errorPipe, bool detach) {
    if (detach) {
        setsid();
        const pid_t grandchild = fork();
        // The intermediate child ends at once, so the grandchild is no child of ours to reap; 127
        // tells the parent that the second fork failed.
        if (grandchild != 0) _exit(grandchild < 0 ? 127 : 0);
    }
    // Keep 0..2 and the error pipe (close-on-exec) only.
    for (int fd = 3; fd < 1024; ++fd) {
        if (fd != errorPipe) close(fd);
    }
    execv(program, args);
    // Reached only when execv failed. errno is saved before write() can change it.
    const int error = errno;
    [[maybe_unused]] const auto written = write(errorPipe, &error, sizeof error);
    _exit(127);
}

bool waitWithTimeout(pid_t pid, int timeoutMs, std::uint32_t& exitCode) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    for (;;) {
        // WNOHANG returns 0 while the program runs, so the loop looks again every 2 ms until the
        // deadline.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            // SIGKILL cannot be caught, so this wait is short; without it a zombie would stay.
            waitpid(pid, &status, 0);
            exitCode = 1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Exit code 3 gives 3; an end by signal 9 gives 128 + 9 = 137.
    exitCode = WIFEXITED(status) ? static_cast<std::uint32_t>(WEXITSTATUS(status))
                                 : 128u + static_cast<std::uint32_t>(WTERMSIG(status));
    return true;
}

}  // namespace

bool StartProcess(const std::vector<std::string>& argv, int timeoutMs, std::uint32_t& exitCode) {
    exitCode = 0;
    if (argv.empty() || argv[0].empty()) return false;
    const std::string program = resolveProgram(argv[0]);
    std::vector<std::string> copies(argv);
    std::vector<char*> args;
    // The pointers lead into copies, which must not change until after the fork.
    for (auto& arg : copies) args.push_back(arg.data());
    args.push_back(nullptr);

    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0) return false;
    const bool detach = timeoutMs <= 0;
    const pid_t child = fork();
    if (child < 0) {
        close(errorPipe[0]);
        close(errorPipe[1]);
        return false;
    }
    if (child == 0) execChild(program.c_str(), args.data(), errorPipe[1], detach);

    // As long as the parent holds a write end, the read below would never see end of file.
    close(errorPipe[1]);
    int execError = 0;
    ssize_t got = 0;
    do {
        got = read(errorPipe[0], &execError, sizeof execError);
    } while (got < 0 && errno == EINTR);
    close(errorPipe[0]);

    if (detach) {
        int status = 0;
        waitpid(child, &status, 0);  // the short-lived intermediate child
        if (got > 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
        if (timeoutMs < 0) exitCode = kStillActive;
        return true;
    }
    if (got > 0) {
        int status = 0;
        // The child has already given up with _exit(127); this only reaps it.
        waitpid(child, &status, 0);
        return false;
    }
    return waitWithTimeout(child, timeoutMs, exitCode);
}

}  // namespace jov::platform
