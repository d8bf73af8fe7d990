/*
 * Provides the "cancelled" defaults of the dialog interface and a service that carries text
 * questions from any thread to the one that shows dialogs. Each question is a promise stored under
 * an id in a state shared with the posted task; whoever removes the entry, the answer or the
 * cancellation, fulfils the promise. The shared mutex makes that happen once per question.
 */
#include "platform/dialogs.h"

#include <algorithm>

namespace jov::platform {

// Blocks until answered, so the thread that has to show the dialog must not call it.
TextAnswer AskAndWait(DialogService& service, const TextQuery& query) { return service.inputQuery(query).get(); }

std::future<TextAnswer> DialogService::saveFileDialog(const SaveFileQuery& /*query*/) {
    return ReadyAnswer<TextAnswer>(std::nullopt);
}

std::future<TextAnswer> DialogService::openFileDialog(const OpenFileQuery& /*query*/) {
    return ReadyAnswer<TextAnswer>(std::nullopt);
}

std::future<TextAnswer> DialogService::folderDialog(const FolderQuery& /*query*/) {
    return ReadyAnswer<TextAnswer>(std::nullopt);
}

std::future<MessageAnswer> DialogService::messageBox(const MessageQuery& /*query*/) {
    return ReadyAnswer<MessageAnswer>(std::nullopt);
}

std::vector<MessageButton> ButtonsOf(MessageButtons buttons) {
    std::vector<MessageButton> result;
    // A new MessageButton must be added to this list as well, or it is never returned.
    for (auto button : {MessageButton::Ok, MessageButton::Cancel, MessageButton::Yes, MessageButton::No,
                        MessageButton::Abort, MessageButton::Retry, MessageButton::Ignore}) {
        if (buttons.contains(button)) result.push_back(button);
    }
    return result;
}

// Takes the mutex itself, so callers must not hold it; the result may be outdated once it returns.
bool QueuedDialogService::Shared::isOpen(std::uint64_t id) {
    std::lock_guard lock(mutex);
    return std::any_of(open.begin(), open.end(), [id](const auto& entry) { return entry.first == id; });
}

void QueuedDialogService::Shared::settle(std::uint64_t id, TextAnswer answer) {
    std::lock_guard lock(mutex);
    const auto it = std::find_if(open.begin(), open.end(), [id](const auto& entry) { return entry.first == id; });
    // The entry is gone when cancelAll ran while the dialog was showing; the late answer is
    // dropped, as a promise accepts only one value.
    if (it == open.end()) return;
    it->second.set_value(std::move(answer));
    open.erase(it);
}

QueuedDialogService::QueuedDialogService(PostFn post, ShowFn show) : post_(std::move(post)), show_(std::move(show)) {}

QueuedDialogService::~QueuedDialogService() { cancelAll(); }

std::future<TextAnswer> QueuedDialogService::inputQuery(const TextQuery& query) {
    std::promise<TextAnswer> promise;
    auto future = promise.get_future();
    std::uint64_t id = 0;
    {
        // The closed check and the insertion share one lock, so cancelAll either sees this
        // question or has it refused here. The lock ends before post_, since a task run at once
        // would lock the same mutex.
        std::lock_guard lock(shared_->mutex);
        if (shared_->closed) {
            promise.set_value(std::nullopt);
            return future;
        }
        id = shared_->nextId++;
        shared_->open.emplace_back(id, std::move(promise));
    }
    // The task holds the shared state and its own copy of the show function,
    // so it stays safe when it runs after the service is gone.
    post_([shared = shared_, show = show_, id, query] {
        if (!shared->isOpen(id)) return;  // cancelled before the GUI thread came to it
        // The dialog runs without the lock, so other threads can still ask or cancel meanwhile.
        shared->settle(id, show(query));
    });
    return future;
}

void QueuedDialogService::cancelAll() {
    std::lock_guard lock(shared_->mutex);
    // Nothing resets this flag, so the service stays closed; a second call finds no open
    // questions.
    shared_->closed = true;
    for (auto& entry : shared_->open) entry.second.set_value(std::nullopt);
    shared_->open.clear();
}

}  // namespace jov::platform
