/*
 * Turns SIGTERM and SIGINT into a flag by blocking them and reading them from a descriptor on a
 * watcher thread. The watcher polls that descriptor together with an eventfd, which the destructor
 * writes to so that its join can finish. The constructor saves the caller's mask, and the
 * destructor puts it back last.
 */
#include "tools/jovdiag/SignalStop.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdint>

namespace jov::jovdiag {

TSignalStop::TSignalStop() {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGTERM);
    sigaddset(&signals_, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals_, &previousMask_);
    signalFd_ = signalfd(-1, &signals_, SFD_CLOEXEC);
    wakeFd_ = eventfd(0, EFD_CLOEXEC);
    // Without the descriptors the signals keep their usual effect.
    if (signalFd_ < 0 || wakeFd_ < 0) {
        pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
        return;
    }
    watcher_ = std::thread([this] { Watch(); });
}

TSignalStop::~TSignalStop() {
    if (watcher_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(wakeFd_, &one, sizeof one);
        watcher_.join();
    }
    if (signalFd_ >= 0) close(signalFd_);
    if (wakeFd_ >= 0) close(wakeFd_);
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

void TSignalStop::Watch() {
    pollfd fds[2] = {{signalFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    while (poll(fds, 2, -1) >= 0 || errno == EINTR) {
        if (fds[1].revents != 0) return;
        if (fds[0].revents == 0) continue;
        signalfd_siginfo info{};
        if (read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            int none = 0;
            // Exchanged against 0, so the first signal stays: SIGINT followed by SIGTERM keeps
            // SIGINT. The number is stored before the flag, so work that sees the flag finds the
            // number set.
            received_.compare_exchange_strong(none, static_cast<int>(info.ssi_signo));
            requested_ = true;
        }
    }
}

void TSignalStop::RaiseReceived() {
    const int signal = received_.load();
    if (signal == 0) return;
    // The default action must be in place before the unblock, which delivers a signal still
    // pending at once.
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
}

}  // namespace jov::jovdiag
