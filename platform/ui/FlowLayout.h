// A row of widgets that continues on a further row where the width ends,
// as words of a paragraph do: every widget stays visible at any width the
// widest of them allows, and the rows are as tall as their tallest widget.
// Hidden widgets take no room.
#pragma once

#include <QLayout>

#include <memory>
#include <vector>

namespace jov::platform::ui {

class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int spacing = 2);
    ~FlowLayout() override;  // deletes the items still held

    // Takes the item over.
    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    // Gives the item up to the caller.
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the items out in `rect` (only measures unless `place`); the height
    // used.
    int arrange(const QRect& rect, bool place) const;

    std::vector<std::unique_ptr<QLayoutItem>> items_;
};

}  // namespace jov::platform::ui
