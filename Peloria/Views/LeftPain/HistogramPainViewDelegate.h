// What the histogram pane asks of the view that hosts it (the left-pane information outline).
#pragma once

class PLRImageInfo;

class HistogramPainViewDelegate {
public:
    virtual ~HistogramPainViewDelegate() = default;
    // The pane wants the current image: answer with its setHistogramImageInfo.
    virtual void delegateHistogramPainViewSetHistogramImageInfo() = 0;
    // The JPEG inside the active HEIF image, with a reference the caller releases; null when none.
    virtual PLRImageInfo* delegateHistogramPainViewGetInnerJpeg() = 0;
};
