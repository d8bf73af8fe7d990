// A dialog service whose answers a test scripts in advance. Every question
// is recorded; each takes the next scripted answer of its kind, and a
// question beyond its script is cancelled, as a user closing the dialog
// would.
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
    std::future<platform::TextAnswer> saveFileDialog(const platform::SaveFileQuery& query) override;
    std::future<platform::TextAnswer> openFileDialog(const platform::OpenFileQuery& query) override;
    std::future<platform::TextAnswer> folderDialog(const platform::FolderQuery& query) override;
    std::future<platform::MessageAnswer> messageBox(const platform::MessageQuery& query) override;

    // Appends answers to the input queries (std::nullopt: the user cancels).
    void script(std::vector<platform::TextAnswer> answers);
    void scriptSaves(std::vector<platform::TextAnswer> answers);
    void scriptOpens(std::vector<platform::TextAnswer> answers);
    void scriptFolders(std::vector<platform::TextAnswer> answers);
    void scriptMessages(std::vector<platform::MessageAnswer> answers);

    std::vector<platform::TextQuery> questions() const;
    std::vector<platform::SaveFileQuery> saveQuestions() const;
    std::vector<platform::OpenFileQuery> openQuestions() const;
    std::vector<platform::FolderQuery> folderQuestions() const;
    std::vector<platform::MessageQuery> messageQuestions() const;

private:
    // The script and the record of one kind of question.
    template <typename Query, typename Answer>
    struct Kind {
        std::deque<Answer> answers;
        std::vector<Query> asked;
    };

    template <typename Query, typename Answer>
    std::future<Answer> ask(Kind<Query, Answer>& kind, const Query& query);
    template <typename Query, typename Answer>
    void append(Kind<Query, Answer>& kind, std::vector<Answer> answers);
    template <typename Query, typename Answer>
    std::vector<Query> asked(const Kind<Query, Answer>& kind) const;

    mutable std::mutex mutex_;  // guards every Kind below
    Kind<platform::TextQuery, platform::TextAnswer> text_;
    Kind<platform::SaveFileQuery, platform::TextAnswer> save_;
    Kind<platform::OpenFileQuery, platform::TextAnswer> open_;
    Kind<platform::FolderQuery, platform::TextAnswer> folder_;
    Kind<platform::MessageQuery, platform::MessageAnswer> message_;
};

}  // namespace jov::testsim
