// The backstage page: a page laid over the main window below the ribbon's tab
// row, with a column of locations on the left ("Recent Files", "Computer")
// that switch the pane on the right. Panes hold galleries of items and
// buttons such as "Browse". Back button and Esc leave the page.
//
// Galleries only show what they are given: the list behind them (which items,
// their order, their pinned state) belongs to the window that fills them, and
// clicks and pin toggles are reported to it by the item's hint.
#pragma once

#include <QAbstractButton>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

class QListWidget;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace jov::platform::ui {

struct BackstageItem {
    QString caption;      // shown in bold
    QString hint;         // the item's identity, reported by clicks and pin toggles
    QString description;  // shown smaller below the caption, elided when long
    QIcon image;
    bool pinned = false;
};

// One gallery entry: image, caption and description, and a pin button at the
// right. Clicking it (or Enter/Space while it has focus) reports the hint.
class BackstageItemButton : public QAbstractButton {
    Q_OBJECT
public:
    BackstageItemButton(const BackstageItem& item, QWidget* parent);

    const BackstageItem& item() const { return item_; }
    QToolButton* pinButton() const { return pin_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void pinToggled(bool pinned);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QFont captionFont() const;
    QFont descriptionFont() const;
    QRect textArea() const;
    void updateToolTip();

    BackstageItem item_;
    QToolButton* pin_ = nullptr;
};

class BackstageGallery : public QWidget {
    Q_OBJECT
public:
    BackstageGallery(const QString& name, const QString& caption, QWidget* parent);

    // Replaces the shown items by `items`, in this order.
    void setItems(const QVector<BackstageItem>& items);
    int count() const { return static_cast<int>(buttons_.size()); }
    BackstageItemButton* itemButton(int index) const;

signals:
    void itemClicked(const QString& hint);
    void pinToggled(const QString& hint, bool pinned);

private:
    QVBoxLayout* itemsLayout_ = nullptr;
    QVector<BackstageItemButton*> buttons_;
};

class Backstage : public QWidget {
    Q_OBJECT
public:
    // `window` is the main window the page is laid over (it becomes the parent).
    explicit Backstage(QWidget* window);

    // A location and its (initially empty) pane; the first one added is current.
    void addLocation(const QString& name, const QString& caption);
    // A gallery at the end of the pane of `location` (nullptr for an unknown location).
    BackstageGallery* addGallery(const QString& location, const QString& galleryName, const QString& caption = {});
    // A button at the end of the pane of `location` that emits browseClicked.
    QPushButton* addBrowseButton(const QString& location, const QString& text);
    // Any other content (an options page) at the end of the pane of
    // `location`; the pane takes ownership. False for an unknown location.
    bool addWidget(const QString& location, QWidget* widget);

    BackstageGallery* gallery(const QString& name) const;
    // Replaces the items of a gallery; false for an unknown gallery.
    bool setItems(const QString& galleryName, const QVector<BackstageItem>& items);

    QString currentLocation() const;
    bool setCurrentLocation(const QString& name);
    QListWidget* locationList() const { return locations_; }
    QToolButton* backButton() const { return back_; }

    // The page covers the window from the bottom edge of `widget` (a
    // descendant of the window, such as the ribbon's tab row) downwards;
    // without one it covers the whole window.
    void setTopEdge(QWidget* widget);

public slots:
    void open();
    void dismiss();

signals:
    void locationChanged(const QString& name);
    void browseClicked();
    void dismissed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QWidget* pane(const QString& location) const;
    void placeOverWindow();

    QListWidget* locations_ = nullptr;
    QToolButton* back_ = nullptr;
    QStackedWidget* panes_ = nullptr;
    QPointer<QWidget> topEdge_;
    QPointer<QWidget> focusBeforeOpen_;
};

}  // namespace jov::platform::ui
