/*
 * Counts the pixels of a bitmap into 256-bin histograms for luminance, red, green and blue, and
 * derives a combined colour channel, peaks, means, deviations and medians from them.
 * AnalyzeHistogram clears the old results, picks the counting loop compiled for the given layout
 * and then runs ComputeStatistics on the filled bins. The loop collects into LocalBins first and
 * can paint pixels beyond the warning thresholds into a second bitmap on the way. Warnings
 * therefore have to be set before the analysis; Reset leaves them in place. GetPixelValue uses the
 * same decoders for a single pixel but leaves bins and statistics alone.
 */
#include "PLRCtrlHistogram.h"

#include <cmath>
#include <cstring>

namespace {

// Byte positions of R, G, B and alpha (-1: none) within a pixel of an 8-bit layout.
struct LayoutBytes {
    // Bytes from one pixel to the next; 0 stands for no layout.
    uint32_t size;
    int r, g, b, alpha;
};

// Indexed by layout number. Layout 4, for example, stores blue first and red at byte 2. Layouts 2
// and 7 share their byte positions, as do 5 and 8: whether a pixel is unpremultiplied is decided
// by the layout number in DecodePixel, not by this table.
constexpr LayoutBytes kLayouts[10] = {
    {0, 0, 0, 0, -1}, // no layout 0
    {3, 0, 1, 2, -1}, {4, 1, 2, 3, 0}, {4, 0, 1, 2, 3}, {3, 2, 1, 0, -1}, {4, 2, 1, 0, 3},
    {4, 3, 2, 1, 0},  {4, 1, 2, 3, 0}, {4, 2, 1, 0, 3}, {6, 0, 0, 0, -1},
};

// A premultiplied component, in single precision as the bitmap producers compute it; bytes above
// their alpha (invalid data) fold into the 256 bins instead of running past them.
inline uint32_t Unpremultiply(uint8_t colour, uint8_t alpha) {
    // Avoids a division by zero; a fully transparent pixel counts as black.
    if (alpha == 0)
        return 0;
    const float factor = static_cast<float>(alpha) / 255.0F;
    const float quotient = static_cast<float>(colour) / factor;
    // The fraction is cut off, not rounded: colour 64 at alpha 128 gives 127.5 and so 127. For
    // invalid data, colour 200 at alpha 99 gives 515, which the mask folds to 3.
    return static_cast<uint32_t>(quotient) & 0xFFU;
}

// The layout is a template argument, so the branch is chosen at compile time and the pixel loop
// carries no test for it.
template <uint32_t Layout> inline void DecodePixel(const uint8_t* p, uint32_t& r, uint32_t& g, uint32_t& b) {
    if constexpr (Layout == HISTOGRAM_LAYOUT_RGB48) {
        uint16_t samples[3];
        // Copied because p need not be aligned for 16-bit access. The samples are read in the
        // machine's byte order, and only their high byte is kept: 0xABCD counts in bin 0xAB.
        std::memcpy(samples, p, sizeof(samples));
        r = samples[0] >> 8;
        g = samples[1] >> 8;
        b = samples[2] >> 8;
    } else if constexpr (Layout == HISTOGRAM_LAYOUT_ARGB_PREMULTIPLIED ||
                         Layout == HISTOGRAM_LAYOUT_BGRA_PREMULTIPLIED) {
        constexpr LayoutBytes bytes = kLayouts[Layout];
        const uint8_t alpha = p[bytes.alpha];
        r = Unpremultiply(p[bytes.r], alpha);
        g = Unpremultiply(p[bytes.g], alpha);
        b = Unpremultiply(p[bytes.b], alpha);
    } else {
        constexpr LayoutBytes bytes = kLayouts[Layout];
        r = p[bytes.r];
        g = p[bytes.g];
        b = p[bytes.b];
    }
}

// Neighbouring pixels mostly fall into the same bins; counting them into separate copies keeps one
// increment from waiting on the one before it. The copies hold 32-bit counts and are added into the
// 64-bit bins before any of them could overflow.
struct LocalBins {
    static constexpr uint32_t kCopies = 4;
    static constexpr uint64_t kFlushAfter = 0xFFFFFFFFULL;
    // Indexed by copy, channel and bin. Only the four counted channels have a place here; the
    // combined one is computed from the finished bins.
    uint32_t counts[kCopies][4][256];
    // Pixels counted since the last flush. A single bin of one copy cannot hold more than this,
    // even if every pixel landed there.
    uint64_t pending = 0;

    void Clear() {
        std::memset(counts, 0, sizeof(counts));
        pending = 0;
    }
    // The first operand is widened, so the sum of four 32-bit counts is formed in 64 bits.
    // Clearing afterwards keeps the same pixels from being added again by the next flush.
    void AddTo(PLRCtrlHistogram& h) {
        for (uint32_t c = 0; c < 4; ++c)
            for (uint32_t i = 0; i < 256; ++i)
                h.m_bins[c][i] +=
                    uint64_t{counts[0][c][i]} + counts[1][c][i] + counts[2][c][i] + counts[3][c][i];
        Clear();
    }
};

template <uint32_t Layout>
inline uint32_t CountPixel(LocalBins& bins, uint32_t copy, const uint8_t* p, uint32_t& r, uint32_t& g,
                           uint32_t& b) {
    DecodePixel<Layout>(p, r, g, b);
    // The luminance is used as a bin index and so has to lie within 0 to 255. It is also returned,
    // which saves the painting loop from computing it again.
    const uint32_t l = HistogramLuminance(r, g, b);
    ++bins.counts[copy][HISTOGRAM_LUMINANCE][l];
    ++bins.counts[copy][HISTOGRAM_RED][r];
    ++bins.counts[copy][HISTOGRAM_GREEN][g];
    ++bins.counts[copy][HISTOGRAM_BLUE][b];
    return l;
}

template <uint32_t Layout>
void CountPixels(PLRCtrlHistogram& h, const uint8_t* src, uint8_t* dst, uint64_t width, uint64_t height,
                 uint64_t bytesPerRow) {
    constexpr LayoutBytes bytes = kLayouts[Layout];
    const HistogramWarning high = h.m_highlightWarning;
    const HistogramWarning shadow = h.m_shadowWarning;
    // The destination is addressed with the source's layout and row stride. Only pixels that meet
    // a warning are written; the others keep what the destination already holds.
    const bool paint = dst != nullptr && Layout != HISTOGRAM_LAYOUT_RGB48 && (high.enabled || shadow.enabled);
    // Rows are counted in pieces short enough that no copy's count can overflow within one.
    constexpr uint64_t kPiece = uint64_t{1} << 30;
    LocalBins bins;
    bins.Clear();
    uint32_t r = 0;
    uint32_t g = 0;
    uint32_t b = 0;
    for (uint64_t row = 0; row < height; ++row) {
        const uint8_t* const line = src + row * bytesPerRow;
        uint8_t* const out = paint ? dst + row * bytesPerRow : nullptr;
        for (uint64_t start = 0; start < width; start += kPiece) {
            const uint64_t end = width - start > kPiece ? start + kPiece : width;
            // With three full pieces pending, a fourth would bring the total to 4294967296, one
            // more than a 32-bit count can hold, so the copies are flushed first.
            if (bins.pending + (end - start) > LocalBins::kFlushAfter)
                bins.AddTo(h);
            bins.pending += end - start;
            const uint8_t* p = line + start * bytes.size;
            if (out == nullptr) {
                // Four neighbours go to four different copies. A row of 10 pixels takes two such
                // rounds, and the last two pixels go to copy 0.
                uint64_t x = start;
                for (; x + 4 <= end; x += 4, p += 4 * bytes.size) {
                    CountPixel<Layout>(bins, 0, p, r, g, b);
                    CountPixel<Layout>(bins, 1, p + bytes.size, r, g, b);
                    CountPixel<Layout>(bins, 2, p + 2 * bytes.size, r, g, b);
                    CountPixel<Layout>(bins, 3, p + 3 * bytes.size, r, g, b);
                }
                for (; x < end; ++x, p += bytes.size)
                    CountPixel<Layout>(bins, 0, p, r, g, b);
                continue;
            }
            for (uint64_t x = start; x < end; ++x, p += bytes.size) {
                // Counted before anything is painted, so the counts stay right even when source
                // and destination are the same bitmap.
                const uint32_t l = CountPixel<Layout>(bins, static_cast<uint32_t>(x & 3), p, r, g, b);
                const uint8_t* colour = nullptr;
                // The highlight warning wins where the ranges overlap: with thresholds 100 for
                // highlight and 150 for shadow, luminance 120 gets the highlight colour.
                if (high.enabled && l >= high.threshold)
                    colour = high.colour;
                else if (shadow.enabled && l <= shadow.threshold)
                    colour = shadow.colour;
                if (colour != nullptr) {
                    uint8_t* q = out + x * bytes.size;
                    q[bytes.r] = colour[0];
                    q[bytes.g] = colour[1];
                    q[bytes.b] = colour[2];
                    // Made opaque, so the warning colour also reads back unchanged in a
                    // premultiplied layout.
                    if (bytes.alpha >= 0)
                        q[bytes.alpha] = 255;
                }
            }
        }
    }
    // Brings in what was counted since the last flush, which for most bitmaps is everything.
    bins.AddTo(h);
}

} // namespace

uint32_t HistogramBytesPerPixel(uint32_t layout) {
    // The range check comes before the table access; an unknown layout yields 0, which
    // GetPixelValue takes as a refusal.
    return layout >= 1 && layout <= 9 ? kLayouts[layout].size : 0;
}

PLRCtrlHistogram::PLRCtrlHistogram()
    : m_indexValid(false), m_highlightWarning(kDefaultHighlightWarning),
      m_shadowWarning(kDefaultShadowWarning) {
    Reset();
}

// Clears bins, statistics and the stored pixel value, but neither the warnings nor m_indexValid.
void PLRCtrlHistogram::Reset() {
    std::memset(m_bins, 0, sizeof(m_bins));
    std::memset(m_indexValue, 0, sizeof(m_indexValue));
    std::memset(m_max, 0, sizeof(m_max));
    m_maxAll = 0;
    std::memset(m_weightedSum, 0, sizeof(m_weightedSum));
    m_pixelCount = 0;
    m_pixelTotal = 0;
    std::memset(m_cumulative, 0, sizeof(m_cumulative));
    for (uint32_t c = 0; c < HISTOGRAM_CHANNEL_COUNT; ++c) {
        m_mean[c] = 0.0;
        m_deviationSum[c] = 0.0;
        m_stdDev[c] = 0.0;
    }
    std::memset(m_median, 0, sizeof(m_median));
}

void PLRCtrlHistogram::ResetHighlightWarning() {
    m_highlightWarning = kDefaultHighlightWarning;
}

void PLRCtrlHistogram::ResetShadowWarning() {
    m_shadowWarning = kDefaultShadowWarning;
}

namespace {
// A threshold above 255 or a null colour leaves the previous warning as it was. Otherwise rgb must
// supply three bytes, and the warning is switched on.
void SetWarning(HistogramWarning& warning, uint32_t threshold, const uint8_t* rgb) {
    if (threshold > 255 || rgb == nullptr)
        return;
    warning.threshold = threshold;
    warning.colour[0] = rgb[0];
    warning.colour[1] = rgb[1];
    warning.colour[2] = rgb[2];
    warning.enabled = true;
}
} // namespace

void PLRCtrlHistogram::SetHighlightWarning(uint32_t threshold, const uint8_t* rgb) {
    SetWarning(m_highlightWarning, threshold, rgb);
}

void PLRCtrlHistogram::SetShadowWarning(uint32_t threshold, const uint8_t* rgb) {
    SetWarning(m_shadowWarning, threshold, rgb);
}

void PLRCtrlHistogram::AnalyzeHistogram(const uint8_t* src, uint8_t* dst, uint64_t width, uint64_t height,
                                        uint64_t bytesPerRow, uint32_t layout) {
    // Refused input returns before Reset, so the results of the last analysis survive.
    if (src == nullptr || width == 0 || height == 0 || bytesPerRow == 0)
        return;
    Reset();
    switch (layout) {
    case 1:
        CountPixels<1>(*this, src, dst, width, height, bytesPerRow);
        break;
    case 2:
        CountPixels<2>(*this, src, dst, width, height, bytesPerRow);
        break;
    case 3:
        CountPixels<3>(*this, src, dst, width, height, bytesPerRow);
        break;
    case 4:
        CountPixels<4>(*this, src, dst, width, height, bytesPerRow);
        break;
    case 5:
        CountPixels<5>(*this, src, dst, width, height, bytesPerRow);
        break;
    case 6:
        CountPixels<6>(*this, src, dst, width, height, bytesPerRow);
        break;
    case 7:
        CountPixels<7>(*this, src, dst, width, height, bytesPerRow);
        break;
    case 8:
        CountPixels<8>(*this, src, dst, width, height, bytesPerRow);
        break;
    case 9:
        CountPixels<9>(*this, src, dst, width, height, bytesPerRow);
        break;
    // An unknown layout counts nothing, and the statistics then describe an empty histogram.
    default:
        break;
    }
    ComputeStatistics();
}

void PLRCtrlHistogram::ComputeStatistics() {
    for (uint32_t i = 0; i < kHistogramBins; ++i)
        m_bins[HISTOGRAM_RGB_LEVEL][i] =
            m_bins[HISTOGRAM_RED][i] + m_bins[HISTOGRAM_GREEN][i] + m_bins[HISTOGRAM_BLUE][i];

    m_maxAll = 0;
    for (uint32_t c = 0; c < 4; ++c) {
        m_max[c] = 0;
        // Bins 0 and 255 are left out of the peak: with 5000 pixels in bin 0 and at most 40 in any
        // bin between the ends, the peak is 40.
        for (uint32_t i = 1; i < kHistogramBins - 1; ++i)
            if (m_bins[c][i] > m_max[c])
                m_max[c] = m_bins[c][i];
        if (m_max[c] > m_maxAll)
            m_maxAll = m_max[c];
    }
    // Keeps the overall peak above zero when all inner bins are empty.
    if (m_maxAll == 0)
        m_maxAll = 1;

    m_pixelTotal = 0;
    for (uint32_t c = 0; c < HISTOGRAM_CHANNEL_COUNT; ++c) {
        m_weightedSum[c] = 0;
        for (uint32_t i = 0; i < kHistogramBins; ++i)
            m_weightedSum[c] += i * m_bins[c][i];
    }
    for (uint32_t i = 0; i < kHistogramBins; ++i)
        m_pixelTotal += m_bins[HISTOGRAM_LUMINANCE][i];
    // Without pixels the divisions below would be by zero. The count becomes 1 while the total
    // stays 0, and means, deviations and medians are left as they are.
    if (m_pixelTotal == 0) {
        m_pixelCount = 1;
        return;
    }
    const uint64_t n = m_pixelTotal;
    m_pixelCount = n;
    for (uint32_t c = 0; c < HISTOGRAM_CHANNEL_COUNT; ++c) {
        // Each pixel adds three samples to the combined channel, so 100 pixels are averaged there
        // over 300.
        const double divisor = static_cast<double>(c == HISTOGRAM_RGB_LEVEL ? 3 * n : n);
        m_mean[c] = static_cast<double>(m_weightedSum[c]) / divisor;
        double sum = 0.0;
        for (uint32_t i = 0; i < kHistogramBins; ++i) {
            const double d = static_cast<double>(i) - m_mean[c];
            sum += static_cast<double>(m_bins[c][i]) * d * d;
        }
        m_deviationSum[c] = sum;
        m_stdDev[c] = std::sqrt(sum / divisor);
        // Half the total rounded up: the bin of the middle pixel for an odd count, and for one
        // pixel its own bin.
        const uint64_t total = c == HISTOGRAM_RGB_LEVEL ? 3 * n : n;
        const uint64_t half = (total + 1) >> 1;
        m_cumulative[c] = 0;
        for (uint32_t i = 0; i < kHistogramBins; ++i) {
            m_cumulative[c] += m_bins[c][i];
            // For an even total this finds the lower of the two middle samples: 4 gives a half of
            // 2. The loop stops here, so m_cumulative keeps the count up to and including the
            // median bin, not the channel's total.
            if (m_cumulative[c] >= half) {
                m_median[c] = i;
                break;
            }
        }
    }
}

void PLRCtrlHistogram::GetPixelValue(const uint8_t* src, uint64_t width, uint64_t height,
                                     uint64_t bytesPerRow, uint64_t x, uint64_t y, uint32_t layout) {
    // A position outside the bitmap leaves the previously read value in place.
    if (src == nullptr || width == 0 || height == 0 || x >= width || y >= height)
        return;
    std::memset(m_indexValue, 0, sizeof(m_indexValue));
    // Set before the layout is checked, so an unknown layout leaves a valid reading of all zeros.
    m_indexValid = true;
    const uint32_t size = HistogramBytesPerPixel(layout);
    if (size == 0)
        return;
    const uint8_t* p = src + y * bytesPerRow + x * size;
    uint32_t r = 0;
    uint32_t g = 0;
    uint32_t b = 0;
    switch (layout) {
    case 1:
        DecodePixel<1>(p, r, g, b);
        break;
    case 2:
        DecodePixel<2>(p, r, g, b);
        break;
    case 3:
        DecodePixel<3>(p, r, g, b);
        break;
    case 4:
        DecodePixel<4>(p, r, g, b);
        break;
    case 5:
        DecodePixel<5>(p, r, g, b);
        break;
    case 6:
        DecodePixel<6>(p, r, g, b);
        break;
    case 7:
        DecodePixel<7>(p, r, g, b);
        break;
    case 8:
        DecodePixel<8>(p, r, g, b);
        break;
    // Only layout 9 arrives here, since the size check has turned away everything outside 1 to 9.
    default:
        DecodePixel<9>(p, r, g, b);
        break;
    }
    m_indexValue[HISTOGRAM_LUMINANCE] = HistogramLuminance(r, g, b);
    m_indexValue[HISTOGRAM_RED] = r;
    m_indexValue[HISTOGRAM_GREEN] = g;
    m_indexValue[HISTOGRAM_BLUE] = b;
    // For a single pixel this entry is the sum of the three components, up to 765, not a bin
    // number.
    m_indexValue[HISTOGRAM_RGB_LEVEL] = uint64_t{r} + g + b;
}
