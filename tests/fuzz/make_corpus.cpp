// Writes the seed corpus of the fuzz targets: make_fuzz_corpus DIR writes
// DIR/<target>/<seed>. The seeds are small, well-formed inputs of each
// format and a few damaged ones, built with the test fixtures.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <unistd.h>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/uDataFileFormat.h"
#include "devicelink/ubPageInfo.h"
#include "devicelink/ubTransfer.h"
#include "devicetool/udfJovxFile.h"
#include "platform/clock.h"
#include "tests/fixtures/ContainerFixtures.h"
#include "tests/fixtures/LoggerFileFixtures.h"
#include "tests/fixtures/pages/DecodeHarness.h"
#include "tests/fixtures/pages/PageBuilder.h"
#include "tests/fuzz/AnsweringPort.h"
#include "tests/fuzz/LinkCommands.h"
#include "tests/fuzz/LinkTransfer.h"
#include "tests/fuzz/OperationsChain.h"

namespace {

using jov::fixtures::Bytes;
namespace fs = std::filesystem;

// Each target has a folder of its own under root, made on first use: target "ini" and name
// "settings.ini" give root/ini/settings.ini.
void WriteSeed(const fs::path& root, std::string_view target, std::string_view name,
               std::span<const std::uint8_t> bytes) {
    const fs::path folder = root / target;
    fs::create_directories(folder);
    jov::fixtures::WriteBytes((folder / name).string(), bytes);
}

// The text goes out byte for byte, with no line end conversion, so the CRLF and LF seeds stay
// different.
void WriteTextSeed(const fs::path& root, std::string_view target, std::string_view name, std::string_view text) {
    WriteSeed(root, target, name,
              std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void WriteIniSeeds(const fs::path& root) {
    // Well-formed text with the variations a parser has to accept: a comment, a blank line, spaces
    // around the equals sign, a quoted value and a number with a $ prefix.
    WriteTextSeed(root, "ini", "settings.ini",
                  "; device tool settings\n[Dashboard]\nLanguage=de\nComport = 'COM3'\n\n"
                  "[Window]\nLeft=10\nTop=$1F\nMaximized=1\n");
    // Starts with a byte order mark, uses CRLF and repeats a section name in another case. The
    // bracket also ends the last hex escape; a hex digit in its place would be read as part of the
    // escape.
    WriteTextSeed(root, "ini", "bom-crlf.ini",
                  "\xEF\xBB\xBF[Export]\r\nSeparator=\";\"\r\nDecimal=,\r\n[export]\r\nSeparator=x\r\n");
    // Lines that break the usual shape: a key outside any section, a line without an equals sign,
    // an empty key, a key repeated in another case, and a section header and a quote left open.
    WriteTextSeed(root, "ini", "odd-lines.ini",
                  "key before any section=1\n[ spaced ]\nno value line\n=empty key\n"
                  "Key=first\nkey=second\n[Unclosed\nQuoted=\"half\n");
}

void WriteRegistrySeeds(const fs::path& root) {
    // The text is escaped twice, once for C++ and once for the store format. In the file, File1
    // therefore has doubled backslashes, backslash-quote pairs, and \n and \r as two characters
    // each, not as real line ends.
    WriteTextSeed(root, "registry", "store.ini",
                  "[Software\\Veltramox\\JOV]\n\"FileDir\"=\"/home/me/Documents/JOV/data/\"\n"
                  "\"ComportSearch\"=dword:00000002\n@=\"default\"\n\n"
                  "[Software\\Veltramox\\Viewer\\Recent]\n\"File1\"=\"C:\\\\a \\\"b\\\"\\nc\\r\"\n");
    // Damage of several kinds: a value before any key, a key path with stray backslashes, a dword
    // of seven digits instead of eight, a string without its closing quote and a key header that
    // ends with the text.
    WriteTextSeed(root, "registry", "damaged.ini",
                  "; comment\n\"Orphan\"=\"outside any key\"\n[\\\\A\\\\\\B\\]\n\"x\"=dword:0000001\n"
                  "\"y\"=dword:FFFFFFFF\n\"open\"=\"no closing quote\n[Cut");
}

jov::fixtures::LoggerFileSpec SmallLoggerFile() {
    jov::fixtures::LoggerFileSpec fileSpec;
    auto& temperature = fileSpec.ChannelOfSource(jov::datafile::kSourceEnvironmentBase);
    // Times are milliseconds scaled to ticks. The samples lie at 1 s and 61 s, and the shock event
    // below starts at 2 s, so it falls between them.
    temperature.Add(1000 * jov::fixtures::kTicksPerMs, 21.5f).Add(61000 * jov::fixtures::kTicksPerMs, 22.0f);
    fileSpec.AddShockEvent(2000 * jov::fixtures::kTicksPerMs, 640, {{0.1f, 0.2f, 0.98f}, {0.3f, -1.5f, 2.0f}});
    fileSpec.mission = jov::fixtures::DefaultMission();
    return fileSpec;
}

void WriteDataFileSeeds(const fs::path& root) {
    using jov::fixtures::ContainerContent;
    using jov::fixtures::PayloadBuilder;
    // The same three contents serve both targets: uncompressed here, because the blocks target
    // compresses its input itself, and as compressed files further down.
    const Bytes logger = jov::fixtures::LoggerDataContent(SmallLoggerFile());
    const Bytes headerOnly = ContainerContent().Header().bytes();
    // Valid up to its last item, a block header with no payload behind it. The single is given by
    // its bits because 0xFFFFFFFE is a NaN pattern, which no float literal can spell.
    const Bytes odd = ContainerContent()
                          .Header("QUARDELIX")
                          .Block(300, PayloadBuilder().Word(7).String("°C").Double(-0.25).SingleBits(0xFFFFFFFEu))
                          .BlockHeader(8, 12)
                          .bytes();

    // Decompressed content for the blocks target.
    WriteSeed(root, "datafile_blocks", "logger.bin", logger);
    WriteSeed(root, "datafile_blocks", "header.bin", headerOnly);
    WriteSeed(root, "datafile_blocks", "odd.bin", odd);

    // Whole files for the container target.
    const Bytes loggerFile = jov::fixtures::CompressZlib(logger);
    WriteSeed(root, "datafile_container", "logger.j420", loggerFile);
    WriteSeed(root, "datafile_container", "header.j420", jov::fixtures::CompressZlib(headerOnly));
    WriteSeed(root, "datafile_container", "odd.j420", jov::fixtures::CompressZlib(odd, 9));
    // Half of a good file, so the zlib stream stops before its end and its checksum is missing.
    WriteSeed(root, "datafile_container", "cut.j420", jov::fixtures::Truncated(loggerFile, loggerFile.size() / 2));
    WriteSeed(root, "datafile_container", "bad-checksum.j420", jov::fixtures::WithBadChecksum(loggerFile));
    // Gzip puts another header and trailer around deflate data than zlib does, so this is intact
    // data in a wrapper of another kind.
    WriteSeed(root, "datafile_container", "gzip.j420", jov::fixtures::CompressGzip(headerOnly));
}

// Operation bytes, then the page: see pageinfo_fuzz.cpp.
Bytes PageSeed(std::vector<std::uint8_t> ops, const Bytes& page) {
    // The braces make a vector of one byte that holds the count; parentheses would make a vector
    // of that many zero bytes. The count has to fit a byte, so ops may hold at most 255 entries.
    // The eleven of readAll give 0x0B, then the operations, then the page.
    Bytes seed{static_cast<std::uint8_t>(ops.size())};
    seed.insert(seed.end(), ops.begin(), ops.end());
    seed.insert(seed.end(), page.begin(), page.end());
    return seed;
}

void WritePageSeeds(const fs::path& root) {
    const std::vector<std::uint8_t> readAll = {0, 1, 2, 3, 4, 5, 0x85, 6, 0x1F, 0, 3};
    Bytes page(jov::devicelink::TPageInfo::kPageSize);
    // A filler whose neighbouring bytes differ. The product is cut to a byte, so byte 7 is 259 -
    // 256 = 3; as 37 is odd, the pattern repeats only after 256 bytes.
    for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<std::uint8_t>(i * 37);
    // Start page of a record: flags, kind 2, time, start page 0x0123.
    const Bytes header = {0x20, 0x02, 0x78, 0x56, 0x34, 0x12, 0x23, 0x01};
    // Replaces the first eight filler bytes. Numbers lie low byte first, so 78 56 34 12 is the
    // time 0x12345678 and 23 01 the start page.
    std::copy(header.begin(), header.end(), page.begin());
    WriteSeed(root, "pageinfo", "start-page.bin", PageSeed(readAll, page));
    WriteSeed(root, "pageinfo", "erased-page.bin", PageSeed(readAll, Bytes(64, 0xFF)));
    // Three bytes of page, fewer than the eight-byte header above, so reads run into the end of
    // the data early.
    WriteSeed(root, "pageinfo", "short-page.bin", PageSeed({0, 0, 0, 7, 3, 4}, Bytes{0x00, 0x01, 0x02}));
}

// Contents that try to make the reader's lists outgrow the file: rows that
// alternate one sample and an event break (the fuzzer can multiply them
// past the event bound), a channel named many times, and a second name list
// that would let old column positions feed from the new rows.
void WriteHostileReaderSeeds(const fs::path& root) {
    using jov::fixtures::ContainerContent;
    using jov::fixtures::PayloadBuilder;
    // The opening that the three seeds share, a header and a block with the creator's name. Each
    // call builds a new content, because the blocks added later must not pile up across seeds.
    const auto accepted = [] {
        ContainerContent content;
        content.Header().Block(1, PayloadBuilder().String("jov420_Dashboard.exe").Word(1).Word(0));
        return content;
    };
    PayloadBuilder alternating;
    for (int event = 0; event < 150; ++event) {
        // One pass writes two rows of a double and three singles, matching the three ACC names: a
        // sample (1.0, 0, 0), then the break pattern. At 20 bytes a row, 150 passes give 6000
        // bytes and 150 breaks.
        alternating.Double(0).SingleBits(0x3F800000u).SingleBits(0).SingleBits(0);
        alternating.Double(0).SingleBits(0xFFFFFFFEu).SingleBits(0xFFFFFFFFu).SingleBits(0xFFFFFFFFu);
    }
    ContainerContent events = accepted();
    events.Block(6, PayloadBuilder().String("ACC x").String("ACC y").String("ACC z")).Block(8, alternating);
    WriteSeed(root, "datafile_reader", "alternating-events.bin", events.bytes());

    PayloadBuilder names;
    for (int i = 0; i < 50; ++i) names.String("T");
    PayloadBuilder oneColumn;
    // A row is a time and one value, 12 bytes, so the 20 rows take 240 bytes. Times are fractions
    // of a day, one second apart, and 0x41A00000 is 20.0. Fifty names come before these rows in
    // the file, far more than the one value each row carries.
    for (int i = 0; i < 20; ++i) oneColumn.Double(i / 86400.0).SingleBits(0x41A00000u);
    ContainerContent repeated = accepted();
    repeated.Block(6, names).Block(8, oneColumn);
    WriteSeed(root, "datafile_reader", "channel-named-twice.bin", repeated.bytes());

    ContainerContent secondList = accepted();
    // The rows fit the second list, which has one name and so needs 12 bytes a row; the first list
    // with its two names would need 16. Columns kept from the first list would therefore read into
    // the next row.
    secondList.Block(6, PayloadBuilder().String("T").String("RH"))
        .Block(6, PayloadBuilder().String("L"))
        .Block(8, oneColumn);
    WriteSeed(root, "datafile_reader", "second-name-list.bin", secondList.bytes());
}

// Decompressed logger files for the reader target: the small file, one with
// several channels, alarm limits and two shock events, and a foreign one.
void WriteReaderSeeds(const fs::path& root) {
    using jov::fixtures::kTicksPerMs;
    WriteSeed(root, "datafile_reader", "logger.bin", jov::fixtures::LoggerDataContent(SmallLoggerFile()));

    jov::fixtures::LoggerFileSpec fileSpec;
    for (std::uint16_t source = 10; source < 14; ++source) {
        auto& channel = fileSpec.ChannelOfSource(source);
        // Five samples a minute apart, starting at 1 s. Adding the source number keeps the
        // channels apart: source 10 runs from 30 to 34, source 13 from 33 to 37.
        for (int i = 0; i < 5; ++i) channel.Add((1000 + 60000 * i) * kTicksPerMs, 20.0f + static_cast<float>(i + source));
    }
    fileSpec.AddShockEvent(2000 * kTicksPerMs, 640, {{0.1f, 0.2f, 0.98f}, {0.3f, -1.5f, 2.0f}, {-4.0f, 0.0f, 1.0f}});
    fileSpec.AddShockEvent(90000 * kTicksPerMs, 640, {{1.0f, 1.0f, 1.0f}});
    // The empty braces zero all 15 entries, so the 13 that are not set below stay off.
    std::array<jov::fixtures::FixtureAlarm, 15> alarms{};
    alarms[1] = {true, 1, 30.0f, 0.0f};
    alarms[2] = {true, 3, 20.0f, 80.0f};
    fileSpec.alarms = alarms;
    fileSpec.mission = jov::fixtures::DefaultMission();
    WriteSeed(root, "datafile_reader", "channels-alarms-events.bin", jov::fixtures::LoggerDataContent(fileSpec));

    // The small file again with another creator and no mission data; the channel and the shock
    // event stay, so only those two differences can change how it loads.
    jov::fixtures::LoggerFileSpec foreign = SmallLoggerFile();
    foreign.creator = "other.exe";
    foreign.mission.reset();
    WriteSeed(root, "datafile_reader", "foreign.bin", jov::fixtures::LoggerDataContent(foreign));
    WriteHostileReaderSeeds(root);
}

Bytes ImageOf(const std::vector<jov::fixtures::LoggerPage>& pages) { return jov::fixtures::MemoryImage(pages); }

// A record of environment and shock pages of both sensors, with an
// ADXL372 event that has words before its first triple and triples across
// pages.
jov::fixtures::RecordBuilder SeedRecord(std::uint16_t firstPage = 0) {
    using namespace jov::fixtures;
    DecodeHarness harness;
    EnvironmentPage environment;
    environment.header.time = 700000000;
    // Bits 0 to 3 are set, one for each of the four values in a record below; the mask and the
    // number of values have to change together.
    environment.mask = 0x000F;
    for (int i = 0; i < 4; ++i) {
        // The physical values are turned into raw ones through the harness's model, so decoding
        // with a matching model gives back about 21.5 for channel 1.
        environment.records.push_back({60, static_cast<std::uint16_t>(i),
                                       {EnvironmentRaw(harness.model(), 0, 3.6), EnvironmentRaw(harness.model(), 1, 21.5),
                                        EnvironmentRaw(harness.model(), 2, 45.0), EnvironmentRaw(harness.model(), 3, 1013.0)}});
    }
    ShockEvent adxl345;
    adxl345.time = 700000100;
    adxl345.adxl345 = true;
    ShockEvent adxl372;
    adxl372.time = 700000200;
    adxl372.rate = ADXL372Rate::Hz3200;
    for (int i = 0; i < 60; ++i) {
        // Runs from 0 to 1.8 in steps of 0.2 and starts over every ten samples, so the 60 samples
        // hold six equal waves.
        const double v = 0.2 * (i % 10);
        adxl345.samples.push_back({v, -v, 1.0});
        adxl372.samples.push_back({-v, 0.4, 1.0 + v});
    }
    adxl372.leadingWords = {0x0102, 0x0304};
    // Makes triples split at a page end: neither 100 words nor the 98 left after the two leading
    // ones divide by three. 98 words are 32 whole triples and two words of the next.
    adxl372.wordsPerPage = 100;
    RecordBuilder record(firstPage);
    record.environment(environment).shockEvent(adxl345).shockEvent(adxl372).environment(environment);
    return record;
}

// Pages for the page decoder: the seed record, and erased, empty and cut
// pages around an ADXL372 event.
void WritePageDecoderSeeds(const fs::path& root) {
    using namespace jov::fixtures;
    const RecordBuilder record = SeedRecord();
    WriteSeed(root, "pagedecoder", "record.bin", ImageOf(record.pages()));

    LoggerPage erased;
    erased.fill(kPageFlagsErased);
    LoggerPage empty = record.pages().front();
    empty[10] = 0xFF;  // no records on this environment page
    empty[11] = 0xFF;
    RecordBuilder odd(3);
    odd.page(empty).page(erased);
    // Starts at 2 because the empty and the erased page take the places of the record's first two
    // pages.
    for (std::size_t i = 2; i < record.pages().size(); ++i) odd.page(record.pages()[i]);
    Bytes image = ImageOf(odd.pages());
    image.resize(image.size() - 100);  // the last page cut short
    WriteSeed(root, "pagedecoder", "odd.bin", image);
}

// One seed per call of the command set: the call's selector byte, then the
// replies the simulated logger gives it.
void WriteLinkSeeds(const fs::path& root) {
    const auto& calls = jov::fuzz::LinkCalls();
    for (std::size_t i = 0; i < calls.size(); ++i) {
        // The selector byte is the call's index. link_fuzz takes the low seven bits modulo the
        // number of calls, so byte 3 picks call 3 again, and a clear bit 7 means no fast start, as
        // in the transfer below.
        Bytes seed{static_cast<std::uint8_t>(i)};
        jov::platform::FakeClock clock;
        auto state = std::make_shared<jov::testsim::SimState>();
        const auto opener = [&seed, state](const std::string&, int, std::uint8_t) -> jov::devicelink::TComHandle {
            // The port gets the seed by reference to add its replies behind the selector byte, so
            // the seed has to outlive the transfer. The state is shared, so a port opened again
            // meets the same simulated logger.
            return std::make_unique<jov::fuzz::AnsweringPort>(state, seed);
        };
        jov::fuzz::LinkTransfer transfer(opener, clock, calls[i].run, false);
        try {
            transfer.Run();
        } catch (const std::exception& error) {
            // A failed call is only reported; the replies collected up to then are still written
            // as its seed.
            std::fprintf(stderr, "link seed %s: %s\n", calls[i].name, error.what());
        }
        std::string name = calls[i].name;
        std::replace(name.begin(), name.end(), ' ', '-');
        WriteSeed(root, "link", name + ".bin", seed);
    }
}

// The replies of the readout chain from a logger holding the seed record,
// once whole and once with the record cut after its first pages.
void WriteOperationsSeeds(const fs::path& root) {
    const auto pages = SeedRecord().pages();
    for (const std::size_t count : {pages.size(), std::size_t{2}}) {
        auto state = std::make_shared<jov::testsim::SimState>();
        state->version = 0x0103;
        state->versionPC = 0x0102;
        for (int ch = 0; ch < 4; ++ch) state->device.gain[static_cast<std::size_t>(ch)] = 1.0f / 64;
        const std::vector<jov::fixtures::LoggerPage> record(pages.begin(), pages.begin() + static_cast<std::ptrdiff_t>(count));
        state->device.flash = jov::fixtures::MemoryImage(record);
        // Page numbers start at 0, so the last page of a two-page record is 1. It has to match the
        // image, which holds exactly count pages.
        state->device.recPage = static_cast<std::uint16_t>(count - 1);
        Bytes seed;
        // Every port the chain opens adds to the same seed, so the replies of all steps stand in
        // it in the order they were given. Unlike a link seed it has no selector byte, since the
        // chain of steps is fixed.
        const auto opener = [&seed, state](const std::string&, int, std::uint8_t) -> jov::devicelink::TComHandle {
            return std::make_unique<jov::fuzz::AnsweringPort>(state, seed);
        };
        for (const auto& outcome : jov::fuzz::RunReadoutChain(opener)) {
            // A failed step ends the chain, so the seed then holds the replies up to that point
            // and is written all the same.
            if (outcome.kind != jov::devicelink::THREAD_DONE) {
                std::fprintf(stderr, "operations seed: operation %d failed (%d): %s\n", outcome.operation,
                             static_cast<int>(outcome.code), outcome.errorText.c_str());
            }
        }
        WriteSeed(root, "operations", "record-" + std::to_string(count) + "-pages.bin", seed);
    }
}

// A block file kind for the seeds.
class SeedBlockFile final : public jov::devicetool::TJovxFile {
public:
    void fillFileHeader(jov::devicetool::TFileHeader& header) const override { header.nType = 9; }
    std::string updateFileExt(const std::string& filename) const override { return filename; }
    // Writes nothing, because WriteBlockFileSeeds puts the blocks together itself.
    bool writeInfo(const jov::devicelink::TBaseJov&, int) override { return false; }
};

// Block files: a .jov2 export with a few rows, and a file of several blocks
// holding every kind of value.
void WriteBlockFileSeeds(const fs::path& root) {
    // The writers work on files, so the seeds are made on disk and read back. The process id keeps
    // runs at the same time out of each other's folder.
    const fs::path scratch = fs::temp_directory_path() / ("jov-fuzz-seeds-" + std::to_string(getpid()));
    fs::create_directories(scratch);

    jov::devicetool::TJov2File jov2;
    jov::devicelink::TJOV420 model;
    jov2.createFile((scratch / "export.jov2").string());
    jov2.writeInfo(model, 1);
    for (int i = 0; i < 4; ++i) jov2.addData(i * 0.5, 20.0 + i);
    jov2.closeFile();
    // Read only after closeFile, when the file is complete, and by the name the object reports,
    // since updateFileExt lets a file kind change the name it was given.
    WriteSeed(root, "zqvk", "export.jov2", jov::fixtures::ReadBytes(jov2.FileName()));

    SeedBlockFile blocks;
    blocks.createFile((scratch / "blocks.blk").string());
    // Each block is begun with newBlock, filled by the writeMem calls and added to the file by
    // appendBlock; the order of the values is their order in the block.
    blocks.newBlock(1, false, false);
    blocks.writeMemString("Transport °C");
    blocks.writeMemWord(7);
    blocks.writeMemDouble(-0.25);
    blocks.appendBlock();
    blocks.newBlock(2, false, true);
    blocks.writeMemInt64(-5);
    blocks.writeMemLongint(123456);
    blocks.writeMemSmallint(-2);
    blocks.writeMemSingle(1.5f);
    blocks.writeMemExtended(3.25);
    blocks.appendBlock();
    // A block without values under the highest 16-bit number, so a reader meets an empty payload
    // too.
    blocks.newBlock(0xFFFF, true, false);
    blocks.appendBlock();
    blocks.closeFile();
    WriteSeed(root, "zqvk", "blocks.blk", jov::fixtures::ReadBytes(blocks.FileName()));
    // Comes last, because both files must have been read back by now.
    fs::remove_all(scratch);
}

}  // namespace

// Takes exactly one argument and returns 2 otherwise. The writers share no state, so their order
// is free. Link calls and readout steps that fail are printed to stderr but leave the exit code at
// 0.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_corpus DIR\n");
        return 2;
    }
    const fs::path root = argv[1];
    WriteIniSeeds(root);
    WriteRegistrySeeds(root);
    WriteDataFileSeeds(root);
    WritePageSeeds(root);
    WriteReaderSeeds(root);
    WritePageDecoderSeeds(root);
    WriteLinkSeeds(root);
    WriteOperationsSeeds(root);
    WriteBlockFileSeeds(root);
    return 0;
}
