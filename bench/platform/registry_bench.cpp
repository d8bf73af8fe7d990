// Loading a registry store of about 1.7 MB: 40,000 keys of one value each,
// and one key of 40,000 values. Both the bare load (read and parse) and the
// device tool's LoadSettings on that store (three key opens, each loading the
// file) are measured. Target: well under a second for each; the time must
// grow with the size of the store, not with its square.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/ucJovReg.h"
#include "platform/registry.h"

namespace {

namespace fs = std::filesystem;

constexpr int kEntries = 40000;

enum class Shape { ManyKeys, ManyValues };

std::string StoreText(Shape shape) {
    jov::platform::RegistryData data;
    for (int i = 0; i < kEntries; ++i) {
        const std::string number = std::to_string(i);
        if (shape == Shape::ManyKeys) {
            data.SetValue("Software\\Veltramox\\JOV\\" + number, "Name", std::string("x"));
        } else {
            data.SetValue("Software\\Veltramox\\JOV", "Name" + number, std::string("Value number " + number + " of many"));
        }
    }
    data.SetValue("Software\\Veltramox\\JOV", "FileDir", std::string("/tmp"));
    return data.Serialize();
}

// A scratch folder holding $XDG_CONFIG_HOME/Veltramox/registry.ini and the
// documents folder LoadSettings may create.
class StoreFolder {
public:
    explicit StoreFolder(Shape shape) {
        std::string pattern = (fs::temp_directory_path() / "jovbench.XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        root_ = pattern;
        fs::create_directories(root_ / "config/Veltramox");
        text_ = StoreText(shape);
        std::ofstream(store(), std::ios::binary) << text_;
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", (root_ / "documents").c_str(), 1);
    }
    ~StoreFolder() {
        std::error_code error;
        fs::remove_all(root_, error);
    }
    std::string store() const { return (root_ / "config/Veltramox/registry.ini").string(); }
    std::size_t bytes() const { return text_.size(); }

private:
    fs::path root_;
    std::string text_;
};

void BM_LoadStore(benchmark::State& state) {
    const StoreFolder folder(static_cast<Shape>(state.range(0)));
    const jov::platform::RegistryFile file(folder.store());
    for (auto _ : state) {
        const auto data = file.Load();
        benchmark::DoNotOptimize(data.FindValue("Software\\Veltramox\\JOV", "FileDir"));
    }
    state.counters["store_MB"] = static_cast<double>(folder.bytes()) / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * folder.bytes()));
}

void BM_LoadSettings(benchmark::State& state) {
    const StoreFolder folder(static_cast<Shape>(state.range(0)));
    for (auto _ : state) jov::common::LoadSettings("reader");
    if (jov::common::Settings.sRegFileDir != "/tmp") state.SkipWithError("FileDir not read from the store");
    state.counters["store_MB"] = static_cast<double>(folder.bytes()) / 1e6;
}

}  // namespace

BENCHMARK(BM_LoadStore)->ArgName("many_values")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSettings)->ArgName("many_values")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
