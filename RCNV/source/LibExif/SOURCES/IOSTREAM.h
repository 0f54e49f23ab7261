// Byte streams: the procedure-table base, the bulk copy and the window onto another stream.
#pragma once

#include "RESULT.h"

class IO_Stream;

// One constant table per stream kind; every procedure takes the stream itself first.
// readByte and writeByte move a run of bytes, not a single one.
struct IO_ProcTable {
    short (*readByte)(IO_Stream& stream, unsigned count, void* buffer);
    short (*writeByte)(IO_Stream& stream, unsigned count, const void* buffer);
    unsigned (*position)(IO_Stream& stream);
    short (*movePosition)(IO_Stream& stream, unsigned offset);
    unsigned (*size)(IO_Stream& stream);
    short (*tail)(IO_Stream& stream);
};

class IO_Stream {
public:
    explicit IO_Stream(const IO_ProcTable* table) : myTable(table) {}
    IO_Stream(const IO_Stream&) = delete;
    IO_Stream& operator=(const IO_Stream&) = delete;

    short readByte(unsigned count, void* buffer) { return myTable->readByte(*this, count, buffer); }
    short writeByte(unsigned count, const void* buffer) { return myTable->writeByte(*this, count, buffer); }
    unsigned position() { return myTable->position(*this); }
    short movePosition(unsigned offset) { return myTable->movePosition(*this, offset); }
    unsigned size() { return myTable->size(*this); }
    short tail() { return myTable->tail(*this); }

    // Copies everything from the cursor to the end into destination at its cursor.
    short copyTo(IO_Stream& destination);
    // Copies count bytes in chunks of at most kCopyChunk bytes.
    short copyTo(IO_Stream& destination, unsigned count);

    static constexpr unsigned kCopyChunk = 16384;

protected:
    ~IO_Stream() = default;

private:
    const IO_ProcTable* myTable;
};

// A view of a parent stream whose byte 0 is the parent's byte `origin`. It has no cursor of its own:
// it moves the parent's. The view runs to the parent's end; a parent cursor before the origin is
// outside the view and reads or writes there are refused.
class IO_Substream : public IO_Stream {
public:
    IO_Substream(IO_Stream& parent, unsigned origin);

    IO_Stream& parent() const { return *myParent; }
    unsigned origin() const { return myOrigin; }

    static short readByte(IO_Stream& stream, unsigned count, void* buffer);
    static short writeByte(IO_Stream& stream, unsigned count, const void* buffer);
    static unsigned position(IO_Stream& stream);
    static short movePosition(IO_Stream& stream, unsigned offset);
    static unsigned size(IO_Stream& stream);
    static short tail(IO_Stream& stream);

    static const IO_ProcTable myProcTable;

    using IO_Stream::movePosition;
    using IO_Stream::position;
    using IO_Stream::readByte;
    using IO_Stream::size;
    using IO_Stream::tail;
    using IO_Stream::writeByte;

private:
    bool insideView();

    IO_Stream* myParent;
    unsigned myOrigin;
};
