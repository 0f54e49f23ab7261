/*
 * Turns bands of YCbCr samples into RGB, DIB or pixmap rows, with either computed or table-driven
 * colour math. A factory picks the math from the coefficients; setup then loads it and checks the
 * band against the target image, and the line functions write at the current row and advance it.
 * Centered sampling repeats a chroma sample over its pixels, while cosited sampling interpolates
 * between neighbours. Because cosited rows may need chroma from the next band, the last row of a
 * band can be held in a cache, so bands must arrive in order.
 */
#include "YCC2RGB.h"

#include "JPEGSIMD.h"
#include "MAKETBL.h"

#include <cstring>
#include <type_traits>

namespace {

// Means of chroma samples, rounded to nearest with ties to even.
inline int mean2(int a, int b) {
    // The added bit is the parity of the truncated mean, so only a tie above an odd value goes up:
    // a sum of 5 gives 2, and a sum of 7 gives 4.
    const int s = a + b;
    return (s + ((s >> 1) & 1)) >> 1;
}

// Takes the sum of four samples, not the samples themselves. A sum of 6 (1.5) gives (6 + 3) >> 2 =
// 2, and a sum of 10 (2.5) gives (10 + 1) >> 2 = 2.
inline int mean4(int s) {
    return (s + ((s >> 1) & 3)) >> 2;
}

int clampSample(int v) {
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// The decoding tables as offsets: red is Y plus red[Cr], blue Y plus blue[Cb], green Y plus 135 minus
// the green share, each clamped; `valid` once every table entry has been found to agree.
struct TableOffsets {
    short red[256];
    short blue[256];
    bool valid = false;
};

// Built on the first call and kept for the life of the program, so the tables must be in place
// before then. On an early return `valid` stays false and vectorRows keeps to the per-pixel path.
const TableOffsets& tableOffsets() {
    static const TableOffsets offsets = [] {
        TableOffsets o;
        const unsigned char* red = TR_RGB_TABLE;
        const unsigned char* blue = TB_RGB_TABLE;
        const unsigned char* green = TG_RGB_TABLE;
        if (!red || !blue || !green || !TRB_RGB_TABLE)
            return o;
        // The offset from a luma row where the entry is not clamped.
        auto offsetOf = [](const unsigned char* table, int c) {
            // A clamped entry hides the true offset, so three luma rows are tried. An offset of
            // 150 saturates at luma 128 but shows as 150 at luma 0; an offset of -150 shows only
            // at luma 255, as 105.
            for (int y : {128, 0, 255}) {
                const int v = table[y * 256 + c];
                if (v > 0 && v < 255)
                    return v - y;
            }
            // No unclamped entry was found. Zero is just a candidate here, as the full comparison
            // below decides whether it holds.
            return 0;
        };
        for (int c = 0; c < 256; ++c) {
            o.red[c] = static_cast<short>(offsetOf(red, c));
            o.blue[c] = static_cast<short>(offsetOf(blue, c));
        }
        // Red and blue tables are indexed by luma first and chroma second. Each of the 65536
        // entries must match, because the vector path replaces the lookups and has to give
        // identical pixels.
        for (int y = 0; y < 256; ++y)
            for (int c = 0; c < 256; ++c)
                if (red[y * 256 + c] != clampSample(y + o.red[c]) ||
                    blue[y * 256 + c] != clampSample(y + o.blue[c]))
                    return o;
        // The green table is indexed the other way round, by green share and then luma, with
        // shares from 0 to 269. A share of 135 leaves luma unchanged.
        for (int k = 0; k < 270; ++k)
            for (int y = 0; y < 256; ++y)
                if (green[k * 256 + y] != clampSample(y + 135 - k))
                    return o;
        o.valid = true;
        return o;
    }();
    return offsets;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Per-pixel math

Image_CalcDecodeMath::Image_CalcDecodeMath() {
    setGreen(greenFactor);
}

// Must run whenever greenFactor changes, since the reciprocal is derived from it. The factor has
// to be at least 1, as it is the divisor here. For 65536 the reciprocal is 2^24, and (n * 2^24) >>
// 40 equals n >> 16.
void Image_CalcDecodeMath::setGreen(int factor) {
    // m = ceil(2^40 / factor) gives floor(n / factor) = (n * m) >> 40 for every 0 <= n < 2^24 and
    // 1 <= factor <= 2^16 (Granlund and Montgomery, with 2^16 >= factor); n * m stays below 2^64.
    greenReciprocal = ((uint64_t(1) << kGreenShift) + uint64_t(factor) - 1) / uint64_t(factor);
}

// Takes the coefficients from the band, so they may differ from one band to the next. The
// denominators are checked before any conversion to fixed point, and on failure the earlier
// factors stay in force.
short Image_CalcDecodeMath::load(const Image_YCC* ycc) {
    if (Image_YCC::checkCoefficients(ycc->coefficients) != 0)
        return LibExif::kZeroDenominator;
    redFactor = ycc->coefficients[0].fixed();
    greenFactor = ycc->coefficients[1].fixed();
    blueFactor = ycc->coefficients[2].fixed();
    setGreen(greenFactor);
    return LibExif::kOK;
}

// The tables serve just the default coefficients, so all three must compare equal to them. Null
// coefficients or a missing table also give 0, which sends makeDecoder to the computed math.
int Image_TableDecodeMath::isAvail(const Image_Rational* coefficients) {
    if (!coefficients || !TR_RGB_TABLE || !TG_RGB_TABLE || !TB_RGB_TABLE || !TRB_RGB_TABLE)
        return 0;
    for (int i = 0; i < 3; ++i)
        if (!(coefficients[i] == Image_DefaultCoefficients[i]))
            return 0;
    return 1;
}

// The band is ignored: its coefficients are neither read nor compared, so the choice of table math
// rests on the earlier isAvail test.
short Image_TableDecodeMath::load(const Image_YCC*) {
    red = TR_RGB_TABLE;
    green = TG_RGB_TABLE;
    blue = TB_RGB_TABLE;
    greenShare = TRB_RGB_TABLE;
    return red && green && blue && greenShare ? LibExif::kOK : LibExif::kWrongState;
}

// ---------------------------------------------------------------------------------------------------------
// Direction base

template <class Layout> Image_DecodingConverter<Layout>::~Image_DecodingConverter() {
    // The luma and both chroma rows share this one allocation, so cacheCb and cacheCr must not be
    // deleted separately.
    delete[] cacheLuma;
}

template <class Layout> short Image_DecodingConverter<Layout>::cache() {
    // Rounds up when chroma is halved horizontally, so an odd last column keeps its sample: 5
    // pixels need (5 + 1) >> 1 = 3 samples.
    const int chroma = (width + hShift) >> hShift;
    if (!cacheLuma) {
        cacheLuma = new unsigned char[static_cast<size_t>(width) + 2 * static_cast<size_t>(chroma)];
        cacheCb = cacheLuma + width;
        cacheCr = cacheCb + chroma;
    }
    // Copies the row at the current positions, so the caller must have moved lumaPos to the row to
    // hold while cbPos and crPos still point at the chroma row above it.
    std::memcpy(cacheLuma, lumaPos, width);
    std::memcpy(cacheCb, cbPos, chroma);
    std::memcpy(cacheCr, crPos, chroma);
    rowCached = true;
    return LibExif::kOK;
}

template <class Layout>
short Image_DecodingConverter<Layout>::setup(const Image_YCC* band, int x, int y, int& lines) {
    if (!this->rgbImage)
        return LibExif::kWrongState;
    if (band && cacheLuma && (band->hFactor - 1 != hShift || band->vFactor - 1 != vShift)) {
        // A band of other sampling cannot continue the held row: convert it alone. The allocation was
        // sized for the old sampling, so it goes too.
        if (rowCached) {
            // hShift still describes the held row here. With no chroma row below to average with,
            // the row uses its own chroma alone, and the line function moves `row` past it before
            // the space check.
            if (hShift == 0)
                convertLine(cacheLuma, cacheCb, cacheCr);
            else
                cositedSingleLine(cacheLuma, cacheCb, cacheCr);
        }
        delete[] cacheLuma;
        cacheLuma = cacheCb = cacheCr = nullptr;
        rowCached = false;
    }
    // The held row takes one extra row of the target. With row 10, 6 lines and a held row, 17 rows
    // are needed, so a height of 16 is refused. The 64-bit sum cannot overflow.
    const short result = Image_ColorConverter::setup(band, x, y, lines);
    // An image named by moveTo may be a band's size: the held row and the band's must fit below row.
    if (result == 0 && int64_t(this->row) + lines + (rowCached ? 1 : 0) > this->rgbImage->height)
        return LibExif::kInvalidRequest;
    return result;
}

// With vertical subsampling, even rows of a band lie on a chroma row and odd rows lie between two.
// `single` handles the first kind, and `between` the second, given the chroma above while cbPos
// and crPos already point at the chroma below. An empty band returns early and leaves a held row
// waiting.
template <class Layout> void Image_DecodingConverter<Layout>::cosited(int lines) {
    if (lines == 0)
        return;
    const int W = ycc->width, C = ycc->chromaWidth;
    // Without vertical subsampling each luma row has its own chroma row, so nothing is
    // interpolated downwards and no row is ever held.
    if (vShift == 0) {
        for (int i = 0; i < lines; ++i) {
            if (hShift == 1)
                cositedSingleLine(lumaPos, cbPos, crPos);
            else
                convertLine(lumaPos, cbPos, crPos);
            lumaPos += W;
            cbPos += C;
            crPos += C;
        }
        return;
    }
    auto single = [&](const unsigned char* y, const unsigned char* cb, const unsigned char* cr) {
        if (hShift == 1)
            cositedSingleLine(y, cb, cr);
        else
            convertLine(y, cb, cr);
    };
    auto between = [&](const unsigned char* y, const unsigned char* cbAbove, const unsigned char* crAbove) {
        if (hShift == 1)
            cositedSquareLine(y, cbAbove, crAbove);
        else
            cositedMultiLine(y, cbAbove, crAbove);
    };
    if (rowCached) {
        // The previous band's odd last row, with the chroma between its row and this band's first.
        between(cacheLuma, cacheCb, cacheCr);
        rowCached = false;
    }
    // Stops short of the last chroma row, which has no successor in this band. Five lines make two
    // pairs and a final single; six make two pairs, a single, and one more row treated below.
    for (int i = 0; i < (lines - 1) / 2; ++i) {
        single(lumaPos, cbPos, crPos);
        const unsigned char* cbAbove = cbPos;
        const unsigned char* crAbove = crPos;
        // The chroma positions must advance before `between` runs, since it reads the lower chroma
        // row through them; the saved pointers keep the upper one.
        lumaPos += W;
        cbPos += C;
        crPos += C;
        between(lumaPos, cbAbove, crAbove);
        lumaPos += W;
    }
    single(lumaPos, cbPos, crPos);
    // An even count leaves a row whose lower chroma belongs to the next band. It is held if rows
    // remain; at the bottom of the image it reuses the chroma above it.
    if ((lines & 1) == 0) {
        lumaPos += W;
        if (rowsLeft != 0)
            cache();
        else
            single(lumaPos, cbPos, crPos);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Line functions

template <class Layout, class Math>
short Image_DecodingVariant<Layout, Math>::setup(const Image_YCC* band, int x, int y, int& lines) {
    // The math is loaded first, so bad coefficients are reported before the base setup changes any
    // position. A null band keeps the math already loaded.
    if (band) {
        const short result = math.load(band);
        if (result != 0)
            return result;
    }
    return Image_DecodingConverter<Layout>::setup(band, x, y, lines);
}

template <class Layout, class Math>
unsigned char* Image_DecodingVariant<Layout, Math>::destination(int r) const {
    // The column is widened before multiplying so that the byte offset is computed in 64 bits.
    return Layout::row(*this->rgbImage, r) + static_cast<int64_t>(this->column) * Layout::pixelBytes;
}

namespace {

// Chroma is passed in already reduced to the math's own form, so one result can serve several luma
// samples.
template <class Layout, class Math>
inline void put(const Math& m, unsigned char* dst, int y, typename Math::Chroma c) {
    int r, g, b;
    m.pixel(y, c, r, g, b);
    Layout::put(dst, r, g, b);
}

} // namespace

// Vector rows need RGB layout, table math, processor support and tables proven equal to the
// offsets. The greenShare test also fails until load has run. `if constexpr` keeps the member from
// being named for math that lacks it.
template <class Layout, class Math> bool Image_DecodingVariant<Layout, Math>::vectorRows() const {
    if constexpr (std::is_same_v<Layout, Image_RGBLayout> && std::is_same_v<Math, Image_TableDecodeMath>)
        return JPEGSIMD::enabled() && math.greenShare == TRB_RGB_TABLE && tableOffsets().valid;
    else
        return false;
}

// Fills part of three consecutive planes of `width` shorts, so `offsets` must be sized first.
// `first` is the starting pixel, and each chroma sample is repeated `across` times: with across 2,
// sample 3 fills pixels 6 and 7. A green share of 100 is stored as 35.
template <class Layout, class Math>
void Image_DecodingVariant<Layout, Math>::setOffsets(int first, int pixels, int across,
                                                     const unsigned char* cb, const unsigned char* cr) {
    const TableOffsets& t = tableOffsets();
    const unsigned short* share = TRB_RGB_TABLE;
    const size_t w = static_cast<size_t>(this->width);
    short* red = offsets.data() + first;
    short* green = red + w;
    short* blue = green + w;
    for (int k = 0; k < pixels / across; ++k) {
        const short r = t.red[cr[k]];
        const short g = static_cast<short>(135 - share[cr[k] * 256 + cb[k]]);
        const short b = t.blue[cb[k]];
        for (int a = 0; a < across; ++a) {
            red[across * k + a] = r;
            green[across * k + a] = g;
            blue[across * k + a] = b;
        }
    }
}

template <class Layout, class Math>
void Image_DecodingVariant<Layout, Math>::convertByOffsets(const unsigned char* y, unsigned char* dst) {
    const int w = this->width;
    const short* red = offsets.data();
    const short* green = red + w;
    const short* blue = green + w;
    // The vector routine returns how many pixels it has written, and the loop finishes the rest
    // with the same sums and clamping.
    for (int i = JPEGSIMD::offsetsToRgbRow(y, red, green, blue, w, dst); i < w; ++i)
        Layout::put(dst + i * Layout::pixelBytes, clampSample(y[i] + red[i]), clampSample(y[i] + green[i]),
                    clampSample(y[i] + blue[i]));
}

template <class Layout, class Math>
void Image_DecodingVariant<Layout, Math>::convertLine(const unsigned char* y, const unsigned char* cb,
                                                      const unsigned char* cr) {
    if (vectorRows()) {
        offsets.resize(size_t(3) * this->width);
        setOffsets(0, this->width, 1, cb, cr);
        convertByOffsets(y, destination(this->row));
        this->row += 1;
        return;
    }
    const Math m = math;
    unsigned char* dst = destination(this->row);
    const int w = this->width;
    for (int i = 0; i < w; ++i, dst += Layout::pixelBytes)
        put<Layout>(m, dst, y[i], m.chroma(cb[i], cr[i]));
    this->row += 1;
}

template <class Layout, class Math>
template <int Rows, int Across>
void Image_DecodingVariant<Layout, Math>::centeredLines() {
    // Each chroma sample covers Across pixels in each of Rows rows; an odd last column takes the last.
    if (vectorRows()) {
        const int w = this->width;
        offsets.resize(size_t(3) * w);
        // Only whole groups are filled here: a width of 5 with Across 2 covers pixels 0 to 3, and
        // the next call gives pixel 4 chroma sample 2. The offsets are then reused for each row.
        setOffsets(0, w / Across * Across, Across, this->cbPos, this->crPos);
        if (Across == 2 && (w & 1))
            setOffsets(w - 1, 1, 1, this->cbPos + w / 2, this->crPos + w / 2);
        for (int r = 0; r < Rows; ++r)
            convertByOffsets(this->lumaPos + r * this->ycc->width, destination(this->row + r));
        this->row += Rows;
        return;
    }
    // The scalar path pairs pixels and chroma just as the vector path does. It advances `row` but
    // leaves lumaPos, cbPos and crPos where they were.
    const Math m = math;
    constexpr int step = Layout::pixelBytes;
    unsigned char* dst[Rows];
    const unsigned char* y[Rows];
    for (int r = 0; r < Rows; ++r) {
        dst[r] = destination(this->row + r);
        y[r] = this->lumaPos + r * this->ycc->width;
    }
    const unsigned char* cb = this->cbPos;
    const unsigned char* cr = this->crPos;
    const int w = this->width;
    for (int i = 0; i < w / Across; ++i) {
        const auto c = m.chroma(cb[i], cr[i]);
        for (int r = 0; r < Rows; ++r)
            for (int a = 0; a < Across; ++a)
                put<Layout>(m, dst[r] + (Across * i + a) * step, y[r][Across * i + a], c);
    }
    if (Across == 2 && (w & 1)) {
        const auto c = m.chroma(cb[w / 2], cr[w / 2]);
        for (int r = 0; r < Rows; ++r)
            put<Layout>(m, dst[r] + (w - 1) * step, y[r][w - 1], c);
    }
    this->row += Rows;
}

// The template arguments are rows first, then pixels across, per chroma sample.
template <class Layout, class Math> void Image_DecodingVariant<Layout, Math>::centeredSingleLine() {
    centeredLines<1, 2>();
}

template <class Layout, class Math> void Image_DecodingVariant<Layout, Math>::centeredMultiLine() {
    centeredLines<2, 1>();
}

template <class Layout, class Math> void Image_DecodingVariant<Layout, Math>::centeredSquareLine() {
    centeredLines<2, 2>();
}

template <class Layout, class Math>
void Image_DecodingVariant<Layout, Math>::cositedSingleLine(const unsigned char* y, const unsigned char* cb,
                                                            const unsigned char* cr) {
    // Sample k sits on pixel 2k; odd pixels take the mean of their neighbours, the tail the last sample.
    const Math m = math;
    constexpr int step = Layout::pixelBytes;
    unsigned char* dst = destination(this->row);
    const int w = this->width;
    // Index of the last chroma sample. Widths 5 and 6 both give 2: the loop writes pixels 0 to 3,
    // pixel 4 sits on sample 2, and pixel 5, if present, repeats it. Stopping there keeps cb[k +
    // 1] inside the row.
    const int last = (w - 1) / 2;
    for (int k = 0; k < last; ++k, dst += 2 * step) {
        put<Layout>(m, dst, y[2 * k], m.chroma(cb[k], cr[k]));
        put<Layout>(m, dst + step, y[2 * k + 1], m.chroma(mean2(cb[k], cb[k + 1]), mean2(cr[k], cr[k + 1])));
    }
    const auto c = m.chroma(cb[last], cr[last]);
    put<Layout>(m, dst, y[2 * last], c);
    if ((w & 1) == 0)
        put<Layout>(m, dst + step, y[2 * last + 1], c);
    this->row += 1;
}

template <class Layout, class Math>
void Image_DecodingVariant<Layout, Math>::cositedMultiLine(const unsigned char* y,
                                                           const unsigned char* cbAbove,
                                                           const unsigned char* crAbove) {
    const Math m = math;
    unsigned char* dst = destination(this->row);
    // The lower chroma row is read from the current position, which is why cosited advances it
    // beforehand. For a held row it is the first chroma row of the new band.
    const unsigned char* cbBelow = this->cbPos;
    const unsigned char* crBelow = this->crPos;
    for (int i = 0; i < this->width; ++i, dst += Layout::pixelBytes)
        put<Layout>(m, dst, y[i], m.chroma(mean2(cbAbove[i], cbBelow[i]), mean2(crAbove[i], crBelow[i])));
    this->row += 1;
}

template <class Layout, class Math>
void Image_DecodingVariant<Layout, Math>::cositedSquareLine(const unsigned char* y,
                                                            const unsigned char* cbAbove,
                                                            const unsigned char* crAbove) {
    const Math m = math;
    constexpr int step = Layout::pixelBytes;
    unsigned char* dst = destination(this->row);
    const unsigned char* cbBelow = this->cbPos;
    const unsigned char* crBelow = this->crPos;
    const int w = this->width;
    const int last = (w - 1) / 2;
    for (int k = 0; k < last; ++k, dst += 2 * step) {
        put<Layout>(m, dst, y[2 * k], m.chroma(mean2(cbAbove[k], cbBelow[k]), mean2(crAbove[k], crBelow[k])));
        // The four samples are summed and rounded once. Averaging in two steps could differ:
        // columns (0, 1) and (1, 1) give means 0 and 1 and then 0, while the sum 3 gives 1.
        const int cbSum = cbAbove[k] + cbBelow[k] + cbAbove[k + 1] + cbBelow[k + 1];
        const int crSum = crAbove[k] + crBelow[k] + crAbove[k + 1] + crBelow[k + 1];
        put<Layout>(m, dst + step, y[2 * k + 1], m.chroma(mean4(cbSum), mean4(crSum)));
    }
    // The last sample has no right-hand neighbour, so the tail averages vertically only.
    const auto c = m.chroma(mean2(cbAbove[last], cbBelow[last]), mean2(crAbove[last], crBelow[last]));
    put<Layout>(m, dst, y[2 * last], c);
    if ((w & 1) == 0)
        put<Layout>(m, dst + step, y[2 * last + 1], c);
    this->row += 1;
}

// The member bodies live in this source file, so other units link to these instantiations. A new
// layout or math type needs its own lines here.
template class Image_DecodingConverter<Image_RGBLayout>;
template class Image_DecodingConverter<Image_DIBLayout>;
template class Image_DecodingConverter<Image_PixLayout>;
template class Image_DecodingVariant<Image_RGBLayout, Image_CalcDecodeMath>;
template class Image_DecodingVariant<Image_DIBLayout, Image_CalcDecodeMath>;
template class Image_DecodingVariant<Image_PixLayout, Image_CalcDecodeMath>;
template class Image_DecodingVariant<Image_RGBLayout, Image_TableDecodeMath>;
template class Image_DecodingVariant<Image_DIBLayout, Image_TableDecodeMath>;
template class Image_DecodingVariant<Image_PixLayout, Image_TableDecodeMath>;

// ---------------------------------------------------------------------------------------------------------
// Factories and conversion helpers

namespace {

// The caller owns the converter. The math type is fixed at creation, and null coefficients select
// the computed math, which reads its factors from each band at setup.
template <class Layout> Image_ColorConverter* makeDecoder(const Image_Rational* coefficients) {
    if (Image_DecodingVariant<Layout, Image_TableDecodeMath>::isAvail(coefficients))
        return new Image_DecodingVariant<Layout, Image_TableDecodeMath>;
    return new Image_DecodingVariant<Layout, Image_CalcDecodeMath>;
}

} // namespace

Image_ColorConverter* Image_ColorConverter::ycc2rgb(const Image_Rational* c) {
    return makeDecoder<Image_RGBLayout>(c);
}
Image_ColorConverter* Image_ColorConverter::ycc2dib(const Image_Rational* c) {
    return makeDecoder<Image_DIBLayout>(c);
}
Image_ColorConverter* Image_ColorConverter::ycc2pix(const Image_Rational* c) {
    return makeDecoder<Image_PixLayout>(c);
}

// Returns a new image that the caller owns, or null if there is no luma plane or a step fails.
// Each step runs only if the previous ones succeeded, and the converter is deleted in either case.
Image_RGB* Image_YCC::asLayout(int pixelType) const {
    if (!lumaPlane)
        return nullptr;
    auto* out = new Image_RGB;
    Image_ColorConverter* converter =
        pixelType == Image_RGB::DIB      ? Image_ColorConverter::ycc2dib(coefficients)
        : pixelType == Image_RGB::PixMap ? Image_ColorConverter::ycc2pix(coefficients)
                                         : Image_ColorConverter::ycc2rgb(coefficients);
    short result = out->create(width, height, pixelType);
    if (result == 0)
        result = converter->initialize(out, 0, 0, width, height);
    if (result == 0)
        result = converter->copy(this, 0, 0);
    delete converter;
    // Row padding is handled only for the DIB and pixmap layouts, after the pixels are written.
    if (result == 0 && pixelType != Image_RGB::RGB)
        result = out->padding();
    if (result != 0) {
        delete out;
        return nullptr;
    }
    return out;
}

Image_RGB* Image_YCC::asRGB() const {
    return asLayout(Image_RGB::RGB);
}
Image_RGB* Image_YCC::asDIB() const {
    return asLayout(Image_RGB::DIB);
}
Image_RGB* Image_YCC::asPix() const {
    return asLayout(Image_RGB::PixMap);
}
