// Hostile variants of a fixture: every truncation, and every number a reader trusts set to 0, 1,
// 0xFFFF and 0xFFFFFFFF (or the values given).
#pragma once

#include <string>
#include <vector>

#include "TiffBuilder.h"

namespace testsupport {

using rawgen::Bytes;
using rawgen::Field;

struct Mutant {
    std::string what;
    Bytes bytes;
};

// The bytes with one field of 1, 2 or 4 bytes set to a value (cut to the field's size).
Bytes WithField(const Bytes& bytes, const Field& field, uint32_t value);

// Every truncation (lengths 0 to size - 1, in steps), then every field set to each extreme value that
// fits it.
std::vector<Mutant> Mutants(const Bytes& original, const std::vector<Field>& fields,
                            size_t truncationStep = 1,
                            const std::vector<uint32_t>& extremes = {0u, 1u, 0xFFFFu, 0xFFFFFFFFu});

// Deterministic random byte flips (count variants of flips bytes each).
std::vector<Mutant> RandomFlips(const Bytes& original, size_t count, size_t flips, uint64_t seed);

} // namespace testsupport
