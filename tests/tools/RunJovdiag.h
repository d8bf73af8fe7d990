// Runs the jovdiag program with arguments and extra environment entries and
// collects its exit code, stdout and stderr.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace jov::tooltest {

struct ProgramRun {
    // Stays -1 when a pipe or the spawn fails, which no real exit code (0 to 255) can be mistaken
    // for.
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline std::string ReadAllFrom(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
        // A read interrupted by a signal is retried; another error ends the loop with the text
        // read so far.
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// The program prints little on stderr, so reading stdout to its end first
// cannot block it.
inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::vector<std::string>& env = {}) {
    int out[2];
    int err[2];
    // Close-on-exec drops the child's original pipe ends at exec; the dup2 copies on 1 and 2 stay
    // open there.
    if (::pipe2(out, O_CLOEXEC) != 0) return {};
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<std::string> argvText{program};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // Pointers are taken once argvText is complete, since growth would move the strings they point
    // into.
    for (auto& arg : argvText) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText(env);
    // The inherited entries follow the extra ones, so a lookup that stops at the first match finds
    // the extra value.
    for (char** e = environ; *e != nullptr; ++e) envText.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& entry : envText) envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    ProgramRun result;
    if (spawned == 0) {
        // End of file comes only when every write end is closed, so the parent had to close its
        // own copies before reading.
        result.out = ReadAllFrom(out[0]);
        result.err = ReadAllFrom(err[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Death by a signal becomes 128 plus its number: SIGKILL, 9, gives 137.
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    ::close(out[0]);
    ::close(err[0]);
    return result;
}

}  // namespace jov::tooltest
