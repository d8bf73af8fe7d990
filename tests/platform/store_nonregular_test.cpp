// The settings stores never read, and never wait on, a store path that is
// not a regular file: a FIFO (an open for reading would wait for a writer),
// a device (/dev/zero would never end), a folder, or a link to one of them.
// Such a store reads as empty, at once, and stays what it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include "platform/inifile.h"
#include "platform/registry.h"
#include "platform/regularfile.h"
#include "tests/platform/ScratchFolder.h"

namespace {

using namespace jov::platform;
namespace fs = std::filesystem;

// Runs `read` and fails when it does not return within seconds; a read that
// waits on a FIFO is then released by opening the FIFO for writing.
template <typename Read>
void ExpectPrompt(const std::string& fifo, Read read) {
    auto done = std::async(std::launch::async, read);
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) {
        done.get();
        return;
    }
    ADD_FAILURE() << "the read waited on the store";
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    done.get();
}

TEST(StoreNotARegularFile, IsReadAsEmptyAtOnceAndLeftAsItIs) {
    jov::testing::ScratchFolder folder;
    const std::string fifo = folder / "fifo.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(fifo, folder / "link.ini");
    fs::create_directory(folder / "folder.ini");
    for (const std::string& path : {fifo, folder / "link.ini", folder / "folder.ini", std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        struct stat before {};
        ASSERT_EQ(::lstat(path.c_str(), &before), 0);
        ExpectPrompt(fifo, [&] {
            std::string contents = "untouched";
            EXPECT_FALSE(ReadWholeFile(path, contents));
            EXPECT_EQ(contents, "untouched");
            TIniFile ini(path);
            EXPECT_EQ(ini.ReadString("Dashboard", "Language", "de"), "de");
            EXPECT_EQ(RegistryFile(path).Load().Serialize(), RegistryData().Serialize());
        });
        struct stat after {};
        ASSERT_EQ(::lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
}

TEST(StoreNotARegularFile, OpenRegularFileForReadingNamesWhatItFound) {
    jov::testing::ScratchFolder folder;
    const std::string fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(folder / "plain") << "x";
    struct Case {
        std::string path;
        bool opens;
        std::string_view type;
        int error;
    };
    const Case cases[] = {
        {folder / "plain", true, "regular file", 0},
        {fifo, false, "FIFO", 0},
        {folder.path(), false, "directory", 0},
        {"/dev/null", false, "character device", 0},
        {folder / "absent", false, "", ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const TRegularFileOpen opened = OpenRegularFileForReading(c.path);
        EXPECT_EQ(opened.fd >= 0, c.opens);
        EXPECT_EQ(opened.error, c.error);
        if (!c.type.empty()) {
            EXPECT_EQ(FileTypeName(opened.type), c.type);
        }
        if (opened.fd >= 0) {
            EXPECT_EQ(::fcntl(opened.fd, F_GETFL) & O_NONBLOCK, 0) << "an ordinary blocking descriptor";
            EXPECT_NE(::fcntl(opened.fd, F_GETFD) & FD_CLOEXEC, 0);
            ::close(opened.fd);
        }
    }
}

}  // namespace
