/*
 * Converts RGB pictures to planar YCbCr with full or subsampled chroma. A factory pairs a pixel
 * layout with table or computed arithmetic, and Image_YCC::copyFromWith crops or centres the
 * picture and runs the converter over it. The line functions write one or two luma rows with their
 * chroma and advance the source row; cosited() chooses among them for a band and moves the output
 * positions. With vector support, converted rows are cached as unrounded colour differences, so
 * the vertical filter can reuse the row above. Image_RGB::asYCCWith allocates the result and fills
 * in the column that an odd width adds.
 */
#include "RGB2YCC.h"

#include "MAKETBL.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

// ---------------------------------------------------------------------------------------------------------
// Per-pixel math

short Image_CalcEncodeMath::load(const Image_YCC* ycc) {
    // Rejected before anything is assigned, so a failed load leaves the previous factors in place.
    if (Image_YCC::checkCoefficients(ycc->coefficients) != 0)
        return LibExif::kZeroDenominator;
    redFactor = ycc->coefficients[0].fixed();
    greenFactor = ycc->coefficients[1].fixed();
    blueFactor = ycc->coefficients[2].fixed();
    factors.set(redFactor, greenFactor, blueFactor);
    return LibExif::kOK;
}

// The tables hold terms for the default coefficients alone, so another set, a null pointer or
// tables not yet made sends makeEncoder to the computed arithmetic.
int Image_TableEncodeMath::isAvail(const Image_Rational* coefficients) {
    if (!coefficients || !TRGB_YCC_TABLE)
        return 0;
    for (int i = 0; i < 3; ++i)
        if (!(coefficients[i] == Image_DefaultCoefficients[i]))
            return 0;
    return 1;
}

// The image is ignored: isAvail() compared the coefficients when this arithmetic was chosen. The
// tables must have been made by then.
short Image_TableEncodeMath::load(const Image_YCC*) {
    const unsigned char* block = TRGB_YCC_TABLE;
    if (!block)
        return LibExif::kWrongState;
    red = reinterpret_cast<const unsigned short*>(block + TRGB_YCC_RedOffset);
    green = reinterpret_cast<const unsigned short*>(block + TRGB_YCC_GreenOffset);
    blue = reinterpret_cast<const unsigned short*>(block + TRGB_YCC_BlueOffset);
    // Entry 0 of both chroma tables belongs to a difference of -255, so an index is the difference
    // plus 255.
    cbTable = block + TRGB_YCC_CbOffset;
    crTable = block + TRGB_YCC_CrOffset;
    return LibExif::kOK;
}

// ---------------------------------------------------------------------------------------------------------
// Direction base

template <class Layout>
short Image_EncodingConverter<Layout>::initialize(const Image_RGB* rgb, int x, int y, int w, int h) {
    // Marks the next band as the top of the picture; cosited() clears it once a band with lines
    // has been converted.
    firstBand = 1;
    return Image_ColorConverter::initialize(rgb, x, y, w, h);
}

// Repeats the current luma row in the row below, for a last row without a partner under vertical
// subsampling. lumaPos must still point at the row just converted, and the plane needs a row
// beneath it.
template <class Layout> void Image_EncodingConverter<Layout>::squareLinePad() {
    std::memcpy(lumaPos + ycc->width, lumaPos, ycc->width);
}

// Converts a band whose chroma samples sit on the even rows and, when halved across, the even
// columns. With vertical subsampling, the first band of 16 lines yields chroma from row 0 alone,
// luma from row 1, and then seven pairs, the first filtering rows 1, 2 and 3: eight chroma rows in
// all. A later band starts directly with a pair and reads the last source row of the band before
// it.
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
            // The two rows just converted used up one of the pairs counted from lines.
            --pairs;
        }
        for (int i = 0; i < pairs; ++i) {
            if (hShift == 1)
                cositedSquareLine();
            else
                cositedMultiLine();
            // The line functions advance only the source row, so the output positions move here:
            // two luma rows for each chroma row.
            lumaPos += 2 * W;
            cbPos += C;
            crPos += C;
        }
        // An odd count leaves a row with no row below to filter with. It is converted like the top
        // row, and its luma is doubled to complete the pair.
        if (lines & 1) {
            single();
            squareLinePad();
        }
    } else {
        // Without vertical subsampling each row has its own chroma row, so no filter crosses rows.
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
short Image_EncodingVariant<Layout, Math>::initialize(const Image_RGB* rgb, int x, int y, int w, int h) {
    // Cached rows are known only by their number, and their place in the buffer depends on the
    // width, so neither holds for a new picture or area.
    forgetRows();
    return Image_EncodingConverter<Layout>::initialize(rgb, x, y, w, h);
}

template <class Layout, class Math>
short Image_EncodingVariant<Layout, Math>::setup(const Image_YCC* band, int x, int y, int& lines) {
    // Reloads the arithmetic from the band, if there is one, before the base class sets up the
    // positions.
    if (band) {
        const Math before = math;
        const short result = math.load(band);
        if (result != 0)
            return result;
        // Cached differences were computed with the old factors, and mixing them with new ones
        // would distort the vertical filter. The table arithmetic has fixed factors and needs no
        // such test.
        if constexpr (std::is_same_v<Math, Image_CalcEncodeMath>)
            if (math.redFactor != before.redFactor || math.greenFactor != before.greenFactor ||
                math.blueFactor != before.blueFactor)
                forgetRows();
    }
    return Image_ColorConverter::setup(band, x, y, lines);
}

// With -1 in place, no part is taken for a converted source row.
template <class Layout, class Math> void Image_EncodingVariant<Layout, Math>::forgetRows() {
    for (int& r : partRow)
        r = -1;
}

// The column offset is widened to 64 bits before it is multiplied by the pixel size, so that
// product cannot overflow an int.
template <class Layout, class Math>
const unsigned char* Image_EncodingVariant<Layout, Math>::source(int r) const {
    return Layout::row(*this->rgbImage, r) + static_cast<int64_t>(this->column) * Layout::pixelBytes;
}

// Returns the luma byte. Cb and Cr come back as unrounded differences that can be summed over
// several pixels before Math::sample makes a byte of them; its second argument is the base-2
// logarithm of the weights summed.
template <class Layout, class Math>
unsigned char Image_EncodingVariant<Layout, Math>::convert(const unsigned char* p, int& cb, int& cr) {
    int r, g, b;
    Layout::get(p, r, g, b);
    return math.pixel(r, g, b, cb, cr);
}

// Vector conversion exists for the RGB layout with computed factors only. For the other
// combinations this is constantly false and the line functions take their scalar path.
template <class Layout, class Math> bool Image_EncodingVariant<Layout, Math>::vectorRows() const {
    if constexpr (std::is_same_v<Layout, Image_RGBLayout> && std::is_same_v<Math, Image_CalcEncodeMath>)
        return math.factors.usable && JPEGSIMD::enabled();
    else
        return false;
}

// Converts source row r into a slot of the difference cache. A slot is a role, such as the row
// above, slotPart maps it to one of three storage parts, and partRow records which row a part
// holds. Fetch cbRow() and crRow() pointers after the last convertRow() call, since a call can
// remap slots or reallocate the storage.
template <class Layout, class Math>
void Image_EncodingVariant<Layout, Math>::convertRow(int r, unsigned char* luma, int slot) {
    const int w = this->width;
    // Three parts of one Cb and one Cr row each make 6 * w values. Reassigning the storage wipes
    // it, so the row numbers are dropped with it.
    if (differences.size() < size_t(6) * w) {
        differences.assign(size_t(6) * w, 0);
        discardedLuma.assign(size_t(w), 0);
        forgetRows();
    }
    // A null luma asks for differences only, so a row still in the cache need not be converted
    // again. A caller that wants luma gets a full conversion.
    if (!luma) {
        for (int other = 0; other < 3; ++other)
            if (partRow[slotPart[other]] == r) {
                // The slots trade parts and no samples are copied. After rows 2 and 3 went to
                // slots 1 and 2, the next pair asks for row 3 in slot 0 and receives slot 2's
                // part.
                std::swap(slotPart[slot], slotPart[other]);
                return;
            }
        luma = discardedLuma.data();
    }
    partRow[slotPart[slot]] = r;
    short* cb = differences.data() + size_t(2 * slotPart[slot]) * w;
    short* cr = cb + w;
    const unsigned char* p = source(r);
    int done = 0;
    if constexpr (std::is_same_v<Layout, Image_RGBLayout> && std::is_same_v<Math, Image_CalcEncodeMath>)
        done = JPEGSIMD::rgbToYccRow(p, w, math.factors, luma, cb, cr);
    // Finishes the pixels the vector code left over, or the whole row when it did none.
    for (int i = done; i < w; ++i) {
        int cbValue, crValue;
        luma[i] = convert(p + i * Layout::pixelBytes, cbValue, crValue);
        cb[i] = static_cast<short>(cbValue);
        cr[i] = static_cast<short>(crValue);
    }
}

// Halves the Cb and Cr rows across as far as the vector code goes and returns the number of
// samples done, from which the caller's scalar loop continues. Both calls get the same width, so
// one count serves for both. A negative slot means that there is no such neighbour row.
template <class Layout, class Math>
int Image_EncodingVariant<Layout, Math>::halveInVectors(int above, int top, int below, bool cosited) {
    const auto cb = [&](int slot) { return slot < 0 ? nullptr : cbRow(slot); };
    const auto cr = [&](int slot) { return slot < 0 ? nullptr : crRow(slot); };
    JPEGSIMD::halveChromaRow(cb(above), cb(top), cb(below), this->width, cosited, this->cbPos);
    return JPEGSIMD::halveChromaRow(cr(above), cr(top), cr(below), this->width, cosited, this->crPos);
}

// Handles the last pixel of an odd width, which has no partner: its chroma is taken unfiltered and
// its luma repeated. With w = 5, chroma sample 2 comes from pixel 4 and luma[5] copies luma[4], so
// the output row must be at least w + 1 wide.
template <class Layout, class Math>
void Image_EncodingVariant<Layout, Math>::oddLastPixel(const short* cb, const short* cr,
                                                       unsigned char* luma) {
    const int w = this->width;
    this->cbPos[w / 2] = Math::sample(cb[w - 1], 0);
    this->crPos[w / 2] = Math::sample(cr[w - 1], 0);
    luma[w] = luma[w - 1];
}

// Slot 0 must be filled first. The row above usually still sits in slot 2 from the previous pair,
// and converting the lower row would overwrite it. The swap also hands slot 2 a part that is free
// to reuse, so a pair costs two conversions instead of three.
template <class Layout, class Math> void Image_EncodingVariant<Layout, Math>::convertAroundRow() {
    convertRow(this->row - 1, nullptr, 0);
    convertRow(this->row, this->lumaPos, 1);
    convertRow(this->row + 1, this->lumaPos + this->ycc->width, 2);
}

// Converts one row at full chroma width, each pixel supplying its own sample, hence the shift of
// 0.
template <class Layout, class Math> void Image_EncodingVariant<Layout, Math>::copyLine() {
    if (vectorRows()) {
        convertRow(this->row, this->lumaPos, 0);
        const short *cb = cbRow(0), *cr = crRow(0);
        for (int i = 0; i < this->width; ++i) {
            this->cbPos[i] = Math::sample(cb[i], 0);
            this->crPos[i] = Math::sample(cr[i], 0);
        }
        this->row += 1;
        return;
    }
    const unsigned char* p = source(this->row);
    for (int i = 0; i < this->width; ++i, p += Layout::pixelBytes) {
        int cb, cr;
        this->lumaPos[i] = convert(p, cb, cr);
        this->cbPos[i] = Math::sample(cb, 0);
        this->crPos[i] = Math::sample(cr, 0);
    }
    this->row += 1;
}

// Averages the chroma of pixels 2i and 2i + 1, which places the sample midway between them.
template <class Layout, class Math> void Image_EncodingVariant<Layout, Math>::centeredSingleLine() {
    const int w = this->width;
    if (vectorRows()) {
        unsigned char* luma = this->lumaPos;
        convertRow(this->row, luma, 0);
        const short *cb = cbRow(0), *cr = crRow(0);
        for (int i = halveInVectors(-1, 0, -1, false); i < w / 2; ++i) {
            this->cbPos[i] = Math::sample(cb[2 * i] + cb[2 * i + 1], 1);
            this->crPos[i] = Math::sample(cr[2 * i] + cr[2 * i + 1], 1);
        }
        if (w & 1)
            oddLastPixel(cb, cr, luma);
        this->row += 1;
        return;
    }
    const unsigned char* p = source(this->row);
    unsigned char* luma = this->lumaPos;
    for (int i = 0; i < w / 2; ++i, p += 2 * Layout::pixelBytes) {
        int cb0, cr0, cb1, cr1;
        luma[2 * i] = convert(p, cb0, cr0);
        luma[2 * i + 1] = convert(p + Layout::pixelBytes, cb1, cr1);
        this->cbPos[i] = Math::sample(cb0 + cb1, 1);
        this->crPos[i] = Math::sample(cr0 + cr1, 1);
    }
    // The loop has moved p past w / 2 pairs, so it now points at the unpaired last pixel.
    if (w & 1) {
        int cb, cr;
        luma[w - 1] = convert(p, cb, cr);
        this->cbPos[w / 2] = Math::sample(cb, 0);
        this->crPos[w / 2] = Math::sample(cr, 0);
        luma[w] = luma[w - 1];
    }
    this->row += 1;
}

// Averages the chroma of two vertically adjacent pixels at full width. An added odd column is not
// written here; asYCCWith supplies it.
template <class Layout, class Math> void Image_EncodingVariant<Layout, Math>::centeredMultiLine() {
    if (vectorRows()) {
        convertRow(this->row, this->lumaPos, 0);
        convertRow(this->row + 1, this->lumaPos + this->ycc->width, 1);
        const short *cbT = cbRow(0), *crT = crRow(0), *cbB = cbRow(1), *crB = crRow(1);
        for (int i = 0; i < this->width; ++i) {
            this->cbPos[i] = Math::sample(cbT[i] + cbB[i], 1);
            this->crPos[i] = Math::sample(crT[i] + crB[i], 1);
        }
        this->row += 2;
        return;
    }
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

// Averages the chroma of each 2 x 2 group with a shift of 2. The last column of an odd width has
// only two pixels, one above the other, and uses a shift of 1.
template <class Layout, class Math> void Image_EncodingVariant<Layout, Math>::centeredSquareLine() {
    const int w = this->width;
    if (vectorRows()) {
        unsigned char* luma = this->lumaPos;
        unsigned char* below = luma + this->ycc->width;
        convertRow(this->row, luma, 0);
        convertRow(this->row + 1, below, 1);
        const short *cbT = cbRow(0), *crT = crRow(0), *cbB = cbRow(1), *crB = crRow(1);
        for (int i = halveInVectors(-1, 0, 1, false); i < w / 2; ++i) {
            this->cbPos[i] = Math::sample(cbT[2 * i] + cbT[2 * i + 1] + cbB[2 * i] + cbB[2 * i + 1], 2);
            this->crPos[i] = Math::sample(crT[2 * i] + crT[2 * i + 1] + crB[2 * i] + crB[2 * i + 1], 2);
        }
        if (w & 1) {
            this->cbPos[w / 2] = Math::sample(cbT[w - 1] + cbB[w - 1], 1);
            this->crPos[w / 2] = Math::sample(crT[w - 1] + crB[w - 1], 1);
            luma[w] = luma[w - 1];
            below[w] = luma[w - 1];
        }
        this->row += 2;
        return;
    }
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

// Converts the second row of the picture, whose chroma is not output here because row 0 supplied
// the first chroma row alone.
template <class Layout, class Math> void Image_EncodingVariant<Layout, Math>::cositedYLine() {
    const int w = this->width;
    if (vectorRows()) {
        // The differences stay in slot 0 although no chroma is written: the next pair filters
        // across this row and finds it in the cache.
        convertRow(this->row, this->lumaPos, 0);
        if (this->hShift == 1 && (w & 1))
            this->lumaPos[w] = this->lumaPos[w - 1];
        this->row += 1;
        return;
    }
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
    if (vectorRows()) {
        unsigned char* luma = this->lumaPos;
        convertRow(this->row, luma, 0);
        const short *cb = cbRow(0), *cr = crRow(0);
        // Pixel 0 has no left neighbour, so the first sample takes that pixel alone.
        this->cbPos[0] = Math::sample(cb[0], 0);
        this->crPos[0] = Math::sample(cr[0], 0);
        // The filter reads column 2k - 1, so k must not start below 1.
        for (int k = halveInVectors(-1, 0, -1, true); k < w / 2; ++k) {
            this->cbPos[k] = Math::sample(cb[2 * k - 1] + 2 * cb[2 * k] + cb[2 * k + 1], 2);
            this->crPos[k] = Math::sample(cr[2 * k - 1] + 2 * cr[2 * k] + cr[2 * k + 1], 2);
        }
        if (w & 1)
            oddLastPixel(cb, cr, luma);
        this->row += 1;
        return;
    }
    constexpr int step = Layout::pixelBytes;
    const unsigned char* p = source(this->row);
    unsigned char* luma = this->lumaPos;
    int cbEven, crEven, cbOdd = 0, crOdd = 0;
    luma[0] = convert(p, cbEven, crEven);
    this->cbPos[0] = Math::sample(cbEven, 0);
    this->crPos[0] = Math::sample(crEven, 0);
    if (w > 1)
        luma[1] = convert(p + step, cbOdd, crOdd);
    // The odd pixel on the right of one sample is the left neighbour of the next and is carried
    // over, so each pixel is converted once. With w = 6, sample 1 uses pixels 1, 2, 3 and sample 2
    // uses pixels 3, 4, 5.
    for (int k = 1; k < w / 2; ++k) {
        int cbNext, crNext;
        luma[2 * k] = convert(p + 2 * k * step, cbEven, crEven);
        luma[2 * k + 1] = convert(p + (2 * k + 1) * step, cbNext, crNext);
        this->cbPos[k] = Math::sample(cbOdd + 2 * cbEven + cbNext, 2);
        this->crPos[k] = Math::sample(crOdd + 2 * crEven + crNext, 2);
        cbOdd = cbNext;
        crOdd = crNext;
    }
    // A width of 1 skips the loop and comes here too, rewriting sample 0 with the same pixel and
    // padding luma[1].
    if (w & 1) {
        int cb, cr;
        luma[w - 1] = convert(p + (w - 1) * step, cb, cr);
        this->cbPos[w / 2] = Math::sample(cb, 0);
        this->crPos[w / 2] = Math::sample(cr, 0);
        luma[w] = luma[w - 1];
    }
    this->row += 1;
}

// Filters chroma down the columns with weights 1, 2, 1 over the rows around the current one, at
// full width; the weights add up to 4, hence the shift of 2. Row - 1 must exist in the source,
// which cosited() ensures by treating the top of the picture separately.
template <class Layout, class Math> void Image_EncodingVariant<Layout, Math>::cositedMultiLine() {
    if (vectorRows()) {
        convertAroundRow();
        const short *cbA = cbRow(0), *crA = crRow(0), *cbT = cbRow(1), *crT = crRow(1);
        const short *cbB = cbRow(2), *crB = crRow(2);
        for (int i = 0; i < this->width; ++i) {
            this->cbPos[i] = Math::sample(cbA[i] + 2 * cbT[i] + cbB[i], 2);
            this->crPos[i] = Math::sample(crA[i] + 2 * crT[i] + crB[i], 2);
        }
        this->row += 2;
        return;
    }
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

// Writes the luma of two vertically adjacent pixels and returns their chroma summed with the pixel
// above, the middle one counting twice. The luma of the pixel above is dropped, because the
// previous pair of rows already wrote it.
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
    if (vectorRows()) {
        unsigned char* luma = this->lumaPos;
        convertAroundRow();
        const short *cbA = cbRow(0), *crA = crRow(0), *cbT = cbRow(1), *crT = crRow(1);
        const short *cbB = cbRow(2), *crB = crRow(2);
        auto cbColumn = [&](int j) { return cbA[j] + 2 * cbT[j] + cbB[j]; };
        auto crColumn = [&](int j) { return crA[j] + 2 * crT[j] + crB[j]; };
        // Column 0 has no left neighbour and is filtered vertically only, so its weights add up to
        // 4 instead of 16.
        this->cbPos[0] = Math::sample(cbColumn(0), 2);
        this->crPos[0] = Math::sample(crColumn(0), 2);
        for (int k = halveInVectors(0, 1, 2, true); k < w / 2; ++k) {
            // The vertical and horizontal weights multiply to a total of 4 * 4 = 16, which the
            // shift of 4 divides out. Rounding happens once, at the end.
            this->cbPos[k] = Math::sample(cbColumn(2 * k - 1) + 2 * cbColumn(2 * k) + cbColumn(2 * k + 1), 4);
            this->crPos[k] = Math::sample(crColumn(2 * k - 1) + 2 * crColumn(2 * k) + crColumn(2 * k + 1), 4);
        }
        if (w & 1) {
            this->cbPos[w / 2] = Math::sample(cbColumn(w - 1), 2);
            this->crPos[w / 2] = Math::sample(crColumn(w - 1), 2);
            luma[w] = luma[w - 1];
            luma[this->ycc->width + w] = luma[w - 1];
        }
        this->row += 2;
        return;
    }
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
    // Column sums are carried over from one sample to the next, so the three source rows are
    // converted once per column even though odd columns serve two samples.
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

// The template members are defined in this source file, so other files can link only against the
// combinations instantiated here. A new layout or arithmetic needs its own lines.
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

// Prefers the tables when they fit the coefficients. The caller owns the converter; copyFromWith
// deletes the one it is given.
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
    // These serve as rounding terms and alignment masks, which works for sampling factors that are
    // powers of two.
    const int hs = hFactor - 1, vs = vFactor - 1;
    // A larger picture is cropped about its centre; a smaller one is centred, aligned to the sampling.
    const int w = std::min(rgb->width, width);
    const int h = std::min(rgb->height, height);
    const int x0 = rgb->width > width ? (rgb->width - width) >> 1 : 0;
    const int y0 = rgb->height > height ? (rgb->height - height) >> 1 : 0;
    short result = converter->initialize(rgb, x0, y0, w, h);
    // The offset is half the spare space, rounded down to a multiple of the sampling factor so
    // that chroma samples stay aligned. At factor 2, a width of 100 in 104 starts at column 2, in
    // 102 at column 0, and 5 in 6 also at 0, which leaves the added column on the right.
    if (result == 0)
        result = converter->copy(this, ((width - w + hs) >> 1) & ~hs, ((height - h + vs) >> 1) & ~vs);
    // Reached on success and failure alike, since this method owns the converter.
    delete converter;
    return result;
}

short Image_YCC::copyFromRGB(const Image_RGB* rgb) const {
    // Tested before the factory runs, so a rejected request creates no converter that would have
    // to be freed.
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

// Allocates an image, fills it through the given copy method and returns it to the caller, who
// owns it. Missing pixels, an oversized result or a failed step give null.
Image_YCC* Image_RGB::asYCCWith(short hFactor, short vFactor, bool roundHeight,
                                short (Image_YCC::*copyFrom)(const Image_RGB*) const) const {
    if (!pixels)
        return nullptr;
    auto* out = new Image_YCC(hFactor, vFactor);
    if (hFactor == 2 && vFactor == 2)
        out->positioning = 1;
    // Keeps the rounding below from dividing by zero when the factor is out of range.
    const int v = vFactor < 1 ? 1 : vFactor;
    // Computed in 64 bits because rounding up can pass the int range. A height of 17 with factor 2
    // becomes 18, and a width of 5 becomes 6; a width of 0x7FFFFFFF rounds to one more and is
    // refused before the casts.
    const int64_t outHeight = roundHeight ? (int64_t(height) + v - 1) / v * v : height;
    const int64_t outWidth = (int64_t(width) + 1) & ~int64_t(1);
    if (outWidth > 0x7FFFFFFF || outHeight > 0x7FFFFFFF ||
        out->create(static_cast<int>(outWidth), static_cast<int>(outHeight)) != 0 ||
        (out->*copyFrom)(this) != 0) {
        delete out;
        return nullptr;
    }
    // Only the converters that halve chroma across write the column an odd width adds; at full
    // chroma width it repeats the picture's last column here, in every plane.
    if (out->width > width && out->hFactor == 1) {
        unsigned char* const planes[] = {out->lumaPlane, out->cbPlane, out->crPlane};
        for (unsigned char* plane : planes) {
            // At a horizontal factor of 1 the chroma rows are as wide as the luma rows, so one
            // stride serves all the planes and only the row count differs.
            const int rows = plane == out->lumaPlane ? out->height : out->chromaHeight();
            for (int r = 0; r < rows; ++r) {
                unsigned char* line = plane + int64_t(r) * out->width;
                line[width] = line[width - 1];
            }
        }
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
