// What the histogram pane asks of the view that hosts it (the left-pane information outline).
#pragma once

class HistogramPainViewDelegate {
public:
    virtual ~HistogramPainViewDelegate() = default;
    // The pane wants the current image: answer with its setHistogramImageInfo.
    virtual void delegateHistogramPainViewSetHistogramImageInfo() = 0;
};
