/*
 * Builds a tabbed command bar: a strip of coloured bands, a row with the application button and
 * the tabs, and a stack of pages holding groups of buttons. addTab extends the tab list, the tab
 * bar and the page stack together, so one index is valid in all three. A contextual group has to
 * be declared before its tabs, and a tab before its groups; groups and buttons are later found by
 * object name. Toggling a contextual group resizes and shows or hides its tabs, leaves a hidden
 * tab, then places the captions from the tab rectangles.
 */
#include "platform/ui/Ribbon.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStackedWidget>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <utility>

#include "platform/ui/Backstage.h"
#include "platform/ui/ActionToolButton.h"

namespace jov::platform::ui {
namespace {

// A fourth small button in a row therefore starts a new column.
constexpr int kSmallButtonsPerColumn = 3;

// Large button captions wrap at the space that keeps the longer line
// shortest, so a caption of several words makes a narrow, two-line button.
QString wrapInTwoLines(const QString& text, const QFontMetrics& metrics) {
    // A caption that brings its own line break keeps it.
    if (text.contains(QLatin1Char('\n'))) return text;
    int bestSplit = -1;
    // Starting from the unsplit width means a split is taken only when it makes the caption
    // narrower; of equal splits the first wins. With characters of equal width, "Save all files"
    // is 14 wide; splitting after "Save" gives max(4, 9) = 9 and after "all" max(8, 5) = 8, so the
    // result is "Save all" above "files".
    int bestWidth = metrics.horizontalAdvance(text);
    for (int split = text.indexOf(QLatin1Char(' ')); split >= 0; split = text.indexOf(QLatin1Char(' '), split + 1)) {
        const int width = std::max(metrics.horizontalAdvance(text.left(split)), metrics.horizontalAdvance(text.mid(split + 1)));
        if (width < bestWidth) {
            bestWidth = width;
            bestSplit = split;
        }
    }
    return bestSplit < 0 ? text : text.left(bestSplit) + QLatin1Char('\n') + text.mid(bestSplit + 1);
}

// A tool button with a large icon above a caption of up to two lines. Every
// large button has room for two lines, so all groups share one height.
class LargeButton : public ActionToolButton {
public:
    using ActionToolButton::ActionToolButton;

    // Measures the caption with the same wrapping that paintEvent applies; if the two differed,
    // the drawn text would not fit the space reserved for it.
    QSize sizeHint() const override {
        QStyleOptionToolButton option;
        initStyleOption(&option);
        const QFontMetrics metrics = fontMetrics();
        const QSize textSize = metrics.size(Qt::TextShowMnemonic, wrapInTwoLines(option.text, metrics));
        // The floor of six average characters keeps a button with a very short caption from
        // becoming too narrow.
        int width = std::max({option.iconSize.width() + 8, textSize.width(), metrics.averageCharWidth() * 6});
        if (option.features & QStyleOptionToolButton::HasMenu) {
            width += style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, this);
        }
        // Two lines are reserved even for a one-line caption, which is what gives large buttons
        // with the same font and icon size equal heights.
        const int height = option.iconSize.height() + 4 + 2 * metrics.lineSpacing();
        return style()->sizeFromContents(QStyle::CT_ToolButton, &option, QSize(width, height), this);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        // Only the style option gets the line break; the button's own text stays as the action set
        // it.
        option.text = wrapInTwoLines(option.text, fontMetrics());
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
    }
};

// The coloured button left of the tabs that opens the backstage page.
class ApplicationButton : public QToolButton {
public:
    explicit ApplicationButton(QWidget* parent) : QToolButton(parent) {
        // The button can be reached with the Tab key, but a mouse click does not move the focus to
        // it.
        setFocusPolicy(Qt::TabFocus);
        // Expanding vertically lets the coloured area fill the height of the tab row.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }

    // Measures with the bold font used for painting, since the plain font would give too small a
    // width. Three average characters are added on each side: a 28 pixel text with an average of 7
    // gives 28 + 42 = 70.
    QSize sizeHint() const override {
        const QFontMetrics metrics(captionFont());
        const QSize text = metrics.size(Qt::TextShowMnemonic, this->text());
        return {text.width() + 2 * metrics.averageCharWidth() * 3, text.height() + 8};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor fill = palette().color(QPalette::Highlight);
        // Pressed is tested first because the mouse is normally over the button while it is held
        // down, and the hover shade would otherwise win.
        if (isDown()) {
            fill = fill.darker(120);
        } else if (underMouse()) {
            fill = fill.lighter(115);
        }
        painter.fillRect(rect(), fill);
        painter.setPen(palette().color(QPalette::HighlightedText));
        painter.setFont(captionFont());
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, text());
        if (hasFocus()) {
            painter.setPen(QPen(palette().color(QPalette::HighlightedText), 1, Qt::DotLine));
            // A one pixel pen draws one pixel past the rectangle's width and height, so 3 is taken
            // off at the right and bottom to leave the same 2 pixel gap as at the left and top. On
            // a 70 pixel wide button the frame runs from column 2 to column 67.
            painter.drawRect(rect().adjusted(2, 2, -3, -3));
        }
    }

private:
    // Derived from the current font at each call, so a font change on the widget carries through
    // to both size and painting.
    QFont captionFont() const {
        QFont bold = font();
        bold.setBold(true);
        return bold;
    }
};

// Holds one tab's page. When the window is narrower than the page, the page
// keeps its size (no button or caption is squeezed) and arrow buttons at the
// edges scroll it sideways.
class RibbonPageArea : public QScrollArea {
public:
    // Creates the page (named `name`), owned by this area.
    RibbonPageArea(const QString& name, QWidget* parent) : QScrollArea(parent) {
        setFrameShape(QFrame::NoFrame);
        // The bars are hidden but still keep range, value and page step, which the arrow buttons
        // read and change.
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The page grows with the viewport but is not shrunk below its minimum size; the excess
        // becomes the range of the horizontal scroll bar.
        setWidgetResizable(true);
        auto* page = new QWidget(this);
        page->setObjectName(name);
        setWidget(page);
        viewport()->setAutoFillBackground(false);
        // This has to follow setWidget, which turns the page's background filling on. With it off,
        // the background of the page stack shows through.
        page->setAutoFillBackground(false);
        // Both arrows must exist before the scroll bar signals are connected, because placeArrows
        // uses them without a check.
        scrollLeft_ = createArrow(Qt::LeftArrow, -1);
        scrollRight_ = createArrow(Qt::RightArrow, 1);
        connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, &RibbonPageArea::placeArrows);
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &RibbonPageArea::placeArrows);
    }

    // Passes on the page's full size, where QScrollArea would limit its hint to a multiple of the
    // font height.
    QSize sizeHint() const override { return widget()->sizeHint(); }
    QSize minimumSizeHint() const override {
        // The width may shrink to four arrow widths because the page can scroll sideways; the
        // height may not, as there is no way offered to scroll vertically.
        return {4 * scrollLeft_->sizeHint().width(), widget()->minimumSizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        // The base class updates the scroll range first, so placeArrows sees the new one. The call
        // is needed even when the range stays the same, since the right arrow has to follow the
        // right edge.
        QScrollArea::resizeEvent(event);
        placeArrows();
    }

private:
    QToolButton* createArrow(Qt::ArrowType arrow, int direction) {
        auto* button = new QToolButton(this);
        button->setArrowType(arrow);
        button->setAccessibleName(direction < 0 ? tr("Scroll left") : tr("Scroll right"));
        button->setAccessibleDescription(direction < 0 ? tr("Shows the groups further left")
                                                       : tr("Shows the groups further right"));
        // Holding an arrow down keeps emitting clicked, so the page goes on scrolling.
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->hide();
        connect(button, &QToolButton::clicked, this, [this, direction] {
            QScrollBar* bar = horizontalScrollBar();
            // Moves by half the visible width, and by at least 1 so that a tiny viewport still
            // scrolls. The scroll bar clamps the result: with a page step of 600, a value of 500
            // and a maximum of 650, a click to the right asks for 800 and stops at 650.
            bar->setValue(bar->value() + direction * std::max(bar->pageStep() / 2, 1));
        });
        return button;
    }

    void placeArrows() {
        const QScrollBar* bar = horizontalScrollBar();
        const int arrowWidth = scrollLeft_->sizeHint().width();
        scrollLeft_->setGeometry(0, 0, arrowWidth, height());
        scrollRight_->setGeometry(width() - arrowWidth, 0, arrowWidth, height());
        // An arrow shows only while something lies hidden on its side. When the page fits, minimum
        // and maximum are equal and both arrows disappear.
        scrollLeft_->setVisible(bar->value() > bar->minimum());
        scrollRight_->setVisible(bar->value() < bar->maximum());
        // The arrows overlap the viewport and must be stacked above it to be seen and clicked.
        scrollLeft_->raise();
        scrollRight_->raise();
    }

    QToolButton* scrollLeft_ = nullptr;
    QToolButton* scrollRight_ = nullptr;
};

}  // namespace

// The tabs; a tab of a contextual group is at least as wide as its share of
// the group's caption (kept in the tab's data), so the caption above it is
// never cut. `userChoseTab` runs when the user picks a tab by keyboard or
// wheel (a click is reported by tabBarClicked), not when the program does.
class RibbonTabBar : public QTabBar {
public:
    // The callback is called without a check and so must not be empty, unlike the one given to
    // setTabsMoved.
    RibbonTabBar(QWidget* parent, std::function<void()> userChoseTab)
        : QTabBar(parent), userChoseTab_(std::move(userChoseTab)) {}

    // Runs once the tabs are laid out at a new size or place of the bar.
    void setTabsMoved(std::function<void()> tabsMoved) { tabsMoved_ = std::move(tabsMoved); }

    bool event(QEvent* event) override {
        const bool mnemonic = event->type() == QEvent::Shortcut;
        const bool handled = QTabBar::event(event);
        // A tab's mnemonic arrives as a shortcut event. The callback runs after the base class has
        // handled it, when the chosen tab is already current.
        if (mnemonic) userChoseTab_();
        return handled;
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QTabBar::resizeEvent(event);
        if (tabsMoved_) tabsMoved_();
    }
    void moveEvent(QMoveEvent* event) override {
        QTabBar::moveEvent(event);
        if (tabsMoved_) tabsMoved_();
    }

    QSize tabSizeHint(int index) const override {
        QSize size = QTabBar::tabSizeHint(index);
        // A tab without data converts to 0 and keeps its natural width, so only contextual tabs
        // are widened.
        size.setWidth(std::max(size.width(), tabData(index).toInt()));
        return size;
    }

    // The arrow keys and the wheel step over hidden tabs (QTabBar would
    // select them).
    void keyPressEvent(QKeyEvent* event) override {
        // In a right-to-left layout the tabs run the other way, so the two arrow keys swap
        // meaning.
        const bool forward = event->key() == (isRightToLeft() ? Qt::Key_Left : Qt::Key_Right);
        const bool backward = event->key() == (isRightToLeft() ? Qt::Key_Right : Qt::Key_Left);
        if (!forward && !backward) {
            QTabBar::keyPressEvent(event);
            return;
        }
        // The callback follows even when there is no further tab to select, so an arrow key at the
        // end of the row still leaves the backstage.
        selectNeighbour(forward ? 1 : -1);
        userChoseTab_();
    }
#if QT_CONFIG(wheelevent)
    void wheelEvent(QWheelEvent* event) override {
        // The vertical wheel has precedence; the horizontal one counts only when there is no
        // vertical movement.
        const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
        if (delta != 0) {
            // One event moves one tab whatever its size: a delta of -120 selects the next shown
            // tab, +120 the previous one.
            selectNeighbour(delta < 0 ? 1 : -1);
            userChoseTab_();
        }
        // Accepted even with no movement, so the event is not passed on to the parent widget.
        event->accept();
    }
#endif

private:
    void selectNeighbour(int step) {
        // Walks in one direction without wrapping and leaves the selection alone when it finds
        // nothing. From tab 0 with tab 1 hidden, a step of 1 selects tab 2; with no current tab
        // (-1), it starts at tab 0.
        for (int index = currentIndex() + step; index >= 0 && index < count(); index += step) {
            if (isTabVisible(index) && isTabEnabled(index)) {
                setCurrentIndex(index);
                return;
            }
        }
    }

    std::function<void()> userChoseTab_;
    std::function<void()> tabsMoved_;
};

// The strip above the tabs where each shown contextual group draws its
// coloured band over its tabs, with its caption (a label, so assistive
// tools read it) centred on the band.
class RibbonContextHeader : public QWidget {
public:
    explicit RibbonContextHeader(Ribbon* ribbon) : QWidget(ribbon), ribbon_(ribbon) {
        // The height does not depend on whether a group is shown, so the tabs below do not jump
        // when one appears.
        setFixedHeight(fontMetrics().height() + 6);
    }

    // Each shown group's caption over its band; the others hidden.
    void placeCaptions() {
        for (const auto& group : ribbon_->contextualGroups_) {
            // A reference into the hash, so the label created below is stored there and reused at
            // the next call.
            QLabel*& caption = captions_[group.name];
            if (caption == nullptr) {
                caption = new QLabel(group.name, this);
                caption->setObjectName(QStringLiteral("contextCaption ") + group.name);
                caption->setTextFormat(Qt::PlainText);
                caption->setAlignment(Qt::AlignCenter);
                QPalette palette = caption->palette();
                palette.setColor(QPalette::WindowText, group.color.darker(160));
                caption->setPalette(palette);
            }
            const QRect band = group.visible ? bandOf(group) : QRect();
            // The lowest 3 pixels are left free for the solid line that paintEvent draws along the
            // band.
            caption->setGeometry(band.adjusted(0, 0, 0, -3));
            caption->setVisible(!band.isEmpty());
        }
    }

    // The band of a shown contextual group, in this strip's coordinates
    // (empty when the group shows no tab).
    QRect bandOf(const Ribbon::ContextualGroup& group) const {
        QRect band;
        const QTabBar* tabs = ribbon_->tabBar_;
        // Both positions are taken in the ribbon's coordinates, and subtracting the strip's own
        // place turns the result into strip coordinates.
        const QPoint tabsOrigin = tabs->mapTo(ribbon_, QPoint(0, 0)) - pos();
        for (int index = 0; index < ribbon_->tabs_.size(); ++index) {
            if (ribbon_->tabs_[index].contextualGroup != group.name || !tabs->isTabVisible(index)) continue;
            const QRect tab = tabs->tabRect(index);
            // The union spans from the first to the last shown tab of the group. With the tab bar
            // at x 64 and tabs at 100 (80 wide) and 180 (60 wide), the band starts at 164 and is
            // 140 wide.
            band |= QRect(tabsOrigin.x() + tab.left(), 0, tab.width(), height());
        }
        // Tabs scrolled out of a narrow tab bar take no band.
        return band & QRect(tabsOrigin.x(), 0, tabs->width(), height());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        for (const auto& group : ribbon_->contextualGroups_) {
            if (!group.visible) continue;
            const QRect band = bandOf(group);
            if (band.isEmpty()) continue;
            // Mixes a quarter of the group's colour with three quarters of white: a red part of
            // 0.2 becomes 0.75 + 0.05 = 0.8.
            const QColor tint = QColor::fromRgbF(0.75f + 0.25f * group.color.redF(), 0.75f + 0.25f * group.color.greenF(),
                                                 0.75f + 0.25f * group.color.blueF());
            painter.fillRect(band, tint);
            // bottom() is the last row inside the band, so in a strip 20 high this fills rows 17
            // to 19.
            painter.fillRect(band.left(), band.bottom() - 2, band.width(), 3, group.color);
        }
    }

    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        placeCaptions();
    }

private:
    Ribbon* ribbon_;
    QHash<QString, QLabel*> captions_;  // children of the strip
};

RibbonGroup::RibbonGroup(const QString& name, const QString& caption, QWidget* parent) : QFrame(parent) {
    setObjectName(name);
    auto* layout = new QVBoxLayout(this);
    // The wider right margin keeps the buttons clear of the separator drawn by paintEvent.
    layout->setContentsMargins(3, 2, 5, 1);
    layout->setSpacing(0);
    columns_ = new QHBoxLayout;
    columns_->setSpacing(1);
    // The button columns take the spare height, while the caption below keeps its natural one.
    layout->addLayout(columns_, 1);
    if (!caption.isEmpty()) {
        auto* label = new QLabel(caption, this);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        QPalette muted = label->palette();
        muted.setColor(QPalette::WindowText, muted.color(QPalette::Dark).darker(150));
        label->setPalette(muted);
        layout->addWidget(label);
    }
}

// Shared by both kinds of button. It does not emit actionBound, which is left to addButton.
QToolButton* RibbonGroup::createButton(const QString& itemName, QAction* action, RibbonButtonSize size) {
    const bool large = size == RibbonButtonSize::Large;
    QToolButton* button = large ? new LargeButton(this) : new ActionToolButton(this);
    button->setObjectName(itemName);
    button->setAutoRaise(true);
    button->setToolButtonStyle(large ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
    const int iconSize = style()->pixelMetric(large ? QStyle::PM_LargeIconSize : QStyle::PM_SmallIconSize);
    button->setIconSize(QSize(iconSize, iconSize));
    button->setDefaultAction(action);
    if (large) {
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        columns_->addWidget(button);
        // Closes the current column, so a small button added after this one goes to its right
        // instead of back into an earlier column.
        smallColumn_ = nullptr;
    } else {
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        placeSmallButton(button);
    }
    return button;
}

// Five small buttons in succession fill one column with three and a second with two; a large
// button and then another small one start a third column.
void RibbonGroup::placeSmallButton(QToolButton* button) {
    if (!smallColumn_ || buttonsInSmallColumn_ == kSmallButtonsPerColumn) {
        smallColumn_ = new QVBoxLayout;
        smallColumn_->setSpacing(0);
        smallColumn_->addStretch(1);
        columns_->addLayout(smallColumn_);
        buttonsInSmallColumn_ = 0;
    }
    // The stretch stays last and pushes the buttons to the top: the first goes in at 0 (count 1),
    // the second at 1 (count 2). The buttons are counted separately because count() includes the
    // stretch.
    smallColumn_->insertWidget(smallColumn_->count() - 1, button);
    ++buttonsInSmallColumn_;
}

QToolButton* RibbonGroup::addButton(const QString& itemName, QAction* action, RibbonButtonSize size) {
    QToolButton* button = createButton(itemName, action, size);
    // Ribbon::addGroup connects to this signal before it hands out the group, and adds the action
    // to the ribbon in response.
    emit actionBound(action);
    return button;
}

// Does not emit actionBound, so the ribbon does not add this action to itself.
QMenu* RibbonGroup::addMenuButton(const QString& itemName, QAction* action, RibbonButtonSize size) {
    QToolButton* button = createButton(itemName, action, size);
    auto* menu = new QMenu(button);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    return menu;
}

void RibbonGroup::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(width() - 1, 4, width() - 1, height() - 4);
}

Ribbon::Ribbon(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Created before the tab bar, whose move and resize callback goes through this strip.
    contextHeader_ = new RibbonContextHeader(this);
    layout->addWidget(contextHeader_);

    tabRow_ = new QWidget(this);
    auto* row = new QHBoxLayout(tabRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    applicationButton_ = new ApplicationButton(tabRow_);
    applicationButton_->setObjectName(QStringLiteral("applicationButton"));
    applicationButton_->setText(tr("File"));
    row->addWidget(applicationButton_);
    tabBar_ = new RibbonTabBar(tabRow_, [this] { leaveBackstage(); });
    // The captions over the tabs follow them wherever the tab row puts them.
    tabBar_->setTabsMoved([this] { refreshContextHeader(); });
    tabBar_->setDrawBase(false);
    // Tabs keep the width given by tabSizeHint instead of stretching over the row.
    tabBar_->setExpanding(false);
    tabBar_->setDocumentMode(true);
    row->addWidget(tabBar_, 0, Qt::AlignBottom);
    row->addStretch(1);
    layout->addWidget(tabRow_);

    pages_ = new QStackedWidget(this);
    pages_->setAutoFillBackground(true);
    pages_->setBackgroundRole(QPalette::Base);
    pages_->setFrameShape(QFrame::NoFrame);
    layout->addWidget(pages_);
    layout->addSpacing(1);  // room for the line under the groups

    // Runs for changes by the user and by the program alike. The index is -1 when the bar has no
    // current tab, which must not be used to look up a name.
    connect(tabBar_, &QTabBar::currentChanged, this, [this](int index) {
        pages_->setCurrentIndex(index);
        contextHeader_->update();
        if (index >= 0) emit currentTabChanged(tabs_[index].name);
    });
    // A click on the tab that is already current changes nothing in the bar, yet it still has to
    // leave the backstage; currentChanged would miss it.
    connect(tabBar_, &QTabBar::tabBarClicked, this, &Ribbon::leaveBackstage);
    connect(applicationButton_, &QToolButton::clicked, this, [this] {
        // The pointer clears itself when the page is destroyed. The signal below is emitted with
        // or without a backstage.
        if (backstage_) backstage_->open();
        emit applicationButtonClicked();
    });
}

Ribbon::~Ribbon() {
    // The tab bar outlives the members its handlers read.
    tabBar_->disconnect(this);
    // This is a plain callback and not a connection, so disconnect does not reach it; the tab bar
    // skips an empty one.
    tabBar_->setTabsMoved({});
}

void Ribbon::addContextualTabGroup(const QString& name, const QColor& color) {
    // A second declaration of the same name is ignored, and the first colour stays.
    if (contextualGroup(name)) return;
    contextualGroups_.push_back({name, color, false});
}

bool Ribbon::addTab(const QString& name, const QString& caption, const QString& contextualGroupName) {
    if (tabIndex(name) >= 0) return false;
    const ContextualGroup* group = contextualGroupName.isEmpty() ? nullptr : contextualGroup(contextualGroupName);
    // Both refusals come before anything is created, so a failed call leaves no stray page behind.
    if (!contextualGroupName.isEmpty() && !group) return false;

    auto* area = new RibbonPageArea(name, pages_);
    pages_->addWidget(area);
    QWidget* page = area->widget();
    auto* groups = new QHBoxLayout(page);
    groups->setContentsMargins(2, 2, 2, 2);
    groups->setSpacing(2);
    // A trailing stretch keeps the groups at the left; addGroup inserts in front of it.
    groups->addStretch(1);
    // The entry must be in place before the tab bar gets the tab: the first tab becomes current at
    // once, and the handler for that reads its name from this list.
    tabs_.push_back({name, contextualGroupName, page});
    const int index = tabBar_->addTab(caption);
    if (group) {
        tabBar_->setTabTextColor(index, group->color.darker(140));
        // Hides the new tab if its group is hidden, and divides the caption width anew, since the
        // group now has one more member.
        applyContextualTabs(*group);
    }
    return true;
}

RibbonGroup* Ribbon::addGroup(const QString& tabName, const QString& groupName, const QString& caption) {
    const int index = tabIndex(tabName);
    if (index < 0) return nullptr;
    QWidget* page = tabs_[index].page;
    auto* group = new RibbonGroup(groupName, caption, page);
    // The cast holds because addTab gives each page this type of layout.
    auto* groups = static_cast<QHBoxLayout*>(page->layout());
    groups->insertWidget(groups->count() - 1, group);
    connect(group, &RibbonGroup::actionBound, this, [this](QAction* action) { addAction(action); });
    return group;
}

// Shows or hides the tabs of `group` and widens them so its caption fits.
void Ribbon::applyContextualTabs(const ContextualGroup& group) {
    QVector<int> members;
    for (int index = 0; index < tabs_.size(); ++index) {
        if (tabs_[index].contextualGroup == group.name) members.push_back(index);
    }
    const int captionWidth = contextHeader_->fontMetrics().horizontalAdvance(group.name) + 16;
    // Rounds up so the shares together cover the caption: 84 pixels of text plus 16 is 100, which
    // over three tabs gives 34 each, or 102.
    const int share = (captionWidth + static_cast<int>(members.size()) - 1) / static_cast<int>(members.size());
    for (int index : members) {
        // The width is stored before the tab is shown, so tabSizeHint finds it when the tab is
        // laid out.
        tabBar_->setTabData(index, share);
        tabBar_->setTabVisible(index, group.visible);
    }
    tabBar_->updateGeometry();  // the tab bar's width changed with its shown tabs
    // Waits until the whole group has been switched, so that it cannot pick a member that is about
    // to be hidden.
    leaveHiddenTab();
    refreshContextHeader();
}

QString Ribbon::currentTab() const {
    const int index = tabBar_->currentIndex();
    return index >= 0 ? tabs_[index].name : QString();
}

// Does not leave the backstage, because only choices made by the user do that.
bool Ribbon::setCurrentTab(const QString& name) {
    const int index = tabIndex(name);
    if (index < 0 || !tabBar_->isTabVisible(index)) return false;
    tabBar_->setCurrentIndex(index);
    return true;
}

bool Ribbon::setContextualTabGroupVisible(const QString& name, bool visible) {
    // Searched here directly because contextualGroup returns a const pointer and the flag has to
    // be changed.
    auto found = std::find_if(contextualGroups_.begin(), contextualGroups_.end(),
                              [&](const ContextualGroup& group) { return group.name == name; });
    if (found == contextualGroups_.end()) return false;
    // Asking for the state the group already has succeeds without laying out the tabs again.
    if (found->visible != visible) {
        found->visible = visible;
        applyContextualTabs(*found);
    }
    return true;
}

bool Ribbon::isContextualTabGroupVisible(const QString& name) const {
    const ContextualGroup* group = contextualGroup(name);
    return group && group->visible;
}

bool Ribbon::setGroupVisible(const QString& name, bool visible) {
    RibbonGroup* found = group(name);
    if (!found) return false;
    found->setVisible(visible);
    return true;
}

bool Ribbon::setItemVisibility(const QString& itemName, RibbonItemVisibility visibility) {
    QToolButton* button = item(itemName);
    if (!button) return false;
    // The rule is kept apart from the button because Never and OnlyWhileCustomizing both just hide
    // it and could not be told apart afterwards.
    itemVisibility_[itemName] = visibility;
    button->setVisible(visibility == RibbonItemVisibility::Always);
    return true;
}

RibbonItemVisibility Ribbon::itemVisibility(const QString& itemName) const {
    // An item without a recorded rule, or an unknown name, reads as Always.
    return itemVisibility_.value(itemName, RibbonItemVisibility::Always);
}

RibbonGroup* Ribbon::group(const QString& name) const {
    // The check matters because findChild takes a null name to match any child and would return an
    // arbitrary group.
    return name.isEmpty() ? nullptr : pages_->findChild<RibbonGroup*>(name);
}

QToolButton* Ribbon::item(const QString& name) const {
    // The search covers the pages only, so the application button is not found by its name.
    return name.isEmpty() ? nullptr : pages_->findChild<QToolButton*>(name);
}

QTabBar* Ribbon::tabBar() const { return tabBar_; }

void Ribbon::beginUpdate() {
    // Only the outermost call switches painting off; nested ones just raise the count.
    if (updateDepth_++ == 0) setUpdatesEnabled(false);
}

void Ribbon::endUpdate() {
    // An end without a matching begin is ignored, so the count cannot fall below zero.
    if (updateDepth_ == 0) return;
    if (--updateDepth_ > 0) return;
    setUpdatesEnabled(true);  // schedules one repaint of everything
    updateGeometry();
}

void Ribbon::setApplicationButtonText(const QString& text) {
    applicationButton_->setText(text);
    // The button's width follows its text, so the row has to ask for it again. If the tabs shift
    // as a result, their move event brings the captions along.
    applicationButton_->updateGeometry();
}

void Ribbon::setBackstage(Backstage* backstage) {
    // Null is accepted and leaves the application button with nothing to open.
    backstage_ = backstage;
    if (backstage_) backstage_->setTopEdge(tabRow_);
}

// A line under the groups parts the ribbon from the window's content.
void Ribbon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(0, height() - 1, width(), height() - 1);
}

int Ribbon::tabIndex(const QString& name) const {
    for (int index = 0; index < tabs_.size(); ++index) {
        if (tabs_[index].name == name) return index;
    }
    return -1;
}

// The pointer leads into the vector and holds only until another group is declared.
const Ribbon::ContextualGroup* Ribbon::contextualGroup(const QString& name) const {
    for (const auto& group : contextualGroups_) {
        if (group.name == name) return &group;
    }
    return nullptr;
}

// A hidden tab never stays current: a shown one takes over.
void Ribbon::leaveHiddenTab() {
    const int current = tabBar_->currentIndex();
    // A current tab that is still shown is kept. Otherwise the first shown tab in order takes over
    // and its page follows through currentChanged; with no shown tab, nothing changes.
    if (current >= 0 && tabBar_->isTabVisible(current)) return;
    for (int index = 0; index < tabs_.size(); ++index) {
        if (tabBar_->isTabVisible(index)) {
            tabBar_->setCurrentIndex(index);
            return;
        }
    }
}

void Ribbon::refreshContextHeader() {
    contextHeader_->placeCaptions();
    // Captions are placed even during a batch, but the repaint is left to the one endUpdate
    // schedules.
    if (!isUpdating()) contextHeader_->update();
}



void Ribbon::leaveBackstage() {
    // Called for every tab choice by the user, so it has to do nothing when no backstage is set or
    // open.
    if (backstage_ && backstage_->isVisible()) backstage_->dismiss();
}

}  // namespace jov::platform::ui
