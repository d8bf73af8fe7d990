#include "tests/fuzz/ContainerReading.h"

#include <cstdint>

#include "datafile/uDataFile1V0.h"
#include "datafile/uDataFileFormat.h"
#include "datafile/uMissionData.h"
#include "tests/fuzz/FuzzSupport.h"

namespace jov::fuzz {
namespace {

using datafile::TBlockReadStatus;
using datafile::TDataFile;

// Small enough that a deflate bomb in a fuzz input ends quickly as TooLarge.
constexpr std::uint64_t kFuzzLoadLimit = 8u << 20;
constexpr int kMaxBlocks = 4096;

// Takes values out of the block in one of several orders (chosen by the
// block type), until the payload runs out.
void ReadValues(TDataFile& file) {
    const std::uint16_t type = file.BlockType();
    if (type == datafile::BlockTypeWord(datafile::TDataBlockType::tDBT_MISSION)) {
        datafile::TMissionData mission;
        datafile::ReadMissionData(mission, file);
        return;
    }
    try {
        for (int i = 0; i < 64 && file.BlockPos() < file.BlockSize(); ++i) {
            const std::size_t before = file.BlockPos();
            switch ((type + i) % 8) {
                case 0: (void)file.ReadWord(); break;
                case 1: (void)file.ReadSmallint(); break;
                case 2: (void)file.ReadLongint(); break;
                case 3: (void)file.ReadSingle(); break;
                case 4: (void)file.ReadSingleBits(); break;
                case 5: (void)file.ReadDouble(); break;
                case 6: (void)file.ReadExtended(); break;
                default: (void)file.ReadString(); break;
            }
            Check(file.BlockPos() > before && file.BlockPos() <= file.BlockSize(), "block cursor out of range");
        }
        (void)file.ReadBytes(file.BlockSize() - file.BlockPos());
    } catch (const datafile::EReadError&) {
        // A value cut off by the end of the payload: what damaged files give.
    }
    Check(file.BlockPos() <= file.BlockSize(), "block cursor past the payload");
}

}  // namespace

void ReadWholeContainer(const std::string& path) {
    auto file = TDataFile::CreateLoad(path, kFuzzLoadLimit);
    try {
        (void)file->IsLoadOk();
    } catch (const datafile::EReadError&) {
        // A leading block whose string runs past it: the file reader reports
        // this as a file it cannot open, and reads no further.
        return;
    }
    for (int blocks = 0; blocks < kMaxBlocks && file->ReadBlock(); ++blocks) {
        Check(file->LastReadStatus() == TBlockReadStatus::Ok, "block read without status Ok");
        Check(file->BlockSize() > 0, "block read without payload");
        ReadValues(*file);
    }
    file->Close();
}

}  // namespace jov::fuzz
