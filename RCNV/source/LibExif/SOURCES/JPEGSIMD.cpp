#include "JPEGSIMD.h"

// Compiled once per instruction set Highway targets; HWY_ONCE marks the last pass.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "JPEGSIMD.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include <cstring>

HWY_BEFORE_NAMESPACE();
namespace JPEGSIMD {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR

// Single lanes gain nothing over the callers' scalar code, which runs instead (see enabled).
void InverseDCT(const short*, unsigned char*, int) {}
void ForwardDCT(const unsigned char*, int, short*) {}
uint64_t Quantize(const short*, const QuantizeTable&, short*, uint32_t*) {
    return 0;
}
int RgbToYcc(const unsigned char*, int, const EncodeFactors&, unsigned char*, short*, short*) {
    return 0;
}
int OffsetsToRgb(const unsigned char*, const short*, const short*, const short*, int, unsigned char*) {
    return 0;
}
int HalveChroma(const short*, const short*, const short*, int, bool, unsigned char*) {
    return 0;
}

#else

using D16x8 = hn::Full128<int16_t>;
using V16x8 = hn::Vec<D16x8>;
// Eight 32-bit lanes where the vectors hold them, else four: a pass takes one or two rounds.
using D32 = hn::CappedTag<int32_t, 8>;
using V32 = hn::Vec<D32>;
using D32h = hn::Rebind<int16_t, D32>;

// r[i] becomes column i of the 8x8 matrix whose rows r held.
HWY_INLINE void transpose(V16x8 r[8]) {
    const D16x8 d16;
    const hn::Full128<int32_t> d32;
    const hn::Full128<int64_t> d64;
    const auto lo16 = [&](V16x8 a, V16x8 b) { return hn::BitCast(d32, hn::InterleaveLower(d16, a, b)); };
    const auto hi16 = [&](V16x8 a, V16x8 b) { return hn::BitCast(d32, hn::InterleaveUpper(d16, a, b)); };
    const auto a0 = lo16(r[0], r[1]), a1 = hi16(r[0], r[1]);
    const auto a2 = lo16(r[2], r[3]), a3 = hi16(r[2], r[3]);
    const auto a4 = lo16(r[4], r[5]), a5 = hi16(r[4], r[5]);
    const auto a6 = lo16(r[6], r[7]), a7 = hi16(r[6], r[7]);
    using V32x4 = hn::Vec<decltype(d32)>;
    const auto lo32 = [&](V32x4 a, V32x4 b) { return hn::BitCast(d64, hn::InterleaveLower(d32, a, b)); };
    const auto hi32 = [&](V32x4 a, V32x4 b) { return hn::BitCast(d64, hn::InterleaveUpper(d32, a, b)); };
    const auto b0 = lo32(a0, a2), b1 = hi32(a0, a2);
    const auto b2 = lo32(a1, a3), b3 = hi32(a1, a3);
    const auto b4 = lo32(a4, a6), b5 = hi32(a4, a6);
    const auto b6 = lo32(a5, a7), b7 = hi32(a5, a7);
    r[0] = hn::BitCast(d16, hn::InterleaveLower(d64, b0, b4));
    r[1] = hn::BitCast(d16, hn::InterleaveUpper(d64, b0, b4));
    r[2] = hn::BitCast(d16, hn::InterleaveLower(d64, b1, b5));
    r[3] = hn::BitCast(d16, hn::InterleaveUpper(d64, b1, b5));
    r[4] = hn::BitCast(d16, hn::InterleaveLower(d64, b2, b6));
    r[5] = hn::BitCast(d16, hn::InterleaveUpper(d64, b2, b6));
    r[6] = hn::BitCast(d16, hn::InterleaveLower(d64, b3, b7));
    r[7] = hn::BitCast(d16, hn::InterleaveUpper(d64, b3, b7));
}

// 64 values as eight rows, transposed into t (t[8 * i + r] = rows[r][i]).
HWY_INLINE void transposeInto(V16x8 rows[8], int16_t* t) {
    transpose(rows);
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i)
        hn::Store(rows[i], D16x8(), t + 8 * i);
}

// Eight rows of eight transposed into t.
HWY_INLINE void transposeRows(const int16_t* rows, int16_t* t) {
    V16x8 v[8];
#pragma GCC unroll 8
    for (int r = 0; r < 8; ++r)
        v[r] = hn::LoadU(D16x8(), rows + 8 * r);
    transposeInto(v, t);
}

// One pass of an 8-point transform over a block transposed into t, as many lanes at a time as the
// vectors hold: the inputs are t's rows, and finish(k, output k, first lane) stores each output.
template <class Transform, class Finish>
HWY_INLINE void pass(const int16_t* t, Transform transform, Finish finish) {
    const D32 d;
    const D32h dh;
#pragma GCC unroll 8
    for (size_t s = 0; s < 8; s += hn::Lanes(d)) {
        V32 x[8], o[8];
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i)
            x[i] = hn::PromoteTo(d, hn::LoadU(dh, t + 8 * i + s));
        transform(x, o);
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k)
            finish(k, o[k], s);
    }
}

HWY_INLINE V32 times(V32 v, int32_t c) {
    return hn::Mul(v, hn::Set(D32(), c));
}

// ---------------------------------------------------------------------------------------------------------
// Inverse DCT
//
// The scalar transform's sums in 32-bit lanes. Over all 16-bit inputs an output of the 8-point transform
// is at most 61214 x 32768 < 2^31 - 2^17 in magnitude (the sum of the absolute weights of its inputs),
// so the rounding terms added to it cannot overflow either; intermediate sums may wrap, but wrapping
// arithmetic is exact modulo 2^32 and the outputs fit, so every output equals the 64-bit one.

HWY_INLINE void idct8(const V32 x[8], V32 out[8]) {
    V32 z1 = times(hn::Add(x[2], x[6]), 4433);
    const V32 t2 = hn::Sub(z1, times(x[6], 15137));
    const V32 t3 = hn::Add(z1, times(x[2], 6270));
    const V32 t0 = hn::ShiftLeft<13>(hn::Add(x[0], x[4]));
    const V32 t1 = hn::ShiftLeft<13>(hn::Sub(x[0], x[4]));
    const V32 t10 = hn::Add(t0, t3), t13 = hn::Sub(t0, t3), t11 = hn::Add(t1, t2), t12 = hn::Sub(t1, t2);

    const V32 a = x[7], b = x[5], c = x[3], d = x[1];
    const V32 z5 = times(hn::Add(hn::Add(a, b), hn::Add(c, d)), 9633);
    z1 = times(hn::Add(a, d), -7373);
    const V32 z2 = times(hn::Add(b, c), -20995);
    const V32 z3 = hn::Add(times(hn::Add(a, c), -16069), z5);
    const V32 z4 = hn::Add(times(hn::Add(b, d), -3196), z5);
    const V32 u0 = hn::Add(times(a, 2446), hn::Add(z1, z3));
    const V32 u1 = hn::Add(times(b, 16819), hn::Add(z2, z4));
    const V32 u2 = hn::Add(times(c, 25172), hn::Add(z2, z3));
    const V32 u3 = hn::Add(times(d, 12299), hn::Add(z1, z4));

    out[0] = hn::Add(t10, u3);
    out[7] = hn::Sub(t10, u3);
    out[1] = hn::Add(t11, u2);
    out[6] = hn::Sub(t11, u2);
    out[2] = hn::Add(t12, u1);
    out[5] = hn::Sub(t12, u1);
    out[3] = hn::Add(t13, u0);
    out[4] = hn::Sub(t13, u0);
}

void InverseDCT(const short* block, unsigned char* dst, int stride) {
    const D32 d;
    const D32h dh;
    const hn::Rebind<uint8_t, D32> d8;
    HWY_ALIGN int16_t t[64];
    HWY_ALIGN int16_t m[64];
    // Rows: the lanes run down the rows, so the inputs are the block's columns.
    transposeRows(block, t);
    pass(
        t, [](const V32* x, V32* o) { idct8(x, o); },
        [&](int k, V32 o, size_t s) {
            // Two fraction bits kept, then the low 16 bits as a signed value, as a short takes them.
            V32 y = hn::ShiftRight<11>(hn::Add(o, hn::Set(d, 1024)));
            y = hn::ShiftRight<16>(hn::ShiftLeft<16>(y));
            hn::StoreU(hn::DemoteTo(dh, y), dh, m + 8 * k + s);
        });
    // Columns: m holds the row results transposed; transposed back, the lanes run across the columns.
    transposeRows(m, t);
    pass(
        t, [](const V32* x, V32* o) { idct8(x, o); },
        [&](int k, V32 o, size_t s) {
            const V32 y = hn::Add(hn::ShiftRight<18>(hn::Add(o, hn::Set(d, 131072))), hn::Set(d, 128));
            // The demotion saturates: the clamp to 0..255.
            hn::StoreU(hn::DemoteTo(d8, y), d8, dst + static_cast<ptrdiff_t>(k) * stride + s);
        });
}

// ---------------------------------------------------------------------------------------------------------
// Forward DCT
//
// Samples minus 128 lie in -128..127, so a row result is at most 4096 + 1 in magnitude (the sum of the
// absolute weights times 128, plus the rounding) and is held exactly in 16 bits between the passes;
// the column sums of such values stay far inside 32 bits.
//
// Every value multiplied fits 16 bits, so the products are 16-bit multiply-adds. In the row pass they
// are sums and differences of at most eight samples (at most 1024). In the column pass the widest are
// tmp12 + tmp13 and z3 + z4, each four row results less four others of the same output; the row
// results of one output lie within a span of 8160 (the extremes over all samples: -4096..4064 for
// output 0, -4080..4080 for 4, within +-3769 for the others), so these are at most 4 x 8160 = 32640.

// v x c where every lane of v fits 16 bits: its upper half is then the sign of the lower, so a
// multiply-add of the halves by c and 0 gives the product exactly.
HWY_INLINE V32 times16(V32 v, int16_t c) {
    const D32 d;
    const hn::Repartition<int16_t, D32> d16;
    const V32 factor = hn::Set(d, static_cast<int32_t>(static_cast<uint16_t>(c)));
    V32 odd = hn::Zero(d);
    const V32 sum =
        hn::ReorderWidenMulAccumulate(d, hn::BitCast(d16, v), hn::BitCast(d16, factor), hn::Zero(d), odd);
    return hn::RearrangeToOddPlusEven(sum, odd);
}

// The unscaled outputs: 0 and 4 without their factor, the others before descaling.
HWY_INLINE void fdct8(const V32 x[8], V32 o[8]) {
    V32 tmp0 = hn::Add(x[0], x[7]), tmp7 = hn::Sub(x[0], x[7]);
    V32 tmp1 = hn::Add(x[1], x[6]), tmp6 = hn::Sub(x[1], x[6]);
    V32 tmp2 = hn::Add(x[2], x[5]), tmp5 = hn::Sub(x[2], x[5]);
    V32 tmp3 = hn::Add(x[3], x[4]), tmp4 = hn::Sub(x[3], x[4]);
    const V32 tmp10 = hn::Add(tmp0, tmp3), tmp13 = hn::Sub(tmp0, tmp3);
    const V32 tmp11 = hn::Add(tmp1, tmp2), tmp12 = hn::Sub(tmp1, tmp2);
    o[0] = hn::Add(tmp10, tmp11);
    o[4] = hn::Sub(tmp10, tmp11);
    V32 z1 = times16(hn::Add(tmp12, tmp13), 4433);
    o[2] = hn::Add(z1, times16(tmp13, 6270));
    o[6] = hn::Sub(z1, times16(tmp12, 15137));
    z1 = hn::Add(tmp4, tmp7);
    V32 z2 = hn::Add(tmp5, tmp6), z3 = hn::Add(tmp4, tmp6), z4 = hn::Add(tmp5, tmp7);
    const V32 z5 = times16(hn::Add(z3, z4), 9633);
    tmp4 = times16(tmp4, 2446);
    tmp5 = times16(tmp5, 16819);
    tmp6 = times16(tmp6, 25172);
    tmp7 = times16(tmp7, 12299);
    z1 = times16(z1, -7373);
    z2 = times16(z2, -20995);
    z3 = hn::Add(times16(z3, -16069), z5);
    z4 = hn::Add(times16(z4, -3196), z5);
    o[7] = hn::Add(tmp4, hn::Add(z1, z3));
    o[5] = hn::Add(tmp5, hn::Add(z2, z4));
    o[3] = hn::Add(tmp6, hn::Add(z2, z3));
    o[1] = hn::Add(tmp7, hn::Add(z1, z4));
}

template <int N> HWY_INLINE V32 descale(V32 x) {
    return hn::ShiftRight<N>(hn::Add(x, hn::Set(D32(), 1 << (N - 1))));
}

void ForwardDCT(const unsigned char* samples, int stride, short* coefficients) {
    const D16x8 d16;
    const D32h dh;
    V16x8 v[8];
    HWY_ALIGN int16_t t[64];
    HWY_ALIGN int16_t w[64];
#pragma GCC unroll 8
    for (int r = 0; r < 8; ++r)
        v[r] =
            hn::Sub(hn::PromoteTo(d16, hn::LoadU(hn::Full64<uint8_t>(), samples + static_cast<ptrdiff_t>(stride) * r)),
                    hn::Set(d16, 128));
    transposeInto(v, t);
    pass(
        t, [](const V32* x, V32* o) { fdct8(x, o); },
        [&](int k, V32 o, size_t s) {
            const V32 y = k == 0 || k == 4 ? hn::ShiftLeft<2>(o) : descale<11>(o);
            hn::StoreU(hn::DemoteTo(dh, y), dh, w + 8 * k + s);
        });
    transposeRows(w, t);
    pass(
        t, [](const V32* x, V32* o) { fdct8(x, o); },
        [&](int k, V32 o, size_t s) {
            const V32 y = k == 0 || k == 4 ? descale<5>(o) : descale<18>(o);
            hn::StoreU(hn::DemoteTo(dh, y), dh, coefficients + 8 * k + s);
        });
}

// ---------------------------------------------------------------------------------------------------------
// Quantisation
//
// n = |v| + half is below 2^16; the float quotient n x (1 / q) is within 0.01 of n / q, so truncated it
// is the floor or one off, and the remainder n - t q tells which way to correct it. The quotient t, at
// most 2^15, is exact as a float, whose exponent is then its bit length less one.

uint64_t Quantize(const short* coefficients, const QuantizeTable& table, short* quantized, uint32_t* coded) {
    uint64_t nonzero = 0;
    const hn::ScalableTag<int32_t> d;
    const hn::Rebind<int16_t, decltype(d)> dh;
    const hn::Rebind<float, decltype(d)> df;
    const auto one = hn::Set(d, 1);
#pragma GCC unroll 8
    for (size_t i = 0; i < 64; i += hn::Lanes(d)) {
        const auto v = hn::PromoteTo(d, hn::LoadU(dh, coefficients + i));
        const auto n = hn::Add(hn::Abs(v), hn::Load(d, table.half + i));
        const auto q = hn::Load(d, table.divisor + i);
        auto t = hn::ConvertTo(d, hn::Mul(hn::ConvertTo(df, n), hn::Load(df, table.reciprocal + i)));
        const auto r = hn::Sub(n, hn::Mul(t, q));
        t = hn::IfThenElse(r < hn::Zero(d), hn::Sub(t, one), t);
        t = hn::IfThenElse(r > hn::Sub(q, one), hn::Add(t, one), t);
        // The quotient is at most 32768 (v = -32768, q = 1), so the signed result fits 16 bits.
        const auto signedResult = hn::IfThenElse(v < hn::Zero(d), hn::Neg(t), t);
        hn::StoreU(hn::DemoteTo(dh, signedResult), dh, quantized + i);
        const auto exponent = hn::ShiftRight<23>(hn::BitCast(d, hn::ConvertTo(df, t)));
        const auto size = hn::Max(hn::Sub(exponent, hn::Set(d, 126)), hn::Zero(d));
        const auto following =
            hn::And(hn::IfThenElse(v < hn::Zero(d), hn::Not(t), t), hn::Sub(hn::Shl(one, size), one));
        hn::StoreU(hn::Or(hn::ShiftLeft<5>(following), size), d, reinterpret_cast<int32_t*>(coded) + i);
        uint8_t bits[8] = {};
        hn::StoreMaskBits(d, t != hn::Zero(d), bits);
        uint64_t chunk;
        std::memcpy(&chunk, bits, sizeof chunk);
        nonzero |= (chunk & ((uint64_t(2) << (hn::Lanes(d) - 1)) - 1)) << i;
    }
    return nonzero;
}

// ---------------------------------------------------------------------------------------------------------
// RGB to YCbCr
//
// a = |numerator| is at most 2^24 and at most 255 d (the quotients are within 255), exact in a float.
// The float product a x fl(1 / d) carries two roundings of relative size at most 2^-24, so it lies
// within 255 x 2^-23 < 1 of a / d: truncated, it is the floor of a / d or one off it either way, and
// the remainder a - t d tells which.

template <class D, class V = hn::Vec<D>>
HWY_INLINE V dividedToZero(D d, V numerator, int32_t divisor, float reciprocal) {
    const hn::Rebind<float, D> df;
    const V a = hn::Abs(numerator);
    const V dv = hn::Set(d, divisor);
    const V one = hn::Set(d, 1);
    V t = hn::ConvertTo(d, hn::Mul(hn::ConvertTo(df, a), hn::Set(df, reciprocal)));
    const V r = hn::Sub(a, hn::Mul(t, dv));
    t = hn::IfThenElse(r < hn::Zero(d), hn::Sub(t, one), t);
    t = hn::IfThenElse(r > hn::Sub(dv, one), hn::Add(t, one), t);
    return hn::IfThenElse(numerator < hn::Zero(d), hn::Neg(t), t);
}

int RgbToYcc(const unsigned char* rgb, int n, const EncodeFactors& f, unsigned char* luma, short* cb,
             short* cr) {
    const hn::Full128<uint8_t> d8x16;
    const hn::ScalableTag<int32_t> d;
    const hn::Rebind<uint8_t, decltype(d)> d8;
    const hn::Rebind<int16_t, decltype(d)> d16;
    constexpr int kStep = 16;
    int i = 0;
    for (; i + kStep <= n; i += kStep) {
        hn::Vec<decltype(d8x16)> r16, g16, b16;
        hn::LoadInterleaved3(d8x16, rgb + 3 * i, r16, g16, b16);
        HWY_ALIGN uint8_t channels[3][kStep];
        // Vectors of fewer than 16 lanes take the channels in parts, through memory.
        if constexpr (hn::MaxLanes(d) < kStep) {
            hn::Store(r16, d8x16, channels[0]);
            hn::Store(g16, d8x16, channels[1]);
            hn::Store(b16, d8x16, channels[2]);
        }
        const auto channel = [&](auto whole, int c, size_t j) {
            if constexpr (hn::MaxLanes(d) < kStep)
                return hn::PromoteTo(d, hn::LoadU(d8, channels[c] + j));
            else
                return hn::PromoteTo(d, whole);
        };
#pragma GCC unroll 4
        for (size_t j = 0; j < size_t(kStep); j += hn::Lanes(d)) {
            const auto r = channel(r16, 0, j);
            const auto g = channel(g16, 1, j);
            const auto b = channel(b16, 2, j);
            const auto s = hn::Add(hn::Add(hn::Mul(r, hn::Set(d, f.red)), hn::Mul(g, hn::Set(d, f.green))),
                                   hn::Mul(b, hn::Set(d, f.blue)));
            // s lies in 0..255 x 65536, so the luma is at most 256; the demotion saturates it to 255, as
            // the scalar pixel clamps it.
            const auto y = hn::ShiftRight<16>(hn::Add(s, hn::Set(d, 32768)));
            hn::StoreU(hn::DemoteTo(d8, y), d8, luma + i + j);
            const auto cbValue =
                dividedToZero(d, hn::Sub(hn::ShiftLeft<16>(b), s), f.cbDivisor, f.cbReciprocal);
            const auto crValue =
                dividedToZero(d, hn::Sub(hn::ShiftLeft<16>(r), s), f.crDivisor, f.crReciprocal);
            hn::StoreU(hn::DemoteTo(d16, cbValue), d16, cb + i + j);
            hn::StoreU(hn::DemoteTo(d16, crValue), d16, cr + i + j);
        }
    }
    return i;
}

// ---------------------------------------------------------------------------------------------------------
// Chroma halving
//
// Each 32-bit lane holds the column sums of a pair 2k, 2k + 1 (the first in the low half on these
// little-endian targets). Column sums and the total are added in wrapping 16-bit arithmetic, which is
// the total modulo 2^16: taken as a short it is the scalar code's short of the total, and the rounding
// after it runs in 32 bits as there.

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "column pairs are read as 32-bit lanes");

template <int kRows, bool kCosited>
int HalveRows(const short* above, const short* top, const short* below, int n, unsigned char* out) {
    const hn::ScalableTag<int32_t> d;
    const hn::Repartition<int16_t, decltype(d)> d16;
    const hn::Rebind<uint8_t, decltype(d)> d8;
    // log2 of the total weight, plus one as the sample's rounding takes it.
    constexpr int kVertical = kRows == 3 ? 2 : kRows - 1;
    constexpr int k = kVertical + (kCosited ? 2 : 1) + 1;
    const auto columnPairs = [&](int j) {
        auto c = hn::LoadU(d16, top + j);
        if constexpr (kRows == 3)
            c = hn::Add(hn::Add(hn::LoadU(d16, above + j), hn::LoadU(d16, below + j)), hn::Add(c, c));
        else if constexpr (kRows == 2)
            c = hn::Add(c, hn::LoadU(d16, below + j));
        return hn::BitCast(d, c);
    };
    const auto low = [](hn::Vec<decltype(d)> pairs) { return hn::ShiftRight<16>(hn::ShiftLeft<16>(pairs)); };
    const auto rounding = hn::Set(d, (1 << (k - 1)) - 1 + (128 << k));
    const auto one = hn::Set(d, 1);
    const int lanes = static_cast<int>(hn::Lanes(d));
    int i = kCosited ? 1 : 0;
    for (; i + lanes <= n / 2; i += lanes) {
        const auto pairs = columnPairs(2 * i);
        auto sum = hn::Add(low(pairs), hn::ShiftRight<16>(pairs));
        if constexpr (kCosited)
            sum = hn::Add(hn::Add(sum, low(pairs)), hn::ShiftRight<16>(columnPairs(2 * i - 2)));
        const auto s = low(sum);
        const auto t = hn::Add(hn::Add(s, hn::And(hn::ShiftRight<k>(s), one)), rounding);
        // The demotion saturates: the clamp to 0..255.
        hn::StoreU(hn::DemoteTo(d8, hn::ShiftRight<k>(t)), d8, out + i);
    }
    return i;
}

int HalveChroma(const short* above, const short* top, const short* below, int n, bool cosited,
                unsigned char* out) {
    if (above != nullptr)
        return cosited ? HalveRows<3, true>(above, top, below, n, out)
                       : HalveRows<3, false>(above, top, below, n, out);
    if (below != nullptr)
        return cosited ? HalveRows<2, true>(above, top, below, n, out)
                       : HalveRows<2, false>(above, top, below, n, out);
    return cosited ? HalveRows<1, true>(above, top, below, n, out)
                   : HalveRows<1, false>(above, top, below, n, out);
}

// ---------------------------------------------------------------------------------------------------------
// YCbCr to RGB by offsets

int OffsetsToRgb(const unsigned char* luma, const short* redOffset, const short* greenOffset,
                 const short* blueOffset, int n, unsigned char* rgb) {
    const hn::Full128<uint8_t> d8;
    const hn::Full64<uint8_t> d8h;
    const hn::Full128<int16_t> d16;
    constexpr int kStep = 16;
    int i = 0;
    for (; i + kStep <= n; i += kStep) {
        const auto y0 = hn::PromoteTo(d16, hn::LoadU(d8h, luma + i));
        const auto y1 = hn::PromoteTo(d16, hn::LoadU(d8h, luma + i + 8));
        // The demotion saturates: the clamp to 0..255.
        const auto channel = [&](const short* offset) {
            const auto lo = hn::DemoteTo(d8h, hn::Add(y0, hn::LoadU(d16, offset + i)));
            const auto hi = hn::DemoteTo(d8h, hn::Add(y1, hn::LoadU(d16, offset + i + 8)));
            return hn::Combine(d8, hi, lo);
        };
        hn::StoreInterleaved3(channel(redOffset), channel(greenOffset), channel(blueOffset), d8, rgb + 3 * i);
    }
    return i;
}

#endif // HWY_TARGET == HWY_SCALAR

} // namespace HWY_NAMESPACE
} // namespace JPEGSIMD
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

#include <atomic>

namespace JPEGSIMD {

HWY_EXPORT(InverseDCT);
HWY_EXPORT(ForwardDCT);
HWY_EXPORT(Quantize);
HWY_EXPORT(RgbToYcc);
HWY_EXPORT(OffsetsToRgb);
HWY_EXPORT(HalveChroma);

namespace {

// Whether the target Highway chooses has vectors; the scalar one is only a placeholder.
bool vectorTargetAvailable() {
    return (hwy::SupportedTargets() & ~static_cast<int64_t>(HWY_SCALAR | HWY_EMU128)) != 0;
}

std::atomic<bool> vectorsOn{vectorTargetAvailable()};

} // namespace

bool enabled() {
    return vectorsOn.load(std::memory_order_relaxed);
}

void setEnabled(bool on) {
    vectorsOn.store(on && vectorTargetAvailable(), std::memory_order_relaxed);
}

void inverseDCT(const short* block, unsigned char* dst, int stride) {
    HWY_DYNAMIC_DISPATCH(InverseDCT)(block, dst, stride);
}

void forwardDCT(const unsigned char* samples, int stride, short* coefficients) {
    HWY_DYNAMIC_DISPATCH(ForwardDCT)(samples, stride, coefficients);
}

uint64_t quantize(const short* coefficients, const QuantizeTable& table, short* quantized, uint32_t* coded) {
    return HWY_DYNAMIC_DISPATCH(Quantize)(coefficients, table, quantized, coded);
}

int rgbToYccRow(const unsigned char* rgb, int n, const EncodeFactors& factors, unsigned char* luma, short* cb,
                short* cr) {
    return HWY_DYNAMIC_DISPATCH(RgbToYcc)(rgb, n, factors, luma, cb, cr);
}

int offsetsToRgbRow(const unsigned char* luma, const short* redOffset, const short* greenOffset,
                    const short* blueOffset, int n, unsigned char* rgb) {
    return HWY_DYNAMIC_DISPATCH(OffsetsToRgb)(luma, redOffset, greenOffset, blueOffset, n, rgb);
}

int halveChromaRow(const short* above, const short* top, const short* below, int n, bool cosited,
                   unsigned char* out) {
    return HWY_DYNAMIC_DISPATCH(HalveChroma)(above, top, below, n, cosited, out);
}

void EncodeFactors::set(int redFactor, int greenFactor, int blueFactor) {
    red = redFactor;
    green = greenFactor;
    blue = blueFactor;
    usable = redFactor >= 0 && greenFactor >= 0 && blueFactor >= 0 &&
             int64_t(redFactor) + greenFactor + blueFactor <= 65536 && redFactor < 65536 &&
             blueFactor < 65536;
    cbDivisor = usable ? 65536 - blueFactor : 1;
    crDivisor = usable ? 65536 - redFactor : 1;
    cbReciprocal = 1.0f / static_cast<float>(cbDivisor);
    crReciprocal = 1.0f / static_cast<float>(crDivisor);
}

void QuantizeTable::set(const short* zigzagTable, const unsigned char* zigzagToNatural) {
    for (int k = 0; k < 64; ++k) {
        const int p = zigzagToNatural[k];
        divisor[p] = zigzagTable[k];
        half[p] = zigzagTable[k] >> 1;
        reciprocal[p] = 1.0f / static_cast<float>(zigzagTable[k]);
    }
}

} // namespace JPEGSIMD

#endif
