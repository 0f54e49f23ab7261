/*
 * Writes a new Exif file from an open source: directories held by the copyist are merged with the
 * source's, and the picture data is copied without being decoded. For a JPEG, opening copies the
 * bytes up to the TIFF header, so that the header has the same file offset in both files; the APP1
 * contents follow, then its length is set and the rest of the source appended. The calls go open,
 * directories, thumbnail, image, close; the extended JPEG copyist writes its directories itself
 * within copyImage. A directory gets its link entry before it is written, and the link's value
 * once the target directory has an offset.
 */
#include "EXIFCOPY.h"

#include <cstring>

#include "EXIFCMPR.h"
#include "EXIFRD.h"
#include "EXIFTAGS.h"
#include "EXIFUNCP.h"
#include "RESULT.h"
#include "TIFFWR.h"

using namespace LibExif;

namespace {

// The segment length is a 16-bit field that counts its own two bytes, so the whole Exif block,
// thumbnail included, has to stay within it.
constexpr unsigned kMaxAPP1Length = 65535;

// A value of the source's directory when it has the tag with the given type and count; `found` tells
// whether it was there. A tag present with another type or count is reported.
short sourceValue(const TIFF_Subfile* ifd, unsigned short tag, unsigned short type, unsigned count,
                  void* value, bool& found) {
    // An absent tag is no error: the result is kOK and value keeps the default that the caller
    // stored in it.
    found = false;
    const TIFF_DirectoryEntry* e = ifd != nullptr ? ifd->search(tag) : nullptr;
    if (e == nullptr)
        return kOK;
    if (e->type != type)
        return kWrongType;
    if (e->count != count)
        return kWrongCount;
    found = true;
    return ifd->valueAt(tag, value);
}

// A SHORT or LONG x1 value as 32 bits.
short sourceNumber(const TIFF_Subfile* ifd, unsigned short tag, bool shortOnly, unsigned& value,
                   bool& found) {
    found = false;
    const TIFF_DirectoryEntry* e = ifd != nullptr ? ifd->search(tag) : nullptr;
    if (e == nullptr)
        return kOK;
    // With shortOnly a LONG is refused as well, for tags that are written back as SHORT and could
    // lose their upper half.
    if (e->type != TIFFType::Short && (shortOnly || e->type != TIFFType::Long))
        return kWrongType;
    if (e->count != 1)
        return kWrongCount;
    found = true;
    return ifd->intValueAt(tag, &value);
}

bool hasTag(const TIFF_Subfile* ifd, unsigned short tag) {
    return ifd != nullptr && ifd->search(tag) != nullptr;
}

IO_Stream& fileOf(Exif_CompReader& reader) {
    // Both bases of the reader have a member named stream, so the cast is needed to choose the one
    // of Exif_Reader.
    return static_cast<Exif_Reader&>(reader).stream();
}

// The file offset of the source's TIFF header. The reader keeps its directories in a storage over a
// window of its file that begins there; 0 when that is not so (no directories read).
unsigned exifOriginOf(Exif_CompReader& reader) {
    TIFF_Storage* storage = reader.storage();
    if (storage == nullptr || reader.zerothIFD() == nullptr)
        return 0;
    // The cast holds because Exif_CompReader builds its storage over an IO_Substream and nothing
    // else. A change there has to be followed here.
    const auto& window = static_cast<const IO_Substream&>(storage->stream());
    return &window.parent() == &fileOf(reader) ? window.origin() : 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Exif_Copyist

short Exif_Copyist::copyDirectories(const Exif_Reader& source, const TIFF_Entry* zerothEntries,
                                    TIFF_Storage& storage) {
    if (my0thIFD == nullptr || myExifIFD == nullptr || source.zerothIFD() == nullptr)
        return kWrongState;
    // A subdirectory is wanted when either side has entries for it, so entries set on the copyist
    // survive even if the source has no such directory.
    const bool interop = hasEntries(myInteropIFD) || hasEntries(source.interoperabilityIFD());
    const bool gps = hasEntries(myGPSIFD) || hasEntries(source.gpsIFD());
    short rc = kOK;
    // The link entries must be in their directories before these are written by copyEntries or
    // write. Their values are filled in with atPut further down, when the linked directory has its
    // offset.
    if ((interop && (rc = myExifIFD->addAll(theSegRequired))) ||
        (gps && (rc = my0thIFD->addAll(theGPSRequired))) || (rc = my0thIFD->addAll(theRequired)))
        return rc;

    if ((rc = my0thIFD->copyEntries(*source.zerothIFD(), zerothEntries)) ||
        (rc = storage.setFirstIFDOffset(my0thIFD->directoryOffset())))
        return rc;
    // A source without an Exif directory still gets one in the copy, made up of the copyist's own
    // entries.
    rc = source.exifIFD() != nullptr ? myExifIFD->copyEntries(*source.exifIFD(), Exif_ExifIFDEntries)
                                     : myExifIFD->write();
    unsigned offset = myExifIFD->directoryOffset();
    if (rc != kOK || (rc = my0thIFD->atPut(ExifTag::ExifIFDPointer, &offset)))
        return rc;

    if (interop) {
        // With source entries the two directories are merged by copyEntries; otherwise the
        // copyist's own entries are written as they stand.
        rc = hasEntries(source.interoperabilityIFD())
                 ? myInteropIFD->copyEntries(*source.interoperabilityIFD(), Exif_InterOperabilityIFDEntries)
                 : myInteropIFD->write();
        offset = myInteropIFD->directoryOffset();
        if (rc != kOK || (rc = myExifIFD->atPut(ExifTag::InteroperabilityIFDPointer, &offset)))
            return rc;
    }
    if (gps) {
        rc = hasEntries(source.gpsIFD()) ? myGPSIFD->copyEntries(*source.gpsIFD(), GPS_Entries)
                                         : myGPSIFD->write();
        offset = myGPSIFD->directoryOffset();
        if (rc != kOK || (rc = my0thIFD->atPut(ExifTag::GPSInfoIFDPointer, &offset)))
            return rc;
    }
    return kOK;
}

// Does for the thumbnail directory what copyDirectories does first for the main one: it adds the
// link entries while the directory is still unwritten. copyThumbnailDirectories gives them their
// values.
short Exif_Copyist::addThumbnailLinks(const Exif_Reader& source) {
    if (my1stIFD == nullptr)
        return kWrongState;
    short rc = kOK;
    if ((hasEntries(my1stExifIFD) || hasEntries(source.firstExifIFD())) &&
        (rc = my1stIFD->addAll(theRequired)))
        return rc;
    if ((hasEntries(my1stGPSIFD) || hasEntries(source.firstGPSIFD())) &&
        (rc = my1stIFD->addAll(theGPSRequired)))
        return rc;
    return kOK;
}

short Exif_Copyist::copyStripThumbnail(const Exif_Reader& source) {
    short rc = kOK;
    // The entries are copied before the strips, and the thumbnail directory is linked behind the
    // main one only when both have succeeded.
    if ((rc = my1stIFD->copyEntries(*source.firstIFD(), Exif_UncompYCCEntries)) ||
        (rc = TIFF_Copyist(*source.firstIFD(), *my1stIFD).copy()))
        return rc;
    return my0thIFD->setNextIFDOffset(my1stIFD->directoryOffset());
}

// Runs after the thumbnail directory itself has been copied, since it puts the offsets of the Exif
// and GPS subdirectories into that directory's link entries.
short Exif_Copyist::copyThumbnailDirectories(const Exif_Reader& source) {
    struct {
        TIFF_Subfile* mine;
        const TIFF_Subfile* theirs;
        const TIFF_Entry* table;
        unsigned short link;
    } directories[] = {{my1stExifIFD, source.firstExifIFD(), Exif_ExifIFDEntries, ExifTag::ExifIFDPointer},
                       {my1stGPSIFD, source.firstGPSIFD(), GPS_Entries, ExifTag::GPSInfoIFDPointer}};
    for (const auto& d : directories) {
        short rc = kOK;
        if (d.theirs != nullptr)
            rc = d.mine->copyEntries(*d.theirs, d.table);
        else if (hasEntries(d.mine))
            rc = d.mine->write();
        else
            continue;
        unsigned offset = d.mine->directoryOffset();
        if (rc != kOK || (rc = my1stIFD->atPut(d.link, &offset)))
            return rc;
    }
    return kOK;
}

// ---------------------------------------------------------------------------------------------
// Exif_CompCopyistBase

Exif_CompCopyistBase::~Exif_CompCopyistBase() {
    // Destruction only releases. The directories are flushed by close, so a copy that is to be
    // kept needs that call and a look at its result.
    release();
}

void Exif_CompCopyistBase::release() {
    // The order matters: the directories use the storage, and the storage uses the view. A null
    // mySource then marks the copyist as closed.
    releaseSubfiles();
    myStorage.reset();
    myExifView.reset();
    mySource = nullptr;
}

short Exif_CompCopyistBase::close() {
    if (mySource == nullptr)
        return kWrongState;
    // Everything is released even when the flush fails, so the copyist can be opened again; a
    // second close gives kWrongState.
    short rc = flushSubfiles();
    release();
    return rc;
}

short Exif_CompCopyistBase::openOnSource(Exif_CompReader& source) {
    if (mySource != nullptr)
        return kWrongState;
    const unsigned origin = exifOriginOf(source);
    // The least possible origin is 12: start of image (2), APP1 marker (2), length (2) and
    // identifier (6). The test also catches the 0 that exifOriginOf returns for a reader without
    // directories.
    if (origin < 12)
        return kWrongState;
    IO_Stream& in = fileOf(source);
    short rc = kOK;
    // Copies everything ahead of the TIFF header, including the source's APP1 length, which
    // writeAPP1Length replaces later.
    if ((rc = myStream.movePosition(0)) || (rc = in.movePosition(0)) || (rc = in.copyTo(myStream, origin)))
        return rc;
    myOrigin = origin;
    // The view starts at the TIFF header, so directory offsets written through the storage count
    // from there and not from the start of the file.
    myExifView = std::make_unique<IO_Substream>(myStream, origin);
    myStorage = std::make_unique<TIFF_Storage>(*myExifView);
    // The copy takes over the source's byte order. On failure all is released and mySource is
    // still null, so the copyist counts as never opened.
    if ((rc = initializeSubfiles(*myStorage)) ||
        (rc = myStorage->createAs(source.storage()->fileByteOrder()))) {
        release();
        return rc;
    }
    mySource = &source;
    return kOK;
}

short Exif_CompCopyistBase::writeAPP1Length(unsigned end) {
    // The length runs from the length field itself to the end: with the field at 4 and the end at
    // 1004 it is 1000.
    const unsigned length = end - lengthField();
    if (length > kMaxAPP1Length)
        return kNotExif;
    // JPEG lengths are big-endian whatever the byte order of the TIFF data inside: 1000 is written
    // as 03 E8.
    const unsigned char bytes[2] = {static_cast<unsigned char>(length >> 8),
                                    static_cast<unsigned char>(length)};
    short rc = kOK;
    if ((rc = myStream.movePosition(lengthField())) || (rc = myStream.writeByte(2, bytes)))
        return rc;
    // Leaves the stream right behind the segment, where copyImage goes on writing.
    return myStream.movePosition(end);
}

// The position of the length field is worked out for the copy but holds for the source too,
// because openOnSource keeps both TIFF headers at the same offset.
short Exif_CompCopyistBase::sourceAPP1End(unsigned& end) {
    IO_Stream& in = fileOf(*mySource);
    unsigned char length[2];
    short rc = kOK;
    if ((rc = in.movePosition(lengthField())) || (rc = in.readByte(2, length)))
        return rc;
    end = lengthField() + (unsigned(length[0]) << 8 | length[1]);
    return kOK;
}

// Appends the thumbnail at the end of the copy and returns its new offset through offset. With the
// TIFF header at 12 and the copy ending at 1012, that is 1000. The source's position is put back
// after the copy.
short Exif_CompCopyistBase::copyJPEGThumbnailBytes(unsigned sourceOffset, unsigned length, unsigned& offset) {
    IO_Stream& in = fileOf(*mySource);
    const unsigned restore = in.position();
    short rc = kOK;
    if ((rc = myStream.tail()))
        return rc;
    // Offsets count from each file's TIFF header, which lies at the same file offset in both.
    offset = myStream.position() - myOrigin;
    // The offset comes from the file, so the sum is formed in 64 bits and refused when it does not
    // fit the 32-bit stream position.
    if (static_cast<unsigned long long>(sourceOffset) + myOrigin > 0xFFFFFFFFull)
        return kBadParameter;
    if ((rc = in.movePosition(sourceOffset + myOrigin)) || (rc = in.copyTo(myStream, length)))
        return rc;
    return in.movePosition(restore);
}

// ---------------------------------------------------------------------------------------------
// Exif_CompCopyist

short Exif_CompCopyist::openOn(Exif_CompReader& source) {
    return openOnSource(source);
}

short Exif_CompCopyist::copySubfiles() {
    if (mySource == nullptr)
        return kWrongState;
    return copyDirectories(*mySource, Exif_CompEntries, *myStorage);
}

short Exif_CompCopyist::copyThumbnail() {
    if (mySource == nullptr)
        return kWrongState;
    const TIFF_Subfile* first = mySource->firstIFD();
    // A source without a thumbnail is a normal case; closeAPP1 then finds the thumbnail directory
    // unplaced and deletes it.
    if (first == nullptr)
        return kOK;
    short rc = addThumbnailLinks(*mySource);
    if (rc != kOK)
        return rc;
    // Strips are looked for first, so a directory that has both strip and JPEG tags is copied as a
    // strip thumbnail.
    if (hasTag(first, ExifTag::StripOffsets) && hasTag(first, ExifTag::StripByteCounts)) {
        if ((rc = copyStripThumbnail(*mySource)))
            return rc;
    } else if (hasTag(first, ExifTag::JPEGInterchangeFormat) &&
               hasTag(first, ExifTag::JPEGInterchangeFormatLength)) {
        // The values are read into 32-bit variables below, so a type other than LONG or a count
        // other than 1 is refused first.
        for (unsigned short tag : {ExifTag::JPEGInterchangeFormat, ExifTag::JPEGInterchangeFormatLength})
            if (first->typeAt(tag) != TIFFType::Long || first->countAt(tag) != 1)
                return kBadParameter;
        unsigned sourceOffset = 0, length = 0, offset = 0;
        if ((rc = first->valueAt(ExifTag::JPEGInterchangeFormat, &sourceOffset)) ||
            (rc = first->valueAt(ExifTag::JPEGInterchangeFormatLength, &length)))
            return rc;
        if (sourceOffset == 0)
            return kUnsupported;
        // A thumbnail of this size could not fit into the APP1 segment even alone, so it is
        // refused before a byte is copied.
        if (length > 65535)
            return kThumbnailTooLarge;
        // The directory is written ahead of the JPEG bytes, and closeAPP1 depends on that when it
        // cuts the segment at the start of this directory. The copied entry still holds the
        // source's offset, so the last step replaces it.
        if ((rc = my1stIFD->copyEntries(*first, Exif_CompThumbnailEntries)) ||
            (rc = copyJPEGThumbnailBytes(sourceOffset, length, offset)) ||
            (rc = my0thIFD->setNextIFDOffset(my1stIFD->directoryOffset())) ||
            (rc = my1stIFD->atPut(ExifTag::JPEGInterchangeFormat, &offset)))
            return rc;
    }
    return copyThumbnailDirectories(*mySource);
}

short Exif_CompCopyist::closeAPP1() {
    if (mySource == nullptr)
        return kWrongState;
    if (my1stIFD == nullptr)
        return kWrongState;
    // The APP1 data has been the last thing written so far, so the stream's size is the end of the
    // segment. Image data must not be appended before this point.
    unsigned end = myStream.size();
    if (!my1stIFD->isPlaced()) {
        // A directory that was never written must not be written by the flush in close either, as
        // that would land behind the image data.
        deleteFirstIFD();
    } else if (end >= lengthField() + 65536) {
        // The thumbnail does not fit: the segment ends where its directory began, and nothing of it
        // is written again.
        end = myOrigin + my1stIFD->directoryOffset();
        // The end is worked out before this call, while the directory can still be asked for its
        // offset. Without the thumbnail the copy goes on with its main directories intact.
        if (short rc = dropThumbnail())
            return rc;
    }
    return writeAPP1Length(end);
}

// Fixes the APP1 length first, then appends everything behind the source's APP1 segment, so the
// other segments and the scan are carried over byte for byte.
short Exif_CompCopyist::copyImage() {
    short rc = closeAPP1();
    if (rc != kOK)
        return rc;
    unsigned end = 0;
    if ((rc = sourceAPP1End(end)) || (rc = fileOf(*mySource).movePosition(end)))
        return rc;
    return fileOf(*mySource).copyTo(myStream);
}

// ---------------------------------------------------------------------------------------------
// Exif_CompCopyistEx

const TIFF_Entry Exif_CompCopyistEx::theRequiredImageTags[] = {
    {ExifTag::XResolution, TIFFType::Rational, 1, nullptr},
    {ExifTag::YResolution, TIFFType::Rational, 1, nullptr},
    {ExifTag::ResolutionUnit, TIFFType::Short, 1, &short2},
    {ExifTag::YCbCrPositioning, TIFFType::Short, 1, &short1},
    {ExifTag::ExifIFDPointer, TIFFType::Long, 1, nullptr},
    {0, 0, 0, nullptr}};

// Entries with a null value get theirs from copyImageTags. addAll is given no count, so the row of
// zeros has to stay last.
const TIFF_Entry Exif_CompCopyistEx::theRequiredExifTags[] = {
    {ExifTag::ExifVersion, TIFFType::Undefined, 4, Exif_Version},
    {ExifTag::ComponentsConfiguration, TIFFType::Undefined, 4, componentsConfiguration},
    {40960, TIFFType::Undefined, 4, FlashPixVersion},
    {40961, TIFFType::Short, 1, &short1},
    {ExifTag::PixelXDimension, TIFFType::Long, 1, nullptr},
    {ExifTag::PixelYDimension, TIFFType::Long, 1, nullptr},
    {0, 0, 0, nullptr}};

short Exif_CompCopyistEx::openOn(Exif_CompReader& source) {
    return openOnSource(source);
}

// Blocks gathered here are written by copyImage right behind the APP1 segment and take the place
// of the source's APP2 segments there, so they have to be added before that call.
short Exif_CompCopyistEx::setAPP2(void* data, unsigned length) {
    return myAPP2.add(data, length);
}

short Exif_CompCopyistEx::copyImageTags() {
    if (mySource == nullptr || my0thIFD == nullptr || myExifIFD == nullptr)
        return kWrongState;
    const TIFF_Subfile* zeroth = mySource->zerothIFD();
    const TIFF_Subfile* exif = mySource->exifIFD();
    // These are the values used when the source lacks a tag. The calls below overwrite them only
    // for tags that are present, which is why found is never looked at.
    TIFF_Rational xResolution = resolution, yResolution = resolution;
    unsigned unit = 2, positioning = 1, colorSpace = 1;
    // The size comes as a signed 16-bit value; the mask undoes the sign extension, so 40000,
    // handed out as -25536, becomes 40000 again. A pixel dimension tag in the source replaces it.
    unsigned width = static_cast<unsigned>(mySource->imageWidth()) & 0xFFFF;
    unsigned height = static_cast<unsigned>(mySource->imageHeight()) & 0xFFFF;
    unsigned char components[4], flashpix[4];
    std::memcpy(components, componentsConfiguration, 4);
    std::memcpy(flashpix, FlashPixVersion, 4);
    bool found = false;
    short rc = kOK;
    // A source tag of another type or count than the Exif format gives it is reported, so that no
    // entry is left without its value.
    if ((rc = sourceValue(zeroth, ExifTag::XResolution, TIFFType::Rational, 1, &xResolution, found)) ||
        (rc = sourceValue(zeroth, ExifTag::YResolution, TIFFType::Rational, 1, &yResolution, found)) ||
        (rc = sourceNumber(zeroth, ExifTag::ResolutionUnit, true, unit, found)) ||
        (rc = sourceNumber(zeroth, ExifTag::YCbCrPositioning, true, positioning, found)) ||
        (rc = sourceValue(exif, ExifTag::ComponentsConfiguration, TIFFType::Undefined, 4, components,
                          found)) ||
        (rc = sourceValue(exif, 40960, TIFFType::Undefined, 4, flashpix, found)) ||
        (rc = sourceNumber(exif, 40961, true, colorSpace, found)) ||
        (rc = sourceNumber(exif, ExifTag::PixelXDimension, false, width, found)) ||
        (rc = sourceNumber(exif, ExifTag::PixelYDimension, false, height, found)))
        return rc;

    // All entries are added before closeAPP1 writes the directories. The link to the
    // interoperability directory is added here too, but gets its value only there.
    if ((rc = my0thIFD->addAll(theRequiredImageTags)) ||
        (hasEntries(myInteropIFD) && (rc = myExifIFD->addAll(theSegRequired))) ||
        (rc = myExifIFD->addAll(theRequiredExifTags)))
        return rc;
    // atPut takes the address of a value of the entry's own type, so the SHORT tags need 16-bit
    // variables. Nothing is lost, since the source values were accepted as SHORT only.
    const unsigned short unit16 = static_cast<unsigned short>(unit),
                         positioning16 = static_cast<unsigned short>(positioning),
                         colorSpace16 = static_cast<unsigned short>(colorSpace);
    if ((rc = my0thIFD->atPut(ExifTag::XResolution, &xResolution)) ||
        (rc = my0thIFD->atPut(ExifTag::YResolution, &yResolution)) ||
        (rc = my0thIFD->atPut(ExifTag::ResolutionUnit, &unit16)) ||
        (rc = my0thIFD->atPut(ExifTag::YCbCrPositioning, &positioning16)) ||
        (rc = myExifIFD->atPut(ExifTag::ComponentsConfiguration, components)) ||
        (rc = myExifIFD->atPut(40960, flashpix)) || (rc = myExifIFD->atPut(40961, &colorSpace16)) ||
        (rc = myExifIFD->atPut(ExifTag::PixelXDimension, &width)) ||
        (rc = myExifIFD->atPut(ExifTag::PixelYDimension, &height)))
        return rc;
    return kOK;
}

// Builds the thumbnail's entries from the source's values or from the defaults here. The entries
// for the JPEG data's offset and length are filled in by copyCompThumbnail, which knows where the
// bytes went.
short Exif_CompCopyistEx::copyThumbnailTags() {
    if (mySource == nullptr || my1stIFD == nullptr)
        return kWrongState;
    const TIFF_Subfile* first = mySource->firstIFD();
    unsigned compression = 6, unit = 2; // a JPEG thumbnail, in inches
    TIFF_Rational xResolution = resolution, yResolution = resolution;
    bool found = false;
    short rc = kOK;
    if ((rc = sourceNumber(first, ExifTag::Compression, true, compression, found)) ||
        (rc = sourceValue(first, ExifTag::XResolution, TIFFType::Rational, 1, &xResolution, found)) ||
        (rc = sourceValue(first, ExifTag::YResolution, TIFFType::Rational, 1, &yResolution, found)) ||
        (rc = sourceNumber(first, ExifTag::ResolutionUnit, true, unit, found)))
        return rc;
    const unsigned short compression16 = static_cast<unsigned short>(compression),
                         unit16 = static_cast<unsigned short>(unit);
    if ((rc = my1stIFD->addAll(theThumbnailTags)) ||
        (rc = my1stIFD->atPut(ExifTag::Compression, &compression16)) ||
        (rc = my1stIFD->atPut(ExifTag::XResolution, &xResolution)) ||
        (rc = my1stIFD->atPut(ExifTag::YResolution, &yResolution)) ||
        (rc = my1stIFD->atPut(ExifTag::ResolutionUnit, &unit16)))
        return rc;
    return kOK;
}

short Exif_CompCopyistEx::copyCompThumbnail() {
    if (mySource == nullptr)
        return kWrongState;
    const TIFF_Subfile* first = mySource->firstIFD();
    if (first == nullptr || my1stIFD == nullptr)
        return kWrongState;
    // Only JPEG thumbnails are handled; a directory without both tags, such as one with strips, is
    // passed over with kOK.
    if (!hasTag(first, ExifTag::JPEGInterchangeFormat) ||
        !hasTag(first, ExifTag::JPEGInterchangeFormatLength))
        return kOK;
    for (unsigned short tag : {ExifTag::JPEGInterchangeFormat, ExifTag::JPEGInterchangeFormatLength}) {
        if (first->typeAt(tag) != TIFFType::Long)
            return kWrongType;
        if (first->countAt(tag) != 1)
            return kWrongCount;
    }
    unsigned sourceOffset = 0, length = 0, offset = 0;
    short rc = kOK;
    if ((rc = first->valueAt(ExifTag::JPEGInterchangeFormat, &sourceOffset)) ||
        (rc = first->valueAt(ExifTag::JPEGInterchangeFormatLength, &length)))
        return rc;
    if (sourceOffset == 0)
        return kUnsupported;
    if (length > 65535)
        return kThumbnailTooLarge;
    // The JPEG bytes go out first and their new offset is then put into the directory, which
    // closeAPP1 writes later. This is the reverse of the order in Exif_CompCopyist.
    if ((rc = copyJPEGThumbnailBytes(sourceOffset, length, offset)) || (rc = copyThumbnailTags()) ||
        (rc = my1stIFD->atPut(ExifTag::JPEGInterchangeFormat, &offset)) ||
        (rc = my1stIFD->atPut(ExifTag::JPEGInterchangeFormatLength, &length)))
        return rc;
    // The link entry is added before the subdirectory is written, so that there is an entry to
    // hold its offset.
    if (hasEntries(my1stExifIFD) &&
        ((rc = my1stIFD->addAll(theRequired)) || (rc = writeThumbnailExifSubfile())))
        return rc;
    if (hasEntries(my1stGPSIFD) &&
        ((rc = my1stIFD->addAll(theGPSRequired)) || (rc = writeThumbnailGPSSubfile())))
        return rc;
    return kOK;
}

// Writes the directories from the copyist's own entries and the image tags: first the main and
// Exif ones, then those they link to, then the thumbnail's. Each link is put after its target was
// written, because a directory has no offset before that.
short Exif_CompCopyistEx::closeAPP1() {
    if (mySource == nullptr || my1stIFD == nullptr)
        return kWrongState;
    short rc = copyImageTags();
    if (rc != kOK)
        return rc;
    const bool gps = hasEntries(myGPSIFD), interop = hasEntries(myInteropIFD);
    // The version is set again here, so the copy states the version this code writes, whatever
    // entry was there before.
    if ((rc = myExifIFD->atPut(ExifTag::ExifVersion, Exif_Version)) ||
        (gps && (rc = my0thIFD->addAll(theGPSRequired))) || (rc = my0thIFD->write()) ||
        (rc = myExifIFD->write()))
        return rc;
    unsigned offset = 0;
    if (interop) {
        // The offset is asked for only after a successful write; on failure it is 0 and the next
        // line returns the error.
        offset = (rc = myInteropIFD->write()) ? 0 : myInteropIFD->directoryOffset();
        if (rc != kOK || (rc = myExifIFD->atPut(ExifTag::InteroperabilityIFDPointer, &offset)))
            return rc;
    }
    if (gps) {
        offset = (rc = myGPSIFD->write()) ? 0 : myGPSIFD->directoryOffset();
        if (rc != kOK || (rc = my0thIFD->atPut(ExifTag::GPSInfoIFDPointer, &offset)))
            return rc;
    }
    offset = myExifIFD->directoryOffset();
    if ((rc = myStorage->setFirstIFDOffset(my0thIFD->directoryOffset())) ||
        (rc = my0thIFD->atPut(ExifTag::ExifIFDPointer, &offset)))
        return rc;

    // An empty thumbnail directory is not written or linked, and is deleted below because it has
    // no place in the stream.
    if (hasEntries(my1stIFD)) {
        if ((hasEntries(my1stExifIFD) && (rc = my1stIFD->addAll(theRequired))) ||
            (hasEntries(my1stGPSIFD) && (rc = my1stIFD->addAll(theGPSRequired))) ||
            (rc = my1stIFD->write()) || (rc = my0thIFD->setNextIFDOffset(my1stIFD->directoryOffset())))
            return rc;
        struct {
            TIFF_Subfile* ifd;
            unsigned short link;
        } thumbnailDirectories[] = {{my1stExifIFD, ExifTag::ExifIFDPointer},
                                    {my1stGPSIFD, ExifTag::GPSInfoIFDPointer}};
        for (const auto& d : thumbnailDirectories) {
            if (!hasEntries(d.ifd))
                continue;
            offset = (rc = d.ifd->write()) ? 0 : d.ifd->directoryOffset();
            if (rc != kOK || (rc = my1stIFD->atPut(d.link, &offset)))
                return rc;
        }
    }

    const unsigned size = myStream.size();
    if (!my1stIFD->isPlaced()) {
        deleteFirstIFD();
    } else if (size >= lengthField() + 65536) {
        // Unlike Exif_CompCopyist, which drops an oversized thumbnail and goes on, this one
        // reports it. copyImage then stops before it writes image data.
        dropThumbnail();
        return kThumbnailTooLarge;
    }
    return writeAPP1Length(size);
}

short Exif_CompCopyistEx::copyImage() {
    short rc = closeAPP1();
    if (rc != kOK)
        return rc;
    IO_Stream& in = fileOf(*mySource);
    unsigned char bytes[4];
    unsigned at = 0;
    if ((rc = sourceAPP1End(at)))
        return rc;
    // The new APP2 blocks go directly behind the APP1 segment, where writeAPP1Length left the
    // stream. Segments ahead of APP1 were already copied by openOnSource.
    if ((rc = myAPP2.write(myStream)))
        return rc;
    // The source's segments up to the scan, without its APP2 segments; then the scan to the end.
    const unsigned size = in.size();
    while (true) {
        // The second test subtracts instead of adding to at, so it cannot wrap; the first one
        // makes sure that the difference is not negative.
        if (at >= size || size - at < 2)
            return kNotJPEG;
        if ((rc = in.movePosition(at)) || (rc = in.readByte(2, bytes)))
            return rc;
        if (bytes[0] != 0xFF)
            return kNotJPEG;
        // A fill byte: the marker may start at the second FF, so the search moves on by one and
        // the fill byte is not copied.
        if (bytes[1] == 0xFF) {
            ++at;
            continue;
        }
        if (bytes[1] == 0xDA) {
            // The marker has been read already, so the stream goes back to it before the scan and
            // everything behind it are copied.
            if ((rc = in.movePosition(at)))
                return rc;
            return in.copyTo(myStream);
        }
        // An end or a start of image before any scan means that there is no picture to copy.
        if (bytes[1] == 0xD9 || bytes[1] == 0xD8)
            return kNotJPEG;
        // With fewer than four bytes left nothing is read and rc is still kOK, which gives
        // kNotJPEG; a failed read gives its own error.
        if (size - at < 4 || (rc = in.readByte(2, bytes + 2)))
            return rc != kOK ? rc : kNotJPEG;
        const unsigned length = unsigned(bytes[2]) << 8 | bytes[3];
        if (length < 2)
            return kBadJPEGSegment;
        // The length leaves out the two marker bytes, hence length + 2: a segment at 100 with
        // length 16 takes 18 bytes, and the next marker is at 118. APP2 segments are stepped over
        // in the same way but not copied.
        if (bytes[1] != 0xE2) {
            if ((rc = in.movePosition(at)) || (rc = in.copyTo(myStream, length + 2)))
                return rc;
        }
        at += length + 2;
    }
}

// ---------------------------------------------------------------------------------------------
// Exif_UncompCopyist

Exif_UncompCopyist::~Exif_UncompCopyist() {
    // Here destruction does flush, through close, though an error goes unseen. The call after it
    // covers a copyist that was not open, for which close returns at once.
    close();
    releaseSubfiles();
}

short Exif_UncompCopyist::openOn(Exif_UncompReader& source) {
    if (mySource != nullptr)
        return kWrongState;
    if (source.zerothIFD() == nullptr || source.storage() == nullptr)
        return kWrongState;
    // The file is itself a TIFF file, so the storage lies over the whole stream and offsets count
    // from its start, with no view in between.
    myStorage = std::make_unique<TIFF_Storage>(myStream);
    short rc = kOK;
    if ((rc = initializeSubfiles(*myStorage)) ||
        (rc = myStorage->createAs(source.storage()->fileByteOrder()))) {
        releaseSubfiles();
        myStorage.reset();
        return rc;
    }
    // Set last, so that a failed open leaves the copyist closed and free for another try.
    mySource = &source;
    return kOK;
}

short Exif_UncompCopyist::copySubfiles() {
    if (mySource == nullptr)
        return kWrongState;
    return copyDirectories(*mySource, Exif_UncompYCCEntries, *myStorage);
}

short Exif_UncompCopyist::copyThumbnail() {
    if (mySource == nullptr)
        return kWrongState;
    if (mySource->firstIFD() == nullptr)
        return kOK;
    short rc = kOK;
    // The links go in before copyStripThumbnail writes the directory. Only strip thumbnails are
    // handled for this kind of file.
    if ((rc = addThumbnailLinks(*mySource)) || (rc = copyStripThumbnail(*mySource)))
        return rc;
    return copyThumbnailDirectories(*mySource);
}

short Exif_UncompCopyist::copyImage() {
    if (mySource == nullptr)
        return kWrongState;
    // Copies the main picture's strips by way of the two directories, so copySubfiles has to come
    // first, just as copyStripThumbnail copies the entries before the strips.
    return TIFF_Copyist(*mySource->zerothIFD(), *my0thIFD).copy();
}

short Exif_UncompCopyist::close() {
    if (mySource == nullptr)
        return kWrongState;
    // The flush needs the storage, so it runs before anything is released; its result is returned
    // after the copyist has been reset in any case.
    short rc = flushSubfiles();
    releaseSubfiles();
    myStorage.reset();
    mySource = nullptr;
    return rc;
}
