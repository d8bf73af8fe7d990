// Window messages without windows. A receiver registers itself and gets an
// integer handle; any thread may post (handle, msg, wParam, lParam) to it.
// Posting never blocks on the receiver's work and keeps the order of the
// messages each receiver gets. The Qt receiver turns a post into a queued
// event on the GUI thread; core tests use QueueReceiver or RecordingReceiver.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace jov::platform {

using WindowHandle = std::int32_t;
constexpr WindowHandle kNoWindow = 0;

constexpr std::uint32_t WM_USER = 0x400;

struct Message {
    WindowHandle handle = kNoWindow;
    std::uint32_t msg = 0;
    std::intptr_t wParam = 0;
    std::intptr_t lParam = 0;
    bool operator==(const Message&) const = default;
};

// Something that accepts posted messages. deliver() is called on the posting
// thread and must only queue the message.
class MessageReceiver {
public:
    virtual ~MessageReceiver() = default;
    virtual void deliver(const Message& message) = 0;
    // Several messages in order, as one batch: a receiver whose owner waits
    // may wake it once for all of them.
    virtual void deliverAll(std::span<const Message> messages) {
        for (const Message& message : messages) deliver(message);
    }
};

// Registers a receiver; the returned handle stays valid until
// UnregisterReceiver. The registry keeps a shared reference, so a post that
// races with unregistering never reaches a destroyed receiver.
WindowHandle RegisterReceiver(std::shared_ptr<MessageReceiver> receiver);
void UnregisterReceiver(WindowHandle handle);

// False when no receiver is registered under the handle (the message is
// dropped, as a post to a destroyed window is).
bool PostMessage(WindowHandle handle, std::uint32_t msg, std::intptr_t wParam, std::intptr_t lParam);
// Posts the messages in order, as PostMessage would one after the other (the
// handle is the one given, whatever the messages carry), but in one
// delivery, so the receiver's owner is woken once for the burst.
bool PostMessages(WindowHandle handle, std::span<const Message> messages);

// A thread-safe queue of messages that its owner drains on its own thread,
// standing in for a window's message loop.
class QueueReceiver : public MessageReceiver {
public:
    void deliver(const Message& message) override;
    void deliverAll(std::span<const Message> messages) override;

    // Waits until a message is queued or the time-out ends; the oldest message
    // or nothing.
    bool waitNext(Message& out, std::chrono::milliseconds timeout);
    // Every queued message, oldest first, without waiting.
    std::vector<Message> takeAll();

private:
    std::mutex mutex_;  // guards queue_
    std::condition_variable queued_;
    std::deque<Message> queue_;
};

// Keeps every message it gets, for tests that check what was posted.
class RecordingReceiver : public MessageReceiver {
public:
    void deliver(const Message& message) override;

    std::vector<Message> messages() const;
    // Waits until `predicate` holds for the recorded messages or the time-out
    // ends; returns whether it holds.
    bool waitUntil(const std::function<bool(const std::vector<Message>&)>& predicate,
                   std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex mutex_;  // guards recorded_
    mutable std::condition_variable changed_;
    std::vector<Message> recorded_;
};

// Registers a receiver for the lifetime of this object.
class ScopedReceiver {
public:
    explicit ScopedReceiver(std::shared_ptr<MessageReceiver> receiver);
    ~ScopedReceiver();
    ScopedReceiver(const ScopedReceiver&) = delete;
    ScopedReceiver& operator=(const ScopedReceiver&) = delete;
    WindowHandle handle() const { return handle_; }

private:
    WindowHandle handle_;
};

}  // namespace jov::platform
