/*
 * Checks the lock that keeps a program to one instance and the box that protects short texts with
 * a key file. A SingleInstanceLock tries to take its file when constructed, reports Held,
 * HeldElsewhere or Failed, and lets go when destroyed. A SecretBox makes its key on the first
 * Protect, and later calls need that same file, so most cases prepare a file or folder, call the
 * box or lock, and look at the result, the reason given and the state of the disk.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/secretbox.h"
#include "platform/singleinstance.h"
#include "tests/platform/FolderSnapshot.h"
#include "tests/platform/ScratchFolder.h"

namespace {

using jov::platform::SecretBox;
using jov::platform::SingleInstanceLock;
using jov::platform::SingleInstanceLockPath;

unsigned ModeOf(const std::string& path) {
    struct stat info{};
    // A missing file gives 0, which matches none of the modes expected in this file, so such a
    // check fails instead of passing by chance.
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 0777;
}

TEST(SingleInstanceLock, SecondLockFailsUntilTheFirstIsGone) {
    jov::testing::ScratchFolder scratch;
    const std::string path = scratch / "JOVDashboard420.lock";
    {
        SingleInstanceLock first(path);
        ASSERT_TRUE(first.held());
        EXPECT_EQ(ModeOf(path), 0600u);
        // Both locks live in one process, so the lock has to belong to the open file and not to
        // the process; record locks taken with fcntl would let the second one through.
        SingleInstanceLock second(path);
        EXPECT_FALSE(second.held());
    }
    // The first lock went out of scope with the block, and that alone must free the path.
    SingleInstanceLock again(path);
    EXPECT_TRUE(again.held());
}

TEST(SingleInstanceLock, RefusesASymbolicLink) {
    jov::testing::ScratchFolder scratch;
    const std::string target = scratch.write("target", "");
    const std::string link = scratch / "link.lock";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    // The target exists and is an ordinary empty file, so the refusal can only be due to the link.
    EXPECT_FALSE(SingleInstanceLock(link).held());
}

// Held by another instance is the normal second start; a lock file that
// cannot be made is a failure with its reason, never "already running".
TEST(SingleInstanceLock, TellsHeldElsewhereFromCouldNotBeMade) {
    using State = SingleInstanceLock::State;
    jov::testing::ScratchFolder scratch;
    // Must stay alive to the end of the test, since the first row of the table expects its file to
    // be taken.
    const SingleInstanceLock first(scratch / "held.lock");
    ASSERT_EQ(first.state(), State::Held);
    // This link points to nothing. Opening it with create would make the target, which the last
    // check of the test rules out.
    ASSERT_EQ(::symlink((scratch / "target").c_str(), (scratch / "link.lock").c_str()), 0);
    std::filesystem::create_directory(scratch / "folder.lock");
    // Opening a FIFO can wait for its other end, so the lock has to recognise it without getting
    // stuck.
    ASSERT_EQ(::mkfifo((scratch / "fifo.lock").c_str(), 0600), 0);
    const struct {
        std::string path;
        State state;
        const char* why;
    } rows[] = {
        {scratch / "held.lock", State::HeldElsewhere, ""},
        {scratch / "link.lock", State::Failed, "it is a symbolic link"},
        {scratch / "no-runtime-folder/JOVDashboard420.lock", State::Failed, "its folder does not exist"},
        {scratch / "folder.lock", State::Failed, "Is a directory"},
        {scratch / "fifo.lock", State::Failed, "it is a FIFO"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        const SingleInstanceLock lock(row.path);
        EXPECT_EQ(lock.state(), row.state);
        EXPECT_FALSE(lock.held());
        // The reason is filled in only for Failed. HeldElsewhere has none, which lets a caller
        // stay quiet on a normal second start and show a message otherwise.
        EXPECT_EQ(lock.failure(), row.why);
        EXPECT_EQ(lock.path(), row.path);
    }
    EXPECT_FALSE(std::filesystem::exists(scratch / "target")) << "nothing is created through the link";
}

// Without a runtime folder the lock lies in the user's own config folder
// (made private by the lock when missing), never in a folder every user
// can write to.
TEST(SingleInstanceLock, PathInTheRuntimeFolderElseInTheUsersConfigFolder) {
    jov::testing::ScratchFolder scratch;
    scratch.setEnv("XDG_RUNTIME_DIR", "/run/user/77/");
    // The trailing slash of the variable is not doubled in the path.
    EXPECT_EQ(SingleInstanceLockPath("JOVDashboard420"), "/run/user/77/JOVDashboard420.lock");
    // An empty variable counts as no runtime folder and leads to the config folder.
    scratch.setEnv("XDG_RUNTIME_DIR", "");
    scratch.setEnv("XDG_CONFIG_HOME", scratch / "cfg");
    const std::string path = SingleInstanceLockPath("JOVDashboard420");
    EXPECT_EQ(path, scratch / "cfg/Veltramox/JOVDashboard420.lock");
    EXPECT_FALSE(std::filesystem::exists(scratch / "cfg")) << "the path alone creates nothing";
    // Neither cfg nor the folder below it exists yet; the lock makes them before it creates its
    // file.
    EXPECT_TRUE(SingleInstanceLock(path).held());
    EXPECT_EQ(ModeOf(scratch / "cfg/Veltramox"), 0700u);
    // No folder at all (no config folder): a failure, not a running instance.
    const SingleInstanceLock nowhere("");
    // An empty path must not pass for "already running", and it must come with a reason.
    EXPECT_EQ(nowhere.state(), SingleInstanceLock::State::Failed);
    EXPECT_FALSE(nowhere.failure().empty());
}

// A lock file planted by another user, and locked by them, is no running
// instance of ours: the start fails with the reason, never silently.
TEST(SingleInstanceLock, ALockFileOfAnotherUserIsAFailureNotARunningInstance) {
    if (::geteuid() != 0) GTEST_SKIP() << "making a file of another user needs root";
    jov::testing::ScratchFolder scratch;
    const std::string path = scratch.write("JOVDashboard420.lock", "");
    // Open to everybody, so the permission bits give no cause to refuse the file; what remains is
    // its owner.
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    const int planted = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(planted, 0);
    // The foreign file is really locked now. A lock that tried flock before looking at the owner
    // would answer HeldElsewhere.
    ASSERT_EQ(::flock(planted, LOCK_EX | LOCK_NB), 0);
    const SingleInstanceLock lock(path);
    EXPECT_EQ(lock.state(), SingleInstanceLock::State::Failed);
    EXPECT_EQ(lock.failure(), "it belongs to another user");
    ::close(planted);
    // The flock ended with the close above, so the answer now depends on the owner alone, and it
    // has to be the same.
    EXPECT_EQ(SingleInstanceLock(path).state(), SingleInstanceLock::State::Failed) << "held or not";
}

TEST(SecretBox, RoundTripWithAPrivateKeyFile) {
    jov::testing::ScratchFolder scratch;
    const std::string keyFile = scratch / "cfg/Veltramox/secret.key";
    const SecretBox box(keyFile);
    // Opening a text never needs a new key, so without a key file it just gives nothing; the
    // Protect below is what creates the file.
    EXPECT_FALSE(box.Unprotect("AAAA").has_value()) << "no key file yet";
    const auto text = box.Protect("1234");
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->find("1234"), std::string::npos);
    // The key file and its folder are both new here, made by Protect, and both must be closed to
    // other users.
    EXPECT_EQ(ModeOf(keyFile), 0600u);
    EXPECT_EQ(ModeOf(scratch / "cfg/Veltramox"), 0700u);
    EXPECT_EQ(box.Unprotect(*text), "1234");
    // A new nonce every time.
    EXPECT_NE(*box.Protect("1234"), *text);
}

TEST(SecretBox, AnotherKeyOrADamagedTextDoesNotOpen) {
    jov::testing::ScratchFolder scratch;
    const SecretBox mine(scratch / "a.key");
    const SecretBox foreign(scratch / "b.key");
    const auto text = *mine.Protect("42");
    // Makes the second key file. Without it the next check would fail for lack of a key and say
    // nothing about a wrong one.
    ASSERT_TRUE(foreign.Protect("x").has_value());
    EXPECT_FALSE(foreign.Unprotect(text).has_value());
    std::string damaged = text;
    // Picks a letter that differs from the one in place, so the text really changes. Both letters
    // are valid base64: it still decodes, and the damage has to be noticed afterwards.
    damaged[10] = damaged[10] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(mine.Unprotect(damaged).has_value());
    EXPECT_FALSE(mine.Unprotect("not base64 !").has_value());
    EXPECT_FALSE(mine.Unprotect("").has_value());
}

// A key file that is there but cannot be used is never replaced (a new key
// would lose every PIN protected with the old one for good); neither
// protecting nor opening a text changes what lies in its place.
TEST(SecretBox, AKeyThatCannotBeUsedIsNeverReplaced) {
    namespace fs = std::filesystem;
    using KeyState = SecretBox::KeyState;
    const struct {
        const char* name;
        // Changes the key file, or what surrounds it, after a text has been protected with it. The
        // sizes 31 and 33 show that a key is refused for being too short as well as too long.
        void (*damage)(const std::string& key);
        KeyState state;
        // A part of the expected message, looked up with find, so paths and other details around
        // it may vary.
        const char* problem;
    } rows[] = {
        {"usable", [](const std::string&) {}, KeyState::Usable, ""},
        {"missing", [](const std::string& key) { fs::remove(key); }, KeyState::Missing, "there is no key file"},
        {"cut short", [](const std::string& key) { fs::resize_file(key, 31); }, KeyState::Unusable, "is damaged"},
        {"too long", [](const std::string& key) { fs::resize_file(key, 33); }, KeyState::Unusable, "is damaged"},
        {"a symbolic link to a good key",
         [](const std::string& key) {
             // The link leads to the untouched key, which would still open the text; it is refused
             // for being a link, not for its contents.
             fs::rename(key, key + ".real");
             fs::create_symlink(key + ".real", key);
         },
         KeyState::Unusable, "is a symbolic link"},
        {"a folder",
         [](const std::string& key) {
             fs::remove(key);
             fs::create_directory(key);
         },
         KeyState::Unusable, "is a directory"},
        {"its folder is a file",
         [](const std::string& key) {
             // Puts a regular file where the folder was, so the key's path cannot even be looked
             // up.
             const fs::path folder = fs::path(key).parent_path();
             fs::remove_all(folder);
             std::ofstream(folder) << "file";
         },
         KeyState::Unusable, "is not a folder"},
        {"readable by the group", [](const std::string& key) { fs::permissions(key, fs::perms(0640)); },
         KeyState::Unusable, "open to other users (mode 0640"},
        {"readable by everyone", [](const std::string& key) { fs::permissions(key, fs::perms(0604)); },
         KeyState::Unusable, "open to other users (mode 0604"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        jov::testing::ScratchFolder scratch;
        const std::string key = scratch / "cfg/secret.key";
        const SecretBox box(key);
        // Has to come before the damage: it creates the key file and provides a text that was good
        // until then.
        const auto text = box.Protect("4321");
        ASSERT_TRUE(text.has_value());
        row.damage(key);
        // Taken after the damage, so that any difference found later was made by the box.
        const auto before = jov::testing::SnapshotFolder(scratch.path());

        const auto check = box.CheckKey();
        EXPECT_EQ(check.state, row.state);
        EXPECT_NE(check.problem.find(row.problem), std::string::npos) << check.problem;
        std::string problem;
        const auto opened = box.Unprotect(*text, &problem);
        // Only the usable key opens the text; a missing key fails as well, though as a state of
        // its own.
        EXPECT_EQ(opened.has_value(), row.state == KeyState::Usable);
        // Leaves out the missing key on purpose: there Protect may make a new one, so the folder
        // would rightly change.
        if (row.state == KeyState::Unusable) {
            // CheckKey, Unprotect and Protect must give the same explanation, whichever of them
            // the user meets first.
            EXPECT_EQ(problem, check.problem);
            EXPECT_FALSE(box.Protect("1", &problem).has_value());
            EXPECT_EQ(problem, check.problem);
            EXPECT_EQ(jov::testing::SnapshotDifferences(before, jov::testing::SnapshotFolder(scratch.path())), "");
        }
    }
}

TEST(SecretBox, DefaultKeyInTheConfigFolder) {
    jov::testing::ScratchFolder scratch;
    scratch.setEnv("XDG_CONFIG_HOME", scratch.path());
    // The default lies in the same Veltramox folder as the registry file and the fallback lock.
    EXPECT_EQ(SecretBox::DefaultKeyPath(), scratch.path() + "/Veltramox/secret.key");
}

}  // namespace
