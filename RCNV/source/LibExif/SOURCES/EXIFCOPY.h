// Copyists: a new Exif file written from an opened reader without decoding the image. The directories
// are rebuilt from the source's (filtered through the library's tag tables), then the thumbnail and
// the image data are copied byte for byte.
#pragma once

#include <memory>

#include "EXIFWR.h"

class Exif_Reader;
class Exif_CompReader;
class Exif_UncompReader;

// Steps shared by the copyists.
class Exif_Copyist : public Exif_Writer {
protected:
    explicit Exif_Copyist(IO_Stream& output) : Exif_Writer(output) {}

    // 0th, Exif, Interoperability and GPS directories from the source's, filtered by the tables.
    short copyDirectories(const Exif_Reader& source, const TIFF_Entry* zerothEntries, TIFF_Storage& storage);
    // ExifIFDPointer and GPSInfo in the first directory for thumbnail directories on either side.
    short addThumbnailLinks(const Exif_Reader& source);
    // A thumbnail in strips: its directory and its strips.
    short copyStripThumbnail(const Exif_Reader& source);
    // The thumbnail's Exif and GPS directories.
    short copyThumbnailDirectories(const Exif_Reader& source);
};

// What the two JPEG/Exif copyists share: the output's TIFF structure lies at the same file offset as
// the source's (its Exif origin), behind a copy of the source's bytes before it.
class Exif_CompCopyistBase : public Exif_Copyist {
public:
    short close();
    void release();

protected:
    explicit Exif_CompCopyistBase(IO_Stream& output) : Exif_Copyist(output) {}
    ~Exif_CompCopyistBase();

    short openOnSource(Exif_CompReader& source);
    // File offset of the APP1 length field.
    unsigned lengthField() const { return myOrigin - 8; }
    // File offset of the end of the source's APP1 segment.
    short sourceAPP1End(unsigned& end);
    // Writes the APP1 length for a segment ending at `end` and moves the output there.
    short writeAPP1Length(unsigned end);
    // Copies a JPEG thumbnail of the source (offset and length from its first directory) to the end of
    // the output; `offset` receives its offset from the output's TIFF header.
    short copyJPEGThumbnailBytes(unsigned sourceOffset, unsigned length, unsigned& offset);

    std::unique_ptr<IO_Substream> myExifView;
    std::unique_ptr<TIFF_Storage> myStorage;
    Exif_CompReader* mySource = nullptr;
    unsigned myOrigin = 0;
};

// JPEG/Exif to JPEG/Exif: every known tag of the source's directories, either kind of thumbnail.
class Exif_CompCopyist : public Exif_CompCopyistBase {
public:
    explicit Exif_CompCopyist(IO_Stream& output) : Exif_CompCopyistBase(output) {}
    ~Exif_CompCopyist() { close(); }

    short openOn(Exif_CompReader& source);
    short copySubfiles();
    short copyThumbnail();
    short copyImage();
    short closeAPP1();
};

// JPEG/Exif to JPEG/Exif with a reduced directory set of required tags, APP2 segments of the caller's
// own in place of the source's, and only a JPEG thumbnail.
class Exif_CompCopyistEx : public Exif_CompCopyistBase {
public:
    explicit Exif_CompCopyistEx(IO_Stream& output) : Exif_CompCopyistBase(output) {}
    ~Exif_CompCopyistEx() { close(); }

    short openOn(Exif_CompReader& source);
    short setAPP2(void* data, unsigned length);
    short copyCompThumbnail();
    short copyImage();
    short closeAPP1();
    short copyImageTags();
    short copyThumbnailTags();

    static const TIFF_Entry theRequiredImageTags[];
    static const TIFF_Entry theRequiredExifTags[];

private:
    Exif_APP2List myAPP2;
};

// Uncompressed Exif/TIFF to uncompressed Exif: the strips move with TIFF_Copyist.
class Exif_UncompCopyist : public Exif_Copyist {
public:
    explicit Exif_UncompCopyist(IO_Stream& output) : Exif_Copyist(output) {}
    ~Exif_UncompCopyist();

    short openOn(Exif_UncompReader& source);
    short copySubfiles();
    short copyThumbnail();
    short copyImage();
    short close();

private:
    std::unique_ptr<TIFF_Storage> myStorage;
    Exif_UncompReader* mySource = nullptr;
};
