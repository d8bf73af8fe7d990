// A dialog service whose answers a test scripts in advance. Every question
// is recorded; each takes the next scripted answer, and a question beyond
// the script is cancelled, as a user closing the dialog would.
#pragma once

#include <deque>
#include <mutex>
#include <vector>

#include "platform/dialogs.h"

namespace jov::testsim {

class ScriptedDialogs final : public platform::DialogService {
public:
    ScriptedDialogs() = default;
    explicit ScriptedDialogs(std::vector<platform::TextAnswer> answers);

    std::future<platform::TextAnswer> inputQuery(const platform::TextQuery& query) override;

    // Appends answers (std::nullopt: the user cancels).
    void script(std::vector<platform::TextAnswer> answers);
    std::vector<platform::TextQuery> questions() const;

private:
    mutable std::mutex mutex_;  // guards answers_ and questions_
    std::deque<platform::TextAnswer> answers_;
    std::vector<platform::TextQuery> questions_;
};

}  // namespace jov::testsim
