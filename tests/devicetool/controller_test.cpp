/*
 * Tests the device controller and the list that owns controllers, using HandController as the
 * concrete type. Most cases make a fresh controller through MakeController, put records, pages or
 * samples into its three lists and check what the controller then reports or empties. The
 * remaining ones are about lifetime: frames are borrowed, a running transfer has to end before the
 * lists it fills are freed, and a controller list destroys what was moved into it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "devicelink/ubTransfer.h"
#include "tests/devicetool/HandController.h"

namespace {

using namespace jov;
using devicetool::TController;
using devicetool::TControllerList;
using tooltest::HandController;

std::unique_ptr<HandController> MakeController() { return TController::Create<HandController>(); }

// getREF_RecInfo() hands out a factory and the second pair of parentheses calls it, so the record
// has the type this controller works with.
devicelink::TBaseRecInfo& AddRecord(HandController& controller, bool selected) {
    auto* list = controller.getRecInfoList();
    auto* rec = list->Add(controller.getREF_RecInfo()());
    rec->bSelected = selected;
    return *rec;
}

TEST(Controller, ConstructionCreatesListsAndModels) {
    auto controller = MakeController();
    ASSERT_NE(controller->getRecInfoList(), nullptr);
    ASSERT_NE(controller->getPageList(), nullptr);
    ASSERT_NE(controller->getBufferDataList(), nullptr);
    EXPECT_EQ(controller->getBufferDataList()->getController(), controller.get());
    EXPECT_NE(dynamic_cast<devicelink::TRecInfoList*>(controller->getRecInfoList()), nullptr);
    EXPECT_NE(dynamic_cast<devicelink::TJOV420*>(controller->getJov()), nullptr);
    EXPECT_NE(dynamic_cast<devicelink::TJOV420*>(controller->getWorkJov()), nullptr);
    // Both models have the same type but must be two objects, or a change to one would show in the
    // other.
    EXPECT_NE(controller->getJov(), controller->getWorkJov());
    EXPECT_FALSE(controller->canReadMemoryFirst());
    EXPECT_EQ(controller->GUISelectorFrame(), nullptr);
    EXPECT_EQ(controller->GUIMainFrame(), nullptr);
}

TEST(Controller, ActiveRecordIsTheLastSelectedElseTheFirst) {
    struct Row {
        const char* name;
        std::vector<bool> selected;
        int expected;
    };
    const Row rows[] = {
        {"only the second selected", {false, true}, 1},
        {"none selected", {false, false}, 0},
        {"several selected: the last", {true, false, true, false}, 2},
        {"one record", {false}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto controller = MakeController();
        std::vector<devicelink::TBaseRecInfo*> records;
        for (bool selected : row.selected) records.push_back(&AddRecord(*controller, selected));
        // Compared by address, with expected as a position in the order of adding: {true, false,
        // true, false} selects 0 and 2, and the later one wins.
        EXPECT_EQ(controller->getActiveRecInfo(), records[static_cast<std::size_t>(row.expected)]);
    }
}

TEST(Controller, ActiveRecordOfAnEmptyListRaisesTheIndexError) {
    auto controller = MakeController();
    // The fallback to the first record has nothing to take here, so the call raises and does not
    // return null.
    EXPECT_THROW(controller->getActiveRecInfo(), std::out_of_range);
}

TEST(Controller, ReadRecordDataEmptiesAllThreeLists) {
    auto controller = MakeController();
    AddRecord(*controller, true);
    const std::uint8_t page[4] = {1, 2, 3, 4};
    controller->getPageList()->addPageData(page);
    controller->buffers().addData(11, 0, 21.5);
    controller->buffers().addData(12, 0, 40.0);
    controller->readRecordData("COM1");
    EXPECT_EQ(controller->getRecInfoList()->Count(), 0);
    EXPECT_EQ(controller->getPageList()->Count(), 0);
    EXPECT_EQ(controller->buffers().Count(), 0);
    // The buffer list still works after being emptied through the base.
    EXPECT_TRUE(controller->buffers().addData(12, 0, 1.0));
    // One sample and not two: the 40.0 added to channel 12 before the read is gone.
    EXPECT_EQ(controller->buffers().findChannel(12)->Cnt(), 1);
}

TEST(Controller, OperationsWithoutImplementationRaise) {
    auto controller = MakeController();
    const std::function<void(TController&)> operations[] = {
        [](TController& c) { c.readConfiguration(""); }, [](TController& c) { c.startRecord(); },
        [](TController& c) { c.stopRecord(); },          [](TController& c) { c.startFormat(); },
        [](TController& c) { c.showConfigDlg(); },       [](TController& c) { c.writeConfiguration(); },
        [](TController& c) { c.showInternDlg(); },       [](TController& c) { c.readInternConfiguration(); },
        [](TController& c) { c.writeInternConfiguration(); },
    };
    for (const auto& operation : operations) EXPECT_THROW(operation(*controller), std::logic_error);
}

class Frame : public devicetool::TBaseFrame {
public:
    // The flag is held by reference and written in the destructor, so it must outlive the frame.
    explicit Frame(bool& destroyed) : destroyed_(destroyed) {}
    ~Frame() override { destroyed_ = true; }

private:
    bool& destroyed_;
};

TEST(Controller, DestroyingKeepsTheFrames) {
    bool selectorGone = false;
    bool mainGone = false;
    // The frames live on the stack, so a controller that deleted its frames would free memory it
    // does not own.
    Frame selector(selectorGone);
    Frame main(mainGone);
    auto controller = MakeController();
    controller->setGUISelectorFrame(&selector);
    controller->setGUIMainFrame(&main);
    EXPECT_EQ(controller->GUIMainFrame(), &main);
    controller.reset();
    EXPECT_FALSE(selectorGone);
    EXPECT_FALSE(mainGone);
}

// A transfer that keeps filling its controller's buffers until asked to stop.
class FillingTransfer : public devicelink::TTransfer {
public:
    explicit FillingTransfer(std::atomic<bool>& started)
        : TTransfer(std::make_unique<devicelink::TTransferParam>()), started_(started) {}

protected:
    // Loops until Terminated() turns true. The flag is set before the first addData, so it tells
    // the test that the thread has arrived here, not that a sample is stored.
    void executeFrame() override {
        auto* list = Controller()->getBufferDataList();
        std::int64_t tick = 0;
        started_ = true;
        while (!Terminated()) list->addData(11, tick++, 1.0);
    }

private:
    std::atomic<bool>& started_;
};

TEST(Controller, DestroyingStopsTheRunningTransferBeforeFreeingTheLists) {
    // Under the address sanitizer a list freed before the join shows here.
    auto controller = MakeController();
    std::atomic<bool> started{false};
    controller->setTransfer(std::make_unique<FillingTransfer>(started));
    ASSERT_TRUE(controller->startTransfer(platform::kNoWindow, 0));
    while (!started) std::this_thread::yield();
    // Has to end the transfer first: one that was not told to stop would loop for ever, and lists
    // freed earlier would still be written to.
    controller.reset();
    SUCCEED();
}

TEST(ControllerList, OwnsItsControllers) {
    int destroyed = 0;
    auto list = std::make_unique<TControllerList>();
    std::vector<HandController*> added;
    for (int i = 0; i < 4; ++i) {
        auto controller = MakeController();
        controller->onDestroy = [&destroyed] { ++destroyed; };
        // The raw pointer is taken before the move, which leaves the unique_ptr empty.
        added.push_back(controller.get());
        list->Add(std::move(controller));
    }
    EXPECT_EQ(list->Count(), 4);
    EXPECT_EQ(list->GetItem(2), added[2]);
    EXPECT_EQ(list->GetItem(4), nullptr);
    EXPECT_EQ(list->GetItem(-1), nullptr);

    // From here on added[1] points to a destroyed controller; the test uses it merely as an
    // address to look up.
    EXPECT_TRUE(list->Remove(added[1]));  // a tile removed
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(list->IndexOf(added[1]), -1);
    EXPECT_EQ(list->IndexOf(added[2]), 1);
    EXPECT_FALSE(list->Remove(added[1]));
    EXPECT_EQ(destroyed, 1);

    // Controllers 0, 2 and 3 are left, so deleting index 0 moves added[2] to the front.
    list->Delete(0);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(list->GetItem(0), added[2]);

    // The two controllers still in the list go with it, which brings the count from 2 to 4.
    list.reset();  // the program ends
    EXPECT_EQ(destroyed, 4);
}

}  // namespace
