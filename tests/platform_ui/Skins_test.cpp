// Skins: every palette readable (text against its background), an unknown
// name falls back to the default, and a tile's progress bar is drawn in the
// dashboard's colours.
#include "platform/ui/Skins.h"

#include <QApplication>
#include <QProgressBar>
#include <QStyle>
#include <QStyleFactory>
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "tests/gui/GuiTestSupport.h"

namespace jov::platform::ui {
namespace {

// WCAG contrast ratio of two colours (1 .. 21).
double Contrast(const QColor& a, const QColor& b) {
    // Relative luminance: each channel is taken out of its gamma encoding first, then weighted.
    // The weights add up to 1, so white gives 1 and black 0.
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    // The 0.05 keeps the division finite for black: white on black gives 1.05 / 0.05 = 21, and two
    // equal colours give 1. Dividing the larger by the smaller makes the order of the arguments
    // irrelevant.
    const double la = luminance(a) + 0.05;
    const double lb = luminance(b) + 0.05;
    return std::max(la, lb) / std::min(la, lb);
}

TEST(Skins, EveryPaletteIsReadable) {
    // Text role first, the background it is drawn on second. Text appears twice because rows may
    // alternate between Base and AlternateBase.
    const std::pair<QPalette::ColorRole, QPalette::ColorRole> pairs[] = {
        {QPalette::WindowText, QPalette::Window},       {QPalette::Text, QPalette::Base},
        {QPalette::Text, QPalette::AlternateBase},      {QPalette::ButtonText, QPalette::Button},
        {QPalette::HighlightedText, QPalette::Highlight}, {QPalette::ToolTipText, QPalette::ToolTipBase},
        {QPalette::Link, QPalette::Base},
    };
    for (const QString& name : SkinNames()) {
        SCOPED_TRACE(name.toStdString());
        const QPalette palette = SkinPalette(name);
        for (const auto& [text, background] : pairs) {
            // Together with the skin's name this prints the role's number, so a failure tells
            // which pair of which skin is too faint.
            SCOPED_TRACE(static_cast<int>(text));
            const QColor foreground = palette.color(QPalette::Active, text);
            // 4.5 is the WCAG AA minimum for text of normal size.
            EXPECT_GE(Contrast(foreground, palette.color(QPalette::Active, background)), 4.5);
        }
        // Disabled text is told apart from enabled text, and still seen.
        const double disabled =
            Contrast(palette.color(QPalette::Disabled, QPalette::WindowText), palette.color(QPalette::Window));
        // Disabled text may fall below 4.5, but has to stay between this floor and the contrast of
        // enabled text.
        EXPECT_GE(disabled, 1.8);
        EXPECT_LT(disabled, Contrast(palette.color(QPalette::WindowText), palette.color(QPalette::Window)));
    }
}

TEST(Skins, TheSkinsDifferAndAnUnknownNameIsTheDefault) {
    // The list is compared with its order, so a new skin has to be entered here too.
    EXPECT_EQ(SkinNames(), (QStringList{"Office2013White", "JOVDashboard"}));
    EXPECT_NE(SkinPalette("Office2013White"), SkinPalette("JOVDashboard"));
    EXPECT_EQ(SkinPalette("Office2013White").color(QPalette::Window), QColor(Qt::white));
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
    // The lookup is case-sensitive: "office2013white" does not find "Office2013White" and gets
    // Fusion's standard palette.
    for (const char* unknown : {"", "office2013white", "Blueprint"}) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(SkinPalette(unknown), fusion->standardPalette());
    }
}

TEST(Skins, ApplySkinSetsFusionAndThePalette) {
    // The palette belongs to the whole application, so it is kept here and put back at the end for
    // the tests that follow.
    const QPalette before = QApplication::palette();
    ApplySkin("Office2013White");
    EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight),
              SkinPalette("Office2013White").color(QPalette::Highlight));
    QApplication::setPalette(before);
}

TEST(Skins, ATileProgressBarInTheDashboardSkin) {
    ApplySkin("Office2013White");
    QProgressBar bar;
    // The application has another skin at this point, so the colours found below must come from
    // the bar's own.
    ApplySkin(bar, "JOVDashboard");
    bar.setRange(0, 100);
    bar.setValue(60);
    bar.setFormat("Reading 60 %");
    bar.resize(300, 24);
    bar.show();
    const QImage image = bar.grab().toImage();
    jov::test::SaveScreenshot(bar, "skin_dashboard_progress");
    const QPalette palette = SkinPalette("JOVDashboard");
    // At 60 % the fill of a 300 pixel bar ends near 180. The probes at a tenth (30) and nine
    // tenths (270) lie clearly on either side, and as fractions of the image they also hold on a
    // scaled display.
    const int middle = image.height() / 2;
    EXPECT_TRUE(jov::test::HasColorNear(image, image.width() / 10, middle, palette.color(QPalette::Highlight), 2, 40));
    EXPECT_TRUE(jov::test::HasColorNear(image, image.width() * 9 / 10, middle, palette.color(QPalette::Base), 2, 20));
}

}  // namespace
}  // namespace jov::platform::ui
