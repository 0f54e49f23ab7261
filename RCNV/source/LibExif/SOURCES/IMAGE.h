// Image buffers of the container library: interleaved RGB, planar YCbCr, and the base of the colour
// converters that move pixels between them band by band.
#pragma once

#include "RESULT.h"

#include <cstdint>

// An unsigned ratio, as the YCbCrCoefficients tag stores the luma coefficients.
struct Image_Rational {
    uint32_t numerator = 0;
    uint32_t denominator = 0;

    Image_Rational reduce() const;
    // 16.16 fixed point, rounded; 0 for a zero denominator.
    int fixed() const;
    friend bool operator==(const Image_Rational& a, const Image_Rational& b);
};

// The BT.601 luma coefficients 299/1000, 587/1000, 114/1000.
extern const Image_Rational Image_DefaultCoefficients[3];

// Largest pixel buffer an image will allocate; larger requests are refused as out of memory, so a
// hostile header cannot make a reader claim gigabytes.
constexpr uint64_t Image_MaxBufferBytes = uint64_t(1) << 30;

class Image_YCC;

// An interleaved 8-bit colour image: RGB (R, G, B), DIB (B, G, R, bottom row first, rows padded to 4
// bytes) or pixmap (filler, R, G, B, rows padded to 8 bytes).
class Image_RGB {
public:
    enum { RGB = 0, DIB = 1, PixMap = 2 };

    int width = 0;
    int height = 0;
    unsigned char* pixels = nullptr;
    int rowBytes = 0;
    int type = RGB;
    int attached = 0;

    Image_RGB() = default;
    ~Image_RGB();
    Image_RGB(const Image_RGB&) = delete;
    Image_RGB& operator=(const Image_RGB&) = delete;

    short create(int width, int height, int pixelType);
    short attach(unsigned char* data, int width, int height, int pixelType);
    void detach();
    short padding();
    int pixelType() const { return type; }
    void setPixMapRowBytes(unsigned value);

    Image_RGB* decimatedWith(int width, int height) const;
    Image_RGB* decimatedBy(int n) const;
    Image_RGB* rotatedBy(short quarterTurns) const;

    // Conversions to YCbCr (encoding converters).
    Image_YCC* asYCC(short hFactor, short vFactor) const;
    Image_YCC* asYCCDIB(short hFactor, short vFactor) const;
    Image_YCC* asYCCPix(short hFactor, short vFactor) const;

    // Bytes per row for a layout, or -1 when the layout is unknown or the row would not fit an int.
    static int64_t rowBytesFor(int width, int pixelType);

private:
    void release();
    Image_YCC* asYCCWith(short hFactor, short vFactor, bool roundHeight,
                         short (Image_YCC::*copy)(const Image_RGB*) const) const;
};

// A planar 8-bit YCbCr image with optional 2:1 chroma subsampling in either direction.
class Image_YCC {
public:
    int width = 0;
    int height = 0;
    short hFactor = 1;
    short vFactor = 1;
    int chromaWidth = 0;
    short positioning = 2; // 1 centred, 2 co-sited
    Image_Rational coefficients[3] = {{299, 1000}, {587, 1000}, {114, 1000}};
    unsigned char* lumaPlane = nullptr;
    unsigned char* cbPlane = nullptr;
    unsigned char* crPlane = nullptr;

    Image_YCC(short hFactor, short vFactor);
    ~Image_YCC();
    Image_YCC(const Image_YCC&) = delete;
    Image_YCC& operator=(const Image_YCC&) = delete;

    short create(int width, int height);
    int chromaHeight() const { return (height + vFactor - 1) / vFactor; }
    short setCoefficients(const Image_Rational coefficients[3]);
    // 1004 unless every coefficient can drive the converters: a non-zero denominator, LumaRed and
    // LumaBlue below 1 and LumaGreen above 0 (their complements and LumaGreen are divisors), none above 1.
    static short checkCoefficients(const Image_Rational coefficients[3]);
    static short checkCoefficient(int index, const Image_Rational& coefficient);

    short copyFromYCC(const Image_YCC* source, int startRow);
    Image_YCC* copy422to420() const;
    Image_YCC* copy420to422() const;
    Image_YCC* copy(short hFactor, short vFactor) const;

    // Conversions from RGB (encoding converters).
    short copyFromRGB(const Image_RGB* rgb) const;
    short copyFromDIB(const Image_RGB* rgb) const;
    short copyFromPix(const Image_RGB* rgb) const;
    // Conversions to RGB (decoding converters).
    Image_RGB* asRGB() const;
    Image_RGB* asDIB() const;
    Image_RGB* asPix() const;

private:
    void release();
    // A new image of sampling (2, v) with this luma, its chroma left to the caller; null unless this
    // image is subsampled horizontally and vertically otherwise.
    Image_YCC* resampled(short v, short positioning) const;
    short copyFromWith(const Image_RGB* rgb, class Image_ColorConverter* converter) const;
    Image_RGB* asLayout(int pixelType) const;
};

// Converts between an Image_RGB region and Image_YCC bands. The families of the encoding and decoding
// converters implement the line functions; the band walk lives here.
class Image_ColorConverter {
public:
    const Image_RGB* rgbImage = nullptr;
    int column = 0;
    int row = 0;
    int width = 0;
    int rowsLeft = 0;
    short hShift = 0;
    short vShift = 0;
    const Image_YCC* ycc = nullptr;
    unsigned char* lumaPos = nullptr;
    unsigned char* cbPos = nullptr;
    unsigned char* crPos = nullptr;

    Image_ColorConverter() = default;
    Image_ColorConverter(const Image_ColorConverter&) = delete;
    Image_ColorConverter& operator=(const Image_ColorConverter&) = delete;

    virtual void centered(int lines);
    virtual void squareLinePad() = 0;
    virtual void cosited(int lines) = 0;
    virtual short setup(const Image_YCC* ycc, int x, int y, int& lines);
    virtual void copyLine() = 0;
    virtual void centeredSingleLine() = 0;
    virtual void centeredMultiLine() = 0;
    virtual void centeredSquareLine() = 0;
    virtual ~Image_ColorConverter() = default;
    virtual short initialize(const Image_RGB* rgb, int x, int y, int width, int height);
    // A region of `height` rows converted band by band into images of a band's size, one walk over
    // it: before each band, moveTo names the image the band's rows go to, from row y on; afterwards
    // row is the row after the last one written (a band's last row may wait for the next band).
    short initializeBands(int width, int height);
    short moveTo(const Image_RGB* rgb, int y);

    short copy(const Image_YCC* ycc, int x, int y);
    short padImage(const Image_YCC* band);

    static Image_ColorConverter* rgb2ycc(const Image_Rational* coefficients);
    static Image_ColorConverter* dib2ycc(const Image_Rational* coefficients);
    static Image_ColorConverter* pix2ycc(const Image_Rational* coefficients);
    static Image_ColorConverter* ycc2rgb(const Image_Rational* coefficients);
    static Image_ColorConverter* ycc2dib(const Image_Rational* coefficients);
    static Image_ColorConverter* ycc2pix(const Image_Rational* coefficients);
};

// How the converter families find picture row r of an Image_RGB and the bytes of one pixel. The family
// decides; the image's own layout code is not consulted.
struct Image_RGBLayout {
    static constexpr int pixelBytes = 3;
    static unsigned char* row(const Image_RGB& image, int r) {
        return image.pixels + static_cast<int64_t>(r) * image.rowBytes;
    }
    static void get(const unsigned char* p, int& r, int& g, int& b) {
        r = p[0];
        g = p[1];
        b = p[2];
    }
    static void put(unsigned char* p, int r, int g, int b) {
        p[0] = static_cast<unsigned char>(r);
        p[1] = static_cast<unsigned char>(g);
        p[2] = static_cast<unsigned char>(b);
    }
};

// Bottom-up rows of B, G, R.
struct Image_DIBLayout {
    static constexpr int pixelBytes = 3;
    static unsigned char* row(const Image_RGB& image, int r) {
        return image.pixels + static_cast<int64_t>(image.height - 1 - r) * image.rowBytes;
    }
    static void get(const unsigned char* p, int& r, int& g, int& b) {
        b = p[0];
        g = p[1];
        r = p[2];
    }
    static void put(unsigned char* p, int r, int g, int b) {
        p[0] = static_cast<unsigned char>(b);
        p[1] = static_cast<unsigned char>(g);
        p[2] = static_cast<unsigned char>(r);
    }
};

// A filler byte (written 0) before R, G, B.
struct Image_PixLayout {
    static constexpr int pixelBytes = 4;
    static unsigned char* row(const Image_RGB& image, int r) {
        return image.pixels + static_cast<int64_t>(r) * image.rowBytes;
    }
    static void get(const unsigned char* p, int& r, int& g, int& b) {
        r = p[1];
        g = p[2];
        b = p[3];
    }
    static void put(unsigned char* p, int r, int g, int b) {
        p[0] = 0;
        p[1] = static_cast<unsigned char>(r);
        p[2] = static_cast<unsigned char>(g);
        p[3] = static_cast<unsigned char>(b);
    }
};
