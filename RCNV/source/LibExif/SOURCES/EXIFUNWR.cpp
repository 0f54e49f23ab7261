/*
 * Writes an uncompressed Exif file in a fixed sequence: open creates the storage, the directories
 * and the pixel writer, writeSubfiles describes the image and writes the directories, the image
 * and thumbnail calls supply samples, and close flushes. A non-null myPixelWriter is what marks a
 * writer as open, and calls made outside that state return kWrongState. The base template owns the
 * sequence and takes the layout's own description step as a lambda. The RGB family converts other
 * input to packed RGB, while the YCbCr writer rounds sizes up to whole sampling blocks and
 * converts blocks to YCbCr planes.
 */
#include "EXIFUNWR.h"

#include <cstring>

#include "EXIFTAGS.h"
#include "RESULT.h"

using namespace LibExif;

// ---------------------------------------------------------------------------------------------
// Exif_UncompWriter

template <class PixelWriter>
Exif_UncompWriter<PixelWriter>::Exif_UncompWriter(IO_Stream& stream, unsigned short byteOrder,
                                                  const TIFF_Entry* imageEntries,
                                                  const TIFF_Entry* exifEntries,
                                                  const TIFF_Entry* defaultImageEntries)
    : Exif_Writer(stream), myByteOrder(byteOrder) {
    // A null image table selects the layout's mandatory entries; a null Exif table keeps what the
    // base class has set.
    myImageEntries = imageEntries != nullptr ? imageEntries : defaultImageEntries;
    if (exifEntries != nullptr)
        myExifEntries = exifEntries;
}

template <class PixelWriter> Exif_UncompWriter<PixelWriter>::~Exif_UncompWriter() {
    // The pixel writer and the directories refer to the storage: they go first.
    myPixelWriter.reset();
    // flushSubfiles is called by close and not here, so a writer destroyed while still open skips
    // that step.
    releaseSubfiles();
}

template <class PixelWriter> short Exif_UncompWriter<PixelWriter>::open() {
    if (myPixelWriter != nullptr)
        return kWrongState;
    myStorage = std::make_unique<TIFF_Storage>(myStream);
    short rc = kOK;
    // On failure the directories go before the storage they refer to. myPixelWriter is still null
    // then, so the writer counts as closed and open may be tried again.
    if ((rc = initializeSubfiles(*myStorage)) || (rc = myStorage->createAs(myByteOrder))) {
        releaseSubfiles();
        myStorage.reset();
        return rc;
    }
    // Created last, because its existence marks the writer as open and it needs the 0th directory.
    myPixelWriter = std::make_unique<PixelWriter>(*my0thIFD);
    return kOK;
}

template <class PixelWriter> short Exif_UncompWriter<PixelWriter>::close() {
    if (myPixelWriter == nullptr)
        return kWrongState;
    // The pixel writer refers to the 0th directory and goes before it. The flush result is kept
    // while the teardown runs on, so a failed flush also leaves the writer closed and ready for
    // another open.
    myPixelWriter.reset();
    short rc = flushSubfiles();
    releaseSubfiles();
    myStorage.reset();
    return rc;
}

template <class PixelWriter>
template <class Describe>
short Exif_UncompWriter<PixelWriter>::writeSubfilesWith(Describe describe) {
    // Tested before describe runs, so the lambdas passed in may use myPixelWriter without a test
    // of their own.
    if (myPixelWriter == nullptr)
        return kWrongState;
    short rc = kOK;
    // The description has to come between the two steps: the mandatory entries are added first,
    // and the image entries are put into the storage once the layout is known. The first failure
    // ends the chain.
    if ((rc = addImageEntries()) || (rc = describe()) || (rc = putImageEntries(*myStorage)))
        return rc;
    return writeExifSubfile();
}

template <class PixelWriter> short Exif_UncompWriter<PixelWriter>::writeGPSSubfiles() {
    if (myPixelWriter == nullptr)
        return kWrongState;
    // The GPS directory is placed before the header points at it.
    short rc = kOK;
    // myGPSIFD is used only after addGPSEntries has succeeded, and a directory that already has
    // its place is not written again at this step.
    if ((rc = addGPSEntries()) || (!myGPSIFD->isPlaced() && (rc = myGPSIFD->write())) ||
        (rc = putGPSEntries(*myStorage)))
        return rc;
    return writeGPSSubfile();
}

template <class PixelWriter> short Exif_UncompWriter<PixelWriter>::writeRGB(const Image_RGB* rgb) {
    if (myPixelWriter == nullptr)
        return kWrongState;
    // A null image is not tested here; the result is the pixel writer's. The YCbCr writer inherits
    // this call too, so its pixel writer takes RGB rows directly.
    return myPixelWriter->writeRGB(rgb);
}

template <class PixelWriter>
short Exif_UncompWriter<PixelWriter>::finishAll(short written, const Image_RGB* image,
                                                const Image_RGB* thumbnail) {
    // The caller evaluates writeSubfiles as the argument, so the directories have been attempted
    // before this body starts. The thumbnail then goes out ahead of the main image.
    if (written != kOK)
        return written;
    if (short rc = Exif_Writer::writeThumbnail(thumbnail))
        return rc;
    return writeRGB(image);
}

// The member bodies live in this file, so a new pixel writer needs a line here and its extern
// counterpart in the header. Member templates such as writeSubfilesWith are not covered by these
// lines and are instantiated by their calls in this file.
template class Exif_UncompWriter<TIFF_RGBWriter>;
template class Exif_UncompWriter<TIFF_PlanarRGBWriter>;
template class Exif_UncompWriter<TIFF_YCCWriter>;

// ---------------------------------------------------------------------------------------------
// Exif_UncompRGBFamily

template <class PixelWriter>
Exif_UncompRGBFamily<PixelWriter>::Exif_UncompRGBFamily(IO_Stream& stream, unsigned short byteOrder,
                                                        const TIFF_Entry* imageEntries,
                                                        const TIFF_Entry* exifEntries)
    : Exif_UncompWriter<PixelWriter>(stream, byteOrder, imageEntries, exifEntries, Exif_RGBMandatoryEntries) {
}

template <class PixelWriter> short Exif_UncompRGBFamily<PixelWriter>::writeSubfiles(const Image_RGB* rgb) {
    // The image is tested before the open state, so null on a closed writer gives kInvalidRequest;
    // writeYCC and writeImage test in the opposite order.
    if (rgb == nullptr)
        return kInvalidRequest;
    // The base class depends on the template parameter, so its members are found only through
    // this->.
    return this->writeSubfilesWith([&] { return this->myPixelWriter->writeInformation(rgb); });
}

template <class PixelWriter> short Exif_UncompRGBFamily<PixelWriter>::writeSubfiles(const Image_YCC* ycc) {
    // Just the size is used at this point; the samples are converted later, in writeYCC.
    if (ycc == nullptr)
        return kInvalidRequest;
    return this->writeSubfilesWith(
        [&] { return this->myPixelWriter->writeInformation(ycc->width, ycc->height); });
}

template <class PixelWriter> short Exif_UncompRGBFamily<PixelWriter>::writeSubfiles(void* block) {
    Exif_ImageBlock image = Exif_ImageBlock::recognize(block);
    if (image.kind == Exif_ImageBlock::None)
        return kInvalidRequest;
    return this->writeSubfilesWith(
        [&] { return this->myPixelWriter->writeInformation(image.width, image.height); });
}

template <class PixelWriter> short Exif_UncompRGBFamily<PixelWriter>::writeYCC(const Image_YCC* ycc) {
    if (this->myPixelWriter == nullptr)
        return kWrongState;
    if (ycc == nullptr)
        return kInvalidRequest;
    // The converted image belongs to this call and is freed on return; it holds the whole picture
    // in memory beside the source.
    std::unique_ptr<Image_RGB> rgb(ycc->asRGB());
    if (rgb == nullptr)
        return kCapacityExhausted;
    return this->myPixelWriter->writeRGB(rgb.get());
}

template <class PixelWriter> short Exif_UncompRGBFamily<PixelWriter>::writeImage(void* block) {
    if (this->myPixelWriter == nullptr)
        return kWrongState;
    Exif_ImageBlock image = Exif_ImageBlock::recognize(block);
    if (image.kind == Exif_ImageBlock::None)
        return kInvalidRequest;
    // The pixel writer takes an Image_RGB, so the block's rows are first copied into packed form.
    std::unique_ptr<Image_RGB> rgb(image.packedCopy());
    if (rgb == nullptr)
        return kCapacityExhausted;
    return this->myPixelWriter->writeRGB(rgb.get());
}

template class Exif_UncompRGBFamily<TIFF_RGBWriter>;
template class Exif_UncompRGBFamily<TIFF_PlanarRGBWriter>;

// ---------------------------------------------------------------------------------------------
// Exif_UncompYCCWriter

const TIFF_Entry Exif_UncompYCCWriter::tags[] = {{ExifTag::YCbCrSubSampling, TIFFType::Short, 2, nullptr},
                                                 {ExifTag::YCbCrPositioning, TIFFType::Short, 1, nullptr},
                                                 {0, 0, 0, nullptr}};

Exif_UncompYCCWriter::Exif_UncompYCCWriter(IO_Stream& stream, unsigned short byteOrder,
                                           const TIFF_Entry* imageEntries, const TIFF_Entry* exifEntries)
    : Exif_UncompWriter(stream, byteOrder, imageEntries, exifEntries, Exif_YCCMandatoryEntries) {}

short Exif_UncompYCCWriter::setYCCParams(short hFactor, short vFactor, short positioning,
                                         const Image_Rational* coefficients) {
    // The parameters live in the pixel writer, so they can be set only after open and are gone
    // after close. Set them before writeSubfiles: the directory sizes are rounded with these
    // factors, and writeImage fetches them again, so a change in between would make the two
    // disagree.
    if (myPixelWriter == nullptr)
        return kWrongState;
    return myPixelWriter->setYCCParams(hFactor, vFactor, positioning, coefficients);
}

short Exif_UncompYCCWriter::writeSubfilesOfSize(int width, int height) {
    if (myPixelWriter == nullptr)
        return kWrongState;
    // Also keeps a negative size from turning into a huge unsigned one below.
    if (width < 1 || height < 1)
        return kInvalidRequest;
    short h, v, positioning;
    const Image_Rational* coefficients;
    myPixelWriter->getYCCParams(h, v, positioning, coefficients);
    // Rounds up to whole sampling blocks, which needs factors of at least 1. With factors 2 and 2,
    // 101 x 75 becomes 102 x 76: (101 + 1) / 2 * 2 and (75 + 1) / 2 * 2. A size that is already a
    // multiple stays as it is.
    const unsigned w = (static_cast<unsigned>(width) + h - 1) / h * h;
    const unsigned lines = (static_cast<unsigned>(height) + v - 1) / v * v;
    return writeSubfilesWith([&] { return myPixelWriter->writeInformation(w, lines, tags); });
}

short Exif_UncompYCCWriter::writeSubfiles(const Image_RGB* rgb) {
    if (rgb == nullptr)
        return kInvalidRequest;
    return writeSubfilesOfSize(rgb->width, rgb->height);
}

short Exif_UncompYCCWriter::writeSubfiles(const Image_YCC* ycc) {
    if (ycc == nullptr)
        return kInvalidRequest;
    // The image is handed over as it is, without the rounding used for RGB images and blocks.
    return writeSubfilesWith([&] { return myPixelWriter->writeInformation(ycc, tags); });
}

short Exif_UncompYCCWriter::writeSubfiles(void* block) {
    Exif_ImageBlock image = Exif_ImageBlock::recognize(block);
    if (image.kind == Exif_ImageBlock::None)
        return kInvalidRequest;
    return writeSubfilesOfSize(image.width, image.height);
}

short Exif_UncompYCCWriter::writeYCC(const Image_YCC* ycc) {
    if (myPixelWriter == nullptr)
        return kWrongState;
    return myPixelWriter->writeYCC(ycc);
}

short Exif_UncompYCCWriter::writeImage(void* block) {
    if (myPixelWriter == nullptr)
        return kWrongState;
    Exif_ImageBlock image = Exif_ImageBlock::recognize(block);
    if (image.kind == Exif_ImageBlock::None)
        return kInvalidRequest;
    short h, v, positioning;
    const Image_Rational* coefficients;
    myPixelWriter->getYCCParams(h, v, positioning, coefficients);
    Image_YCC ycc(h, v);
    ycc.positioning = positioning;
    short rc = kOK;
    // The same rounding as in writeSubfilesOfSize, so the planes match the size given in the
    // directory.
    if ((rc = ycc.setCoefficients(coefficients)) ||
        (rc = ycc.create((image.width + h - 1) / h * h, (image.height + v - 1) / v * v)))
        return rc;
    // Samples the conversion does not reach (a padding column or row) hold the padding values.
    std::memset(ycc.lumaPlane, 165, static_cast<size_t>(ycc.width) * ycc.height);
    // 128 is the zero point of Cb and Cr, so the padding carries no colour. The fill must precede
    // the conversion, which overwrites the samples it reaches.
    std::memset(ycc.cbPlane, 128, static_cast<size_t>(ycc.chromaWidth) * ycc.chromaHeight());
    std::memset(ycc.crPlane, 128, static_cast<size_t>(ycc.chromaWidth) * ycc.chromaHeight());
    Image_RGB source;
    if ((rc = image.attachTo(source)))
        return rc;
    // The two block kinds order their rows and channels differently, so each has its own
    // conversion.
    rc = image.kind == Exif_ImageBlock::Bitmap ? ycc.copyFromDIB(&source) : ycc.copyFromPix(&source);
    // Detached before the result is looked at, because source wraps the caller's block on success
    // and failure alike.
    source.detach();
    if (rc != kOK)
        return rc;
    return myPixelWriter->writeYCC(&ycc);
}

short Exif_UncompYCCWriter::writeAll(const Image_YCC* image, const Image_RGB* thumbnail) {
    short rc = kOK;
    // A null image is refused by writeSubfiles before anything is written. The order is that of
    // finishAll, which cannot be used here because it ends in writeRGB.
    if ((rc = writeSubfiles(image)) || (rc = Exif_Writer::writeThumbnail(thumbnail)))
        return rc;
    return writeYCC(image);
}
