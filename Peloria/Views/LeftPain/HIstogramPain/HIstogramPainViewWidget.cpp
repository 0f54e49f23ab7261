/*
 * Puts a histogram pane on screen: the curves above, four pairs of caption and value labels in one
 * grid row below. The constructor connects the pane's redraw and label callbacks to this widget.
 * The destructor must disconnect them, because the pane is shared and may outlive the widget the
 * callbacks capture.
 */
#include "HIstogramPainViewWidget.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "Common/UIUtility.h"
#include "HistogramViewWidget.h"

HIstogramPainViewWidget::HIstogramPainViewWidget(QWidget* parent, HIstogramPainView::Services services)
    : HIstogramPainViewWidget(std::make_shared<HIstogramPainView>(std::move(services)), parent) {}

HIstogramPainViewWidget::HIstogramPainViewWidget(std::shared_ptr<HIstogramPainView> pane, QWidget* parent)
    : QWidget(parent), m_pane(std::move(pane)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);
    m_histogram = new HistogramViewWidget(m_pane->histogramView(), this);
    m_histogram->setMinimumHeight(120);
    column->addWidget(m_histogram, 1);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(0);
    for (int i = 0; i < 4; ++i) {
        m_captions[i] = new QLabel(this);
        m_values[i] = new QLabel(this);
        m_values[i]->setMinimumWidth(28);
        // Pair i takes columns 2i and 2i + 1, so the last value (i = 3) lands in column 7, the one
        // stretched below.
        grid->addWidget(m_captions[i], 0, i * 2);
        grid->addWidget(m_values[i], 0, i * 2 + 1);
    }
    grid->setColumnStretch(7, 1);
    column->addLayout(grid);
    UIUtility::setGray80BackgroundColor(this);
    m_pane->histogramView().setRedisplay([this] { m_histogram->update(); });
    m_pane->setLabelsChanged([this] { ShowLabels(); });
    // The callback reports later changes only; what the pane already holds is copied once here.
    ShowLabels();
}

HIstogramPainViewWidget::~HIstogramPainViewWidget() {
    m_pane->histogramView().setRedisplay(nullptr);
    m_pane->setLabelsChanged(nullptr);
}

void HIstogramPainViewWidget::ShowLabels() {
    const HIstogramPainView::Labels& labels = m_pane->labels();
    for (int i = 0; i < 4; ++i) {
        m_captions[i]->setText(QString::fromStdString(labels.captions[i]));
        m_values[i]->setText(QString::fromStdString(labels.values[i]));
        m_values[i]->setVisible(!labels.hidden);
    }
}
