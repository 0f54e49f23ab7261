#include "ImageInformationpainWidget.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

#include "Common/UIUtility.h"

// The pane's data source as a Qt model: column 0 is "TITLE", column 1 the values.
class ImageInformationTableModel : public QAbstractTableModel {
public:
    ImageInformationTableModel(const ImageInformationpain& pane, QObject* parent)
        : QAbstractTableModel(parent), m_pane(pane) {}

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_pane.numberOfRowsInTableView());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
            return {};
        const char* column = index.column() == 0 ? "TITLE" : "VALUE";
        return QString::fromStdString(m_pane.objectValue(column, static_cast<size_t>(index.row())));
    }
    void Reload() {
        beginResetModel();
        endResetModel();
    }

private:
    const ImageInformationpain& m_pane;
};

ImageInformationpainWidget::ImageInformationpainWidget(QWidget* parent,
                                                       ImageInformationpain::Services services)
    : QWidget(parent), m_pane(std::make_unique<ImageInformationpain>(std::move(services))) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_model = new ImageInformationTableModel(*m_pane, this);
    m_table = new QTableView(this);
    m_table->setModel(m_model);
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(18);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setShowGrid(false);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setWordWrap(false);
    column->addWidget(m_table);
    UIUtility::setGray120BackgroundColor(m_table);
    UIUtility::setGray120BackgroundColor(m_table->viewport());
    UIUtility::setGray120BackgroundColor(this);
    m_pane->setReload([this] {
        m_model->Reload();
        m_table->resizeColumnToContents(0);
    });
}

ImageInformationpainWidget::~ImageInformationpainWidget() {
    m_pane->setReload(nullptr);
}
