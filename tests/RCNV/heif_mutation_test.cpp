// Hostile HEIF input: every exported HEIF function over truncated and mutated files. Each call must
// return a result code, hand out only locations inside the buffer, and write nothing but irot bytes.
#include "exif_heif.h"

#include "../support/HeifBoxBuilder.h"
#include "../support/HeifLibheif.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace heif_mutation_test {

using namespace heiftest;

namespace {

// The file has five items and seven properties, and an association byte is a one-based property
// index with the top bit set for an essential one. Item 1 gets 0x81 (hvcC), 2 (4000 x 3000), 0x83
// (pixi), 4 (irot) and 7 (colr); item 2 shares hvcC and takes 5 (160 x 120) and its own irot, 6.
// Reordering the properties means renumbering these bytes.
Bytes HandBuilt() {
    HeifRecipe recipe;
    recipe.items = {
        {1, "hvc1", "", Bytes(10, 0xAA)},          {2, "hvc1", "", Bytes(6, 0xBB)},
        {3, "Exif", "", ExifItemData()},           {4, "mime", "application/rdf+xml", {'<', '?', 'x', 'p'}},
        {5, "jpeg", "", {0xFF, 0xD8, 0xFF, 0xD9}},
    };
    recipe.properties = {
        MakeBox("hvcC", Bytes(4)), Ispe(4000, 3000), Pixi({8, 8, 8}), Irot(1), Ispe(160, 120), Irot(1),
        ColrNclx(1, 13, 6, true)};
    recipe.associations = {{1, {0x81, 2, 0x83, 4, 7}}, {2, {0x81, 5, 6}}};
    return BuildHeif(recipe);
}

Bytes WrittenByLibheif() {
    LibheifFile recipe;
    recipe.width = 64;
    recipe.height = 64;
    recipe.orientation = heif_orientation_rotate_90_cw;
    recipe.thumbnail = true;
    // The explicit length of 16 keeps the embedded zero bytes; without it the string would end
    // after the four letters. The bytes are the Exif marker (6), a little-endian TIFF header
    // pointing at offset 8 (8) and a zero entry count (2).
    const std::string exif("Exif\0\0II*\0\x08\0\0\0\0\0", 16);
    recipe.exif.assign(exif.begin(), exif.end());
    recipe.xmp = "<?xpacket begin=\"\"?><x:xmpmeta/>";
    recipe.jpegItem = {0xFF, 0xD8, 0xFF, 0xD9};
    return WriteWithLibheif(recipe);
}

bool Inside(const Bytes& buffer, const unsigned char* pointer, unsigned long size) {
    const unsigned char* begin = buffer.data();
    const unsigned char* end = begin + buffer.size();
    // The size is compared with the room left instead of being added to the pointer, so a huge
    // size cannot wrap around. In a 100-byte buffer a pointer at 90 allows at most 10 bytes, and
    // one at the very end allows only 0.
    return pointer >= begin && pointer <= end && size <= static_cast<unsigned long>(end - pointer);
}

bool IsResult(int result) {
    return result == 0 || result == 8 || result == -1;
}

// Runs every function over the buffer (which is sized exactly, so that any read past it is caught).
void Exercise(const Bytes& input, const std::string& what) {
    // The input stays untouched as the reference for the byte comparison at the end, which
    // therefore also notices stray writes by the reading calls. A failed ASSERT leaves only this
    // function, so the caller's loop goes on with its next mutant.
    Bytes buffer(input.begin(), input.end());
    const int heif = IsHeifFormat(buffer.data(), buffer.size());
    ASSERT_TRUE(heif == 0 || heif == 1) << what;

    unsigned char* exif = nullptr;
    unsigned short tiffOffset = 0;
    unsigned long exifSize = 0;
    int result = GetHeifExifOffsetSize(buffer.data(), buffer.size(), &exif, &tiffOffset, &exifSize);
    ASSERT_TRUE(IsResult(result)) << what;
    if (result == 0) {
        ASSERT_TRUE(Inside(buffer, exif, exifSize)) << what;
        // An Exif item begins with a four-byte offset field, so its data can never start in the
        // first four bytes of a file.
        ASSERT_GE(exif - buffer.data(), 4) << what;
    }

    unsigned long xmpOffset = 0;
    unsigned long xmpSize = 0;
    ASSERT_TRUE(IsResult(GetHeifXmpOffsetSize(buffer.data(), buffer.size(), &xmpOffset, &xmpSize))) << what;

    // Zeroed first because the rotation is checked whatever the result is: a call that gives up
    // early must still leave a value of 0 to 3.
    _ELIB_RD_HEIF_INFO info{};
    result = GetHeifImageInfo(buffer.data(), buffer.size(), &info);
    ASSERT_TRUE(IsResult(result)) << what;
    ASSERT_LE(info.rotation, 3) << what;

    unsigned char* jpeg = nullptr;
    unsigned long jpegSize = 0;
    result = GetHeifIntensionsJepegOffsetSize(buffer.data(), buffer.size(), &jpeg, &jpegSize);
    ASSERT_TRUE(IsResult(result)) << what;
    if (result == 0) {
        ASSERT_TRUE(Inside(buffer, jpeg, jpegSize)) << what;
    }

    result = SetHeifAngle(buffer.data(), buffer.size(), 2);
    ASSERT_TRUE(IsResult(result)) << what;
    for (size_t i = 0; i < buffer.size(); ++i) {
        if (buffer[i] != input[i]) {
            // The checks below look back eight bytes, so this must come first. For a box at 100
            // the size is at 100 to 103, the type at 104 to 107, and the only byte that may change
            // is 108.
            ASSERT_GE(i, 8u) << what;
            // The first data byte of an irot box that has one.
            ASSERT_EQ(std::memcmp(&buffer[i - 4], "irot", 4), 0) << what << ", byte " << i;
            const uint32_t size = (uint32_t{input[i - 8]} << 24) | (uint32_t{input[i - 7]} << 16) |
                                  (uint32_t{input[i - 6]} << 8) | input[i - 5];
            // Eight header bytes plus one data byte make 9. An irot box of size 8 has no angle,
            // and a write there would land in the next box.
            ASSERT_GE(size, 9u) << what << ", byte " << i;
        }
    }
}

// Byte positions of every box header reachable by walking the containers we parse.
void CollectHeaders(const Bytes& file, size_t begin, size_t end, std::vector<size_t>& headers) {
    size_t position = begin;
    while (position + 8 <= end) {
        const uint32_t size = (uint32_t{file[position]} << 24) | (uint32_t{file[position + 1]} << 16) |
                              (uint32_t{file[position + 2]} << 8) | file[position + 3];
        // A size below 8 would stall the walk or step into the header, and one beyond the parent
        // would leave it. Headers found so far are kept.
        if (size < 8 || size > end - position) {
            return;
        }
        headers.push_back(position);
        const std::string type(reinterpret_cast<const char*>(&file[position + 4]), 4);
        // Children start after the parent's own fields: 8 header bytes, plus 4 for version and
        // flags in meta, plus another 2 for the entry count in iinf. If the box is shorter than
        // that, the nested walk finds nothing.
        if (type == "meta") {
            CollectHeaders(file, position + 12, position + size, headers);
        } else if (type == "iprp" || type == "ipco") {
            CollectHeaders(file, position + 8, position + size, headers);
        } else if (type == "iinf") {
            CollectHeaders(file, position + 14, position + size, headers);
        }
        position += size;
    }
}

class HeifMutation : public testing::TestWithParam<const char*> {
protected:
    Bytes File() const { return std::string(GetParam()) == "libheif" ? WrittenByLibheif() : HandBuilt(); }
};

} // namespace

TEST_P(HeifMutation, EveryTruncation) {
    const Bytes file = File();
    // Both ends are included: length 0 passes an empty buffer, whose pointer may be null, and the
    // last round passes the whole file.
    for (size_t length = 0; length <= file.size(); ++length) {
        Exercise(Bytes(file.begin(), file.begin() + static_cast<long>(length)),
                 "length " + std::to_string(length));
    }
}

TEST_P(HeifMutation, EveryByteChanged) {
    const Bytes file = File();
    for (size_t i = 0; i < file.size(); ++i) {
        // The last value flips a single bit, for example 0x68 to 0x60. A value equal to the
        // original byte just runs the intact file again.
        for (uint8_t value :
             {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x01}, uint8_t{0x80}, uint8_t(file[i] ^ 0x08)}) {
            Bytes mutated = file;
            mutated[i] = value;
            Exercise(mutated, "byte " + std::to_string(i) + " = " + std::to_string(value));
        }
    }
}

TEST_P(HeifMutation, BoxSizesAndCountsSetToEdgeValues) {
    const Bytes file = File();
    std::vector<size_t> headers;
    CollectHeaders(file, 0, file.size(), headers);
    // Guards against a walk that stops early, which would let the loops below pass with next to
    // nothing tested.
    ASSERT_GT(headers.size(), 10u);
    for (size_t header : headers) {
        const uint32_t size = (uint32_t{file[header]} << 24) | (uint32_t{file[header + 1]} << 16) |
                              (uint32_t{file[header + 2]} << 8) | file[header + 3];
        // In a box header 0 means up to the end of the file and 1 announces a 64-bit size; 7 is
        // shorter than the header, 8 is an empty box and 12 a full box without content. The rest
        // are off by one or near the integer limits.
        for (uint32_t value : {0u, 1u, 7u, 8u, 9u, 12u, size - 1, size + 1, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
            Bytes mutated = file;
            for (int b = 0; b < 4; ++b) {
                mutated[header + b] = static_cast<uint8_t>(value >> (24 - 8 * b));
            }
            Exercise(mutated, "box at " + std::to_string(header) + " size " + std::to_string(value));
        }
        // The 32-bit word after a full box's version and flags is a count or an ID in most boxes.
        if (header + 16 <= file.size()) {
            // The bound above is the file's end and not the box's, so for a short box such as a
            // 9-byte irot this word lies in the box that follows.
            for (uint32_t value : {0u, 0xFFFFu, 0xFFFFFFFFu}) {
                Bytes mutated = file;
                for (int b = 0; b < 4; ++b) {
                    mutated[header + 12 + b] = static_cast<uint8_t>(value >> (24 - 8 * b));
                }
                Exercise(mutated, "box at " + std::to_string(header) + " count " + std::to_string(value));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, HeifMutation, testing::Values("handbuilt", "libheif"));

} // namespace heif_mutation_test
