// The main menu model shown in a QMenuBar: one QMenu per top-level menu, one QAction per item
// (object name = the item's identifier), states copied from the model whenever it changes, and the
// menus' opening and closing reported back to it.
#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <map>
#include <vector>

#include "MenuModel.h"

class QAction;
class QMenu;
class QMenuBar;
class QShortcut;
class QWidget;

class MainMenuBar : public QObject {
    Q_OBJECT
public:
    // Items reached by their key only are added to the shortcut host (the main window).
    MainMenuBar(MenuModel& model, QMenuBar& bar, QWidget* shortcutHost);
    ~MainMenuBar() override;

    // Copies titles and states from the model; rebuilds submenus whose items were replaced.
    void sync();
    QMenu* topMenu(int tag) const;

    // The modifier bits the keyboard rating commands test, from Qt's modifiers.
    static uint32_t MenuModifierBits(Qt::KeyboardModifiers modifiers);

private:
    void fill(QMenu& qmenu, MenuModelMenu& menu, std::vector<int> path);
    void apply(QAction& action, const MenuModelItem& item);
    void syncMenu(QMenu& qmenu, MenuModelMenu& menu, const std::vector<int>& path);
    const MenuModelItem* resolve(const std::vector<int>& path);

    MenuModel& m_model;
    QMenuBar& m_bar;
    QWidget* m_shortcutHost;
    std::vector<std::pair<int, QMenu*>> m_tops;
    // Shortcut-only actions by item path; the menu keeps a hidden placeholder at their index.
    std::map<std::vector<int>, QAction*> m_hostActions;
    // F10, on the bar; the bar may go first.
    QPointer<QShortcut> m_firstMenuKey;
};
