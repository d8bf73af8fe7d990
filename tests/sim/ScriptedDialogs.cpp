#include "tests/sim/ScriptedDialogs.h"

namespace jov::testsim {

ScriptedDialogs::ScriptedDialogs(std::vector<platform::TextAnswer> answers) { script(std::move(answers)); }

std::future<platform::TextAnswer> ScriptedDialogs::inputQuery(const platform::TextQuery& query) {
    std::promise<platform::TextAnswer> promise;
    std::lock_guard lock(mutex_);
    questions_.push_back(query);
    if (answers_.empty()) {
        promise.set_value(std::nullopt);
    } else {
        promise.set_value(std::move(answers_.front()));
        answers_.pop_front();
    }
    return promise.get_future();
}

void ScriptedDialogs::script(std::vector<platform::TextAnswer> answers) {
    std::lock_guard lock(mutex_);
    for (auto& answer : answers) answers_.push_back(std::move(answer));
}

std::vector<platform::TextQuery> ScriptedDialogs::questions() const {
    std::lock_guard lock(mutex_);
    return questions_;
}

}  // namespace jov::testsim
