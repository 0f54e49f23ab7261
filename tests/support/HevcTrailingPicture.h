// An encoder's IDR picture rewritten as a picture of another NAL type (a trailing, broken-link or
// clean random-access picture) whose slice header names reference pictures: the decoder makes each
// of them, at full size, before it decodes the slice. The slice data stay as coded, so the picture
// still decodes; the parameter sets gain a buffer for the references and a longer picture order
// count where the slice header needs it to stay whole bytes long.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "HeifBoxBuilder.h"

namespace heiftest {

class BitReader {
public:
    explicit BitReader(const Bytes& bytes) : m_bytes(bytes) {}

    uint64_t Bits(unsigned count) {
        uint64_t value = 0;
        for (unsigned i = 0; i < count; ++i) {
            if (m_at >= m_bytes.size() * 8) {
                throw std::runtime_error("bit string cut short");
            }
            value = value << 1 | ((m_bytes[m_at / 8] >> (7 - m_at % 8)) & 1);
            ++m_at;
        }
        return value;
    }
    uint64_t Golomb() {
        unsigned zeros = 0;
        while (Bits(1) == 0) {
            ++zeros;
        }
        return (uint64_t{1} << zeros) - 1 + Bits(zeros);
    }
    size_t Position() const { return m_at; }
    size_t Size() const { return m_bytes.size() * 8; }

private:
    const Bytes& m_bytes;
    size_t m_at = 0;
};

// The unit's bytes without emulation-prevention bytes.
inline Bytes UnescapeNalUnit(const Bytes& unit) {
    Bytes out;
    unsigned zeros = 0;
    for (uint8_t byte : unit) {
        if (zeros >= 2 && byte == 3) {
            zeros = 0;
            continue;
        }
        out.push_back(byte);
        zeros = byte == 0 ? zeros + 1 : 0;
    }
    return out;
}

// Copies `count` bits from the reader to the writer.
inline void CopyBits(BitReader& in, BitWriter& out, size_t count) {
    for (; count >= 32; count -= 32) {
        out.Bits(in.Bits(32), 32);
    }
    out.Bits(in.Bits(unsigned(count)), unsigned(count));
}

// What a slice header of a non-IDR picture reads from the parameter sets.
struct SliceSyntax {
    bool separateColourPlanes = false;
    unsigned pocBits = 0;
    uint64_t shortTermSets = 0;
    bool longTermPictures = false;
    uint64_t longTermSetsInSps = 0;
    bool temporalMvp = false;
    bool outputFlag = false;
    unsigned extraSliceHeaderBits = 0;
};

// Reads the fields of an SPS unit (header included) up to its temporal MVP flag into `syntax` and
// rewrites it with a decoded picture buffer of 16 and `pocBits` bits of picture order count, or the
// SPS's own when 0.
inline Bytes RewriteSps(const Bytes& unit, SliceSyntax& syntax, unsigned pocBits) {
    const Bytes raw = UnescapeNalUnit(unit);
    BitReader in(raw);
    BitWriter out;
    CopyBits(in, out, 16 + 4);
    const uint64_t subLayers = in.Bits(3);
    out.Bits(subLayers, 3);
    CopyBits(in, out, 1 + 88 + 8);
    bool profile[8] = {};
    bool level[8] = {};
    for (uint64_t i = 0; i < subLayers; ++i) {
        profile[i] = in.Bits(1) != 0;
        level[i] = in.Bits(1) != 0;
        out.Bits(profile[i] ? 1 : 0, 1);
        out.Bits(level[i] ? 1 : 0, 1);
    }
    if (subLayers > 0) {
        CopyBits(in, out, 2 * (8 - subLayers));
    }
    for (uint64_t i = 0; i < subLayers; ++i) {
        CopyBits(in, out, (profile[i] ? 88 : 0) + (level[i] ? 8 : 0));
    }
    const auto golomb = [&] {
        const uint64_t value = in.Golomb();
        out.Golomb(value);
        return value;
    };
    const auto flag = [&] {
        const uint64_t value = in.Bits(1);
        out.Bits(value, 1);
        return value != 0;
    };
    golomb(); // id
    if (golomb() == 3) {
        syntax.separateColourPlanes = flag();
    }
    golomb(); // width
    golomb(); // height
    if (flag()) {
        for (int i = 0; i < 4; ++i) {
            golomb();
        }
    }
    golomb(); // luma bit depth
    golomb(); // chroma bit depth
    const uint64_t pocMinus4 = in.Golomb();
    syntax.pocBits = pocBits != 0 ? pocBits : unsigned(pocMinus4 + 4);
    out.Golomb(syntax.pocBits - 4);
    const bool everyLayer = flag();
    for (uint64_t i = everyLayer ? 0 : subLayers; i <= subLayers; ++i) {
        in.Golomb();
        out.Golomb(15); // room for 16 pictures
        golomb();       // reordering
        golomb();       // latency
    }
    for (int i = 0; i < 6; ++i) {
        golomb(); // block and transform sizes and depths
    }
    if (flag() && flag()) {
        throw std::runtime_error("scaling lists are not rewritten");
    }
    flag(); // asymmetric motion partitions
    flag(); // sample adaptive offset
    if (flag()) {
        CopyBits(in, out, 8);
        golomb();
        golomb();
        flag();
    }
    syntax.shortTermSets = golomb();
    if (syntax.shortTermSets != 0) {
        throw std::runtime_error("reference picture sets in the SPS are not rewritten");
    }
    syntax.longTermPictures = flag();
    if (syntax.longTermPictures) {
        syntax.longTermSetsInSps = golomb();
        if (syntax.longTermSetsInSps != 0) {
            throw std::runtime_error("long-term pictures in the SPS are not rewritten");
        }
    }
    syntax.temporalMvp = flag();
    // The rest as it was, up to its stop bit.
    size_t last = in.Size();
    while (last > in.Position() && ((raw[(last - 1) / 8] >> (7 - (last - 1) % 8)) & 1) == 0) {
        --last;
    }
    if (last == in.Position()) {
        throw std::runtime_error("SPS without its stop bit");
    }
    CopyBits(in, out, last - 1 - in.Position());
    return EscapeNalUnit(out.Finish());
}

inline void ReadPps(const Bytes& unit, SliceSyntax& syntax) {
    const Bytes raw = UnescapeNalUnit(unit);
    BitReader in(raw);
    in.Bits(16);
    in.Golomb();
    in.Golomb();
    in.Bits(1); // dependent slice segments
    syntax.outputFlag = in.Bits(1) != 0;
    syntax.extraSliceHeaderBits = unsigned(in.Bits(3));
}

// The bits a non-IDR slice header adds after the slice type: a picture order count of 0 and a
// short-term set of `references` pictures before it; `longer` of the deltas coded in 3 bits, not 1.
inline void WriteReferences(BitWriter& out, const SliceSyntax& syntax, unsigned references, unsigned longer) {
    out.Bits(0, syntax.pocBits);
    out.Bits(0, 1); // the set is in the slice header
    if (syntax.shortTermSets != 0) {
        out.Bits(0, 1);
    }
    out.Golomb(references);
    out.Golomb(0);
    for (unsigned i = 0; i < references; ++i) {
        out.Golomb(i < longer ? 1 : 0);
        out.Bits(1, 1); // used by the picture
    }
    if (syntax.longTermPictures) {
        out.Golomb(0);
    }
    if (syntax.temporalMvp) {
        out.Bits(0, 1);
    }
}

inline size_t ReferenceBits(const SliceSyntax& syntax, unsigned references, unsigned longer) {
    BitWriter bits;
    WriteReferences(bits, syntax, references, longer);
    return bits.Count();
}

struct RewrittenPicture {
    Bytes hvcC;
    Bytes data;
};

// `units` of the hvcC box and the item data, each after a length of 4 bytes, as an IDR picture of
// one slice segment per unit; the picture turned into one of NAL type `type` naming 16 references.
inline RewrittenPicture AsPictureNamingReferences(const Bytes& parameterUnits, const Bytes& data,
                                                  unsigned type) {
    constexpr unsigned kReferences = 16;
    const auto split = [](const Bytes& lengthPrefixed) {
        std::vector<Bytes> units;
        for (size_t at = 0; at + 4 <= lengthPrefixed.size();) {
            const size_t length = size_t(lengthPrefixed[at]) << 24 | size_t(lengthPrefixed[at + 1]) << 16 |
                                  size_t(lengthPrefixed[at + 2]) << 8 | lengthPrefixed[at + 3];
            units.emplace_back(lengthPrefixed.begin() + std::ptrdiff_t(at + 4),
                               lengthPrefixed.begin() + std::ptrdiff_t(at + 4 + length));
            at += 4 + length;
        }
        return units;
    };
    std::vector<Bytes> sets = split(parameterUnits);
    SliceSyntax syntax;
    for (const Bytes& unit : sets) {
        if ((unit[0] >> 1) == 33) {
            RewriteSps(unit, syntax, 0);
        } else if ((unit[0] >> 1) == 34) {
            ReadPps(unit, syntax);
        }
    }
    // The header loses its no-output flag when the picture is no random-access point; the bits added
    // must make whole bytes with it, so that the slice data stay aligned.
    const bool randomAccess = type >= 16 && type <= 23;
    const size_t removed = randomAccess ? 0 : 1;
    if ((ReferenceBits(syntax, kReferences, 0) - removed) % 2 != 0) {
        ++syntax.pocBits;
    }
    const unsigned longer = unsigned((8 - (ReferenceBits(syntax, kReferences, 0) - removed) % 8) % 8 / 2);
    for (Bytes& unit : sets) {
        if ((unit[0] >> 1) == 33) {
            SliceSyntax ignored;
            unit = RewriteSps(unit, ignored, syntax.pocBits);
        }
    }

    RewrittenPicture out;
    out.hvcC = HvcC(sets);
    for (const Bytes& unit : split(data)) {
        const unsigned unitType = (unit[0] >> 1) & 0x3F;
        if (unitType != 19 && unitType != 20) {
            Put32(out.data, unit.size());
            Append(out.data, unit);
            continue;
        }
        const Bytes raw = UnescapeNalUnit(unit);
        BitReader in(raw);
        BitWriter slice;
        in.Bits(8);
        slice.Bits((raw[0] & 0x81) | type << 1, 8);
        CopyBits(in, slice, 8);
        if (in.Bits(1) != 1) {
            throw std::runtime_error("a slice segment that does not start the picture");
        }
        slice.Bits(1, 1);
        const uint64_t noOutput = in.Bits(1);
        if (randomAccess) {
            slice.Bits(noOutput, 1);
        }
        slice.Golomb(in.Golomb()); // picture parameter set
        CopyBits(in, slice, syntax.extraSliceHeaderBits);
        slice.Golomb(in.Golomb()); // slice type
        CopyBits(in, slice, (syntax.outputFlag ? 1 : 0) + (syntax.separateColourPlanes ? 2 : 0));
        WriteReferences(slice, syntax, kReferences, longer);
        CopyBits(in, slice, in.Size() - in.Position());
        if (slice.Count() % 8 != 0) {
            throw std::runtime_error("slice data out of alignment");
        }
        const Bytes rewritten = EscapeNalUnit(slice.Written());
        Put32(out.data, rewritten.size());
        Append(out.data, rewritten);
    }
    return out;
}

} // namespace heiftest
