// The ribbon of a main window (set with QMainWindow::setMenuWidget): a row of
// tabs, each a page of groups holding tool buttons bound to QActions, plus an
// application button that opens the backstage page.
//
// Everything the window switches at run time is addressed by name: groups
// (shown and hidden), items (the buttons, with their visibility rule) and
// contextual tab groups (sets of tabs that appear together, marked by a
// coloured band with their caption above the tabs).
//
// A button shows its action: caption, icon, tool tip, checked and enabled
// state follow the action, and clicking it triggers the action. Every bound
// action is also added to the ribbon itself, so its shortcut works whichever
// tab is current.
#pragma once

#include <QColor>
#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QToolButton>
#include <QVector>
#include <QWidget>

class QAction;
class QHBoxLayout;
class QMenu;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace jov::platform::ui {

class Backstage;
class RibbonTabBar;
class RibbonContextHeader;

// When a ribbon item is shown. There is no customising mode, so an item shown
// only while customising stays hidden.
enum class RibbonItemVisibility { Always, Never, OnlyWhileCustomizing };

enum class RibbonButtonSize { Large, Small };

// A captioned group of buttons on a ribbon tab. Large buttons take the full
// height (icon above a caption of up to two lines); small buttons (icon beside
// caption) stack three to a column.
class RibbonGroup : public QFrame {
    Q_OBJECT
public:
    RibbonGroup(const QString& name, const QString& caption, QWidget* parent);

    // A button named `itemName` showing `action` (not owned).
    QToolButton* addButton(const QString& itemName, QAction* action, RibbonButtonSize size);

    // A button named `itemName` that opens its menu at once when clicked; the
    // action gives caption, icon and enabled state and is never triggered by
    // the button. Returns the menu, owned by the button.
    QMenu* addMenuButton(const QString& itemName, QAction* action, RibbonButtonSize size);

signals:
    void actionBound(QAction* action);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QToolButton* createButton(const QString& itemName, QAction* action, RibbonButtonSize size);
    void placeSmallButton(QToolButton* button);

    QHBoxLayout* columns_ = nullptr;
    QVBoxLayout* smallColumn_ = nullptr;  // the column small buttons go to, while it has room
    int buttonsInSmallColumn_ = 0;
};

class Ribbon : public QWidget {
    Q_OBJECT
public:
    explicit Ribbon(QWidget* parent = nullptr);
    ~Ribbon() override;

    // Tabs appear in the order added. A tab of a contextual group shows only
    // while that group is shown. The first tab added is current. False (and
    // nothing added) for a name already used or an undeclared contextual group.
    bool addTab(const QString& name, const QString& caption, const QString& contextualGroup = {});
    // Declares a contextual tab group; `name` is also its caption. Starts hidden.
    void addContextualTabGroup(const QString& name, const QColor& color);
    // A new group at the right end of tab `tabName` (nullptr when there is no such tab).
    RibbonGroup* addGroup(const QString& tabName, const QString& groupName, const QString& caption);

    QString currentTab() const;
    // False (and nothing changes) when the tab is unknown or not shown.
    bool setCurrentTab(const QString& name);

    // The setters return false, changing nothing, for an unknown name.
    bool setContextualTabGroupVisible(const QString& name, bool visible);
    bool isContextualTabGroupVisible(const QString& name) const;
    bool setGroupVisible(const QString& name, bool visible);
    bool setItemVisibility(const QString& itemName, RibbonItemVisibility visibility);
    RibbonItemVisibility itemVisibility(const QString& itemName) const;

    RibbonGroup* group(const QString& name) const;
    QToolButton* item(const QString& name) const;
    QTabBar* tabBar() const;

    // Suspends repainting while a batch of changes is made (nested calls
    // count); the ribbon is laid out and painted once at the outermost end.
    void beginUpdate();
    void endUpdate();
    bool isUpdating() const { return updateDepth_ > 0; }

    QToolButton* applicationButton() const { return applicationButton_; }
    void setApplicationButtonText(const QString& text);
    // The page the application button opens (not owned; usually a child of
    // the main window). It covers the window below the tab row; the user
    // choosing a tab (mouse or keyboard) leaves it.
    void setBackstage(Backstage* backstage);

signals:
    void currentTabChanged(const QString& name);
    void applicationButtonClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct TabEntry {
        QString name;
        QString contextualGroup;
        QWidget* page;  // owned by the page stack
    };
    struct ContextualGroup {
        QString name;
        QColor color;
        bool visible = false;
    };
    friend class RibbonContextHeader;

    int tabIndex(const QString& name) const;
    const ContextualGroup* contextualGroup(const QString& name) const;
    void applyContextualTabs(const ContextualGroup& group);
    void leaveHiddenTab();
    void refreshContextHeader();
    void leaveBackstage();

    QToolButton* applicationButton_ = nullptr;
    RibbonTabBar* tabBar_ = nullptr;
    RibbonContextHeader* contextHeader_ = nullptr;
    QWidget* tabRow_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QVector<TabEntry> tabs_;
    QVector<ContextualGroup> contextualGroups_;
    QHash<QString, RibbonItemVisibility> itemVisibility_;
    QPointer<Backstage> backstage_;
    int updateDepth_ = 0;
};

}  // namespace jov::platform::ui
