/*
 * Writes the Exif part of a JPEG file: TIFF directories inside an APP1 segment, an optional
 * thumbnail, and then the coded picture behind them. Exif_Writer owns seven directories that share
 * one storage, and handles their entries, links and thumbnails; Exif_CompWriter adds the JPEG
 * segments and the main image. A directory gets its entries added first, is then written so that
 * it has an offset, and only afterwards receives values and is linked from its parent. Calls go
 * open, writeSubfiles, optionally writeThumbnail, one image call such as writeRGB or writeYCC,
 * then close. The image call fixes the APP1 length, so metadata and thumbnail must be complete by
 * then. A null my0thIFD marks a writer that is not open, and many methods answer it with
 * kWrongState.
 */
#include "EXIFWR.h"

#include <cstring>
#include <vector>

#include "DIBPIX.h"
#include "EXIFTAGS.h"
#include "MEMOSTRM.h"
#include "RESULT.h"
#include "TIFFWR.h"

using namespace LibExif;

namespace {

// The largest APP1 segment: its length field counts itself and holds at most 65535.
constexpr unsigned kAPP1LengthAt = 4;
// Two bytes precede the APP1 marker, so the marker is at 2, the length at 4 and the six identifier
// bytes at 6. The TIFF data therefore begins at 12, and offsets inside the directories count from
// there.
constexpr unsigned kExifOrigin = 12;

template <class T> T read(const unsigned char* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// A new YCbCr image of the picture's size rounded up to whole chroma samples, filled with the padding
// values so that samples the conversion does not reach are defined.
Image_YCC* newThumbnailImage(int width, int height, short v, short& rc) {
    // The caller owns the returned image; on failure it gets null and the reason in rc.
    auto* ycc = new Image_YCC(2, v);
    ycc->positioning = v == 2 ? 1 : 2;
    // Chroma is halved horizontally in both layouts, but vertically only when v is 2. A 161x121
    // picture becomes 162x122 with v = 2 and 162x121 with v = 1.
    rc = ycc->create((width + 1) & ~1, v == 2 ? (height + 1) & ~1 : height);
    if (rc != kOK) {
        delete ycc;
        return nullptr;
    }
    // Only the chroma value 128 is neutral, so padding carries no colour. The fill has to come
    // after create, which sets the plane sizes used here.
    std::memset(ycc->lumaPlane, 165, static_cast<size_t>(ycc->width) * ycc->height);
    std::memset(ycc->cbPlane, 128, static_cast<size_t>(ycc->chromaWidth) * ycc->chromaHeight());
    std::memset(ycc->crPlane, 128, static_cast<size_t>(ycc->chromaWidth) * ycc->chromaHeight());
    return ycc;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Exif_ImageBlock

Exif_ImageBlock Exif_ImageBlock::recognize(void* block) {
    // A block that matches neither layout comes back with this default result, whose kind callers
    // compare with None.
    Exif_ImageBlock result;
    if (block == nullptr)
        return result;
    // The bitmap header is looked at first: a small bitmap may be shorter than a pixel-map record.
    DIB_InfoHeader header;
    // Copying into a local header avoids reading fields through a pointer that may not be aligned
    // for them.
    std::memcpy(&header, block, sizeof header);
    if (header.size == sizeof header && header.planes == 1 && header.bitCount == 24) {
        // Height must be positive, so a bitmap stored top-down, which has a negative height, is
        // not accepted.
        if (header.width > 0 && header.height > 0 &&
            Image_RGB::rowBytesFor(header.width, Image_RGB::DIB) > 0) {
            result.kind = Bitmap;
            result.block = block;
            result.width = header.width;
            result.height = header.height;
        }
        // Once the header looks like a 24-bit bitmap the answer is final: one with unusable
        // dimensions is not tried as a pixel map.
        return result;
    }
    PixMap record;
    std::memcpy(&record, block, sizeof record);
    Image_RGB probe;
    const int width = record.boundsRight - record.boundsLeft, height = record.boundsBottom - record.boundsTop;
    // The trial attach decides whether the record is a usable pixel map. Its bounds give the size:
    // left 10 and right 110 make a width of 100.
    if (width > 0 && height > 0 && PixMap_attach(probe, block, width, height) == kOK) {
        result.kind = PixelMap;
        result.block = block;
        result.width = width;
        result.height = height;
    }
    probe.detach();
    return result;
}

// The view borrows the block's pixels, so the block must outlive it, and callers detach it when
// done. A 24-bit bitmap has no palette here: pixels are taken to start right after the header. A
// block of kind None yields kInvalidRequest.
short Exif_ImageBlock::attachTo(Image_RGB& rgb) const {
    if (kind == Bitmap)
        return rgb.attach(static_cast<unsigned char*>(block) + sizeof(DIB_InfoHeader), width, height,
                          Image_RGB::DIB);
    if (kind == PixelMap)
        return PixMap_attach(rgb, block, width, height);
    return kInvalidRequest;
}

// Returns a new top-down RGB image with three bytes per pixel that the caller must delete, or null
// if attaching or allocating fails. Callers report that null as kCapacityExhausted.
Image_RGB* Exif_ImageBlock::packedCopy() const {
    Image_RGB source;
    if (attachTo(source) != kOK)
        return nullptr;
    auto* rgb = new Image_RGB;
    if (rgb->create(width, height, Image_RGB::RGB) != kOK) {
        delete rgb;
        source.detach();
        return nullptr;
    }
    for (int y = 0; y < height; ++y) {
        unsigned char* out = rgb->pixels + static_cast<long>(y) * rgb->rowBytes;
        if (kind == Bitmap) {
            // Bitmap rows are stored bottom-up, so they are read in reverse: with height 3, output
            // row 0 comes from stored row 2. The swap of bytes 0 and 2 below turns BGR into RGB.
            const unsigned char* in = source.pixels + static_cast<long>(height - 1 - y) * source.rowBytes;
            for (int x = 0; x < width; ++x, in += 3, out += 3) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            }
        } else {
            const unsigned char* in = source.pixels + static_cast<long>(y) * source.rowBytes;
            // A pixel-map pixel takes four bytes, with the colour in the last three; the first
            // byte is skipped.
            for (int x = 0; x < width; ++x, in += 4, out += 3)
                std::memcpy(out, in + 1, 3);
        }
    }
    source.detach();
    return rgb;
}

const unsigned short Exif_Writer::short1 = 1;
// Directory values are passed by address, so these small constants need storage of their own. In
// TIFF terms 2 is the inch as resolution unit.
const unsigned short Exif_Writer::short2 = 2;
// Compression 6 marks the thumbnail as JPEG data.
const unsigned short Exif_Writer::short6 = 6;
// 720000 / 10000 is 72 pixels per resolution unit.
const TIFF_Rational Exif_Writer::resolution = {720000, 10000};
// Component order Y, Cb, Cr, with 0 for the unused fourth place.
const unsigned char Exif_Writer::componentsConfiguration[4] = {1, 2, 3, 0};

// ---------------------------------------------------------------------------------------------
// Exif_APP2List

short Exif_APP2List::add(const void* data, unsigned length) {
    // The segment length counts its own two bytes, so the payload limit is 65535 - 2 = 65533. This
    // bound also makes the cast to unsigned short below lossless.
    if (myCount >= kMaxBlocks || length == 0 || length > 65533 || data == nullptr)
        return kInvalidRequest;
    // Only the pointer is kept: the caller's data must stay alive and unchanged until write has
    // run.
    myBlocks[myCount++] = Block{data, static_cast<unsigned short>(length)};
    return kOK;
}

// Segments go out in the order they were added. The first stream error stops the loop, which may
// leave a segment incomplete.
short Exif_APP2List::write(IO_Stream& stream) const {
    for (unsigned short i = 0; i < myCount; ++i) {
        // The stored length includes the length field, high byte first: a payload of 300 bytes
        // gives 302, written as 1 and 46.
        const unsigned length = myBlocks[i].length + 2u;
        const unsigned char head[4] = {0xFF, 0xE2, static_cast<unsigned char>(length >> 8),
                                       static_cast<unsigned char>(length)};
        short rc = kOK;
        if ((rc = stream.writeByte(4, head)) || (rc = stream.writeByte(myBlocks[i].length, myBlocks[i].data)))
            return rc;
    }
    return kOK;
}

// ---------------------------------------------------------------------------------------------
// Exif_Writer

const TIFF_Entry Exif_Writer::theRequired[] = {{ExifTag::ExifIFDPointer, TIFFType::Long, 1, nullptr},
                                               {0, 0, 0, nullptr}};
// Pointer entries carry no value in these tables, because the offset of the directory they refer
// to is known only after that directory has been written. The zero record ends each table.
const TIFF_Entry Exif_Writer::theGPSRequired[] = {{ExifTag::GPSInfoIFDPointer, TIFFType::Long, 1, nullptr},
                                                  {0, 0, 0, nullptr}};
const TIFF_Entry Exif_Writer::theSegRequired[] = {
    {ExifTag::InteroperabilityIFDPointer, TIFFType::Long, 1, nullptr}, {0, 0, 0, nullptr}};
// writeCompThumbnail reserves these entries before the directory is written and fills them in
// after coding, when offset and size of the JPEG data are known.
const TIFF_Entry Exif_Writer::theThumbnailTags[] = {
    {ExifTag::Compression, TIFFType::Short, 1, nullptr},
    {ExifTag::XResolution, TIFFType::Rational, 1, nullptr},
    {ExifTag::YResolution, TIFFType::Rational, 1, nullptr},
    {ExifTag::ResolutionUnit, TIFFType::Short, 1, &short2},
    {ExifTag::JPEGInterchangeFormat, TIFFType::Long, 1, nullptr},
    {ExifTag::JPEGInterchangeFormatLength, TIFFType::Long, 1, nullptr},
    {0, 0, 0, nullptr}};

// The mandatory table is the default for Exif entries; Exif_CompWriter replaces it when its caller
// supplies another.
Exif_Writer::Exif_Writer(IO_Stream& stream) : myStream(stream), myExifEntries(Exif_ExifIFDMandatoryEntries) {}

// For an Exif_CompWriter this finds nothing left to delete, since the derived destructor has
// already released the directories while their storage still existed.
Exif_Writer::~Exif_Writer() {
    releaseSubfiles();
}

// Resetting each pointer makes a repeated call harmless and puts the writer back into the state
// that methods report as kWrongState.
void Exif_Writer::releaseSubfiles() {
    for (TIFF_Subfile** p :
         {&my0thIFD, &my1stIFD, &myExifIFD, &myGPSIFD, &my1stExifIFD, &my1stGPSIFD, &myInteropIFD}) {
        delete *p;
        *p = nullptr;
    }
}

// Used by closeAPP1 for a thumbnail directory that was created but never placed.
void Exif_Writer::deleteFirstIFD() {
    delete my1stIFD;
    my1stIFD = nullptr;
}

// Removes the thumbnail directory together with its Exif and GPS directories, then ends the
// directory chain at the 0th IFD with a next offset of 0. my0thIFD must exist. Later thumbnail
// calls get kWrongState because my1stIFD is null.
short Exif_Writer::dropThumbnail() {
    deleteFirstIFD();
    for (TIFF_Subfile** p : {&my1stExifIFD, &my1stGPSIFD}) {
        delete *p;
        *p = nullptr;
    }
    return my0thIFD->setNextIFDOffset(0);
}

// Starts from scratch with seven empty directories. They all refer to the given storage, which
// must therefore outlive them.
short Exif_Writer::initializeSubfiles(TIFF_Storage& storage) {
    releaseSubfiles();
    for (TIFF_Subfile** p :
         {&my0thIFD, &my1stIFD, &myExifIFD, &myGPSIFD, &my1stExifIFD, &my1stGPSIFD, &myInteropIFD})
        *p = new TIFF_Subfile(storage);
    // The record that ends a table has count 0, so an empty table adds nothing here.
    if (myExifEntries != nullptr && myExifEntries->count != 0)
        return myExifEntries->add(*myExifIFD);
    return kOK;
}

// Reserves the 0th IFD's entries and must run before that directory is written. The GPS pointer is
// reserved only if the GPS directory already has entries, so those have to be added before this
// call.
short Exif_Writer::addImageEntries() {
    if (my0thIFD == nullptr)
        return kWrongState;
    short rc = my0thIFD->addAll(theRequired);
    if (rc == kOK && hasEntries(myGPSIFD))
        rc = my0thIFD->addAll(theGPSRequired);
    if (rc == kOK && myImageEntries != nullptr)
        rc = my0thIFD->addAll(myImageEntries);
    return rc;
}

// Counterpart of addImageEntries for values, run after the 0th IFD has been written. It tests the
// GPS directory in the same way, so the same set of entries is filled that was reserved.
short Exif_Writer::putImageEntries(TIFF_Storage& storage) {
    if (my0thIFD == nullptr)
        return kWrongState;
    short rc = kOK;
    if (myImageEntries != nullptr && (rc = my0thIFD->putAll(myImageEntries)))
        return rc;
    if ((rc = my0thIFD->putAll(theRequired)))
        return rc;
    if (hasEntries(myGPSIFD) && (rc = my0thIFD->putAll(theGPSRequired)))
        return rc;
    // Readers enter the directory chain through this offset, and it exists only once the 0th IFD
    // is placed.
    return storage.setFirstIFDOffset(my0thIFD->directoryOffset());
}

// Writes the Exif directory and links it from the 0th IFD, which must already hold the pointer
// entry. The interoperability and GPS directories follow if they have entries.
short Exif_Writer::writeExifSubfile() {
    if (my0thIFD == nullptr || myExifIFD == nullptr)
        return kWrongState;
    short rc = kOK;
    const bool interop = hasEntries(myInteropIFD);
    // The interoperability pointer has to be reserved before the Exif directory is written; its
    // value follows below, once the interoperability directory has an offset.
    if (interop && (rc = myExifIFD->addAll(theSegRequired)))
        return rc;
    if ((rc = myExifIFD->addAll(myExifEntries)) || (rc = myExifIFD->write()) ||
        (rc = myExifIFD->putAll(myExifEntries)))
        return rc;
    if (interop) {
        if ((rc = myInteropIFD->write()))
            return rc;
        unsigned offset = myInteropIFD->directoryOffset();
        if ((rc = myExifIFD->atPut(ExifTag::InteroperabilityIFDPointer, &offset)))
            return rc;
    }
    // This put comes after putAll, so the writer's own version replaces whatever value the
    // caller's table gave.
    if (myExifIFD->search(ExifTag::ExifVersion) != nullptr &&
        (rc = myExifIFD->atPut(ExifTag::ExifVersion, Exif_Version)))
        return rc;
    unsigned offset = myExifIFD->directoryOffset();
    if ((rc = my0thIFD->atPut(ExifTag::ExifIFDPointer, &offset)))
        return rc;
    if (hasEntries(myGPSIFD))
        return writeGPSSubfile();
    return kOK;
}

short Exif_Writer::writeGPSSubfile() {
    if (my0thIFD == nullptr || myGPSIFD == nullptr)
        return kWrongState;
    short rc = kOK;
    // Entries are added only while the directory is unplaced. writeGPSSubfiles writes it before
    // coming here, and its layout must not grow after that.
    if (myGPSEntries != nullptr && !myGPSIFD->isPlaced() && (rc = myGPSIFD->addAll(myGPSEntries)))
        return rc;
    if ((rc = myGPSIFD->write()))
        return rc;
    if (myGPSEntries != nullptr && (rc = myGPSIFD->putAll(myGPSEntries)))
        return rc;
    unsigned offset = myGPSIFD->directoryOffset();
    return my0thIFD->atPut(ExifTag::GPSInfoIFDPointer, &offset);
}

// Writes a thumbnail's sub-directory and stores its offset under the link tag of the 1st IFD.
// Callers must have added that tag to the 1st IFD beforehand. A null subfile counts as nothing to
// do, not as an error.
short Exif_Writer::placeThumbnailDirectory(TIFF_Subfile* subfile, unsigned short link) {
    if (my0thIFD == nullptr || my1stIFD == nullptr)
        return kWrongState;
    if (subfile == nullptr)
        return kOK;
    if (short rc = subfile->write())
        return rc;
    unsigned offset = subfile->directoryOffset();
    return my1stIFD->atPut(link, &offset);
}

short Exif_Writer::writeThumbnailExifSubfile() {
    return placeThumbnailDirectory(my1stExifIFD, ExifTag::ExifIFDPointer);
}

short Exif_Writer::writeThumbnailGPSSubfile() {
    return placeThumbnailDirectory(my1stGPSIFD, ExifTag::GPSInfoIFDPointer);
}

short Exif_Writer::addGPSEntries() {
    if (my0thIFD == nullptr)
        return kWrongState;
    return my0thIFD->addAll(theGPSRequired);
}

short Exif_Writer::putGPSEntries(TIFF_Storage& storage) {
    if (my0thIFD == nullptr || myGPSIFD == nullptr)
        return kWrongState;
    if (short rc = my0thIFD->putAll(theGPSRequired))
        return rc;
    return storage.setFirstIFDOffset(myGPSIFD->directoryOffset());
}

// Shared course of the uncompressed thumbnails. Pointer entries are reserved first, describe fills
// in the directory information, the sub-directories are placed, and write stores the pixels. A
// StripOffsets entry that is already present is accepted.
template <class PixelWriter, class Describe, class Write>
short Exif_Writer::writeStripThumbnail(Describe describe, Write write) {
    if (my0thIFD == nullptr || my1stIFD == nullptr)
        return kWrongState;
    short rc = kOK;
    const bool exif = hasEntries(my1stExifIFD), gps = hasEntries(my1stGPSIFD);
    if ((exif && (rc = my1stIFD->addAll(theRequired))) || (gps && (rc = my1stIFD->addAll(theGPSRequired))))
        return rc;
    // One strip.
    if ((rc = my1stIFD->add(ExifTag::StripOffsets, TIFFType::Long, 1)) && rc != kTagPresent)
        return rc;
    PixelWriter writer(*my1stIFD);
    if ((rc = describe(writer)) || (exif && (rc = writeThumbnailExifSubfile())) ||
        (gps && (rc = writeThumbnailGPSSubfile())) || (rc = write(writer)))
        return rc;
    // Linking comes last, so a thumbnail that failed on the way is not reachable from the 0th IFD.
    return my0thIFD->setNextIFDOffset(my1stIFD->directoryOffset());
}

short Exif_Writer::writeThumbnail(const Image_RGB* rgb) {
    // No thumbnail is a valid choice: writeAll passes its thumbnail pointer on unchecked, and
    // closeAPP1 later discards the unplaced 1st IFD.
    if (rgb == nullptr)
        return kOK;
    return writeStripThumbnail<TIFF_RGBWriter>([rgb](TIFF_RGBWriter& w) { return w.writeInformation(rgb); },
                                               [rgb](TIFF_RGBWriter& w) { return w.writeRGB(rgb); });
}

short Exif_Writer::writeThumbnail(const Image_YCC* ycc) {
    // Static storage lets the lambda below use the table without capturing it. The count is 2
    // because the tag holds a horizontal and a vertical factor.
    static const TIFF_Entry tags[] = {{ExifTag::YCbCrSubSampling, TIFFType::Short, 2, nullptr},
                                      {0, 0, 0, nullptr}};
    if (ycc == nullptr)
        return kOK;
    return writeStripThumbnail<TIFF_YCCWriter>(
        [ycc](TIFF_YCCWriter& w) { return w.writeInformation(ycc, tags); },
        [ycc](TIFF_YCCWriter& w) { return w.writeYCC(ycc); });
}

// A directory that was never placed is skipped; writing it now would add one that nothing links
// to.
short Exif_Writer::flushSubfile(TIFF_Subfile* subfile) {
    if (subfile == nullptr || !subfile->isPlaced())
        return kOK;
    return subfile->write();
}

// Writes the placed directories once more, so that values put after their first write reach the
// storage. It must run before releaseSubfiles.
short Exif_Writer::flushSubfiles() {
    if (my0thIFD == nullptr)
        return kWrongState;
    for (TIFF_Subfile* s : {my0thIFD, myExifIFD, my1stIFD, myGPSIFD, my1stExifIFD, my1stGPSIFD, myInteropIFD})
        if (short rc = flushSubfile(s))
            return rc;
    return kOK;
}

// Scales a quantizer by factor / 1024 with rounding and keeps it in 1 to 255, the range of an
// 8-bit table entry. For q = 11 and factor 512 the product is 5632, and (5632 + 512) >> 10 is 6.
// The product is formed in 64 bits because a large factor would overflow an int.
short Exif_Writer::scaledEntry(short q, int factor) {
    long long x = static_cast<long long>(q) * factor;
    // 261631 is the last product that rounds to 255: adding 512 gives 262143, one short of 256 *
    // 1024.
    if (x > 261631)
        return 255;
    // Products under 512 would round to 0, which is no valid quantizer.
    if (x < 512)
        return 1;
    return static_cast<short>((x + 512) >> 10);
}

void Exif_Writer::scaleTable(const short* table, int factor, short* scaled) {
    for (int k = 0; k < 64; ++k)
        scaled[k] = scaledEntry(table[k], factor);
}

// --- thumbnails ---------------------------------------------------------------------------------

short Exif_Writer::setThumbnailScaleFactor(int factor) {
    // A factor of 1024 leaves entries from 1 to 255 as they are. A bad factor both reports an
    // error and resets the scale to that neutral value.
    if (factor < 1) {
        myThumbnailScaleFactor = 1024;
        return kInvalidRequest;
    }
    myThumbnailScaleFactor = factor;
    return kOK;
}

short Exif_Writer::writeThumbnail(Image_RGB* rgb, unsigned short type) {
    // Type 1 stores RGB strips, 2 and 3 store YCbCr strips, 4 and 5 store JPEG data. Types 3 and 5
    // halve chroma in both directions, types 2 and 4 only horizontally.
    if (type < 1 || type > 5 || rgb == nullptr)
        return kInvalidRequest;
    if (type == 1)
        return writeThumbnail(static_cast<const Image_RGB*>(rgb));
    const short v = (type == 3 || type == 5) ? 2 : 1;
    short rc = kOK;
    std::unique_ptr<Image_YCC> ycc(newThumbnailImage(rgb->width, rgb->height, v, rc));
    if (ycc == nullptr)
        return rc;
    if ((rc = ycc->copyFromRGB(rgb)))
        return rc;
    return type <= 3 ? writeThumbnail(static_cast<const Image_YCC*>(ycc.get()))
                     : writeCompThumbnail(ycc.get());
}

short Exif_Writer::writeThumbnail(Image_YCC* ycc, unsigned short type) {
    if (type < 1 || type > 5 || ycc == nullptr)
        return kInvalidRequest;
    if (type == 1) {
        std::unique_ptr<Image_RGB> rgb(ycc->asRGB());
        if (rgb == nullptr)
            return kCapacityExhausted;
        return writeThumbnail(static_cast<const Image_RGB*>(rgb.get()));
    }
    const short v = (type == 3 || type == 5) ? 2 : 1;
    // Owns the resampled copy, if one is needed, until the thumbnail is written; image points
    // either at it or at the caller's picture.
    std::unique_ptr<Image_YCC> converted;
    Image_YCC* image = ycc;
    // A picture that already has the wanted sampling is used directly. One with 2x2 sampling and
    // type 4, for instance, is first copied to 2x1.
    if (ycc->hFactor != 2 || ycc->vFactor != v) {
        converted.reset(ycc->copy(2, v));
        if (converted == nullptr)
            return kCapacityExhausted;
        image = converted.get();
    }
    return type <= 3 ? writeThumbnail(static_cast<const Image_YCC*>(image)) : writeCompThumbnail(image);
}

short Exif_Writer::writeThumbnail(void* image, unsigned short type) {
    // Unlike the two overloads above, an out-of-range type here means that no thumbnail is wanted
    // and succeeds without writing.
    if (type < 1 || type > 5)
        return kOK;
    Exif_ImageBlock block = Exif_ImageBlock::recognize(image);
    if (block.kind == Exif_ImageBlock::None)
        return kInvalidRequest;
    if (type == 1) {
        std::unique_ptr<Image_RGB> rgb(block.packedCopy());
        if (rgb == nullptr)
            return kCapacityExhausted;
        return writeThumbnail(static_cast<const Image_RGB*>(rgb.get()));
    }
    Image_RGB source;
    short rc = block.attachTo(source);
    if (rc != kOK)
        return rc;
    const short v = (type == 3 || type == 5) ? 2 : 1;
    std::unique_ptr<Image_YCC> ycc(newThumbnailImage(block.width, block.height, v, rc));
    // The two block layouts differ in row order and pixel format, so each has its own conversion.
    if (ycc != nullptr)
        rc = block.kind == Exif_ImageBlock::Bitmap ? ycc->copyFromDIB(&source) : ycc->copyFromPix(&source);
    // Detached before the result is tested, so that the failing paths let go of the caller's
    // pixels too.
    source.detach();
    if (ycc == nullptr || rc != kOK)
        return rc;
    return type <= 3 ? writeThumbnail(static_cast<const Image_YCC*>(ycc.get()))
                     : writeCompThumbnail(ycc.get());
}

// Codes the thumbnail as a complete JPEG stream in memory, then copies it into the Exif storage
// and records its offset and length in the 1st IFD. The size limit of 0xFFFF comes from the 16-bit
// fields of the frame header.
short Exif_Writer::writeCompThumbnail(Image_YCC* ycc) {
    if (my0thIFD == nullptr || my1stIFD == nullptr)
        return kWrongState;
    if (ycc == nullptr || ycc->lumaPlane == nullptr || ycc->width > 0xFFFF || ycc->height > 0xFFFF)
        return kInvalidRequest;

    // The coder takes whole MCUs: a picture of another size is coded from a padded copy.
    const int mcuWidth = 8 * ycc->hFactor, mcuHeight = 8 * ycc->vFactor;
    std::unique_ptr<Image_YCC> padded;
    const Image_YCC* coded = ycc;
    short rc = kOK;
    // With 2x2 sampling an MCU is 16x16, so a 160x120 picture is coded from a 160x128 copy. With
    // 2x1 sampling the MCU is 16x8 and the same picture needs no copy.
    if (ycc->width % mcuWidth != 0 || ycc->height % mcuHeight != 0) {
        padded = std::make_unique<Image_YCC>(ycc->hFactor, ycc->vFactor);
        padded->positioning = (ycc->hFactor == 2 && ycc->vFactor == 2) ? 1 : ycc->positioning;
        if ((rc = padded->create((ycc->width + mcuWidth - 1) / mcuWidth * mcuWidth,
                                 (ycc->height + mcuHeight - 1) / mcuHeight * mcuHeight)))
            return rc;
        std::memset(padded->cbPlane, 128, static_cast<size_t>(padded->chromaWidth) * padded->chromaHeight());
        std::memset(padded->crPlane, 128, static_cast<size_t>(padded->chromaWidth) * padded->chromaHeight());
        if ((rc = padded->copyFromYCC(ycc, 0)))
            return rc;
        coded = padded.get();
    }

    // Coding into memory first gives the exact size, which is needed to reserve room in the
    // storage and to check the limit.
    MemoStream memory;
    if ((rc = memory.initialize(65536)))
        return rc;
    JPEG_JIFWriter writer(memory);
    short luma[64], chroma[64];
    scaleTable(JPEG_JIFWriter::defaultQuantizeTableForLuma, myThumbnailScaleFactor, luma);
    scaleTable(JPEG_JIFWriter::defaultQuantizeTableForChroma, myThumbnailScaleFactor, chroma);
    // Both chroma components use the same scaled table, under separate numbers 1 and 2.
    writer.addQuantizeTable(0, luma);
    writer.addQuantizeTable(1, chroma);
    writer.addQuantizeTable(2, chroma);
    writer.addQuantizeTable(3, nullptr);
    writer.selectQuantizeTable(0, 1, 2);
    for (const auto& t : JPEG_JIFWriter::defaultHuffmanTables)
        writer.addHuffmanTable(t.selector, t.bitsAndValues);
    writer.selectHuffmanTable(0x00, 0x11, 0x11);

    const bool exif = hasEntries(my1stExifIFD), gps = hasEntries(my1stGPSIFD);
    // All entries, including the pointers for sub-directories, must be added before write fixes
    // the directory. The link from the 0th IFD is set here already, before the picture is coded.
    if ((rc = my1stIFD->addAll(theThumbnailTags)) || (exif && (rc = my1stIFD->addAll(theRequired))) ||
        (gps && (rc = my1stIFD->addAll(theGPSRequired))) || (rc = my1stIFD->write()) ||
        (rc = my0thIFD->setNextIFDOffset(my1stIFD->directoryOffset())))
        return rc;

    // The frame header states the real size while the scan is coded from the padded picture, so
    // decoders cut the padding off.
    if ((rc = writer.open()) || (rc = writer.writeQuantizeTable()) || (rc = writer.writeHuffmanTable()) ||
        (rc = writer.writeFrame(static_cast<unsigned short>(ycc->width),
                                static_cast<unsigned short>(ycc->height), ycc->hFactor, ycc->vFactor)) ||
        (rc = writer.writeScan()) || (rc = writer.writeYCCImage(coded)) || (rc = writer.close()))
        return rc;
    // This is only a first bound, as the directories share the same segment; closeAPP1 checks the
    // total.
    const unsigned size = memory.position();
    if (size > 65535)
        return kThumbnailTooLarge;

    TIFF_Storage& storage = my1stIFD->storage();
    unsigned offset = 0;
    if ((rc = storage.allocate(size, offset)) || (rc = storage.movePosition(offset)) ||
        (rc = storage.writeByte(size, memory.buffer())))
        return rc;
    // Offset and size are known only now, so the values are put after the data has been stored.
    if ((rc = my1stIFD->atPut(ExifTag::Compression, &short6)) ||
        (rc = my1stIFD->atPut(ExifTag::XResolution, &resolution)) ||
        (rc = my1stIFD->atPut(ExifTag::YResolution, &resolution)) ||
        (rc = my1stIFD->atPut(ExifTag::ResolutionUnit, &short2)) ||
        (rc = my1stIFD->atPut(ExifTag::JPEGInterchangeFormat, &offset)) ||
        (rc = my1stIFD->atPut(ExifTag::JPEGInterchangeFormatLength, &size)))
        return rc;
    if (exif && (rc = writeThumbnailExifSubfile()))
        return rc;
    if (gps && (rc = writeThumbnailGPSSubfile()))
        return rc;
    return kOK;
}

// ---------------------------------------------------------------------------------------------
// Exif_CompWriter

const TIFF_Entry Exif_CompWriter::theExifRequiredTags[] = {
    {ExifTag::PixelXDimension, TIFFType::Long, 1, nullptr},
    {ExifTag::PixelYDimension, TIFFType::Long, 1, nullptr},
    {0, 0, 0, nullptr}};

// Two views of one stream are used: myWriter emits JPEG segments at absolute positions, while
// myExifView begins at kExifOrigin so that directory offsets are relative to the TIFF header.
Exif_CompWriter::Exif_CompWriter(IO_Stream& stream, unsigned short byteOrder, const TIFF_Entry* imageEntries,
                                 const TIFF_Entry* exifEntries)
    : Exif_Writer(stream), myWriter(stream), myExifView(stream, kExifOrigin), myByteOrder(byteOrder) {
    myImageEntries = imageEntries != nullptr ? imageEntries : Exif_CompMandatoryEntries;
    if (exifEntries != nullptr)
        myExifEntries = exifEntries;
    for (int i = 0; i < 3; ++i)
        myCoefficients[i] = Image_DefaultCoefficients[i];
}

Exif_CompWriter::~Exif_CompWriter() {
    // The directories refer to the storage: they go first.
    releaseSubfiles();
}

// Starts a new file and resets the sampling, positioning and coefficients to defaults.
// setYCCParams therefore has to be called after open, not before.
short Exif_CompWriter::open() {
    if (my0thIFD != nullptr)
        return kWrongState;
    myStorage = std::make_unique<TIFF_Storage>(myExifView);
    short rc = kOK;
    // The order follows the file layout: the start of the JPEG stream, then the APP1 head, and
    // only then the TIFF header created in the storage behind them.
    if ((rc = myWriter.open()) || (rc = openAPP1()) || (rc = initializeSubfiles(*myStorage)) ||
        (rc = myStorage->createAs(myByteOrder))) {
        // Undoing everything leaves my0thIFD null, so open can be tried again after a failure.
        releaseSubfiles();
        myStorage.reset();
        myWriter.cleanup();
        return rc;
    }
    myHFactor = 2;
    myVFactor = 1;
    myPositioning = 2;
    for (int i = 0; i < 3; ++i)
        myCoefficients[i] = Image_DefaultCoefficients[i];
    return kOK;
}

short Exif_CompWriter::close() {
    if (my0thIFD == nullptr)
        return kWrongState;
    // Directory updates can leave the position inside APP1, so the stream goes to its end before
    // the JPEG is finished.
    short rc = myStream.tail();
    short closed = myWriter.close();
    if (rc == kOK)
        rc = closed;
    // Runs even if closing failed, and before the directories are deleted. The first error met is
    // the one returned, and the writer can be opened again afterwards.
    short flushed = flushSubfiles();
    releaseSubfiles();
    myStorage.reset();
    return rc != kOK ? rc : flushed;
}

short Exif_CompWriter::setYCCParams(short hFactor, short vFactor, short positioning,
                                    const Image_Rational* coefficients) {
    // The stored values shape the frame header, the bands and the positioning and coefficient
    // tags, so they must be set before writeSubfiles.
    return TIFF_YCCWriter::storeYCCParams(hFactor, vFactor, positioning, coefficients, myHFactor, myVFactor,
                                          myPositioning, myCoefficients);
}

short Exif_CompWriter::setPaddingType(short type) {
    // codingOf treats 1 and 2 specially; every other value selects its last branch.
    myPaddingType = type;
    return kOK;
}

short Exif_CompWriter::setImageScaleFactor(int factor) {
    if (factor < 1) {
        myImageScaleFactor = 1024;
        myThumbnailScaleFactor = 1024;
        return kInvalidRequest;
    }
    myImageScaleFactor = factor;
    // The image factor sets the thumbnail factor as well. For a different thumbnail quality, call
    // setThumbnailScaleFactor after this.
    myThumbnailScaleFactor = factor;
    return kOK;
}

short Exif_CompWriter::setAPP2(void* data, unsigned length) {
    return myAPP2.add(data, length);
}

short Exif_CompWriter::openAPP1() {
    // The two zero bytes after the marker hold the place of the segment length, which closeAPP1
    // fills in.
    static const unsigned char head[10] = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    return myStream.writeByte(sizeof head, head);
}

// Ends the APP1 segment. The length is derived from the size of the whole stream, so nothing that
// belongs behind APP1 may have been written yet.
short Exif_CompWriter::closeAPP1() {
    if (my0thIFD == nullptr)
        return kWrongState;
    const unsigned size = myStream.size();
    // No thumbnail was written, so its unused directory is discarded before the size checks, which
    // then report kNotExif and not kThumbnailTooLarge.
    if (my1stIFD != nullptr && !my1stIFD->isPlaced())
        deleteFirstIFD();
    // The length counts from offset 4: 65539 bytes give 65535, the largest value that fits, and
    // 65540 would give 65536.
    if (my1stIFD != nullptr && size >= 65540) {
        dropThumbnail();
        return kThumbnailTooLarge;
    }
    if (size > 65539)
        return kNotExif;
    // A stream of 1004 bytes gives the length 1000, stored high byte first as 3 and 232.
    const unsigned length = size - kAPP1LengthAt;
    const unsigned char bytes[2] = {static_cast<unsigned char>(length >> 8),
                                    static_cast<unsigned char>(length)};
    short rc = kOK;
    if ((rc = myStream.movePosition(kAPP1LengthAt)) || (rc = myStream.writeByte(2, bytes)))
        return rc;
    // Returns to the end after patching the length, because the next segments are appended at the
    // current position.
    return myStream.tail();
}

short Exif_CompWriter::writeAPP2() {
    return myAPP2.write(myStream);
}

// Completes the table set and writes it. Quantizer tables that the caller has already added are
// kept, but are scaled like the default ones.
short Exif_CompWriter::prepareTables() {
    for (unsigned short id = 0; id < 3; ++id)
        if (myWriter.quantizeTable(id) == nullptr)
            myWriter.addQuantizeTable(id, id == 0 ? JPEG_JIFWriter::defaultQuantizeTableForLuma
                                                  : JPEG_JIFWriter::defaultQuantizeTableForChroma);
    myWriter.addQuantizeTable(3, nullptr);
    myWriter.selectQuantizeTable(0, 1, 2);
    for (unsigned short id = 0; id < 3; ++id) {
        short scaled[64];
        // The source is whatever table the writer holds now, and the scaled one then takes its
        // place. The result is kept in a member because the local array ends with this pass.
        scaleTable(myWriter.quantizeTable(id), myImageScaleFactor, scaled);
        std::memcpy(myScaledTables[id], scaled, sizeof scaled);
        myWriter.addQuantizeTable(id, myScaledTables[id]);
    }
    // The defaults fill only the empty slots. If both 0x00 and 0x01 are already present, neither
    // the tables nor their selection is touched.
    if (myWriter.huffmanTable(0x00) == nullptr || myWriter.huffmanTable(0x01) == nullptr) {
        for (const auto& t : JPEG_JIFWriter::defaultHuffmanTables)
            if (myWriter.huffmanTable(t.selector) == nullptr)
                myWriter.addHuffmanTable(t.selector, t.bitsAndValues);
        myWriter.selectHuffmanTable(0x00, 0x11, 0x11);
    }
    short rc = myWriter.writeQuantizeTable();
    if (rc == kOK)
        rc = myWriter.writeHuffmanTable();
    return rc;
}

// Writes the 0th IFD first and the Exif directory second, since the latter stores its offset in
// the former. Must run after open and before a thumbnail or image call.
short Exif_CompWriter::writeSubfiles() {
    if (my0thIFD == nullptr || myExifIFD == nullptr)
        return kWrongState;
    short rc = kOK;
    if ((rc = Exif_CompEntries->add(ExifTag::YCbCrPositioning, *my0thIFD)) || (rc = addImageEntries()) ||
        (rc = my0thIFD->write()) || (rc = putImageEntries(*myStorage)))
        return rc;
    // Only reserves the pixel dimensions; putPixelDimensions fills them in when the image call
    // knows the size.
    if ((rc = myExifIFD->addAll(theExifRequiredTags)))
        return rc;
    const unsigned short positioning = static_cast<unsigned short>(myPositioning);
    if ((rc = my0thIFD->atPut(ExifTag::YCbCrPositioning, &positioning)))
        return rc;
    // The coefficients are stored only if the table of image entries asked for that tag.
    if (my0thIFD->search(ExifTag::YCbCrCoefficients) != nullptr) {
        TIFF_Rational coefficients[3];
        for (int i = 0; i < 3; ++i)
            coefficients[i] = {myCoefficients[i].numerator, myCoefficients[i].denominator};
        if ((rc = my0thIFD->atPut(ExifTag::YCbCrCoefficients, coefficients)))
            return rc;
    }
    // The entry has to be added before writeExifSubfile writes the directory, and its value is put
    // after it.
    if ((rc = Exif_ExifIFDEntries->add(ExifTag::ComponentsConfiguration, *myExifIFD)) ||
        (rc = writeExifSubfile()))
        return rc;
    return myExifIFD->atPut(ExifTag::ComponentsConfiguration, componentsConfiguration);
}

short Exif_CompWriter::writeSubfiles(const Image_YCC* ycc) {
    if (ycc == nullptr)
        return kInvalidRequest;
    // Taking the sampling from the picture makes it match what writeYCC later demands.
    if (short rc = setYCCParams(ycc->hFactor, ycc->vFactor, ycc->positioning, ycc->coefficients))
        return rc;
    return writeSubfiles();
}

// RGB sources have no sampling of their own, so the parameters set since open stay in force and
// the argument is not looked at.
short Exif_CompWriter::writeSubfiles(const Image_RGB*) {
    return writeSubfiles();
}

short Exif_CompWriter::writeSubfiles(void*) {
    return writeSubfiles();
}

short Exif_CompWriter::writeGPSSubfiles() {
    if (my0thIFD == nullptr || myGPSIFD == nullptr)
        return kWrongState;
    short rc = kOK;
    if ((rc = addGPSEntries()) || (rc = myGPSIFD->write()) || (rc = putGPSEntries(*myStorage)))
        return rc;
    return writeGPSSubfile();
}

// Works out the size to code and the width to declare, from the sampling and the padding type. For
// type 2 it also changes the writer's restart interval, so it must run before writeHeaders.
short Exif_CompWriter::codingOf(int width, int height, Coding& coding) {
    // The frame header holds 16-bit sizes.
    if (width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF)
        return kInvalidRequest;
    const int mcuWidth = 8 * myHFactor, mcuHeight = 8 * myVFactor;
    coding.frameWidth = static_cast<unsigned short>(width);
    if (myPaddingType == 1) {
        // With 16-column MCUs a width of 100 is coded as 112 and still declared as 100.
        coding.codedWidth = (width + mcuWidth - 1) / mcuWidth * mcuWidth;
    } else if (myPaddingType == 2) {
        // Every MCU row is a whole number of restart intervals of 64 columns.
        myWriter.setRestartInterval(static_cast<unsigned short>(64 / mcuWidth));
        coding.codedWidth = (width + 63) / 64 * 64;
        // A decoder derives the MCUs per row from the declared width. At 16 columns per MCU, width
        // 100 is coded as 128, which is 8 MCUs, but would imply only 7, so 128 is declared. Width
        // 120 already implies 8 and stays.
        if (coding.codedWidth - width >= mcuWidth) {
            // Rounding up can pass the 16-bit limit: 65500 becomes 65536.
            if (coding.codedWidth > 0xFFFF)
                return kInvalidRequest;
            coding.frameWidth = static_cast<unsigned short>(coding.codedWidth);
        }
    } else {
        // A band holds whole chroma samples; the coder pads a partial MCU.
        coding.codedWidth = (width + myHFactor - 1) / myHFactor * myHFactor;
    }
    // Rows are coded in whole MCUs: with vertical factor 2, a height of 130 becomes 144.
    coding.codedHeight = (height + mcuHeight - 1) / mcuHeight * mcuHeight;
    return kOK;
}

short Exif_CompWriter::putPixelDimensions(int width, int height) {
    if (myExifIFD == nullptr)
        return kWrongState;
    // writeSubfiles reserves both tags, so kTagAbsent is the answer when an image call comes
    // without it.
    if (myExifIFD->search(ExifTag::PixelXDimension) == nullptr ||
        myExifIFD->search(ExifTag::PixelYDimension) == nullptr)
        return kTagAbsent;
    // The picture's own size is recorded, not the padded one that is coded.
    const unsigned x = static_cast<unsigned>(width), y = static_cast<unsigned>(height);
    short rc = theExifRequiredTags->put(ExifTag::PixelXDimension, &x, *myExifIFD);
    if (rc == kOK)
        rc = theExifRequiredTags->put(ExifTag::PixelYDimension, &y, *myExifIFD);
    return rc;
}

// Closes APP1 before anything else, because its length depends on the stream ending there. The
// remaining segments must precede the scan header, after which only coded data may follow. The
// frame gets the real height, not the coded one.
short Exif_CompWriter::writeHeaders(const Coding& coding, int height) {
    short rc = kOK;
    if ((rc = closeAPP1()) || (rc = writeAPP2()) || (rc = prepareTables()) ||
        (rc = myWriter.writeInterval()) ||
        (rc = myWriter.writeFrame(coding.frameWidth, static_cast<unsigned short>(height), myHFactor,
                                  myVFactor)) ||
        (rc = myWriter.writeScan()))
        return rc;
    return kOK;
}

short Exif_CompWriter::writeConverted(const Image_RGB* rgb, Image_ColorConverter* converter, int width,
                                      int height) {
    // Takes over the converter at once, so that each early return below frees it.
    std::unique_ptr<Image_ColorConverter> owned(converter);
    if (my0thIFD == nullptr)
        return kWrongState;
    Coding coding;
    short rc = kOK;
    if ((rc = codingOf(width, height, coding)) || (rc = putPixelDimensions(width, height)))
        return rc;
    if (converter == nullptr)
        return kCapacityExhausted;
    if ((rc = converter->initialize(rgb, 0, 0, width, height)))
        return rc;
    // One band holds a single row of MCUs and is reused, so the picture is never converted as a
    // whole.
    Image_YCC band(myHFactor, myVFactor);
    band.positioning = myPositioning;
    if ((rc = band.setCoefficients(myCoefficients)) || (rc = band.create(coding.codedWidth, 8 * myVFactor)))
        return rc;
    if ((rc = writeHeaders(coding, height)))
        return rc;
    JPEG_YCCInterleavedCompressor compressor(myStream);
    // The compressor must place its restart markers at the same interval that writeInterval has
    // announced in the headers.
    compressor.setRestartInterval(myWriter.restartInterval());
    compressor.setTotal(static_cast<unsigned>(coding.codedHeight));
    if ((rc = myWriter.initializeCompressor(compressor)))
        return rc;
    // The arguments do not change between passes: the converter itself keeps track of the source
    // row. A coded height of 144 with 16-row bands takes 9 passes, and padImage fills what the
    // picture does not cover.
    for (int row = 0; row < coding.codedHeight; row += 8 * myVFactor) {
        if ((rc = converter->copy(&band, 0, 0)) || (rc = converter->padImage(&band)) ||
            (rc = compressor.compress(&band)))
            return rc;
    }
    return compressor.flush();
}

short Exif_CompWriter::writeRGB(const Image_RGB* rgb) {
    if (rgb == nullptr || rgb->pixels == nullptr)
        return kInvalidRequest;
    // writeConverted owns the new converter from here on, including when it fails.
    return writeConverted(rgb, Image_ColorConverter::rgb2ycc(myCoefficients), rgb->width, rgb->height);
}

short Exif_CompWriter::writeImage(void* block) {
    Exif_ImageBlock image = Exif_ImageBlock::recognize(block);
    if (image.kind == Exif_ImageBlock::None)
        return kInvalidRequest;
    Image_RGB source;
    short rc = image.attachTo(source);
    if (rc == kOK)
        rc = writeConverted(&source,
                            image.kind == Exif_ImageBlock::Bitmap
                                ? Image_ColorConverter::dib2ycc(myCoefficients)
                                : Image_ColorConverter::pix2ycc(myCoefficients),
                            image.width, image.height);
    // The view only borrows the caller's block and is detached whether or not the writing
    // succeeded.
    source.detach();
    return rc;
}

short Exif_CompWriter::writeYCC(const Image_YCC* ycc) {
    if (ycc == nullptr || ycc->lumaPlane == nullptr)
        return kInvalidRequest;
    if (my0thIFD == nullptr)
        return kWrongState;
    // The frame declares the writer's sampling: the planes must have it.
    if (ycc->hFactor != myHFactor || ycc->vFactor != myVFactor)
        return kInvalidRequest;
    Coding coding;
    short rc = kOK;
    if ((rc = codingOf(ycc->width, ycc->height, coding)) ||
        (rc = putPixelDimensions(ycc->width, ycc->height)) || (rc = writeHeaders(coding, ycc->height)))
        return rc;
    // Planes that already have the coded size need no padding and are compressed directly, without
    // the band.
    if (coding.codedWidth == ycc->width && coding.codedHeight == ycc->height)
        return myWriter.writeYCCImage(ycc);
    Image_YCC band(myHFactor, myVFactor);
    band.positioning = myPositioning;
    if ((rc = band.setCoefficients(myCoefficients)) || (rc = band.create(coding.codedWidth, 8 * myVFactor)))
        return rc;
    JPEG_YCCInterleavedCompressor compressor(myStream);
    compressor.setRestartInterval(myWriter.restartInterval());
    compressor.setTotal(static_cast<unsigned>(coding.codedHeight));
    if ((rc = myWriter.initializeCompressor(compressor)))
        return rc;
    for (int row = 0; row < coding.codedHeight; row += 8 * myVFactor) {
        // The chroma of rows below a picture cut for vertical subsampling is padding too.
        if (ycc->height - row < band.height) {
            std::memset(band.cbPlane, 128, static_cast<size_t>(band.chromaWidth) * band.chromaHeight());
            std::memset(band.crPlane, 128, static_cast<size_t>(band.chromaWidth) * band.chromaHeight());
        }
        // Unlike the converter in writeConverted, this copy keeps no position, so the starting row
        // is passed on each pass.
        if ((rc = band.copyFromYCC(ycc, row)))
            return rc;
        if ((rc = compressor.compress(&band)))
            return rc;
    }
    return compressor.flush();
}

// Writes a picture together with DCT coefficients supplied by the caller. If given, sizes must
// have room for four values: the coded bytes of the three components, then the size of the APP1
// segment.
short Exif_CompWriter::writeYCCWithDCT(const Image_YCC* ycc, const short* coefficients, unsigned* sizes) {
    if (ycc == nullptr || coefficients == nullptr)
        return kInvalidRequest;
    short rc = closeAPP1();
    if (rc != kOK)
        return rc;
    // Right after closeAPP1 the position is the end of APP1; the 2 bytes in front of its marker
    // are taken off. Later the position would include other segments.
    if (sizes != nullptr)
        sizes[3] = myStream.position() - 2;
    // No DRI segment goes before this scan, so it has no restart markers either.
    myWriter.setRestartInterval(0);
    if ((rc = prepareTables()) || (rc = myWriter.writeFrame(ycc)) || (rc = myWriter.writeScan()) ||
        (rc = myWriter.writeYCCImageWithDCT(ycc, coefficients)))
        return rc;
    if (sizes != nullptr)
        for (unsigned short c = 0; c < 3; ++c)
            sizes[c] = myWriter.codedBytes(c);
    return kOK;
}

// Writes everything between open and close. The order is fixed: the thumbnail links to the 0th IFD
// that writeSubfiles places, and writeRGB closes APP1, after which neither could be added. A null
// thumbnail is allowed.
short Exif_CompWriter::writeAll(const Image_RGB* image, const Image_RGB* thumbnail) {
    short rc = kOK;
    if ((rc = writeSubfiles()) || (rc = Exif_Writer::writeThumbnail(thumbnail)))
        return rc;
    return writeRGB(image);
}

short Exif_CompWriter::writeAll(const Image_YCC* image, const Image_RGB* thumbnail) {
    short rc = kOK;
    // The picture goes to writeSubfiles too, so that its sampling becomes the writer's before
    // writeYCC compares them.
    if ((rc = writeSubfiles(image)) || (rc = Exif_Writer::writeThumbnail(thumbnail)))
        return rc;
    return writeYCC(image);
}
