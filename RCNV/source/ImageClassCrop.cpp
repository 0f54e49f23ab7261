// The Exif of a cropped JPEG: the source's metadata segments, updated for the crop, in front of the
// cropped picture's compressed data.
#include "ImageClass.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <new>
#include <tuple>

#include "CDebugLogMac.h"
#include "SafeFileWrite.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The function name that the log lines of this file's helpers carry, so a failure deep in a helper
// is still logged under the public call.
constexpr const char* kName = "JfifToExif";
// Stands for "no such position" throughout; test for it before doing arithmetic with a position,
// since adding to it wraps around to a small number.
constexpr uint64_t kNone = UINT64_MAX;

constexpr uint16_t kTagSoftware = 305;
constexpr uint16_t kTagDateTime = 306;
constexpr uint16_t kTagJpegOffset = 513;
constexpr uint16_t kTagJpegLength = 514;
constexpr uint16_t kTagPixelX = 40962;
constexpr uint16_t kTagPixelY = 40963;
constexpr uint16_t kTagMakerNote = 37500;
constexpr uint16_t kTypeShort = 3;
constexpr uint16_t kTypeLong = 4;
// The 19 characters of "YYYY:MM:DD HH:MM:SS" and the terminating zero.
constexpr uint64_t kDateTimeLength = 20;
// A thumbnail that would end this far into the source cannot keep the Exif segment within its
// 16-bit length.
constexpr uint64_t kThumbnailLimit = 65468;
// A JPEG segment's length field has 16 bits and counts its own two bytes but not the two marker
// bytes before it.
constexpr uint64_t kMaxSegmentLength = 0xFFFF;

constexpr std::string_view kMakerSignature = "ORVANTIS";
// Offsets from the start of the maker note: a 2-byte entry count at 12, then 12-byte entries from
// 14 on. Both are read little-endian, whatever the byte order of the surrounding TIFF structure.
constexpr uint64_t kMakerCount = 12;
constexpr uint64_t kMakerEntries = 14;
constexpr uint16_t kMakerTagDropped = 0x1023;

constexpr std::u16string_view kPreviewStream = u"/ORVANTIS/Preview";
constexpr uint64_t kPreviewWidth = 320;
constexpr uint64_t kPreviewHeight = 240;

// True for the markers FF E0 to FF EF (APP0 to APP15). A position at or near the end of the bytes
// gives false, so callers may probe without a check of their own.
bool IsApp(const Bytes& bytes, uint64_t position) {
    return ImageClass::Fits(position, 2, bytes.size()) && bytes[position] == 0xFF &&
           bytes[position + 1] >= 0xE0 && bytes[position + 1] <= 0xEF;
}

// Where the source's header segments lie, found afresh after every change.
struct ExifPlace {
    // Can be true while base is still kNone, when the segment is marked "Exif" but holds no TIFF
    // header; callers have to check both.
    bool found = false;
    uint64_t app0 = kNone; // the first APP0 segment before the Exif segment
    uint64_t app0Length = 0;
    uint64_t lengthField = 0; // of the Exif segment
    uint64_t end = 0;         // of the Exif segment
    uint64_t headerEnd = 0;   // the first marker behind the APPn segments
    uint64_t base = kNone;    // the TIFF header
};

// Walks the run of APPn segments by their length fields. Positions in the result hold for these
// bytes only: any insertion or removal in front of them makes the result stale, which is why
// callers search again after a change.
ExifPlace FindExif(const Bytes& s) {
    ExifPlace place;
    uint64_t at = 0;
    // Skips the start marker, and whatever else comes before the first APPn marker. Without any
    // such marker, at ends at the size of the bytes, and so does headerEnd.
    while (at < s.size() && !IsApp(s, at))
        ++at;
    for (; IsApp(s, at) && ImageClass::Fits(at, 4, s.size());) {
        // The length counts its own two bytes, so 2 is the smallest valid value and the next
        // segment starts at at + 2 + length. With at = 2 and length = 16 that is position 20. A
        // length running past the end stops the walk at that segment.
        const uint64_t length = ImageClass::ValueAt(s, at + 2, 2, 1);
        if (length < 2 || !ImageClass::Fits(at + 2, length, s.size()))
            break;
        if (!place.found && s[at + 1] == 0xE0 && place.app0 == kNone) {
            place.app0 = at;
            place.app0Length = 2 + length;
        }
        // Only the first segment marked "Exif" counts; an APP1 segment with other content, such as
        // XMP, is passed over. The walk goes on afterwards, because headerEnd has to lie behind
        // all the APPn segments.
        if (!place.found && s[at + 1] == 0xE1 && ImageClass::VecWordCheack(s, at + 4, "Exif")) {
            place.found = true;
            place.lengthField = at + 2;
            place.end = at + 2 + length;
        }
        at += 2 + length;
    }
    place.headerEnd = at;
    if (place.found) {
        // The header is searched for rather than taken from a fixed distance. The bound leaves
        // room for its 8 bytes: byte-order mark, the number 42 and the offset of the 0th IFD.
        for (uint64_t b = place.lengthField + 2; b + 8 <= place.end; ++b) {
            if (ImageClass::VecWordCheack(s, b, std::string_view("II\x2A\0", 4)) ||
                ImageClass::VecWordCheack(s, b, std::string_view("MM\0\x2A", 4))) {
                place.base = b;
                break;
            }
        }
    }
    return place;
}

// Logs the line of a source whose Exif cannot be rebuilt.
RCNVResultCode RebuildFailure(const char* message) {
    // The message serves as the format string, so it must take a string and then an unsigned
    // hexadecimal number, in that order.
    DEBUG_LOG(message, kName, static_cast<unsigned int>(RCNV_ERR_FILE_READ));
    return RCNV_ERR_FILE_READ;
}

// A JPEG of the encoder without its JFIF APP0 segments.
Bytes WithoutApp0(const Bytes& jpeg) {
    // Bytes that do not begin with a JPEG start marker are returned unchanged, including an empty
    // vector.
    if (jpeg.size() < 2 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
        return jpeg;
    uint64_t at = 2;
    // Drops only APP0 segments directly behind the start marker; the first other marker or a
    // broken length ends the skipping, and everything from there on is kept.
    while (ImageClass::Fits(at, 4, jpeg.size()) && jpeg[at] == 0xFF && jpeg[at + 1] == 0xE0) {
        const uint64_t length = ImageClass::ValueAt(jpeg, at + 2, 2, 1);
        if (length < 2 || !ImageClass::Fits(at + 2, length, jpeg.size()))
            break;
        at += 2 + length;
    }
    Bytes result = {0xFF, 0xD8};
    result.insert(result.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at), jpeg.end());
    return result;
}

std::string LocalDateTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y:%m:%d %H:%M:%S", &local);
    return text;
}

// The ranges are half-open: 10 to 20 and 20 to 30 touch but do not overlap.
bool Overlaps(uint64_t start, uint64_t end, uint64_t otherStart, uint64_t otherEnd) {
    return start < otherEnd && otherStart < end;
}

// Cuts the count to the bytes present, so a length taken from the file cannot make it write past
// the end.
void Zero(Bytes& bytes, uint64_t position, uint64_t count) {
    if (position >= bytes.size())
        return;
    count = std::min(count, bytes.size() - position);
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(position), count, 0);
}

// Overwrites without growing the vector and without a check: the caller must have made room for
// all of data first.
void Put(Bytes& bytes, uint64_t position, const Bytes& data) {
    std::copy(data.begin(), data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(position));
}

// A FlashPix contents-list entry: a 32-bit size, a default byte, a name of 16-bit characters
// ending with a zero character, and for a storage a 16-byte class identifier.
struct FpxEntry {
    // The position of the size field, not the size itself, so that the new stream size can be
    // written back there.
    uint64_t sizeField = 0;
    std::u16string name;
    uint64_t next = 0;
};

// Reads one entry at the given position; false when the name has no terminating zero before end.
// next is not checked against end here, but reading a following entry from it fails by itself if
// it lies too far.
bool ReadFpxEntry(const Bytes& s, uint64_t at, uint64_t end, bool storage, FpxEntry& entry) {
    entry.sizeField = at;
    // Passes the 4-byte size and the default byte. The name's characters are stored low byte
    // first, unlike the size, which is read big-endian.
    uint64_t position = at + 5;
    entry.name.clear();
    for (;; position += 2) {
        if (!ImageClass::Fits(position, 2, end))
            return false;
        const char16_t c = static_cast<char16_t>(s[position] | (s[position + 1] << 8));
        if (c == 0)
            break;
        entry.name.push_back(c);
    }
    // Behind the 2-byte terminator, and for a storage also behind its class identifier.
    entry.next = position + 2 + (storage ? 16 : 0);
    return true;
}

// The whole word has to lie before end, so a match cannot reach into the next segment.
uint64_t FindWord(const Bytes& s, std::string_view word, uint64_t from, uint64_t end) {
    for (uint64_t i = from; i + word.size() <= end; ++i)
        if (ImageClass::VecWordCheack(s, i, word))
            return i;
    return kNone;
}

// Feeds the maker's preview stream of three consecutive APP2 segments from the new preview. A
// stream that is not there or not as expected stays as it was; only a line is logged.
void ReplacePreviewStream(Bytes& s, const Bytes& preview) {
    // The Exif segment may have changed length since the last search, so the end of the header is
    // determined anew.
    const uint64_t first = FindWord(s, "\xFF\xE2", 0, FindExif(s).headerEnd);
    if (first == kNone) {
        DEBUG_LOG("%s-->,Jpeg App2 undefined ", kName);
        return;
    }
    // The position behind the segment whose marker is given, or kNone when its length is below 2
    // or runs past the image.
    auto segmentEnd = [&](uint64_t marker) {
        const uint64_t length = ImageClass::ValueAt(s, marker + 2, 2, 1);
        return length >= 2 && ImageClass::Fits(marker + 2, length, s.size()) ? marker + 2 + length : kNone;
    };
    const uint64_t firstEnd = segmentEnd(first);
    // The search starts behind the marker and the length field, 4 bytes in all.
    const uint64_t list = firstEnd == kNone ? kNone : FindWord(s, "FPXR", first + 4, firstEnd);
    if (list == kNone) {
        DEBUG_LOG("%s-->,Jpeg App2 FPXR undefined", kName);
        return;
    }
    // The contents list must hold a storage followed by two streams; each entry's end gives the
    // start of the next. The name of the third entry decides whether this is the stream to
    // replace.
    FpxEntry storage, second, third;
    if (!ReadFpxEntry(s, list + 9, firstEnd, true, storage)) {
        DEBUG_LOG("%s-->,Jpeg App2 Storage Name undefined", kName);
        return;
    }
    if (!ReadFpxEntry(s, storage.next, firstEnd, false, second) ||
        !ReadFpxEntry(s, second.next, firstEnd, false, third)) {
        DEBUG_LOG("%s-->,Jpeg App2 Stream Name undefined", kName);
        return;
    }
    if (third.name != kPreviewStream) {
        DEBUG_LOG("%s-->,Jpeg App2 ORVANTIS  Not applicable", kName);
        return;
    }
    const uint64_t secondMarker = firstEnd;
    // The three segments have to follow each other without a gap. A missing second one leaves
    // kNone, which carries through the third and both searches below, so a single test of thirdFpx
    // covers every case.
    const uint64_t secondEnd =
        IsApp(s, secondMarker) && s[secondMarker + 1] == 0xE2 ? segmentEnd(secondMarker) : kNone;
    const uint64_t thirdMarker = secondEnd;
    const uint64_t thirdEnd = thirdMarker != kNone && IsApp(s, thirdMarker) && s[thirdMarker + 1] == 0xE2
                                  ? segmentEnd(thirdMarker)
                                  : kNone;
    const uint64_t secondFpx = thirdEnd == kNone ? kNone : FindWord(s, "FPXR", secondMarker + 4, secondEnd);
    const uint64_t thirdFpx = secondFpx == kNone ? kNone : FindWord(s, "FPXR", thirdMarker + 4, thirdEnd);
    if (thirdFpx == kNone) {
        DEBUG_LOG("%s-->,Jpeg App2 FPXR undefined", kName);
        return;
    }
    uint64_t width = 0, height = 0;
    // The bounds test on the later field also covers the earlier one, which ends before it. Only a
    // stream recorded as 320 by 240 is replaced.
    if (!ImageClass::Fits(secondFpx + 34, 4, secondEnd) ||
        !ImageClass::BufGetValue(s, secondFpx + 24, 4, 1, width) ||
        !ImageClass::BufGetValue(s, secondFpx + 34, 4, 1, height) || width != kPreviewWidth ||
        height != kPreviewHeight) {
        DEBUG_LOG("%s-->,Jpeg App2 Size Disagreement", kName);
        return;
    }
    const uint64_t stream = thirdFpx + 13;
    const Bytes picture = WithoutApp0(preview);
    // The new picture goes where the old one's start marker was found, so any bytes between the
    // stream's start and that marker stay part of the stream.
    const uint64_t oldStart = stream <= thirdEnd ? FindWord(s, "\xFF\xD8", stream, thirdEnd) : kNone;
    // A first limit from the 16-bit segment length. With "FPXR" right behind the length field, the
    // stream starts 17 bytes after the marker, so a picture of 65519 bytes or more is refused.
    if (picture.size() >= 65536 - (stream - thirdMarker) || oldStart == kNone) {
        DEBUG_LOG("%s-->,Jpeg App2 thumbnail Size Over", kName);
        return;
    }
    const uint64_t oldSize = ImageClass::ValueAt(s, third.sizeField, 4, 1);
    uint64_t end = thirdEnd;
    // Equality counts as too small as well, so that zero bytes always remain behind the picture.
    if (oldStart + picture.size() >= end) {
        const uint64_t shortfall = oldStart + picture.size() - end;
        // Rounds the shortfall up to a multiple of 64 and adds 16: a shortfall of 100 gives 128 +
        // 16 = 144, a shortfall of 0 gives 16.
        const uint64_t grow = (shortfall + 63) / 64 * 64 + 16;
        if (end + grow - (thirdMarker + 2) > kMaxSegmentLength) {
            DEBUG_LOG("%s-->,Jpeg App2 thumbnail Size Over", kName);
            return;
        }
        // The new bytes go in at the end of the third segment, so the positions found above, all
        // in front of it, remain valid. All refusals come before this first change, which is what
        // keeps a rejected stream untouched.
        s.insert(s.begin() + static_cast<std::ptrdiff_t>(end), grow, 0);
        end += grow;
    }
    // Both sizes are recorded up to the segment's end, padding included: the segment length counts
    // from its own field, the stream size from the stream's start.
    ImageClass::BufSetValue(s, end - (thirdMarker + 2), thirdMarker + 2, 2, 1);
    ImageClass::BufSetValue(s, end - stream, third.sizeField, 4, 1);
    // Clearing has to come before the copy, since the ranges overlap. The recorded old size is cut
    // to the segment so that a wrong value cannot erase the image data behind it.
    Zero(s, stream, std::min(oldSize, end - stream));
    Put(s, oldStart, picture);
}

} // namespace

// Assembles the result in memory in a fixed order: header segments and picture, orientation, Exif
// values, preview stream, and finally the file. A failure on the way returns before anything is
// written; a preview stream that does not fit the expected form is no failure.
RCNVResultCode ImageClass::JfifToExif(const char* outputPath, const Bytes& source, const Bytes& cropped,
                                      const Bytes& thumbnail, const Bytes& preview, int32_t width,
                                      int32_t height, const std::string& softwareName) {
    try {
        const ExifPlace place = FindExif(source);
        Bytes output;
        // Without a usable Exif segment there is nothing to carry over, and the cropped picture is
        // written exactly as passed in.
        if (!place.found || place.base == kNone) {
            output = cropped;
        } else {
            // The source's header segments without the JFIF one, then the cropped picture's own data.
            output.assign(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(place.headerEnd));
            // The output is still a plain copy of the source's beginning here, so the source's
            // positions apply. Afterwards the Exif segment lies further forward, and place must
            // not be used on the output any more.
            if (place.app0 != kNone)
                output.erase(output.begin() + static_cast<std::ptrdiff_t>(place.app0),
                             output.begin() + static_cast<std::ptrdiff_t>(place.app0 + place.app0Length));
            // The start marker already came with the source's segments, so the picture is appended
            // from its third byte on.
            const Bytes picture = WithoutApp0(cropped);
            output.insert(output.end(),
                          picture.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(2, picture.size())),
                          picture.end());

            // The orientation first: its rewrite puts back the Software and DateTime it read, which
            // would cut a long new name to what the reader keeps. A source whose directories cannot
            // be followed is refused before.
            if (const RCNVResultCode broken = CheckFirstIfd(output); broken != RCNV_OK)
                return broken;
            unsigned char* data = output.data();
            unsigned long size = output.size();
            // The last argument makes the 1 a new orientation instead of a turn added to the old
            // one.
            const RCNVResultCode rotated = ChangeExifImageRotation(&data, &size, 1, CAMKIT_FORMAT_JPEG, 1);
            if (rotated != RCNV_OK) {
                DEBUG_LOG("%s-->,ImageClass:ChangeExifImageRotation error, result=%08Xh, lRotationAngle=%d",
                          kName, static_cast<unsigned int>(rotated), 1);
                return rotated;
            }
            const RCNVResultCode rebuilt = RebuildExif(output, thumbnail, width, height, softwareName);
            if (rebuilt != RCNV_OK)
                return rebuilt;
            ReplacePreviewStream(output, preview);
        }
        // A null path is refused only here, after all the work, with the same code as a failed
        // write.
        if (outputPath == nullptr ||
            ReplaceFileAtomically(outputPath, output.data(), output.size()) != FileWriteResult::Ok) {
            DEBUG_LOG("%s-->,Jpeg Not Format , result=%08Xh, ", kName,
                      static_cast<unsigned int>(RCNV_ERR_WRITE));
            return RCNV_ERR_WRITE;
        }
        return RCNV_OK;
    } catch (const std::bad_alloc& error) {
        // Both handlers only log; the function then returns the read error below, so no exception
        // reaches the caller.
        DEBUG_LOG("%s-->,Failed to allocate memory exceptions:%s", kName, error.what());
    } catch (...) {
        DEBUG_LOG("%s-->,Unknown error", kName);
    }
    return RCNV_ERR_FILE_READ;
}

// Needs bytes with an Exif segment and a TIFF header, because place.base is used as an index
// without a test. JfifToExif makes sure of that before it calls.
RCNVResultCode ImageClass::CheckFirstIfd(const Bytes& s) {
    const ExifPlace place = FindExif(s);
    // Bytes 4 to 7 of the TIFF header hold the offset of the 0th IFD, in the order that the first
    // letter names; 0 means there is none.
    if (ImageClass::ValueAt(s, place.base + 4, 4, s[place.base] == 'M' ? 1 : 0) == 0)
        return RebuildFailure("%s-->,Jpeg 0thIFD Start point error, result=%08Xh, ");
    TiffLayout layout;
    // The copy ends with the Exif segment, so an offset pointing beyond it fails as outside the
    // bytes. It starts at the image's first byte, so positions in the layout are also positions in
    // the image.
    const Bytes segment(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(place.end));
    if (!ReadTiffLayout(segment, place.base, layout))
        return RebuildFailure("%s-->,Jpeg 0thIFD Data Seze error, result=%08Xh, ");
    return RCNV_OK;
}

// Changes the bytes step by step and does not undo them on failure, so the caller has to discard
// them after an error. The thumbnail comes before the texts because the free space left behind it
// can absorb a longer software name.
RCNVResultCode ImageClass::RebuildExif(Bytes& s, const Bytes& thumbnail, int32_t width, int32_t height,
                                       const std::string& softwareName) {
    // The layout of the TIFF structure inside the Exif segment, read afresh after every change.
    const auto readLayout = [&](ExifPlace& place, TiffLayout& layout) {
        place = FindExif(s);
        if (!place.found || place.base == kNone)
            return false;
        const Bytes segment(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(place.end));
        return ReadTiffLayout(segment, place.base, layout);
    };
    if (const RCNVResultCode broken = CheckFirstIfd(s); broken != RCNV_OK)
        return broken;
    ExifPlace place;
    TiffLayout layout;
    if (!readLayout(place, layout))
        return RebuildFailure("%s-->,Jpeg 0thIFD Data Seze error, result=%08Xh, ");
    const int order = layout.Order();

    // The new pixel dimensions.
    if (layout.exif.Present()) {
        // Only existing entries are updated, at the width of their type; a missing dimension is
        // not added. Nothing moves, so the layout stays valid.
        for (const auto& [tag, value, message] :
             {std::tuple{kTagPixelX, width, "%s-->,Jpeg TAG PIXEL X Type error, result=%08Xh, "},
              std::tuple{kTagPixelY, height, "%s-->,Jpeg  TAG PIXEL Y Type error, result=%08Xh, "}}) {
            const TiffEntry* entry = layout.exif.Find(tag);
            if (entry == nullptr)
                continue;
            if (entry->type != kTypeShort && entry->type != kTypeLong)
                return RebuildFailure(message);
            BufSetValue(s, static_cast<uint32_t>(value), entry->value, entry->type == kTypeShort ? 2 : 4,
                        order);
        }
    }

    // The maker note loses its entry 0x1023; it keeps its length.
    if (const TiffEntry* maker = layout.exif.Present() ? layout.exif.Find(kTagMakerNote) : nullptr) {
        const uint64_t note = maker->value;
        uint64_t count = 0;
        // The note is edited only when it has the expected signature and its whole entry table
        // lies inside it; otherwise it is left as it is.
        if (!maker->inlined && VecWordCheack(s, note, kMakerSignature) &&
            BufGetValue(s, note + kMakerCount, 2, 0, count) && count > 0 &&
            note + kMakerEntries + 12 * count <= note + maker->bytes) {
            for (uint64_t i = 0; i < count; ++i) {
                const uint64_t at = note + kMakerEntries + 12 * i;
                if (ImageClass::ValueAt(s, at, 2, 0) != kMakerTagDropped)
                    continue;
                // Later entries move up by one and the freed last slot is cleared. With 5 entries
                // and the dropped one at index 2, the bytes from note + 50 to note + 74 move to
                // note + 38, then 12 bytes from note + 62 become zero and the count 4. The data
                // behind the table stays in place, so offsets to it still hold.
                const uint64_t last = note + kMakerEntries + 12 * count;
                std::copy(s.begin() + static_cast<std::ptrdiff_t>(at + 12),
                          s.begin() + static_cast<std::ptrdiff_t>(last),
                          s.begin() + static_cast<std::ptrdiff_t>(at));
                Zero(s, last - 12, 12);
                BufSetValue(s, count - 1, note + kMakerCount, 2, 0);
                break;
            }
        }
    }

    // The new thumbnail where the old one was; the Exif segment grows when it does not fit.
    const Bytes thumb = WithoutApp0(thumbnail);
    const TiffEntry* thumbOffset = layout.ifd1.Present() ? layout.ifd1.Find(kTagJpegOffset) : nullptr;
    const TiffEntry* thumbLength = layout.ifd1.Present() ? layout.ifd1.Find(kTagJpegLength) : nullptr;
    uint64_t thumbEnd = kNone;
    // Both entries are needed to place a thumbnail; without them none is added, and thumbEnd stays
    // kNone, which later rules out using the space behind it.
    if (thumbOffset != nullptr && thumbLength != nullptr) {
        const uint64_t start = place.base + ImageClass::ValueAt(s, thumbOffset->value, 4, order);
        const uint64_t oldLength =
            ImageClass::ValueAt(s, thumbLength->value, thumbLength->type == kTypeShort ? 2 : 4, order);
        if (start + thumb.size() > place.end) {
            if (start + thumb.size() >= kThumbnailLimit)
                return RebuildFailure("%s-->,Jpeg thumbnail Size Over error, result=%08Xh, ");
            // Inserting at the segment's end moves nothing inside the TIFF structure, so no offset
            // changes. A segment ending at 30000 with a 6000-byte thumbnail at 25000 grows by
            // 1000.
            const uint64_t grow = start + thumb.size() - place.end;
            s.insert(s.begin() + static_cast<std::ptrdiff_t>(place.end), grow, 0);
            BufSetValue(s, place.end + grow - place.lengthField, place.lengthField, 2, 1);
            place.end += grow;
        }
        // Nothing else of the structure may lie where the new thumbnail goes.
        for (const auto& [spanStart, spanEnd] : layout.spans)
            if (!(spanStart == start && spanEnd == start + oldLength) &&
                Overlaps(spanStart, spanEnd, start, start + thumb.size()))
                return RebuildFailure("%s-->,Jpeg thumbnail Size Over error, result=%08Xh, ");
        // The segment now reaches at least to the new thumbnail's end, so the subtraction cannot
        // wrap. Clearing first removes the rest of a longer old thumbnail.
        Zero(s, start, std::min(oldLength, place.end - start));
        Put(s, start, thumb);
        BufSetValue(s, thumb.size(), thumbLength->value, thumbLength->type == kTypeShort ? 2 : 4, order);
        thumbEnd = start + thumb.size();
    }

    // DateTime and Software of the 0th, then of the 1st IFD.
    const std::string now = LocalDateTime();
    // The terminating zero is part of the stored text and of its count, so an empty name still
    // takes one byte.
    const Bytes name = [&] {
        Bytes text(softwareName.begin(), softwareName.end());
        text.push_back(0);
        return text;
    }();
    for (const bool first : {true, false}) {
        // The pass over the 0th IFD may have moved the 1st, so its positions and the segment's end
        // are read again.
        if (!readLayout(place, layout))
            return RebuildFailure("%s-->,Jpeg 0thIFD Data Seze error, result=%08Xh, ");
        const TiffIfd& ifd = first ? layout.ifd0 : layout.ifd1;
        if (!ifd.Present())
            continue;
        // Only a field of exactly 20 bytes is overwritten; any other length is left alone, since
        // the text must not run into neighbouring data.
        if (const TiffEntry* date = ifd.Find(kTagDateTime);
            date != nullptr && date->count == kDateTimeLength) {
            Bytes text(now.begin(), now.end());
            text.resize(kDateTimeLength, 0);
            Put(s, date->value, text);
        }
        // Size and count agree only for a type of one byte per element; an entry of another type
        // is skipped.
        const TiffEntry* software = ifd.Find(kTagSoftware);
        if (software == nullptr || software->bytes != software->count)
            continue;
        const uint64_t newLength = name.size();
        const uint64_t oldLength = software->count;
        // An entry is laid out as tag (2 bytes), type (2), count (4) and value or offset (4),
        // which gives the + 4 here and the + 8 below.
        const uint64_t countField = software->entry + 4;
        // The name goes to the end of the Exif segment, where nothing of the structure lies, when it
        // no longer fits in its entry, and when growing it in place would move data that cannot
        // follow (a maker note whose offsets may count from elsewhere).
        const auto moveToSegmentEnd = [&] {
            // Both limits are tested before any change: the segment's 16-bit length and the 32-bit
            // offset, which counts from the TIFF header.
            if (place.end + newLength - place.lengthField > kMaxSegmentLength ||
                place.end - place.base > 0xFFFFFFFF)
                return false;
            if (!software->inlined)
                Zero(s, software->value, oldLength);
            BufSetValue(s, newLength, countField, 4, order);
            BufSetValue(s, place.end - place.base, software->entry + 8, 4, order);
            // The entry and the length field lie in front of the insertion, so they can be written
            // before or after it. place.end is not updated here; the next pass reads it again.
            s.insert(s.begin() + static_cast<std::ptrdiff_t>(place.end), name.begin(), name.end());
            BufSetValue(s, place.end + newLength - place.lengthField, place.lengthField, 2, 1);
            return true;
        };
        // TIFF keeps a value of up to 4 bytes in the entry instead of an offset. The name "RC"
        // becomes 3 bytes, padded with a zero to 4, with a count of 3.
        if (newLength <= 4) {
            // Short enough to live in the entry itself.
            if (!software->inlined)
                Zero(s, software->value, oldLength);
            Bytes field = name;
            field.resize(4, 0);
            Put(s, software->entry + 8, field);
            BufSetValue(s, newLength, countField, 4, order);
        } else if (software->inlined) {
            // The old text sat in the entry, so there is no outside space to reuse or extend.
            if (!moveToSegmentEnd())
                return RebuildFailure("%s-->,Jpeg thumbnail Size Over error, result=%08Xh, ");
        } else if (newLength <= oldLength) {
            // The new text takes the old place, and clearing it first leaves no remains of a
            // longer name behind the terminator.
            Zero(s, software->value, oldLength);
            Put(s, software->value, name);
            BufSetValue(s, newLength, countField, 4, order);
        } else {
            const uint64_t grow = newLength - oldLength;
            const uint64_t insertAt = software->value + oldLength;
            // The offsets are rewritten while the bytes still have their old positions, before the
            // insertion below. A refusal changes nothing, so moving the name to the segment's end
            // is still possible.
            if (!OffSetChangeAll(s, layout, {{insertAt, grow}})) {
                if (!moveToSegmentEnd())
                    return RebuildFailure("%s-->,Jpeg thumbnail Size Over error, result=%08Xh, ");
                continue;
            }
            // Written before the insertion too: if the entry lies behind the insertion point, it
            // moves along with its new count.
            BufSetValue(s, newLength, countField, 4, order);
            Zero(s, software->value, oldLength);
            // The segment keeps its length when the free space behind the thumbnail takes the
            // growth and nothing of the structure lies there; else it grows.
            bool keepLength = thumbEnd != kNone && thumbEnd <= place.end && grow < place.end - thumbEnd &&
                              insertAt <= place.end - grow;
            for (const auto& [spanStart, spanEnd] : layout.spans)
                if (keepLength && Overlaps(spanStart, spanEnd, place.end - grow, place.end))
                    keepLength = false;
            if (keepLength) {
                // Erasing as many bytes at the end as are inserted further forward keeps the
                // segment length right. Going from 10 to 16 bytes drops the last 6 bytes of the
                // segment. The tail lies behind insertAt, so that position still holds.
                s.erase(s.begin() + static_cast<std::ptrdiff_t>(place.end - grow),
                        s.begin() + static_cast<std::ptrdiff_t>(place.end));
            } else {
                if (place.end + grow - place.lengthField > kMaxSegmentLength)
                    return RebuildFailure("%s-->,Jpeg thumbnail Size Over error, result=%08Xh, ");
                BufSetValue(s, place.end + grow - place.lengthField, place.lengthField, 2, 1);
            }
            // The first part of the name fills the old space and only the remainder is inserted
            // behind it, matching the insertion point for which the offsets were moved.
            Put(s, software->value,
                Bytes(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(oldLength)));
            s.insert(s.begin() + static_cast<std::ptrdiff_t>(insertAt),
                     name.begin() + static_cast<std::ptrdiff_t>(oldLength), name.end());
            // Keeps the thumbnail's end right for the pass over the 1st IFD, which may use the
            // free space behind it as well.
            if (thumbEnd != kNone && thumbEnd > insertAt)
                thumbEnd += grow;
        }
    }
    return RCNV_OK;
}
