/*
 * Keeps texts by number in one map behind a mutex, so registering and looking up may happen on
 * different threads.
 */
#include "common/ucLanguage.h"

#include <map>
#include <mutex>

namespace jov::common {
namespace {

std::mutex langMutex;                // guards langStrings
std::map<int, std::string> langStrings;

}  // namespace

void RegisterLangString(int id, std::string text) {
    const std::lock_guard lock(langMutex);
    langStrings[id] = std::move(text);
}

void RegisterLangStrings(std::initializer_list<std::pair<int, const char*>> texts) {
    const std::lock_guard lock(langMutex);
    // A null text is stored as "", since building a std::string from a null pointer is undefined.
    for (const auto& [id, text] : texts) langStrings[id] = text != nullptr ? text : "";
}

std::string LoadLangString(int id) {
    const std::lock_guard lock(langMutex);
    const auto found = langStrings.find(id);
    return found == langStrings.end() ? std::string() : found->second;
}

}  // namespace jov::common
