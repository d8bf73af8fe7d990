/*
 * Lays a page over a window's client area: a column of locations on the left and, on the right, a
 * stack with one scrolling pane per location. A list row and its stack index are the same number,
 * because addLocation appends to both, and the current row decides which pane shows. A location
 * has to exist before galleries, buttons or other widgets can go into its pane. Clicks and pin
 * changes on an item travel up through its gallery as signals that carry the item's hint. open and
 * dismiss show and hide the page and move the keyboard focus in and back, while an event filter on
 * the window and the top edge widget keeps the page fitted.
 */
#include "platform/ui/Backstage.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace jov::platform::ui {
namespace {

constexpr int kItemMargin = 8;
constexpr int kItemSpacing = 10;
constexpr int kPaneMargin = 24;
constexpr qreal kDevicePixelRatios[] = {1.0, 2.0};

// Draws an icon of `size` logical pixels at 1x and 2x, so it stays sharp on
// high-density screens.
template <typename Draw>
QIcon paintedIcon(int size, Draw draw, QIcon icon = {}, QIcon::State state = QIcon::Off) {
    for (qreal ratio : kDevicePixelRatios) {
        // The pixmap grows with the ratio while the drawing coordinates do not: size 16 at ratio 2
        // is a 32 by 32 pixmap that draw still fills from 0 to 16.
        QPixmap pixmap(QSize(size, size) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter);
        // Painting ends before the icon takes its copy, so the pixmap is not shared while a
        // painter is active on it.
        painter.end();
        icon.addPixmap(pixmap, QIcon::Normal, state);
    }
    return icon;
}

// A push pin: standing upright when pinned, lying on its side when not.
void drawPin(QPainter& painter, const QColor& color, bool pinned) {
    // Turns the pin a quarter clockwise about the centre (8, 8) of the 16 by 16 area: its tip at
    // (8, 15) lands on (1, 8).
    if (!pinned) {
        painter.translate(8, 8);
        painter.rotate(90);
        painter.translate(-8, -8);
    }
    painter.setPen(QPen(color, 1.2));
    painter.setBrush(pinned ? color : Qt::transparent);
    painter.drawRect(QRectF(5.5, 2.5, 5, 6));
    painter.drawLine(QPointF(4, 2), QPointF(12, 2));
    painter.drawLine(QPointF(3.5, 9), QPointF(12.5, 9));
    painter.drawLine(QPointF(8, 9), QPointF(8, 15));
}

// The second pass adds the checked pictures to the icon of the first, so a checkable button swaps
// pictures by itself.
QIcon pinIcon(const QColor& color) {
    QIcon icon = paintedIcon(16, [&](QPainter& painter) { drawPin(painter, color, false); });
    return paintedIcon(16, [&](QPainter& painter) { drawPin(painter, color, true); }, icon, QIcon::On);
}

// A left arrow in a circle.
QIcon backIcon(const QColor& color) {
    return paintedIcon(32, [&](QPainter& painter) {
        painter.setPen(QPen(color, 2));
        painter.drawEllipse(QRectF(2, 2, 28, 28));
        QPainterPath arrow;
        arrow.moveTo(23, 16);
        arrow.lineTo(9, 16);
        arrow.moveTo(15, 10);
        arrow.lineTo(9, 16);
        arrow.lineTo(15, 22);
        painter.drawPath(arrow);
    });
}

int largeIconSize(const QWidget* widget) { return widget->style()->pixelMetric(QStyle::PM_LargeIconSize, nullptr, widget); }

// The casts are unchecked: pass only a pane built by addLocation, a scroll area whose content has
// a vertical layout.
QVBoxLayout* paneLayout(QWidget* pane) {
    auto* scroll = static_cast<QScrollArea*>(pane);
    return static_cast<QVBoxLayout*>(scroll->widget()->layout());
}

// Appends below what the pane holds, above the stretch that keeps it at the top.
void appendToPane(QWidget* pane, QWidget* widget, Qt::Alignment alignment = {}) {
    // The last layout entry is the stretch. A new pane holds title and stretch, count 2, so the
    // first widget goes in at index 1, between them.
    QVBoxLayout* layout = paneLayout(pane);
    layout->insertWidget(layout->count() - 1, widget, 0, alignment);
}

// Location entries with room left of their captions; the selection still
// spans the full width of the column.
class LocationDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Lets the style draw the entry without its text, which keeps the selection at full width,
    // then draws the caption itself inside an indented rectangle.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem entry = option;
        initStyleOption(&entry, index);
        const QString caption = entry.text;
        entry.text.clear();
        const QWidget* view = option.widget;
        (view ? view->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &entry, painter, view);
        // Two characters of room on the left and one on the right: at an average width of 7, the
        // text loses 14 and 7 pixels.
        const int indent = 2 * entry.fontMetrics.averageCharWidth();
        const QRect text = entry.rect.adjusted(indent, 0, -indent / 2, 0);
        const bool selected = entry.state & QStyle::State_Selected;
        painter->save();
        painter->setFont(entry.font);
        painter->setPen(entry.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, entry.fontMetrics.elidedText(caption, Qt::ElideRight, text.width()));
        painter->restore();
    }
};

}  // namespace

BackstageItemButton::BackstageItemButton(const BackstageItem& item, QWidget* parent)
    : QAbstractButton(parent), item_(item) {
    setFocusPolicy(Qt::StrongFocus);
    // Hover tracking makes Qt repaint the button when the mouse enters or leaves, which the tint
    // in paintEvent depends on.
    setAttribute(Qt::WA_Hover);
    setAccessibleName(item_.caption);
    setAccessibleDescription(item_.description);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // The pin is a child button with its own mouse handling, so pressing it toggles the pin
    // without clicking the item.
    pin_ = new QToolButton(this);
    pin_->setObjectName(QStringLiteral("pin"));
    pin_->setAccessibleName(tr("Pin"));
    pin_->setAccessibleDescription(tr("Keeps the item in the list"));
    pin_->setAutoRaise(true);
    pin_->setCheckable(true);
    // Set before the signal is connected, so the initial state is not reported as a change.
    pin_->setChecked(item_.pinned);
    pin_->setFocusPolicy(Qt::TabFocus);
    pin_->setIcon(pinIcon(palette().color(QPalette::WindowText)));
    pin_->setIconSize(QSize(16, 16));
    // Only this button's own copy of the item is updated; whoever supplied the items learns of the
    // change through the signal.
    connect(pin_, &QToolButton::toggled, this, [this](bool pinned) {
        item_.pinned = pinned;
        emit pinToggled(pinned);
    });
}

QFont BackstageItemButton::captionFont() const {
    QFont bold = font();
    bold.setBold(true);
    return bold;
}

QFont BackstageItemButton::descriptionFont() const {
    QFont smaller = font();
    smaller.setPointSizeF(smaller.pointSizeF() * 0.9);
    return smaller;
}

// Adds up the row from left to right. With an icon of 32, text of 100 and a pin of 20 the width is
// 8 + 32 + 10 + 100 + 10 + 20 + 8 = 188. textArea and resizeEvent use the same margins, so at this
// width exactly 100 pixels remain for the text; change them together.
QSize BackstageItemButton::sizeHint() const {
    const QFontMetrics caption(captionFont());
    const QFontMetrics description(descriptionFont());
    const int textWidth = std::max(caption.horizontalAdvance(item_.caption), description.horizontalAdvance(item_.description));
    const int textHeight = caption.lineSpacing() + description.lineSpacing();
    const QSize pin = pin_->sizeHint();
    return {kItemMargin + largeIconSize(this) + kItemSpacing + textWidth + kItemSpacing + pin.width() + kItemMargin,
            2 * kItemMargin + std::max({largeIconSize(this), textHeight, pin.height()})};
}

// Room for about twelve caption characters, but never wider than the full hint, so short texts do
// not raise the minimum above it. The height stays, because narrow texts are elided and not
// wrapped.
QSize BackstageItemButton::minimumSizeHint() const {
    const QSize full = sizeHint();
    const int narrowText = QFontMetrics(captionFont()).averageCharWidth() * 12;
    return {std::min(full.width(), kItemMargin + largeIconSize(this) + 2 * kItemSpacing + narrowText + pin_->sizeHint().width() + kItemMargin),
            full.height()};
}

// Reaches up to the pin's current position, so it is right only after resizeEvent has placed the
// pin. A very narrow button gives width 0, not a negative one.
QRect BackstageItemButton::textArea() const {
    const int left = kItemMargin + largeIconSize(this) + kItemSpacing;
    return QRect(left, kItemMargin, std::max(0, pin_->x() - kItemSpacing - left), height() - 2 * kItemMargin);
}

void BackstageItemButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor highlight = palette().color(QPalette::Highlight);
    if (isDown() || underMouse()) {
        QColor hover = highlight;
        hover.setAlpha(isDown() ? 90 : 45);
        painter.fillRect(rect(), hover);
    }
    if (hasFocus()) {
        painter.setPen(QPen(highlight, 1));
        // A one pixel outline is drawn one pixel past the rectangle's size, so right and bottom
        // are pulled in to stay inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

    const int icon = largeIconSize(this);
    const QRect iconRect(kItemMargin, (height() - icon) / 2, icon, icon);
    item_.image.paint(&painter, iconRect);

    const QRect text = textArea();
    const QFontMetrics captionMetrics(captionFont());
    const QFontMetrics descriptionMetrics(descriptionFont());
    // Centres the two lines as one block: height 48 with lines of 16 and 14 puts the caption at 9
    // and the description at 25.
    const int top = (height() - captionMetrics.lineSpacing() - descriptionMetrics.lineSpacing()) / 2;
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(captionFont());
    painter.drawText(QRect(text.left(), top, text.width(), captionMetrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                     captionMetrics.elidedText(item_.caption, Qt::ElideRight, text.width()));
    QColor muted = palette().color(QPalette::WindowText);
    muted.setAlphaF(0.7f);
    painter.setPen(muted);
    painter.setFont(descriptionFont());
    // Elided in the middle, so both the start and the end of a long description stay readable.
    painter.drawText(QRect(text.left(), top + captionMetrics.lineSpacing(), text.width(), descriptionMetrics.lineSpacing()),
                     Qt::AlignLeft | Qt::AlignVCenter, descriptionMetrics.elidedText(item_.description, Qt::ElideMiddle, text.width()));
}

void BackstageItemButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    const QSize pin = pin_->sizeHint();
    pin_->setGeometry(width() - kItemMargin - pin.width(), (height() - pin.height()) / 2, pin.width(), pin.height());
    // Has to follow the placement of the pin, since the width available to the text is measured up
    // to it.
    updateToolTip();
}

// The full texts show as a tool tip whenever the item is too narrow for them.
void BackstageItemButton::updateToolTip() {
    const int available = textArea().width();
    const bool cut = QFontMetrics(captionFont()).horizontalAdvance(item_.caption) > available ||
                     QFontMetrics(descriptionFont()).horizontalAdvance(item_.description) > available;
    setToolTip(cut ? item_.caption + QLatin1Char('\n') + item_.description : QString());
}

// Makes Enter act like a click, with the same clicked signal; other keys, such as Space, keep the
// base class's handling.
void BackstageItemButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

BackstageGallery::BackstageGallery(const QString& name, const QString& caption, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    if (!caption.isEmpty()) {
        auto* label = new QLabel(caption, this);
        // Plain text shows a caption literally, even when it contains characters that look like
        // markup.
        label->setTextFormat(Qt::PlainText);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        layout->addWidget(label);
    }
    // The items get a layout of their own, so setItems can replace them without touching the
    // caption above.
    itemsLayout_ = new QVBoxLayout;
    itemsLayout_->setSpacing(0);
    layout->addLayout(itemsLayout_);
}

// Replaces the whole list; an empty one leaves just the caption. Pointers from itemButton must not
// be kept across this call.
void BackstageGallery::setItems(const QVector<BackstageItem>& items) {
    // The old buttons go later: setItems may be called from a click handler
    // of one of them.
    for (BackstageItemButton* button : buttons_) {
        // Leaving the layout and hiding take effect at once, so the old buttons take up no room
        // beside the new ones while they wait for deletion.
        itemsLayout_->removeWidget(button);
        button->hide();
        button->deleteLater();
    }
    buttons_.clear();
    for (const BackstageItem& item : items) {
        auto* button = new BackstageItemButton(item, this);
        // The handlers capture a copy of the hint, because the item belongs to the caller's list
        // and may be gone by the time of a click.
        const QString hint = item.hint;
        connect(button, &QAbstractButton::clicked, this, [this, hint] { emit itemClicked(hint); });
        connect(button, &BackstageItemButton::pinToggled, this, [this, hint](bool pinned) { emit pinToggled(hint, pinned); });
        itemsLayout_->addWidget(button);
        buttons_.push_back(button);
    }
}

BackstageItemButton* BackstageGallery::itemButton(int index) const {
    return index >= 0 && index < buttons_.size() ? buttons_[index] : nullptr;
}

// The window must not be null: it is the parent, it is watched for resizing, and the page's
// geometry is computed in its coordinates.
Backstage::Backstage(QWidget* window) : QWidget(window) {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* column = new QWidget(this);
    QPalette accent = column->palette();
    // Both colours are read before the palette changes, as the Highlight role itself is
    // overwritten below.
    const QColor accentColor = accent.color(QPalette::Highlight);
    const QColor onAccent = accent.color(QPalette::HighlightedText);
    accent.setColor(QPalette::Window, accentColor);
    accent.setColor(QPalette::Base, accentColor);
    accent.setColor(QPalette::Button, accentColor);
    accent.setColor(QPalette::WindowText, onAccent);
    accent.setColor(QPalette::Text, onAccent);
    accent.setColor(QPalette::ButtonText, onAccent);
    // The column is filled with the highlight colour, so a selected entry would vanish in it. A
    // factor of 135 divides the brightness by 1.35, for instance 200 to about 148.
    accent.setColor(QPalette::Highlight, accentColor.darker(135));
    column->setPalette(accent);
    column->setAutoFillBackground(true);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 8, 0, 8);
    columnLayout->setSpacing(8);

    back_ = new QToolButton(column);
    back_->setObjectName(QStringLiteral("back"));
    back_->setAccessibleName(tr("Back"));
    back_->setAccessibleDescription(tr("Closes the page"));
    back_->setAutoRaise(true);
    back_->setIcon(backIcon(onAccent));
    back_->setIconSize(QSize(32, 32));
    columnLayout->addWidget(back_, 0, Qt::AlignLeft);
    connect(back_, &QToolButton::clicked, this, &Backstage::dismiss);

    locations_ = new QListWidget(column);
    locations_->setFrameShape(QFrame::NoFrame);
    // The view does not take ownership of a delegate, so the list is made its parent to have it
    // deleted.
    locations_->setItemDelegate(new LocationDelegate(locations_));
    locations_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont larger = locations_->font();
    larger.setPointSizeF(larger.pointSizeF() * 1.2);
    locations_->setFont(larger);
    locations_->setFixedWidth(QFontMetrics(larger).averageCharWidth() * 16);
    columnLayout->addWidget(locations_, 1);
    layout->addWidget(column);

    panes_ = new QStackedWidget(this);
    layout->addWidget(panes_, 1);

    // Single point where the location changes, whether by mouse, keyboard or setCurrentLocation.
    // The pane is switched before the signal, so a listener finds the new one showing. The row is
    // negative when no entry is current.
    connect(locations_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0) return;
        panes_->setCurrentIndex(row);
        emit locationChanged(locations_->item(row)->data(Qt::UserRole).toString());
    });
    window->installEventFilter(this);
    // An explicit hide keeps the page closed when the window itself is shown later.
    setVisible(false);
}

void Backstage::addLocation(const QString& name, const QString& caption) {
    // A name that is already present is left alone, with its first caption and its content.
    if (pane(name)) return;
    auto* scroll = new QScrollArea(panes_);
    scroll->setObjectName(name);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(kPaneMargin, kPaneMargin / 2, kPaneMargin, kPaneMargin);
    layout->setSpacing(12);
    auto* title = new QLabel(caption, content);
    title->setTextFormat(Qt::PlainText);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.8);
    title->setFont(titleFont);
    layout->addWidget(title);
    layout->addStretch(1);
    scroll->setWidget(content);
    // The pane joins the stack before the list gets its entry, so a row that can become current
    // has its pane.
    panes_->addWidget(scroll);

    auto* entry = new QListWidgetItem(caption, locations_);
    entry->setData(Qt::UserRole, name);
    const QFontMetrics metrics(locations_->font());
    entry->setSizeHint(QSize(0, metrics.height() * 2));
    // The column only ever grows. At 8 pixels a character it starts at 128; a caption of 150 needs
    // 150 + 32 = 182. The four extra characters cover the three that LocationDelegate takes as
    // margins.
    locations_->setFixedWidth(std::max(locations_->width(), metrics.horizontalAdvance(caption) + 4 * metrics.averageCharWidth()));
    // The first location becomes current at once. This comes after the name is stored in the
    // entry, because the row handler reads it from there.
    if (locations_->count() == 1) locations_->setCurrentRow(0);
}

BackstageGallery* Backstage::addGallery(const QString& location, const QString& galleryName, const QString& caption) {
    QWidget* target = pane(location);
    if (!target) return nullptr;
    auto* gallery = new BackstageGallery(galleryName, caption, target);
    appendToPane(target, gallery);
    return gallery;
}

QPushButton* Backstage::addBrowseButton(const QString& location, const QString& text) {
    QWidget* target = pane(location);
    if (!target) return nullptr;
    auto* button = new QPushButton(text, target);
    appendToPane(target, button, Qt::AlignLeft);
    connect(button, &QPushButton::clicked, this, &Backstage::browseClicked);
    return button;
}

// The layout makes the pane's content the widget's parent, so after true the page owns it. On
// false nothing was taken over and it stays with the caller.
bool Backstage::addWidget(const QString& location, QWidget* widget) {
    QWidget* target = pane(location);
    if (!target || !widget) return false;
    appendToPane(target, widget);
    return true;
}

BackstageGallery* Backstage::gallery(const QString& name) const {
    // Searches all panes at any depth. A null name would make findChild accept any gallery, hence
    // the check.
    return name.isEmpty() ? nullptr : panes_->findChild<BackstageGallery*>(name);
}

bool Backstage::setItems(const QString& galleryName, const QVector<BackstageItem>& items) {
    BackstageGallery* target = gallery(galleryName);
    if (!target) return false;
    target->setItems(items);
    return true;
}

QString Backstage::currentLocation() const {
    const QListWidgetItem* entry = locations_->currentItem();
    return entry ? entry->data(Qt::UserRole).toString() : QString();
}

// Selecting the row runs the handler that switches the pane and reports the change. A location
// that is already current returns true without a signal; an unknown name leaves the selection as
// it was.
bool Backstage::setCurrentLocation(const QString& name) {
    for (int row = 0; row < locations_->count(); ++row) {
        if (locations_->item(row)->data(Qt::UserRole).toString() == name) {
            locations_->setCurrentRow(row);
            return true;
        }
    }
    return false;
}

void Backstage::setTopEdge(QWidget* widget) {
    if (topEdge_) topEdge_->removeEventFilter(this);
    // mapTo in placeOverWindow works only towards an ancestor, so a widget outside the window
    // counts as no top edge and the page then starts at 0.
    topEdge_ = widget && parentWidget()->isAncestorOf(widget) ? widget : nullptr;
    if (topEdge_) topEdge_->installEventFilter(this);
    if (isVisible()) placeOverWindow();
}

void Backstage::open() {
    placeOverWindow();
    // On an open page only the position is renewed. Going on would replace the remembered focus
    // with a widget of the page itself.
    if (isVisible()) return;
    // Taken before the focus moves to the list, so dismiss can give it back.
    focusBeforeOpen_ = QApplication::focusWidget();
    show();
    raise();
    locations_->setFocus(Qt::OtherFocusReason);
}

void Backstage::dismiss() {
    // Tests isHidden and not isVisible, so an open page can be dismissed even while its window is
    // not showing.
    if (isHidden()) return;
    hide();
    // Comes after hide, which may itself pass the focus on; the signal goes last, so listeners
    // find the page closed and the focus restored.
    if (focusBeforeOpen_) focusBeforeOpen_->setFocus(Qt::OtherFocusReason);
    emit dismissed();
}

bool Backstage::eventFilter(QObject* watched, QEvent* event) {
    const bool geometry = event->type() == QEvent::Resize || event->type() == QEvent::Move;
    // Moves count as well as resizes, since the top edge widget can shift without changing size. A
    // closed page is skipped because open places it anyway. The event is only observed and still
    // reaches its widget.
    if (geometry && isVisible() && (watched == parentWidget() || watched == topEdge_)) placeOverWindow();
    return QWidget::eventFilter(watched, event);
}

// Escape pressed in a child widget arrives here when the child leaves it unhandled.
void Backstage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Tab and Shift+Tab stay on the page: the widgets it covers must not take
// the focus while they cannot be seen.
bool Backstage::focusNextPrevChild(bool next) {
    QWidget* current = QApplication::focusWidget();
    if (!current || !isAncestorOf(current)) return QWidget::focusNextPrevChild(next);
    QWidget* candidate = current;
    // The focus chain is a ring through the whole window, so widgets outside the page are stepped
    // over until one inside fits or the walk is back at its start.
    do {
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        // Widgets in panes that are not showing fail isVisible. StrongFocus includes the Tab bit
        // and passes; ClickFocus does not.
        const bool takesTab = candidate->isVisible() && candidate->isEnabled() && (candidate->focusPolicy() & Qt::TabFocus);
        if (takesTab && isAncestorOf(candidate)) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    } while (candidate != current);
    // Nothing else can take the focus. True still reports the key as handled, so the focus stays
    // put and does not leave the page.
    return true;
}

QWidget* Backstage::pane(const QString& location) const {
    for (int index = 0; index < panes_->count(); ++index) {
        if (panes_->widget(index)->objectName() == location) return panes_->widget(index);
    }
    return nullptr;
}

void Backstage::placeOverWindow() {
    QWidget* window = parentWidget();
    // The bottom of the top edge widget in window coordinates. A bar at y 30 with height 40 gives
    // 70, and a window 600 high leaves the page 530; a window shorter than that edge gives height
    // 0.
    const int top = topEdge_ ? topEdge_->mapTo(window, QPoint(0, topEdge_->height())).y() : 0;
    setGeometry(0, top, window->width(), std::max(0, window->height() - top));
}

}  // namespace jov::platform::ui
