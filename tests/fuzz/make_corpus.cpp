// Writes the seed corpus of the fuzz targets: make_fuzz_corpus DIR writes
// DIR/<target>/<seed>. The seeds are small, well-formed inputs of each
// format and a few damaged ones, built with the test fixtures.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/uDataFileFormat.h"
#include "devicelink/ubPageInfo.h"
#include "tests/fixtures/ContainerFixtures.h"
#include "tests/fixtures/LoggerFileFixtures.h"

namespace {

using jov::fixtures::Bytes;
namespace fs = std::filesystem;

void WriteSeed(const fs::path& root, std::string_view target, std::string_view name,
               std::span<const std::uint8_t> bytes) {
    const fs::path folder = root / target;
    fs::create_directories(folder);
    jov::fixtures::WriteBytes((folder / name).string(), bytes);
}

void WriteTextSeed(const fs::path& root, std::string_view target, std::string_view name, std::string_view text) {
    WriteSeed(root, target, name,
              std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void WriteIniSeeds(const fs::path& root) {
    WriteTextSeed(root, "ini", "settings.ini",
                  "; device tool settings\n[Dashboard]\nLanguage=de\nComport = 'COM3'\n\n"
                  "[Window]\nLeft=10\nTop=$1F\nMaximized=1\n");
    WriteTextSeed(root, "ini", "bom-crlf.ini",
                  "\xEF\xBB\xBF[Export]\r\nSeparator=\";\"\r\nDecimal=,\r\n[export]\r\nSeparator=x\r\n");
    WriteTextSeed(root, "ini", "odd-lines.ini",
                  "key before any section=1\n[ spaced ]\nno value line\n=empty key\n"
                  "Key=first\nkey=second\n[Unclosed\nQuoted=\"half\n");
}

void WriteRegistrySeeds(const fs::path& root) {
    WriteTextSeed(root, "registry", "store.ini",
                  "[Software\\Veltramox\\JOV]\n\"FileDir\"=\"/home/me/Documents/JOV/data/\"\n"
                  "\"ComportSearch\"=dword:00000002\n@=\"default\"\n\n"
                  "[Software\\Veltramox\\Viewer\\Recent]\n\"File1\"=\"C:\\\\a \\\"b\\\"\\nc\\r\"\n");
    WriteTextSeed(root, "registry", "damaged.ini",
                  "; comment\n\"Orphan\"=\"outside any key\"\n[\\\\A\\\\\\B\\]\n\"x\"=dword:0000001\n"
                  "\"y\"=dword:FFFFFFFF\n\"open\"=\"no closing quote\n[Cut");
}

jov::fixtures::LoggerFileSpec SmallLoggerFile() {
    jov::fixtures::LoggerFileSpec spec;
    auto& temperature = spec.ChannelOfSource(jov::datafile::kSourceEnvironmentBase);
    temperature.Add(1000 * jov::fixtures::kTicksPerMs, 21.5f).Add(61000 * jov::fixtures::kTicksPerMs, 22.0f);
    spec.AddShockEvent(2000 * jov::fixtures::kTicksPerMs, 640, {{0.1f, 0.2f, 0.98f}, {0.3f, -1.5f, 2.0f}});
    spec.mission = jov::fixtures::DefaultMission();
    return spec;
}

void WriteDataFileSeeds(const fs::path& root) {
    using jov::fixtures::ContainerContent;
    using jov::fixtures::PayloadBuilder;
    const Bytes logger = jov::fixtures::LoggerDataContent(SmallLoggerFile());
    const Bytes headerOnly = ContainerContent().Header().bytes();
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
    WriteSeed(root, "datafile_container", "cut.j420", jov::fixtures::Truncated(loggerFile, loggerFile.size() / 2));
    WriteSeed(root, "datafile_container", "bad-checksum.j420", jov::fixtures::WithBadChecksum(loggerFile));
    WriteSeed(root, "datafile_container", "gzip.j420", jov::fixtures::CompressGzip(headerOnly));
}

// Operation bytes, then the page: see pageinfo_fuzz.cpp.
Bytes PageSeed(std::vector<std::uint8_t> ops, const Bytes& page) {
    Bytes seed{static_cast<std::uint8_t>(ops.size())};
    seed.insert(seed.end(), ops.begin(), ops.end());
    seed.insert(seed.end(), page.begin(), page.end());
    return seed;
}

void WritePageSeeds(const fs::path& root) {
    const std::vector<std::uint8_t> readAll = {0, 1, 2, 3, 4, 5, 0x85, 6, 0x1F, 0, 3};
    Bytes page(jov::devicelink::TPageInfo::kPageSize);
    for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<std::uint8_t>(i * 37);
    // Start page of a record: flags, kind 2, time, start page 0x0123.
    const Bytes header = {0x20, 0x02, 0x78, 0x56, 0x34, 0x12, 0x23, 0x01};
    std::copy(header.begin(), header.end(), page.begin());
    WriteSeed(root, "pageinfo", "start-page.bin", PageSeed(readAll, page));
    WriteSeed(root, "pageinfo", "erased-page.bin", PageSeed(readAll, Bytes(64, 0xFF)));
    WriteSeed(root, "pageinfo", "short-page.bin", PageSeed({0, 0, 0, 7, 3, 4}, Bytes{0x00, 0x01, 0x02}));
}

}  // namespace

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
    return 0;
}
