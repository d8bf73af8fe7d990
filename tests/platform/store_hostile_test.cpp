// The settings stores (registry.ini and ini files) against what a hostile
// or broken environment puts in their place, and against many processes
// writing at once. Every row checks the write's result and that nothing but
// the store itself changed: other files byte for byte, modes, no leftovers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/inifile.h"
#include "platform/registry.h"
#include "platform/storeupdate.h"
#include "tests/platform/FolderSnapshot.h"
#include "tests/platform/ScratchFolder.h"

using jov::platform::RegistryData;
using jov::platform::RegistryFile;
using jov::platform::TIniFile;
using jov::platform::TRegistry;
using jov::testing::FolderSnapshot;
using jov::testing::ReadFileText;
using jov::testing::ScratchFolder;
using jov::testing::SnapshotDifferences;
using jov::testing::SnapshotFolder;

namespace {

enum class StoreKind { Registry, Ini };

const char* KindName(StoreKind kind) { return kind == StoreKind::Registry ? "registry" : "ini"; }

// The store's file inside the scratch folder, and the text it starts with.
std::string StoreName(StoreKind kind) { return kind == StoreKind::Registry ? "registry.ini" : "settings.ini"; }
// The store's lock file: registry.ini.lock, or the hidden one beside an ini file.
std::string LockName(StoreKind kind) {
    return kind == StoreKind::Registry ? "registry.ini.lock" : ".settings.ini.lock";
}
std::string StoreText(StoreKind kind) {
    return kind == StoreKind::Registry ? "[K]\n\"Old\"=\"kept\"\n" : "[s]\nOld=kept\n";
}

// One write of the value New, as the programs write: true when it reported
// success.
bool WriteNewValue(StoreKind kind, const std::string& store) {
    if (kind == StoreKind::Registry) {
        TRegistry reg(store);
        return reg.OpenKey("K", true) && reg.WriteString("New", "value");
    }
    TIniFile ini(store);
    return ini.WriteString("s", "New", "value");
}

std::string ReadValue(StoreKind kind, const std::string& store, const std::string& name) {
    if (kind == StoreKind::Registry) {
        const RegistryData data = RegistryFile(store).Load();
        const auto* value = data.FindValue("K", name);
        const auto* text = value == nullptr ? nullptr : std::get_if<std::string>(value);
        return text == nullptr ? "<missing>" : *text;
    }
    return TIniFile(store).ReadString("s", name, "<missing>");
}

void MakeLink(const std::string& target, const std::string& link) { ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0); }

void MakeFile(const std::string& name, const std::string& text, mode_t mode) {
    std::ofstream(name, std::ios::binary) << text;
    ASSERT_EQ(chmod(name.c_str(), mode), 0);
}

struct HostileStoreRow {
    const char* name;
    // Puts the hostile thing in place of (or beside) the store.
    std::function<void(const ScratchFolder&, StoreKind)> prepare;
    bool written;                // the write succeeds
    bool oldValueKept = true;    // (when written) the old file's value survives
    unsigned registryMode = 0;   // (when written) the store's mode afterwards
    unsigned iniMode = 0;
    bool badLock = false;        // the row puts something bad in the lock file's place
    bool needsNonRoot = false;   // root reads files without read permission
};

std::vector<HostileStoreRow> HostileStoreRows() {
    auto store = [](const ScratchFolder& scratch, StoreKind kind) { return scratch / StoreName(kind); };
    auto plainStore = [store](mode_t mode) {
        return [store, mode](const ScratchFolder& scratch, StoreKind kind) {
            MakeFile(store(scratch, kind), StoreText(kind), mode);
        };
    };
    return {
        {"a plain store", plainStore(0644), true, true, 0600, 0644},
        {"group-readable store", plainStore(0640), true, true, 0600, 0640},
        {"setuid, setgid and sticky bits on the store", plainStore(07755), true, true, 0600, 0755},
        {"store over the 16 MiB read limit",
         [store](const ScratchFolder& scratch, StoreKind kind) {
             const std::string name = store(scratch, kind);
             MakeFile(name, StoreText(kind), 0644);
             ASSERT_EQ(truncate(name.c_str(), (16 << 20) + 1), 0);
         },
         false},
        {"store without read permission", plainStore(0200), false, true, 0, 0, false, true},
        {"a folder in place of the store",
         [store](const ScratchFolder& scratch, StoreKind kind) {
             std::filesystem::create_directory(store(scratch, kind));
             scratch.write(StoreName(kind) + "/inside", "untouched");
         },
         false},
        {"store is a dangling symbolic link",
         [store](const ScratchFolder& scratch, StoreKind kind) {
             MakeLink(scratch / "nowhere/settings", store(scratch, kind));
         },
         false},
        {"store is a link to itself",
         [store](const ScratchFolder& scratch, StoreKind kind) { MakeLink(store(scratch, kind), store(scratch, kind)); },
         false},
        // A store that is a link is neither read nor written: following it
        // would copy another file into a store of the store's own mode.
        // The file it points to keeps its bytes and its mode, the link stays.
        {"store is a link to a setuid program",
         [store](const ScratchFolder& scratch, StoreKind kind) {
             std::filesystem::create_directory(scratch / "bin");
             MakeFile(scratch / "bin/tool", std::string("\x7F" "ELF\x02\x01\x01", 7), 04755);
             MakeLink(scratch / "bin/tool", store(scratch, kind));
         },
         false},
        {"store is a link to a private file",
         [store](const ScratchFolder& scratch, StoreKind kind) {
             MakeFile(scratch / "private", StoreText(kind) + "; secret\n", 0600);
             MakeLink(scratch / "private", store(scratch, kind));
         },
         false},
        {"store is a link to a store of ours",
         [store](const ScratchFolder& scratch, StoreKind kind) {
             std::filesystem::create_directory(scratch / "dotfiles");
             MakeFile(scratch / "dotfiles/store", StoreText(kind), 0644);
             MakeLink(scratch / "dotfiles/store", store(scratch, kind));
         },
         false},
        {"lock file is a dangling symbolic link",
         [store](const ScratchFolder& scratch, StoreKind kind) {
             MakeFile(store(scratch, kind), StoreText(kind), 0600);
             MakeLink(scratch / "created-through-the-link", scratch / LockName(kind));
         },
         false, true, 0, 0, true},
        {"lock file is a link to another file",
         [store](const ScratchFolder& scratch, StoreKind kind) {
             MakeFile(store(scratch, kind), StoreText(kind), 0600);
             MakeFile(scratch / "precious", "must not be truncated", 0644);
             MakeLink(scratch / "precious", scratch / LockName(kind));
         },
         false, true, 0, 0, true},
        {"lock file is a folder",
         [store](const ScratchFolder& scratch, StoreKind kind) {
             MakeFile(store(scratch, kind), StoreText(kind), 0600);
             std::filesystem::create_directory(scratch / LockName(kind));
         },
         false, true, 0, 0, true},
    };
}

}  // namespace

TEST(SettingsStores, HostileStoresAreNeverWrittenThroughOrWiped) {
    for (const StoreKind kind : {StoreKind::Registry, StoreKind::Ini}) {
        for (const auto& row : HostileStoreRows()) {
            SCOPED_TRACE(std::string(KindName(kind)) + ": " + row.name);
            if (row.needsNonRoot && geteuid() == 0) continue;
            ScratchFolder scratch;
            const std::string store = scratch / StoreName(kind);
            // The lock file is part of the store: it exists from the first
            // write on.
            if (!row.badLock) MakeFile(scratch / LockName(kind), "", 0600);
            row.prepare(scratch, kind);
            const FolderSnapshot before = SnapshotFolder(scratch.path());

            EXPECT_EQ(WriteNewValue(kind, store), row.written);

            FolderSnapshot after = SnapshotFolder(scratch.path());
            if (row.written) {
                const std::string relative = StoreName(kind);
                ASSERT_TRUE(after.contains(relative));
                EXPECT_EQ(after[relative].type, 'f');
                EXPECT_EQ(after[relative].mode, kind == StoreKind::Registry ? row.registryMode : row.iniMode);
                EXPECT_EQ(ReadValue(kind, store, "New"), "value");
                EXPECT_EQ(ReadValue(kind, store, "Old"), row.oldValueKept ? "kept" : "<missing>");
                // Beside the store itself nothing changed.
                after[relative] = before.contains(relative) ? before.at(relative) : after[relative];
                if (!before.contains(relative)) after.erase(relative);
            }
            EXPECT_EQ(SnapshotDifferences(before, after), "");
            // A store that is not written is not read either: it reads as
            // absent (the lock rows keep a good store beside a bad lock).
            if (!row.written && !row.badLock) {
                EXPECT_EQ(ReadValue(kind, store, "Old"), "<missing>");
            }
        }
    }
}

// A store read as empty because it could not be read must not be saved as
// "empty plus one value": every other setting would be gone.
TEST(SettingsStores, AStoreThatCouldNotBeReadKeepsEverySetting) {
    ScratchFolder scratch;
    std::string text = "[Software\\Veltramox\\JOV]\n\"FileDir\"=\"/data\"\n";
    text.resize((16u << 20) + 100, '\n');
    const std::string store = scratch.write("registry.ini", text);
    TRegistry reg(store);
    EXPECT_FALSE(reg.OpenKeyReadOnly("Software\\Veltramox\\JOV"));  // reads as empty
    EXPECT_FALSE(reg.OpenKey("Software\\Veltramox\\JOV\\reader", true));
    EXPECT_FALSE(RegistryFile(store).Update([](RegistryData& data) { data.SetValue("K", "v", std::uint32_t{1}); }));
    EXPECT_EQ(ReadFileText(store), text);
}

namespace {

// Runs body(i) in `count` child processes that start together; true when
// every child exited with 0.
bool RunInProcesses(int count, const std::function<bool(int)>& body) {
    int gate[2];
    if (pipe(gate) != 0) return false;
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            close(gate[1]);
            char byte = 0;
            [[maybe_unused]] const ssize_t ignored = read(gate[0], &byte, 1);  // returns when the gate closes
            _exit(body(i) ? 0 : 1);
        }
        if (pid > 0) children.push_back(pid);
    }
    close(gate[0]);
    close(gate[1]);  // opens the gate: every child starts now
    bool allDone = static_cast<int>(children.size()) == count;
    for (const pid_t child : children) {
        int status = 0;
        allDone = waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 && allDone;
    }
    return allDone;
}

}  // namespace

TEST(SettingsStores, ManyProcessesWritingOneKeyEachLoseNone) {
    constexpr int kProcesses = 50;
    for (const StoreKind kind : {StoreKind::Registry, StoreKind::Ini}) {
        SCOPED_TRACE(KindName(kind));
        ScratchFolder scratch;
        const std::string store = scratch / StoreName(kind);
        ASSERT_TRUE(RunInProcesses(kProcesses, [&](int i) {
            const std::string name = "key" + std::to_string(i);
            if (kind == StoreKind::Ini) return TIniFile(store).WriteString("s", name, std::to_string(i));
            TRegistry reg(store);
            return reg.OpenKey("K", true) && reg.WriteString(name, std::to_string(i));
        }));
        for (int i = 0; i < kProcesses; ++i) {
            EXPECT_EQ(ReadValue(kind, store, "key" + std::to_string(i)), std::to_string(i)) << i;
        }
        // Only the store and its lock file are left.
        const FolderSnapshot after = SnapshotFolder(scratch.path());
        EXPECT_EQ(after.size(), 2u);
        EXPECT_TRUE(after.contains(LockName(kind)));
    }
}

TEST(TIniFile, AnObjectCreatedEarlierKeepsWhatAnotherProcessWroteLater) {
    ScratchFolder scratch;
    const std::string name = scratch.write("layout.ini", "[a]\nfirst=1\n");
    TIniFile early(name);
    ASSERT_TRUE(RunInProcesses(1, [&](int) {
        TIniFile other(name);
        return other.WriteString("a", "later", "2") && other.WriteString("b", "section", "3") &&
               other.DeleteKey("a", "first");
    }));
    ASSERT_TRUE(early.WriteString("a", "mine", "4"));
    EXPECT_EQ(ReadFileText(name), "[a]\nlater=2\nmine=4\n\n[b]\nsection=3\n");
    // After its save the object sees the file as it is now.
    EXPECT_EQ(early.ReadString("b", "section", ""), "3");
    EXPECT_EQ(early.ReadString("a", "first", "gone"), "gone");

    // A re-read alone also shows what others wrote.
    TIniFile reader(name);
    ASSERT_TRUE(TIniFile(name).WriteString("c", "k", "5"));
    EXPECT_EQ(reader.ReadString("c", "k", ""), "");
    EXPECT_TRUE(reader.UpdateFile());
    EXPECT_EQ(reader.ReadString("c", "k", ""), "5");
}

namespace {

using namespace std::chrono_literals;
using jov::platform::Clock;
using jov::platform::FakeClock;
using jov::platform::IniData;
using jov::platform::StoreLock;
using jov::platform::UpdateIniFile;

// An open descriptor locked as another program would hold it; -1 when the
// path cannot be opened or locked.
class HeldLock {
public:
    explicit HeldLock(const std::string& path, int flags = O_RDONLY) : fd_(open(path.c_str(), flags | O_CLOEXEC, 0600)) {
        if (fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) != 0) release();
    }
    ~HeldLock() { release(); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    bool held() const { return fd_ >= 0; }
    void release() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// A fake clock that lets the holder go once the waiter has slept `after`.
class ReleasingClock final : public Clock {
public:
    ReleasingClock(HeldLock& lock, Clock::Duration after) : lock_(lock), after_(after) {}
    TimePoint steadyNow() override { return clock_.steadyNow(); }
    jov::platform::TDateTime localNow() override { return clock_.localNow(); }
    void sleepFor(Duration duration) override {
        clock_.sleepFor(duration);
        if (clock_.totalSlept() >= after_) lock_.release();
    }
    Duration totalSlept() const { return clock_.totalSlept(); }

private:
    FakeClock clock_;
    HeldLock& lock_;
    Clock::Duration after_;
};

bool WriteNewIniValue(const std::string& store, Clock& clock, std::string& problem) {
    return UpdateIniFile(store, [](IniData& ini) { ini.WriteString("s", "New", "value"); }, nullptr, &problem,
                         {&clock});
}

}  // namespace

// Any user may open a folder that everyone can read and lock it; that must
// hold no save. The lock the stores take is a file only their owner can
// open.
TEST(SettingsStores, AnotherUsersLockOnTheFolderHoldsNoSave) {
    ScratchFolder scratch;
    const std::string store = scratch.write("settings.ini", "[s]\nOld=kept\n");
    const HeldLock folder(scratch.path());
    ASSERT_TRUE(folder.held());
    FakeClock clock;
    std::string problem = "unset";
    EXPECT_TRUE(WriteNewIniValue(store, clock, problem));
    EXPECT_EQ(problem, "");
    EXPECT_EQ(clock.totalSlept(), Clock::Duration::zero());
    EXPECT_EQ(ReadValue(StoreKind::Ini, store, "New"), "value");
    const FolderSnapshot after = SnapshotFolder(scratch.path());
    ASSERT_TRUE(after.contains(".settings.ini.lock"));
    EXPECT_EQ(after.at(".settings.ini.lock").mode, 0600u);
    EXPECT_EQ(StoreLock::LockFileOf(store), scratch / ".settings.ini.lock");
}

// Another holder of the store's lock (a copy of the program that hangs) is
// waited for a few seconds: a save goes through once it lets go, and fails
// with the reason when it does not, the store untouched.
TEST(SettingsStores, AHeldLockIsWaitedForAFewSecondsThenTheSaveSaysWhy) {
    const struct {
        const char* name;
        Clock::Duration releasedAfter;
        bool written;
    } rows[] = {
        {"let go after a second", 1s, true},
        {"let go just in time", 5s, true},
        {"never let go", 1h, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ScratchFolder scratch;
        const std::string store = scratch.write("settings.ini", "[s]\nOld=kept\n");
        HeldLock other(StoreLock::LockFileOf(store), O_RDWR | O_CREAT);
        ASSERT_TRUE(other.held());
        ReleasingClock clock(other, row.releasedAfter);
        std::string problem;
        EXPECT_EQ(WriteNewIniValue(store, clock, problem), row.written);
        EXPECT_EQ(ReadValue(StoreKind::Ini, store, "New"), row.written ? "value" : "<missing>");
        EXPECT_EQ(ReadValue(StoreKind::Ini, store, "Old"), "kept");
        if (row.written) {
            EXPECT_EQ(problem, "");
            EXPECT_GE(clock.totalSlept(), row.releasedAfter);
            EXPECT_LT(clock.totalSlept(), row.releasedAfter + 100ms);
        } else {
            EXPECT_GE(clock.totalSlept(), 5s);
            EXPECT_LT(clock.totalSlept(), 5s + 100ms);
            EXPECT_NE(problem.find("another program kept its lock file " + StoreLock::LockFileOf(store) +
                                   " locked for more than 5 s"),
                      std::string::npos)
                << problem;
        }
    }
}

// A lock file that another user made (in a folder others may write to) is
// never used: they could hold it. The save fails at once and says why.
TEST(SettingsStores, ALockFileOfAnotherUserIsRefusedAtOnce) {
    if (geteuid() != 0) GTEST_SKIP() << "making a file of another user needs root";
    for (const StoreKind kind : {StoreKind::Registry, StoreKind::Ini}) {
        SCOPED_TRACE(KindName(kind));
        ScratchFolder scratch;
        const std::string store = scratch / StoreName(kind);
        MakeFile(store, StoreText(kind), 0600);
        const std::string lockFile = scratch / LockName(kind);
        MakeFile(lockFile, "", 0666);
        ASSERT_EQ(chown(lockFile.c_str(), 65534, 65534), 0);
        const FolderSnapshot before = SnapshotFolder(scratch.path());
        EXPECT_FALSE(WriteNewValue(kind, store));
        if (kind == StoreKind::Ini) {
            FakeClock clock;
            std::string problem;
            EXPECT_FALSE(WriteNewIniValue(store, clock, problem));
            EXPECT_EQ(clock.totalSlept(), Clock::Duration::zero());
            EXPECT_EQ(problem, "its lock file " + lockFile + " belongs to another user");
        }
        EXPECT_EQ(SnapshotDifferences(before, SnapshotFolder(scratch.path())), "");
    }
}

// A save killed while it writes leaves the old store and no temporary
// file: the new contents go to an unnamed file. (The writer is killed by
// the file size limit, SIGXFSZ, in the middle of writing the new store.)
// What an earlier interrupted save left (where the file system has no
// unnamed files) goes at the next save, and only that.
TEST(SettingsStores, ASaveKilledWhileWritingLeavesNothingBehind) {
    for (const StoreKind kind : {StoreKind::Registry, StoreKind::Ini}) {
        SCOPED_TRACE(KindName(kind));
        ScratchFolder scratch;
        const std::string store = scratch / StoreName(kind);
        auto write = [&](const std::string& value) {
            if (kind == StoreKind::Ini) return TIniFile(store).WriteString("s", "Big", value);
            TRegistry reg(store);
            return reg.OpenKey("K", true) && reg.WriteString("Big", value);
        };
        const pid_t writer = fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            if (!write("small")) _exit(1);
            // The kill must leave no core file behind (in the test's folder
            // or wherever the system puts them).
            const rlimit noCore{0, 0};
            if (setrlimit(RLIMIT_CORE, &noCore) != 0) _exit(2);
            const rlimit limit{64 * 1024, 64 * 1024};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
            write(std::string(256 * 1024, 'x'));
            _exit(3);  // not reached: the write is killed
        }
        int status = 0;
        ASSERT_EQ(waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        const FolderSnapshot after = SnapshotFolder(scratch.path());
        EXPECT_EQ(after.size(), 2u) << "the store and its lock file only";
        EXPECT_TRUE(after.contains(StoreName(kind)));
        EXPECT_EQ(ReadValue(kind, store, "Big"), "small");
    }
}

TEST(SettingsStores, TheNextSaveRemovesWhatAnInterruptedOneLeft) {
    const struct {
        const char* name;
        const char* entry;
        bool removed;
    } rows[] = {
        {"a hidden temporary name", ".settings.ini.0F1E2D3C.tmp", true},
        {"another store's temporary name", ".layout.ini.0F1E2D3C.tmp", false},
        {"a digit short", ".settings.ini.0F1E2D3.tmp", false},
        {"not hexadecimal", ".settings.ini.0F1E2D3X.tmp", false},
        {"the user's backup", ".settings.ini.backup", false},
        {"six letters and digits, as mkstemp makes them", ".settings.ini.AbC123", false},
        {"the user's own file", "settings.ini.0F1E2D3C.tmp", false},
    };
    ScratchFolder scratch;
    const std::string store = scratch.write("settings.ini", "[s]\nOld=kept\n");
    for (const auto& row : rows) scratch.write(row.entry, "left");
    // Of the right name, but not a regular file of this user: never removed.
    std::filesystem::create_directory(scratch / ".settings.ini.0000F01D.tmp");
    MakeLink(scratch / "settings.ini", scratch / ".settings.ini.0000714C.tmp");
    if (geteuid() == 0) {
        scratch.write(".settings.ini.00000742.tmp", "another user's");
        ASSERT_EQ(chown((scratch / ".settings.ini.00000742.tmp").c_str(), 65534, 65534), 0);
    }
    ASSERT_TRUE(TIniFile(store).WriteString("s", "New", "value"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(std::filesystem::exists(scratch / row.entry), !row.removed);
    }
    EXPECT_TRUE(std::filesystem::is_directory(scratch / ".settings.ini.0000F01D.tmp"));
    EXPECT_TRUE(std::filesystem::is_symlink(scratch / ".settings.ini.0000714C.tmp"));
    if (geteuid() == 0) {
        EXPECT_TRUE(std::filesystem::exists(scratch / ".settings.ini.00000742.tmp"));
    }
    EXPECT_EQ(ReadValue(StoreKind::Ini, store, "Old"), "kept");
}
