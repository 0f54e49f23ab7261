// A stream over a block of memory that the caller owns, typically a whole file read into memory.
#pragma once

#include "IOSTREAM.h"

class FileStream : public IO_Stream {
public:
    FileStream();

    // Binds the caller's block; `length` points to an unsigned 32-bit byte count. With create the
    // stream starts empty (to be written into the block), otherwise it holds `length` bytes of data.
    short open(void* block, const void* length, bool create);
    // Forgets length, position and size; the block stays the caller's.
    short close();

    static short readByteProc(IO_Stream& stream, unsigned count, void* buffer);
    static short writeByteProc(IO_Stream& stream, unsigned count, const void* buffer);
    static unsigned positionProc(IO_Stream& stream);
    static short movePositionProc(IO_Stream& stream, unsigned offset);
    static unsigned sizeProc(IO_Stream& stream);
    static short tailProc(IO_Stream& stream);

    static const IO_ProcTable myTable;

    unsigned length() const { return myLength; }

private:
    unsigned char* myBlock = nullptr;
    unsigned myLength = 0;
    unsigned myPosition = 0;
    unsigned mySize = 0;
};
