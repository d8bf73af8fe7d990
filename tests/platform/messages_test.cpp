/*
 * Posts messages through ScopedReceiver handles and checks what the receivers got. A
 * ScopedReceiver registers a shared receiver for as long as it lives, PostMessage and PostMessages
 * route by its handle, and the test then asks the receiver what came in: RecordingReceiver lists
 * its deliveries, QueueReceiver hands them out through takeAll or a timed waitNext. The cases
 * cover order, bursts, handles that are gone and senders in several threads.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/messages.h"

using namespace jov::platform;
using namespace std::chrono_literals;

TEST(Messages, PostReachesOnlyItsReceiverInOrder) {
    auto first = std::make_shared<RecordingReceiver>();
    auto second = std::make_shared<RecordingReceiver>();
    ScopedReceiver a(first), b(second);
    ASSERT_NE(a.handle(), b.handle());
    EXPECT_TRUE(PostMessage(a.handle(), WM_USER, 1, 10));
    EXPECT_TRUE(PostMessage(b.handle(), WM_USER + 2, 0, -1));
    EXPECT_TRUE(PostMessage(a.handle(), WM_USER, 2, 20));
    EXPECT_EQ(first->messages(), (std::vector<Message>{{a.handle(), WM_USER, 1, 10}, {a.handle(), WM_USER, 2, 20}}));
    EXPECT_EQ(second->messages(), (std::vector<Message>{{b.handle(), WM_USER + 2, 0, -1}}));
}

// A burst posted at once arrives as the same posts one by one would, in
// the queue and in a receiver that only knows single deliveries.
TEST(Messages, ABurstArrivesInOrderAddressedToItsReceiver) {
    auto queue = std::make_shared<QueueReceiver>();
    auto recording = std::make_shared<RecordingReceiver>();
    ScopedReceiver a(queue), b(recording);
    // None of these entries carries the handle of queue a, and one names b outright. The burst
    // must still arrive whole at whichever handle PostMessages is given, with the window field
    // rewritten to that handle.
    const std::vector<Message> burst{{kNoWindow, WM_USER, 11, 1}, {b.handle(), WM_USER, 11, 2}, {7, WM_USER + 1, 3, 3}};
    EXPECT_TRUE(PostMessage(a.handle(), WM_USER, 0, 0));
    EXPECT_TRUE(PostMessages(a.handle(), burst));
    EXPECT_TRUE(PostMessages(b.handle(), burst));
    const std::vector<Message> expected{{a.handle(), WM_USER, 0, 0}, {a.handle(), WM_USER, 11, 1},
                                        {a.handle(), WM_USER, 11, 2}, {a.handle(), WM_USER + 1, 3, 3}};
    EXPECT_EQ(queue->takeAll(), expected);
    EXPECT_EQ(recording->messages(), (std::vector<Message>{{b.handle(), WM_USER, 11, 1}, {b.handle(), WM_USER, 11, 2},
                                                           {b.handle(), WM_USER + 1, 3, 3}}));
    EXPECT_FALSE(PostMessages(kNoWindow, burst));
}

TEST(Messages, PostToUnknownOrRemovedHandleIsDropped) {
    auto receiver = std::make_shared<RecordingReceiver>();
    WindowHandle handle;
    {
        ScopedReceiver scoped(receiver);
        handle = scoped.handle();
    }
    // The receiver outlives its registration through the shared_ptr, so its empty list below shows
    // that nothing was delivered, not that the object was gone.
    EXPECT_FALSE(PostMessage(handle, WM_USER, 1, 1));
    EXPECT_FALSE(PostMessage(kNoWindow, WM_USER, 1, 1));
    EXPECT_TRUE(receiver->messages().empty());
}

TEST(Messages, EachSenderKeepsItsOrderUnderConcurrentPosts) {
    auto queue = std::make_shared<QueueReceiver>();
    ScopedReceiver scoped(queue);
    constexpr int kSenders = 4;
    constexpr int kPerSender = 2000;
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s) {
        senders.emplace_back([&, s] {
            for (int i = 0; i < kPerSender; ++i) PostMessage(scoped.handle(), WM_USER, s, i);
        });
    }
    for (auto& sender : senders) sender.join();
    // next[s] is the lParam due from sender s. Senders may interleave freely: (0,0), (1,0), (0,1)
    // passes, while (0,1) before (0,0) fails.
    std::vector<std::intptr_t> next(kSenders, 0);
    const auto all = queue->takeAll();
    ASSERT_EQ(all.size(), static_cast<std::size_t>(kSenders * kPerSender));
    for (const auto& m : all) EXPECT_EQ(m.lParam, next[static_cast<std::size_t>(m.wParam)]++);
}

TEST(Messages, QueueWaitTimesOutWhenEmpty) {
    QueueReceiver queue;
    Message m;
    EXPECT_FALSE(queue.waitNext(m, 1ms));
    // This queue has no handle; deliver feeds it directly, so only the wait itself is tested.
    queue.deliver({1, WM_USER, 11, 50});
    ASSERT_TRUE(queue.waitNext(m, 1ms));
    EXPECT_EQ(m.lParam, 50);
}
