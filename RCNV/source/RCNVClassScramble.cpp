/*
 * Decodes a scrambled file into an output stream supplied by the caller. FileScramble_Com checks
 * the magic at the start of the file, then passes on the path rather than its open stream.
 * FileDecode reads the whole file again under a size limit, checks the header and writes the
 * descrambled payload. Problems are reported as result codes, with separate ones for opening and
 * reading.
 */
#include "RCNVClass.h"

#include <fstream>

#include "CDebugLogMac.h"
#include "FileContents.h"
#include "RCNVScramble.h"

RCNVResultCode RCNVClass::FileScramble_Com(const std::string& path, std::ostream& stream) {
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open())
        return RCNV_ERR_FILE_OPEN;
    unsigned char magic[RCNVScramble::kBlockSize] = {};
    file.read(reinterpret_cast<char*>(magic), sizeof magic);
    // A file shorter than one block leaves gcount below kBlockSize and gets the same read error as
    // a wrong magic.
    if (file.gcount() != static_cast<std::streamsize>(sizeof magic) ||
        !RCNVScramble::HasMagic(magic, sizeof magic))
        return RCNV_ERR_FILE_READ;
    return FileDecode(path, stream);
}

RCNVResultCode RCNVClass::FileDecode(const std::string& path, std::ostream& stream) {
    std::string data;
    switch (ReadFileContents(path, RCNVScramble::kMaxFileSize, data)) {
    case FileContentsResult::Ok:
        break;
    case FileContentsResult::OpenFailed:
        return RCNV_ERR_FILE_OPEN;
    case FileContentsResult::TooLarge:
    case FileContentsResult::ReadFailed:
        return RCNV_ERR_FILE_READ;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    // The file may have changed since its magic was checked; a cut header is no scrambled file.
    RCNVScramble::Header header;
    if (!RCNVScramble::ReadHeader(bytes, data.size(), header) || header.magic != RCNVScramble::kMagic)
        return RCNV_ERR_FILE_READ;
    // The unsigned subtraction needs at least kHeaderSize bytes of data, so the header check has
    // to come first.
    std::string text = RCNVScramble::Descramble(bytes + RCNVScramble::kHeaderSize,
                                                data.size() - RCNVScramble::kHeaderSize, header.random);
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    DEBUG_LOG("0x%llx-->,RandamValue", static_cast<unsigned long long>(header.random));
    DEBUG_LOG("0x%llx-->,Time", static_cast<unsigned long long>(header.time));
    return RCNV_OK;
}

uint64_t RCNVClass::ByteSwap(uint64_t value, unsigned selector) {
    return RCNVScramble::ByteSwap(value, selector);
}
