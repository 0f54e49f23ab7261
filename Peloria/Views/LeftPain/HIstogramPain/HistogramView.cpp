/*
 * Keeps copies of the bins and cursor values and turns them into shapes on a canvas. Setting the
 * mode, the bins or the cursor values stores them and asks for a redraw through the callback;
 * drawLayer later reads that stored state. kNoData fills whatever has no value.
 */
#include "HistogramView.h"

#include <algorithm>
#include <cstring>

HistogramView::HistogramView() {
    initialize();
}

// The warning levels 256 and -1 lie outside 0..255 and so switch both bands off. A zero
// memoryWidth makes the next draw work out the step again.
void HistogramView::initialize() {
    memoryWidth = 0;
    imageWidth = 0;
    imageHeight = 0;
    overExposedWarningLevel = 256;
    underExposedWarningLevel = -1;
    histogramDispMode = 0;
    std::fill(&m_histogram[0][0], &m_histogram[0][0] + 5 * 256, kNoData);
    std::fill(std::begin(m_IndexData), std::end(m_IndexData), kNoData);
}

void HistogramView::Redisplay() const {
    if (m_redisplay)
        m_redisplay();
}

void HistogramView::setHistogramDispMode(int mode) {
    histogramDispMode = mode;
    Redisplay();
}

// Null bins go together with a zero size: drawLayer skips the curves by the size, and drawLine
// itself does not look for kNoData.
void HistogramView::setHistogramData(const uint64_t* bins, double width, double height) {
    if (bins != nullptr)
        std::memcpy(m_histogram, bins, sizeof(m_histogram));
    else
        std::fill(&m_histogram[0][0], &m_histogram[0][0] + 5 * 256, kNoData);
    imageWidth = width;
    imageHeight = height;
    Redisplay();
}

void HistogramView::setHistogramIndexVal(const uint64_t* values) {
    if (values != nullptr)
        std::memcpy(m_IndexData, values, sizeof(m_IndexData));
    else
        std::fill(std::begin(m_IndexData), std::end(m_IndexData), kNoData);
    Redisplay();
}

// A pair that is equal or reversed switches both bands off. Otherwise each limit is taken
// separately: (10, 300) sets the lower one to 10 and leaves the upper one as it was. No redraw is
// requested here.
void HistogramView::setExposedWarningLevel(int under, int over) {
    if (over <= under) {
        overExposedWarningLevel = 256;
        underExposedWarningLevel = -1;
        return;
    }
    if (over <= 255)
        overExposedWarningLevel = over;
    if (under >= 0)
        underExposedWarningLevel = under;
}

void HistogramView::drawLayer(HistogramCanvas& canvas, double layerWidth, double layerHeight) {
    // The step is fixed at the first draw and kept through later resizes.
    if (memoryWidth == 0)
        memoryWidth = (layerWidth - 2) / 256;
    const double w = layerWidth;
    const double h = layerHeight;
    canvas.setBackground({128.0 / 255, 128.0 / 255, 128.0 / 255, 1});
    if (imageWidth != 0 || imageHeight != 0) {
        // A bin holding 1/68 of the pixels reaches full height: 680 x 100 pixels give 68000 / 68 =
        // 1000. Mode 1 triples this to 3000 for every curve.
        double scale = imageWidth * imageHeight;
        if (histogramDispMode == 1)
            scale *= 3;
        scale /= 68;
        // The filled curve comes first so that the coloured lines stay visible on top of it.
        drawLineLumiance(canvas, histogramDispMode == 1 ? m_histogram[4] : m_histogram[0], {0, 0, 0, 1},
                         scale, h);
        drawLine(canvas, m_histogram[1], {1, 0, 0, 1}, scale, h);
        drawLine(canvas, m_histogram[2], {0, 1, 0, 1}, scale, h);
        drawLine(canvas, m_histogram[3], {0, 0, 1, 1}, scale, h);
        constexpr double c = 224.0 / 255;
        const HistogramColour cursorColours[4] = {{c, c, c, 1}, {c, 0, 0, 1}, {0, c, 0, 1}, {0, 0, c, 1}};
        for (int i = 0; i < 4; ++i) {
            if (m_IndexData[i] == kNoData)
                continue;
            const double x = static_cast<float>(m_IndexData[i]) * memoryWidth;
            canvas.strokePolyline({{x, 0}, {x, h}}, cursorColours[i], 0.5);
        }
    }
    const HistogramColour band{192.0 / 255, 192.0 / 255, 192.0 / 255, 0.3};
    if (underExposedWarningLevel >= 0)
        canvas.fillRect(0, 1, 5 * memoryWidth, h, band);
    if (overExposedWarningLevel <= 255)
        canvas.fillRect(w - (255 - overExposedWarningLevel) * memoryWidth - 1, 0, 5 * memoryWidth, h, band);
}

// Bin i goes to x = 1 + i steps, and a count equal to scale would reach h. Such counts and larger
// ones are cut to h - 1: with h = 100 and scale 1000, 250 gives 25 and 1000 gives 99.
std::vector<HistogramPoint> HistogramView::Points(const uint64_t* data, double scale, double h) const {
    std::vector<HistogramPoint> points(256);
    for (int i = 0; i < 256; ++i) {
        double y = static_cast<double>(data[i]) * h / scale;
        if (y >= h)
            y = h - 1;
        points[i] = {1 + i * memoryWidth, y};
    }
    return points;
}

// Adds a point on the base line at either end, hence 258 points, so that the curve encloses an
// area to fill.
void HistogramView::drawLineLumiance(HistogramCanvas& canvas, const uint64_t* histogramData,
                                     const HistogramColour& colour, double normalizeVal,
                                     double boundsHeight) {
    if (histogramData[0] == kNoData)
        return;
    std::vector<HistogramPoint> path;
    path.reserve(258);
    path.push_back({memoryWidth, 0});
    const auto points = Points(histogramData, normalizeVal, boundsHeight);
    path.insert(path.end(), points.begin(), points.end());
    path.push_back({1 + 256 * memoryWidth, 0});
    canvas.fillPath(path, colour);
}

void HistogramView::drawLine(HistogramCanvas& canvas, const uint64_t* histogramData,
                             const HistogramColour& colour, double normalizeVal, double boundsHeight) {
    canvas.strokePolyline(Points(histogramData, normalizeVal, boundsHeight), colour, 0.5);
}
