/*
 * Holds pictures as RGB rows (packed, DIB or pixel-map layout) and as planar YCbCr, and converts
 * the first into the second band by band. RGB pictures own their buffer or borrow the caller's;
 * the scaling, turning and resampling methods return new pictures that the caller must delete. A
 * converter first gets its region, from initialize or from initializeBands followed by moveTo.
 * Each copy then fills part of a YCbCr band and lowers the count of rows left, and padImage fills
 * what the picture does not cover.
 */
#include "IMAGE.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Fill for samples outside the picture. Chroma 128 is the neutral value, so the fill is a plain
// grey.
constexpr unsigned char PadLuma = 165;
constexpr unsigned char PadChroma = 128;

// Takes a 64-bit size so that callers can multiply int dimensions without wrapping before the
// limit is tested. Zero, too large and out of memory all give null.
unsigned char* allocateBytes(uint64_t size) {
    if (size == 0 || size > Image_MaxBufferBytes)
        return nullptr;
    return new (std::nothrow) unsigned char[size];
}

} // namespace

const Image_Rational Image_DefaultCoefficients[3] = {{299, 1000}, {587, 1000}, {114, 1000}};

// ---------------------------------------------------------------------------------------------------------
// Image_Rational

Image_Rational Image_Rational::reduce() const {
    if (numerator == 0 || denominator == 0)
        return *this;
    // Euclid by remainders: repeated subtraction would take billions of steps on a hostile 0xFFFFFFFF/1.
    uint32_t a = numerator, b = denominator;
    // For 6/4 the pair (a, b) goes (6, 4), (4, 2), (2, 0), which leaves the divisor 2 and the
    // result 3/2.
    while (b != 0) {
        const uint32_t r = a % b;
        a = b;
        b = r;
    }
    if (a == 1)
        return *this;
    return {numerator / a, denominator / a};
}

// The value in 16.16 fixed point, rounded to nearest. The default coefficients give 19595, 38470
// and 7471, which add up to exactly 65536.
int Image_Rational::fixed() const {
    if (denominator == 0)
        return 0;
    const double value = numerator * 65536.0 / denominator + 0.5;
    // Beyond the int range the conversion would be undefined; such values are refused by every user.
    if (value >= 2147483647.0)
        return 2147483647;
    return static_cast<int>(value);
}

// Compares by value, so 1/2 equals 500/1000. Fractions with a zero part are not reduced and match
// only when both parts are the same.
bool operator==(const Image_Rational& a, const Image_Rational& b) {
    const Image_Rational ra = a.reduce(), rb = b.reduce();
    return ra.numerator == rb.numerator && ra.denominator == rb.denominator;
}

// ---------------------------------------------------------------------------------------------------------
// Image_RGB

Image_RGB::~Image_RGB() {
    release();
}

void Image_RGB::release() {
    // Attached pixels belong to the caller and are only forgotten; detach then resets the fields
    // in both cases.
    if (!attached)
        delete[] pixels;
    detach();
}

// Bytes from one row to the next, or -1 for an unknown type or a row beyond the int range. A width
// of 5 gives 15 bytes packed, 16 as DIB (multiple of 4) and 24 as pixel map (20 rounded up to a
// multiple of 8).
int64_t Image_RGB::rowBytesFor(int width, int pixelType) {
    int64_t bytes;
    switch (pixelType) {
    case RGB:
        bytes = int64_t(width) * 3;
        break;
    case DIB:
        bytes = (int64_t(width) * 3 + 3) & ~int64_t(3);
        break;
    case PixMap:
        bytes = (int64_t(width) * 4 + 7) & ~int64_t(7);
        break;
    default:
        return -1;
    }
    return bytes > 0x7FFFFFFF ? -1 : bytes;
}

short Image_RGB::create(int newWidth, int newHeight, int pixelType) {
    if (newWidth < 1 || newHeight < 1)
        return LibExif::kInvalidRequest;
    // An attached picture must be detached first, so that borrowed pixels are not silently
    // replaced by owned ones.
    if (attached)
        return LibExif::kWrongState;
    // The old buffer goes before the type check and the allocation, so a failure after this point
    // leaves the picture empty.
    release();
    if (pixelType != RGB && pixelType != DIB && pixelType != PixMap)
        return LibExif::kWrongState;
    const int64_t bytes = rowBytesFor(newWidth, pixelType);
    unsigned char* data = bytes < 0 ? nullptr : allocateBytes(uint64_t(bytes) * uint64_t(newHeight));
    if (!data)
        return LibExif::kCapacityExhausted;
    width = newWidth;
    height = newHeight;
    type = pixelType;
    rowBytes = static_cast<int>(bytes);
    pixels = data;
    attached = 0;
    return LibExif::kOK;
}

short Image_RGB::attach(unsigned char* data, int newWidth, int newHeight, int pixelType) {
    if (newWidth < 1 || newHeight < 1)
        return LibExif::kInvalidRequest;
    // Existing pixels, owned or borrowed, block the call; overwriting the pointer would leak an
    // owned buffer.
    if (pixels || (pixelType != RGB && pixelType != DIB && pixelType != PixMap))
        return LibExif::kWrongState;
    const int64_t bytes = rowBytesFor(newWidth, pixelType);
    if (bytes < 0)
        return LibExif::kInvalidRequest;
    width = newWidth;
    height = newHeight;
    type = pixelType;
    rowBytes = static_cast<int>(bytes);
    pixels = data;
    attached = 1;
    return LibExif::kOK;
}

void Image_RGB::detach() {
    width = height = rowBytes = type = attached = 0;
    pixels = nullptr;
}

short Image_RGB::padding() {
    if (!pixels || type == RGB)
        return LibExif::kWrongState;
    const int used = width * (type == DIB ? 3 : 4);
    // Clears only the bytes behind each row's pixels: a DIB row of width 5 uses 15 of 16 bytes, so
    // one is zeroed. The test also keeps the memset count from going negative when the row length
    // was set by hand.
    if (rowBytes > used)
        for (int r = 0; r < height; ++r)
            std::memset(pixels + int64_t(r) * rowBytes + used, 0, rowBytes - used);
    return LibExif::kOK;
}

void Image_RGB::setPixMapRowBytes(unsigned value) {
    // Keeps the low 14 bits, so 0x8018 becomes 24; other layouts keep their computed row length.
    if (type == PixMap)
        rowBytes = static_cast<int>(value & 0x3FFF);
}

// Fits the whole picture into the frame with its proportions kept, centred on black, taking the
// nearest source pixel above and to the left. The source is read with a stride of three bytes per
// pixel, so its rows must be packed. The caller owns the result.
Image_RGB* Image_RGB::decimatedWith(int frameWidth, int frameHeight) const {
    if (!pixels)
        return nullptr;
    auto* out = new Image_RGB;
    // Also rejects frame sizes below 1, which must happen before the divisions by them.
    if (out->create(frameWidth, frameHeight, RGB) != 0) {
        delete out;
        return nullptr;
    }
    const double sw = width, sh = height;
    double s;
    int fw, fh, left, top;
    // A picture wider in proportion than the frame fills its width, otherwise its height. For
    // 200x100 into 50x50, s is 4, fh is 25 and top is 12, so rows 12 to 36 hold the picture.
    if (sw / sh > double(frameWidth) / frameHeight) {
        s = sw / frameWidth;
        fw = frameWidth;
        fh = static_cast<int>(sh / s);
        left = 0;
        top = (frameHeight - fh) / 2;
    } else {
        s = sh / frameHeight;
        fh = frameHeight;
        fw = static_cast<int>(sw / s);
        top = 0;
        left = (frameWidth - fw) / 2;
    }
    const int64_t stride = int64_t(width) * 3;
    for (int i = 0; i < frameHeight; ++i) {
        unsigned char* dst = out->pixels + int64_t(i) * out->rowBytes;
        const bool rowInside = i >= top && i < top + fh;
        // The limit to the last row guards against rounding in the scaled product; sx is limited
        // the same way.
        const int sy = rowInside ? std::min(static_cast<int>((i - top) * s), height - 1) : 0;
        for (int j = 0; j < frameWidth; ++j, dst += 3) {
            if (rowInside && j >= left && j < left + fw) {
                const int sx = std::min(static_cast<int>((j - left) * s), width - 1);
                std::memcpy(dst, pixels + sy * stride + int64_t(sx) * 3, 3);
            } else {
                dst[0] = dst[1] = dst[2] = 0;
            }
        }
    }
    return out;
}

// Keeps every n-th pixel of every n-th row, starting with the first. Sizes round up: width 10 with
// n = 4 gives 3 columns, taken from 0, 4 and 8, so the last one read stays inside the row. Source
// rows must be packed.
Image_RGB* Image_RGB::decimatedBy(int n) const {
    if (!pixels || n <= 0 || n > width || n > height)
        return nullptr;
    auto* out = new Image_RGB;
    if (out->create((width + n - 1) / n, (height + n - 1) / n, RGB) != 0) {
        delete out;
        return nullptr;
    }
    const int64_t stride = int64_t(width) * 3;
    for (int i = 0; i < out->height; ++i) {
        unsigned char* dst = out->pixels + int64_t(i) * out->rowBytes;
        const unsigned char* src = pixels + int64_t(i) * n * stride;
        for (int j = 0; j < out->width; ++j)
            std::memcpy(dst + int64_t(j) * 3, src + int64_t(j) * n * 3, 3);
    }
    return out;
}

Image_RGB* Image_RGB::rotatedBy(short quarterTurns) const {
    // Through the unsigned type a negative count becomes a large one and is refused together with
    // those above 3.
    const unsigned turns = static_cast<unsigned short>(quarterTurns);
    if (!pixels || turns > 3)
        return nullptr;
    const int W = width, H = height;
    auto* out = new Image_RGB;
    const bool swap = turns == 1 || turns == 3;
    if (out->create(swap ? H : W, swap ? W : H, RGB) != 0) {
        delete out;
        return nullptr;
    }
    const int64_t stride = int64_t(W) * 3;
    for (int i = 0; i < H; ++i) {
        for (int j = 0; j < W; ++j) {
            int r, c;
            // Turns run clockwise: in a picture 3 wide and 2 high, one turn moves the pixel at row
            // 0, column 2 to row 2, column 1. Three turns send the top left pixel to the bottom
            // left.
            switch (turns) {
            case 0:
                r = i, c = j;
                break;
            case 1:
                r = j, c = H - 1 - i;
                break;
            case 2:
                r = H - 1 - i, c = W - 1 - j;
                break;
            default:
                r = W - 1 - j, c = i;
                break;
            }
            std::memcpy(out->pixels + int64_t(r) * out->rowBytes + int64_t(c) * 3,
                        pixels + i * stride + j * 3, 3);
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------------
// Image_YCC

Image_YCC::Image_YCC(short h, short v) : hFactor(h == 0 ? 1 : h), vFactor(v == 0 ? 1 : v) {}

Image_YCC::~Image_YCC() {
    release();
}

void Image_YCC::release() {
    // The three planes share one allocation that starts at the luma plane, so the chroma pointers
    // must not be deleted.
    delete[] lumaPlane;
    lumaPlane = cbPlane = crPlane = nullptr;
}

short Image_YCC::create(int newWidth, int newHeight) {
    // The factors are checked first because the next test divides by them, and the shifts used
    // elsewhere (factor - 1) hold only for 1 and 2.
    if ((hFactor != 1 && hFactor != 2) || (vFactor != 1 && vFactor != 2))
        return LibExif::kUnsupported;
    if (newWidth < 1 || newHeight < 1 || newWidth % hFactor != 0 || newHeight % vFactor != 0)
        return LibExif::kInvalidRequest;
    release();
    // Sizes are cleared before the allocation, so a failure leaves an empty picture rather than
    // sizes without planes.
    width = height = chromaWidth = 0;
    const int cw = (newWidth + hFactor - 1) / hFactor;
    const int ch = (newHeight + vFactor - 1) / vFactor;
    const uint64_t lumaBytes = uint64_t(newWidth) * uint64_t(newHeight);
    // Luma, Cb and Cr lie one after the other: 640x480 with factors 2x2 takes 307200 + 2 * 76800 =
    // 460800 bytes.
    unsigned char* data = allocateBytes(lumaBytes + 2 * uint64_t(cw) * uint64_t(ch));
    if (!data)
        return LibExif::kCapacityExhausted;
    width = newWidth;
    height = newHeight;
    chromaWidth = cw;
    lumaPlane = data;
    cbPlane = data + lumaBytes;
    crPlane = cbPlane + uint64_t(cw) * uint64_t(ch);
    return LibExif::kOK;
}

short Image_YCC::checkCoefficient(int index, const Image_Rational& c) {
    // A coefficient beyond 1 would overflow the converters' fixed-point sums; LumaGreen and the
    // complements of LumaRed and LumaBlue are divisors there.
    if (c.denominator == 0 || c.numerator > c.denominator)
        return LibExif::kZeroDenominator;
    // Tested after rounding too, since a fraction just under 1 can become 65536 and a tiny green
    // one can become 0. Index 1 is green, where 1 itself is allowed.
    const int f = c.fixed();
    if (index == 1 ? f == 0 : f >= 65536)
        return LibExif::kZeroDenominator;
    return LibExif::kOK;
}

// Tests a set without storing anything.
short Image_YCC::checkCoefficients(const Image_Rational values[3]) {
    for (int i = 0; i < 3; ++i)
        if (checkCoefficient(i, values[i]) != 0)
            return LibExif::kZeroDenominator;
    return LibExif::kOK;
}

// Each value is stored as soon as it passes, so a refusal leaves those before it already replaced.
short Image_YCC::setCoefficients(const Image_Rational values[3]) {
    for (int i = 0; i < 3; ++i) {
        if (checkCoefficient(i, values[i]) != 0)
            return LibExif::kZeroDenominator;
        coefficients[i] = values[i];
    }
    return LibExif::kOK;
}

// Fills this picture with source rows from startRow on, and pads at the right and below. Factors
// must match, since chroma samples are copied without resampling. A null source, or one wider than
// this picture, changes nothing and still returns kOK.
short Image_YCC::copyFromYCC(const Image_YCC* source, int startRow) {
    if (!source || width < source->width)
        return LibExif::kOK;
    if (!lumaPlane || !source->lumaPlane || startRow < 0 || startRow >= source->height ||
        source->hFactor != hFactor || source->vFactor != vFactor)
        return LibExif::kInvalidRequest;
    // With 40 source rows, startRow 32 and a height of 16, 8 rows are copied and 8 are padded.
    const int rows = std::min(source->height - startRow, height);
    const int hs = source->hFactor - 1, vs = source->vFactor - 1;
    const unsigned char* srcLuma = source->lumaPlane + int64_t(startRow) * source->width;
    const int64_t srcChromaStart = int64_t(startRow >> vs) * (source->width >> hs);
    const unsigned char* srcCb = source->cbPlane + srcChromaStart;
    const unsigned char* srcCr = source->crPlane + srcChromaStart;
    const unsigned char* srcChromaEnd =
        source->cbPlane + int64_t(source->chromaWidth) * source->chromaHeight();
    unsigned char* dstLuma = lumaPlane;
    unsigned char* dstCb = cbPlane;
    unsigned char* dstCr = crPlane;
    const int64_t chromaBytes = int64_t(chromaWidth) * chromaHeight();
    unsigned char* const dstChromaEnd = cbPlane + chromaBytes;
    for (int i = 0; i < rows; ++i) {
        // Counting from the last row puts the chroma of a row pair on its second row, so the final
        // row copied carries chroma even when the number of rows is odd.
        const int k = rows - 1 - i;
        const bool chromaRow = k % vFactor == 0;
        for (int c = source->width; c >= 1; --c) {
            *dstLuma++ = *srcLuma++;
            // c counts down from an even width when hFactor is 2, so the first pixel of each pair
            // moves the chroma on. The end tests stop reads and writes at the planes' ends; Cb and
            // Cr advance in step, so testing Cb covers both.
            if (chromaRow && c % hFactor == 0 && srcCb < srcChromaEnd && dstCb < dstChromaEnd) {
                *dstCb++ = *srcCb++;
                *dstCr++ = *srcCr++;
            }
        }
        for (int c = width - source->width; c >= 1; --c) {
            *dstLuma++ = PadLuma;
            if (chromaRow && c % hFactor == 0 && dstCb < dstChromaEnd) {
                *dstCb++ = PadChroma;
                *dstCr++ = PadChroma;
            }
        }
    }
    std::memset(dstLuma, PadLuma, int64_t(height - rows) * width);
    // Blank rows below get neutral chroma, also where the rows share chroma with the rows above.
    std::memset(dstCb, PadChroma, dstChromaEnd - dstCb);
    std::memset(dstCr, PadChroma, crPlane + chromaBytes - dstCr);
    return LibExif::kOK;
}

// Makes the target for the two conversions below: same luma, new vertical factor, chroma left for
// the caller to fill.
Image_YCC* Image_YCC::resampled(short v, short newPositioning) const {
    // Both directions start from a picture with horizontal subsampling: the chroma rows keep their length.
    if (!lumaPlane || hFactor != 2 || vFactor == v)
        return nullptr;
    auto* out = new Image_YCC(2, v);
    out->positioning = newPositioning;
    if (out->create((width + 1) & ~1, (height + 1) & ~1) != 0) {
        delete out;
        return nullptr;
    }
    // One copy is enough because a width created with hFactor 2 is even, so rounding up does not
    // change the row length.
    std::memcpy(out->lumaPlane, lumaPlane, int64_t(width) * height);
    return out;
}

// Halves the chroma rows by averaging each pair, rounded down: 100 and 103 give 101. The result is
// marked as centred. Null when the picture does not have factors 2x1.
Image_YCC* Image_YCC::copy422to420() const {
    Image_YCC* out = vFactor == 1 ? resampled(2, 1) : nullptr;
    if (!out)
        return nullptr;
    const int cw = chromaWidth;
    const unsigned char* planes[2] = {cbPlane, crPlane};
    unsigned char* outPlanes[2] = {out->cbPlane, out->crPlane};
    for (int p = 0; p < 2; ++p) {
        for (int r = 0; r < height / 2; ++r) {
            const unsigned char* a = planes[p] + int64_t(2 * r) * cw;
            const unsigned char* b = a + cw;
            unsigned char* dst = outPlanes[p] + int64_t(r) * out->chromaWidth;
            for (int k = 0; k < cw; ++k)
                dst[k] = static_cast<unsigned char>((a[k] + b[k]) >> 1);
        }
        // An odd last row has no partner to average with and is taken over as it is.
        if (height & 1)
            std::memcpy(outPlanes[p] + int64_t(height / 2) * out->chromaWidth,
                        planes[p] + int64_t(height - 1) * cw, cw);
    }
    return out;
}

// Doubles the chroma rows by writing each one twice, and moves the samples sideways from centred
// to co-sited. Null when the picture does not have factors 2x2.
Image_YCC* Image_YCC::copy420to422() const {
    Image_YCC* out = vFactor == 2 ? resampled(1, 2) : nullptr;
    if (!out)
        return nullptr;
    const int cw = chromaWidth;
    const unsigned char* planes[2] = {cbPlane, crPlane};
    unsigned char* outPlanes[2] = {out->cbPlane, out->crPlane};
    for (int p = 0; p < 2; ++p) {
        for (int r = 0; r < height / 2; ++r) {
            const unsigned char* src = planes[p] + int64_t(r) * cw;
            unsigned char* row0 = outPlanes[p] + int64_t(2 * r) * out->chromaWidth;
            unsigned char* row1 = row0 + out->chromaWidth;
            // The first sample has no left neighbour and is kept unchanged.
            row0[0] = row1[0] = src[0];
            // The co-sited position lies a quarter of the chroma spacing to the left, hence three
            // parts of the sample and one of its left neighbour: 100 followed by 200 gives (600 +
            // 100) >> 2 = 175.
            for (int k = 1; k < cw; ++k)
                row0[k] = row1[k] = static_cast<unsigned char>((3 * src[k] + src[k - 1]) >> 2);
        }
    }
    return out;
}

// Only the vertical factor decides; asking for the one the picture already has gives null.
Image_YCC* Image_YCC::copy(short, short v) const {
    return v == 1 ? copy420to422() : copy422to420();
}

// ---------------------------------------------------------------------------------------------------------
// Image_ColorConverter

short Image_ColorConverter::initialize(const Image_RGB* rgb, int x, int y, int regionWidth,
                                       int regionHeight) {
    // The sums are taken in 64 bits so that a large offset plus size cannot wrap past the
    // picture's limits.
    if (!rgb || !rgb->pixels || x < 0 || y < 0 || regionWidth < 1 || regionHeight < 1 ||
        int64_t(x) + regionWidth > rgb->width || int64_t(y) + regionHeight > rgb->height)
        return LibExif::kInvalidRequest;
    rgbImage = rgb;
    column = x;
    row = y;
    width = regionWidth;
    rowsLeft = regionHeight;
    return LibExif::kOK;
}

short Image_ColorConverter::initializeBands(int regionWidth, int regionHeight) {
    if (regionWidth < 1 || regionHeight < 1)
        return LibExif::kInvalidRequest;
    // No picture yet: copy is refused with kWrongState until moveTo supplies one.
    rgbImage = nullptr;
    column = 0;
    row = 0;
    width = regionWidth;
    rowsLeft = regionHeight;
    return LibExif::kOK;
}

// Switches the source picture and row but leaves the column, width and rows left alone, so one
// region can be fed from several pictures in turn.
short Image_ColorConverter::moveTo(const Image_RGB* rgb, int y) {
    if (width < 1)
        return LibExif::kWrongState;
    if (!rgb || !rgb->pixels || y < 0 || y >= rgb->height || int64_t(column) + width > rgb->width)
        return LibExif::kInvalidRequest;
    rgbImage = rgb;
    row = y;
    return LibExif::kOK;
}

short Image_ColorConverter::setup(const Image_YCC* band, int x, int y, int& lines) {
    if (!rgbImage)
        return LibExif::kWrongState;
    if (!band || !band->lumaPlane || x < 0 || y < 0)
        return LibExif::kInvalidRequest;
    hShift = static_cast<short>(band->hFactor - 1);
    vShift = static_cast<short>(band->vFactor - 1);
    // The shorter of the region's rest and the band's rest: 40 rows into bands of 16 are taken as
    // 16, 16 and 8.
    lines = std::min(rowsLeft, band->height - y);
    // A start between chroma samples could not be addressed. A negative line count means that y
    // lies below the band.
    if (x % band->hFactor != 0 || y % band->vFactor != 0 || int64_t(band->width) < int64_t(x) + width ||
        lines < 0)
        return LibExif::kInvalidRequest;
    ycc = band;
    lumaPos = band->lumaPlane + int64_t(y) * band->width + x;
    // For x = 8, y = 2 in a band 16 wide with factors 2x2, luma starts at 40 and chroma at 1 * 8 +
    // 4 = 12.
    const int64_t chromaOffset = int64_t(y >> vShift) * band->chromaWidth + (x >> hShift);
    cbPos = band->cbPlane + chromaOffset;
    crPos = band->crPlane + chromaOffset;
    // Counted off only after all checks, so a refused band uses up no rows.
    rowsLeft -= lines;
    return LibExif::kOK;
}

short Image_ColorConverter::copy(const Image_YCC* band, int x, int y) {
    int lines = 0;
    const short result = setup(band, x, y, lines);
    if (result != 0)
        return result;
    // Positioning 1 means chroma centred between the luma samples; other values are handled as
    // co-sited.
    if (band->positioning == 1)
        centered(lines);
    else
        cosited(lines);
    return LibExif::kOK;
}

void Image_ColorConverter::centered(int lines) {
    const int W = ycc->width, C = ycc->chromaWidth;
    // With vertical subsampling two lines share a chroma row, so they are converted together and
    // luma moves by two rows while chroma moves by one. 7 lines make three pairs and a single
    // line.
    if (vShift == 1) {
        for (int i = 0; i < lines / 2; ++i) {
            if (hShift == 1)
                centeredSquareLine();
            else
                centeredMultiLine();
            lumaPos += 2 * W;
            cbPos += C;
            crPos += C;
        }
        // The last odd line has no second line to share its chroma with, so it is converted alone
        // and then padded.
        if (lines & 1) {
            if (hShift == 1)
                centeredSingleLine();
            else
                copyLine();
            squareLinePad();
        }
        return;
    }
    for (int i = 0; i < lines; ++i) {
        if (hShift == 1)
            centeredSingleLine();
        else
            copyLine();
        lumaPos += W;
        cbPos += C;
        crPos += C;
    }
}

// Fills the rest of a band after conversion: the columns right of the picture in converted rows,
// and whole rows below it. It walks the entire band from its start and steps over what copy wrote.
short Image_ColorConverter::padImage(const Image_YCC* band) {
    if (!band || !band->lumaPlane || !rgbImage)
        return LibExif::kInvalidRequest;
    const int W = rgbImage->width, H = rgbImage->height;
    const int Wb = band->width, Hb = band->height;
    const int h = band->hFactor, v = band->vFactor;
    const int hs = h - 1;
    // Rows still lacking up to a band boundary past the picture's end. With H = 40, Hb = 16 and
    // row at 40 this is 48 - 40 = 8, so the lower 8 rows of the band are filled; at row 16 it is
    // 32, and the whole band counts as converted.
    const int64_t missing = (int64_t(H / Hb) + 1) * Hb - row;
    // Rounded down to whole chroma rows: 9 missing rows with v = 2 give 8, so a row that shares
    // chroma with the last picture row is not overwritten as blank.
    const int64_t missingDown = missing / v * v;
    // The picture width rounded up to a whole chroma sample, 33 to 34 for h = 2, but never beyond
    // the band.
    const int skip = std::min((W + hs) & ~hs, Wb);
    unsigned char* luma = band->lumaPlane;
    unsigned char* cb = band->cbPlane;
    unsigned char* cr = band->crPlane;
    for (int i = 0; i < Hb; ++i) {
        const int k = Hb - 1 - i;
        // Counted from the bottom as in copyFromYCC, so chroma moves on at the second row of each
        // pair.
        const bool chromaRow = k % v == 0;
        const bool converted = missing >= Hb || Hb - i > missingDown;
        if (converted) {
            luma += skip;
            if (chromaRow) {
                cb += skip >> hs;
                cr += skip >> hs;
            }
        }
        // A converted row is filled only behind the picture, a blank one over its full width.
        for (int c = converted ? Wb - skip : Wb; c >= 1; --c) {
            *luma++ = PadLuma;
            if (chromaRow && c % h == 0) {
                *cb++ = PadChroma;
                *cr++ = PadChroma;
            }
        }
    }
    lumaPos = luma;
    cbPos = cb;
    crPos = cr;
    return LibExif::kOK;
}
