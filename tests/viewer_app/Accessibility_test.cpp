// The viewer as assistive tools (screen readers, GUI test tools over
// AT-SPI) see it: every button has a name, a glyph button a description;
// the loading bar names the step it shows; a checkable button does what its
// click does when such a tool toggles it, and a glyph button when it
// presses it.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QProgressBar>
#include <QTabBar>
#include <QToolButton>

#include "platform/colors.h"
#include "platform/ui/Backstage.h"
#include "platform/ui/DockLayout.h"
#include "platform/ui/Ribbon.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/viewer_app/MainLoadTest.h"
#include "viewer/app/uColorGallery.h"
#include "viewer/app/uMainCharts.h"
#include "viewer/app/uMainChartsNavigator.h"
#include "viewer/app/uMainChartsShock.h"
#include "viewer/app/uTablesPanel.h"

namespace jov::viewer::app::test {
namespace {

using jov::test::Accessible;

QStringList Actions(QAccessibleInterface& interface) { return jov::test::AccessibleActions(interface); }

// Qt's own buttons inside its widgets (a tab bar's scroll arrows, a table's
// corner, a tool bar's extension) are named by Qt, not by the viewer.
bool QtsOwn(const QAbstractButton& button) {
    return qobject_cast<const QTabBar*>(button.parentWidget()) != nullptr ||
           button.objectName().startsWith(QLatin1String("qt_")) ||
           QLatin1String(button.metaObject()->className()) == QLatin1String("QTableCornerButton");
}

// A button that shows no text of its own: only its glyph.
bool GlyphOnly(const QAbstractButton& button) {
    if (button.text().isEmpty()) return true;
    const auto* tool = qobject_cast<const QToolButton*>(&button);
    return tool != nullptr && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull();
}

class AssistiveToolsTest : public MainLoadTest {
protected:
    void TearDown() override { window.reset(); }
    void OpenEverySensorFile() {
        const std::string path = WriteFile("data/every sensor.j420", fixtures::EverySensorFile());
        window = NewScriptedWindow();
        ShowAtSize(*window, QSize(1600, 1000));
        window->OpenFromEntry(path);
        ASSERT_TRUE(WaitForLoad(*window));
        ASSERT_EQ(window->ActiveView(), TActiveView::Shock);
    }
    // Runs an assistive tool's action on a button, which must offer it.
    void Do(QAbstractButton& button, const QString& action) {
        QAccessibleInterface& interface = Accessible(button);
        ASSERT_TRUE(Actions(interface).contains(action))
            << button.objectName().toStdString() << " offers " << Actions(interface).join(',').toStdString();
        interface.actionInterface()->doAction(action);
        QTest::qWait(0);
    }
    QToolButton& RibbonButton(const char* name) const { return *window->Ribbon()->item(name); }

    std::unique_ptr<TJovMainForm> window;
};

// Every button of the window, shown or waiting to be shown (the colour
// galleries, the other views' tools), is named; one with only a glyph is
// described too.
TEST_F(AssistiveToolsTest, EveryButtonIsNamedAndAGlyphButtonDescribed) {
    ASSERT_NO_FATAL_FAILURE(OpenEverySensorFile());
    window->ChartAction("actShockShowTable")->trigger();
    window->Backstage()->open();
    QTest::qWait(0);
    int glyphButtons = 0;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (QtsOwn(*button)) continue;
        QAccessibleInterface& interface = Accessible(*button);
        const QString name = interface.text(QAccessible::Name);
        SCOPED_TRACE((button->objectName() + " in " + button->parentWidget()->objectName() + " '" + name + "'")
                         .toStdString());
        EXPECT_FALSE(name.trimmed().isEmpty());
        if (!GlyphOnly(*button)) continue;
        ++glyphButtons;
        EXPECT_FALSE(interface.text(QAccessible::Description).trimmed().isEmpty());
    }
    EXPECT_GT(glyphButtons, 20);
    // A few by their names.
    EXPECT_EQ(Accessible(*window->Tables()->ExportTableButton(TTableGrid::Shocks)).text(QAccessible::Name),
              "Export Table");
    EXPECT_EQ(Accessible(*window->findChild<QToolButton*>("btnToolsNavigatorFwd")).text(QAccessible::Description),
              "Step Forwad");
    EXPECT_EQ(Accessible(*window->findChild<QToolButton*>("clRed")).text(QAccessible::Name), "Red");
}

// The bar draws no text; the step it stands for is its name while it runs.
TEST_F(AssistiveToolsTest, TheLoadingBarNamesTheStepItShows) {
    const std::string path = WriteFile("data/every sensor.j420", fixtures::EverySensorFile());
    window = NewScriptedWindow();
    ShowAtSize(*window, QSize(1600, 1000));
    auto* bar = window->findChild<QProgressBar*>("cxProgressBar1");
    auto* label = window->findChild<QLabel*>("PnlLoadingMsg");
    ASSERT_TRUE(bar != nullptr && label != nullptr);
    QStringList heard;
    QObject::connect(window->Load(), &TMainLoad::progressPainted, window.get(), [&] {
        QAccessibleInterface& interface = Accessible(*bar);
        EXPECT_EQ(interface.text(QAccessible::Name), label->text());
        EXPECT_EQ(interface.text(QAccessible::Description), label->text());
        heard << interface.text(QAccessible::Name);
    });
    window->OpenFromEntry(path);
    ASSERT_TRUE(WaitForLoad(*window));
    EXPECT_TRUE(heard.contains("Reading file data...")) << heard.join(" | ").toStdString();
}

// What a click on each checkable button does, its toggle action does.
TEST_F(AssistiveToolsTest, CheckableButtonsActOnTheirToggleAction) {
    ASSERT_NO_FATAL_FAILURE(OpenEverySensorFile());
    Do(RibbonButton("dxBarOverview"), QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(window->ActiveView(), TActiveView::Overview);
    Do(RibbonButton("dxBarLargeShockView"), QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(window->ActiveView(), TActiveView::Shock);

    auto* shocksDock = window->findChild<platform::ui::DockPanel*>("dxDockPanelMissionDetails");
    Do(RibbonButton("dxBarShocksShowHide"), QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(shocksDock->isOpen());
    Do(RibbonButton("dxBarShocksShowHide"), QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(shocksDock->isOpen());

    Do(RibbonButton("bbtnLFilterActive"), QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(window->State().Selection().FilterActive);
    Do(RibbonButton("bbtnLFilterActive"), QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(window->State().Selection().FilterActive);

    Do(RibbonButton("barbtnShockShowX"), QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(window->Settings().ShockXVisible);
    EXPECT_EQ(window->ChartAction("actShockShowX")->text(), "Show X");

    TMainChartsNavigator& navigator = *window->Navigator();
    Do(*window->findChild<QToolButton*>("btnNavShocks"), QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(navigator.Action("actNavShocks")->isChecked());
    EXPECT_FALSE(navigator.ChartNavShockBand()->active()) << "the shock strip's layout followed";

    // A colour of the selected event's X curve, chosen in its gallery.
    TColorGallery& gallery = *window->Charts()->SelectedEventCharts()->ColorGallery(0);
    Do(*gallery.SwatchButton(platform::clOlive), QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(window->Settings().AccXColor, platform::clOlive);
}

// A glyph button's press action does what its click does.
TEST_F(AssistiveToolsTest, GlyphButtonsActOnTheirPressAction) {
    ASSERT_NO_FATAL_FAILURE(OpenEverySensorFile());
    const int before = window->State().SelectedEvent();
    auto* prev = window->findChild<QWidget*>("pnlShockTableTools")->findChildren<QToolButton*>().value(0);
    ASSERT_NE(prev, nullptr);
    Do(*prev, QAccessibleActionInterface::pressAction());
    EXPECT_EQ(window->State().SelectedEvent(), before - 1);

    const platform::BandSpan band = window->Navigator()->Band();
    Do(*window->findChild<QToolButton*>("btnToolsNavigatorRwd"), QAccessibleActionInterface::pressAction());
    EXPECT_LT(window->Navigator()->Band().start, band.start);
}

}  // namespace
}  // namespace jov::viewer::app::test
