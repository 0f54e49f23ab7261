// The JPEG codec's vector kernels behind one run-time dispatch: the best instruction set the processor
// offers is chosen on the first call. Every kernel gives the same bits as the scalar code beside its
// caller, which stays the reference (and runs alone while vectors are turned off).
#pragma once

#include <cstdint>

namespace JPEGSIMD {

// On where the processor has vector instructions Highway uses; off sends every caller to its scalar
// code. setEnabled(true) asks again which targets are supported (tests narrow them one by one).
bool enabled();
void setEnabled(bool on);

// The integer inverse DCT of 64 dequantised coefficients in natural order, level-shifted, clamped to
// 0..255 and stored as eight rows of eight samples `stride` apart.
void inverseDCT(const short* block, unsigned char* dst, int stride);

// The integer forward DCT of eight rows of eight samples, `stride` apart, to coefficients in natural
// order.
void forwardDCT(const unsigned char* samples, int stride, short* coefficients);

// A quantisation table laid out for quantize: per natural position the divisor (1 to 255), half of
// it, and its reciprocal.
struct QuantizeTable {
    alignas(64) int32_t divisor[64];
    alignas(64) int32_t half[64];
    alignas(64) float reciprocal[64];
    void set(const short* zigzagTable, const unsigned char* zigzagToNatural);
};

// A quantised value as the Huffman coder appends it: its size s (the bit length of its magnitude, 0 for
// zero) in the low 5 bits, and above them the s bits that follow its code (the value when positive,
// its ones' complement when negative).
inline uint32_t codedValue(int value) {
    const unsigned magnitude = static_cast<unsigned>(value < 0 ? -value : value);
    if (magnitude == 0)
        return 0;
    const unsigned size = 32u - static_cast<unsigned>(__builtin_clz(magnitude));
    const unsigned bits = (value < 0 ? ~magnitude : magnitude) & ((1u << size) - 1);
    return (bits << 5) | size;
}

// Per position sign(v) * ((|v| + half) / divisor), natural order in and out, into quantized and as
// codedValue into coded; returns bit p set for each position p whose value is not zero.
uint64_t quantize(const short* coefficients, const QuantizeTable& table, short* quantized, uint32_t* coded);

// The arithmetic RGB-to-YCbCr conversion of one pixel row in 16.16 fixed point: luma, and the colour
// differences b - y and r - y each divided by the complement of its factor (truncated toward zero).
// Only for factors that are not negative, sum to at most 1 and leave the complements non-zero: then
// every numerator lies within 2^24 in magnitude and every quotient within 255.
struct EncodeFactors {
    int32_t red = 0, green = 0, blue = 0;
    int32_t cbDivisor = 1, crDivisor = 1;
    float cbReciprocal = 1, crReciprocal = 1;
    bool usable = false;
    void set(int redFactor, int greenFactor, int blueFactor);
};

// Converts the leading pixels of a row of n RGB pixels (3 bytes each) in whole vectors and returns how
// many; the caller converts the rest.
int rgbToYccRow(const unsigned char* rgb, int n, const EncodeFactors& factors, unsigned char* luma, short* cb,
                short* cr);

// Halves rows of colour differences (as rgbToYccRow gives them) to chroma samples. The column sums are
// `top` alone, top + below (`above` null), or above + 2 top + below; output k sums columns 2k and
// 2k + 1 (centred) or 2k - 1, 2k and 2k + 1 with weights 1, 2, 1 (co-sited), and its sample is
// 128 + sum / (2 x total weight), the sum taken as a short, ties to even, clamped to 0..255. Outputs
// from 0 (centred) or 1 (co-sited) are written in whole vectors over a row of n columns; returns the
// first output left to the caller.
int halveChromaRow(const short* above, const short* top, const short* below, int n, bool cosited,
                   unsigned char* out);

// YCbCr to RGB where each channel is luma plus a per-pixel offset, clamped to 0..255: the leading pixels
// of a row of n in whole vectors, 3 bytes each; returns how many, the caller converts the rest.
int offsetsToRgbRow(const unsigned char* luma, const short* redOffset, const short* greenOffset,
                    const short* blueOffset, int n, unsigned char* rgb);

} // namespace JPEGSIMD
