/*
 * Shows a WBColorTempListView as a two-column Qt table and feeds it the table's keys and mouse.
 * The model reads its rows straight from the list, and the table view hands events to the list
 * instead of moving the selection itself. The list answers through the widget, which selects,
 * scrolls and focuses the table. A changed selection then comes back through selectionChanged,
 * which is where the list starts its preview. The widget owns the list, so the model and the table
 * view hold plain references to it.
 */
#include "WBColorTempListViewWidget.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>

#include "Common/UIUtility.h"

namespace {

constexpr int kTempListRowHeight = 18;
constexpr int kCheckColumnWidth = 20;
constexpr int kCaptionMinimumWidth = 50;

// The style's menu check mark, as a menu draws it for a checked item.
QPixmap MenuCheckMark(const QWidget* widget) {
    const qreal ratio = widget != nullptr ? widget->devicePixelRatioF() : 1.0;
    // Sized in device pixels: at a ratio of 2 the pixmap is 28 by 28, and setting the ratio lets
    // the painter still work in 14 by 14 units, so the mark comes out sharp and at the right size.
    QPixmap pixmap(QSize(14, 14) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QStyleOptionMenuItem option;
    option.rect = QRect(0, 0, 14, 14);
    option.state = QStyle::State_Enabled | QStyle::State_On;
    option.palette = widget != nullptr ? widget->palette() : QApplication::palette();
    option.checkType = QStyleOptionMenuItem::NonExclusive;
    option.checked = true;
    QApplication::style()->drawPrimitive(QStyle::PE_IndicatorMenuCheckMark, &option, &painter, widget);
    return pixmap;
}

} // namespace

WBColorTempListModel::WBColorTempListModel(WBColorTempListView& list, QObject* parent)
    : QAbstractTableModel(parent), m_list(list) {}

int WBColorTempListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_list.numberOfRowsInTableView());
}

int WBColorTempListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant WBColorTempListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    // The model's parent is the table view, which supplies the style, palette and pixel ratio for
    // the mark. QObject::parent() is spelled out because the table model's own parent(index) hides
    // it.
    if (index.column() == CheckMark && role == Qt::DecorationRole && m_list.showsCheckMark(index.row()))
        return MenuCheckMark(qobject_cast<const QWidget*>(QObject::parent()));
    if (index.column() == TextArea && role == Qt::DisplayRole)
        return m_list.titleForRow(index.row());
    return {};
}

QVariant WBColorTempListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return section == CheckMark ? QStringLiteral("CheckMark") : QStringLiteral("TextArea");
    return {};
}

WBColorTempTableView::WBColorTempTableView(WBColorTempListView& list, QWidget* parent)
    : QTableView(parent), m_list(list) {
    // Without tracking, move events arrive only while a button is held, and rows would not follow
    // the pointer.
    setMouseTracking(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // The hidden vertical header still decides the row height.
    verticalHeader()->setDefaultSectionSize(kTempListRowHeight);
    horizontalHeader()->setMinimumSectionSize(kCheckColumnWidth);
    setFocusPolicy(Qt::StrongFocus);
    // A row selected previews its temperature: only the arrow keys and the pointer move it.
    setTabKeyNavigation(false);
}

// Return, Enter and the up and down arrows stop here even when the list does nothing with them.
// Passed on, the arrows would make QTableView move the selection itself, without the list noting
// that the keys now lead.
void WBColorTempTableView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!UIUtility::isRepeatedChoosingKey(*event))
            m_list.keyDownEnterKey();
        return;
    case Qt::Key_Down:
        m_list.keyDownEventDownArrow();
        return;
    case Qt::Key_Up:
        m_list.keyDownEventUpArrow();
        return;
    default:
        QTableView::keyPressEvent(event);
    }
}

void WBColorTempTableView::mouseMoveEvent(QMouseEvent* event) {
    QTableView::mouseMoveEvent(event);
    const int row = rowAt(static_cast<int>(event->position().y()));
    // rowAt gives -1 below the last row. Going from row 2 to row 3 deselects 2 and then enters 3;
    // in arrow-key mode a selection on row 5 survives this, as only row 2 is deselected.
    if (row != m_rowUnderMouse) {
        if (m_rowUnderMouse >= 0)
            m_list.mouseExitedRow(m_rowUnderMouse);
        m_rowUnderMouse = row;
        if (row >= 0)
            m_list.mouseEnteredRow(row);
    } else if (row >= 0 && m_list.isKeyUpEventArrow()) {
        // The arrow keys moved the rows under a still pointer: the row under it now counts as entered.
        m_list.setMouseEnterIndex(row);
    }
    // Must come last: entering a row checks whether the arrow keys lead, and this call ends that
    // mode and selects the row just recorded.
    m_list.keyUpEventArrow();
}

void WBColorTempTableView::leaveEvent(QEvent* event) {
    if (m_rowUnderMouse >= 0)
        m_list.mouseExitedRow(m_rowUnderMouse);
    // Forgotten so that coming back onto the same row counts as entering it again.
    m_rowUnderMouse = -1;
    QTableView::leaveEvent(event);
}

WBColorTempListViewWidget::WBColorTempListViewWidget(std::vector<WBColorTempValueInfo> dataList, int height,
                                                     QWidget* parent)
    : QWidget(parent), m_list(std::make_unique<WBColorTempListView>(std::move(dataList))) {
    setFixedSize(kWidth, height);
    m_tableView = new WBColorTempTableView(*m_list, this);
    m_model = new WBColorTempListModel(*m_list, m_tableView);
    // The model goes in first: column widths need its columns to exist, and setModel installs the
    // selection model whose signal is connected below.
    m_tableView->setModel(m_model);
    m_tableView->setColumnWidth(WBColorTempListModel::CheckMark, kCheckColumnWidth);
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    m_tableView->setColumnWidth(WBColorTempListModel::TextArea, std::max(kCaptionMinimumWidth, kWidth - 40));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tableView);
    m_list->setUi(this);
    connect(m_tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { m_list->tableViewSelectionDidChange(); });
    // The clicked index is not passed on; the list applies the row that is selected at that
    // moment.
    connect(m_tableView, &QAbstractItemView::clicked, this, [this] { m_list->doClick(); });
}

WBColorTempListViewWidget::~WBColorTempListViewWidget() {
    // The list keeps a raw pointer to this widget, so it is detached before the members and child
    // widgets are torn down.
    m_list->setUi(nullptr);
}

int64_t WBColorTempListViewWidget::selectedRow() const {
    const QModelIndexList rows = m_tableView->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

// The index names column 0 and the Rows flag widens it to the whole row. Without it selectedRow()
// would find no fully selected row and return -1. When the selection changes, the list's handler
// runs inside this call.
void WBColorTempListViewWidget::selectRowAlone(int64_t row) {
    m_tableView->selectionModel()->select(m_model->index(static_cast<int>(row), 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Takes out this row alone; if it isn't selected, nothing changes and the list hears nothing.
void WBColorTempListViewWidget::deselectRow(int64_t row) {
    m_tableView->selectionModel()->select(m_model->index(static_cast<int>(row), 0),
                                          QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

// The default scroll hint moves the table only as far as needed, so a row already in full view
// stays where it is.
void WBColorTempListViewWidget::scrollRowToVisible(int64_t row) {
    m_tableView->scrollTo(m_model->index(static_cast<int>(row), 0));
}

void WBColorTempListViewWidget::makeFirstResponder() {
    m_tableView->setFocus(Qt::OtherFocusReason);
}
