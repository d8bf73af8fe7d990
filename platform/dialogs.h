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
//
// Filters come in the Windows form "description|pattern", several pairs
// joined by "|" ("JOV Datei (*.j420)|*.j420|Text (*.csv)|*.csv"); a pattern
// may list several masks separated by ";". title empty: the dialog's own.
// folderMustExist: the dialog confirms only a name in a folder that exists
// (it tells the user and stays open otherwise).
struct SaveFileQuery {
    std::string proposedFile;
    std::string filter;
    std::string defaultExt;
    bool confirmOverwrite = true;
    std::string title;
    bool folderMustExist = false;
    bool operator==(const SaveFileQuery&) const = default;
};

// An open-file dialog for one existing file: it starts in startFolder with
// the filter pair number filterIndex (1 = the first) selected. The answer is
// the chosen full file name.
struct OpenFileQuery {
    std::string title;
    std::string startFolder;
    std::string filter;
    int filterIndex = 1;
    std::string defaultExt;
    bool operator==(const OpenFileQuery&) const = default;
};

// A folder choice starting at startFolder; the answer is the chosen folder.
struct FolderQuery {
    std::string caption;
    std::string startFolder;
    bool operator==(const FolderQuery&) const = default;
};

enum class MessageIcon : std::uint8_t { None, Information, Warning, Error, Question };

enum class MessageButton : unsigned {
    Ok = 1u << 0,
    Cancel = 1u << 1,
    Yes = 1u << 2,
    No = 1u << 3,
    Abort = 1u << 4,
    Retry = 1u << 5,
    Ignore = 1u << 6,
};

// A set of buttons: MessageButtons(MessageButton::Yes) | MessageButton::No.
class MessageButtons {
public:
    constexpr MessageButtons() = default;
    constexpr MessageButtons(MessageButton button) : bits_(static_cast<unsigned>(button)) {}  // NOLINT: a set of one
    constexpr MessageButtons operator|(MessageButton button) const {
        MessageButtons result = *this;
        result.bits_ |= static_cast<unsigned>(button);
        return result;
    }
    constexpr bool contains(MessageButton button) const { return (bits_ & static_cast<unsigned>(button)) != 0; }
    constexpr bool empty() const { return bits_ == 0; }
    bool operator==(const MessageButtons&) const = default;

private:
    unsigned bits_ = 0;
};

constexpr MessageButtons operator|(MessageButton a, MessageButton b) { return MessageButtons(a) | b; }

// Every button of a set, in the order of the enumeration.
std::vector<MessageButton> ButtonsOf(MessageButtons buttons);

// A message box: caption, text, icon, the buttons offered and the one that
// Enter presses (one of them).
struct MessageQuery {
    std::string caption;
    std::string text;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButton::Ok;
    MessageButton defaultButton = MessageButton::Ok;
    bool operator==(const MessageQuery&) const = default;
};

// The button the user pressed, or nothing when the box was closed without
// one (or the wait was cancelled).
using MessageAnswer = std::optional<MessageButton>;

class DialogService {
public:
    virtual ~DialogService() = default;
    // Asks for a text; callable from any thread. The future becomes ready
    // when the user has answered.
    virtual std::future<TextAnswer> inputQuery(const TextQuery& query) = 0;
    // Asks for a file name to save to; callable from any thread. A service
    // without save dialogs answers "cancelled".
    virtual std::future<TextAnswer> saveFileDialog(const SaveFileQuery& query);
    // The other dialogs, callable from any thread; a service without them
    // answers "cancelled".
    virtual std::future<TextAnswer> openFileDialog(const OpenFileQuery& query);
    virtual std::future<TextAnswer> folderDialog(const FolderQuery& query);
    virtual std::future<MessageAnswer> messageBox(const MessageQuery& query);
};

// A future that is ready with the answer already (for services that answer
// at once, and for "cancelled").
template <typename Answer>
std::future<Answer> ReadyAnswer(Answer answer) {
    std::promise<Answer> promise;
    promise.set_value(std::move(answer));
    return promise.get_future();
}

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
