#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/secretbox.h"
#include "platform/singleinstance.h"
#include "tests/platform/ScratchFolder.h"

namespace {

using jov::platform::SecretBox;
using jov::platform::SingleInstanceLock;
using jov::platform::SingleInstanceLockPath;

unsigned ModeOf(const std::string& path) {
    struct stat info{};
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
        SingleInstanceLock second(path);
        EXPECT_FALSE(second.held());
    }
    SingleInstanceLock again(path);
    EXPECT_TRUE(again.held());
}

TEST(SingleInstanceLock, RefusesASymbolicLink) {
    jov::testing::ScratchFolder scratch;
    const std::string target = scratch.write("target", "");
    const std::string link = scratch / "link.lock";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    EXPECT_FALSE(SingleInstanceLock(link).held());
}

TEST(SingleInstanceLock, PathInTheRuntimeFolderElseTmpWithTheUserId) {
    jov::testing::ScratchFolder scratch;
    scratch.setEnv("XDG_RUNTIME_DIR", "/run/user/77/");
    EXPECT_EQ(SingleInstanceLockPath("JOVDashboard420"), "/run/user/77/JOVDashboard420.lock");
    scratch.setEnv("XDG_RUNTIME_DIR", "");
    EXPECT_EQ(SingleInstanceLockPath("JOVDashboard420"),
              "/tmp/JOVDashboard420-" + std::to_string(::getuid()) + ".lock");
}

TEST(SecretBox, RoundTripWithAPrivateKeyFile) {
    jov::testing::ScratchFolder scratch;
    const std::string keyFile = scratch / "cfg/Veltramox/secret.key";
    const SecretBox box(keyFile);
    EXPECT_FALSE(box.Unprotect("AAAA").has_value()) << "no key file yet";
    const auto text = box.Protect("1234");
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->find("1234"), std::string::npos);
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
    ASSERT_TRUE(foreign.Protect("x").has_value());
    EXPECT_FALSE(foreign.Unprotect(text).has_value());
    std::string damaged = text;
    damaged[10] = damaged[10] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(mine.Unprotect(damaged).has_value());
    EXPECT_FALSE(mine.Unprotect("not base64 !").has_value());
    EXPECT_FALSE(mine.Unprotect("").has_value());
}

TEST(SecretBox, DefaultKeyInTheConfigFolder) {
    jov::testing::ScratchFolder scratch;
    scratch.setEnv("XDG_CONFIG_HOME", scratch.path());
    EXPECT_EQ(SecretBox::DefaultKeyPath(), scratch.path() + "/Veltramox/secret.key");
}

}  // namespace
