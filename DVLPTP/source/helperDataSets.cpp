// The PTP data sets read into the library's records.
#include "helper.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace dvlptp {

namespace {

// A u32 count and that many u16 codes; stores what fits and returns how many it stored.
template <size_t N> uint32_t readCodeList(PtpReader& reader, uint16_t (&codes)[N]) {
    const uint32_t claim = reader.U32();
    const size_t stored = reader.Elements(claim, N, sizeof(uint16_t));
    for (size_t i = 0; i < stored; ++i) {
        codes[i] = reader.U16();
    }
    // The codes that did not fit are passed over, or the next field would be read from the middle
    // of this list. With N = 4 and six codes in the data, four are stored and two skipped.
    reader.SkipElements(claim - stored, sizeof(uint16_t));
    return uint32_t(stored);
}

} // namespace

uint32_t arrangeDevInfoData(const uint8_t* data, size_t length, DVL_PTP_DEVICE_INFO* record) {
    if (record == nullptr) {
        return kDevInfoNullRecord;
    }
    // Null data with length 0 is let through and read as an empty data set.
    if (data == nullptr && length != 0) {
        return kDevInfoReadFailure;
    }
    // Filled apart from the caller's record, which the copy at the end then overwrites whole,
    // fields not read here included. The early returns above leave it untouched.
    auto info = std::make_unique<DVL_PTP_DEVICE_INFO>();
    DVL_PTP_DEVICE_INFO& r = *info;
    PtpReader reader(data, length);
    // Each read moves the reader on, so these lines must keep the order of the fields in the data
    // set.
    r.wStandardVersion = reader.U16();
    r.dwVendorExtensionID = reader.U32();
    r.wVendorExtensionVersion = reader.U16();
    ptpBytesToString(r.szVendorExtensionDesc, reader);
    r.wFunctionalMode = reader.U16();
    r.dwOperationsSupportedCount = readCodeList(reader, r.wOperationsSupported);
    r.dwEventsSupportedCount = readCodeList(reader, r.wEventsSupported);
    r.dwDevicePropertiesSupportedCount = readCodeList(reader, r.wDevicePropertiesSupported);
    r.dwCaptureFormatsCount = readCodeList(reader, r.wCaptureFormats);
    r.dwImageFormatsCount = readCodeList(reader, r.wImageFormats);
    ptpBytesToString(r.szManufacturer, reader);
    ptpBytesToString(r.szModel, reader);
    ptpBytesToString(r.szDeviceVersion, reader);
    ptpBytesToString(r.szSerialNumber, reader);
    std::memcpy(record, info.get(), sizeof *record);
    return 0;
}

void readStorageInfo(PtpReader& reader, DVL_PTP_STORAGE_INFO& r) {
    r.wStorageType = reader.U16();
    r.wFilesystemType = reader.U16();
    r.wAccessCapability = reader.U16();
    r.qwMaxCapacity = reader.U64();
    r.qwFreeSpaceInBytes = reader.U64();
    r.dwFreeSpaceInImages = reader.U32();
    ptpBytesToString(r.szStorageDescription, reader);
    ptpBytesToString(r.szVolumeLabel, reader);
}

void readObjectInfo(PtpReader& reader, DVL_PTP_OBJECT_INFO& r) {
    r.dwStorageID = reader.U32();
    r.wObjectFormat = reader.U16();
    r.wProtectionStatus = reader.U16();
    r.dwObjectCompressedSize = reader.U32();
    r.wThumbFormat = reader.U16();
    r.dwThumbCompressedSize = reader.U32();
    r.dwThumbPixWidth = reader.U32();
    r.dwThumbPixHeight = reader.U32();
    r.dwImagePixWidth = reader.U32();
    r.dwImagePixHeight = reader.U32();
    r.dwImageBitDepth = reader.U32();
    r.dwParentObject = reader.U32();
    r.wAssociationType = reader.U16();
    r.dwAssociationDesc = reader.U32();
    r.dwSequenceNumber = reader.U32();
    ptpBytesToString(r.szFilename, reader);
    ptpBytesToString(r.szCaptureDate, reader);
    ptpBytesToString(r.szModificationDate, reader);
    ptpBytesToString(r.szKeywords, reader);
}

uint32_t readUint32Array(PtpReader& reader, uint32_t* values, uint32_t capacity) {
    const uint32_t claim = reader.U32();
    // Without a buffer the capacity is 0: nothing is stored, the elements are skipped below, and
    // the reader still ends up behind the array.
    const size_t count = reader.Elements(claim, values ? capacity : 0, sizeof(uint32_t));
    for (size_t i = 0; i < count; ++i) {
        values[i] = reader.U32();
    }
    reader.SkipElements(claim - count, sizeof(uint32_t));
    return uint32_t(count);
}

// `pValues` and `dwNumberOfValues` must be set before the call: they give the buffer for an
// enumeration and its capacity. On return from an enumeration `dwNumberOfValues` is the count
// stored; with form flag 0 or 1 it keeps what the caller put in.
PropDescResult readDevicePropDescInt(PtpReader& reader, DVL_PTP_DEVICE_PROP_DESC_INT& r) {
    r.wDevicePropertyCode = reader.U16();
    const uint32_t type = reader.U16();
    // Stored before the type is checked, so after WrongType the caller can still see which type
    // the device stated.
    r.dwDataType = type;
    // Values of size 0 would be read as nothing and the value's bytes taken for the form flag.
    const uint32_t size = getDataSize(type);
    if (size == 0) {
        return PropDescResult::WrongType;
    }
    r.dwGetSet = reader.U8();
    // Held as a signed 32-bit number whatever the type: 4294967295 becomes -1.
    r.nFactoryDefaultValue = int32_t(getIntData(reader, type));
    r.nCurrentValue = int32_t(getIntData(reader, type));
    r.dwFormFlag = reader.U8();
    if (r.dwFormFlag == 0) {
        return PropDescResult::Ok;
    }
    if (r.dwFormFlag == 1) {
        r.nMinimumValue = int32_t(getIntData(reader, type));
        r.nMaximumValue = int32_t(getIntData(reader, type));
        r.nStepSize = int32_t(getIntData(reader, type));
        return PropDescResult::Ok;
    }
    // A form flag other than 0 and 1 is read as an enumeration: a u16 count, then the values.
    const uint16_t claim = reader.U16();
    const size_t count = reader.Elements(claim, uint16_t(r.dwNumberOfValues), size);
    // A null buffer is refused when there is a value to store; with a capacity of 0 the call
    // succeeds and reports 0 values. Values beyond the capacity stay unread, as nothing is read
    // after them here.
    if (count > 0 && r.pValues == nullptr) {
        return PropDescResult::NullValues;
    }
    for (size_t i = 0; i < count; ++i) {
        r.pValues[i] = int32_t(getIntData(reader, type));
    }
    r.dwNumberOfValues = uint32_t(count);
    return PropDescResult::Ok;
}

PropDescResult readDevicePropDescStr(PtpReader& reader, DVL_PTP_DEVICE_PROP_DESC_STR& r) {
    r.wDevicePropertyCode = reader.U16();
    // Unlike the integer reader, a wrong type leaves `dwDataType` unset.
    if (reader.U16() != DVL_PTP_DATA_TYPE_STR) {
        return PropDescResult::WrongType;
    }
    r.dwDataType = DVL_PTP_DATA_TYPE_STR;
    r.dwGetSet = reader.U8();
    ptpBytesToString(r.szFactoryDefaultValue, reader);
    ptpBytesToString(r.szCurrentValue, reader);
    r.dwFormFlag = reader.U8();
    if (r.dwFormFlag == 1) {
        ptpBytesToString(r.szMinimumValue, reader);
        ptpBytesToString(r.szMaximumValue, reader);
        ptpBytesToString(r.szStepSize, reader);
    } else if (r.dwFormFlag == 2) {
        const uint16_t claim = reader.U16();
        // A string takes at least its count byte.
        const size_t count = reader.Elements(claim, uint16_t(r.dwNumberOfValues), 1);
        if (count > 0 && r.pValues == nullptr) {
            return PropDescResult::NullValues;
        }
        for (size_t i = 0; i < count; ++i) {
            ptpBytesToString(r.pValues[i], reader);
        }
        r.dwNumberOfValues = uint32_t(count);
    }
    return PropDescResult::Ok;
}

// The type picks the member of `destination`: `pStr` with room for `length` bytes, or `pValue`
// with room for four bytes, for which `length` is not looked at.
bool readDevicePropValue(PtpReader& reader, uint32_t type, GET_DEVICE_PROP_DATA destination,
                         uint32_t length) {
    if (type == DVL_PTP_DATA_TYPE_STR) {
        char text[kPtpStringField] = {};
        ptpBytesToString(text, reader);
        // The text has been read by now, so the reader is past it even when the caller gives no
        // room.
        if (length > 0) {
            std::memset(destination.pStr, 0, length);
            // The zeros end the text only when it is shorter than `length`: "ABC" leaves five
            // zeros in 8 bytes and none in 3.
            std::memcpy(destination.pStr, text, std::min<size_t>(std::strlen(text), length));
        }
        return true;
    }
    if (getDataSize(type) == 0) {
        return false;
    }
    // Narrower types are widened, so all four bytes of the destination are written even for a
    // one-byte property.
    const int32_t value = int32_t(getIntData(reader, type));
    std::memcpy(destination.pValue, &value, sizeof value);
    return true;
}

bool encodeDevicePropValue(uint32_t type, SET_DEVICE_PROP_DATA value, uint8_t (&area)[kPropValueArea],
                           uint32_t& length) {
    if (type == 0) {
        return false;
    }
    if (type == DVL_PTP_DATA_TYPE_STR) {
        if (value.pStr == nullptr) {
            return false;
        }
        // Looks one character past the limit and no further: enough to tell a text that is too
        // long, which is refused rather than cut.
        const size_t chars = strnlen(value.pStr, kMaxPropStringChars + 1);
        if (chars > kMaxPropStringChars) {
            return false;
        }
        // The count byte includes the terminating zero. "AB" gives 3, then 41 00 42 00 00 00, and
        // a length of 1 + 2 * 3 = 7.
        area[0] = uint8_t(chars + 1);
        // Runs to `chars` inclusive to write the terminator. Each byte becomes one 16-bit unit
        // with a zero high byte, so UTF-8 sequences are not decoded.
        for (size_t i = 0; i <= chars; ++i) {
            area[1 + 2 * i] = uint8_t(value.pStr[i]);
            area[2 + 2 * i] = 0;
        }
        length = uint32_t(1 + 2 * (chars + 1));
        return true;
    }
    const uint32_t size = getDataSize(type);
    const uint32_t v = changeEndian(type, uint32_t(value.nValue));
    // Lowest byte first, as many as the type has: with v = 0x1234 and a size of 2 the area gets 34
    // 12.
    for (uint32_t i = 0; i < size; ++i) {
        area[i] = uint8_t(v >> (8 * i));
    }
    length = size;
    return true;
}

} // namespace dvlptp
