#include "platform/messages.h"

#include <unordered_map>

namespace jov::platform {
namespace {

// The one registry of message receivers of the process: handles are what
// threads post to, so they must be shared by every thread.
struct ReceiverRegistry {
    std::mutex mutex;  // guards receivers and nextHandle
    std::unordered_map<WindowHandle, std::shared_ptr<MessageReceiver>> receivers;
    WindowHandle nextHandle = 1;
};

ReceiverRegistry& registry() {
    static ReceiverRegistry instance;
    return instance;
}

}  // namespace

WindowHandle RegisterReceiver(std::shared_ptr<MessageReceiver> receiver) {
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    const WindowHandle handle = reg.nextHandle++;
    reg.receivers.emplace(handle, std::move(receiver));
    return handle;
}

void UnregisterReceiver(WindowHandle handle) {
    std::shared_ptr<MessageReceiver> released;
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    auto it = reg.receivers.find(handle);
    if (it == reg.receivers.end()) return;
    released = std::move(it->second);
    reg.receivers.erase(it);
}

bool PostMessage(WindowHandle handle, std::uint32_t msg, std::intptr_t wParam, std::intptr_t lParam) {
    auto& reg = registry();
    // Delivery happens under the registry lock so that two posts from
    // different threads reach a receiver in the order they were made.
    std::lock_guard lock(reg.mutex);
    auto it = reg.receivers.find(handle);
    if (it == reg.receivers.end()) return false;
    it->second->deliver(Message{handle, msg, wParam, lParam});
    return true;
}

bool PostMessages(WindowHandle handle, std::span<const Message> messages) {
    std::vector<Message> addressed(messages.begin(), messages.end());
    for (Message& message : addressed) message.handle = handle;
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    auto it = reg.receivers.find(handle);
    if (it == reg.receivers.end()) return false;
    it->second->deliverAll(addressed);
    return true;
}

void QueueReceiver::deliver(const Message& message) { deliverAll(std::span<const Message>(&message, 1)); }

void QueueReceiver::deliverAll(std::span<const Message> messages) {
    if (messages.empty()) return;
    bool wasEmpty = false;
    {
        std::lock_guard lock(mutex_);
        wasEmpty = queue_.empty();
        queue_.insert(queue_.end(), messages.begin(), messages.end());
    }
    // The owner only waits on an empty queue: waking it for every message of
    // a burst would cost a thread switch each.
    if (wasEmpty) queued_.notify_all();
}

bool QueueReceiver::waitNext(Message& out, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!queued_.wait_for(lock, timeout, [this] { return !queue_.empty(); })) return false;
    out = queue_.front();
    queue_.pop_front();
    return true;
}

std::vector<Message> QueueReceiver::takeAll() {
    std::lock_guard lock(mutex_);
    std::vector<Message> all(queue_.begin(), queue_.end());
    queue_.clear();
    return all;
}

void RecordingReceiver::deliver(const Message& message) {
    {
        std::lock_guard lock(mutex_);
        recorded_.push_back(message);
    }
    changed_.notify_all();
}

std::vector<Message> RecordingReceiver::messages() const {
    std::lock_guard lock(mutex_);
    return recorded_;
}

bool RecordingReceiver::waitUntil(const std::function<bool(const std::vector<Message>&)>& predicate,
                                  std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return predicate(recorded_); });
}

ScopedReceiver::ScopedReceiver(std::shared_ptr<MessageReceiver> receiver)
    : handle_(RegisterReceiver(std::move(receiver))) {}

ScopedReceiver::~ScopedReceiver() { UnregisterReceiver(handle_); }

}  // namespace jov::platform
