/*
 * Makes damaged variants of a byte string, each from the untouched original, so damage never adds
 * up between mutants: systematic cuts and field overwrites, or random bytes repeatable from a
 * seed.
 */
#include "Mutator.h"

namespace testsupport {

Bytes WithField(const Bytes& bytes, const Field& field, uint32_t value) {
    Bytes out = bytes;
    // A field reaching past the end leaves the copy unchanged, so Mutants then lists the
    // original's own bytes.
    if (field.pos + size_t(field.size) > out.size()) {
        return out;
    }
    if (field.size == 1) {
        out[field.pos] = uint8_t(value);
    } else if (field.size == 2) {
        rawgen::ByteWriter::Put16(out.data() + field.pos, uint16_t(value), field.bigEndian);
    } else {
        rawgen::ByteWriter::Put32(out.data() + field.pos, value, field.bigEndian);
    }
    return out;
}

std::vector<Mutant> Mutants(const Bytes& original, const std::vector<Field>& fields, size_t truncationStep,
                            const std::vector<uint32_t>& extremes) {
    std::vector<Mutant> out;
    // A step of 0 counts as 1, or the loop would not end.
    for (size_t n = 0; n < original.size(); n += std::max<size_t>(1, truncationStep)) {
        out.push_back(
            {"truncated to " + std::to_string(n), Bytes(original.begin(), original.begin() + long(n))});
    }
    for (const Field& f : fields) {
        for (uint32_t v : extremes) {
            // Skips values too wide for the field: for one byte, 256 >> 8 is 1. Size 4 is excluded
            // first because shifting by 32 is undefined.
            if (f.size < 4 && v >> (8 * f.size) != 0) {
                continue;
            }
            out.push_back({f.what + " = " + std::to_string(v), WithField(original, f, v)});
        }
    }
    return out;
}

std::vector<Mutant> RandomFlips(const Bytes& original, size_t count, size_t flips, uint64_t seed) {
    std::vector<Mutant> out;
    // A state of 0 would stay 0; the added 1 makes seed 0 usable.
    uint64_t s = seed * 0x9E3779B97F4A7C15ull + 1;
    const auto next = [&] {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        return s * 0x2545F4914F6CDD1Dull;
    };
    for (size_t i = 0; i < count && !original.empty(); ++i) {
        Bytes b = original;
        for (size_t k = 0; k < flips; ++k) {
            // Positions may repeat and a byte may get its old value, so fewer than `flips` bytes
            // can differ.
            b[next() % b.size()] = uint8_t(next());
        }
        out.push_back({"random flips #" + std::to_string(i), std::move(b)});
    }
    return out;
}

} // namespace testsupport
