// Reading and writing PTP data: one bounded reader through which every data set, container and string
// is read, the support routines over it, the data-set parsers and the USB container format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "DVLPTP.h"

namespace dvlptp {

// A reader over the bytes received. A read past them yields zeros and touches nothing beyond them;
// the position never passes the end.
class PtpReader {
public:
    PtpReader(const uint8_t* data, size_t received) : data_(data), size_(data ? received : 0) {}

    size_t Position() const { return pos_; }
    size_t Left() const { return size_ - pos_; }

    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    uint64_t U64();
    // n bytes into the destination, zeros for those not received.
    void Bytes(void* destination, size_t n);
    void Skip(uint64_t n);

    // How many elements of elementSize a loop over a claimed count reads: min(claim, capacity, whole
    // elements left).
    size_t Elements(uint64_t claim, uint64_t capacity, size_t elementSize) const;
    // Moves past count elements of elementSize (at most to the end).
    void SkipElements(uint64_t count, size_t elementSize);

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Size in bytes of a value of a PTP data type; 0 for the string type and any code not listed.
uint32_t getDataSize(uint32_t type);
// A value of the type's size, sign-extended for INT8 and INT16; 0 for types of size 0.
uint32_t getIntData(PtpReader& reader, uint32_t type);
// The value cut to the type's size and extended back; PTP and the host are both little-endian.
uint32_t changeEndian(uint32_t type, uint32_t value);

// One little-endian value each; they return the position after it.
size_t ptpBytesToUint8(uint8_t* destination, PtpReader& reader);
size_t ptpBytesToUint16AndChangeEndian(uint16_t* destination, PtpReader& reader);
size_t ptpBytesToUint32AndChangeEndian(uint32_t* destination, PtpReader& reader);

constexpr size_t kPtpStringField = 256;
// A PTP string (N, then N 16-bit units) narrowed to their low bytes into a 256-byte field: N bytes are
// written, the text and then zeros, so the field always ends in a zero; N = 0 writes an empty string.
size_t ptpBytesToString(char* destination, PtpReader& reader);

constexpr int kHelperBadArgument = 129;
// The low bytes of at most n - 1 units of a 16-bit string, up to its end, terminated.
int wcstombs(char* destination, const uint16_t* source, size_t n);
// Each byte of a zero-terminated string as one 16-bit unit, cut at capacity - 1 units, terminated;
// bytes receives the number of bytes written. The flag has no effect.
int ascii2UnicodeAndChangeEndian(const char* source, uint16_t* destination, size_t capacityUnits,
                                 uint32_t* bytes, int flag);

// Data sets. Each count a data set claims is read up to the record's capacity and the bytes received.

constexpr uint32_t kDevInfoNullRecord = 0x81;
constexpr uint32_t kDevInfoReadFailure = 0xffff;
// The DeviceInfo data set into the record, copied whole on success; 0, 0x81 or 0xffff.
uint32_t arrangeDevInfoData(const uint8_t* data, size_t length, DVL_PTP_DEVICE_INFO* record);

void readStorageInfo(PtpReader& reader, DVL_PTP_STORAGE_INFO& record);
void readObjectInfo(PtpReader& reader, DVL_PTP_OBJECT_INFO& record);
// A u32 count and that many u32 values; returns the number written, at most capacity.
uint32_t readUint32Array(PtpReader& reader, uint32_t* values, uint32_t capacity);

enum class PropDescResult {
    Ok,
    WrongType,  // the property's type is not one this record holds
    NullValues, // enumeration values are due but the record's array is null
};
PropDescResult readDevicePropDescInt(PtpReader& reader, DVL_PTP_DEVICE_PROP_DESC_INT& record);
PropDescResult readDevicePropDescStr(PtpReader& reader, DVL_PTP_DEVICE_PROP_DESC_STR& record);

// A property value into the destination; false for a type without a value (size 0, not the string type).
bool readDevicePropValue(PtpReader& reader, uint32_t type, GET_DEVICE_PROP_DATA destination, uint32_t length);

constexpr size_t kPropValueArea = 514;
// The count byte N holds the characters plus the terminator, so 254 characters at most.
constexpr size_t kMaxPropStringChars = 254;
// The data phase of SetDevicePropValue; false for type 0, a null string or one over 254 characters.
bool encodeDevicePropValue(uint32_t type, SET_DEVICE_PROP_DATA value, uint8_t (&area)[kPropValueArea],
                           uint32_t& length);

// USB generic containers.

constexpr size_t kContainerHeader = 12;
constexpr uint16_t kContainerCommand = 1;
constexpr uint16_t kContainerData = 2;
constexpr uint16_t kContainerResponse = 3;
constexpr uint16_t kContainerEvent = 4;
constexpr int kContainerRefused = -3;
constexpr uint32_t kMaxContainerParams = 5;

struct PTPContainer {
    uint16_t wType = 0;
    uint16_t wCode = 0;
    uint32_t dwTransactionID = 0;
    uint32_t dwNumParams = 0;
    uint32_t dwParams[kMaxContainerParams] = {};
};

// 12 + 4n bytes; empty when n is over 5 or params is null with n > 0.
std::vector<uint8_t> buildCommandContainer(uint32_t operationCode, uint32_t transactionID,
                                           const uint32_t* params, uint32_t count);
// The header before dataLength bytes of a data phase; false when the length does not fit the field.
bool buildDataContainerHeader(uint8_t (&header)[kContainerHeader], uint32_t operationCode,
                              uint32_t transactionID, uint64_t dataLength);
// A response container: the length field equal to count and at least 12, type 3; at most
// min(wanted, 5) parameters. 0, or -3 when refused.
int parseResponseContainer(const uint8_t* bytes, size_t count, uint32_t wanted, PTPContainer& out);
// An event container on the same rules with type 4; false when it is to be dropped.
bool parseEventContainer(const uint8_t* bytes, size_t count, PTPContainer& out);

} // namespace dvlptp
