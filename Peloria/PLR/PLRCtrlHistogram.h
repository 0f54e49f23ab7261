// Histograms of a decoded bitmap: luminance, red, green, blue and their per-bin sum, with summary
// statistics, the colour values of one pixel for the cursor read-out, and an optional highlight and
// shadow warning paint into a second bitmap. Allocates nothing; the caller keeps one instance.
#pragma once

#include <cstdint>

// The first index of every five-element array of the analyser.
enum HistogramChannel : uint32_t {
    HISTOGRAM_LUMINANCE = 0,
    HISTOGRAM_RED = 1,
    HISTOGRAM_GREEN = 2,
    HISTOGRAM_BLUE = 3,
    HISTOGRAM_RGB_LEVEL = 4,
    HISTOGRAM_CHANNEL_COUNT = 5,
};

// How the bytes of one pixel hold R, G and B (b0..b3 in memory order).
enum HistogramPixelLayout : uint32_t {
    HISTOGRAM_LAYOUT_RGB = 1,  // 3 bytes: R G B
    HISTOGRAM_LAYOUT_ARGB = 2, // 4 bytes: alpha first, ignored
    HISTOGRAM_LAYOUT_RGBA = 3, // 4 bytes: alpha last, ignored
    HISTOGRAM_LAYOUT_BGR = 4,  // 3 bytes: B G R
    HISTOGRAM_LAYOUT_BGRA = 5, // 4 bytes: alpha last, ignored
    HISTOGRAM_LAYOUT_ABGR = 6, // 4 bytes: alpha first, ignored
    HISTOGRAM_LAYOUT_ARGB_PREMULTIPLIED = 7,
    HISTOGRAM_LAYOUT_BGRA_PREMULTIPLIED = 8,
    HISTOGRAM_LAYOUT_RGB48 = 9, // three native-order 16-bit samples; the high bytes count
};

constexpr uint32_t kHistogramBins = 256;

struct HistogramWarning {
    uint32_t threshold = 0;
    uint8_t colour[3] = {0, 0, 0};
    bool enabled = false;
};

constexpr HistogramWarning kDefaultHighlightWarning{250, {255, 0, 0}, false};
constexpr HistogramWarning kDefaultShadowWarning{5, {0, 0, 255}, false};

class PLRCtrlHistogram {
public:
    PLRCtrlHistogram();

    void Reset();
    void ResetHighlightWarning();
    void ResetShadowWarning();
    // Ignored unless threshold <= 255 and rgb points to three bytes.
    void SetHighlightWarning(uint32_t threshold, const uint8_t* rgb);
    void SetShadowWarning(uint32_t threshold, const uint8_t* rgb);

    // Rows start at src + r * bytesPerRow. dst, when given, has the layout and geometry of src.
    void AnalyzeHistogram(const uint8_t* src, uint8_t* dst, uint64_t width, uint64_t height,
                          uint64_t bytesPerRow, uint32_t layout);
    void GetPixelValue(const uint8_t* src, uint64_t width, uint64_t height, uint64_t bytesPerRow, uint64_t x,
                       uint64_t y, uint32_t layout);

    uint64_t m_bins[HISTOGRAM_CHANNEL_COUNT][kHistogramBins];
    uint64_t m_indexValue[HISTOGRAM_CHANNEL_COUNT]; // L, R, G, B, R + G + B of the pixel last read
    bool m_indexValid;
    uint64_t m_max[4];
    uint64_t m_maxAll;
    uint64_t m_weightedSum[HISTOGRAM_CHANNEL_COUNT];
    uint64_t m_pixelCount;
    uint64_t m_pixelTotal;
    uint64_t m_cumulative[HISTOGRAM_CHANNEL_COUNT];
    double m_mean[HISTOGRAM_CHANNEL_COUNT];
    double m_deviationSum[HISTOGRAM_CHANNEL_COUNT];
    double m_stdDev[HISTOGRAM_CHANNEL_COUNT];
    uint64_t m_median[HISTOGRAM_CHANNEL_COUNT];
    HistogramWarning m_highlightWarning;
    HistogramWarning m_shadowWarning;

private:
    void ComputeStatistics();
};

// Bytes per pixel of a layout; 0 for a code outside 1..9.
uint32_t HistogramBytesPerPixel(uint32_t layout);
// The integer luminance of the analyser: (2989 R + 5866 G + 1145 B) / 10000.
constexpr uint32_t HistogramLuminance(uint32_t r, uint32_t g, uint32_t b) {
    return (2989 * r + 5866 * g + 1145 * b) / 10000;
}
