// Reading a recent-documents file of 100,000 documents (about 7 MB, well
// under the stores' 16 MiB limit), as the viewer does at start: the ini
// text parsed and every key of the two document sections read, then the
// viewer's own restore of its galleries from the file. Target: the restore
// well within 0.5 s; the time must grow with the size of the file, not with
// its square (looking a key up must not walk its section).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/inifile.h"
#include "viewer/uRecentDocuments.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDocuments = 100000;
constexpr int kFolders = 51;

// Keys from the highest index down, as the viewer writes them.
std::string RecentDocumentsText() {
    std::string documents = "[FullPath]\n";
    std::string pinned = "[Pinned]\n";
    for (int i = kDocuments - 1; i >= 0; --i) {
        const std::string key = std::to_string(i);
        documents += key + "=/home/operator/Documents/JOV/data/JOV420_421337_" + std::to_string(240101 + i % 28) +
                     "_" + std::to_string(100000 + i) + ".j420\n";
        pinned += key + "=" + (i % 7 == 0 ? "1" : "0") + "\n";
    }
    std::string folders = "[FolderFullPath]\n";
    std::string pinnedFolders = "[PinnedFolder]\n";
    for (int i = kFolders - 1; i >= 0; --i) {
        const std::string key = std::to_string(i);
        folders += key + "=/home/operator/Documents/JOV/data/run" + key + "\n";
        pinnedFolders += key + "=0\n";
    }
    return documents + "\n" + pinned + "\n" + folders + "\n" + pinnedFolders;
}

class RecentFile {
public:
    RecentFile() {
        std::string pattern = (fs::temp_directory_path() / "jovbench.XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        root_ = pattern;
        text_ = RecentDocumentsText();
        std::ofstream(name(), std::ios::binary) << text_;
    }
    ~RecentFile() {
        std::error_code error;
        fs::remove_all(root_, error);
    }
    RecentFile(const RecentFile&) = delete;
    RecentFile& operator=(const RecentFile&) = delete;
    std::string name() const { return (root_ / jov::viewer::RecentDocumentsFileName).string(); }
    std::size_t bytes() const { return text_.size(); }

private:
    fs::path root_;
    std::string text_;
};

void BM_ParseAndReadEveryKey(benchmark::State& state) {
    const RecentFile file;
    for (auto _ : state) {
        std::string text;
        jov::platform::ReadStore(file.name(), text);
        const auto ini = jov::platform::IniData::Parse(text);
        std::size_t found = 0;
        for (const auto& key : ini.KeyNames("FullPath")) {
            found += ini.ReadString("FullPath", key, "").size();
            found += ini.ReadString("Pinned", key, "0").size();
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["file_MB"] = static_cast<double>(file.bytes()) / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.bytes()));
}

void BM_ViewerRestoresRecentDocuments(benchmark::State& state) {
    const RecentFile file;
    for (auto _ : state) {
        jov::viewer::TFileList list;
        jov::viewer::TRecentDocuments recent(list);
        recent.RestoreFromFile(file.name());
        if (recent.Documents().Count() != static_cast<int>(jov::viewer::RecentGalleryLimit)) {
            state.SkipWithError("the gallery did not come back full");
        }
        benchmark::DoNotOptimize(recent.Documents().Item(0).Hint.size());
    }
    state.counters["file_MB"] = static_cast<double>(file.bytes()) / 1e6;
}

}  // namespace

BENCHMARK(BM_ParseAndReadEveryKey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerRestoresRecentDocuments)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
