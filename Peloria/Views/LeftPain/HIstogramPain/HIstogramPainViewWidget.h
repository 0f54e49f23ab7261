// The histogram pane on screen: the curves above four caption and value labels.
#pragma once

#include <QWidget>

#include <memory>

#include "HIstogramPainView.h"

class QLabel;
class HistogramViewWidget;

class HIstogramPainViewWidget : public QWidget {
public:
    explicit HIstogramPainViewWidget(QWidget* parent = nullptr,
                                     HIstogramPainView::Services services = HIstogramPainView::Services());
    // Shows a pane that others hold too.
    explicit HIstogramPainViewWidget(std::shared_ptr<HIstogramPainView> pane, QWidget* parent = nullptr);
    ~HIstogramPainViewWidget() override;

    HIstogramPainView& pane() { return *m_pane; }
    HistogramViewWidget* histogramViewWidget() const { return m_histogram; }

private:
    void ShowLabels();

    std::shared_ptr<HIstogramPainView> m_pane;
    HistogramViewWidget* m_histogram = nullptr;
    QLabel* m_captions[4] = {};
    QLabel* m_values[4] = {};
};
