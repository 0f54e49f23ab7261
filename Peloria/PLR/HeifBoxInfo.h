// Reads the box structure of a HEIF image (brand "heic" or "heix") from a file or a memory buffer
// for what the application shows without a HEIF decoder: the JPEG stored as an item of type
// "jpeg", the first rotation, the image size and the inner JPEG's size; and, for a decoder's
// guard, what decoding the primary image makes, counted in full or not at all. No lock: one object
// per caller and thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

namespace Peloria::Heif {

class CHeifBoxInfo {
public:
    struct Extent {
        uint64_t offset = 0;
        uint64_t length = 0;
    };

    CHeifBoxInfo();
    virtual ~CHeifBoxInfo();
    CHeifBoxInfo(const CHeifBoxInfo&) = delete;
    CHeifBoxInfo& operator=(const CHeifBoxInfo&) = delete;

    // 0; -1 source not opened; -4 no "jpeg" item named; -5 its location missing or unreadable.
    int Analyze(const char* path);
    int Analyze(const uint8_t* buffer, uint64_t size);
    // Rotation and sizes only: 0, -1 file not opened, -2 a box unreadable before the end.
    int AnalyzeOnlyProperty(const char* path);
    int AnalyzeOnlyProperty(const uint8_t* buffer, uint64_t size);

    // What decoding the primary image makes, each side the larger of what an image states ("ispe")
    // and what its own data lays out (a "grid" or "iovl" canvas) or codes (an "hvc1" picture's
    // sequence parameter set), before any turn or crop.
    struct DecodeSize {
        uint64_t width = 0; // the primary image
        uint64_t height = 0;
        // Over the primary image and every coded image decoded with it.
        uint64_t largestSide = 0;
        uint64_t largestPixels = 0;
        // The coded pixels of every decode: a tile named twice counts twice, and an alpha image
        // counts with each image it is decoded with.
        uint64_t codedPixels = 0;
    };
    // After an analysis: false unless every picture the decode makes is counted from the boxes and
    // data the decoder uses. A coded image ("hvc1") states its size, takes its parameter sets from
    // its "hvcC" alone, codes at most its stated size rounded up to 64 and holds one picture; a
    // grid's or overlay's images are such coded images, a grid's of one size laid out over its
    // canvas; alpha images decoded with any of them are such coded images too.
    bool PrimaryDecodeSize(DecodeSize& size);

    // Boxes nested deeper than this are refused.
    static constexpr int kMaxDepth = 32;

    uint8_t m_swap = 1;
    uint8_t m_memoryMode = 0;
    uint8_t* m_innerJpeg = nullptr;
    uint64_t m_innerJpegLength = 0;
    uint32_t m_innerJpegItemID = 0;
    std::map<uint32_t, std::vector<Extent>> m_itemLocations;
    uint32_t m_rotationFound = 0;
    uint32_t m_rotation = 0;
    uint8_t m_pixiSeen = 0;
    uint8_t m_imageSizeFound = 0;
    uint32_t m_imageWidth = 0;
    uint32_t m_imageHeight = 0;
    uint8_t m_innerJpegSizeFound = 0;
    uint32_t m_innerJpegWidth = 0;
    uint32_t m_innerJpegHeight = 0;

private:
    using FourCC = std::array<char, 4>;
    struct ImageSize {
        uint64_t width = 0;
        uint64_t height = 0;
    };
    // A child of "ipco"; its index in the associations is its position + 1.
    struct Property {
        FourCC type{};
        // "ispe": the stated size; "hvcC": the largest coded size of its parameter sets, when it
        // holds parameter sets and no picture, its NAL units counted in 4 bytes.
        bool sized = false;
        ImageSize size;
        // "auxC": the image is an alpha plane.
        bool alpha = false;
    };
    // A coded image as decoding makes it: each side the larger of stated and coded, and the coded.
    struct CodedImage {
        ImageSize made;
        ImageSize coded;
    };
    // Where an item's data lie: 0 the file, 1 the "idat" box; anything else is not followed.
    static constexpr uint16_t kUnfollowedConstruction = 0xFFFF;

    struct BoxHeader {
        uint64_t size = 0; // the whole box, header included
        uint64_t payload = 0;
        char type[4] = {};
    };

    bool OpenFile(const char* path);
    bool OpenBuffer(const uint8_t* buffer, uint64_t size);
    // Walks the top-level boxes; 0 at the end of the data, -2 for a box that fails before it.
    int WalkTopLevel();
    // The walk over the opened source and the inner JPEG's bytes.
    int AnalyzeSource();
    void TraceMissing() const;

    // Primitives: a read or seek outside the current box or the data fails.
    bool ReadBytes(void* destination, uint64_t count);
    bool ReadNumber(uint64_t& value, unsigned bytes);
    bool Read8(uint8_t& value);
    bool Read16(uint16_t& value);
    bool Read32(uint32_t& value);
    bool Skip(uint64_t count);
    bool SeekTo(uint64_t position);
    uint64_t Position();
    bool ReadFullBoxHeader(uint8_t& version, uint32_t& flags);
    // Walks child boxes until they use up the current box; a child of size 0 ends the walk.
    int ReadChildren(int depth);

    int readBoxHeader(BoxHeader& header);
    int readBox(int depth, uint64_t& boxSize);
    int readFileTypeBox(uint64_t payload);
    int readMetaBox(uint64_t payload, int depth);
    int readItemInfoBox(uint64_t payload, int depth);
    int readItemInfoEntryBox(uint64_t payload);
    int readItemReferenceBox(uint64_t payload);
    int readItemLocationBox(uint64_t payload);
    int readItemPropertyBox(uint64_t payload, int depth);
    int readItemPropertyCollectionBox(uint64_t payload, int depth);
    int readItemRotationBox(uint64_t payload);
    int readPixiBox(uint64_t payload);
    int readItemSpaceBox(uint64_t payload);
    int readPrimaryItemBox(uint64_t payload);
    int readItemDataBox(uint64_t payload);
    int readItemPropertyAssociationBox(uint64_t payload);
    int readHevcConfigurationBox(uint64_t payload);
    int readAuxiliaryTypeBox(uint64_t payload);

    // A coded image that meets the rules of PrimaryDecodeSize, read once however often it is named.
    bool CodedImageOf(uint32_t itemID, CodedImage& image);
    // A grid's or overlay's canvas, and a grid's rows and columns, from its data.
    bool DerivedCanvas(uint32_t itemID, bool grid, ImageSize& canvas, uint64_t& rows, uint64_t& columns);
    // A grid's tiles: rows x columns of them, of one stated size and nothing that turns or crops
    // them, covering the canvas with every tile starting inside it.
    bool TilesLayOut(const std::vector<uint32_t>& tiles, ImageSize canvas, uint64_t rows, uint64_t columns);
    // The first associated property of that type that carries a size.
    const Property* ItemProperty(uint32_t itemID, const char* type) const;
    bool HasProperty(uint32_t itemID, const char* type) const;
    // Where an item's data lie in the source, each length resolved; false when they lie outside it.
    bool ItemExtents(uint32_t itemID, std::vector<Extent>& extents) const;
    // Up to `wanted` bytes of the start of an item's data, `got` of them there; false when its data
    // cannot be read.
    bool ReadItemData(uint32_t itemID, uint8_t* destination, uint64_t wanted, uint64_t& got);
    // All of an item's data; false when they cannot be read or take more bytes than the source has.
    bool ReadWholeItemData(uint32_t itemID, std::vector<uint8_t>& data);

    std::ifstream m_fileStream;
    std::istringstream m_memoryStream;
    std::istream* m_stream = nullptr;
    uint64_t m_sourceSize = 0;
    // The end of the box being read: no read goes past it.
    uint64_t m_end = 0;
    // The walk met the end of the data at a box that reaches past it.
    bool m_reachedEnd = false;

    uint32_t m_primaryItemID = 0;
    std::map<uint32_t, FourCC> m_itemTypes;
    std::map<uint32_t, uint16_t> m_itemConstruction;
    // "dimg" references: the images a derived image is made of, in order.
    std::map<uint32_t, std::vector<uint32_t>> m_derivedFrom;
    // "auxl" references: the images an auxiliary image belongs to.
    std::map<uint32_t, std::vector<uint32_t>> m_auxiliaryOf;
    // Coded images already checked; none where one failed.
    std::map<uint32_t, std::optional<CodedImage>> m_codedImages;
    // The bytes of item data read for them.
    uint64_t m_itemBytesRead = 0;
    std::vector<Property> m_properties;
    bool m_collectionSeen = false;
    // The property being read while the "ipco" children are walked.
    size_t m_property = SIZE_MAX;
    std::map<uint32_t, std::vector<uint16_t>> m_associations;
    bool m_itemDataFound = false;
    Extent m_itemData;
    // A box the size reading needs was malformed: the decode sizes are not known.
    bool m_sizesUnknown = false;
};

} // namespace Peloria::Heif
