#include "SimPipeline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "SimMemory.h"

namespace camsim {

namespace {

constexpr double kFullScale = 65535.0;

// Linear sRGB to linear Adobe RGB (both D65).
constexpr double kToAdobeRGB[3][3] = {
    {0.715146, 0.284856, 0.0},
    {0.0, 1.0, 0.0},
    {0.0, 0.041162, 0.958839},
};

// Entries of the tone curve over the linear range it covers (interpolated between).
constexpr int kToneEntries = 8192;

// Fluctuations of about this much of the full scale and less count as noise for noise reduction
// and are left alone by sharpening: a fluctuation d is noise by 1 / (1 + (d / threshold)^4).
constexpr double kNoiseThreshold = 0.012;

// The picture is made in bands of rows, each with the rows around it that the small blur needs;
// the picture-wide statistics (automatic white balance, clarity's surround) come from an overview
// of an eighth of the size.
constexpr int kBandRows = 128;
constexpr int kBlurMargin = 2;
constexpr int kOverviewReduction = 8;
constexpr double kClarityRadius = 0.015; // of the long side

constexpr uint32_t kGrainSeed = 0x2545F491u;

// Part of the sensor's range above which a channel with a white-balance multiplier below 1 rolls up
// to white (see Developer).
constexpr double kHighlightRoll = 0.8;

int BayerConversion(int cfa) {
    switch (cfa) {
    case 0:
        return cv::COLOR_BayerBG2BGR; // red top-left
    case 1:
        return cv::COLOR_BayerRG2BGR; // blue top-left
    case 2:
        return cv::COLOR_BayerGB2BGR; // green, then red
    default:
        return cv::COLOR_BayerGR2BGR; // green, then blue
    }
}

// Positions (0 .. 3, row by row) of red, blue and the two greens in a 2 x 2 cell.
struct CellLayout {
    int red = 0, blue = 0, green1 = 0, green2 = 0;
    explicit CellLayout(int cfa) {
        int greens = 0;
        for (int i = 0; i < 4; ++i) {
            const int colour = MosaicColourAt(cfa, i % 2, i / 2);
            if (colour == 0)
                red = i;
            else if (colour == 2)
                blue = i;
            else
                (greens++ == 0 ? green1 : green2) = i;
        }
    }
};

// Where each output pixel of a reduction takes its source pixels from: the source interval under
// it, with each source pixel weighted by how much of it lies inside (an area average).
struct AreaTaps {
    int stride;                 // most source pixels per output pixel
    std::vector<int> first;     // per output pixel: its first source pixel
    std::vector<int> count;     // and how many it takes
    std::vector<float> weights; // stride per output pixel

    AreaTaps(int source, int output)
        : stride(int(std::ceil(double(source) / output)) + 1), first(std::size_t(output)),
          count(std::size_t(output)), weights(std::size_t(output) * std::size_t(stride), 0.0f) {
        const double scale = double(source) / output; // at least 1
        for (int o = 0; o < output; ++o) {
            const double begin = o * scale, end = std::min(double(source), (o + 1) * scale);
            int s = std::min(int(begin), source - 1);
            first[std::size_t(o)] = s;
            int n = 0;
            for (; s < source && double(s) < end && n < stride; ++s, ++n)
                weights[std::size_t(o) * std::size_t(stride) + std::size_t(n)] =
                    float((std::min(end, s + 1.0) - std::max(begin, double(s))) / scale);
            count[std::size_t(o)] = n;
        }
    }

    const float* Weights(int o) const { return &weights[std::size_t(o) * std::size_t(stride)]; }
};

// A mosaic whose first row and column start a cell, reduced to a BGR picture of at most one pixel
// per 2 x 2 cell: each cell gives its red, blue and mean green, then cells are averaged over the
// area each output pixel covers. Cell rows are made one at a time, so that no picture of the
// cells' size is ever held.
cv::Mat FromCells(const cv::Mat& cells, int cfa, cv::Size size) {
    const CellLayout layout(cfa);
    const int cellsX = cells.cols / 2, cellsY = cells.rows / 2;
    const AreaTaps across(cellsX, size.width), down(cellsY, size.height);
    std::vector<float> cellRow(std::size_t(cellsX) * 3), column(std::size_t(cellsX) * 3);
    int madeRow = -1;
    cv::Mat out(size, CV_16UC3);
    for (int oy = 0; oy < size.height; ++oy) {
        // Down: the weighted cell rows under this output row.
        std::fill(column.begin(), column.end(), 0.0f);
        for (int k = 0; k < down.count[std::size_t(oy)]; ++k) {
            const int cy = down.first[std::size_t(oy)] + k;
            if (cy != madeRow) {
                const uint16_t* row0 = cells.ptr<uint16_t>(2 * cy);
                const uint16_t* row1 = cells.ptr<uint16_t>(2 * cy + 1);
                for (int cx = 0; cx < cellsX; ++cx) {
                    const uint16_t s[4] = {row0[2 * cx], row0[2 * cx + 1], row1[2 * cx], row1[2 * cx + 1]};
                    float* c = &cellRow[std::size_t(cx) * 3];
                    c[0] = s[layout.blue];
                    c[1] = 0.5f * (float(s[layout.green1]) + float(s[layout.green2]));
                    c[2] = s[layout.red];
                }
                madeRow = cy;
            }
            const float wy = down.Weights(oy)[k];
            for (std::size_t i = 0; i < column.size(); ++i)
                column[i] += wy * cellRow[i];
        }
        // Across.
        uint16_t* o = out.ptr<uint16_t>(oy);
        for (int ox = 0; ox < size.width; ++ox, o += 3) {
            const float* w = across.Weights(ox);
            const float* c = &column[std::size_t(across.first[std::size_t(ox)]) * 3];
            float b = 0, g = 0, r = 0;
            for (int t = 0; t < across.count[std::size_t(ox)]; ++t, c += 3) {
                b += w[t] * c[0];
                g += w[t] * c[1];
                r += w[t] * c[2];
            }
            o[0] = uint16_t(std::clamp(b + 0.5f, 0.0f, 65535.0f));
            o[1] = uint16_t(std::clamp(g + 0.5f, 0.0f, 65535.0f));
            o[2] = uint16_t(std::clamp(r + 0.5f, 0.0f, 65535.0f));
        }
    }
    return out;
}

cv::Mat Resized(const cv::Mat& picture, cv::Size size) {
    if (picture.size() == size)
        return picture;
    const bool smaller = size.width <= picture.cols && size.height <= picture.rows;
    const bool larger = size.width >= picture.cols && size.height >= picture.rows;
    cv::Mat out;
    cv::resize(picture, out, size, 0, 0,
               smaller  ? cv::INTER_AREA
               : larger ? cv::INTER_CUBIC
                        : cv::INTER_LINEAR);
    return out;
}

// The linear picture (BGR, in the source's scale) of the framed area at the delivered size, handed
// out in bands. A mosaic whose framed cells have the delivered size is demosaiced band by band;
// anything else is made whole first.
class LinearRows {
public:
    LinearRows(const SourcePicture& source, const cv::Rect& area, cv::Size size) : m_cfa(source.cfa) {
        if (!source.IsMosaic()) {
            const cv::Mat framed = source.data(area);
            m_whole = framed.size() == size ? framed : Resized(framed, size);
            return;
        }
        // Whole cells only, so that the colour arrangement keeps its phase.
        const int frameWidth = source.data.cols & ~1;
        const int frameHeight = source.data.rows & ~1;
        const int x0 = std::max(0, std::min(area.x & ~1, frameWidth - 2));
        const int y0 = std::max(0, std::min(area.y & ~1, frameHeight - 2));
        const int x1 = std::max(x0 + 2, std::min((area.x + area.width + 1) & ~1, frameWidth));
        const int y1 = std::max(y0 + 2, std::min((area.y + area.height + 1) & ~1, frameHeight));
        m_cells = source.data(cv::Rect(x0, y0, x1 - x0, y1 - y0));
        if (m_cells.size() == size)
            return;
        if (size.width * 2 <= m_cells.cols && size.height * 2 <= m_cells.rows) {
            m_whole = FromCells(m_cells, m_cfa, size);
        } else {
            cv::Mat rgb;
            cv::cvtColor(m_cells, rgb, BayerConversion(m_cfa));
            m_whole = Resized(rgb, size);
        }
    }

    void Rows(int y0, int y1, cv::Mat& band) {
        if (!m_whole.empty()) {
            m_whole.rowRange(y0, y1).copyTo(band);
            return;
        }
        // The demosaic looks one row beyond the band on either side.
        const int m0 = std::max(0, (y0 - 2) & ~1);
        const int m1 = std::min(m_cells.rows, (y1 + 3) & ~1);
        cv::cvtColor(m_cells.rowRange(m0, m1), m_demosaiced, BayerConversion(m_cfa));
        m_demosaiced.rowRange(y0 - m0, y1 - m0).copyTo(band);
    }

    cv::Mat Overview(cv::Size size) const {
        if (m_whole.empty())
            return FromCells(m_cells, m_cfa, size);
        const cv::Mat small = Resized(m_whole, size);
        return small.data == m_whole.data ? small.clone() : small;
    }

private:
    int m_cfa;
    cv::Mat m_cells;      // the framed mosaic, when demosaiced band by band
    cv::Mat m_whole;      // the whole linear picture otherwise
    cv::Mat m_demosaiced; // scratch
};

// Grey world over a linear picture: channel means of the pixels that are neither clipped nor
// black, each pixel weighted by its brightness to the fourth power when whites matter most.
bool GreyWorld(const cv::Mat& linear, const SourcePicture& source, bool whitePriority,
               std::array<double, 3>& m) {
    const double range = source.white - source.black;
    if (range <= 0)
        return false;
    double sum[3] = {0, 0, 0}; // B, G, R
    for (int y = 0; y < linear.rows; ++y) {
        const uint16_t* p = linear.ptr<uint16_t>(y);
        for (int x = 0; x < linear.cols; ++x) {
            double v[3];
            for (int c = 0; c < 3; ++c)
                v[c] = (p[3 * x + c] - source.black) / range;
            const double top = std::max({v[0], v[1], v[2]});
            const double bottom = std::min({v[0], v[1], v[2]});
            if (top >= 0.95 || bottom <= 0.01)
                continue;
            const double weight = whitePriority ? top * top * top * top : 1.0;
            for (int c = 0; c < 3; ++c)
                sum[c] += v[c] * weight;
        }
    }
    if (sum[0] <= 0 || sum[1] <= 0 || sum[2] <= 0)
        return false;
    m = {sum[1] / sum[2], 1.0, sum[1] / sum[0]};
    return true;
}

struct ToneCurve {
    std::vector<float> table; // encoded value over [0, top] of linear light
    float scale = 0;          // entries per unit of linear light

    float operator()(float x) const {
        const float at = std::max(0.0f, x) * scale;
        if (!(at < float(kToneEntries - 1)))
            return table[kToneEntries - 1];
        const int i = int(at);
        const float f = at - float(i);
        return table[std::size_t(i)] + f * (table[std::size_t(i) + 1] - table[std::size_t(i)]);
    }
};

double Encode(double x, ColourSpace space) {
    if (space == ColourSpace::AdobeRGB)
        return std::pow(x, 256.0 / 563.0);
    return x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
}

// Linear light (1 = white) to the encoded, toned value: the highlight shoulder, the colour
// space's encoding, then the style's contrast, highlight and shadow tone and the lifts.
ToneCurve ToneCurveOf(const DevelopEffects& e) {
    ToneCurve curve;
    const double top = e.rangeExpansion;
    const double knee = top > 1 ? 0.5 : 1.0;
    const double bend = top > 1 ? ((top - knee) / (1 - knee) - 1) / (top - knee) : 0.0;
    curve.table.resize(kToneEntries);
    curve.scale = float((kToneEntries - 1) / top);
    for (int i = 0; i < kToneEntries; ++i) {
        const double x = top * i / (kToneEntries - 1);
        const double s = x <= knee ? x : std::min(1.0, knee + (x - knee) / (1 + (x - knee) * bend));
        double y = Encode(std::min(s, 1.0), e.colourSpace);
        // Bumps of height 1 at three quarters and at a quarter of the scale.
        const double highlights = 256.0 / 27 * y * y * y * (1 - y);
        const double shadows = 256.0 / 27 * y * (1 - y) * (1 - y) * (1 - y);
        y += e.style.contrast * (y * y * (3 - 2 * y) - y);
        y += 0.035 * e.highlightTone * highlights;
        y -= 0.035 * e.shadowTone * shadows;
        y += e.shadowLift * shadows;
        y = e.style.blackLift + (1 - e.style.blackLift) * y;
        curve.table[std::size_t(i)] = float(std::clamp(y, 0.0, 1.0));
    }
    return curve;
}

uint16_t ToSample(float v) {
    return uint16_t(std::clamp(v, 0.0f, 1.0f) * float(kFullScale) + 0.5f);
}

uint16_t Clamped(float v) {
    return uint16_t(std::clamp(v + 0.5f, 0.0f, float(kFullScale)));
}

float LumaOf(const uint16_t* p) {
    return (0.0722f * p[0] + 0.7152f * p[1] + 0.2126f * p[2]) / 65535.0f;
}

// How much a pixel (encoded R, G, B in 0 .. 1) looks like skin: warm hues between red and yellow,
// moderately saturated, not dark.
float SkinLikeness(float r, float g, float b) {
    if (!(r > g && g > b) || r < 0.2f)
        return 0;
    const float chroma = r - b;
    const float hue = (g - b) / chroma; // 0 red .. 1 yellow
    const float hueWeight = std::max(0.0f, 1 - std::abs(hue - 0.45f) / 0.3f);
    const float chromaWeight =
        std::clamp((chroma - 0.05f) * 10, 0.0f, 1.0f) * std::clamp((0.7f - chroma) * 5, 0.0f, 1.0f);
    return hueWeight * chromaWeight;
}

uint32_t Hash(uint32_t x, uint32_t y) {
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ kGrainSeed;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

float NoiseAt(uint32_t x, uint32_t y) {
    return float(Hash(x, y) >> 8) / float(1u << 23) - 1.0f;
}

// Everything a development works with, prepared once per picture.
class Developer {
public:
    Developer(const SourcePicture& source, const DevelopEffects& e, const std::array<double, 3>& multipliers)
        : m_e(e), m_curve(ToneCurveOf(e)) {
        // Each channel's sample straight to linear light: black level, white balance, clipping at
        // the sensor's white, exposure. Samples above white (none come from the sensor) are white.
        // A channel that the balance lowers still reaches white where the sensor clipped: above
        // kHighlightRoll of the sensor's range it runs up to 1, so that clipped highlights stay
        // white instead of taking the colour of the other channels.
        const double range = std::max(1.0, source.white - source.black);
        m_top = uint16_t(std::clamp(source.white, 1.0, 65535.0));
        for (int c = 0; c < 3; ++c) { // B, G, R
            const double m = multipliers[std::size_t(2 - c)];
            m_linear[c].resize(std::size_t(m_top) + 1);
            for (std::size_t v = 0; v < m_linear[c].size(); ++v) {
                const double x = std::clamp((double(v) - source.black) / range, 0.0, 1.0);
                double light = x * m;
                if (m < 1 && x > kHighlightRoll)
                    light = kHighlightRoll * m +
                            (x - kHighlightRoll) * (1 - kHighlightRoll * m) / (1 - kHighlightRoll);
                m_linear[c][v] = float(std::min(light, 1.0) * e.exposureGain);
            }
        }
        m_adobe = e.colourSpace == ColourSpace::AdobeRGB;
        // Without a change of primaries the whole tone path of a channel is one table.
        if (!m_adobe)
            for (int c = 0; c < 3; ++c) {
                m_encoded[c].resize(m_linear[c].size());
                for (std::size_t v = 0; v < m_encoded[c].size(); ++v)
                    m_encoded[c][v] = ToSample(m_curve(m_linear[c][v]));
            }
        for (int c = 0; c < 3; ++c)
            m_monoWeights[c] = float(e.style.monoWeights[std::size_t(c)]);
        // Monochrome toning in the mid-tones: warm (+) is red and a little green up, blue down;
        // the red-green axis moves red against green.
        m_warmCool = float(0.004 * e.monoWarmCool);
        m_redGreen = float(0.004 * e.monoRedGreen);
        m_saturation = float(e.style.saturation * e.saturation);
        m_plainColour = !e.style.monochrome && m_saturation == 1.0f && e.style.warmth == 0 &&
                        e.colourDepth == 0 && e.blueDepth == 0;

        m_hasDetail =
            e.sharpening != 0 || e.noiseReduction != 0 || e.skinSmoothing > 0 || e.skinBrightening > 0;
    }

    // White balance, exposure, colour space, tone curve, style and colour, in place: linear BGR
    // in the source's scale in, encoded BGR out.
    void ColourAndTone(cv::Mat& band) const {
        for (int y = 0; y < band.rows; ++y) {
            uint16_t* p = band.ptr<uint16_t>(y);
            for (int x = 0; x < band.cols; ++x, p += 3) {
                const std::size_t ib = std::min(p[0], m_top), ig = std::min(p[1], m_top),
                                  ir = std::min(p[2], m_top);
                if (!m_adobe && m_plainColour) {
                    p[0] = m_encoded[0][ib];
                    p[1] = m_encoded[1][ig];
                    p[2] = m_encoded[2][ir];
                    continue;
                }
                float r, g, b;
                if (m_adobe) {
                    const float lb = m_linear[0][ib], lg = m_linear[1][ig], lr = m_linear[2][ir];
                    r = m_curve(float(kToAdobeRGB[0][0]) * lr + float(kToAdobeRGB[0][1]) * lg);
                    g = m_curve(lg);
                    b = m_curve(float(kToAdobeRGB[2][1]) * lg + float(kToAdobeRGB[2][2]) * lb);
                } else {
                    b = m_encoded[0][ib] / 65535.0f;
                    g = m_encoded[1][ig] / 65535.0f;
                    r = m_encoded[2][ir] / 65535.0f;
                }
                Style(r, g, b);
                p[0] = ToSample(b);
                p[1] = ToSample(g);
                p[2] = ToSample(r);
            }
        }
    }

    // Noise reduction, sharpening and skin smoothing on the rows [first, last) of the band around a
    // small binomial blur (5 x 5, close to a Gaussian of radius 1): fluctuations below the noise
    // threshold are pulled towards the blur, larger ones (edges) pushed away from it. The band
    // must hold two rows beyond those, or end where the picture ends (mirrored there).
    void Detail(cv::Mat& band, int first, int last, cv::Mat& across) const {
        if (!m_hasDetail)
            return;
        const int width = band.cols;
        const int samples = width * 3;
        // Across each row; the ends mirror.
        across.create(band.size(), CV_16UC3);
        const auto column = [width](int x) {
            return std::clamp(x < 0 ? -x - 1 : x >= width ? 2 * width - x - 1 : x, 0, width - 1);
        };
        for (int y = 0; y < band.rows; ++y) {
            const uint16_t* p = band.ptr<uint16_t>(y);
            uint16_t* o = across.ptr<uint16_t>(y);
            for (int i = 6; i < samples - 6; ++i)
                o[i] = uint16_t(
                    (uint32_t(p[i - 6]) + 4u * p[i - 3] + 6u * p[i] + 4u * p[i + 3] + p[i + 6] + 8) >> 4);
            for (int x : {0, 1, width - 2, width - 1}) {
                if (x < 0 || x >= width)
                    continue;
                for (int c = 0; c < 3; ++c) {
                    const auto at = [&](int dx) { return uint32_t(p[3 * column(x + dx) + c]); };
                    o[3 * x + c] = uint16_t((at(-2) + 4 * at(-1) + 6 * at(0) + 4 * at(1) + at(2) + 8) >> 4);
                }
            }
        }
        const float sharpening = float(m_e.sharpening);
        const float pull = float(m_e.sharpening + m_e.noiseReduction);
        const float inverse = float(1 / (kNoiseThreshold * kFullScale));
        const int rows = band.rows;
        const auto row = [rows](int y) {
            return std::clamp(y < 0 ? -y - 1 : y >= rows ? 2 * rows - y - 1 : y, 0, rows - 1);
        };
        for (int y = first; y < last; ++y) {
            const uint16_t* a0 = across.ptr<uint16_t>(row(y - 2));
            const uint16_t* a1 = across.ptr<uint16_t>(row(y - 1));
            const uint16_t* a2 = across.ptr<uint16_t>(y);
            const uint16_t* a3 = across.ptr<uint16_t>(row(y + 1));
            const uint16_t* a4 = across.ptr<uint16_t>(row(y + 2));
            uint16_t* p = band.ptr<uint16_t>(y);
            for (int i = 0; i < samples; ++i) {
                const float blurred =
                    float((uint32_t(a0[i]) + 4u * a1[i] + 6u * a2[i] + 4u * a3[i] + a4[i] + 8) >> 4);
                const float d = float(p[i]) - blurred;
                const float q = d * inverse;
                const float q2 = q * q;
                const float noise = 1.0f / (1.0f + q2 * q2);
                p[i] = Clamped(float(p[i]) + d * (sharpening - pull * noise));
            }
            if (m_e.skinSmoothing > 0 || m_e.skinBrightening > 0)
                SmoothSkin(p, a0, a1, a2, a3, a4, width);
        }
    }

    // Film grain at picture row y0 on: the same noise on all three channels, strongest in the
    // mid-tones; large grain is noise of half the resolution, interpolated.
    void Grain(cv::Mat& rows, int y0) const {
        if (m_e.grainAmount <= 0)
            return;
        const float amplitude = float(m_e.grainAmount * kFullScale);
        for (int r = 0; r < rows.rows; ++r) {
            const int y = y0 + r;
            uint16_t* p = rows.ptr<uint16_t>(r);
            for (int x = 0; x < rows.cols; ++x, p += 3) {
                float n;
                if (m_e.grainLarge) {
                    const uint32_t gx = uint32_t(x) / 2, gy = uint32_t(y) / 2;
                    const float fx = float(x & 1) * 0.5f, fy = float(y & 1) * 0.5f;
                    const float top = NoiseAt(gx, gy) + fx * (NoiseAt(gx + 1, gy) - NoiseAt(gx, gy));
                    const float bottom =
                        NoiseAt(gx, gy + 1) + fx * (NoiseAt(gx + 1, gy + 1) - NoiseAt(gx, gy + 1));
                    n = top + fy * (bottom - top);
                } else {
                    n = NoiseAt(uint32_t(x), uint32_t(y));
                }
                const float luma = LumaOf(p);
                const float delta = amplitude * (0.3f + 2.8f * luma * (1 - luma)) * n;
                for (int c = 0; c < 3; ++c)
                    p[c] = Clamped(float(p[c]) + delta);
            }
        }
    }

    const DevelopEffects& Effects() const { return m_e; }

private:
    // Skin tones of a finished row lose their fine detail (towards the blur of the rows around)
    // and brighten.
    void SmoothSkin(uint16_t* p, const uint16_t* a0, const uint16_t* a1, const uint16_t* a2,
                    const uint16_t* a3, const uint16_t* a4, int width) const {
        const float smoothing = float(std::min(m_e.skinSmoothing, 1.0));
        const float brightening = float(m_e.skinBrightening * kFullScale);
        for (int i = 0; i < width * 3; i += 3) {
            float blurred[3];
            for (int c = 0; c < 3; ++c)
                blurred[c] = float((uint32_t(a0[i + c]) + 4u * a1[i + c] + 6u * a2[i + c] + 4u * a3[i + c] +
                                    a4[i + c] + 8) >>
                                   4);
            // Judged on the surroundings, so that noise does not decide what is skin.
            const float weight =
                SkinLikeness(blurred[2] / 65535.0f, blurred[1] / 65535.0f, blurred[0] / 65535.0f);
            if (weight <= 0)
                continue;
            for (int c = 0; c < 3; ++c)
                p[i + c] = Clamped(float(p[i + c]) +
                                   weight * (brightening - smoothing * (float(p[i + c]) - blurred[c])));
        }
    }

    // The style and colour settings on encoded R, G, B.
    void Style(float& r, float& g, float& b) const {
        if (m_e.style.monochrome) {
            const float v = m_monoWeights[0] * r + m_monoWeights[1] * g + m_monoWeights[2] * b;
            r = g = b = v;
            if (m_warmCool != 0 || m_redGreen != 0) {
                const float mid = 4 * v * (1 - v);
                r = v + mid * (m_warmCool + m_redGreen);
                g = v + mid * (0.2f * m_warmCool - m_redGreen);
                b = v - mid * m_warmCool;
            }
            return;
        }
        const float luma = 0.2126f * r + 0.7152f * g + 0.0722f * b;
        r = luma + m_saturation * (r - luma);
        g = luma + m_saturation * (g - luma);
        b = luma + m_saturation * (b - luma);
        if (m_e.style.warmth != 0) {
            const float mid = 4 * luma * (1 - luma);
            r += float(m_e.style.warmth) * mid;
            b -= float(m_e.style.warmth) * mid;
        }
        if (m_e.colourDepth != 0 || m_e.blueDepth != 0) {
            const float chroma = std::max({r, g, b}) - std::min({r, g, b});
            const float blueness = std::clamp((b - std::max(r, g)) * 4, 0.0f, 1.0f);
            const float f = 1 - chroma * float(m_e.colourDepth + m_e.blueDepth * blueness);
            r *= f, g *= f, b *= f;
        }
    }

    const DevelopEffects& m_e;
    ToneCurve m_curve;
    uint16_t m_top = 65535;             // the largest sample the tables take
    std::vector<float> m_linear[3];     // B, G, R: sample to linear light
    std::vector<uint16_t> m_encoded[3]; // B, G, R: sample to the encoded, toned value (sRGB)
    bool m_adobe = false;
    bool m_plainColour = false; // no style or colour work after the tone curve
    float m_monoWeights[3] = {};
    float m_warmCool = 0;
    float m_redGreen = 0;
    float m_saturation = 1;
    bool m_hasDetail = false;
};

// Local contrast: the luminance against its surroundings, a wide blur of the overview, strongest
// in the mid-tones.
class Clarity {
public:
    Clarity(const Developer& developer, const cv::Mat& overview, cv::Size size)
        : m_amount(float(developer.Effects().clarity)) {
        if (m_amount == 0)
            return;
        cv::Mat toned = overview.clone();
        developer.ColourAndTone(toned);
        cv::Mat luma(toned.size(), CV_32FC1);
        for (int y = 0; y < toned.rows; ++y)
            for (int x = 0; x < toned.cols; ++x)
                luma.at<float>(y, x) = LumaOf(toned.ptr<uint16_t>(y) + 3 * x);
        const double reduction = double(size.width) / overview.cols;
        const double sigma = std::max(1.0, kClarityRadius * std::max(size.width, size.height) / reduction);
        cv::GaussianBlur(luma, m_surround, cv::Size(0, 0), sigma, sigma, cv::BORDER_REFLECT);
        m_fy = double(m_surround.rows) / size.height;
        const double fx = double(m_surround.cols) / size.width;
        m_x0.resize(std::size_t(size.width));
        m_wx.resize(std::size_t(size.width));
        for (int x = 0; x < size.width; ++x) {
            const double sx = std::clamp((x + 0.5) * fx - 0.5, 0.0, double(m_surround.cols - 1));
            m_x0[std::size_t(x)] = std::min(int(sx), m_surround.cols - 1);
            m_wx[std::size_t(x)] = float(sx - m_x0[std::size_t(x)]);
        }
    }

    // The rows of the picture from row y0 on.
    void Apply(cv::Mat& rows, int y0) const {
        if (m_amount == 0)
            return;
        const int last = m_surround.cols - 1;
        for (int r = 0; r < rows.rows; ++r) {
            const double sy = std::clamp((y0 + r + 0.5) * m_fy - 0.5, 0.0, double(m_surround.rows - 1));
            const int sy0 = std::min(int(sy), m_surround.rows - 1);
            const int sy1 = std::min(sy0 + 1, m_surround.rows - 1);
            const float wy = float(sy - sy0);
            const float* s0 = m_surround.ptr<float>(sy0);
            const float* s1 = m_surround.ptr<float>(sy1);
            uint16_t* p = rows.ptr<uint16_t>(r);
            for (int x = 0; x < rows.cols; ++x, p += 3) {
                const int a = m_x0[std::size_t(x)];
                const int b = std::min(a + 1, last);
                const float w = m_wx[std::size_t(x)];
                const float top = s0[a] + w * (s0[b] - s0[a]);
                const float bottom = s1[a] + w * (s1[b] - s1[a]);
                const float around = top + wy * (bottom - top);
                const float luma = LumaOf(p);
                const float delta = m_amount * 4 * luma * (1 - luma) * (luma - around) * float(kFullScale);
                for (int c = 0; c < 3; ++c)
                    p[c] = Clamped(float(p[c]) + delta);
            }
        }
    }

private:
    float m_amount;
    cv::Mat m_surround;
    double m_fy = 0;
    std::vector<int> m_x0;
    std::vector<float> m_wx;
};

// Finished rows into the delivered picture: 16 bits as they are, 8 bits rounded.
void Store(const cv::Mat& rows, cv::Mat out) {
    if (out.depth() == CV_16U) {
        rows.copyTo(out);
        return;
    }
    for (int y = 0; y < rows.rows; ++y) {
        const uint16_t* p = rows.ptr<uint16_t>(y);
        uint8_t* o = out.ptr<uint8_t>(y);
        // The rounded p * 255 / 65535, without a division.
        for (int i = 0; i < rows.cols * 3; ++i)
            o[i] = uint8_t((uint32_t(p[i]) + 128) * 65281u >> 24);
    }
}

} // namespace

int MosaicColourAt(int cfa, int x, int y) {
    static constexpr int kCells[4][4] = {{0, 1, 1, 2}, {2, 1, 1, 0}, {1, 0, 2, 1}, {1, 2, 0, 1}};
    return kCells[std::clamp(cfa, 0, 3)][(y % 2) * 2 + x % 2];
}

std::array<double, 3> WhiteBalanceOf(const WhiteBalanceEffect& effect, const SourcePicture& source,
                                     const cv::Mat& linear) {
    std::array<double, 3> m = source.asShot;
    switch (effect.mode) {
    case WhiteBalanceMode::AsShot:
        break;
    case WhiteBalanceMode::Kelvin: {
        // The file's own balance stands for daylight.
        const cv::Vec3d daylight = LightColourOf(5300);
        const cv::Vec3d light = LightColourOf(effect.kelvin);
        for (int c = 0; c < 3; ++c)
            m[std::size_t(c)] = source.asShot[std::size_t(c)] * daylight[c] / light[c];
        break;
    }
    case WhiteBalanceMode::Auto:
    case WhiteBalanceMode::AutoWhite:
    case WhiteBalanceMode::AutoAmbience: {
        std::array<double, 3> automatic;
        if (GreyWorld(linear, source, effect.mode == WhiteBalanceMode::AutoWhite, automatic)) {
            m = automatic;
            if (effect.mode == WhiteBalanceMode::AutoAmbience)
                for (std::size_t c = 0; c < 3; ++c)
                    m[c] = std::sqrt(automatic[c] * source.asShot[c]);
        }
        break;
    }
    }
    m[0] *= effect.redGain * effect.redShift;
    m[1] *= effect.greenGain;
    m[2] *= effect.blueShift;
    const double green = m[1];
    for (double& v : m)
        v /= green;
    return m;
}

cv::Mat DevelopPicture(const SourcePicture& source, const DevelopEffects& effects, cv::Size fitWithin,
                       int depth) {
    const cv::Size frame = source.data.size();
    const cv::Rect area = ImageAreaOf(effects.imageSize, frame, effects.teleConverter);
    cv::Size size = ImageSizeOf(effects.imageSize, frame);
    if (fitWithin.width > 0 && fitWithin.height > 0) {
        const double scale =
            std::min({1.0, double(fitWithin.width) / size.width, double(fitWithin.height) / size.height});
        size = {std::max(1, int(std::lround(size.width * scale))),
                std::max(1, int(std::lround(size.height * scale)))};
    }
    LinearRows linear(source, area, size);

    int reduction = kOverviewReduction;
    while (reduction > 1 && (size.width / reduction < 4 || size.height / reduction < 4))
        reduction /= 2;
    const cv::Mat overview =
        linear.Overview(cv::Size(std::max(1, size.width / reduction), std::max(1, size.height / reduction)));
    const Developer developer(source, effects, WhiteBalanceOf(effects.whiteBalance, source, overview));
    const Clarity clarity(developer, overview, size);

    cv::Mat out = LargeMat(size, depth == CV_16U ? CV_16UC3 : CV_8UC3);
    cv::Mat band, across;
    for (int y0 = 0; y0 < size.height; y0 += kBandRows) {
        const int y1 = std::min(size.height, y0 + kBandRows);
        const int e0 = std::max(0, y0 - kBlurMargin);
        const int e1 = std::min(size.height, y1 + kBlurMargin);
        linear.Rows(e0, e1, band);
        developer.ColourAndTone(band);
        developer.Detail(band, y0 - e0, y1 - e0, across);
        cv::Mat rows = band.rowRange(y0 - e0, y1 - e0);
        clarity.Apply(rows, y0);
        developer.Grain(rows, y0);
        Store(rows, out.rowRange(y0, y1));
    }
    return out;
}

} // namespace camsim
