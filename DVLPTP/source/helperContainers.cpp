// The USB generic container: length (u32), type (u16), code (u16), transaction ID (u32), parameters.
#include "helper.h"

#include <algorithm>

namespace dvlptp {

namespace {

// Writes the low byte first whatever the host's byte order: 0x1001 goes out as 01 10.
void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = uint8_t(v >> (8 * i));
    }
}

// Reads into a local container and assigns `out` at the very end, so a refused container leaves
// the caller's record as it was.
bool parseContainer(const uint8_t* bytes, size_t count, uint16_t type, uint32_t wanted, PTPContainer& out) {
    PtpReader reader(bytes, count);
    const uint32_t length = reader.U32();
    // The length the container states has to equal the bytes received: a cut container and one
    // with bytes behind it are both refused.
    if (bytes == nullptr || count < kContainerHeader || length != count) {
        return false;
    }
    PTPContainer c;
    c.wType = reader.U16();
    if (c.wType != type) {
        return false;
    }
    c.wCode = reader.U16();
    c.dwTransactionID = reader.U32();
    const size_t params = reader.Elements(wanted, kMaxContainerParams, sizeof(uint32_t));
    for (size_t i = 0; i < params; ++i) {
        c.dwParams[i] = reader.U32();
    }
    c.dwNumParams = uint32_t(params);
    out = c;
    return true;
}

} // namespace

std::vector<uint8_t> buildCommandContainer(uint32_t operationCode, uint32_t transactionID,
                                           const uint32_t* params, uint32_t count) {
    // An empty vector means refused; a command that was built holds at least the header.
    if (count > kMaxContainerParams || (params == nullptr && count > 0)) {
        return {};
    }
    // Two parameters make 12 + 2 * 4 = 20 bytes, and 20 is also what the length field states, as
    // it counts the header.
    std::vector<uint8_t> out(kContainerHeader + 4 * size_t(count));
    put32(out.data(), uint32_t(out.size()));
    put16(out.data() + 4, kContainerCommand);
    put16(out.data() + 6, uint16_t(operationCode));
    put32(out.data() + 8, transactionID);
    for (uint32_t i = 0; i < count; ++i) {
        put32(out.data() + kContainerHeader + 4 * i, params[i]);
    }
    return out;
}

bool buildDataContainerHeader(uint8_t (&header)[kContainerHeader], uint32_t operationCode,
                              uint32_t transactionID, uint64_t dataLength) {
    // The 32-bit length field counts the header too. Subtracting on this side keeps a huge 64-bit
    // `dataLength` from wrapping past the test.
    if (dataLength > UINT32_MAX - kContainerHeader) {
        return false;
    }
    put32(header, uint32_t(kContainerHeader + dataLength));
    put16(header + 4, kContainerData);
    put16(header + 6, uint16_t(operationCode));
    put32(header + 8, transactionID);
    return true;
}

int parseResponseContainer(const uint8_t* bytes, size_t count, uint32_t wanted, PTPContainer& out) {
    return parseContainer(bytes, count, kContainerResponse, wanted, out) ? 0 : kContainerRefused;
}

bool parseEventContainer(const uint8_t* bytes, size_t count, PTPContainer& out) {
    return parseContainer(bytes, count, kContainerEvent, kMaxContainerParams, out);
}

} // namespace dvlptp
