/*
 * Shows the settings rows as a two-column Qt table and turns clicks and keys on a value into a
 * pop-up menu. The model and the cell painter keep no copy of the rows but ask RawSettingView each
 * time, so the table has to be reloaded whenever the rows change. A menu is built for each
 * opening; its opening, highlighting and closing are reported to the view as they happen, and the
 * chosen item follows through the event queue. The colour-temperature sub-menu is built separately
 * and kept between openings. The widget registers itself as the view's user interface when it is
 * built and withdraws when it is destroyed.
 */
#include "RawSettingViewWidget.h"

#include <algorithm>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "Dialogs/CropDialogs.h"
#include "WBColorTempListViewWidget.h"

namespace {

// Used both for the real rows and for the probe cell in fitTitleColumn, so the measured button has
// the height of a drawn one.
constexpr int kRowHeight = 22;
// The title column holds its widest title; the values column keeps at least this much.
constexpr int kMinValuesColumnWidth = 90;
constexpr int kTitlePadding = 8;
constexpr int kGray120 = 120;

// The pop-up button drawn in a values cell.
QRect ButtonRect(const QRect& cell) {
    // A cell of 90 by 22 pixels gives a button of 86 by 20. Painting and labelRect both start from
    // this rectangle, which keeps the measured text room equal to the drawn one.
    return cell.adjusted(2, 1, -2, -1);
}

// What a menu item sends when chosen.
struct ItemData {
    RawSettingAction action;
    // The setting's ID and not its row number, so a choice handled later does not depend on the
    // order of the rows.
    int kind;
    int64_t tag;
};

} // namespace

// Lets a QVariant carry ItemData on a menu action. The macro has to stand at global scope, outside
// the unnamed namespace.
Q_DECLARE_METATYPE(ItemData)

// ---- Model ------------------------------------------------------------------------------------

RawSettingTableModel::RawSettingTableModel(RawSettingView& view, QObject* parent)
    : QAbstractTableModel(parent), m_view(view) {}

// A valid parent is a cell, and cells of a flat table have no children.
int RawSettingTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_view.numberOfRowsInTableView();
}

int RawSettingTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant RawSettingTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_view.numberOfRowsInTableView())
        return {};
    // The tooltip gives a title that a narrow panel cuts.
    if (index.column() == Title && (role == Qt::DisplayRole || role == Qt::ToolTipRole))
        return m_view.titleForRow(index.row());
    if (index.column() != Values)
        return {};
    // A value cut by a narrow panel is read whole in its tooltip too.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == kEnabledRole) {
        // The whole menu model is made for each request, so a cell shows the view's state at that
        // moment. Painting one cell asks twice, once for the enabled state and once for the text.
        const RawSettingMenuModel menu = m_view.menuModelForRow(index.row());
        if (role == kEnabledRole)
            return menu.enabled;
        // With no selected item the index is -1 and the cell shows an empty text.
        if (menu.selectedIndex >= 0 && menu.selectedIndex < static_cast<int>(menu.items.size()))
            return menu.items[static_cast<size_t>(menu.selectedIndex)].title;
        return QString();
    }
    return {};
}

QVariant RawSettingTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return section == Title ? QStringLiteral("TITLE") : QStringLiteral("VALUES");
    return {};
}

Qt::ItemFlags RawSettingTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // A row stays selectable even when its value cannot be changed. The greyed button comes from
    // kEnabledRole, and openValuesMenu checks the same state before it opens anything.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// There is no data to change here; the reset makes the table ask for everything again. It also
// drops the table's selection and current index.
void RawSettingTableModel::reload() {
    beginResetModel();
    endResetModel();
}

// ---- Values cell ------------------------------------------------------------------------------

RawSettingPopupButtonCell::RawSettingPopupButtonCell(RawSettingView& view, QObject* parent)
    : QStyledItemDelegate(parent), m_view(view) {}

// The values cell is only a picture of a combo box drawn by the style, with no widget in it. The
// click is handled by the table and openValuesMenu.
void RawSettingPopupButtonCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    if (index.column() != RawSettingTableModel::Values) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const bool enabled = index.data(RawSettingTableModel::kEnabledRole).toBool();
    QStyleOptionComboBox box;
    box.rect = ButtonRect(option.rect);
    box.palette = option.palette;
    box.state = QStyle::State_Active;
    if (enabled)
        box.state |= QStyle::State_Enabled;
    box.currentText = index.data(Qt::DisplayRole).toString();
    box.editable = false;
    box.frame = true;
    // The style draws a disabled title in its disabled text colour; ours is darker.
    if (!enabled) {
        box.palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabledTitleColor());
        box.palette.setColor(QPalette::Disabled, QPalette::Text, disabledTitleColor());
    }
    const QWidget* widget = option.widget;
    // The option may come without a widget, and then the application's style draws the button.
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawComplexControl(QStyle::CC_ComboBox, &box, painter, widget);
    style->drawControl(QStyle::CE_ComboBoxLabel, &box, painter, widget);
}

// Asks the style for the text area of the same kind of button that paint draws, so widths computed
// from it follow the style in use.
QRect RawSettingPopupButtonCell::labelRect(const QWidget* widget, const QRect& cell) {
    QStyleOptionComboBox box;
    box.rect = ButtonRect(cell);
    box.editable = false;
    box.frame = true;
    const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    return style->subControlRect(QStyle::CC_ComboBox, &box, QStyle::SC_ComboBoxEditField, widget);
}

// ---- Table ------------------------------------------------------------------------------------

RawSettingTableView::RawSettingTableView(RawSettingView& view, QWidget* parent)
    : CustomTableView(parent), m_view(view) {}

void RawSettingTableView::keyPressEvent(QKeyEvent* event) {
    // The view sees each key press first, and its false ends the handling, so neither a menu nor
    // the table's own navigation reacts.
    if (!m_view.keyDown(event->key(), event->modifiers()))
        return;
    // The keypad flag is removed because the Enter key of the keypad carries it and would
    // otherwise fail the test for no modifiers.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    // Other modifiers do not open the menu: Shift with Space, for example, goes on to
    // CustomTableView.
    const bool opens = (modifiers == Qt::NoModifier && (key == Qt::Key_Space || key == Qt::Key_Return ||
                                                        key == Qt::Key_Enter || key == Qt::Key_F4)) ||
                       (modifiers == Qt::AltModifier && key == Qt::Key_Down);
    if (!opens) {
        CustomTableView::keyPressEvent(event);
        return;
    }
    // Accepted before the repeat check, so the repeats of a held key are swallowed as well and do
    // not travel to the parent widget.
    event->accept();
    // A held key opens once.
    if (!event->isAutoRepeat() && currentIndex().isValid())
        emit valuesAsked(currentIndex().row());
}

void RawSettingTableView::keyReleaseEvent(QKeyEvent* event) {
    // An arrow's auto-repeated release is not the key's end, which the strip waits for.
    if (event->isAutoRepeat() && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right))
        return;
    if (m_view.keyUp(event->key()))
        CustomTableView::keyReleaseEvent(event);
}

RawSettingViewWidget::RawSettingViewWidget(RawSettingView& view, QWidget* parent)
    : QWidget(parent), m_view(view) {
    m_tableView = new RawSettingTableView(view, this);
    m_model = new RawSettingTableModel(view, m_tableView);
    // The model has to be set before the connections below, because setModel gives the table a new
    // selection model and a connection to the old one would stay silent.
    m_tableView->setModel(m_model);
    m_tableView->setItemDelegate(new RawSettingPopupButtonCell(view, m_tableView));
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->setShowGrid(false);
    m_tableView->horizontalHeader()->hide();
    m_tableView->verticalHeader()->hide();
    m_tableView->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tableView);
    setViewColor();

    connect(m_tableView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // The view may refuse a row. Then the highlight is cleared, and an invalid current
                // index is reported as -1.
                if (!m_view.tableViewSelectionIsChanging(current.isValid() ? current.row() : -1))
                    m_tableView->selectionModel()->clearSelection();
            });
    // A click on the title only selects the row; the menu opens from the values column.
    connect(m_tableView, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == RawSettingTableModel::Values)
            openValuesMenu(index.row());
    });
    connect(m_tableView, &RawSettingTableView::valuesAsked, this, &RawSettingViewWidget::openValuesMenu);
    // Registered last, when the table, the model and the layout that the view's calls rely on all
    // exist.
    m_view.setUi(this);
}

RawSettingViewWidget::~RawSettingViewWidget() {
    // Withdrawn first, so that nothing the view does while the menus are deleted can reach this
    // half-destroyed widget.
    m_view.setUi(nullptr);
    delete m_openMenu.data();
    // This menu is created without a parent, so nothing else would delete it with the widget.
    delete m_wbColorTempMenu;
}

void RawSettingViewWidget::setViewColor() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(kGray120, kGray120, kGray120));
    palette.setColor(QPalette::Base, QColor(kGray120, kGray120, kGray120));
    palette.setColor(QPalette::Text, Qt::white);
    // A plain child widget does not paint its Window colour unless it is told to fill its
    // background.
    setAutoFillBackground(true);
    setPalette(palette);
    m_tableView->setPalette(palette);
    m_view.setViewColor();
}

// The view identifies a menu by its address alone. The sub-menu holds a single widget action
// without ItemData, so it reports no action for its first item but does report a view in it.
RawSettingMenuInfo RawSettingViewWidget::infoOf(QMenu* menu) const {
    RawSettingMenuInfo info;
    info.menu = menu;
    const QList<QAction*> actions = menu->actions();
    info.itemCount = static_cast<int>(actions.size());
    info.isSubMenu = menu == m_wbColorTempMenu;
    if (!actions.isEmpty()) {
        const QVariant data = actions.front()->data();
        if (data.canConvert<ItemData>())
            info.firstItemAction = data.value<ItemData>().action;
        info.firstItemHasView = qobject_cast<QWidgetAction*>(actions.front()) != nullptr;
    }
    return info;
}

// Builds the row's menu, connects its signals to the view and shows it without waiting. Rows out
// of range or disabled are ignored, so a click and a key press may call this without checking.
void RawSettingViewWidget::openValuesMenu(int row) {
    if (row < 0 || row >= m_view.numberOfRowsInTableView())
        return;
    const RawSettingMenuModel model = m_view.menuModelForRow(row);
    if (!model.enabled)
        return;
    m_tableView->selectRow(row);
    // selectRow reports to the view through currentRowChanged, which stays silent when the row was
    // already current, for example after its selection was cleared. The view is then told
    // directly.
    if (m_view.selectedRow() != row)
        m_view.tableViewSelectionIsChanging(row);
    const int kind = m_view.rawSettingValues()[static_cast<size_t>(row)].settingId;

    auto* menu = new QMenu(this);
    // Each opening makes a new menu, which deletes itself once closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const RawSettingMenuItem& item : model.items) {
        QAction* action = menu->addAction(item.title);
        action->setData(QVariant::fromValue(ItemData{item.action, kind, item.tag}));
        action->setCheckable(true);
        action->setChecked(item.checked);
        // An action does not own its menu, so the deletion of this pop-up leaves the sub-menu in
        // place for the next opening.
        if (item.colorTempSubMenu && m_wbColorTempMenu != nullptr)
            action->setMenu(m_wbColorTempMenu);
    }
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        // The signal comes before the menu is on screen, so a refused menu is closed through the
        // event queue, after it has been shown.
        if (m_view.menuWillOpen(infoOf(menu)) == RawSettingMenuOpening::CancelTracking)
            QMetaObject::invokeMethod(menu, &QMenu::close, Qt::QueuedConnection);
    });
    connect(menu, &QMenu::hovered, this, [this, menu](QAction* action) {
        std::optional<int64_t> tag;
        const QVariant data = action != nullptr ? action->data() : QVariant();
        if (data.canConvert<ItemData>())
            tag = data.value<ItemData>().tag;
        // An item without ItemData passes no tag, which the view reads as nothing highlighted.
        m_view.menuWillHighlightItem(infoOf(menu), tag);
    });
    connect(menu, &QMenu::aboutToHide, this, [this, menu] {
        // The description is taken while the menu still has its items. m_openMenu is cleared
        // before the view is told, so a cancel asked for during menuDidClose finds no menu to
        // close a second time.
        const RawSettingMenuInfo info = infoOf(menu);
        if (m_openMenu == menu)
            m_openMenu = nullptr;
        m_view.menuDidClose(info);
    });
    // The choice reaches the view after the close steps have run.
    connect(menu, &QMenu::triggered, this, [this](QAction* action) {
        const QVariant data = action->data();
        if (!data.canConvert<ItemData>())
            return;
        // The item is copied out of the action because the menu and its actions may be gone when
        // the queued call runs.
        const ItemData item = data.value<ItemData>();
        QMetaObject::invokeMethod(
            this, [this, item] { m_view.perform(item.action, item.kind, item.tag); }, Qt::QueuedConnection);
    });
    // Set before popup, which emits aboutToShow at once, so a cancel requested during the opening
    // already finds this menu.
    m_openMenu = menu;
    const QRect cell = m_tableView->visualRect(m_model->index(row, RawSettingTableModel::Values));
    QPoint anchor = m_tableView->viewport()->mapToGlobal(cell.bottomLeft());
    if (model.selectedIndex >= 0 && model.selectedIndex < static_cast<int>(menu->actions().size()))
        menu->setActiveAction(menu->actions()[model.selectedIndex]);
    // popup returns immediately, unlike exec, and everything that follows arrives through the
    // signals connected above.
    menu->popup(anchor);
}

// Gives the titles their full width only as far as the values leave room. The values column needs
// no width of its own because the last section stretches over the rest.
void RawSettingViewWidget::fitTitleColumn() {
    const QFontMetrics metrics(m_tableView->font());
    int widest = 0;
    for (int row = 0; row < m_view.numberOfRowsInTableView(); ++row)
        widest = std::max(widest, metrics.horizontalAdvance(m_view.titleForRow(row)));
    // The values column keeps room for every value shown whole in its button, beside the button's
    // frame and arrow, before the titles get theirs.
    const QRect probe(0, 0, 200, kRowHeight);
    // The width of a cell that is not text, including the margins of ButtonRect. If the style
    // leaves 170 of the 200 probe pixels for the label, this is 30.
    const int chrome =
        probe.width() - RawSettingPopupButtonCell::labelRect(m_tableView->viewport(), probe).width();
    // With 30 pixels of chrome and a widest value of 100, the values column gets max(90, 130) =
    // 130.
    int values = kMinValuesColumnWidth;
    for (int row = 0; row < m_model->rowCount(); ++row)
        values = std::max(values, metrics.horizontalAdvance(
                                      m_model->index(row, RawSettingTableModel::Values).data().toString()) +
                                      chrome);
    // A viewport of 300 pixels then leaves 170 for the titles, so a widest title of 180 plus 8 of
    // padding is cut to 170. In a viewport of 100 the remainder is -30, and the title column is
    // given 0.
    const int available = m_tableView->viewport()->width() - values;
    m_tableView->setColumnWidth(RawSettingTableModel::Title,
                                std::max(0, std::min(widest + kTitlePadding, available)));
}

// The rectangle is in viewport coordinates and follows the scroll position, as visualRect does.
QRect RawSettingViewWidget::valueLabelRect(int row) const {
    return RawSettingPopupButtonCell::labelRect(
        m_tableView->viewport(), m_tableView->visualRect(m_model->index(row, RawSettingTableModel::Values)));
}

void RawSettingViewWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The room left for the titles depends on the viewport's width, so the split is computed again
    // at each new size.
    fitTitleColumn();
}

void RawSettingViewWidget::setRowsWaiting(bool waiting) {
    // A disabled table takes neither clicks nor keys, so no menu can be opened from it while the
    // rows wait.
    m_tableView->setEnabled(!waiting);
}

void RawSettingViewWidget::reloadTable() {
    m_model->reload();
    // New rows can bring longer titles or values, so the columns are measured again after the
    // reset.
    fitTitleColumn();
}

void RawSettingViewWidget::cancelMenuTracking(RawSettingMenuHandle menu) {
    // The handle is only compared, not followed, so one from a menu that has already closed does
    // nothing. m_openMenu holds row menus only, so the sub-menu's handle does not match either.
    if (m_openMenu != nullptr && m_openMenu.data() == menu)
        m_openMenu->close();
}

QRectF RawSettingViewWidget::rectOfRow(int row) {
    const QRect first = m_tableView->visualRect(m_model->index(row, RawSettingTableModel::Title));
    const QRect last = m_tableView->visualRect(m_model->index(row, RawSettingTableModel::Values));
    // Covers both columns, in the viewport coordinates that rowRectOnScreen expects.
    return QRectF(first.united(last));
}

namespace {
// Qt counts y downwards, so the lower edge of the primary screen is y plus height, for example 0 +
// 1080 = 1080. The full geometry is used and not the available one, so a task bar does not move
// this edge. Without a screen it is 0.
double PrimaryScreenBottom() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary != nullptr ? primary->geometry().y() + primary->geometry().height() : 0.0;
}
} // namespace

ScreenRect RawSettingViewWidget::rowRectOnScreen(const QRectF& rowRect) {
    // The row rectangle is in the table's viewport, scrolled already.
    const QPoint topLeft = m_tableView->viewport()->mapToGlobal(rowRect.topLeft().toPoint());
    return ToYUp(topLeft.x(), topLeft.y(), rowRect.width(), rowRect.height(), PrimaryScreenBottom());
}

ScreenRect RawSettingViewWidget::mainWindowFrame() {
    return WindowFrameYUp(window());
}

ScreenRect RawSettingViewWidget::mainScreenVisibleFrame() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary == nullptr)
        return {};
    // The available geometry leaves out task bars and docks, while the conversion still uses the
    // full screen's lower edge, the same reference as in rowRectOnScreen.
    const QRect v = primary->availableGeometry();
    return ToYUp(v.x(), v.y(), v.width(), v.height(), PrimaryScreenBottom());
}

double RawSettingViewWidget::availableScreenHeight() {
    // Takes the screen that shows the window, which need not be the primary one.
    const QScreen* screen = window() != nullptr ? window()->screen() : nullptr;
    return screen != nullptr ? screen->availableGeometry().height() : 0.0;
}

void RawSettingViewWidget::makeColorTempList(const std::vector<WBColorTempValueInfo>& items, double height,
                                             int64_t currentValue) {
    if (m_wbColorTempMenu != nullptr) {
        // The old menu is cut off first, so its closing is no longer reported to the view. It is
        // deleted later, through the event loop, because this call may come while the menu is
        // still handling an event.
        m_wbColorTempMenu->disconnect(this);
        m_wbColorTempMenu->deleteLater();
    }
    m_wbColorTempMenu = new QMenu();
    m_wbColorTempListView = new WBColorTempListViewWidget(items, static_cast<int>(height));
    // The current value goes in before the delegate is set, so this first value cannot reach the
    // view as a choice.
    m_wbColorTempListView->list().SetCurrentValue(currentValue);
    m_wbColorTempListView->list().setDelegate(&m_view);
    auto* action = new QWidgetAction(m_wbColorTempMenu);
    // The action takes ownership of the list widget and the menu owns the action, so deleting the
    // menu removes all three.
    action->setDefaultWidget(m_wbColorTempListView);
    m_wbColorTempMenu->addAction(action);
    QMenu* menu = m_wbColorTempMenu;
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        // The sub-menu may be refused like a row menu. Otherwise the list gets the keyboard
        // through the event queue, once the menu is shown; with the list as context object, the
        // call is dropped if the list is deleted first.
        if (m_view.menuWillOpen(infoOf(menu)) == RawSettingMenuOpening::CancelTracking)
            QMetaObject::invokeMethod(menu, &QMenu::close, Qt::QueuedConnection);
        else
            QMetaObject::invokeMethod(
                m_wbColorTempListView, [list = m_wbColorTempListView] { list->makeFirstResponder(); },
                Qt::QueuedConnection);
    });
    connect(menu, &QMenu::aboutToHide, this, [this, menu] { m_view.menuDidClose(infoOf(menu)); });
}

void RawSettingViewWidget::scrollColorTempListToCurrent() {
    // There is no list until makeColorTempList has run once.
    if (m_wbColorTempListView != nullptr)
        m_wbColorTempListView->list().scrollRowToVisible();
}
