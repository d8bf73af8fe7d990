// Dialogs as a service. Flows that need an answer from the user (an input
// query, a confirmation) ask a DialogService instead of showing a window:
// the Qt build shows real dialogs on the GUI thread, tests script the
// answers.
//
// Any thread may ask. The answer arrives through a future, so a worker
// thread blocks on it while the GUI thread shows the dialog for it. A
// service that goes away with its window (QueuedDialogService::cancelAll)
// ends every wait with "cancelled", so a worker never blocks on a window
// that is gone.
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace jov::platform {

// A modal text input: caption, prompt, the text proposed in the entry field,
// and whether the entry field hides what is typed (a PIN).
struct TextQuery {
    std::string caption;
    std::string prompt;
    std::string proposed;
    bool masked = false;
    bool operator==(const TextQuery&) const = default;
};

// The text the user confirmed, or nothing when the user cancelled (or the
// wait was cancelled).
using TextAnswer = std::optional<std::string>;

// A save-file dialog: it opens in the folder of proposedFile and proposes
// its name; filter is "description|*.ext" and defaultExt the extension
// (without dot) added to a name typed without one. confirmOverwrite asks
// the user before an existing file is chosen; callers that never replace a
// file leave it off and refuse an existing name themselves. The answer is
// the chosen full file name.
struct SaveFileQuery {
    std::string proposedFile;
    std::string filter;
    std::string defaultExt;
    bool confirmOverwrite = true;
    bool operator==(const SaveFileQuery&) const = default;
};

class DialogService {
public:
    virtual ~DialogService() = default;
    // Asks for a text; callable from any thread. The future becomes ready
    // when the user has answered.
    virtual std::future<TextAnswer> inputQuery(const TextQuery& query) = 0;
    // Asks for a file name to save to; callable from any thread. A service
    // without save dialogs answers "cancelled".
    virtual std::future<TextAnswer> saveFileDialog(const SaveFileQuery& query);
};

// Asks and waits for the answer: what a worker thread does.
TextAnswer AskAndWait(DialogService& service, const TextQuery& query);

// A service that shows its dialogs on one (GUI) thread on behalf of the
// askers. `post` hands a task to that thread's event loop; `show` runs on
// that thread and shows the dialog modally. cancelAll (the window closes)
// answers every open question with "cancelled"; questions asked afterwards
// are cancelled at once.
class QueuedDialogService final : public DialogService {
public:
    using PostFn = std::function<void(std::function<void()> task)>;
    using ShowFn = std::function<TextAnswer(const TextQuery& query)>;

    QueuedDialogService(PostFn post, ShowFn show);
    ~QueuedDialogService() override;  // cancels what is still open

    std::future<TextAnswer> inputQuery(const TextQuery& query) override;
    void cancelAll();

private:
    // Shared with the posted tasks, which may run after this object is gone.
    struct Shared {
        std::mutex mutex;  // guards every field below
        bool closed = false;
        std::uint64_t nextId = 1;
        std::vector<std::pair<std::uint64_t, std::promise<TextAnswer>>> open;

        bool isOpen(std::uint64_t id);
        // Answers and forgets one question; nothing when it is settled already.
        void settle(std::uint64_t id, TextAnswer answer);
    };

    PostFn post_;
    ShowFn show_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace jov::platform
