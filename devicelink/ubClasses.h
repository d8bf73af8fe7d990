// The roles of the device framework as abstract classes: device model, frame
// packet, transfer parameter and thread, controller, memory geometry, raw
// page list, page decoder, record info and list, sample buffer list, export
// file. The framework code (serial transfer, record scan, readout, file
// writer, controllers) works only through these operations; each role has
// one concrete JOV420 class. Factories ("class references") are plain
// functions that make a new object of the concrete class.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "common/ubJovID.h"
#include "platform/messages.h"

namespace jov::devicelink {

class TBaseController;

// A list that owns its items: Delete and Clear destroy them; Items gives
// nullptr for an index outside the list.
template <typename T>
class TObjectList {
public:
    virtual ~TObjectList() = default;
    int Count() const { return static_cast<int>(items_.size()); }
    T* Items(int index) const {
        return index >= 0 && index < Count() ? items_[static_cast<std::size_t>(index)].get() : nullptr;
    }
    T* Add(std::unique_ptr<T> item) {
        items_.push_back(std::move(item));
        return items_.back().get();
    }
    void Delete(int index) {
        if (index >= 0 && index < Count()) items_.erase(items_.begin() + index);
    }
    void Clear() { items_.clear(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<std::unique_ptr<T>> items_;
};

// Base of the export file classes.
class TBaseFile {
public:
    virtual ~TBaseFile() = default;
};
using TBaseFileRef = std::function<std::unique_ptr<TBaseFile>()>;

// Memory geometry: page numbering of the logger's flash.
class TBaseMemInfo {
public:
    virtual ~TBaseMemInfo() = default;
    virtual std::uint32_t getEndPageNo() const = 0;
    virtual std::uint32_t getLastPageNo() const = 0;
    virtual void setLastPageNo(std::uint32_t pageNo) = 0;
    virtual std::uint32_t getVirtualPageNo(std::uint32_t realPageNo) const = 0;
    virtual std::uint32_t getRealPageNo(std::uint32_t virtualPageNo) const = 0;
    virtual bool isValidPageNo(std::uint32_t pageNo) const = 0;
    virtual void copyFrom(const TBaseMemInfo& memInfo) = 0;
};

// The page decoder. setLink points it at a page it does not own; the bytes
// stay valid until the next setLink.
class TBasePageInfo {
public:
    virtual ~TBasePageInfo() = default;
    virtual void setLink(std::uint32_t pageNo, std::span<const std::uint8_t> page) = 0;
    virtual std::uint32_t getHeaderSize() const = 0;
    virtual std::uint32_t getPageSize() const = 0;
    virtual bool isValid() const = 0;
    virtual std::uint32_t getStartPageNo() const = 0;
    // Reads the page time at the cursor, so it moves the cursor.
    virtual std::int64_t getTime(bool bPageTime) = 0;
    virtual bool isStartPage() const = 0;
    virtual void readData(TBaseController& controller, int pageNo) = 0;
    virtual void beginReading() = 0;
    virtual void finishReading() = 0;
};
using TBasePageInfoRef = std::function<std::unique_ptr<TBasePageInfo>()>;

// The device model.
class TBaseJov {
public:
    virtual ~TBaseJov() = default;
    common::TJovID ID;
    std::uint32_t SN = 0;

    virtual std::unique_ptr<TBaseJov> createCopy() const = 0;
    virtual void copyFrom(const TBaseJov& jov) = 0;
    virtual bool isValidChannel(int ch) const = 0;
    virtual std::string getChName(int ch) const = 0;
    virtual std::string getChUnit(int ch) const = 0;
    virtual float getChValue(int ch) const = 0;
    virtual TBaseMemInfo& getMemInfo() = 0;
    virtual TBasePageInfoRef getREF_PageInfo() const = 0;
    virtual bool isKnownVersion(std::uint16_t mclass, std::uint16_t ver_pc) const = 0;
};

// A frame's byte buffer.
class TBasePacket {
public:
    virtual ~TBasePacket() = default;
    virtual void setSize(int size) = 0;
};

// What a transfer is to do: the operation number and, for device
// operations, the port name.
class TBaseTransferParam {
public:
    virtual ~TBaseTransferParam() = default;
    int nCommand = 0;
    std::string sParam;
};

// One record found in the logger memory.
class TBaseRecInfo {
public:
    virtual ~TBaseRecInfo() = default;
    bool bSelected = false;
    virtual void setInfo(std::uint32_t firstPage, std::uint32_t lastPage, std::uint32_t startPage,
                         std::int64_t firstTime, std::int64_t lastPageTime) = 0;
    virtual std::uint32_t getFirstPage() const = 0;
    virtual std::uint32_t getLastPage() const = 0;
    virtual std::uint32_t getStartPage() const = 0;
    virtual std::int64_t getStartTime() const = 0;
    virtual std::uint32_t getPageCount() const = 0;
};
using TBaseRecInfoRef = std::function<std::unique_ptr<TBaseRecInfo>()>;

class TBaseRecInfoList : public TObjectList<TBaseRecInfo> {
public:
    TBaseRecInfo* getItem(int index) const { return Items(index); }
};
using TBaseRecInfoListRef = std::function<std::unique_ptr<TBaseRecInfoList>()>;

// Raw pages of controllers that read the memory first and decode later.
class TBasePage {
public:
    std::vector<std::uint8_t> bytes;
};
class TBasePageList : public TObjectList<TBasePage> {
public:
    virtual void addPageData(std::span<const std::uint8_t> page) = 0;
};

// Per-channel sample buffers of a controller.
class TBaseBufferData {
public:
    virtual ~TBaseBufferData() = default;
};
class TBaseBufferDataList : public TObjectList<TBaseBufferData> {
public:
    explicit TBaseBufferDataList(TBaseController* controller) : FController(controller) {}
    TBaseController* getController() const { return FController; }

    virtual bool addData(std::uint32_t channel, std::int64_t time, double value) = 0;
    // The same for a single given by its 32-bit pattern, stored unchanged:
    // the sample markers are NaN patterns, which a detour through double
    // (or the FPU) need not preserve.
    virtual bool addDataBits(std::uint32_t channel, std::int64_t time, std::uint32_t bits) = 0;
    virtual bool addChannel(std::uint32_t channel, const std::string& sName, const std::string& sUnit,
                            std::uint32_t sn) = 0;
    virtual void setNameUnitSN(std::uint32_t channel, const std::string& sName, const std::string& sUnit,
                               std::uint32_t sn) = 0;

private:
    TBaseController* FController;
};
using TBaseBufferDataListRef = std::function<std::unique_ptr<TBaseBufferDataList>(TBaseController*)>;

// A worker thread that runs one operation. Made suspended with its
// parameter, which it owns; its controller starts it, may ask it to stop,
// and owns it until the final message has been handled (finishTransfer), so
// nothing ever touches a thread object that is gone.
class TBaseTransfer {
public:
    explicit TBaseTransfer(std::unique_ptr<TBaseTransferParam> param);
    virtual ~TBaseTransfer();  // asks the thread to stop and joins it
    TBaseTransfer(const TBaseTransfer&) = delete;
    TBaseTransfer& operator=(const TBaseTransfer&) = delete;

    TBaseTransferParam& getParam() const { return *FParam; }
    TBaseController* Controller() const { return FController; }
    platform::WindowHandle window() const { return FhWindow; }
    int command() const { return FnCommand; }

    // The termination request: set by the owner, read by the worker.
    void Terminate() { FTerminated.store(true); }
    bool Terminated() const { return FTerminated.load(); }
    // True once the worker has posted its final message.
    bool Finished() const { return FFinished.load(); }
    // Waits for the worker to end (no-op when it never started).
    void WaitFor();
    // The text of the failure that ended this transfer; empty otherwise.
    // Read it after the final message (or WaitFor): each transfer keeps its
    // own, so transfers that fail together never swap their texts.
    const std::string& ErrorText() const { return FErrorText; }

protected:
    // The work, on the worker thread.
    virtual void Execute() = 0;
    void markFinished() { FFinished.store(true); }
    // Set by the worker before its final message.
    void setErrorText(std::string text) { FErrorText = std::move(text); }

    int FnCommand = 0;
    int FDelay = 0;

private:
    friend class TBaseController;
    // Binds the transfer and starts the worker; throws when the thread
    // cannot be started.
    void start(TBaseController* controller, platform::WindowHandle window, int delay);

    std::unique_ptr<TBaseTransferParam> FParam;
    TBaseController* FController = nullptr;
    platform::WindowHandle FhWindow = platform::kNoWindow;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
    std::string FErrorText;
    std::thread FThread;
};

// Owns the device models, and the transfer handed over by the last
// operation. Every transfer method runs on the UI thread.
class TBaseController {
public:
    virtual ~TBaseController();  // stops and joins a transfer still held
    TBaseController() = default;
    TBaseController(const TBaseController&) = delete;
    TBaseController& operator=(const TBaseController&) = delete;

    // Takes the transfer that the next start concerns; a transfer still held
    // is stopped and joined first.
    void setTransfer(std::unique_ptr<TBaseTransfer> transfer);
    // Binds the held transfer to this controller and the window and starts
    // it; false when none is held, it ran already, or starting failed.
    bool startTransfer(platform::WindowHandle hWindow, int delay);
    // Drops the transfer once its final message is handled; always true.
    bool finishTransfer();
    // Asks a running transfer to stop; false when none is held or it has
    // already finished.
    bool cancelTransfer();
    TBaseTransfer* transfer() const { return FTransfer.get(); }

    TBaseJov* getJov() const { return FJov.get(); }
    TBaseJov* getWorkJov() const { return FWorkJov.get(); }

    virtual TBaseRecInfoListRef getREF_RecInfoList() const = 0;
    virtual TBaseRecInfoList* getRecInfoList() = 0;
    virtual TBaseRecInfoRef getREF_RecInfo() const = 0;
    virtual TBaseRecInfo* getActiveRecInfo() = 0;
    virtual TBasePageList* getPageList() = 0;
    virtual bool canReadMemoryFirst() const = 0;
    virtual TBaseFileRef getREF_JovFile() const = 0;
    virtual TBaseBufferDataListRef getREF_BufferDataList() const = 0;
    virtual TBaseBufferDataList* getBufferDataList() = 0;
    virtual void checkAutostart() = 0;

protected:
    std::unique_ptr<TBaseJov> FJov;
    std::unique_ptr<TBaseJov> FWorkJov;

private:
    void dropTransfer();

    std::unique_ptr<TBaseTransfer> FTransfer;
};

}  // namespace jov::devicelink
