// Runs the data file writer on a hand-filled controller the way the tile
// does (start, wait for the final WM_TRANSFER, finishTransfer), and reads a
// written file back block by block with the container's reader.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/ByteReader.h"
#include "common/ucExceptions.h"
#include "datafile/uDataFile1V0.h"
#include "devicetool/uTransferFilePXNJOV420.h"
#include "platform/cp1252.h"
#include "platform/messages.h"
#include "tests/devicetool/HandController.h"

namespace jov::tooltest {

// A fresh folder below the system's temporary folder, removed with its
// contents at the end.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "jov-writer-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }
    std::size_t entryCount() const {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(path_)) ++count;
        return count;
    }

private:
    std::string path_;
};

struct WriterOutcome {
    std::intptr_t kind = 0;  // THREAD_DONE or THREAD_ERROR; 0 when no final message came
    std::intptr_t code = 0;
    std::string errorText;
    std::size_t progressMessages = 0;
    std::size_t messagesAfterFinal = 0;
};

// Hands the writer to the controller, runs it and waits for its final
// message. The writer is made with the operation number 12.
inline WriterOutcome RunWriter(devicetool::TController& controller,
                               std::unique_ptr<devicetool::TTransferFile> writer) {
    auto window = std::make_shared<platform::QueueReceiver>();
    platform::ScopedReceiver registration(window);
    WriterOutcome outcome;
    controller.setTransfer(std::move(writer));
    if (!controller.startTransfer(registration.handle(), 0)) return outcome;
    platform::Message message;
    while (window->waitNext(message, std::chrono::seconds(120))) {
        if (message.msg != devicelink::WM_TRANSFER) continue;
        if (message.wParam == devicelink::THREAD_PROGRESS) {
            ++outcome.progressMessages;
            continue;
        }
        outcome.kind = message.wParam;
        outcome.code = message.lParam;
        break;
    }
    // The writer's own text, read after its final message as the tile does.
    outcome.errorText = controller.transfer()->ErrorText();
    controller.finishTransfer();  // joins: nothing can be posted afterwards
    outcome.messagesAfterFinal = window->takeAll().size();
    return outcome;
}

template <typename Writer = devicetool::TTransferFileJOV420>
WriterOutcome RunWriter(devicetool::TController& controller) {
    auto param = std::make_unique<devicetool::TTransferFileParamJOV420>();
    param->nCommand = 12;
    return RunWriter(controller, std::make_unique<Writer>(std::move(param)));
}

struct FileBlock {
    std::uint16_t type = 0;
    std::vector<std::uint8_t> bytes;
};

// Every block of a container, block 0 included; clean tells whether the
// stream ended cleanly after the last block.
struct FileBlocks {
    std::vector<FileBlock> blocks;
    bool clean = false;

    std::vector<std::uint16_t> types() const {
        std::vector<std::uint16_t> result;
        for (const auto& block : blocks) result.push_back(block.type);
        return result;
    }
    // The first block of the type; nullptr when there is none.
    const FileBlock* find(std::uint16_t type) const {
        for (const auto& block : blocks) {
            if (block.type == type) return &block;
        }
        return nullptr;
    }
};

inline FileBlocks ReadFileBlocks(const std::string& path) {
    FileBlocks result;
    auto file = datafile::TDataFile::CreateLoad(path);
    while (file->ReadBlock()) {
        const auto bytes = file->BlockBytes();
        result.blocks.push_back({file->BlockType(), {bytes.begin(), bytes.end()}});
    }
    result.clean = file->LastReadStatus() == datafile::TBlockReadStatus::EndOfData;
    return result;
}

// Takes the values of one block payload in order; any read past the end
// throws (std::bad_optional_access), which fails the test.
class PayloadReader {
public:
    explicit PayloadReader(std::span<const std::uint8_t> bytes) : reader_(bytes) {}
    std::uint16_t word() { return reader_.u16le().value(); }
    std::uint32_t bits() { return reader_.u32le().value(); }
    float single() { return std::bit_cast<float>(bits()); }
    double dbl() { return std::bit_cast<double>(reader_.u64le().value()); }
    // The string's stored Windows-1252 bytes.
    std::string rawString() {
        const auto bytes = reader_.bytes(word()).value();
        return std::string(bytes.begin(), bytes.end());
    }
    std::string string() { return platform::Cp1252ToUtf8(rawString()); }
    std::size_t remaining() const { return reader_.remaining(); }

private:
    common::ByteReader reader_;
};

}  // namespace jov::tooltest
