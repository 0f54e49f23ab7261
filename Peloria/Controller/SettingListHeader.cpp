#include "SettingListHeader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

SettingListHeader::SettingListHeader(QWidget* parent)
    : QWidget(parent), m_headerTitleLabel(new QLabel(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(m_headerTitleLabel);
    // Clicks on the title belong to the header.
    m_headerTitleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SettingListHeader::setHeaderLblStr(const QString& text) {
    m_headerTitleLabel->setText(text);
    m_headerTitleLabel->setTextInteractionFlags(Qt::NoTextInteraction);
}

void SettingListHeader::mousePressEvent(QMouseEvent* event) {
    // The click opens or closes the section and goes no further.
    event->accept();
    if (m_delegate != nullptr)
        m_delegate->expandCollapseItem(m_headerName);
}
