/*
 * Mirrors a settings list in a tree view: one row per header, with the section's content in a
 * child row below it. A click on a header goes to the list's logic, which calls expandItem or
 * collapseItem here; the view's own signal then builds or sizes the content row and tells the
 * list, which may ask for a reload in turn. The list calls reloadData while it is being
 * constructed, so reloads are ignored until attachList hands it over. Row widgets are bound to
 * model items, and the subclasses delete the view themselves before the list and panes it shows.
 */
#include "LeftPainOutlineWidgets.h"

#include <QHeaderView>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <cmath>

#include "Common/Localizer.h"
#include "Common/UIUtility.h"
#include "Controller/ListTableRowView.h"
#include "FolderSelectPain/FolderViewWidget.h"
#include "HIstogramPain/HIstogramPainView.h"
#include "ImageInformationpain/ImageInformationpain.h"

namespace {

// Each item carries its list name under this role and no display text; itemAt reads the name back
// and indexOfItem searches for it.
constexpr int kItemRole = Qt::UserRole + 1;

// Rounds to the nearest pixel and never goes below zero: 59.6 becomes 60 and -3 becomes 0.
int RowHeight(double height) {
    return std::max(0, static_cast<int>(std::lround(height)));
}

QWidget* PanePlaceholder() {
    auto* view = new QWidget;
    UIUtility::setGray120BackgroundColor(view);
    // Inside an item view a widget would fill with the view's base colour.
    view->setBackgroundRole(QPalette::Window);
    return view;
}

} // namespace

SettingListOutlineWidget::SettingListOutlineWidget(QWidget* parent)
    : QWidget(parent), m_outlineView(new LeftPainOutlineView(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_outlineView);
    UIUtility::setGray110BackgroundColor(this);
    // Below the last row the list shows the pane's grey.
    QPalette colors = m_outlineView->palette();
    colors.setColor(QPalette::Base, UIUtility::grayColor(110));
    m_outlineView->setPalette(colors);
    m_outlineView->setFrameShape(QFrame::NoFrame);
    m_outlineView->setAnimated(true);
    m_outlineView->setSelectionMode(QAbstractItemView::NoSelection);
    m_outlineView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_outlineView->setModel(&m_model);
    // The outline's own clicks would toggle a section twice: the header row handles them.
    m_outlineView->setExpandsOnDoubleClick(false);
    // The content row comes before the notice to the list: making the folder row creates the pane
    // that the list then passes to its delegate.
    connect(m_outlineView, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        showContentRow(index, false);
        itemDidExpand(itemAt(index));
    });
    connect(m_outlineView, &QTreeView::collapsed, this,
            [this](const QModelIndex& index) { itemDidCollapse(itemAt(index)); });
}

// The list's constructor has already called reloadData, to no effect because m_list was still
// null; this call is the one that builds the rows. The pointer is not owned, so the subclass must
// keep the list alive.
void SettingListOutlineWidget::attachList(const SettingList* list) {
    m_list = list;
    reloadData();
}

std::string SettingListOutlineWidget::itemAt(const QModelIndex& index) const {
    return index.data(kItemRole).toString().toStdString();
}

QModelIndex SettingListOutlineWidget::indexOfItem(const std::string& item) const {
    // The search starts at the first header and goes down into the child rows, so content items
    // are found too. One hit is enough because an item's name is its identity.
    const QModelIndexList found = m_model.match(m_model.index(0, 0), kItemRole, QString::fromStdString(item),
                                                1, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? QModelIndex() : found.first();
}

QWidget* SettingListOutlineWidget::rowViewOfItem(const std::string& item) const {
    const QModelIndex index = indexOfItem(item);
    return index.isValid() ? m_outlineView->indexWidget(index) : nullptr;
}

void SettingListOutlineWidget::setColumnMaximunWidth(int width) {
    m_outlineView->header()->setMaximumSectionSize(width);
}

bool SettingListOutlineWidget::isItemExpanded(const std::string& item) const {
    const QModelIndex index = indexOfItem(item);
    return index.isValid() && m_outlineView->isExpanded(index);
}

// Only asks the view, and an unknown name does nothing. The content row and the list's notice
// follow from the view's expanded signal.
void SettingListOutlineWidget::expandItem(const std::string& item) {
    const QModelIndex index = indexOfItem(item);
    if (index.isValid())
        m_outlineView->expand(index);
}

void SettingListOutlineWidget::collapseItem(const std::string& item) {
    const QModelIndex index = indexOfItem(item);
    if (index.isValid())
        m_outlineView->collapse(index);
}

// Creates all header and content items but widgets for the headers only; a content row gets its
// widget when its section is first expanded.
void SettingListOutlineWidget::buildRows() {
    m_model.clear();
    // No item stands for the root, so this is the number of sections.
    const int headers = m_list->numberOfChildrenOfItem(std::nullopt);
    for (int row = 0; row < headers; ++row) {
        const std::string header = m_list->childOfItem(row, std::nullopt);
        auto* headerItem = new QStandardItem;
        headerItem->setData(QString::fromStdString(header), kItemRole);
        headerItem->setEditable(false);
        for (int child = 0; child < m_list->numberOfChildrenOfItem(header); ++child) {
            auto* contentItem = new QStandardItem;
            contentItem->setData(QString::fromStdString(m_list->childOfItem(child, header)), kItemRole);
            contentItem->setEditable(false);
            headerItem->appendRow(contentItem);
        }
        // The item must be in the model before setRowView below, since its index is invalid until
        // then.
        m_model.appendRow(headerItem);

        auto* title = new SettingListHeader;
        title->setHeaderLblStr(QString::fromStdString(LocaleStringUtil::getResourceStr(header.c_str())));
        // The title shows the localized text, while the name is the untranslated key by which the
        // list knows the section.
        title->setHeaderName(QString::fromStdString(header));
        title->setDelegate(this);
        auto* rowView = new ListTableRowView;
        const int height = RowHeight(rowHeight(header));
        rowView->setFixedHeight(height);
        // The view lays the row out from the item's size hint, so the hint and the widget's fixed
        // height must agree. The width of 0 leaves the column's width alone.
        headerItem->setSizeHint(QSize(0, height));
        m_outlineView->setRowView(headerItem->index(), rowView, title);
    }
}

// Makes or resizes the content rows of one section. With remake false an existing row only gets
// its new height; with remake true its view is replaced, unless the subclass keeps it. So a reload
// only resizes the folder tree, but gives the histogram and information rows new views.
void SettingListOutlineWidget::showContentRow(const QModelIndex& header, bool remake) {
    for (int child = 0; child < m_model.rowCount(header); ++child) {
        const QModelIndex index = m_model.index(child, 0, header);
        const std::string item = itemAt(index);
        const int height = RowHeight(rowHeight(item));
        QWidget* rowView = m_outlineView->indexWidget(index);
        if (rowView == nullptr || (remake && !keepsContentCell(item))) {
            // A null cell leaves the row as it was, and the loop goes on with the next child.
            QWidget* cell = makeContentCell(item);
            if (cell == nullptr)
                continue;
            rowView = new ListTableRowView;
            rowView->setFixedHeight(height);
            m_model.itemFromIndex(index)->setSizeHint(QSize(0, height));
            m_outlineView->setRowView(index, static_cast<ListTableRowView*>(rowView), cell);
        } else {
            rowView->setFixedHeight(height);
            m_model.itemFromIndex(index)->setSizeHint(QSize(0, height));
        }
    }
}

void SettingListOutlineWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Content rows are sized from the pane, which changes with the window and the panes around it
    // (the title grows a row once a camera reports its batteries): they follow, so nothing of
    // them hides below the pane's edge.
    if (m_list == nullptr || event->size().height() == event->oldSize().height())
        return;
    // Closed sections are skipped because showContentRow sizes them when they are next expanded.
    // Passing false keeps the views and changes only their heights.
    for (int row = 0; row < m_model.rowCount(); ++row) {
        const QModelIndex header = m_model.index(row, 0);
        if (m_outlineView->isExpanded(header))
            showContentRow(header, false);
    }
    // The new size hints take effect on screen when the view lays its items out again.
    m_outlineView->doItemsLayout();
}

// The rows are built once, on the first call after a list is attached. Later calls keep them, and
// with them the open states, and refresh only the content of open sections.
void SettingListOutlineWidget::reloadData() {
    if (m_list == nullptr)
        return;
    if (m_model.rowCount() == 0)
        buildRows();
    for (int row = 0; row < m_model.rowCount(); ++row) {
        const QModelIndex header = m_model.index(row, 0);
        if (m_outlineView->isExpanded(header))
            showContentRow(header, true);
    }
    m_outlineView->doItemsLayout();
}

// An unknown item is ignored. The content is made anew only for an open section, but the layout is
// redone either way.
void SettingListOutlineWidget::reloadItem(const std::string& item, bool reloadChildren) {
    const QModelIndex index = indexOfItem(item);
    if (!index.isValid() || m_list == nullptr)
        return;
    if (reloadChildren && m_outlineView->isExpanded(index))
        showContentRow(index, true);
    m_outlineView->doItemsLayout();
}

FolderSelectOutLineWidget::FolderSelectOutLineWidget(Services services, QWidget* parent)
    : SettingListOutlineWidget(parent), m_services(std::move(services)) {
    FolderSelectOutLineView::Services listServices;
    listServices.layout = m_services.layout;
    listServices.configuredFolderPath = m_services.configuredFolderPath;
    listServices.isOSAlertClosed = m_services.isOSAlertClosed;
    // Runs when the list first needs its pane, not here. The tree comes first because both its
    // widget and the pane refer to it.
    listServices.makeFolderPane = [this] {
        m_folderView = std::make_unique<FolderView>(m_services.folderEnvironment());
        // The tree's widget is its outline from the start, so the first selection expands on screen.
        m_folderViewWidget = new FolderViewWidget(*m_folderView);
        m_folderViewWidget->setFrameShape(QFrame::NoFrame);
        return std::make_unique<FolderSelectPainView>(*m_folderView);
    };
    // The list calls back into this outline while it is being made, when m_list is not yet set and
    // rowHeight could not be answered.
    m_list = std::make_unique<FolderSelectOutLineView>(*this, std::move(listServices));
    attachList(&m_list->list());
}

FolderSelectOutLineWidget::~FolderSelectOutLineWidget() {
    // The tree's widget shows the tree's rows: it goes before the tree.
    if (m_folderView)
        m_folderView->setOutlineView(nullptr);
    // Takes the row widgets along, the tree's widget among them, while the model and the tree
    // still exist.
    delete outlineView();
    // The pane inside the list refers to the tree, so the list goes before m_folderView.
    m_list.reset();
}

void FolderSelectOutLineWidget::expandCollapseItem(const QString& headerName) {
    m_list->expandCollapseItem(headerName.toStdString());
}

double FolderSelectOutLineWidget::rowHeight(const std::string& item) {
    return m_list->heightOfRowByItem(item);
}

QWidget* FolderSelectOutLineWidget::makeContentCell(const std::string& item) {
    // This call must come before m_folderViewWidget is read: the first one runs makeFolderPane,
    // which sets it.
    FolderSelectPainView* pane = m_list->viewForItem(item);
    // Made with the pane, once; the row that holds it is kept too.
    return pane != nullptr ? m_folderViewWidget : nullptr;
}

void FolderSelectOutLineWidget::itemDidExpand(const std::string& item) {
    m_list->outlineViewItemDidExpand(item);
}

void FolderSelectOutLineWidget::itemDidCollapse(const std::string& item) {
    m_list->outlineViewItemDidCollapse(item);
}

PhotoInfoOutLineWidget::PhotoInfoOutLineWidget(Services services, QWidget* parent)
    : SettingListOutlineWidget(parent), m_services(std::move(services)) {
    PhotoInfoOutLineView::Services listServices;
    listServices.layout = m_services.layout;
    listServices.makeHistogramPain = m_services.makeHistogramPain ? m_services.makeHistogramPain : [] {
        return std::make_shared<HIstogramPainView>();
    };
    listServices.makeImageInformationPain = m_services.makeImageInformationPain
                                                ? m_services.makeImageInformationPain
                                                : [] { return std::make_shared<ImageInformationpain>(); };
    m_list = std::make_unique<PhotoInfoOutLineView>(*this, std::move(listServices));
    outlineView()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    attachList(&m_list->list());
}

PhotoInfoOutLineWidget::~PhotoInfoOutLineWidget() {
    // The panes' views go with their rows before the panes.
    delete outlineView();
    m_list.reset();
}

void PhotoInfoOutLineWidget::expandCollapseItem(const QString& headerName) {
    m_list->expandCollapseItem(headerName.toStdString());
}

double PhotoInfoOutLineWidget::rowHeight(const std::string& item) {
    return m_list->heightOfRowByItem(item);
}

QWidget* PhotoInfoOutLineWidget::makeContentCell(const std::string& item) {
    // True means that the list has just stored a new pane, which the factories below are given; a
    // header name gives false and no cell.
    if (!m_list->viewForItem(item))
        return nullptr;
    QWidget* view = nullptr;
    // The histogram is told apart by its place as the first content of the list, so the order of
    // the sections matters here.
    if (item == m_list->list().settingListContents().front()) {
        if (m_services.histogramWidget)
            view = m_services.histogramWidget(m_list->histogramPainView());
    } else if (m_services.imageInformationWidget) {
        view = m_services.imageInformationWidget(m_list->imageInformationPain());
    }
    // Also covers a factory that is missing or returned null, so the row still gets a view.
    return view != nullptr ? view : PanePlaceholder();
}

// The list answers with reloadData on this outline, so the content of every open section is made
// anew before this returns.
void PhotoInfoOutLineWidget::itemDidExpand(const std::string& item) {
    m_list->outlineViewItemDidExpand(item);
}

void PhotoInfoOutLineWidget::itemDidCollapse(const std::string& item) {
    m_list->outlineViewItemDidCollapse(item);
}
