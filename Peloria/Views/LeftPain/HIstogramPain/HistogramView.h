// The histogram curves: the copied bins and cursor values of the pane, and their drawing as plain
// geometry in the view's own coordinates (origin bottom left, y up), handed to a canvas. Used on
// the main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct HistogramPoint {
    double x = 0;
    double y = 0;
};

struct HistogramColour {
    double r = 0, g = 0, b = 0, a = 1;
};

// Where a HistogramView draws; y grows upwards from the bottom edge.
class HistogramCanvas {
public:
    virtual ~HistogramCanvas() = default;
    virtual void setBackground(const HistogramColour& colour) = 0;
    virtual void fillPath(const std::vector<HistogramPoint>& closedPath, const HistogramColour& colour) = 0;
    virtual void strokePolyline(const std::vector<HistogramPoint>& points, const HistogramColour& colour,
                                double lineWidth) = 0;
    virtual void fillRect(double x, double y, double width, double height, const HistogramColour& colour) = 0;
};

class HistogramView {
public:
    static constexpr uint64_t kNoData = ~uint64_t{0};

    HistogramView();
    void initialize();

    // Called after every change that needs a redraw.
    void setRedisplay(std::function<void()> redisplay) { m_redisplay = std::move(redisplay); }

    void setHistogramDispMode(int mode);
    // 5 x 256 bins (channel-major) or null for no data; a zero size means no histogram.
    void setHistogramData(const uint64_t* bins, double width, double height);
    // Five values (luminance, R, G, B, R + G + B) or null.
    void setHistogramIndexVal(const uint64_t* values);
    void setExposedWarningLevel(int under, int over);

    void drawLayer(HistogramCanvas& canvas, double layerWidth, double layerHeight);
    void drawLineLumiance(HistogramCanvas& canvas, const uint64_t* histogramData,
                          const HistogramColour& colour, double normalizeVal, double boundsHeight);
    void drawLine(HistogramCanvas& canvas, const uint64_t* histogramData, const HistogramColour& colour,
                  double normalizeVal, double boundsHeight);

    double memoryWidth = 0;
    double imageWidth = 0;
    double imageHeight = 0;
    double overExposedWarningLevel = 256;
    double underExposedWarningLevel = -1;
    int histogramDispMode = 0;
    uint64_t m_histogram[5][256];
    uint64_t m_IndexData[5];

private:
    std::vector<HistogramPoint> Points(const uint64_t* data, double scale, double h) const;
    void Redisplay() const;

    std::function<void()> m_redisplay;
};
