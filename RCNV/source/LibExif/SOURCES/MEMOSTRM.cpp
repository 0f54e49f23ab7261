/*
 * Implements the IO_Stream operations on one heap buffer whose capacity is fixed by initialize().
 * The constructor hands the base a table of static procedures, and each of them casts the stream
 * back to MemoStream. Reads are bounded by the size and writes by the capacity, while the shared
 * position may lie beyond both until the next transfer checks it.
 */
#include "MEMOSTRM.h"

#include <cstring>

using namespace LibExif;

// Entries are positional, so their order must match the fields of IO_ProcTable.
const IO_ProcTable MemoStream::myProcTable = {
    &MemoStream::readByteProc,     &MemoStream::writeByteProc, &MemoStream::positionProc,
    &MemoStream::movePositionProc, &MemoStream::sizeProc,      &MemoStream::tailProc,
};

MemoStream::MemoStream() : IO_Stream(&myProcTable) {}

MemoStream::~MemoStream() {
    release();
}

short MemoStream::initialize(unsigned capacity) {
    // Releasing first leaves the stream empty, with no dangling pointer, if the allocation below
    // throws.
    release();
    myBuffer = new unsigned char[capacity == 0 ? 1 : capacity];
    myCapacity = capacity;
    myPosition = 0;
    mySize = 0;
    return kOK;
}

void MemoStream::release() {
    delete[] myBuffer;
    myBuffer = nullptr;
    myCapacity = 0;
    myPosition = 0;
    mySize = 0;
}

// The old bytes stay in the buffer, but with size 0 a read of one byte or more is refused.
void MemoStream::empty() {
    myPosition = 0;
    mySize = 0;
}

short MemoStream::to(unsigned count, unsigned char* destination) const {
    if (count > mySize || (count != 0 && destination == nullptr)) {
        return kInvalidRequest;
    }
    memcpy(destination, myBuffer, count);
    return kOK;
}

short MemoStream::from(unsigned count, const unsigned char* source) {
    if (count > myCapacity) {
        return kCapacityExhausted;
    }
    if (count != 0 && source == nullptr) {
        return kInvalidRequest;
    }
    memcpy(myBuffer, source, count);
    mySize = count;
    myPosition = count;
    return kOK;
}

// Unqualified memcpy calls in this class land here. A zero count returns early because std::memcpy
// must not be given null pointers even for no bytes.
void MemoStream::memcpy(void* destination, const void* source, unsigned count) {
    if (count != 0) {
        std::memcpy(destination, source, count);
    }
}

short MemoStream::readByteProc(IO_Stream& stream, unsigned count, void* buffer) {
    auto& self = static_cast<MemoStream&>(stream);
    // The cursor may have been moved anywhere; compare without forming position + count.
    if (self.myPosition > self.mySize || count > self.mySize - self.myPosition) {
        return kInvalidRequest;
    }
    if (count != 0 && buffer == nullptr) {
        return kInvalidRequest;
    }
    memcpy(buffer, self.myBuffer + self.myPosition, count);
    self.myPosition += count;
    return kOK;
}

short MemoStream::writeByteProc(IO_Stream& stream, unsigned count, const void* buffer) {
    auto& self = static_cast<MemoStream&>(stream);
    // Testing the position first keeps the unsigned subtraction from wrapping. With capacity 100
    // and position 90, 10 bytes fit and 11 are refused with nothing written.
    if (self.myPosition > self.myCapacity || count > self.myCapacity - self.myPosition) {
        return kCapacityExhausted;
    }
    if (count != 0 && buffer == nullptr) {
        return kInvalidRequest;
    }
    memcpy(self.myBuffer + self.myPosition, buffer, count);
    self.myPosition += count;
    // Overwriting earlier bytes leaves the size alone; it grows only when the write ends beyond
    // it.
    if (self.myPosition > self.mySize) {
        self.mySize = self.myPosition;
    }
    return kOK;
}

unsigned MemoStream::positionProc(IO_Stream& stream) {
    return static_cast<MemoStream&>(stream).myPosition;
}

short MemoStream::movePositionProc(IO_Stream& stream, unsigned offset) {
    // Unchecked on purpose: the next read or write checks.
    static_cast<MemoStream&>(stream).myPosition = offset;
    return kOK;
}

unsigned MemoStream::sizeProc(IO_Stream& stream) {
    return static_cast<MemoStream&>(stream).mySize;
}

short MemoStream::tailProc(IO_Stream& stream) {
    auto& self = static_cast<MemoStream&>(stream);
    self.myPosition = self.mySize;
    return kOK;
}
