/*
 * Draws the folder tree and passes user actions to FolderView, whose answer decides whether a row
 * may change. A selection is asked about beforehand, in selectionCommand; opening or closing is
 * asked about after Qt has changed the row, so a refusal is undone by the opposite call.
 * m_programmatic marks changes made by the code, which skip those questions. While painting, the
 * cell reports the width a name needs, and the view widens its column from that. The function at
 * the end gathers the desktop services FolderView runs on.
 */
#include "FolderViewWidget.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QDesktopServices>
#include <QTimer>
#include <QUrl>

#include <utility>

#include "Common/UIUtility.h"

void FolderViewCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    QStyleOptionViewItem base = option;
    // Text and icon are emptied after this call, so the style paints the row's background and
    // selection state without them; both are then drawn by hand at fixed offsets.
    initStyleOption(&base, index);
    base.text.clear();
    base.icon = QIcon();
    base.features &= ~QStyleOptionViewItem::HasDecoration;
    const QWidget* widget = option.widget;
    QStyle* style = widget != nullptr ? widget->style() : nullptr;
    if (style != nullptr)
        style->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);

    const QRect frame = option.rect;
    const QImage icon = index.data(Qt::DecorationRole).value<QImage>();
    // An 18 pixel row gives a 17 pixel icon, which ends at x + 19 and leaves 3 pixels before the
    // name.
    const int side = frame.height() - 1;
    if (!icon.isNull())
        painter->drawImage(QRect(frame.x() + 2, frame.y() + 1, side, side), icon);
    const QString name = index.data(Qt::DisplayRole).toString();
    painter->save();
    painter->setFont(option.font);
    painter->setPen(option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                               : QPalette::Text));
    painter->drawText(QRect(frame.x() + 22, frame.y(), frame.width() - 22, frame.height()),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
    painter->restore();
    // The row's x includes its indentation, so a deeper row asks for more: x = 40 and a 100 pixel
    // name need 40 + 22 + 16 + 100 = 178.
    emit widthNeeded(neededWidth(frame.x(), option.fontMetrics.horizontalAdvance(name)));
}

QSize FolderViewCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Measured from x = 0, so indentation is not counted here. The height follows the font with a
    // floor of 18: a font height of 15 gives 18, one of 20 gives 22.
    const QString name = index.data(Qt::DisplayRole).toString();
    return {neededWidth(0, option.fontMetrics.horizontalAdvance(name)),
            std::max(18, option.fontMetrics.height() + 2)};
}

bool FolderViewCell::helpEvent(QHelpEvent*, QAbstractItemView*, const QStyleOptionViewItem&,
                               const QModelIndex&) {
    return true; // no tool tip for a cut-off name
}

CustomOutlineView::CustomOutlineView(QWidget* parent) : QTreeView(parent) {
    setExpandsOnDoubleClick(false);
    setHeaderHidden(true);
    // Qt may take one row's height for the whole tree, which holds because sizeHint derives the
    // height from the font and not from the name.
    setUniformRowHeights(true);
    // An unfocused selection shows as a grey 105 fill.
    QPalette colors = palette();
    colors.setColor(QPalette::Inactive, QPalette::Highlight, UIUtility::grayColor(105));
    colors.setColor(QPalette::Base, UIUtility::grayColor(120));
    colors.setColor(QPalette::Text, Qt::white);
    setPalette(colors);
}

void CustomOutlineView::keyPressEvent(QKeyEvent* event) {
    // A key the helper has handled must not reach QTreeView, which would move the current row on
    // Home or End.
    if (UIUtility::scrollForHomeOrEnd(*this, *event)) {
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void CustomOutlineView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeView::mouseDoubleClickEvent(event);
    if (m_delegateCustomOutline != nullptr)
        m_delegateCustomOutline->delegateCustomOutlineViewDoubleClick();
}

FolderViewWidget::FolderViewWidget(FolderView& folderView, QWidget* parent)
    : CustomOutlineView(parent), m_folderView(folderView), m_cell(new FolderViewCell(this)) {
    // The model comes first: setModel installs a fresh selection model, which would replace the
    // controller's shared one if the order were reversed.
    setModel(&folderView.treeController());
    setSelectionModel(folderView.treeController().selectionModel());
    setItemDelegate(m_cell);
    setDelegateCustomOutline(this);
    setSelectionMode(QAbstractItemView::SingleSelection);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    folderView.setOutlineView(this);
    // Queued because the signal is emitted during painting; the column is resized once control is
    // back in the event loop.
    connect(m_cell, &FolderViewCell::widthNeeded, this, &FolderViewWidget::growColumn, Qt::QueuedConnection);
    connect(this, &QTreeView::expanded, this, &FolderViewWidget::userExpanded);
    connect(this, &QTreeView::collapsed, this, &FolderViewWidget::userCollapsed);
    setColumnWidth(0, 100);
}

void FolderViewWidget::growColumn(int width) {
    // With a maximum of 0 and a column of 100, a request for 178 widens the column; a later 150 or
    // another 178 changes nothing, so repeated paints cause no further resizing.
    if (width <= std::max(m_maximumWidth, columnWidth(0)))
        return;
    m_maximumWidth = width;
    setColumnWidth(0, width);
}

void FolderViewWidget::reloadData() {
    // Repaints the visible rows, which reads their icons and names from the model again;
    // expansion, selection and scroll position stay as they are.
    viewport()->update();
}

void FolderViewWidget::expandItem(const QModelIndex& index) {
    // expand() emits its signal before it returns, so userExpanded still sees the flag and does
    // not ask FolderView.
    m_programmatic = true;
    expand(index);
    m_programmatic = false;
}

void FolderViewWidget::collapseItem(const QModelIndex& index) {
    m_programmatic = true;
    collapse(index);
    m_programmatic = false;
}

void FolderViewWidget::scrollSelectionToVisible() {
    const QModelIndex selected = m_folderView.treeController().selectedIndex();
    if (!selected.isValid())
        return;
    // The parents are opened here, under the flag, because scrollTo would otherwise open them
    // itself with the flag clear, and each would be treated as opened by the user.
    m_programmatic = true;
    for (QModelIndex at = selected.parent(); at.isValid(); at = at.parent())
        expand(at);
    m_programmatic = false;
    scrollTo(selected);
}

void FolderViewWidget::userExpanded(const QModelIndex& index) {
    if (m_programmatic)
        return;
    // The row is already open when this runs. A refusal closes it through collapseItem, whose flag
    // keeps userCollapsed from asking about that in turn.
    if (!m_folderView.shouldExpandItem(FolderTreeController::itemAt(index)))
        collapseItem(index);
}

void FolderViewWidget::userCollapsed(const QModelIndex& index) {
    if (m_programmatic)
        return;
    // Same pattern in reverse: a refused collapse opens the row again without counting as a new
    // expansion.
    if (!m_folderView.shouldCollapseItem(FolderTreeController::itemAt(index)))
        expandItem(index);
}

void FolderViewWidget::delegateCustomOutlineViewDoubleClick() {
    m_folderView.delegateCustomOutlineViewDoubleClick();
}

QItemSelectionModel::SelectionFlags FolderViewWidget::selectionCommand(const QModelIndex& index,
                                                                       const QEvent* event) const {
    QItemSelectionModel::SelectionFlags command = CustomOutlineView::selectionCommand(index, event);
    const bool selects = command.testFlag(QItemSelectionModel::Select) ||
                         command.testFlag(QItemSelectionModel::ClearAndSelect);
    // Commands that select nothing, and the row that is already selected, pass without a question,
    // so clicking the shown folder again does not report it again.
    if (!index.isValid() || !selects || index == m_folderView.treeController().selectedIndex())
        return command;
    // Told before the selection moves, once per user action.
    if (event != nullptr && event->type() != QEvent::MouseMove &&
        !m_folderView.shouldSelectItem(FolderTreeController::itemAt(index))) {
        // NoUpdate keeps the selection, but a key press can still move the current row; the flag
        // tells keyPressEvent to move it back. It is mutable because this method is const.
        m_refused = true;
        return QItemSelectionModel::NoUpdate;
    }
    return command;
}

void FolderViewWidget::keyPressEvent(QKeyEvent* event) {
    // A refused mouse click also sets the flag and does not clear it, so without this reset the
    // next key would wrongly count as refused.
    m_refused = false;
    CustomOutlineView::keyPressEvent(event);
    // A refused folder: the frame goes back to the folder shown.
    const QModelIndex shown = m_folderView.treeController().selectedIndex();
    if (std::exchange(m_refused, false) && shown.isValid())
        selectionModel()->setCurrentIndex(shown, QItemSelectionModel::NoUpdate);
}

QMenu* FolderViewWidget::contextMenuAt(const QPoint& point) {
    if (!m_folderView.menuWillOpen())
        return nullptr;
    FileSystemItem* clicked = FolderTreeController::itemAt(indexAt(point));
    auto* menu = new QMenu(this);
    // popup() returns while the menu is still open, so the menu deletes itself on closing and the
    // caller must not delete it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* open = menu->addAction(QString::fromStdString(FolderView::openFolderMenuTitle()));
    // Held weakly because the item may disappear while the menu is open. doOpenFolder then
    // receives null, just as it does for a click beside the rows.
    std::weak_ptr<FileSystemItem> target = clicked != nullptr ? clicked->shared_from_this() : nullptr;
    connect(open, &QAction::triggered, this, [this, target] {
        FileSystemItemPtr item = target.lock();
        m_folderView.doOpenFolder(item.get());
    });
    return menu;
}

void FolderViewWidget::contextMenuEvent(QContextMenuEvent* event) {
    if (QMenu* menu = contextMenuAt(event->pos()))
        menu->popup(event->globalPos());
}

FolderViewEnvironment MakeDesktopFolderViewEnvironment(Dispatcher* dispatcher,
                                                       std::function<bool()> isCroppingProcess,
                                                       std::function<bool()> isStepBusy) {
    FolderViewEnvironment env;
    env.layer = std::make_shared<LinuxFileSystemLayer>();
    env.dispatcher = dispatcher;
    env.volumes = std::make_shared<GioVolumeMonitor>();
    env.folders = StandardFolders::current();
    // The timer fires in the thread that starts it, so this has to be called on the main thread
    // for the job to run there.
    env.runAfter = [](int msec, std::function<void()> job) { QTimer::singleShot(msec, std::move(job)); };
    env.openFolder = [](const std::string& folder) {
        // fromLocalFile treats the string as a plain path, so a "#" or "%" in a folder name stays
        // part of the name.
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
    };
    env.isCroppingProcess = std::move(isCroppingProcess);
    env.isStepBusy = std::move(isStepBusy);
    return env;
}
