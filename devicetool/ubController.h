// TController: the device tool's handle on one logger. It owns the logger
// models, the record list of the last record scan, the raw page list and the
// per-channel sample buffers of the last readout, and holds the transfer it
// starts next (TBaseController). A logger model's controller derives from it
// and names the concrete classes through the class references.
//
// Construction is two-step, as the framework's objects are: the plain
// constructor, then AfterConstruction, which creates the lists through the
// (virtual) class references; a subclass extends AfterConstruction and
// creates its models there. TController::Create does both.
//
// Threads: the UI thread runs the operations; the one transfer the
// controller runs at a time fills its lists and models without locks, and
// the UI thread reads them only after that transfer's final message.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "devicelink/ubClasses.h"

namespace jov::devicetool {

// A window frame that the main window creates from a controller's class
// reference and shows for it. The controller keeps pointers to its frames
// but never owns them.
class TBaseFrame {
public:
    virtual ~TBaseFrame() = default;
};
// Factory of a frame class; empty when the controller has no such frame.
using TBaseFrameRef = std::function<std::unique_ptr<TBaseFrame>()>;

class TController : public devicelink::TBaseController {
public:
    TController();
    // Stops and joins a transfer still held (it may be filling the lists),
    // then frees the buffer list, the page list, the record list, the work
    // model and the model, in this order. The frames stay.
    ~TController() override;

    // A new controller of class T, constructed and set up.
    template <typename T, typename... Args>
    static std::unique_ptr<T> Create(Args&&... args) {
        auto controller = std::make_unique<T>(std::forward<Args>(args)...);
        controller->AfterConstruction();
        return controller;
    }

    // Creates the record list (getREF_RecInfoList), a raw page list and the
    // buffer list (getREF_BufferDataList, with this controller as owner), in
    // this order. Call once; subclasses call the inherited step first.
    virtual void AfterConstruction();

    devicelink::TBaseRecInfoList* getRecInfoList() override { return FRecInfoList.get(); }
    // The record to read out: the last one in list order with bSelected set,
    // else the first. Throws std::out_of_range on an empty record list
    // (inside a transfer that ends it with failure code 0).
    devicelink::TBaseRecInfo* getActiveRecInfo() override;
    devicelink::TBasePageList* getPageList() override { return FPageList.get(); }
    // False: a readout decodes every page as it arrives.
    bool canReadMemoryFirst() const override { return false; }
    devicelink::TBaseBufferDataList* getBufferDataList() override { return FBufferDataList.get(); }

    // Text by index for the main window (0: its title); "" for others.
    virtual std::string getAppName(int idx) const = 0;
    virtual TBaseFrameRef getREF_GUISelectorFrame() const = 0;
    virtual TBaseFrameRef getREF_GUIMainFrame() const = 0;
    // Empties the page list, the buffer list and the record list.
    virtual void readRecordData(const std::string& sParam);

    // Operations of the framework that no controller of this program
    // implements and no flow calls; each throws std::logic_error.
    virtual void readConfiguration(const std::string& sParam);
    virtual void startRecord();
    virtual void stopRecord();
    virtual void startFormat();
    virtual void showConfigDlg();
    virtual void writeConfiguration();
    virtual void showInternDlg();
    virtual void readInternConfiguration();
    virtual void writeInternConfiguration();

    // The frames the main window made for this controller (not owned).
    TBaseFrame* GUISelectorFrame() const { return FSelectorFrame; }
    void setGUISelectorFrame(TBaseFrame* frame) { FSelectorFrame = frame; }
    TBaseFrame* GUIMainFrame() const { return FMainFrame; }
    void setGUIMainFrame(TBaseFrame* frame) { FMainFrame = frame; }

private:
    std::unique_ptr<devicelink::TBasePageList> FPageList;
    std::unique_ptr<devicelink::TBaseBufferDataList> FBufferDataList;
    std::unique_ptr<devicelink::TBaseRecInfoList> FRecInfoList;
    TBaseFrame* FSelectorFrame = nullptr;
    TBaseFrame* FMainFrame = nullptr;
};

// The controllers of the logger tiles, owned: deleting an item frees it.
class TControllerList : public devicelink::TObjectList<TController> {
public:
    // Item by position; nullptr when out of range.
    TController* GetItem(int Index) const { return Items(Index); }
    // Position of the controller, -1 when it is not in the list.
    int IndexOf(const TController* controller) const;
    // Frees the controller (joining its transfer) and drops it from the
    // list; false when it is not in the list.
    bool Remove(const TController* controller);
};

// The program's controller for the main window (application name, main
// frame class), made by the main routine before the main window and kept
// until the program ends.
extern std::unique_ptr<TController> MainController;
// One controller per logger tile, made by the main routine right after
// MainController; the main frame adds and removes them with the tiles.
extern std::unique_ptr<TControllerList> ControllerList;

}  // namespace jov::devicetool
