// A stream over a buffer of fixed capacity that the stream allocates and owns.
#pragma once

#include "IOSTREAM.h"

class MemoStream : public IO_Stream {
public:
    MemoStream();
    ~MemoStream();

    // Frees any previous buffer and allocates `capacity` bytes; position and size become 0.
    short initialize(unsigned capacity);
    void release();
    // Forgets the contents but keeps the buffer.
    void empty();

    // Copies the first count bytes of the buffer out; 1000 when count exceeds the size.
    short to(unsigned count, unsigned char* destination) const;
    // Loads count bytes into the start of the buffer, size = position = count; 1002 beyond the capacity.
    short from(unsigned count, const unsigned char* source);

    static void memcpy(void* destination, const void* source, unsigned count);

    static short readByteProc(IO_Stream& stream, unsigned count, void* buffer);
    static short writeByteProc(IO_Stream& stream, unsigned count, const void* buffer);
    static unsigned positionProc(IO_Stream& stream);
    static short movePositionProc(IO_Stream& stream, unsigned offset);
    static unsigned sizeProc(IO_Stream& stream);
    static short tailProc(IO_Stream& stream);

    static const IO_ProcTable myProcTable;

    unsigned capacity() const { return myCapacity; }
    const unsigned char* buffer() const { return myBuffer; }

private:
    unsigned char* myBuffer = nullptr;
    unsigned myCapacity = 0;
    unsigned myPosition = 0;
    unsigned mySize = 0;
};
