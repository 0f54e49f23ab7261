// The image-file service: the shooting condition of an image file.
#include "ImageClass.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "CDebugLogMac.h"
#include "CToolString.h"
#include "ExifFileSource.h"
#include "PartialFileStream.h"
#include "RCNVClass.h"
#include "exif.h"

namespace {

// Marks a 16-bit value the file does not record. It is a long so that it can be stored directly in
// the record's long fields and compared with the maker fields.
constexpr long kAbsent16 = 0xFFFF;
constexpr int64_t kAbsent32 = 0xFFFFFFFF;

// Bytes read from the start of the file by the first attempt.
unsigned long FirstReadSize(ImageClass::FileKind kind) {
    switch (kind) {
    case ImageClass::FileKind::Jpeg:
        return 153600;
    case ImageClass::FileKind::Tiff:
        return 204800;
    case ImageClass::FileKind::Orw:
        return 10240000;
    case ImageClass::FileKind::Heif:
        return 102400;
    default:
        // Kinds without a case above still get a read size, but ParseExif has no reader for them
        // and its result stays ELIB_NG.
        return 409600;
    }
}

// Bytes read by the second attempt: TIFF files whole; the display block reads less of other files.
unsigned long SecondReadSize(ImageClass::FileKind kind, bool displayBlock) {
    switch (kind) {
    case ImageClass::FileKind::Jpeg:
    case ImageClass::FileKind::Heif:
        return 1024000;
    case ImageClass::FileKind::Tiff:
        return 0xFFFFFFFF;
    default:
        return displayBlock ? 409600 : 10240000;
    }
}

// Drops the space character alone, wherever it stands: " AB 12" gives "AB12", while a tab is kept.
// The text must be non-null and end with a zero byte.
std::string WithoutBlanks(const char* text) {
    std::string result;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p != ' ') {
            result += *p;
        }
    }
    return result;
}

// A read-only text of the still information, bounded by its field.
template <size_t N> std::string ShootCondText(const char (&field)[N]) {
    // A field filled to its last byte has no terminating zero, so the length search stops at N
    // instead of running into the next field.
    return std::string(field, strnlen(field, N));
}

// The texts that every readable file gives, also one whose metadata is incomplete.
void FillTexts(ImageClass::Exif_ShootCond& record, const _ELIB_RD_STIL_INFO& info) {
    const std::string date = ShootCondText(info.exif.dateTimeOriginal);
    // An Exif date that is unknown may hold blanks between its colons; both this form and an empty
    // field leave the record's date as ResetShootCond cleared it.
    if (!date.empty() && date != "    :  :     :  :  ") {
        record.strDateTimeOriginal = date;
        const std::string subSeconds = ShootCondText(info.exif.subSecTimeOriginal);
        if (!subSeconds.empty()) {
            record.strDateTimeOriginal += '.';
            // At most two characters of the sub-seconds are kept: "123" adds ".12" and "5" adds
            // ".5".
            record.strDateTimeOriginal.append(subSeconds, 0, 2);
        }
    }
    record.strMake = ShootCondText(info.exif.make);
    // The model is stored without blanks, and CompatibilityCode later builds its fallback from
    // this form.
    record.strModel = WithoutBlanks(ShootCondText(info.exif.model).c_str());
    record.strSoftware = ShootCondText(info.exif.software);
}

// A compatibility code: the maker tag without blanks, else the model followed by "_0100".
std::string CompatibilityCode(const std::string& makerText, const std::string& model) {
    // The test for emptiness comes after the blanks are removed, so a tag of nothing but spaces
    // counts as absent: with model "AB1" it gives "AB1_0100".
    std::string code = WithoutBlanks(makerText.c_str());
    return code.empty() ? model + "_0100" : code;
}

// The ratio of the second values of tag111 and tag119, pulled to a nominal value when near one.
// For example 4000 / 3000 = 1.33 falls in 1.3 to 1.5 and gives 1.4, while 1.6 lies in neither band
// and is returned as it is. A zero divisor gives the neutral 1.0.
float SnappedAspect(const ELIB_RD_PLAY_PARA& play) {
    if (play.tag119[1] == 0) {
        return 1.0f;
    }
    const float aspect = static_cast<float>(play.tag111[1]) / static_cast<float>(play.tag119[1]);
    if (aspect >= 1.3f && aspect <= 1.5f) {
        return 1.4f;
    }
    if (aspect >= 1.9f && aspect <= 2.1f) {
        return 2.0f;
    }
    return aspect;
}

// Closes the file of an attempt on every path.
struct ShootCondFileCloser {
    // Held by reference, so the closer must not outlive the file object it names.
    PartialFile& file;
    ~ShootCondFileCloser() { file.Close(); }
};

} // namespace

// ------------------------------------------------------------------------------------ file read

RCNVResultCode ImageClass::ReadExifFile(const char* path, unsigned long maxSize, const std::string& extension) {
    // Opens m_exifFile with at most maxSize bytes asked for and reads the rating into
    // m_lComRating. The file is left open on return, because ParseExif still needs its bytes;
    // closing it is the caller's job.
    static const char* const kName = "ReadExifFile";
    try {
        const PartialFile::Result opened = m_exifFile.Open(path, maxSize);
        if (opened == PartialFile::Result::OpenFailed) {
            DEBUG_LOG("%s-->,Binary file open error, fiePath=%s", kName, tstring(path).c_str());
            return RCNV_ERR_FILE_OPEN;
        }
        RCNVResultCode result = RCNV_OK;
        // The rating is read from the bytes the open file holds.
        PartialFileStream stream(m_exifFile);
        // A rating that cannot be read makes the whole attempt a read error, which sends
        // ReadShootingCondition on to its second read size. The rating is tried before the outcome
        // of the read itself is looked at.
        if (GetRating(&m_lComRating, stream, extension) != RCNV_OK) {
            result = RCNV_ERR_FILE_READ;
        }
        DEBUG_LOG("%s-->,ifs End", kName);
        DEBUG_LOG("%s-->,ifs.end End", kName);
        DEBUG_LOG("%s-->,new *data=%08Xh", kName, AddressBits(m_exifFile.Data()));
        DEBUG_LOG("%s-->,ifs.beg End", kName);
        DEBUG_LOG("%s-->,ifs.read End", kName);
        if (opened != PartialFile::Result::Ok) {
            DEBUG_LOG("%s-->,Binary file read error, fiePath=%s", kName, tstring(path).c_str());
            return RCNV_ERR_FILE_READ;
        }
        return result;
    } catch (const std::bad_alloc& error) {
        DEBUG_LOG("%s-->,Failed to allocate memory exceptions:%s", kName, error.what());
    } catch (...) {
        DEBUG_LOG("%s-->,Unknown error, fiePath=%s", kName, tstring(path).c_str());
    }
    // Both handlers end here, so an exception looks like a failed read to the caller, which may
    // then try again with the other size.
    return RCNV_ERR_FILE_READ;
}

// ----------------------------------------------------------------------------- shooting condition

int ImageClass::ParseExif(PartialFile& file, FileKind kind, void* workArea, ELIB_RD_PLAY_PARA& play,
                          bool& hasPlay) {
    hasPlay = false;
    // The HEIF reader walks its boxes without naming the bytes it looks at: it gets them all.
    if (kind == FileKind::Heif) {
        file.LoadAll();
    }
    const ExifFileSource source(file);
    const unsigned char* data = file.Data();
    const uint64_t count = file.Size();
    int result = ELIB_NG;
    switch (kind) {
    case FileKind::Jpeg:
        result = elibRdGetInfoStill(data, workArea, count, ELIB_WORK_AREA_SIZE, 0);
        break;
    case FileKind::Tiff:
        result = elibRdGetInfoTiff(data, workArea, count, ELIB_WORK_AREA_SIZE, 0);
        break;
    case FileKind::Orw:
        result = elibRdGetInfoOrw(data, workArea, count, ELIB_WORK_AREA_SIZE, 0);
        break;
    case FileKind::Heif:
        result = elibRdGetInfoHeif(data, workArea, count, ELIB_WORK_AREA_SIZE, 0);
        break;
    default:
        break;
    }
    // The callers compare the low byte of the reader's status with the ELIB codes, so the higher
    // bits are cleared first.
    result &= 0xFF;
    const auto& info = *static_cast<const _ELIB_RD_STIL_INFO*>(workArea);
    // The sign is tested before the cast: -1 would turn into 2^64-1, and adding 26 would wrap
    // round to 25 and pass the bounds test. The comparison is strict, so an offset of 100 needs a
    // count of at least 127.
    if (result == ELIB_OK && kind == FileKind::Orw && info.orw.playOffset >= 0 &&
        static_cast<uint64_t>(info.orw.playOffset) + 26 < count) {
        elibRdGetPlaybackParameter(data + info.orw.playOffset, count - info.orw.playOffset, &play);
        hasPlay = true;
    }
    return result;
}

// m_tShootCond lives on between calls, so each field that a file might leave unfilled is put back
// here. The display block tExifInfo is not touched; ReadShootingCondition resets it separately
// when it is wanted.
void ImageClass::ResetShootCond(Exif_ShootCond& record) {
    record.strTetherRawCondCode.clear();
    record.strTetherRawCompatibleCode.clear();
    record.strDateTimeOriginal.clear();
    record.strMake.clear();
    record.strModel.clear();
    record.strSoftware.clear();
    record.lShotDynamicRange = 0;
    record.lShotWideDRange = 0;
    record.lShotOpticAcuity = 0;
    record.ubTag100APresent = 0;
    record.lTag100AValue1 = 0;
    record.lTag100AValue2 = 0;
    record.lShotCropMode = 0;
    record.usImageSequenceNo = 0xFFFF;
    // Reset with the rest, so that a file that does not record it never shows the previous file's.
    record.lBitsPerSample = 0;
    record.lHDR = 0;
    record.lMakerRating = 0;
    std::fill(std::begin(record.lQuantizationTable), std::end(record.lQuantizationTable), kAbsent16);
    std::fill(std::begin(record.lHuffmanTable), std::end(record.lHuffmanTable), kAbsent16);
    record.lShotDigitalTeleConv = 0;
    // 1.0 is the neutral magnification; a zero would not be usable as a factor.
    record.fShotDigitalTeleConvMagnification = 1.0f;
    record.lMultiFrame1 = 0;
    record.lMultiFrame2 = 0;
}

// Turns the raw maker fields into the record's values, replacing absence marks with defaults.
// FillTexts must run first, as both compatibility codes fall back on the model it stores. A null
// play means no playback parameters were read.
void ImageClass::FillShootCond(Exif_ShootCond& record, const _ELIB_RD_STIL_INFO& info,
                               const ELIB_RD_PLAY_PARA* play, FileKind kind, long defaultDynamicRange) {
    const ELIB_MAKER_FIELDS& maker = info.maker;
    FillTexts(record, info);
    record.strTetherRawCondCode = CompatibilityCode(ShootCondText(maker.mk1447), record.strModel);
    record.strTetherRawCompatibleCode = CompatibilityCode(ShootCondText(maker.mk1448), record.strModel);

    record.lShotDynamicRange = defaultDynamicRange;
    // mk1402 selects the source: 1 takes mk1403, 0 takes mk140B, and any other value counts as
    // absent. An absent result keeps the default set just before, which is 100 or, for the display
    // block, 0xFFFF.
    const long dynamicRange = maker.mk1402 == 1 ? maker.mk1403 : maker.mk1402 == 0 ? maker.mk140B : kAbsent16;
    if (dynamicRange != kAbsent16) {
        record.lShotDynamicRange = dynamicRange;
    }
    const long mode = maker.mk1443 == 1 ? maker.mk1444 : maker.mk1443 == 0 ? maker.mk1445 : 0;
    // Modes outside 1 to 3 become 0, so a selected mk1444 of 4 is stored as 0.
    record.lShotWideDRange = mode >= 1 && mode <= 3 ? mode : 0;
    // Every value but 1 becomes 2, including an absent one; the 0 from the reset therefore means
    // that this step was not reached.
    record.lShotOpticAcuity = maker.mk1046 == 1 ? 1 : 2;
    if (maker.mk100APresent != 0) {
        record.ubTag100APresent = 1;
        // The flag is needed because a recorded value can itself come out as 0. The stored number
        // is a whole one: 50 / 20 gives 2.
        record.lTag100AValue1 = maker.mk100A[0] / 20;
        record.lTag100AValue2 = maker.mk100A[1] / 20;
    }
    record.lShotCropMode = maker.mk104D == kAbsent16 ? 0 : maker.mk104D;
    record.usImageSequenceNo = maker.mk1438;
    if (kind == FileKind::Heif) {
        record.lBitsPerSample = info.heif.bits[0];
    } else {
        // The field holds a kind, not a depth: 1 stands for 8 bits, 2 for 16, and the rest give 0.
        // HEIF takes its depth from its own data instead.
        record.lBitsPerSample = info.bitsPerSampleKind == 1 ? 8 : info.bitsPerSampleKind == 2 ? 16 : 0;
    }
    record.lHDR = maker.mk1150 == kAbsent32 ? 0 : maker.mk1150;
    record.lMakerRating = maker.mk1431 == -1 ? 0 : maker.mk1431;
    if (info.sof0Seen != 0) {
        for (int i = 0; i < 3; ++i) {
            // Counted from the marker, a JPEG SOF0 segment has its first component at byte 10,
            // three bytes each, with the quantization table selector last: bytes 12, 15 and 18.
            record.lQuantizationTable[i] = info.sof0[12 + 3 * i];
        }
    }
    if (info.sosSeen != 0) {
        for (int i = 0; i < 3; ++i) {
            // In the SOS segment the components start at byte 5 with two bytes each, and the
            // second names the Huffman tables: bytes 6, 8 and 10. The DC and AC selectors stay
            // packed in one value.
            record.lHuffmanTable[i] = info.sos[6 + 2 * i];
        }
    }
    record.lShotDigitalTeleConv = 2;
    record.fShotDigitalTeleConvMagnification = 1.0f;
    if (play != nullptr) {
        record.lShotDigitalTeleConv = play->tag117 == 1 ? 1 : 2;
        record.fShotDigitalTeleConvMagnification = SnappedAspect(*play);
    } else {
        // This writes into the display block even when it was not asked for; CopyShootCond then
        // keeps the caller's own block, so the value does not reach the caller.
        record.tExifInfo.lRawFrame = kAbsent16;
    }
    if (maker.mk1100 == 6) {
        record.lMultiFrame1 = maker.mk1101;
        record.lMultiFrame2 = maker.mk1105;
    }
}

// Fills m_tShootCond from the file in up to two attempts with different read sizes. The first
// attempt that parses, fully or with texts alone, ends the work; otherwise the result of the
// second attempt is returned.
RCNVResultCode ImageClass::ReadShootingCondition(const char* name, const char* path, bool displayBlock) {
    // Done before the file is opened, so after a failure the member holds reset values rather than
    // those of the previous file.
    ResetShootCond(m_tShootCond);
    if (displayBlock) {
        ResetExifInfo(m_tShootCond.tExifInfo);
    }
    const std::string extension = RCNVClass::GetFileExtension(path);
    const FileKind kind = KindOf(extension);
    const long defaultDynamicRange = displayBlock ? kAbsent16 : 100;

    RCNVResultCode result = RCNV_OK;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const unsigned long readSize =
            attempt == 0 ? FirstReadSize(kind) : SecondReadSize(kind, displayBlock);
        result = ReadExifFile(path, readSize, extension);
        // Created right after the read, so it also covers the failure paths below. It runs at the
        // end of each pass, including on continue, and so closes the file before the next attempt
        // opens it.
        const ShootCondFileCloser closer{m_exifFile};
        DEBUG_LOG("%s-->,ReadExifFile End", name);
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,ReadBinaryFile error, result=%08Xh", name, static_cast<unsigned int>(result));
            continue;
        }
        // The work area: the still information followed by the reader's work data, 8-byte aligned.
        if (!m_exifWorkArea) {
            // Allocated on first use and kept for later calls. The element type gives the 8-byte
            // alignment, while the size handed to the readers stays in bytes.
            m_exifWorkArea.reset(new uint64_t[ELIB_WORK_AREA_SIZE / sizeof(uint64_t)]);
        }
        void* workArea = m_exifWorkArea.get();
        DEBUG_LOG("%s-->,new outBuf=%08Xh", name, AddressBits(workArea));
        ELIB_RD_PLAY_PARA playRecord{};
        bool hasPlay = false;
        const int readResult = ParseExif(m_exifFile, kind, workArea, playRecord, hasPlay);
        // This points into the work area, not into the file's buffer, and the next parse
        // overwrites it.
        const auto& info = *reinterpret_cast<const _ELIB_RD_STIL_INFO*>(workArea);
        const ELIB_RD_PLAY_PARA* play = hasPlay ? &playRecord : nullptr;
        // A file that gave fewer bytes than it had when opened was not read.
        if (m_exifFile.Failed()) {
            DEBUG_LOG("%s-->,Binary file read error, fiePath=%s", "ReadExifFile", tstring(path).c_str());
            result = RCNV_ERR_FILE_READ;
            DEBUG_LOG("%s-->,ReadBinaryFile error, result=%08Xh", name, static_cast<unsigned int>(result));
            continue;
        }

        if (readResult == ELIB_OK) {
            FillShootCond(m_tShootCond, info, play, kind, defaultDynamicRange);
            if (displayBlock) {
                FillExifInfo(m_tShootCond, info, play, kind);
            }
            return RCNV_OK;
        }
        // With these two results the texts are still usable, so the call succeeds without a second
        // attempt and all other fields keep their reset values.
        if (readResult == ELIB_RD_THUMB_BEYOND || readResult == ELIB_RD_IFD_CUT) {
            FillTexts(m_tShootCond, info);
            return RCNV_OK;
        }
        // ParseExif left just the low byte; the cast to int8_t restores the sign, so 0xFF is
        // logged as FFFFFFFF.
        DEBUG_LOG("%s-->,Error loading EXIF information, result=%08Xh, filePath=%s", name,
                  static_cast<unsigned int>(static_cast<int>(static_cast<int8_t>(readResult))),
                  tstring(path).c_str());
        result = RCNV_ERR_PARAM;
    }
    return result;
}

void ImageClass::CopyShootCond(Exif_ShootCond& out, bool withDisplayBlock) const {
    // The assignment below replaces the whole structure, so the caller's display block is saved
    // first and put back when it was not requested.
    const _RCNV_EXIF_INFO kept = out.tExifInfo;
    out = m_tShootCond;
    if (!withDisplayBlock) {
        out.tExifInfo = kept;
    }
}

// With a null or empty path nothing is read and the condition held from the last read is copied
// out. When reading fails, the caller's structure is left unchanged. Exceptions, such as a failed
// work area allocation, end here as RCNV_ERR_UNKNOWN.
RCNVResultCode ImageClass::ReadAndCopy(const char* name, Exif_ShootCond* out, const char* path,
                                       bool displayBlock) {
    try {
        if (out == nullptr) {
            return RCNV_ERR_PARAM;
        }
        if (path != nullptr && *path != '\0') {
            const RCNVResultCode result = ReadShootingCondition(name, path, displayBlock);
            if (result != RCNV_OK) {
                return result;
            }
        }
        CopyShootCond(*out, displayBlock);
        return RCNV_OK;
    } catch (...) {
        DEBUG_LOG("%s-->,Unknown error", name);
        return RCNV_ERR_UNKNOWN;
    }
}

RCNVResultCode ImageClass::GetExifShootingCondition(Exif_ShootCond* out, const char* path) {
    return ReadAndCopy("GetExifShootingCondition", out, path, false);
}

RCNVResultCode ImageClass::GetExifInformation(Exif_ShootCond* out, const char* path) {
    return ReadAndCopy("GetExifInformation", out, path, true);
}
