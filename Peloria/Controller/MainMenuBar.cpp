/*
 * Mirrors the menu model into Qt menus and routes choices back to it. The constructor builds the
 * menus with fill and then runs sync, which the model's changed callback repeats later: a menu
 * whose revision or item count differs is refilled, otherwise its actions are updated in place.
 * Items and actions are matched by position, so each item needs exactly one action in its QMenu. A
 * path, the top menu's tag followed by item indexes, names an item across rebuilds.
 */
#include "MainMenuBar.h"

#include "Common/MainThreadCheck.h"

#include <QAction>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

namespace {

// The revision a QMenu was filled from; a different model revision means rebuild.
constexpr const char* kRevision = "peloriaRevision";

std::vector<int> itemPath(std::vector<int> path, size_t index) {
    path.push_back(static_cast<int>(index));
    return path;
}

// The title with its first letter or digit that no earlier title took as its Alt key marked for
// Qt; an ampersand of the text itself stays one.
QString MnemonicTitle(const QString& title, QString& taken) {
    // With nothing taken, "File" becomes "&File" and takes f; a following "Format" then becomes
    // "F&ormat". A title whose letters and digits are all taken gets no Alt key, and "R&D" becomes
    // "&R&&D".
    QString marked;
    bool chosen = false;
    for (const QChar c : title) {
        if (!chosen && c.isLetterOrNumber() && !taken.contains(c.toLower())) {
            taken += c.toLower();
            marked += u'&';
            chosen = true;
        }
        marked += c;
        if (c == u'&')
            marked += u'&';
    }
    return marked;
}

} // namespace

MainMenuBar::MainMenuBar(MenuModel& model, QMenuBar& bar, QWidget* shortcutHost)
    : m_model(model), m_bar(bar), m_shortcutHost(shortcutHost) {
    for (auto& top : m_model.topItems()) {
        QMenu* qmenu = m_bar.addMenu(top.menu.title);
        qmenu->setObjectName(QString::fromStdString(top.titleKey));
        // Copied so that the lambdas hold the tag by value and not a reference to the loop's item.
        const int tag = top.tag;
        connect(qmenu, &QMenu::aboutToShow, this, [this, tag] { m_model.menuWillOpen(tag); });
        connect(qmenu, &QMenu::aboutToHide, this, [this, tag] { m_model.menuDidClose(tag); });
        m_tops.emplace_back(tag, qmenu);
        fill(*qmenu, top.menu, {tag});
    }
    // F10 opens the first menu, as on the Linux desktops; the arrow keys go on from there.
    m_firstMenuKey = new QShortcut(QKeySequence(Qt::Key_F10), &m_bar);
    connect(m_firstMenuKey, &QShortcut::activated, this, [this] {
        // Takes the first menu that is visible and enabled, so a disabled first menu is passed
        // over.
        for (QAction* top : m_bar.actions())
            if (top->menu() != nullptr && top->isVisible() && top->isEnabled()) {
                m_bar.setActiveAction(top);
                return;
            }
    });
    // Set only after the menus exist, since sync finds them through m_tops.
    m_model.setChangedCallback([this] { sync(); });
    sync();
}

MainMenuBar::~MainMenuBar() {
    // The callback captures this object, so the model must drop it before the members go.
    m_model.setChangedCallback({});
    // These actions were created without a parent, and a widget does not own the actions added to
    // it.
    for (auto& [path, action] : m_hostActions)
        delete action;
    delete m_firstMenuKey.data();
}

QMenu* MainMenuBar::topMenu(int tag) const {
    for (const auto& [t, menu] : m_tops)
        if (t == tag)
            return menu;
    return nullptr;
}

// Each modifier adds its own bit, so Shift with Control gives 0x20000 | 0x40000 = 0x60000.
uint32_t MainMenuBar::MenuModifierBits(Qt::KeyboardModifiers modifiers) {
    uint32_t bits = 0;
    if (modifiers & Qt::ShiftModifier)
        bits |= 0x20000;
    if (modifiers & Qt::ControlModifier)
        bits |= 0x40000;
    if (modifiers & Qt::AltModifier)
        bits |= 0x80000;
    if (modifiers & Qt::MetaModifier)
        bits |= 0x100000;
    if (modifiers & Qt::KeypadModifier)
        bits |= MenuKeyKeypad;
    return bits;
}

// Walks from the top menu down: {tag, 2, 0} is item 0 in the submenu of item 2. Gives null for an
// unknown tag, an index out of range, a step into an item without a submenu, or a path holding the
// tag alone.
const MenuModelItem* MainMenuBar::resolve(const std::vector<int>& path) {
    MenuModelMenu* menu = m_model.menu(path.front());
    const MenuModelItem* item = nullptr;
    for (size_t i = 1; i < path.size(); ++i) {
        if (!menu || path[i] < 0 || static_cast<size_t>(path[i]) >= menu->items.size())
            return nullptr;
        item = &menu->items[path[i]];
        menu = item->submenu.get();
    }
    return item;
}

// Rebuilds one menu from scratch, submenus included. The revision is stored on the QMenu so that
// syncMenu can tell later whether the items were replaced.
void MainMenuBar::fill(QMenu& qmenu, MenuModelMenu& menu, std::vector<int> path) {
    qmenu.clear();
    qmenu.setProperty(kRevision, menu.revision);
    for (size_t index = 0; index < menu.items.size(); ++index) {
        MenuModelItem& item = menu.items[index];
        const std::vector<int> childPath = itemPath(path, index);
        if (item.separator) {
            qmenu.addSeparator();
            continue;
        }
        QAction* action = nullptr;
        if (item.submenu) {
            QMenu* sub = qmenu.addMenu(item.title);
            fill(*sub, *item.submenu, childPath);
            action = sub->menuAction();
        } else if (item.shortcutOnly && m_shortcutHost) {
            // The invisible entry holds this item's index in the menu; without it the later
            // actions would shift by one and syncMenu would update the wrong ones.
            qmenu.addAction(QString())->setVisible(false);
            QAction*& hosted = m_hostActions[childPath];
            // On a refill the path may still hold the earlier action, which would otherwise stay
            // on the host with the same shortcut. A new entry is null, and deleting null does
            // nothing.
            delete hosted;
            hosted = new QAction(item.title, nullptr);
            m_shortcutHost->addAction(hosted);
            action = hosted;
        } else {
            action = qmenu.addAction(item.title);
        }
        action->setObjectName(QString::fromStdString(item.identifier));
        if (!item.shortcut.empty())
            action->setShortcuts(QKeySequence::listFromString(QString::fromStdString(item.shortcut)));
        // An entry with a submenu only opens it, so it needs no command.
        if (!item.submenu) {
            connect(action, &QAction::triggered, this, [this, childPath] {
                // The path is looked up again: a rebuilt submenu may have replaced the item.
                if (const MenuModelItem* chosen = resolve(childPath))
                    m_model.perform(*chosen);
            });
        }
        apply(*action, item);
    }
}

// Used by both fill and syncMenu, so a fresh action and a refreshed one get their state in the
// same way.
void MainMenuBar::apply(QAction& action, const MenuModelItem& item) {
    // Item titles carry no Alt keys; an ampersand in a folder's or an application's name stays one.
    action.setText(QString(item.title).replace(u'&', QStringLiteral("&&")));
    action.setToolTip(item.toolTip.isEmpty() ? item.title : item.toolTip);
    action.setEnabled(item.enabled);
    action.setVisible(!item.hidden);
    // An action that was once marked stays checkable, so losing the mark only unchecks it.
    const bool checkable = item.marked || action.isCheckable();
    action.setCheckable(checkable);
    action.setChecked(item.marked);
    if (!item.iconName.empty()) {
        const QString name = QString::fromStdString(item.iconName);
        // A name starting with a slash is loaded as a file path; other names are looked up in the
        // icon theme.
        QIcon icon = name.startsWith('/') ? QIcon(name) : QIcon::fromTheme(name);
        action.setIcon(QIcon(icon.pixmap(16, 16)));
    }
}

void MainMenuBar::syncMenu(QMenu& qmenu, MenuModelMenu& menu, const std::vector<int>& path) {
    // The count is compared too because the loop below indexes the actions by item position.
    if (qmenu.property(kRevision).toInt() != menu.revision ||
        qmenu.actions().size() != static_cast<qsizetype>(menu.items.size())) {
        fill(qmenu, menu, path);
        return;
    }
    const QList<QAction*> actions = qmenu.actions();
    for (size_t index = 0; index < menu.items.size(); ++index) {
        MenuModelItem& item = menu.items[index];
        if (item.separator)
            continue;
        QAction* action = actions[static_cast<qsizetype>(index)];
        // The menu holds only the hidden placeholder for such an item, so the state goes to the
        // hosted action. Without a shortcut host there is no entry in the map, and the menu's own
        // action is updated.
        if (item.shortcutOnly && m_hostActions.count(itemPath(path, index)))
            action = m_hostActions[itemPath(path, index)];
        apply(*action, item);
        // Each submenu carries its own revision, so one can be refilled while its parent is only
        // updated.
        if (item.submenu && action->menu())
            syncMenu(*action->menu(), *item.submenu, itemPath(path, index));
    }
}

void MainMenuBar::sync() {
    RequireMainThread("MainMenuBar::sync");
    // Alt with the marked letter opens the menu.
    QString taken;
    for (auto& top : m_model.topItems()) {
        QMenu* qmenu = topMenu(top.tag);
        if (!qmenu)
            continue;
        qmenu->setTitle(MnemonicTitle(top.menu.title, taken));
        qmenu->menuAction()->setEnabled(top.enabled);
        syncMenu(*qmenu, top.menu, {top.tag});
    }
}
