/*
 * Checks INI text handling at two levels: IniData works on text in memory, and TIniFile puts
 * number and boolean conversion and a real file in a scratch folder on top. Most tests parse a
 * text, look up or change values, then compare a single result or the whole serialized text, so
 * that comments, blank lines and order are checked along with the values. Each test builds its own
 * data, so tests can run in any order; inside the index test, though, the table rows build on one
 * another.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

#include "platform/inifile.h"
#include "tests/platform/ScratchFolder.h"

using jov::platform::IniData;
using jov::platform::TIniFile;
using jov::testing::ReadFileText;
using jov::testing::ScratchFolder;

namespace {

// Passed as the default of lookups. No fixture stores this text, so a result equal to it means
// "not found" and cannot be confused with a stored value, not even an empty one.
constexpr const char* kMissing = "<default>";

}  // namespace

TEST(IniData, ReadsLikeTheProfileFunctions) {
    struct Row {
        const char* name;
        std::string text;
        const char* section;
        const char* key;
        const char* expected;
    };
    // A lookup takes the first section of a name and stays in it, so a key that only a repeated
    // section holds counts as missing. In "[a] k=1 [b k=2" the third line lacks its bracket and
    // opens no section; k=2 is then a second k inside [a], and the first one, 1, wins.
    const Row rows[] = {
        {"section and key ignore case", "[Settings]\nKey=lab\n", "sETTINGS", "KEY", "lab"},
        {"blanks around names and values", "  [ Main ]  \n  name  =  two words  \n", "Main", "name", "two words"},
        {"tabs count as blanks", "[a]\n\tk\t=\tv\t\n", "a", "k", "v"},
        {"first of duplicate keys", "[a]\nk=1\nk=2\n", "a", "k", "1"},
        {"first of repeated sections", "[a]\nk=1\n[b]\n[A]\nk=9\n", "a", "k", "1"},
        {"key only in a repeated section", "[a]\nk=1\n[A]\nm=3\n", "a", "m", kMissing},
        {"comment is no key", "[a]\n;k=2\n", "a", ";k", kMissing},
        {"key after a comment", "[a]\n; note\nk=3\n", "a", "k", "3"},
        {"blank lines between", "\n\n[a]\n\n\nk=4\n\n", "a", "k", "4"},
        {"line without = is no value", "[a]\njustakey\n", "a", "justakey", kMissing},
        {"value with =", "[a]\nk=x=y\n", "a", "k", "x=y"},
        {"empty value is a value", "[a]\nk=\n", "a", "k", ""},
        {"line with empty key", "[a]\n=v\n", "a", "", kMissing},
        {"double quotes dropped", "[a]\nk=\"  spaced  \"\n", "a", "k", "  spaced  "},
        {"single quotes dropped", "[a]\nk='x'\n", "a", "k", "x"},
        {"unmatched quotes kept", "[a]\nk=\"x'\n", "a", "k", "\"x'"},
        {"lone quote kept", "[a]\nk=\"\n", "a", "k", "\""},
        {"CRLF line ends", "[a]\r\nk=v\r\n", "a", "k", "v"},
        {"byte order mark", "\xEF\xBB\xBF[a]\nk=v\n", "a", "k", "v"},
        {"last line without line end", "[a]\nk=v", "a", "k", "v"},
        {"value before any section", "k=v\n[a]\n", "a", "k", kMissing},
        {"header without ] is no header", "[a]\nk=1\n[b\nk=2\n", "a", "k", "1"},
        {"missing section", "[a]\nk=1\n", "b", "k", kMissing},
        {"no escaping", "[a]\nk=c:\\new\\t\n", "a", "k", "c:\\new\\t"},
        {"UTF-8 kept as is", "[a]\nk=°C\n", "a", "k", "°C"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IniData::Parse(row.text).ReadString(row.section, row.key, kMissing), row.expected);
    }
}

TEST(IniData, ListsSectionsAndKeysOnceInFileOrder) {
    // Z repeats z and [B] repeats [b], so both are listed once, in the spelling met first. Neither
    // the comment nor the line without "=" counts as a key, and x is left out because it stands in
    // the second b section.
    const IniData data = IniData::Parse("[b]\nz=1\n;c=0\nbare\ny=2\nZ=3\n[a]\n[B]\nx=4\n");
    EXPECT_EQ(data.SectionNames(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(data.KeyNames("B"), (std::vector<std::string>{"z", "y"}));
    EXPECT_TRUE(data.KeyNames("missing").empty());
    EXPECT_TRUE(data.SectionExists("A"));
    EXPECT_TRUE(data.ValueExists("b", "Y"));
    EXPECT_FALSE(data.ValueExists("b", "bare"));
}

TEST(IniData, UnchangedTextIsWrittenBackAsRead) {
    // Lookups ignore the blanks inside the brackets and around "k = v", but the output still has
    // them. Untouched lines therefore have to be kept raw and not rebuilt from the parsed names.
    const std::string text = "; head\n\n[ a ]\n  k = v \n;c\nbare\n\n[b]\nx=1\n";
    EXPECT_EQ(IniData::Parse(text).Serialize(), text);
}

TEST(IniData, WritesInPlaceAndAppendsInWriteOrder) {
    IniData data = IniData::Parse("; head\n[a]\nz=1\n; note\ny=2\n\n[b]\nq=1\n");
    data.WriteString("A", "Z", " 9 ");  // existing key: changed where it is, its spelling kept
    data.WriteString("a", "x", "3");    // new key: after the last line of the section
    data.WriteString("a", "w", "4");
    data.WriteString("c", "k", "v");  // new section: at the end
    // The new keys x and w go above the blank line that ends [a], not below it, and the appended
    // [c] gets a blank line of its own before it. The blanks around " 9 " are dropped on writing.
    EXPECT_EQ(data.Serialize(), "; head\n[a]\nz=9\n; note\ny=2\nx=3\nw=4\n\n[b]\nq=1\n\n[c]\nk=v\n");
}

TEST(IniData, WritesIntoEmptyText) {
    IniData data = IniData::Parse("");
    data.WriteString("s", "k", "v");
    // A key without a name is never found by a lookup, so this write leaves no line behind.
    data.WriteString("s", "", "ignored");
    EXPECT_EQ(data.Serialize(), "[s]\nk=v\n");
}

TEST(IniData, ADefaultConstructedOneIsEmptyText) {
    IniData data;
    EXPECT_EQ(data.Serialize(), "");
    EXPECT_TRUE(data.SectionNames().empty());
    data.WriteString("s", "k", "v");
    data.WriteString("t", "k", "w");
    // A blank line is put between two sections but not before the first one.
    EXPECT_EQ(data.Serialize(), "[s]\nk=v\n\n[t]\nk=w\n");
}

TEST(IniData, LineBreaksInWrittenTextCannotAddKeysOrSections) {
    IniData data = IniData::Parse("");
    // Each line break character turns into one space, so "k\r\nj" becomes "k  j" with two spaces.
    // Written through unchanged, the value would add a section [evil] with a key y.
    data.WriteString("a\n[x]", "k\r\nj", "v\n[evil]\ny=1");
    const IniData reread = IniData::Parse(data.Serialize());
    EXPECT_EQ(reread.SectionNames(), (std::vector<std::string>{"a [x]"}));
    EXPECT_EQ(reread.KeyNames("a [x]"), (std::vector<std::string>{"k  j"}));
    EXPECT_EQ(reread.ReadString("a [x]", "k  j", kMissing), "v [evil] y=1");
}

TEST(IniData, ErasesSectionsAndKeys) {
    IniData data = IniData::Parse("[a]\nk=1\nm=2\n[b]\nx=1\n");
    data.DeleteKey("A", "K");
    data.EraseSection("B");
    // Names that do not exist are ignored and leave the text as it is.
    data.DeleteKey("missing", "k");
    data.EraseSection("missing");
    EXPECT_EQ(data.Serialize(), "[a]\nm=2\n");
}

// The section and key indexes follow every change: what a key names is
// always what a walk through the text in order would find first.
TEST(IniData, TheIndexFollowsEveryChange) {
    // All rows work on this one object in order, each starting from what the earlier ones left.
    // Deleting k=1 uncovers K=2, the next write turns that line into 22, and erasing the first [a]
    // brings up [A] with z=5. Reordering the rows changes the expected values.
    IniData data = IniData::Parse("[a]\nk=1\nK=2\nm=3\n\n[b]\nx=1\n[A]\nk=4\nz=5\n");
    const struct {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. Rows with an
        // empty body only look something up after the previous change.
        void (*change)(IniData&);
        const char* section;
        const char* key;
        const char* value;
    } rows[] = {
        {"the first key of a name", [](IniData&) {}, "A", "k", "1"},
        {"the first section of a name", [](IniData&) {}, "a", "z", kMissing},
        {"a deleted key shows its next line", [](IniData& d) { d.DeleteKey("a", "K"); }, "a", "k", "2"},
        {"a changed key keeps its place", [](IniData& d) { d.WriteString("a", "K", "22"); }, "a", "k", "22"},
        {"a new key after the others", [](IniData& d) { d.WriteString("a", "new", "6"); }, "a", "NEW", "6"},
        {"keys after the new one", [](IniData&) {}, "a", "m", "3"},
        {"an erased section shows the next one of its name", [](IniData& d) { d.EraseSection("a"); }, "a", "z", "5"},
        {"a new section", [](IniData& d) { d.WriteString("c", "y", "7"); }, "C", "Y", "7"},
        {"the section before it", [](IniData&) {}, "b", "x", "1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.change(data);
        EXPECT_EQ(data.ReadString(row.section, row.key, kMissing), row.value);
        // The same answer from the text written and read again.
        EXPECT_EQ(IniData::Parse(data.Serialize()).ReadString(row.section, row.key, kMissing), row.value);
    }
    // Erasing [a] took its trailing blank line along and left the later [A] alone.
    EXPECT_EQ(data.Serialize(), "[b]\nx=1\n[A]\nk=4\nz=5\n\n[c]\ny=7\n");
}

TEST(IniData, ManyKeysAreAllFound) {
    std::string text = "[s]\n";
    for (int i = 0; i < 5000; ++i) text += "Key" + std::to_string(i) + "=" + std::to_string(i * 7) + "\n";
    // Differs from Key0 only in case, so it is a duplicate that stays hidden behind the first line
    // until that one is deleted.
    text += "key0=repeated\n";
    IniData data = IniData::Parse(text);
    for (int i = 0; i < 5000; ++i) {
        // ASSERT ends the test at the first wrong key instead of reporting up to 5000 failures.
        ASSERT_EQ(data.ReadString("S", "KEY" + std::to_string(i), kMissing), std::to_string(i * 7)) << i;
    }
    EXPECT_EQ(data.KeyNames("s").size(), 5000u);
    data.DeleteKey("s", "key0");
    EXPECT_EQ(data.ReadString("s", "key0", kMissing), "repeated");
    // Deleting the first key shifts the lines behind it; the last numbered key must still give its
    // own value, 4999 * 7 = 34993.
    EXPECT_EQ(data.ReadString("s", "key4999", kMissing), "34993");
}

TEST(TIniFile, ReadsDecimalAndHexNumbers) {
    struct Row {
        const char* text;
        std::int32_t expected;
    };
    // Hex digits may fill all 32 bits, so $FFFFFFFF reads as -1, while decimal text has to fit the
    // signed range: 2147483648 is one too many and gives the default 99. Trailing characters, as
    // in "12abc", also give the default instead of a partial number. Quotes are dropped before the
    // conversion.
    const Row rows[] = {
        {"12", 12},          {"-3", -3},   {"+7", 7},           {"$1F", 31},
        {"0x10", 16},        {"0X1f", 31}, {"$FFFFFFFF", -1},   {"-$10", -16},
        {"2147483647", 2147483647},        {"-2147483648", -2147483647 - 1},
        {"2147483648", 99},  {"$123456789", 99},                {"abc", 99},
        {"", 99},            {"1.5", 99},  {"12abc", 99},       {"$", 99},
        {"-", 99},           {"\"42\"", 42},
    };
    ScratchFolder scratch;
    std::string text = "[n]\n";
    for (std::size_t i = 0; i < std::size(rows); ++i) text += "k" + std::to_string(i) + "=" + rows[i].text + "\n";
    const TIniFile ini(scratch.write("n.ini", text));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].text);
        EXPECT_EQ(ini.ReadInteger("n", "k" + std::to_string(i), 99), rows[i].expected);
    }
    EXPECT_EQ(ini.ReadInteger("n", "missing", 5), 5);
}

TEST(TIniFile, ReadsBooleansAsIntegers) {
    ScratchFolder scratch;
    const TIniFile ini(scratch.write("b.ini", "[b]\nzero=0\none=1\ntwo=2\ntext=yes\n"));
    EXPECT_FALSE(ini.ReadBool("b", "zero", true));
    EXPECT_TRUE(ini.ReadBool("b", "one", false));
    EXPECT_TRUE(ini.ReadBool("b", "two", false));
    EXPECT_TRUE(ini.ReadBool("b", "text", true));
    // The same text read with the opposite default shows that "yes" is not understood as a
    // boolean: it is no integer, so the default decides.
    EXPECT_FALSE(ini.ReadBool("b", "text", false));
    EXPECT_TRUE(ini.ReadBool("b", "missing", true));
}

TEST(TIniFile, EachWriteReachesTheFile) {
    ScratchFolder scratch;
    const std::string name = scratch / "layout.ini";
    {
        TIniFile ini(name);
        // No file exists yet. The object starts out empty and the first write creates the file.
        EXPECT_EQ(ini.ReadString("s", "k", "def"), "def");
        EXPECT_TRUE(ini.WriteString("s", "k", "text"));
        EXPECT_TRUE(ini.WriteInteger("s", "n", -12));
        EXPECT_TRUE(ini.WriteBool("s", "b", true));
        EXPECT_EQ(ini.ReadString("S", "K", ""), "text");
    }
    EXPECT_EQ(ReadFileText(name), "[s]\nk=text\nn=-12\nb=1\n");
    const TIniFile reread(name);
    EXPECT_EQ(reread.ReadInteger("s", "n", 0), -12);
    std::vector<std::string> keys;
    reread.ReadSection("s", keys);
    EXPECT_EQ(keys, (std::vector<std::string>{"k", "n", "b"}));
}

TEST(TIniFile, ReplacesTheFileWholeAndKeepsItsPermissions) {
    ScratchFolder scratch;
    const std::string name = scratch.write("p.ini", "[s]\nk=old\n");
    // A file put in place of the old one does not take over its mode by itself, so the mode is set
    // explicitly here and compared after the write.
    ASSERT_EQ(chmod(name.c_str(), 0640), 0);
    TIniFile ini(name);
    EXPECT_TRUE(ini.WriteString("s", "k", "new"));
    struct stat info {};
    ASSERT_EQ(stat(name.c_str(), &info), 0);
    // st_mode also holds the file type; the mask leaves only the permission bits.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // Nothing but the file and its lock file is left in the folder (no
    // temporary files).
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
        entries.push_back(entry.path().filename().string());
    }
    // The directory iterator gives entries in no particular order.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{".p.ini.lock", "p.ini"}));
    EXPECT_EQ(ReadFileText(name), "[s]\nk=new\n");
}

TEST(TIniFile, MissingFolderOrUnreadableFile) {
    ScratchFolder scratch;
    TIniFile missingFolder(scratch / "no/such/folder.ini");
    EXPECT_EQ(missingFolder.ReadString("s", "k", "def"), "def");
    // Saving fails because the folder does not exist, and the write does not create it.
    EXPECT_FALSE(missingFolder.WriteString("s", "k", "v"));
    EXPECT_EQ(missingFolder.ReadString("s", "k", "def"), "v");  // kept in memory
    EXPECT_FALSE(std::filesystem::exists(scratch / "no"));

    // This path exists but is a folder, so it cannot be read as text; reads then fall back to the
    // default.
    const TIniFile folderAsFile(scratch.path());
    EXPECT_EQ(folderAsFile.ReadString("s", "k", "def"), "def");
}
