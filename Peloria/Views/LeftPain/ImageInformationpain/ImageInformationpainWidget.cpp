/*
 * Puts an ImageInformationpain on screen as a table of titles and values. The table model stores
 * no text: it asks the pane for the row count and for each cell as the view needs them, so new
 * values show only after a model reset. The widget hands the pane a reload callback that does this
 * reset and then fits the title column again, which a resize does as well. The pane is shared and
 * may live on after the widget, so the destructor takes the callback out again.
 */
#include "ImageInformationpainWidget.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

#include "Common/UIUtility.h"

// The pane's data source as a Qt model: column 0 is "TITLE", column 1 the values.
class ImageInformationTableModel : public QAbstractTableModel {
public:
    ImageInformationTableModel(const ImageInformationpain& pane, QObject* parent)
        : QAbstractTableModel(parent), m_pane(pane) {}

    // The table is flat: a valid parent is a cell, which has no rows below it, so only the root
    // reports the pane's rows.
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_pane.numberOfRowsInTableView());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override {
        // The tooltip gives the same text as the cell, so a value elided in the column can still
        // be read in full.
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
            return {};
        const char* column = index.column() == 0 ? "TITLE" : "VALUE";
        return QString::fromStdString(m_pane.objectValue(column, static_cast<size_t>(index.row())));
    }
    // Nothing is copied in between: the bare reset makes the view ask for the row count and the
    // cells again.
    void Reload() {
        beginResetModel();
        endResetModel();
    }

private:
    const ImageInformationpain& m_pane;
};

ImageInformationpainWidget::ImageInformationpainWidget(QWidget* parent,
                                                       ImageInformationpain::Services services)
    : ImageInformationpainWidget(std::make_shared<ImageInformationpain>(std::move(services)), parent) {}

ImageInformationpainWidget::ImageInformationpainWidget(std::shared_ptr<ImageInformationpain> pane,
                                                       QWidget* parent)
    : QWidget(parent), m_pane(std::move(pane)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_model = new ImageInformationTableModel(*m_pane, this);
    m_table = new QTableView(this);
    m_table->setModel(m_model);
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(18);
    // The value column takes whatever width FitTitleColumn leaves, so only column 0 is ever given
    // a width.
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setShowGrid(false);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setWordWrap(false);
    column->addWidget(m_table);
    // The table, its viewport and the scroll area all show grey 120; the cells draw on Base.
    const QColor grey = UIUtility::grayColor(120);
    QPalette palette = m_table->palette();
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::AlternateBase})
        palette.setColor(role, grey);
    palette.setColor(QPalette::Text, Qt::white);
    m_table->setPalette(palette);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setTextElideMode(Qt::ElideRight);
    UIUtility::setGray120BackgroundColor(m_table->viewport());
    UIUtility::setGray120BackgroundColor(this);
    // The reset comes first, so the column is measured against the new titles.
    m_pane->setReload([this] {
        m_model->Reload();
        FitTitleColumn();
    });
}

void ImageInformationpainWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitTitleColumn();
}

void ImageInformationpainWidget::FitTitleColumn() {
    // The titles take what they need, but at most a little under half the width, so the values
    // always have room; the value column takes the rest and elides what does not fit.
    m_table->resizeColumnToContents(0);
    const int needed = m_table->columnWidth(0);
    // Multiplying before dividing keeps the integer share: a viewport 300 wide gives 135, so
    // titles needing 160 are cut to 135 while titles needing 90 keep 90.
    const int room = m_table->viewport()->width() * 9 / 20;
    m_table->setColumnWidth(0, std::max(0, std::min(needed, room)));
}

ImageInformationpainWidget::~ImageInformationpainWidget() {
    // Another holder may reload the pane later; the callback holds this widget's address and must
    // not outlast it.
    m_pane->setReload(nullptr);
}
