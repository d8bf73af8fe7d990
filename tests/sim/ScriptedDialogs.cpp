/*
 * Answers dialog questions from queues filled in advance, one queue and one record for each kind
 * of dialog. The public methods just pick the Kind; ask(), append() and asked() do the work, and
 * each holds the one mutex while it does, so code under test may ask on one thread while the test
 * scripts or reads on another. Answers are used up in the order they were added.
 */
#include "tests/sim/ScriptedDialogs.h"

namespace jov::testsim {

using platform::MessageAnswer;
using platform::TextAnswer;

template <typename Query, typename Answer>
std::future<Answer> ScriptedDialogs::ask(Kind<Query, Answer>& kind, const Query& query) {
    std::lock_guard lock(mutex_);
    // Recorded before the script is looked at, so questions that end up cancelled are on record
    // too.
    kind.asked.push_back(query);
    // An empty queue is not an error; the answer is the same std::nullopt a test can script for a
    // cancel.
    if (kind.answers.empty()) return platform::ReadyAnswer<Answer>(std::nullopt);
    Answer answer = std::move(kind.answers.front());
    kind.answers.pop_front();
    return platform::ReadyAnswer<Answer>(std::move(answer));
}

template <typename Query, typename Answer>
void ScriptedDialogs::append(Kind<Query, Answer>& kind, std::vector<Answer> answers) {
    std::lock_guard lock(mutex_);
    // Adds behind the answers still waiting, so a test can script in several steps without losing
    // any.
    for (auto& answer : answers) kind.answers.push_back(std::move(answer));
}

template <typename Query, typename Answer>
std::vector<Query> ScriptedDialogs::asked(const Kind<Query, Answer>& kind) const {
    // Returns a copy made under the lock, so the caller can go through it while further questions
    // come in.
    std::lock_guard lock(mutex_);
    return kind.asked;
}

// Fills the queue of input queries alone; the other kinds need their own script call, or their
// questions are cancelled.
ScriptedDialogs::ScriptedDialogs(std::vector<TextAnswer> answers) { script(std::move(answers)); }

std::future<TextAnswer> ScriptedDialogs::inputQuery(const platform::TextQuery& query) { return ask(text_, query); }
std::future<TextAnswer> ScriptedDialogs::saveFileDialog(const platform::SaveFileQuery& query) {
    return ask(save_, query);
}
std::future<TextAnswer> ScriptedDialogs::openFileDialog(const platform::OpenFileQuery& query) {
    return ask(open_, query);
}
std::future<TextAnswer> ScriptedDialogs::folderDialog(const platform::FolderQuery& query) {
    return ask(folder_, query);
}
std::future<MessageAnswer> ScriptedDialogs::messageBox(const platform::MessageQuery& query) {
    return ask(message_, query);
}

void ScriptedDialogs::script(std::vector<TextAnswer> answers) { append(text_, std::move(answers)); }
void ScriptedDialogs::scriptSaves(std::vector<TextAnswer> answers) { append(save_, std::move(answers)); }
void ScriptedDialogs::scriptOpens(std::vector<TextAnswer> answers) { append(open_, std::move(answers)); }
void ScriptedDialogs::scriptFolders(std::vector<TextAnswer> answers) { append(folder_, std::move(answers)); }
void ScriptedDialogs::scriptMessages(std::vector<MessageAnswer> answers) { append(message_, std::move(answers)); }

std::vector<platform::TextQuery> ScriptedDialogs::questions() const { return asked(text_); }
std::vector<platform::SaveFileQuery> ScriptedDialogs::saveQuestions() const { return asked(save_); }
std::vector<platform::OpenFileQuery> ScriptedDialogs::openQuestions() const { return asked(open_); }
std::vector<platform::FolderQuery> ScriptedDialogs::folderQuestions() const { return asked(folder_); }
std::vector<platform::MessageQuery> ScriptedDialogs::messageQuestions() const { return asked(message_); }

}  // namespace jov::testsim
