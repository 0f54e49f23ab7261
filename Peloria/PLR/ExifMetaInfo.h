// Direct access to the Exif data of a JPEG held in memory or read from a file: the frame size and
// single tag values of the 0th and Exif IFDs, through the container library's compressed reader.
// No lock: one object per caller and thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "FILESTRM.h"

class Exif_CompReader;
class Exif_UncompReader;
class TIFF_Subfile;

class CExifMetaInfo {
public:
    CExifMetaInfo();
    virtual ~CExifMetaInfo();
    CExifMetaInfo(const CExifMetaInfo&) = delete;
    CExifMetaInfo& operator=(const CExifMetaInfo&) = delete;

    // Reads the start of a file; a size cap of 0 or below means the whole file. 0, -1 (not opened,
    // not read in full, or given up at *stop) or -2 (no memory). Read in pieces, *stop looked at
    // before each: a stopped read of a large file ends without reading the rest.
    int LoadFile(const char* path, int64_t sizeCap, const std::atomic<bool>* stop = nullptr);
    // Copies length bytes (at most sizeCap when that is above 0) of the caller's buffer.
    int LoadMemory(const uint8_t* buffer, uint64_t length, int64_t sizeCap);
    int Release();

    // The JPEG frame size of the loaded data; true without touching the outputs once parsed.
    bool GetJpegSize(uint32_t& width, uint32_t& height);
    // 0, -3 nothing loaded, -4 not a readable Exif JPEG.
    int Parse();
    int ClearParse();
    void ResetParseState();

    // First values of a tag of a directory; 0 or -1, the outputs cleared first.
    int GetTagUInt32(const TIFF_Subfile* directory, uint16_t tag, uint32_t& value) const;
    int GetTagUInt16(const TIFF_Subfile* directory, uint16_t tag, uint16_t& value) const;
    int GetTagRational(const TIFF_Subfile* directory, uint16_t tag, uint32_t& numerator,
                       uint32_t& denominator) const;
    // The value's bytes as terminated text in a buffer of bufferSize bytes.
    int GetTagString(const TIFF_Subfile* directory, uint16_t tag, uint32_t bufferSize, char* text) const;

    int Get0thTagUInt32(uint16_t tag, uint32_t& value) const;
    int Get0thTagUInt16(uint16_t tag, uint16_t& value) const;
    int Get0thTagRational(uint16_t tag, uint32_t& numerator, uint32_t& denominator) const;
    int Get0thTagString(uint16_t tag, uint32_t bufferSize, char* text) const;
    int GetExifTagUInt32(uint16_t tag, uint32_t& value) const;
    int GetExifTagUInt16(uint16_t tag, uint16_t& value) const;
    int GetExifTagRational(uint16_t tag, uint32_t& numerator, uint32_t& denominator) const;
    int GetExifTagString(uint16_t tag, uint32_t bufferSize, char* text) const;
    int GetMakerNoteTagUInt32(uint16_t tag, uint32_t& value) const;
    int GetMakerNoteTagUInt16(uint16_t tag, uint16_t& value) const;
    int GetMakerNoteTagRational(uint16_t tag, uint32_t& numerator, uint32_t& denominator) const;
    int GetMakerNoteTagString(uint16_t tag, uint32_t bufferSize, char* text) const;

    // The library's codes: 1100 no Exif IFD, 1203 tag missing, 1205 wrong type, 1206 wrong count.
    int GetExposureTime(uint32_t& numerator, uint32_t& denominator) const;
    int GetShutterSpeedValue(int32_t& numerator, int32_t& denominator) const;
    int GetShutterSpeedText(std::string& text) const;
    // 0, -1 when the index lies outside the data, -256 without an Interoperability pointer.
    int GetInteropIndex(std::string& text) const;
    int GetQualityText(std::string& text) const;
    int GetToneStyleText(std::string& text) const;
    int GetWhiteBalanceText(std::string& text) const;

    const uint8_t* GetData() const { return m_data; }
    // Hands the loaded bytes (allocated with new[], GetDataLength() of them) to the caller, who
    // deletes them; the reader is then empty.
    uint8_t* TakeData();
    uint32_t GetDataLength() const { return m_dataLength; }

private:
    void FreeData();

    FileStream m_dataStream;
    uint8_t m_dataStreamAttached = 0;
    FileStream m_spareStream;
    uint8_t m_spareStreamAttached = 0;
    Exif_CompReader* m_compReader = nullptr;
    Exif_UncompReader* m_uncompReader = nullptr;
    TIFF_Subfile* m_0thIFD = nullptr;
    TIFF_Subfile* m_exifIFD = nullptr;
    TIFF_Subfile* m_makerNoteIFD = nullptr;
    uint8_t* m_data = nullptr;
    uint32_t m_dataLength = 0;
    uint8_t* m_makerNote = nullptr;
    uint32_t m_makerNoteLength = 0;
};

// Divides both by their greatest common divisor; a zero denominator gives 0/1 and -1.
int ReduceFraction(int64_t numerator, int64_t denominator, int64_t& reducedNumerator,
                   int64_t& reducedDenominator);
