/*
 * Copies bytes between streams through a bounded buffer, and lets a window onto a parent stream
 * answer the same calls by shifting offsets. The table's procedures downcast the stream they are
 * given, so the table belongs only with an IO_Substream. Because the cursor is the parent's,
 * moving the parent directly also moves the view.
 */
#include "IOSTREAM.h"

#include <memory>

using namespace LibExif;

short IO_Stream::copyTo(IO_Stream& destination) {
    // A cursor past the end yields a huge count whose first read then fails with the stream's code.
    return copyTo(destination, size() - position());
}

short IO_Stream::copyTo(IO_Stream& destination, unsigned count) {
    if (count == 0) {
        return kOK;
    }
    // One buffer serves every pass: 40000 bytes go as 16384, 16384 and 7232.
    auto buffer = std::make_unique<unsigned char[]>(kCopyChunk);
    while (count != 0) {
        unsigned chunk = count < kCopyChunk ? count : kCopyChunk;
        if (short rc = readByte(chunk, buffer.get())) {
            return rc;
        }
        // On failure, chunks already written stay written and the source is not rewound.
        if (short rc = destination.writeByte(chunk, buffer.get())) {
            return rc;
        }
        count -= chunk;
    }
    return kOK;
}

const IO_ProcTable IO_Substream::myProcTable = {
    &IO_Substream::readByte,     &IO_Substream::writeByte, &IO_Substream::position,
    &IO_Substream::movePosition, &IO_Substream::size,      &IO_Substream::tail,
};

IO_Substream::IO_Substream(IO_Stream& parent, unsigned origin)
    : IO_Stream(&myProcTable), myParent(&parent), myOrigin(origin) {}

bool IO_Substream::insideView() {
    return myParent->position() >= myOrigin;
}

short IO_Substream::readByte(IO_Stream& stream, unsigned count, void* buffer) {
    auto& self = static_cast<IO_Substream&>(stream);
    if (!self.insideView()) {
        return kInvalidRequest;
    }
    return self.myParent->readByte(count, buffer);
}

short IO_Substream::writeByte(IO_Stream& stream, unsigned count, const void* buffer) {
    auto& self = static_cast<IO_Substream&>(stream);
    if (!self.insideView()) {
        return kCapacityExhausted;
    }
    return self.myParent->writeByte(count, buffer);
}

unsigned IO_Substream::position(IO_Stream& stream) {
    auto& self = static_cast<IO_Substream&>(stream);
    unsigned p = self.myParent->position();
    // A parent cursor before the origin also reports 0, so only insideView tells it from the
    // view's first byte.
    return p >= self.myOrigin ? p - self.myOrigin : 0;
}

short IO_Substream::movePosition(IO_Stream& stream, unsigned offset) {
    auto& self = static_cast<IO_Substream&>(stream);
    // Subtracting avoids wraparound: with origin 0x100, offset 0xFFFFFF00 would otherwise land on
    // parent byte 0.
    if (offset > 0xFFFFFFFFu - self.myOrigin) {
        return kInvalidRequest;
    }
    return self.myParent->movePosition(offset + self.myOrigin);
}

unsigned IO_Substream::size(IO_Stream& stream) {
    auto& self = static_cast<IO_Substream&>(stream);
    unsigned s = self.myParent->size();
    // A parent ending before the origin gives an empty view, not a wrapped size.
    return s > self.myOrigin ? s - self.myOrigin : 0;
}

short IO_Substream::tail(IO_Stream& stream) {
    auto& self = static_cast<IO_Substream&>(stream);
    return self.myParent->tail();
}
