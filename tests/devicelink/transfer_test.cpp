/*
 * Runs small scripted work functions on a transfer's worker thread and checks what reaches the
 * queue that stands in for a window: progress messages, then one final message with the result or
 * the error code. A test hands a new transfer to the controller, starts it with the queue's
 * handle, waits for the messages and then calls finishTransfer, which drops the transfer. The
 * error text therefore has to be read before that call. Other tests put a cancel, the controller's
 * destruction or a missing window in the way of this sequence.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "common/ucExceptions.h"
#include "devicelink/ubTransfer.h"
#include "tests/fixtures/pages/PlainController.h"

namespace {

using namespace jov;
using namespace std::chrono_literals;
using devicelink::THREAD_DONE;
using devicelink::THREAD_ERROR;
using devicelink::THREAD_PROGRESS;
using devicelink::WM_TRANSFER;
using platform::Message;

// The work receives the transfer itself, so a test's lambda can post progress or poll Terminated.
// It runs on the worker thread, so whatever it captures by reference must outlive the transfer.
class ScriptedTransfer : public devicelink::TTransfer {
public:
    ScriptedTransfer(int command, std::function<void(ScriptedTransfer&)> work, platform::Clock& clock)
        : TTransfer(makeParam(command), clock), work_(std::move(work)) {}

protected:
    void executeFrame() override { work_(*this); }

private:
    // Static because it runs while the base class is being built, before work_ exists. The number
    // set here comes back as the value of a THREAD_DONE message.
    static std::unique_ptr<devicelink::TBaseTransferParam> makeParam(int command) {
        auto param = std::make_unique<devicelink::TTransferParam>();
        param->nCommand = command;
        return param;
    }
    std::function<void(ScriptedTransfer&)> work_;
};

using fixtures::PlainController;

class TransferTest : public ::testing::Test {
protected:
    std::shared_ptr<platform::QueueReceiver> window = std::make_shared<platform::QueueReceiver>();
    platform::ScopedReceiver registration{window};
    platform::FakeClock clock;
    // Declared after the clock and the registration so that it is destroyed before them: its
    // destructor joins a transfer that is still running and may use both.
    PlainController controller;
    // The failure text of the last transfer run, read after its final message.
    std::string errorText;

    // Runs one transfer to its final message, as the tile does, and returns
    // every message it posted.
    std::vector<Message> run(int command, std::function<void(ScriptedTransfer&)> work) {
        controller.setTransfer(std::make_unique<ScriptedTransfer>(command, std::move(work), clock));
        EXPECT_TRUE(controller.startTransfer(registration.handle(), 0));
        std::vector<Message> posted;
        Message message;
        // Progress keeps the loop going and any other message ends it. If nothing comes for ten
        // seconds the list is returned without a final message, so a caller's size check fails
        // instead of the test hanging.
        while (window->waitNext(message, 10s)) {
            posted.push_back(message);
            if (message.wParam != THREAD_PROGRESS) break;
        }
        // Read before finishTransfer, after which transfer() is null.
        errorText = controller.transfer()->ErrorText();
        EXPECT_TRUE(controller.finishTransfer());
        return posted;
    }
};

TEST_F(TransferTest, FinalMessageCarriesResultOrCode) {
    struct Row {
        const char* name;
        std::function<void(ScriptedTransfer&)> work;
        std::intptr_t kind;
        std::intptr_t value;
        const char* lastError;  // nullptr: not checked
    };
    const Row rows[] = {
        {"done reports the operation number", [](ScriptedTransfer&) {}, THREAD_DONE, 12, nullptr},
        {"EJov reports its code", [](ScriptedTransfer&) { throw common::EJov(31, "PIN"); }, THREAD_ERROR, 31, "PIN"},
        {"EJov with only a message is code 0", [](ScriptedTransfer&) { throw common::EJov("Length SourcePacket wrong"); },
         THREAD_ERROR, 0, "Length SourcePacket wrong"},
        {"standard exception is code 0", [](ScriptedTransfer&) { throw std::runtime_error("division"); },
         THREAD_ERROR, 0, "division"},
        {"anything else is code 0", [](ScriptedTransfer&) { throw 42; }, THREAD_ERROR, 0, nullptr},
        {"negative code survives", [](ScriptedTransfer&) { throw common::EJov(-7); }, THREAD_ERROR, -7, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one controller, so a finished transfer must leave it ready for the next.
        // The 12 is the command number and comes back in the THREAD_DONE row alone; the error rows
        // carry the exception's code or 0.
        const auto posted = run(12, row.work);
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].msg, WM_TRANSFER);
        EXPECT_EQ(posted[0].wParam, row.kind);
        EXPECT_EQ(posted[0].lParam, row.value);
        // An empty string still counts as a check: the row with -7 expects an empty text, while
        // nullptr skips the comparison.
        if (row.lastError) {
            EXPECT_EQ(errorText, row.lastError);
            EXPECT_EQ(common::GetLastErrorText(), row.lastError);  // the diagnostic copy
        }
        if (row.kind == THREAD_DONE) {
            EXPECT_EQ(errorText, "");
        }
    }
}

TEST_F(TransferTest, ProgressComesInOrderBeforeTheFinalMessage) {
    const auto posted = run(7, [](ScriptedTransfer& t) {
        for (int percent : {0, 25, 50, 100}) t.postProgress(percent);
    });
    ASSERT_EQ(posted.size(), 5u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(posted[i].wParam, THREAD_PROGRESS);
    EXPECT_EQ(posted[1].lParam, 25);
    EXPECT_EQ(posted[3].lParam, 100);
    EXPECT_EQ(posted[4].wParam, THREAD_DONE);
    EXPECT_EQ(posted[4].lParam, 7);
    // Only progress 100 pauses, and by exactly 100 ms.
    EXPECT_EQ(clock.totalSlept(), std::chrono::milliseconds(100));
}

TEST_F(TransferTest, SectionProgressPostsOnlyChangedPercents) {
    const auto posted = run(1, [](ScriptedTransfer& t) {
        t.initProgress(2);
        t.nextProgressSection(1, 0, 10);
        t.nextProgress(5);   // (0.5 + 1) / 2 = 75 %
        // The argument is a position in the range, not a step. As a step, a second 5 would have
        // reached 100.
        t.nextProgress(5);   // unchanged: nothing posted
        t.nextProgressSection(1, 3, 3);
        t.nextProgress(3);   // empty range: nothing posted, no division by zero
    });
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted[0].lParam, 0);
    EXPECT_EQ(posted[1].lParam, 75);
    EXPECT_EQ(posted[2].wParam, THREAD_DONE);
}

TEST_F(TransferTest, CancelStopsAWorkerThatPollsTheFlag) {
    // Set by the worker and awaited below, so that the cancel meets work that is already running.
    std::atomic<bool> started{false};
    controller.setTransfer(std::make_unique<ScriptedTransfer>(3, [&](ScriptedTransfer& t) {
        started = true;
        while (!t.Terminated()) std::this_thread::yield();
        // The work itself turns the raised flag into an error. If it simply returned, the transfer
        // would end with THREAD_DONE, as it does in the test that destroys the controller.
        throw common::EJov(common::JovCode::Cancelled);
    }, clock));
    ASSERT_TRUE(controller.startTransfer(registration.handle(), 0));
    while (!started) std::this_thread::yield();
    EXPECT_TRUE(controller.cancelTransfer());
    Message message;
    ASSERT_TRUE(window->waitNext(message, 10s));
    EXPECT_EQ(message.wParam, THREAD_ERROR);
    EXPECT_EQ(message.lParam, common::JovCode::Cancelled);
    EXPECT_TRUE(controller.finishTransfer());
}

TEST_F(TransferTest, CancelWithoutTransferOrAfterFinishIsFalse) {
    EXPECT_FALSE(controller.cancelTransfer());
    run(1, [](ScriptedTransfer&) {});
    EXPECT_FALSE(controller.cancelTransfer());
    EXPECT_EQ(controller.transfer(), nullptr);
    EXPECT_FALSE(controller.startTransfer(registration.handle(), 0));
}

TEST_F(TransferTest, CancelRacingTheEndNeverTouchesFreedMemory) {
    // The cancel arrives while the worker posts its final message; with the
    // controller owning the thread object this is always safe (the sanitizer
    // build checks it).
    for (int round = 0; round < 200; ++round) {
        controller.setTransfer(std::make_unique<ScriptedTransfer>(round, [](ScriptedTransfer&) {}, clock));
        ASSERT_TRUE(controller.startTransfer(registration.handle(), 0));
        // May land before, during or after the final post, so its result is not checked. The
        // second cancel comes after that message but before finishTransfer, while the controller
        // still holds the transfer; the third finds nothing left to cancel.
        controller.cancelTransfer();
        Message message;
        ASSERT_TRUE(window->waitNext(message, 10s));
        controller.cancelTransfer();
        EXPECT_TRUE(controller.finishTransfer());
        EXPECT_FALSE(controller.cancelTransfer());
    }
}

TEST_F(TransferTest, ControllerGoingAwayJoinsARunningTransfer) {
    auto owner = std::make_unique<PlainController>();
    // This work ends only once the flag is raised, so a destructor that joined without asking for
    // a stop would hang. The message can still be read afterwards because the window outlives the
    // owner.
    owner->setTransfer(std::make_unique<ScriptedTransfer>(5, [](ScriptedTransfer& t) {
        while (!t.Terminated()) std::this_thread::yield();
    }, clock));
    ASSERT_TRUE(owner->startTransfer(registration.handle(), 0));
    owner.reset();  // must stop and join, not leave a thread behind
    Message message;
    ASSERT_TRUE(window->waitNext(message, 10s));
    EXPECT_EQ(message.wParam, THREAD_DONE);
}

TEST_F(TransferTest, PostToAWindowThatIsGoneIsDropped) {
    controller.setTransfer(std::make_unique<ScriptedTransfer>(2, [](ScriptedTransfer& t) { t.postProgress(50); }, clock));
    // This is not the handle the window is registered under, so no message can mark the end and
    // the test polls Finished instead.
    ASSERT_TRUE(controller.startTransfer(platform::WindowHandle{999999}, 0));
    while (!controller.transfer()->Finished()) std::this_thread::yield();
    EXPECT_TRUE(controller.finishTransfer());
    EXPECT_TRUE(window->takeAll().empty());
}

}  // namespace
