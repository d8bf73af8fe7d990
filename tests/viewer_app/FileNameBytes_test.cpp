// A data file whose name is not UTF-8: the name goes from the command line
// to the open, into the recent documents, back out of a gallery click and
// into the recent-documents file as the same bytes.
#include <QAbstractButton>
#include <filesystem>

#include "platform/ui/Backstage.h"
#include "platform/ui/FileNames.h"
#include "tests/viewer_app/MainLoadTest.h"

namespace jov::viewer::app::test {
namespace {

TEST_F(MainLoadTest, ANameThatIsNotUtf8OpensAndIsStoredUnchanged) {
    const std::string written = WriteFile("data/three.j420", fixtures::ThreeShockFile());
    const std::string folder = written.substr(0, written.rfind('/'));
    const std::string name = folder + "/Messung-\xE9t\xE9-\xFF.j420";  // Latin-1 bytes
    std::filesystem::rename(written, name);

    auto window = NewScriptedWindow({platform::ui::PathToQt(name)});
    ShowAndWait(*window);
    ASSERT_TRUE(WaitForLoad(*window));
    ASSERT_EQ(window->Load()->Pipeline().State(), TLoadState::Shown)
        << (script->messages.empty() ? "" : script->messages[0].text);
    ASSERT_EQ(window->RecentDocuments().Documents().Count(), 1);
    EXPECT_EQ(window->RecentDocuments().Documents().Item(0).Hint, name);
    EXPECT_EQ(window->RecentDocuments().Folders().Item(0).Hint, folder);

    // The gallery item names the same file: it opens again.
    platform::ui::BackstageGallery* gallery = window->Backstage()->gallery(QStringLiteral("bvgcRecentDocuments"));
    ASSERT_NE(gallery, nullptr);
    ASSERT_EQ(gallery->count(), 1);
    gallery->itemButton(0)->click();
    ASSERT_TRUE(WaitForLoad(*window));
    EXPECT_TRUE(script->messages.empty()) << script->messages[0].text;
    EXPECT_EQ(window->Load()->Pipeline().State(), TLoadState::Shown);
    EXPECT_EQ(window->RecentDocuments().Documents().Count(), 1);

    // Closing stores the name as it is.
    window->close();
    window.reset();
    const std::string stored = ReadWholeFile(SettingsFolder() + RecentDocumentsFileName);
    EXPECT_NE(stored.find("0=" + name + "\n"), std::string::npos) << stored;
}

}  // namespace
}  // namespace jov::viewer::app::test
