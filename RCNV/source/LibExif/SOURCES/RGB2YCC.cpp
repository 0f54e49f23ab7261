#include "RGB2YCC.h"

#include "MAKETBL.h"

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------------------------------------------------
// Per-pixel math

short Image_CalcEncodeMath::load(const Image_YCC* ycc) {
    if (Image_YCC::checkCoefficients(ycc->coefficients) != 0)
        return LibExif::kZeroDenominator;
    redFactor = ycc->coefficients[0].fixed();
    greenFactor = ycc->coefficients[1].fixed();
    blueFactor = ycc->coefficients[2].fixed();
    return LibExif::kOK;
}

int Image_TableEncodeMath::isAvail(const Image_Rational* coefficients) {
    if (!coefficients || !TRGB_YCC_TABLE)
        return 0;
    for (int i = 0; i < 3; ++i)
        if (!(coefficients[i] == Image_DefaultCoefficients[i]))
            return 0;
    return 1;
}

short Image_TableEncodeMath::load(const Image_YCC*) {
    const unsigned char* block = TRGB_YCC_TABLE;
    if (!block)
        return LibExif::kWrongState;
    red = reinterpret_cast<const unsigned short*>(block + TRGB_YCC_RedOffset);
    green = reinterpret_cast<const unsigned short*>(block + TRGB_YCC_GreenOffset);
    blue = reinterpret_cast<const unsigned short*>(block + TRGB_YCC_BlueOffset);
    cbTable = block + TRGB_YCC_CbOffset;
    crTable = block + TRGB_YCC_CrOffset;
    return LibExif::kOK;
}

// ---------------------------------------------------------------------------------------------------------
// Direction base

template <class Layout>
short Image_EncodingConverter<Layout>::initialize(const Image_RGB* rgb, int x, int y, int w, int h) {
    firstBand = 1;
    return Image_ColorConverter::initialize(rgb, x, y, w, h);
}

template <class Layout> void Image_EncodingConverter<Layout>::squareLinePad() {
    std::memcpy(lumaPos + ycc->width, lumaPos, ycc->width);
}

template <class Layout> void Image_EncodingConverter<Layout>::cosited(int lines) {
    const int W = ycc->width, C = ycc->chromaWidth;
    const bool first = firstBand && lines >= 2;
    int pairs = lines / 2;
    // One row with its own chroma, filtered across when subsampled horizontally.
    auto single = [this] {
        if (hShift == 1)
            cositedSingleLine();
        else
            copyLine();
    };
    if (vShift == 1) {
        if (first) {
            // The picture's top row takes its chroma from itself alone; the row below gives only luma.
            single();
            lumaPos += W;
            cbPos += C;
            crPos += C;
            cositedYLine();
            lumaPos += W;
            --pairs;
        }
        for (int i = 0; i < pairs; ++i) {
            if (hShift == 1)
                cositedSquareLine();
            else
                cositedMultiLine();
            lumaPos += 2 * W;
            cbPos += C;
            crPos += C;
        }
        if (lines & 1) {
            single();
            if (hShift == 1)
                squareLinePad();
        }
    } else {
        for (int i = 0; i < lines; ++i) {
            single();
            lumaPos += W;
            cbPos += C;
            crPos += C;
        }
    }
    // An empty band has not shown the top of the picture; the filters of the next band must not reach
    // above it.
    if (lines > 0)
        firstBand = 0;
}

// ---------------------------------------------------------------------------------------------------------
// Line functions

template <class Layout, class Math>
short Image_EncodingVariant<Layout, Math>::setup(const Image_YCC* band, int x, int y, int& lines) {
    if (band) {
        const short result = math.load(band);
        if (result != 0)
            return result;
    }
    return Image_ColorConverter::setup(band, x, y, lines);
}

template <class Layout, class Math>
const unsigned char* Image_EncodingVariant<Layout, Math>::source(int r) const {
    return Layout::row(*this->rgbImage, r) + static_cast<int64_t>(this->column) * Layout::pixelBytes;
}

template <class Layout, class Math>
unsigned char Image_EncodingVariant<Layout, Math>::convert(const unsigned char* p, int& cb, int& cr) {
    int r, g, b;
    Layout::get(p, r, g, b);
    return math.pixel(r, g, b, cb, cr);
}

template <class Layout, class Math> void Image_EncodingVariant<Layout, Math>::copyLine() {
    const unsigned char* p = source(this->row);
    for (int i = 0; i < this->width; ++i, p += Layout::pixelBytes) {
        int cb, cr;
        this->lumaPos[i] = convert(p, cb, cr);
        this->cbPos[i] = Math::sample(cb, 0);
        this->crPos[i] = Math::sample(cr, 0);
    }
    this->row += 1;
}

template <class Layout, class Math> void Image_EncodingVariant<Layout, Math>::centeredSingleLine() {
    const int w = this->width;
    const unsigned char* p = source(this->row);
    unsigned char* luma = this->lumaPos;
    for (int i = 0; i < w / 2; ++i, p += 2 * Layout::pixelBytes) {
        int cb0, cr0, cb1, cr1;
        luma[2 * i] = convert(p, cb0, cr0);
        luma[2 * i + 1] = convert(p + Layout::pixelBytes, cb1, cr1);
        this->cbPos[i] = Math::sample(cb0 + cb1, 1);
        this->crPos[i] = Math::sample(cr0 + cr1, 1);
    }
    if (w & 1) {
        int cb, cr;
        luma[w - 1] = convert(p, cb, cr);
        this->cbPos[w / 2] = Math::sample(cb, 0);
        this->crPos[w / 2] = Math::sample(cr, 0);
        luma[w] = luma[w - 1];
    }
    this->row += 1;
}

template <class Layout, class Math> void Image_EncodingVariant<Layout, Math>::centeredMultiLine() {
    const unsigned char* top = source(this->row);
    const unsigned char* bottom = source(this->row + 1);
    unsigned char* below = this->lumaPos + this->ycc->width;
    for (int i = 0; i < this->width; ++i, top += Layout::pixelBytes, bottom += Layout::pixelBytes) {
        int cb0, cr0, cb1, cr1;
        this->lumaPos[i] = convert(top, cb0, cr0);
        below[i] = convert(bottom, cb1, cr1);
        this->cbPos[i] = Math::sample(cb0 + cb1, 1);
        this->crPos[i] = Math::sample(cr0 + cr1, 1);
    }
    this->row += 2;
}

template <class Layout, class Math> void Image_EncodingVariant<Layout, Math>::centeredSquareLine() {
    const int w = this->width;
    const unsigned char* top = source(this->row);
    const unsigned char* bottom = source(this->row + 1);
    unsigned char* luma = this->lumaPos;
    unsigned char* below = luma + this->ycc->width;
    constexpr int step = Layout::pixelBytes;
    for (int i = 0; i < w / 2; ++i, top += 2 * step, bottom += 2 * step) {
        int cb[4], cr[4];
        luma[2 * i] = convert(top, cb[0], cr[0]);
        luma[2 * i + 1] = convert(top + step, cb[1], cr[1]);
        below[2 * i] = convert(bottom, cb[2], cr[2]);
        below[2 * i + 1] = convert(bottom + step, cb[3], cr[3]);
        this->cbPos[i] = Math::sample(cb[0] + cb[1] + cb[2] + cb[3], 2);
        this->crPos[i] = Math::sample(cr[0] + cr[1] + cr[2] + cr[3], 2);
    }
    if (w & 1) {
        int cb0, cr0, cb1, cr1;
        luma[w - 1] = convert(top, cb0, cr0);
        below[w - 1] = convert(bottom, cb1, cr1);
        this->cbPos[w / 2] = Math::sample(cb0 + cb1, 1);
        this->crPos[w / 2] = Math::sample(cr0 + cr1, 1);
        luma[w] = luma[w - 1];
        below[w] = luma[w - 1];
    }
    this->row += 2;
}

template <class Layout, class Math> void Image_EncodingVariant<Layout, Math>::cositedYLine() {
    const int w = this->width;
    const unsigned char* p = source(this->row);
    for (int i = 0; i < w; ++i, p += Layout::pixelBytes) {
        int cb, cr;
        this->lumaPos[i] = convert(p, cb, cr);
    }
    if (this->hShift == 1 && (w & 1))
        this->lumaPos[w] = this->lumaPos[w - 1];
    this->row += 1;
}

template <class Layout, class Math> void Image_EncodingVariant<Layout, Math>::cositedSingleLine() {
    // Chroma sample k sits on pixel 2k and filters pixels 2k - 1, 2k, 2k + 1 with weights 1, 2, 1.
    const int w = this->width;
    constexpr int step = Layout::pixelBytes;
    const unsigned char* p = source(this->row);
    unsigned char* luma = this->lumaPos;
    int cbEven, crEven, cbOdd = 0, crOdd = 0;
    luma[0] = convert(p, cbEven, crEven);
    this->cbPos[0] = Math::sample(cbEven, 0);
    this->crPos[0] = Math::sample(crEven, 0);
    if (w > 1)
        luma[1] = convert(p + step, cbOdd, crOdd);
    for (int k = 1; k < w / 2; ++k) {
        int cbNext, crNext;
        luma[2 * k] = convert(p + 2 * k * step, cbEven, crEven);
        luma[2 * k + 1] = convert(p + (2 * k + 1) * step, cbNext, crNext);
        this->cbPos[k] = Math::sample(cbOdd + 2 * cbEven + cbNext, 2);
        this->crPos[k] = Math::sample(crOdd + 2 * crEven + crNext, 2);
        cbOdd = cbNext;
        crOdd = crNext;
    }
    if (w & 1) {
        int cb, cr;
        luma[w - 1] = convert(p + (w - 1) * step, cb, cr);
        this->cbPos[w / 2] = Math::sample(cb, 0);
        this->crPos[w / 2] = Math::sample(cr, 0);
        luma[w] = luma[w - 1];
    }
    this->row += 1;
}

template <class Layout, class Math> void Image_EncodingVariant<Layout, Math>::cositedMultiLine() {
    const unsigned char* above = source(this->row - 1);
    const unsigned char* top = source(this->row);
    const unsigned char* bottom = source(this->row + 1);
    for (int i = 0; i < this->width; ++i) {
        int cbSum, crSum;
        cositedColumn(above, top, bottom, this->lumaPos + i, cbSum, crSum);
        this->cbPos[i] = Math::sample(cbSum, 2);
        this->crPos[i] = Math::sample(crSum, 2);
        above += Layout::pixelBytes;
        top += Layout::pixelBytes;
        bottom += Layout::pixelBytes;
    }
    this->row += 2;
}

template <class Layout, class Math>
void Image_EncodingVariant<Layout, Math>::cositedColumn(const unsigned char* above, const unsigned char* top,
                                                        const unsigned char* bottom, unsigned char* luma,
                                                        int& cbSum, int& crSum) {
    int cbA, crA, cbT, crT, cbB, crB;
    convert(above, cbA, crA);
    luma[0] = convert(top, cbT, crT);
    luma[this->ycc->width] = convert(bottom, cbB, crB);
    cbSum = cbA + 2 * cbT + cbB;
    crSum = crA + 2 * crT + crB;
}

template <class Layout, class Math> void Image_EncodingVariant<Layout, Math>::cositedSquareLine() {
    // Each column sums rows r - 1, r, r + 1 (1, 2, 1); sample k combines columns 2k - 1, 2k, 2k + 1.
    const int w = this->width;
    constexpr int step = Layout::pixelBytes;
    const unsigned char* above = source(this->row - 1);
    const unsigned char* top = source(this->row);
    const unsigned char* bottom = source(this->row + 1);
    unsigned char* luma = this->lumaPos;
    auto column = [&](int j, int& cbSum, int& crSum) {
        cositedColumn(above + j * step, top + j * step, bottom + j * step, luma + j, cbSum, crSum);
    };
    int cbEven, crEven, cbOdd = 0, crOdd = 0;
    column(0, cbEven, crEven);
    this->cbPos[0] = Math::sample(cbEven, 2);
    this->crPos[0] = Math::sample(crEven, 2);
    if (w > 1)
        column(1, cbOdd, crOdd);
    for (int k = 1; k < w / 2; ++k) {
        int cbNext, crNext;
        column(2 * k, cbEven, crEven);
        column(2 * k + 1, cbNext, crNext);
        this->cbPos[k] = Math::sample(cbOdd + 2 * cbEven + cbNext, 4);
        this->crPos[k] = Math::sample(crOdd + 2 * crEven + crNext, 4);
        cbOdd = cbNext;
        crOdd = crNext;
    }
    if (w & 1) {
        int cb, cr;
        column(w - 1, cb, cr);
        this->cbPos[w / 2] = Math::sample(cb, 2);
        this->crPos[w / 2] = Math::sample(cr, 2);
        luma[w] = luma[w - 1];
        luma[this->ycc->width + w] = luma[w - 1];
    }
    this->row += 2;
}

template class Image_EncodingConverter<Image_RGBLayout>;
template class Image_EncodingConverter<Image_DIBLayout>;
template class Image_EncodingConverter<Image_PixLayout>;
template class Image_EncodingVariant<Image_RGBLayout, Image_CalcEncodeMath>;
template class Image_EncodingVariant<Image_DIBLayout, Image_CalcEncodeMath>;
template class Image_EncodingVariant<Image_PixLayout, Image_CalcEncodeMath>;
template class Image_EncodingVariant<Image_RGBLayout, Image_TableEncodeMath>;
template class Image_EncodingVariant<Image_DIBLayout, Image_TableEncodeMath>;
template class Image_EncodingVariant<Image_PixLayout, Image_TableEncodeMath>;

// ---------------------------------------------------------------------------------------------------------
// Factories and conversion helpers

namespace {

template <class Layout> Image_ColorConverter* makeEncoder(const Image_Rational* coefficients) {
    if (Image_EncodingVariant<Layout, Image_TableEncodeMath>::isAvail(coefficients))
        return new Image_EncodingVariant<Layout, Image_TableEncodeMath>;
    return new Image_EncodingVariant<Layout, Image_CalcEncodeMath>;
}

} // namespace

Image_ColorConverter* Image_ColorConverter::rgb2ycc(const Image_Rational* c) {
    return makeEncoder<Image_RGBLayout>(c);
}
Image_ColorConverter* Image_ColorConverter::dib2ycc(const Image_Rational* c) {
    return makeEncoder<Image_DIBLayout>(c);
}
Image_ColorConverter* Image_ColorConverter::pix2ycc(const Image_Rational* c) {
    return makeEncoder<Image_PixLayout>(c);
}

short Image_YCC::copyFromWith(const Image_RGB* rgb, Image_ColorConverter* converter) const {
    const int hs = hFactor - 1, vs = vFactor - 1;
    // A larger picture is cropped about its centre; a smaller one is centred, aligned to the sampling.
    const int w = std::min(rgb->width, width);
    const int h = std::min(rgb->height, height);
    const int x0 = rgb->width > width ? (rgb->width - width) >> 1 : 0;
    const int y0 = rgb->height > height ? (rgb->height - height) >> 1 : 0;
    short result = converter->initialize(rgb, x0, y0, w, h);
    if (result == 0)
        result = converter->copy(this, ((width - w + hs) >> 1) & ~hs, ((height - h + vs) >> 1) & ~vs);
    delete converter;
    return result;
}

short Image_YCC::copyFromRGB(const Image_RGB* rgb) const {
    if (!lumaPlane || !rgb)
        return LibExif::kInvalidRequest;
    return copyFromWith(rgb, Image_ColorConverter::rgb2ycc(coefficients));
}

short Image_YCC::copyFromDIB(const Image_RGB* rgb) const {
    if (!lumaPlane || !rgb)
        return LibExif::kInvalidRequest;
    return copyFromWith(rgb, Image_ColorConverter::dib2ycc(coefficients));
}

short Image_YCC::copyFromPix(const Image_RGB* rgb) const {
    if (!lumaPlane || !rgb)
        return LibExif::kInvalidRequest;
    return copyFromWith(rgb, Image_ColorConverter::pix2ycc(coefficients));
}

Image_YCC* Image_RGB::asYCCWith(short hFactor, short vFactor, bool roundHeight,
                                short (Image_YCC::*copyFrom)(const Image_RGB*) const) const {
    if (!pixels)
        return nullptr;
    auto* out = new Image_YCC(hFactor, vFactor);
    if (hFactor == 2 && vFactor == 2)
        out->positioning = 1;
    const int v = vFactor < 1 ? 1 : vFactor;
    const int64_t outHeight = roundHeight ? (int64_t(height) + v - 1) / v * v : height;
    const int64_t outWidth = (int64_t(width) + 1) & ~int64_t(1);
    if (outWidth > 0x7FFFFFFF || outHeight > 0x7FFFFFFF ||
        out->create(static_cast<int>(outWidth), static_cast<int>(outHeight)) != 0 ||
        (out->*copyFrom)(this) != 0) {
        delete out;
        return nullptr;
    }
    return out;
}

Image_YCC* Image_RGB::asYCC(short h, short v) const {
    return asYCCWith(h, v, true, &Image_YCC::copyFromRGB);
}
Image_YCC* Image_RGB::asYCCDIB(short h, short v) const {
    return asYCCWith(h, v, false, &Image_YCC::copyFromDIB);
}
Image_YCC* Image_RGB::asYCCPix(short h, short v) const {
    return asYCCWith(h, v, true, &Image_YCC::copyFromPix);
}
