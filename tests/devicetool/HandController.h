// A controller with a JOV420 model pair, a record list and sample buffers,
// for tests and benchmarks that fill it by hand and run the real file
// writer on it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "devicelink/uPXNJOV420.h"
#include "devicelink/ubBufferData.h"
#include "devicelink/ubRecInfo.h"
#include "devicetool/ubController.h"

namespace jov::tooltest {

class HandController : public devicetool::TController {
public:
    // Called from the destructor, so tests can see when a list frees it.
    std::function<void()> onDestroy;

    ~HandController() override {
        if (onDestroy) onDestroy();
    }

    void AfterConstruction() override {
        TController::AfterConstruction();
        FJov = std::make_unique<devicelink::TJOV420>();
        FWorkJov = std::make_unique<devicelink::TJOV420>();
    }

    devicelink::TBaseRecInfoListRef getREF_RecInfoList() const override {
        return [] { return std::make_unique<devicelink::TRecInfoList>(); };
    }
    devicelink::TBaseRecInfoRef getREF_RecInfo() const override {
        return [] { return std::make_unique<devicelink::TRecInfoJOV>(); };
    }
    devicelink::TBaseFileRef getREF_JovFile() const override { return {}; }
    devicelink::TBaseBufferDataListRef getREF_BufferDataList() const override {
        return [](devicelink::TBaseController* owner) {
            return std::make_unique<devicelink::TBufferDataMemList>(owner);
        };
    }
    void checkAutostart() override {}
    std::string getAppName(int idx) const override { return idx == 0 ? "JOV420 " : std::string(); }
    devicetool::TBaseFrameRef getREF_GUISelectorFrame() const override { return {}; }
    devicetool::TBaseFrameRef getREF_GUIMainFrame() const override { return {}; }

    devicelink::TJOV420& jov() const { return static_cast<devicelink::TJOV420&>(*getJov()); }
    devicelink::TBufferDataMemList& buffers() {
        return static_cast<devicelink::TBufferDataMemList&>(*getBufferDataList());
    }
};

}  // namespace jov::tooltest
