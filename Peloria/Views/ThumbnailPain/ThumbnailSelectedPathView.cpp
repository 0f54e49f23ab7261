/*
 * Shows the current folder as an icon beside its display path and turns a left press on the icon
 * into a copy drag. showFolder sets the text, the picture and the path kept by both views
 * together, while a drag reads the configured folder again. The drag runs in its own loop inside
 * the press handler, which returns only once the drag has ended.
 */
#include "ThumbnailSelectedPathView.h"

#include <QDrag>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>

#include "Common/UIUtility.h"
#include "MainController.h"
#include "PreferenceConfig.h"
#include "PreferenceController.h"
#include "ThumbnailItem.h"

namespace {

QIcon FolderIcon(const std::string& path) {
    static QFileIconProvider provider;
    return provider.icon(QFileInfo(QString::fromStdString(path)));
}

} // namespace

ThumbnailSelectedPathImageView::ThumbnailSelectedPathImageView(QWidget* parent) : QLabel(parent) {
    setObjectName("imgFolderIcon");
    setFixedSize(16, 16);
    setScaledContents(true);
}

// The caller owns the result until a QDrag takes it over in setMimeData.
QMimeData* ThumbnailSelectedPathImageView::dragMimeData(const std::string& path) {
    auto* data = new QMimeData;
    data->setText(QString::fromStdString(path));
    data->setData(ThumbnailItem::kDragMarker, QByteArray("1"));
    return data;
}

void ThumbnailSelectedPathImageView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    dragOperation(event->position().toPoint());
}

void ThumbnailSelectedPathImageView::dragOperation(const QPoint& point) {
    // The folder of the moment, not the one last shown.
    const std::string path = ThumbnailSelectedPathView::ConfiguredFolder();
    auto* drag = new QDrag(this);
    drag->setMimeData(dragMimeData(path));
    const QRect frame = dragFrame(point);
    drag->setPixmap(FolderIcon(path).pixmap(frame.size()));
    // The hot spot is relative to the picture's top left. A press at (5, 8) gives a frame from
    // (-7, 8), so the spot is (12, 0) and the picture hangs to the left of and below the pointer.
    drag->setHotSpot(point - frame.topLeft());
    drag->exec(Qt::CopyAction);
}

ThumbnailSelectedPathView::ThumbnailSelectedPathView(QWidget* parent)
    : QWidget(parent), m_icon(new ThumbnailSelectedPathImageView), m_text(new QLabel) {
    setObjectName("viewSelectedPath");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_text->setObjectName("txtSelectedPath");
    m_text->setStyleSheet("color: rgb(160, 160, 160);");
    // Both children were made without a parent; adding them to this layout makes the bar their
    // parent, which then deletes them.
    layout->addWidget(m_icon);
    layout->addWidget(m_text, 1);
}

std::string ThumbnailSelectedPathView::ConfiguredFolder() {
    PreferenceController* preferences = MainController::GetInstance().GetPreferenceController();
    return preferences != nullptr ? preferences->m_preferenceConfig->FolderPath.Get() : std::string();
}

void ThumbnailSelectedPathView::showFolder(const std::string& path) {
    m_text->setText(QString::fromStdString(UIUtility::createDisplayPathString(path)));
    m_icon->setPixmap(FolderIcon(path).pixmap(m_icon->size()));
    m_icon->setFolderPath(path);
    setFolderPath(path);
}
