/*
 * Builds the plain grey panes with a centred caption, and rewrites that caption when a file list
 * or a folder path arrives.
 */
#include "PlaceholderPanes.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderPane::PlaceholderPane(const QString& name, int grey, QWidget* parent)
    : QWidget(parent), m_label(new QLabel(name, this)) {
    // A child widget paints no background of its own by default, so without this the Window colour
    // set below would not show.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(grey, grey, grey));
    palette.setColor(QPalette::WindowText, QColor(200, 200, 200));
    setPalette(palette);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    setMinimumSize(60, 40);
}

void PlaceholderPane::setCaption(const QString& text) {
    m_label->setText(text);
}

PlaceholderThumbnailPain::PlaceholderThumbnailPain(QWidget* parent)
    : PlaceholderPane("Thumbnails", 45, parent) {}

void PlaceholderThumbnailPain::setDataSource(const ThumbnailDataSource& data, ThumbnailListReason) {
    m_data = data;
    // The count takes the place of the pane's name; an empty list reads "0 files".
    setCaption(QString("%1 files").arg(m_data.size()));
}

void PlaceholderThumbnailPain::setSelectedPath(const std::string& path) {
    m_path = path;
}

PlaceholderPreviewPain::PlaceholderPreviewPain(QWidget* parent) : PlaceholderPane("Preview", 30, parent) {}

PlaceholderRawSettingPain::PlaceholderRawSettingPain(QWidget* parent)
    : PlaceholderPane("Development settings", 50, parent) {}

PlaceholderLeftPain::PlaceholderLeftPain(QWidget* parent) : PlaceholderPane("Folders", 50, parent) {}

void PlaceholderLeftPain::setSelectPath(const std::string& path, bool reload) {
    (void)reload;
    // The path replaces the caption "Folders", and an empty path leaves the pane blank. Nothing is
    // loaded, so reload makes no difference.
    setCaption(QString::fromStdString(path));
}
