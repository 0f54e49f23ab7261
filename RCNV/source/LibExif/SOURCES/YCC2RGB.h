// Decoding colour converters: the planes of an Image_YCC into RGB, DIB or pixmap pixels. Centred chroma
// is replicated over the pixels it covers; co-sited chroma is interpolated half way between samples.
#pragma once

#include "IMAGE.h"

#include <vector>

// Direction base of one family: the co-sited band walk and the row held back between bands.
template <class Layout> class Image_DecodingConverter : public Image_ColorConverter {
public:
    unsigned char* cacheLuma = nullptr;
    unsigned char* cacheCb = nullptr;
    unsigned char* cacheCr = nullptr;

    Image_DecodingConverter() = default;
    ~Image_DecodingConverter() override;

    void squareLinePad() override {}
    void cosited(int lines) override;
    short setup(const Image_YCC* ycc, int x, int y, int& lines) override;
    void copyLine() override { convertLine(lumaPos, cbPos, crPos); }
    short cache();

    virtual void convertLine(const unsigned char* y, const unsigned char* cb, const unsigned char* cr) = 0;
    virtual void cositedSingleLine(const unsigned char* y, const unsigned char* cb,
                                   const unsigned char* cr) = 0;
    virtual void cositedMultiLine(const unsigned char* y, const unsigned char* cbAbove,
                                  const unsigned char* crAbove) = 0;
    virtual void cositedSquareLine(const unsigned char* y, const unsigned char* cbAbove,
                                   const unsigned char* crAbove) = 0;

private:
    // The cache holds a row still to be converted (the allocation outlives it).
    bool rowCached = false;
};

// Per-pixel arithmetic in 16.16 fixed point with the band's coefficients.
struct Image_CalcDecodeMath {
    int redFactor = 19595;
    int greenFactor = 38470;
    int blueFactor = 7471;
    // Floor division by greenFactor of numerators below 2^24 as a multiplication and a shift.
    static constexpr int kGreenShift = 40;
    uint64_t greenReciprocal = 0;

    struct Chroma {
        int red;
        int blue;
    };

    Image_CalcDecodeMath();
    static int isAvail(const Image_Rational*) { return 1; }
    short load(const Image_YCC* ycc);
    Chroma chroma(int cb, int cr) const {
        return {(131072 - 2 * redFactor) * (cr - 128), (131072 - 2 * blueFactor) * (cb - 128)};
    }
    // v / 65536 rounded to nearest, ties to even, clamped to 0..255 (0 for v < 0, 255 beyond 0xFEFFFF).
    static int round(int v) {
        const int r = (v + ((v >> 16) & 1) + 32767) >> 16;
        return r < 0 ? 0 : r > 255 ? 255 : r;
    }
    void pixel(int y, Chroma c, int& r, int& g, int& b) const {
        const int ys = y << 16;
        r = round(ys + c.red);
        b = round(ys + c.blue);
        int n = ys + (greenFactor >> 1) - r * redFactor - b * blueFactor;
        n = n < 0 ? 0 : n;
        const int q = static_cast<int>((uint64_t(n) * greenReciprocal) >> kGreenShift);
        g = q > 255 ? 255 : q;
    }

private:
    void setGreen(int factor);
};

// Per-pixel lookups in the tables made for the default coefficients.
struct Image_TableDecodeMath {
    const unsigned char* red = nullptr;
    const unsigned char* green = nullptr;
    const unsigned char* blue = nullptr;
    const unsigned short* greenShare = nullptr;

    // The table rows a chroma pair selects: red and blue indexed by Y * 256, green by Y.
    struct Chroma {
        const unsigned char* red;
        const unsigned char* blue;
        const unsigned char* green;
    };

    static int isAvail(const Image_Rational* coefficients);
    short load(const Image_YCC* ycc);
    Chroma chroma(int cb, int cr) const {
        return {red + cr, blue + cb, green + greenShare[cr * 256 + cb] * 256};
    }
    void pixel(int y, Chroma c, int& r, int& g, int& b) const {
        r = c.red[y << 8];
        b = c.blue[y << 8];
        g = c.green[y];
    }
};

// The line functions of one family and one variant.
template <class Layout, class Math>
class Image_DecodingVariant final : public Image_DecodingConverter<Layout> {
public:
    Math math;

    static int isAvail(const Image_Rational* coefficients) { return Math::isAvail(coefficients); }
    short setup(const Image_YCC* ycc, int x, int y, int& lines) override;
    void centeredSingleLine() override;
    void centeredMultiLine() override;
    void centeredSquareLine() override;
    void convertLine(const unsigned char* y, const unsigned char* cb, const unsigned char* cr) override;
    void cositedSingleLine(const unsigned char* y, const unsigned char* cb, const unsigned char* cr) override;
    void cositedMultiLine(const unsigned char* y, const unsigned char* cbAbove,
                          const unsigned char* crAbove) override;
    void cositedSquareLine(const unsigned char* y, const unsigned char* cbAbove,
                           const unsigned char* crAbove) override;

private:
    unsigned char* destination(int r) const;
    template <int Rows, int Across> void centeredLines();

    // RGB pixels through the tables go in vectors as luma plus per-pixel offsets, which the tables are:
    // each channel is luma plus an offset of the chroma, clamped (checked once over every entry).
    bool vectorRows() const;
    // Sets the offsets of `pixels` pixels (a multiple of `across`) from `first` on, chroma pair k
    // covering `across` of them from the first.
    void setOffsets(int first, int pixels, int across, const unsigned char* cb, const unsigned char* cr);
    void convertByOffsets(const unsigned char* y, unsigned char* dst);
    std::vector<short> offsets;
};

using Image_YCC2RGBConverter = Image_DecodingConverter<Image_RGBLayout>;
using Image_YCC2DIBConverter = Image_DecodingConverter<Image_DIBLayout>;
using Image_YCC2PixConverter = Image_DecodingConverter<Image_PixLayout>;
using Image_CalcYCC2RGB = Image_DecodingVariant<Image_RGBLayout, Image_CalcDecodeMath>;
using Image_CalcYCC2DIB = Image_DecodingVariant<Image_DIBLayout, Image_CalcDecodeMath>;
using Image_CalcYCC2Pix = Image_DecodingVariant<Image_PixLayout, Image_CalcDecodeMath>;
using Image_TableYCC2RGB = Image_DecodingVariant<Image_RGBLayout, Image_TableDecodeMath>;
using Image_TableYCC2DIB = Image_DecodingVariant<Image_DIBLayout, Image_TableDecodeMath>;
using Image_TableYCC2Pix = Image_DecodingVariant<Image_PixLayout, Image_TableDecodeMath>;

extern template class Image_DecodingConverter<Image_RGBLayout>;
extern template class Image_DecodingConverter<Image_DIBLayout>;
extern template class Image_DecodingConverter<Image_PixLayout>;
extern template class Image_DecodingVariant<Image_RGBLayout, Image_CalcDecodeMath>;
extern template class Image_DecodingVariant<Image_DIBLayout, Image_CalcDecodeMath>;
extern template class Image_DecodingVariant<Image_PixLayout, Image_CalcDecodeMath>;
extern template class Image_DecodingVariant<Image_RGBLayout, Image_TableDecodeMath>;
extern template class Image_DecodingVariant<Image_DIBLayout, Image_TableDecodeMath>;
extern template class Image_DecodingVariant<Image_PixLayout, Image_TableDecodeMath>;
