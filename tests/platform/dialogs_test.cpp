// The queued dialog service: a worker asks, a stand-in GUI thread shows the
// dialog, and closing the window ends every wait.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/dialogs.h"

namespace {

using namespace jov::platform;

// The GUI thread's event queue: tasks run when the test says so.
class TaskQueue {
public:
    // Called from the worker thread, or from the test itself when it asks without waiting. The
    // notification wakes a thread blocked in waitForTask.
    void post(std::function<void()> task) {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        posted_.notify_all();
    }
    // Blocks until a task is queued but leaves it there, so a test can act between the asking and
    // the showing, for instance close the window first. The predicate also covers a task posted
    // before the wait began.
    void waitForTask() {
        std::unique_lock lock(mutex_);
        posted_.wait(lock, [this] { return !tasks_.empty(); });
    }
    // Runs the tasks on the calling thread, which thereby plays the GUI thread. The queue is
    // swapped into a local one first, so that tasks run without the lock: one that posts again
    // would otherwise block on mutex_, and what it posts stays for the next call.
    void runAll() {
        std::deque<std::function<void()>> tasks;
        {
            std::lock_guard lock(mutex_);
            tasks.swap(tasks_);
        }
        for (auto& task : tasks) task();
    }

private:
    std::mutex mutex_;  // guards tasks_
    std::condition_variable posted_;
    std::deque<std::function<void()>> tasks_;
};

const TextQuery kPinQuery{"Unlock Device", "Please enter PIN:", "0", true};

TEST(QueuedDialogService, AWorkerGetsTheAnswerShownOnTheGuiThread) {
    TaskQueue gui;
    std::vector<TextQuery> shown;
    const auto guiThread = std::this_thread::get_id();
    std::thread::id showThread;
    QueuedDialogService service([&](std::function<void()> task) { gui.post(std::move(task)); },
                                [&](const TextQuery& query) -> TextAnswer {
                                    shown.push_back(query);
                                    showThread = std::this_thread::get_id();
                                    return "4711";
                                });
    TextAnswer answer;
    std::thread worker([&] { answer = AskAndWait(service, kPinQuery); });
    // Without this wait runAll could find the queue still empty, and the join would then hang on a
    // question nobody shows.
    gui.waitForTask();
    gui.runAll();
    // answer has no lock of its own; the join makes the worker's write visible before it is read.
    worker.join();
    EXPECT_EQ(answer, TextAnswer("4711"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], kPinQuery);
    EXPECT_EQ(showThread, guiThread);
}

TEST(QueuedDialogService, ClosingTheWindowEndsTheWaitAndShowsNothing) {
    TaskQueue gui;
    int shows = 0;
    QueuedDialogService service([&](std::function<void()> task) { gui.post(std::move(task)); },
                                [&](const TextQuery&) -> TextAnswer {
                                    ++shows;
                                    return "1";
                                });
    // Starts with a value other than nullopt, so the check below proves that the worker received a
    // cancel and did not merely leave the variable alone.
    TextAnswer answer = "untouched";
    std::thread worker([&] { answer = AskAndWait(service, kPinQuery); });
    gui.waitForTask();
    // The task is still queued here, so nothing but cancelAll can release the worker. Running the
    // queue first would show the dialog and answer "1".
    service.cancelAll();
    worker.join();
    EXPECT_EQ(answer, std::nullopt);
    gui.runAll();  // the task of the cancelled question comes too late
    EXPECT_EQ(shows, 0);
    // Once closed, every further question is cancelled at once.
    EXPECT_EQ(AskAndWait(service, kPinQuery), std::nullopt);
}

// The question is still open when the service goes out of scope, while its task lives on in gui.
// The future must be settled with nullopt by then: a promise dropped without a value would make
// get throw instead.
TEST(QueuedDialogService, ATaskRunningAfterTheServiceIsGoneDoesNothing) {
    TaskQueue gui;
    int shows = 0;
    std::future<TextAnswer> pending;
    {
        QueuedDialogService service([&](std::function<void()> task) { gui.post(std::move(task)); },
                                    [&](const TextQuery&) -> TextAnswer {
                                        ++shows;
                                        return "1";
                                    });
        pending = service.inputQuery(kPinQuery);
    }
    EXPECT_EQ(pending.get(), std::nullopt);
    gui.runAll();
    EXPECT_EQ(shows, 0);
}

TEST(QueuedDialogService, AUserCancelIsAnEmptyAnswer) {
    TaskQueue gui;
    QueuedDialogService service([&](std::function<void()> task) { gui.post(std::move(task)); },
                                [](const TextQuery&) -> TextAnswer { return std::nullopt; });
    // inputQuery returns without blocking, so one thread can play both roles. get has to come
    // after runAll, since nobody else would run the task.
    auto future = service.inputQuery(kPinQuery);
    gui.runAll();
    EXPECT_EQ(future.get(), std::nullopt);
}

// A service that only knows input queries, as the older test services do.
class TextOnlyService final : public DialogService {
public:
    std::future<TextAnswer> inputQuery(const TextQuery&) override { return ReadyAnswer<TextAnswer>("1"); }
};

// TextOnlyService overrides inputQuery alone, so these four calls reach what DialogService itself
// provides. With no GUI queue in this test, each get relies on a future that becomes ready without
// one.
TEST(DialogService, DialogsAServiceDoesNotOfferAreCancelled) {
    TextOnlyService service;
    EXPECT_EQ(service.saveFileDialog({"/data/a.j420", "JOV Datei (*.j420)|*.j420", "j420", false, ""}).get(),
              std::nullopt);
    EXPECT_EQ(service.openFileDialog({"Open", "/data", "JOV420 file|*.j420", 1, "j420"}).get(), std::nullopt);
    EXPECT_EQ(service.folderDialog({"Verzeichnis wählen", "/data"}).get(), std::nullopt);
    EXPECT_EQ(service.messageBox({"JOV420", "Text", MessageIcon::Question, MessageButton::Yes | MessageButton::No,
                                  MessageButton::No})
                  .get(),
              std::nullopt);
}

TEST(MessageButtons, SetsListTheirButtonsInEnumerationOrder) {
    using B = MessageButton;
    // The operands are combined in another order than the expected list, which shows that the
    // order of combining does not matter.
    EXPECT_EQ(ButtonsOf(B::No | B::Yes), (std::vector<B>{B::Yes, B::No}));
    EXPECT_EQ(ButtonsOf(B::Ignore | B::Abort | B::Retry), (std::vector<B>{B::Abort, B::Retry, B::Ignore}));
    EXPECT_EQ(ButtonsOf(B::Ok), (std::vector<B>{B::Ok}));
    EXPECT_TRUE(ButtonsOf(MessageButtons()).empty());
    EXPECT_TRUE((B::Ok | B::Cancel).contains(B::Cancel));
    EXPECT_FALSE((B::Ok | B::Cancel).contains(B::Yes));
}

}  // namespace
