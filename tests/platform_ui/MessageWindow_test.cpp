/*
 * Checks that messages posted from worker threads reach a window object on the GUI thread, in
 * order per sender, and that posts to a destroyed window are dropped. Workers know the window just
 * by its handle; a post is queued, and the received signal fires when the GUI thread delivers
 * posted events. The tests therefore call sendPostedEvents or run the event loop before they
 * count.
 */
#include "platform/ui/MessageWindow.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace jov::platform::ui {
namespace {

constexpr int kThreads = 4;
constexpr int kPostsPerThread = 2000;

TEST(MessageWindow, PostsFromSeveralThreadsArriveOnTheGuiThreadInOrder) {
    MessageWindow window;
    std::map<std::intptr_t, std::vector<std::intptr_t>> seenBySender;
    bool allOnGuiThread = true;
    // Runs wherever the signal is emitted. The map has no lock, since delivery on the GUI thread
    // alone keeps it from being written by two threads at once.
    QObject::connect(&window, &MessageWindow::received, [&](const Message& message) {
        allOnGuiThread = allOnGuiThread && QThread::currentThread() == qApp->thread();
        seenBySender[message.wParam].push_back(message.lParam);
    });

    std::vector<std::thread> senders;
    for (int sender = 0; sender < kThreads; ++sender) {
        senders.emplace_back([&, sender] {
            for (int i = 0; i < kPostsPerThread; ++i) PostMessage(window.handle(), WM_USER, sender, i);
        });
    }
    // Joining first means that the complete backlog of 4 x 2000 posts is queued before one call
    // delivers it.
    for (auto& thread : senders) thread.join();
    QCoreApplication::sendPostedEvents(&window);

    EXPECT_TRUE(allOnGuiThread);
    ASSERT_EQ(seenBySender.size(), static_cast<size_t>(kThreads));
    for (const auto& [sender, values] : seenBySender) {
        SCOPED_TRACE(sender);
        ASSERT_EQ(values.size(), static_cast<size_t>(kPostsPerThread));
        for (int i = 0; i < kPostsPerThread; ++i) EXPECT_EQ(values[i], i);
    }
}

TEST(MessageWindow, PostsToAWindowThatIsGoneAreDropped) {
    WindowHandle handle = kNoWindow;
    int handled = 0;
    {
        MessageWindow window;
        handle = window.handle();
        QObject::connect(&window, &MessageWindow::received, [&](const Message&) { ++handled; });
        // True says that the post was queued, not that anyone handled it.
        EXPECT_TRUE(PostMessage(handle, WM_USER, 1, 0));
    }
    // The queued post went with the window; a later one finds no receiver.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(PostMessage(handle, WM_USER, 2, 0));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(handled, 0);
}

TEST(MessageWindow, DestroyedWhileFloodedByWorkers) {
    std::atomic<bool> stop{false};
    // Between two rounds this still holds the handle of the destroyed window, so workers keep
    // posting to it on purpose.
    std::atomic<WindowHandle> target{kNoWindow};
    std::vector<std::thread> senders;
    for (int i = 0; i < kThreads; ++i) {
        senders.emplace_back([&] {
            while (!stop.load()) PostMessage(target.load(), WM_USER, 0, 0);
        });
    }
    int handled = 0;
    for (int round = 0; round < 20; ++round) {
        auto window = std::make_unique<MessageWindow>();
        QObject::connect(window.get(), &MessageWindow::received, [&](const Message&) { ++handled; });
        target = window->handle();
        QTest::qWait(2);
        QCoreApplication::sendPostedEvents(window.get());
        window.reset();  // destroyed while posts keep coming
        QCoreApplication::sendPostedEvents();
    }
    // Must come before the joins, as the workers loop until they see it.
    stop = true;
    for (auto& thread : senders) thread.join();
    EXPECT_GT(handled, 0);
}

}  // namespace
}  // namespace jov::platform::ui
