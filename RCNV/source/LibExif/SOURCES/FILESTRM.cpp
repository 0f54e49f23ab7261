/*
 * Serves stream reads and writes from one caller-owned block, through a table of static procedures
 * handed to the IO_Stream base. open binds the block and sets two limits: the capacity, which
 * bounds writes, and the count of valid bytes, which bounds reads. Both directions share one
 * cursor, and a successful transfer moves it on by the bytes copied.
 */
#include "FILESTRM.h"

#include <cstring>

using namespace LibExif;

const IO_ProcTable FileStream::myTable = {
    &FileStream::readByteProc,     &FileStream::writeByteProc, &FileStream::positionProc,
    &FileStream::movePositionProc, &FileStream::sizeProc,      &FileStream::tailProc,
};

FileStream::FileStream() : IO_Stream(&myTable) {}

short FileStream::open(void* block, const void* length, bool create) {
    if (length == nullptr) {
        return kInvalidRequest;
    }
    unsigned bytes = 0;
    // Copied bytewise because the untyped pointer need not be aligned for an unsigned.
    std::memcpy(&bytes, length, sizeof bytes);
    if (block == nullptr && bytes != 0) {
        return kInvalidRequest;
    }
    myBlock = static_cast<unsigned char*>(block);
    myLength = bytes;
    myPosition = 0;
    mySize = create ? 0 : bytes;
    return kOK;
}

short FileStream::close() {
    // With length and size at zero, a later transfer of one or more bytes fails, although the
    // block pointer stays set.
    myLength = 0;
    myPosition = 0;
    mySize = 0;
    return kOK;
}

short FileStream::readByteProc(IO_Stream& stream, unsigned count, void* buffer) {
    auto& self = static_cast<FileStream&>(stream);
    // Reads stop at the valid data; the cursor may lie anywhere after an unchecked move.
    if (self.myPosition > self.mySize || count > self.mySize - self.myPosition) {
        return kInvalidRequest;
    }
    if (count == 0) {
        return kOK;
    }
    if (buffer == nullptr) {
        return kInvalidRequest;
    }
    std::memcpy(buffer, self.myBlock + self.myPosition, count);
    self.myPosition += count;
    return kOK;
}

short FileStream::writeByteProc(IO_Stream& stream, unsigned count, const void* buffer) {
    auto& self = static_cast<FileStream&>(stream);
    // Testing the cursor first keeps the subtraction from wrapping. With capacity 10 and the
    // cursor at 8, a count of 3 exceeds the 2 bytes left and nothing is written.
    if (self.myPosition > self.myLength || count > self.myLength - self.myPosition) {
        return kCapacityExhausted;
    }
    if (count == 0) {
        return kOK;
    }
    if (buffer == nullptr) {
        return kInvalidRequest;
    }
    std::memcpy(self.myBlock + self.myPosition, buffer, count);
    self.myPosition += count;
    // A write that runs past the valid data extends it, wherever it began.
    if (self.myPosition > self.mySize) {
        self.mySize = self.myPosition;
    }
    return kOK;
}

unsigned FileStream::positionProc(IO_Stream& stream) {
    return static_cast<FileStream&>(stream).myPosition;
}

short FileStream::movePositionProc(IO_Stream& stream, unsigned offset) {
    // An offset past the capacity is accepted too; the next transfer does the range check.
    static_cast<FileStream&>(stream).myPosition = offset;
    return kOK;
}

unsigned FileStream::sizeProc(IO_Stream& stream) {
    return static_cast<FileStream&>(stream).mySize;
}

short FileStream::tailProc(IO_Stream& stream) {
    auto& self = static_cast<FileStream&>(stream);
    self.myPosition = self.mySize;
    return kOK;
}
