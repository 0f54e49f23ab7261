// Encoding colour converters: RGB, DIB or pixmap pixels into the planes of an Image_YCC, centred or
// co-sited, through fixed-point arithmetic or the lookup tables of MAKETBL.
#pragma once

#include "IMAGE.h"
#include "JPEGSIMD.h"

#include <cstddef>
#include <vector>

// Direction base of one family: the band walk of co-sited encoding.
template <class Layout> class Image_EncodingConverter : public Image_ColorConverter {
public:
    int firstBand = 0;

    void squareLinePad() override;
    void cosited(int lines) override;
    short initialize(const Image_RGB* rgb, int x, int y, int width, int height) override;
    virtual void cositedYLine() = 0;
    virtual void cositedSingleLine() = 0;
    virtual void cositedMultiLine() = 0;
    virtual void cositedSquareLine() = 0;
};

// Per-pixel arithmetic in 16.16 fixed point with the band's coefficients.
struct Image_CalcEncodeMath {
    int redFactor = 19595;
    int greenFactor = 38470;
    int blueFactor = 7471;
    int lumaSum = 0;
    // The factors for the vector conversion of RGB rows.
    JPEGSIMD::EncodeFactors factors;

    Image_CalcEncodeMath() { factors.set(redFactor, greenFactor, blueFactor); }

    static int isAvail(const Image_Rational*) { return 1; }
    short load(const Image_YCC* ycc);
    // Luma of one pixel; cb and cr receive twice the centred colour differences.
    unsigned char pixel(int r, int g, int b, int& cb, int& cr) {
        const int s = r * redFactor + g * greenFactor + b * blueFactor;
        lumaSum = s;
        cb = (b * 65536 - s) / (65536 - blueFactor);
        cr = (r * 65536 - s) / (65536 - redFactor);
        return s >= 0xFF8000 ? 255 : static_cast<unsigned char>((s + 32768) >> 16);
    }
    // The sample of a weighted sum of 2^shift terms: 128 + sum / 2^(shift + 1), ties to even, clamped.
    static unsigned char sample(int sum, int shift) {
        const int s = static_cast<short>(sum);
        const int k = shift + 1;
        const int t = s + ((s >> k) & 1) + (1 << (k - 1)) - 1 + (128 << k);
        if (t < 0)
            return 0;
        return (t >> k) >= 256 ? 255 : static_cast<unsigned char>(t >> k);
    }
};

// Per-pixel lookups in the tables made for the default coefficients.
struct Image_TableEncodeMath {
    const unsigned short* red = nullptr;
    const unsigned short* green = nullptr;
    const unsigned short* blue = nullptr;
    const unsigned char* cbTable = nullptr;
    const unsigned char* crTable = nullptr;

    static int isAvail(const Image_Rational* coefficients);
    short load(const Image_YCC* ycc);
    unsigned char pixel(int r, int g, int b, int& cb, int& cr) const {
        const int y = (red[r] + green[g] + blue[b]) >> 8;
        cb = cbTable[b - y + 255];
        cr = crTable[r - y + 255];
        return static_cast<unsigned char>(y);
    }
    // The mean of 2^shift terms (each already offset by 128), ties to even.
    static unsigned char sample(int s, int shift) {
        switch (shift) {
        case 0:
            return static_cast<unsigned char>(s);
        case 1:
            return static_cast<unsigned char>((s + ((s >> 1) & 1)) >> 1);
        case 2:
            return static_cast<unsigned char>((s + ((s >> 1) & 3)) >> 2);
        default:
            return static_cast<unsigned char>((s + ((s >> 4) & 1) + 7) >> 4);
        }
    }
};

// The line functions of one family and one variant.
template <class Layout, class Math>
class Image_EncodingVariant final : public Image_EncodingConverter<Layout> {
public:
    Math math;

    static int isAvail(const Image_Rational* coefficients) { return Math::isAvail(coefficients); }
    short initialize(const Image_RGB* rgb, int x, int y, int width, int height) override;
    short setup(const Image_YCC* ycc, int x, int y, int& lines) override;
    void copyLine() override;
    void centeredSingleLine() override;
    void centeredMultiLine() override;
    void centeredSquareLine() override;
    void cositedYLine() override;
    void cositedSingleLine() override;
    void cositedMultiLine() override;
    void cositedSquareLine() override;

private:
    const unsigned char* source(int r) const;
    unsigned char convert(const unsigned char* p, int& cb, int& cr);
    void cositedColumn(const unsigned char* above, const unsigned char* top, const unsigned char* bottom,
                       unsigned char* luma, int& cbSum, int& crSum);

    // Whole rows converted at once in vectors: RGB pixels with the arithmetic variant and factors the
    // vector conversion takes. The line functions then filter the converted rows, with the same sums.
    bool vectorRows() const;
    // Source row r: luma into `luma` (discarded when null), colour differences into slot 0 to 2. Without
    // luma a row another slot still holds is taken over instead: the co-sited vertical filter reads
    // the row below one pair again as the row above the next.
    void convertRow(int r, unsigned char* luma, int slot);
    void forgetRows();
    // A single row's odd last pixel takes its own chroma; the luma row is padded with it.
    void oddLastPixel(const short* cb, const short* cr, unsigned char* luma);
    // The rows above, at and below the current one into slots 0, 1 and 2, the last two's luma stored.
    void convertAroundRow();
    const short* cbRow(int slot) const {
        return differences.data() + std::size_t(2 * slotPart[slot]) * this->width;
    }
    const short* crRow(int slot) const { return cbRow(slot) + this->width; }
    // Halves the colour differences of the slots given (see JPEGSIMD::halveChromaRow) into the chroma
    // rows, as far as whole vectors go; returns the first chroma sample left.
    int halveInVectors(int above, int top, int below, bool cosited);
    // Three parts of `differences`, one per slot, and the source row each part holds (-1: none).
    std::vector<short> differences;
    int slotPart[3] = {0, 1, 2};
    int partRow[3] = {-1, -1, -1};
    std::vector<unsigned char> discardedLuma;
};

using Image_RGB2YCCConverter = Image_EncodingConverter<Image_RGBLayout>;
using Image_DIB2YCCConverter = Image_EncodingConverter<Image_DIBLayout>;
using Image_Pix2YCCConverter = Image_EncodingConverter<Image_PixLayout>;
using Image_CalcRGB2YCC = Image_EncodingVariant<Image_RGBLayout, Image_CalcEncodeMath>;
using Image_CalcDIB2YCC = Image_EncodingVariant<Image_DIBLayout, Image_CalcEncodeMath>;
using Image_CalcPix2YCC = Image_EncodingVariant<Image_PixLayout, Image_CalcEncodeMath>;
using Image_TableRGB2YCC = Image_EncodingVariant<Image_RGBLayout, Image_TableEncodeMath>;
using Image_TableDIB2YCC = Image_EncodingVariant<Image_DIBLayout, Image_TableEncodeMath>;
using Image_TablePix2YCC = Image_EncodingVariant<Image_PixLayout, Image_TableEncodeMath>;

extern template class Image_EncodingConverter<Image_RGBLayout>;
extern template class Image_EncodingConverter<Image_DIBLayout>;
extern template class Image_EncodingConverter<Image_PixLayout>;
extern template class Image_EncodingVariant<Image_RGBLayout, Image_CalcEncodeMath>;
extern template class Image_EncodingVariant<Image_DIBLayout, Image_CalcEncodeMath>;
extern template class Image_EncodingVariant<Image_PixLayout, Image_CalcEncodeMath>;
extern template class Image_EncodingVariant<Image_RGBLayout, Image_TableEncodeMath>;
extern template class Image_EncodingVariant<Image_DIBLayout, Image_TableEncodeMath>;
extern template class Image_EncodingVariant<Image_PixLayout, Image_TableEncodeMath>;
