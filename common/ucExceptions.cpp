/*
 * Keeps one error text for the whole process, created on first use and reached only under its
 * lock.
 */
#include "common/ucExceptions.h"

#include <mutex>

namespace jov::common {
namespace {

struct LastError {
    std::mutex mutex;  // guards text
    std::string text;
};

LastError& lastError() {
    static LastError instance;
    return instance;
}

}  // namespace

void SetLastErrorText(const std::string& text) {
    auto& last = lastError();
    std::lock_guard lock(last.mutex);
    last.text = text;
}

std::string GetLastErrorText() {
    auto& last = lastError();
    std::lock_guard lock(last.mutex);
    // The returned copy is made before the lock is released.
    return last.text;
}

}  // namespace jov::common
