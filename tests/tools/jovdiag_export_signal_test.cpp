// jovdiag export killed by SIGTERM in the middle of its work: every file it
// leaves is a complete export under its final name, and nothing of its own
// (a hidden temporary name, a sheet's scratch file) stays beside them. The
// moment is exact: with JOVDIAG_STOP_AT_PROGRESS the program stops itself
// while files are being written, and is killed from that state.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fixtures/ExportFixtureFiles.h"
#include "tests/fixtures/ProgramRunner.h"

namespace {

using namespace jov;
namespace fs = std::filesystem;

class Folder {
public:
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "jov-export-signal.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~Folder() {
        std::error_code error;
        fs::remove_all(path_, error);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

std::string FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A workbook is a zip file: complete when it ends with the end record of its
// central directory (22 bytes, no comment).
bool CompleteWorkbook(const std::string& bytes) {
    return bytes.size() >= 22 && bytes.compare(bytes.size() - 22, 4, "PK\x05\x06") == 0;
}

// An event file: the header line, then whole lines.
bool CompleteEventFile(const std::string& bytes) {
    return bytes.starts_with("\"Time (msec)\",") && bytes.ends_with(",\r\n");
}

TEST(JovdiagExportSignal, SigtermInTheMiddleLeavesOnlyCompleteFiles) {
    // qemu-user does not hand a stopped, continued guest its SIGTERM through
    // the signal descriptor the way a kernel does: the program can sleep in
    // the emulator for good. The native builds run this check.
    if (std::string(JOV_TEST_EMULATOR).size() > 0) {
        GTEST_SKIP() << "signals are not emulated faithfully under " << JOV_TEST_EMULATOR;
    }
    struct Case {
        const char* kind;
        const char* stopAt;  // progress position: sheets begun, or files of the first folder
    };
    const Case cases[] = {{"xlsx", "900"}, {"csv", "300"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Folder folder;
        const std::string file = folder.path() + "/many.j420";
        ASSERT_TRUE(fixtures::WriteExportFixture("many", file, 1500));
        const std::string out = folder.path() + "/out";
        fs::create_directory(out);
        const int pid = fixtures::StartJovdiagSilently({"export", file, std::string("--") + c.kind, out},
                                                       {std::string("JOVDIAG_STOP_AT_PROGRESS=") + c.stopAt});
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
        ASSERT_TRUE(WIFSTOPPED(status)) << "the export never reached the position; exit status " << status;
        ::kill(pid, SIGTERM);
        ::kill(pid, SIGCONT);
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGTERM);

        std::size_t files = 0;
        for (const auto& entry : fs::recursive_directory_iterator(out)) {
            const std::string name = entry.path().filename().string();
            SCOPED_TRACE(entry.path().string());
            EXPECT_NE(name.front(), '.') << "a hidden temporary name";
            if (entry.is_directory()) continue;
            ASSERT_TRUE(entry.is_regular_file());
            ++files;
            const std::string bytes = FileBytes(entry.path());
            if (std::string(c.kind) == "xlsx") {
                EXPECT_TRUE(entry.path().extension() == ".xlsx" && CompleteWorkbook(bytes)) << bytes.size() << " bytes";
            } else {
                EXPECT_TRUE(entry.path().extension() == ".csv" && CompleteEventFile(bytes)) << bytes.size() << " bytes";
            }
        }
        if (std::string(c.kind) == "xlsx") {
            // The small workbooks are done by then; "all" is still being written.
            EXPECT_GT(files, 0u) << "files written before the signal stay";
            EXPECT_FALSE(fs::exists(out + "/all/Mission-4711-2024-05-06-07-08-09.xlsx"));
        }
    }
}

}  // namespace
