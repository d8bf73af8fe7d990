/*
 * Checks the settings store at its three levels. RegistryData is the tree of keys and values in
 * memory, with Parse and Serialize as its way from and to regedit-style text; RegistryFile loads
 * that text from disk and changes it through Update; TRegistry works on one open key and writes
 * its changes to the file. Keys and value names ignore case throughout, and damaged input costs
 * only the parts that do not parse. The file cases use a ScratchFolder, so no real settings are
 * touched.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

#include "platform/inifile.h"
#include "platform/registry.h"
#include "tests/platform/ScratchFolder.h"

using jov::platform::RegistryData;
using jov::platform::RegistryFile;
using jov::platform::RegValue;
using jov::platform::TRegistry;
using jov::testing::ReadFileText;
using jov::testing::ScratchFolder;

namespace {

constexpr const char* kJov = "Software\\Veltramox\\JOV";

// One of each kind of value, with the characters that need escaping.
RegistryData SampleData() {
    RegistryData data;
    data.SetValue(kJov, "FileDir", std::string("/home/me/Documents/JOV/data/"));
    data.SetValue(kJov, "ComportSearch", std::uint32_t{2});
    // Puts quotes, an equals sign, backslashes, a line feed and a carriage return into one value,
    // in its name or its text. Written without escapes, each of them could end the name, the
    // string or the line too early.
    data.SetValue(kJov, "Quoted \"name\" = x", std::string("a \\ b \"c\"\nline two\r"));
    data.SetValue(kJov, "", std::string("default value"));
    // The largest dword must come back unsigned and with all eight hex digits.
    data.SetValue(kJov, "Max", std::uint32_t{0xFFFFFFFFu});
    data.SetValue("Software\\Veltramox\\JOV\\reader", "FileMode", std::uint32_t{1});
    data.SetValue("Software\\Veltramox\\JOV\\reader", "Blank", std::string(" lead and trail "));
    // A key without values, which survives only if Serialize writes its section anyway.
    data.CreateKey("Software\\Veltramox\\JOV\\Empty");
    return data;
}

}  // namespace

TEST(RegistryData, RoundTripKeepsTypesAndText) {
    const RegistryData original = SampleData();
    const RegistryData reread = RegistryData::Parse(original.Serialize());
    // The inner loop walks the names of the original, so it finds lost or changed values;
    // comparing the name lists afterwards also finds extra ones and a changed order.
    for (const auto& key : {std::string(kJov), std::string(kJov) + "\\reader"}) {
        for (const auto& name : original.ValueNames(key)) {
            SCOPED_TRACE(key + " / " + name);
            const RegValue* value = reread.FindValue(key, name);
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(*value, *original.FindValue(key, name));
        }
        EXPECT_EQ(reread.ValueNames(key), original.ValueNames(key));
    }
    EXPECT_TRUE(reread.KeyExists("Software\\Veltramox\\JOV\\Empty"));
}

TEST(RegistryData, WritesTheRegeditStyle) {
    RegistryData data;
    data.SetValue("\\Software\\X\\", "Name", std::string("a\"b"));
    data.SetValue("Software\\X", "Count", std::uint32_t{42});
    const std::string text = data.Serialize();
    // The outer backslashes of the first key are dropped, so both values share one section. The
    // quote is escaped, and 42 becomes 0000002a, hex padded to eight digits. The newline at the
    // front of the pattern makes sure the header starts its own line.
    EXPECT_NE(text.find("\n[Software\\X]\n\"Name\"=\"a\\\"b\"\n\"Count\"=dword:0000002a\n"), std::string::npos) << text;
}

TEST(RegistryData, KeysAndNamesIgnoreCaseAndExtraDelimiters) {
    RegistryData data;
    data.SetValue("\\Software\\Veltramox\\JOV\\", "FileDir", std::string("x"));
    data.SetValue("software\\VELTRAMOX\\jov", "FILEDIR", std::string("y"));
    // The second SetValue hits the same value: its text becomes "y", but the name keeps the
    // spelling it was first written with.
    EXPECT_EQ(data.ValueNames(kJov), (std::vector<std::string>{"FileDir"}));
    EXPECT_EQ(std::get<std::string>(*data.FindValue("SOFTWARE\\\\veltramox\\jov", "filedir")), "y");
    // Nobody created this key; it exists because a key below it does. The empty path is the root,
    // which exists too.
    EXPECT_TRUE(data.KeyExists("\\software"));
    EXPECT_TRUE(data.KeyExists(""));
    EXPECT_FALSE(data.KeyExists("Software\\Veltra"));  // a prefix of a name is no key
}

TEST(RegistryData, ListsDirectSubKeysOnce) {
    RegistryData data;
    data.CreateKey("A\\B\\C");
    data.CreateKey("A\\b\\D");
    data.CreateKey("A\\E");
    data.CreateKey("AB");
    // "B" and "b" are one key, listed once in its first spelling. C and D lie one level deeper and
    // are left out, and AB is no child of A although its name starts with the same letter.
    EXPECT_EQ(data.SubKeyNames("a"), (std::vector<std::string>{"B", "E"}));
    EXPECT_EQ(data.SubKeyNames(""), (std::vector<std::string>{"A", "AB"}));
    EXPECT_TRUE(data.SubKeyNames("A\\E").empty());
}

TEST(RegistryData, AValueChangesTypeWhenRewritten) {
    RegistryData data;
    data.SetValue("K", "v", std::string("text"));
    data.SetValue("K", "v", std::uint32_t{7});
    // A name holds one value of one type: the number replaces the text instead of standing beside
    // it, and std::get would throw if the old type were still there.
    EXPECT_EQ(std::get<std::uint32_t>(*data.FindValue("K", "v")), 7u);
    EXPECT_TRUE(data.DeleteValue("k", "V"));
    EXPECT_EQ(data.FindValue("K", "v"), nullptr);
    // The second delete finds nothing and says so, which lets callers tell a real removal from a
    // no-op.
    EXPECT_FALSE(data.DeleteValue("K", "v"));
}

TEST(RegistryData, SkipsLinesThatDoNotParse) {
    struct Row {
        const char* name;
        std::string line;
    };
    // Each row spoils a single rule of the value syntax. The binary row gives its length, 7 bytes,
    // because the NUL after the equals sign would otherwise end the string.
    const Row rows[] = {
        {"unterminated string", "\"v\"=\"abc"},
        {"unterminated name", "\"v=\"abc\""},
        {"unknown escape", "\"v\"=\"a\\tb\""},
        {"text after the string", "\"v\"=\"a\" x"},
        {"dword too short", "\"v\"=dword:0000002"},
        {"dword too long", "\"v\"=dword:000000001"},
        {"dword not hex", "\"v\"=dword:0000002g"},
        {"unknown type", "\"v\"=hex:01,02"},
        {"name without quotes", "v=\"a\""},
        {"no =", "\"v\" \"a\""},
        {"binary junk", std::string("\"v\"=\0\xFF\xFE", 7)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The bad line stands between a good header and a good value. Finding exactly "ok" shows
        // both that the bad line left nothing behind and that parsing went on at the next line
        // under the same key.
        const RegistryData data = RegistryData::Parse("[K]\n" + row.line + "\n\"ok\"=dword:00000001\n");
        EXPECT_EQ(data.ValueNames("K"), (std::vector<std::string>{"ok"}));
    }
}

TEST(RegistryData, ValuesOutsideAValidKeyAreDropped) {
    // The headers that fail are one without its closing bracket, an empty one, and one of
    // backslashes only, which is empty once the delimiters are dropped. The values after them,
    // like the one before any header, have no key to belong to; "d" shows that the next valid
    // header is read normally.
    const RegistryData data = RegistryData::Parse(
        "\"top\"=\"x\"\n[Bad\n\"a\"=\"x\"\n[]\n\"b\"=\"x\"\n[\\\\]\n\"c\"=\"x\"\n[Good]\n\"d\"=\"x\"\n");
    EXPECT_EQ(data.SubKeyNames(""), (std::vector<std::string>{"Good"}));
    EXPECT_EQ(data.ValueNames("Good"), (std::vector<std::string>{"d"}));
}

// A file cut at any byte: every value that survives is one of the file's
// values with its full contents; nothing is half read.
TEST(RegistryData, TruncatedTextLoadsOnlyWholeValues) {
    const RegistryData original = SampleData();
    const std::string text = original.Serialize();
    // The upper bound is included, so the last round parses the whole text.
    for (std::size_t length = 0; length <= text.size(); ++length) {
        SCOPED_TRACE(length);
        const RegistryData cut = RegistryData::Parse(std::string_view(text).substr(0, length));
        for (const auto& key : {std::string(kJov), std::string(kJov) + "\\reader"}) {
            // Walks the names that survived the cut, not those of the original: losing values is
            // allowed, inventing or shortening one is not. A string cut before its closing quote
            // or a dword with fewer than eight digits must therefore vanish entirely.
            for (const auto& name : cut.ValueNames(key)) {
                const RegValue* expected = original.FindValue(key, name);
                ASSERT_NE(expected, nullptr) << name;
                EXPECT_EQ(*cut.FindValue(key, name), *expected) << name;
            }
        }
    }
    // Without this, a parser that returned nothing at all would pass the loop above.
    EXPECT_EQ(RegistryData::Parse(text).ValueNames(kJov).size(), original.ValueNames(kJov).size());
}

TEST(RegistryFile, MissingFileIsEmptyAndUpdateCreatesFolderAndFile) {
    ScratchFolder scratch;
    const RegistryFile file(scratch / "Veltramox/registry.ini");
    // Loading a missing file is no error but gives an empty store, so a first start needs no
    // special case.
    EXPECT_TRUE(file.Load().SubKeyNames("").empty());
    ASSERT_TRUE(file.Update([](RegistryData& data) { data.SetValue("K", "v", std::uint32_t{1}); }));
    struct stat info {};
    ASSERT_EQ(stat(file.FileName().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);  // settings of one user only
    EXPECT_EQ(std::get<std::uint32_t>(*file.Load().FindValue("K", "v")), 1u);
}

TEST(RegistryFile, UnwritablePlaceFailsCleanly) {
    ScratchFolder scratch;
    // A regular file stands where the folder would have to be. Unlike missing write permission,
    // this also stops a test run as root.
    const std::string blocker = scratch.write("config", "a file where the folder should be");
    const RegistryFile file(blocker + "/Veltramox/registry.ini");
    EXPECT_FALSE(file.Update([](RegistryData& data) { data.CreateKey("K"); }));
    // An empty file name has nowhere to write, so Update fails, while Load still gives an empty
    // store.
    EXPECT_FALSE(RegistryFile("").Update([](RegistryData& data) { data.CreateKey("K"); }));
    EXPECT_TRUE(RegistryFile("").Load().SubKeyNames("").empty());
}

TEST(RegistryFile, WritersInTwoThreadsLoseNoUpdate) {
    ScratchFolder scratch;
    const std::string name = scratch / "registry.ini";
    auto writer = [&](const std::string& valueName) {
        for (std::uint32_t i = 0; i < 20; ++i) {
            // Opens the file anew in every round, so the two threads share nothing but the file
            // itself. If reading, changing and writing back were not one locked step, one thread
            // would overwrite what the other had just added.
            TRegistry reg(name);
            ASSERT_TRUE(reg.OpenKey("K", true));
            ASSERT_TRUE(reg.WriteInteger(valueName + std::to_string(i), static_cast<std::int32_t>(i)));
        }
    };
    std::thread first(writer, "a");
    std::thread second(writer, "b");
    first.join();
    second.join();
    // The names a0 to a19 and b0 to b19 make 40; fewer means that an update was lost.
    EXPECT_EQ(RegistryFile(name).Load().ValueNames("K").size(), 40u);
}

TEST(TRegistry, ReadsOnlyTheTypeThatIsStored) {
    ScratchFolder scratch;
    const std::string name = scratch.write("registry.ini",
                                           "[Software\\Veltramox\\JOV]\n"
                                           "\"ComportSearch\"=\"5\"\n"
                                           "\"Comport\"=dword:00000003\n"
                                           "\"ShowTools\"=dword:00000002\n"
                                           "\"Negative\"=dword:ffffffff\n");
    TRegistry reg(name);
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Veltramox\\JOV"));
    std::int32_t number = 99;
    std::string text = "unchanged";
    bool flag = false;
    // The text "5" is not converted to a number. A failed read leaves the variable alone, so
    // callers can put their default in it beforehand.
    EXPECT_FALSE(reg.TryReadInteger("ComportSearch", number));
    EXPECT_EQ(number, 99);
    EXPECT_FALSE(reg.TryReadString("Comport", text));
    EXPECT_EQ(text, "unchanged");
    // Every dword but 0 reads as true; here it is 2.
    EXPECT_TRUE(reg.TryReadBool("ShowTools", flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(reg.TryReadInteger("Negative", number));
    // Integers are stored as 32 unsigned bits and read back signed, so ffffffff is -1.
    EXPECT_EQ(number, -1);
    EXPECT_TRUE(reg.TryReadString("comportsearch", text));
    EXPECT_EQ(text, "5");
    EXPECT_FALSE(reg.TryReadString("Missing", text));
}

TEST(TRegistry, OpenKeyCreatesOnlyWhenAsked) {
    ScratchFolder scratch;
    const std::string name = scratch / "registry.ini";
    TRegistry reg(name);
    EXPECT_FALSE(reg.OpenKeyReadOnly("A\\B"));
    EXPECT_FALSE(reg.OpenKey("A\\B", false));
    // Neither failed attempt may leave the key behind.
    EXPECT_FALSE(reg.KeyExists("A\\B"));
    std::string text;
    EXPECT_FALSE(reg.TryReadString("v", text));  // no key open
    EXPECT_FALSE(reg.WriteString("v", "x"));

    ASSERT_TRUE(reg.OpenKey("A\\B", true));
    EXPECT_TRUE(reg.KeyExists("a\\b"));
    // A second TRegistry reads the file for itself, so opening with create must already have
    // written the key to disk and not just to the memory of reg.
    EXPECT_TRUE(TRegistry(name).KeyExists("A"));  // on disk, parents implied
    EXPECT_TRUE(reg.WriteString("v", "x"));
    EXPECT_TRUE(reg.TryReadString("v", text));
    EXPECT_EQ(text, "x");

    // Opening again replaces the open key together with its access mode, so the write that worked
    // a moment ago is now refused.
    ASSERT_TRUE(reg.OpenKeyReadOnly("A\\B"));
    EXPECT_FALSE(reg.WriteString("v", "y"));  // read-only
    reg.CloseKey();
    EXPECT_FALSE(reg.ValueExists("v"));
}

TEST(TRegistry, ListsSubKeysAndValuesOfTheOpenKey) {
    ScratchFolder scratch;
    TRegistry reg(scratch / "registry.ini");
    std::vector<std::string> names{"untouched"};
    EXPECT_FALSE(reg.GetKeyNames(names));
    // Without an open key the list keeps its old contents instead of being cleared.
    EXPECT_EQ(names, (std::vector<std::string>{"untouched"}));
    ASSERT_TRUE(reg.OpenKey("P\\one", true));
    // The path counts from the root, not from the key that is open: this makes P\two beside P\one,
    // as the last check confirms.
    ASSERT_TRUE(reg.OpenKey("P\\two", true));
    ASSERT_TRUE(reg.WriteBool("on", true));
    ASSERT_TRUE(reg.WriteInteger("n", 3));
    EXPECT_TRUE(reg.GetValueNames(names));
    // The result replaces what the list held, in the order the values were written.
    EXPECT_EQ(names, (std::vector<std::string>{"on", "n"}));
    ASSERT_TRUE(reg.OpenKeyReadOnly("P"));
    EXPECT_TRUE(reg.GetKeyNames(names));
    EXPECT_EQ(names, (std::vector<std::string>{"one", "two"}));
}

TEST(TRegistry, CorruptOrUnreadableFileReadsAsEmpty) {
    ScratchFolder scratch;
    std::string junk;
    // 7919 is odd, so 256 steps in a row give every byte value once; the 4096 bytes hold each
    // value 16 times, NUL, line breaks, quotes and brackets included, and are the same in each
    // run.
    for (int i = 0; i < 4096; ++i) junk.push_back(static_cast<char>((i * 7919) & 0xFF));
    const std::string name = scratch.write("registry.ini", junk);
    TRegistry reg(name);
    EXPECT_FALSE(reg.OpenKeyReadOnly(kJov));
    // Writing repairs the file.
    ASSERT_TRUE(reg.OpenKey(kJov, true));
    ASSERT_TRUE(reg.WriteString("FileDir", "/x"));
    // Reads through a fresh RegistryFile, so the value must have reached the disk.
    EXPECT_EQ(std::get<std::string>(*RegistryFile(name).Load().FindValue(kJov, "FileDir")), "/x");

    // Here the registry file is itself a folder: it cannot be read, and it counts as empty.
    TRegistry folder(scratch.path());
    EXPECT_FALSE(folder.OpenKeyReadOnly(kJov));
}

TEST(TRegistry, DefaultFileLiesInTheConfigFolder) {
    ScratchFolder scratch;
    scratch.setEnv("XDG_CONFIG_HOME", scratch / "cfg");
    EXPECT_EQ(jov::platform::DefaultRegistryFile(), scratch / "cfg/Veltramox/registry.ini");
    // Takes the default path, so XDG_CONFIG_HOME must point into the scratch folder before this
    // line, or the test would write to the user's real settings.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kJov, true));
    ASSERT_TRUE(reg.WriteInteger("Test", 1));
    EXPECT_NE(ReadFileText(scratch / "cfg/Veltramox/registry.ini").find("\"Test\"=dword:00000001"), std::string::npos);
}

// The indexes behind the lookups: many keys and many values, names in any
// case, parents implied, a repeated key section merging into the first.
TEST(RegistryData, LargeStoresFindEveryKeyAndValue) {
    constexpr int kCount = 5000;
    std::string text;
    for (int i = 0; i < kCount; ++i) {
        text += "[Software\\Many\\K" + std::to_string(i) + "]\n\"v\"=dword:" + (i % 2 ? "00000001" : "00000000") + "\n";
    }
    text += "[Software\\Wide]\n";
    for (int i = 0; i < kCount; ++i) text += "\"Name" + std::to_string(i) + "\"=\"" + std::to_string(i) + "\"\n";
    // Repeats the section of K7 in another case. K7 had the value 1, as 7 is odd; this later line
    // makes it 9 and adds "w" to the same key.
    text += "[SOFTWARE\\many\\k7]\n\"V\"=dword:00000009\n\"w\"=\"second\"\n";
    const RegistryData data = RegistryData::Parse(text);

    EXPECT_EQ(data.SubKeyNames("Software\\Many").size(), static_cast<std::size_t>(kCount));
    EXPECT_EQ(data.ValueNames("software\\wide").size(), static_cast<std::size_t>(kCount));
    // A step of 97 samples 52 of the 5000 entries, from 0 to 4947.
    for (int i = 0; i < kCount; i += 97) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(data.KeyExists("software\\many\\K" + std::to_string(i)));
        EXPECT_EQ(std::get<std::string>(*data.FindValue("Software\\Wide", "NAME" + std::to_string(i))), std::to_string(i));
    }
    EXPECT_EQ(std::get<std::uint32_t>(*data.FindValue("Software\\Many\\K7", "v")), 9u);
    EXPECT_EQ(data.ValueNames("Software\\Many\\K7"), (std::vector<std::string>{"v", "w"}));
    EXPECT_TRUE(data.KeyExists("SOFTWARE"));
    // A prefix shared by every key in Many, but no key itself.
    EXPECT_FALSE(data.KeyExists("Software\\Many\\K"));
    EXPECT_FALSE(data.KeyExists("Software\\Many\\K7\\x"));

    // Deleting a value keeps the others findable.
    RegistryData edited = data;
    EXPECT_TRUE(edited.DeleteValue("Software\\Wide", "name0"));
    EXPECT_EQ(edited.FindValue("Software\\Wide", "Name0"), nullptr);
    // The last entry lies behind the removed one, so it is lost if positions are not corrected
    // after the delete.
    EXPECT_EQ(std::get<std::string>(*edited.FindValue("Software\\Wide", "Name4999")), "4999");
    edited.SetValue("Software\\Wide", "Name0", std::uint32_t{1});
    // A name that is deleted and set again goes to the end; it does not get its old place back.
    EXPECT_EQ(edited.ValueNames("Software\\Wide").back(), "Name0");
}

// Keys of every size around the point where the value index starts: each
// value is found in any case after values were added and deleted.
TEST(RegistryData, ValuesStayFindableWhileAKeyGrowsAndShrinks) {
    // Starts at 3 because the value deleted, count / 2, must differ from the one rewritten, count
    // - 1. With 2 both would be 1, and the rewrite would bring the deleted value back.
    for (int count = 3; count <= 20; ++count) {
        SCOPED_TRACE(count);
        RegistryData data;
        // With count 5 this writes Value0 to Value4; then Value2 is deleted and Value4 set to 99,
        // which leaves four values.
        for (int i = 0; i < count; ++i) data.SetValue("K", "Value" + std::to_string(i), std::uint32_t(i));
        ASSERT_TRUE(data.DeleteValue("k", "VALUE" + std::to_string(count / 2)));
        data.SetValue("K", "value" + std::to_string(count - 1), std::uint32_t{99});  // an existing one, other case
        for (int i = 0; i < count; ++i) {
            const RegValue* value = data.FindValue("K", "vAlUe" + std::to_string(i));
            if (i == count / 2) {
                EXPECT_EQ(value, nullptr) << i;
            } else {
                ASSERT_NE(value, nullptr) << i;
                EXPECT_EQ(std::get<std::uint32_t>(*value), i == count - 1 ? 99u : std::uint32_t(i)) << i;
            }
        }
        // Also shows that writing "value" in lower case changed the existing entry and added none.
        EXPECT_EQ(data.ValueNames("K").size(), static_cast<std::size_t>(count - 1));
    }
}
