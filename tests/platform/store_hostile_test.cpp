// The settings stores (registry.ini and ini files) against what a hostile
// or broken environment puts in their place, and against many processes
// writing at once. Every row checks the write's result and that nothing but
// the store itself changed: other files byte for byte, modes, no leftovers.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/inifile.h"
#include "platform/registry.h"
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
    bool registryOnly = false;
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
             MakeLink(scratch / "created-through-the-link", store(scratch, kind) + ".lock");
         },
         false, true, 0, 0, true},
        {"lock file is a link to another file",
         [store](const ScratchFolder& scratch, StoreKind kind) {
             MakeFile(store(scratch, kind), StoreText(kind), 0600);
             MakeFile(scratch / "precious", "must not be truncated", 0644);
             MakeLink(scratch / "precious", store(scratch, kind) + ".lock");
         },
         false, true, 0, 0, true},
        {"lock file is a folder",
         [store](const ScratchFolder& scratch, StoreKind kind) {
             MakeFile(store(scratch, kind), StoreText(kind), 0600);
             std::filesystem::create_directory(store(scratch, kind) + ".lock");
         },
         false, true, 0, 0, true},
    };
}

}  // namespace

TEST(SettingsStores, HostileStoresAreNeverWrittenThroughOrWiped) {
    for (const StoreKind kind : {StoreKind::Registry, StoreKind::Ini}) {
        for (const auto& row : HostileStoreRows()) {
            SCOPED_TRACE(std::string(KindName(kind)) + ": " + row.name);
            if (row.registryOnly && kind != StoreKind::Registry) continue;
            if (row.needsNonRoot && geteuid() == 0) continue;
            ScratchFolder scratch;
            const std::string store = scratch / StoreName(kind);
            // The registry's lock file is part of the store: it exists
            // from the first write on.
            if (kind == StoreKind::Registry && !row.registryOnly) MakeFile(store + ".lock", "", 0600);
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
            if (!row.written && !row.registryOnly) {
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
        // Only the store (and the registry's lock file) is left.
        const FolderSnapshot after = SnapshotFolder(scratch.path());
        EXPECT_EQ(after.size(), kind == StoreKind::Registry ? 2u : 1u);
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
