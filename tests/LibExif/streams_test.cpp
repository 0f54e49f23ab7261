/*
 * Checks how the LibExif streams keep their cursor, size and bounds. The tests drive MemoStream
 * over its own buffer, FileStream over a block supplied by the caller, and IO_Substream as a
 * shifted view that shares its parent's cursor. The rule behind the bounds checks is that a read
 * or write transfers its whole count or returns a code and leaves the cursor where it was. The
 * copyTo tests then join a source to a destination, starting at the source's current cursor, so
 * each test positions that cursor first.
 */
#include "FILESTRM.h"
#include "IOSTREAM.h"
#include "MEMOSTRM.h"
#include "RESULT.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

namespace streams_test {

using namespace LibExif;

namespace {

// Returns n consecutive byte values starting at first, so a byte's value tells which offset it
// came from. The values wrap after 255, which is why position checks use short vectors.
std::vector<unsigned char> iota(unsigned n, unsigned char first = 0) {
    std::vector<unsigned char> v(n);
    std::iota(v.begin(), v.end(), first);
    return v;
}

// A FileStream reading a vector the test keeps alive.
struct ReadStream {
    // Declared before stream, so the bytes are in place when the constructor body passes their
    // address to open, and they are destroyed after the stream.
    std::vector<unsigned char> data;
    FileStream stream;
    explicit ReadStream(std::vector<unsigned char> bytes) : data(std::move(bytes)) {
        unsigned length = static_cast<unsigned>(data.size());
        EXPECT_EQ(stream.open(data.data(), &length, false), kOK);
    }
};

// Records the size of every write, to show how a copy is chunked.
class RecordingStream : public IO_Stream {
public:
    // Only the address of the table is passed on, so it does not matter that the table is defined
    // further down.
    RecordingStream() : IO_Stream(&table) {}
    std::vector<unsigned> writes;
    std::vector<unsigned char> bytes;

private:
    // The procedures are static and receive just the base reference, so the downcast is what
    // reaches the recording members. It holds because this table is private and installed only by
    // this class.
    static short write(IO_Stream& s, unsigned count, const void* buffer) {
        auto& self = static_cast<RecordingStream&>(s);
        self.writes.push_back(count);
        auto p = static_cast<const unsigned char*>(buffer);
        self.bytes.insert(self.bytes.end(), p, p + count);
        return kOK;
    }
    // The recorder serves only as a destination, so a copy that tried to read from it would fail
    // visibly.
    static short read(IO_Stream&, unsigned, void*) { return kInvalidRequest; }
    static unsigned position(IO_Stream& s) { return unsigned(static_cast<RecordingStream&>(s).bytes.size()); }
    static short move(IO_Stream&, unsigned) { return kOK; }
    static short tail(IO_Stream&) { return kOK; }
    static const IO_ProcTable table;
};
// The entries fill IO_ProcTable by order, not by name, so they must follow its member order. The
// number of bytes received so far answers both slots that use position.
const IO_ProcTable RecordingStream::table = {&read, &write, &position, &move, &position, &tail};

} // namespace

TEST(MemoStream, WritesStopAtTheCapacityAndReadsAtTheSize) {
    MemoStream m;
    ASSERT_EQ(m.initialize(10), kOK);
    auto data = iota(11);
    EXPECT_EQ(m.writeByte(10, data.data()), kOK);
    EXPECT_EQ(m.size(), 10u);
    // The buffer is full at 10 of 10, so one more byte is refused and neither the cursor nor the
    // size moves.
    EXPECT_EQ(m.writeByte(1, data.data()), kCapacityExhausted);
    EXPECT_EQ(m.position(), 10u);
    EXPECT_EQ(m.size(), 10u);
    unsigned char b = 0;
    // Moving to the end itself is allowed; it is the read from there that fails.
    EXPECT_EQ(m.movePosition(10), kOK);
    EXPECT_EQ(m.readByte(1, &b), kInvalidRequest);
    EXPECT_EQ(m.position(), 10u);
}

TEST(MemoStream, FromLeavesTheCursorAtTheEnd) {
    MemoStream m;
    auto data = iota(6, 40);
    m.initialize(6);
    ASSERT_EQ(m.from(6, data.data()), kOK);
    EXPECT_EQ(m.position(), 6u);
    EXPECT_EQ(m.size(), 6u);
    unsigned char out[6] = {};
    // After from, the cursor stands at 6 behind the last byte, so nothing can be read until it is
    // moved back.
    EXPECT_EQ(m.readByte(1, out), kInvalidRequest);
    m.movePosition(0);
    ASSERT_EQ(m.readByte(6, out), kOK);
    EXPECT_EQ(0, std::memcmp(out, data.data(), 6));
    m.movePosition(2);
    EXPECT_EQ(m.tail(), kOK);
    EXPECT_EQ(m.position(), 6u);
}

TEST(MemoStream, AWriteInsideTheDataRaisesTheSizeToItsEnd) {
    MemoStream m;
    m.initialize(16);
    auto data = iota(10);
    m.writeByte(10, data.data());
    m.movePosition(4);
    // Eight bytes written at 4 end at 4 + 8 = 12, which is beyond the old size of 10 and becomes
    // the new one.
    EXPECT_EQ(m.writeByte(8, data.data()), kOK);
    EXPECT_EQ(m.size(), 12u);
    EXPECT_EQ(m.position(), 12u);
}

TEST(MemoStream, ToAndFromRefuseCountsBeyondTheBuffer) {
    MemoStream m;
    m.initialize(4);
    auto data = iota(8);
    // The count is checked against the capacity of 4 before anything is stored, so the size
    // remains 0.
    EXPECT_EQ(m.from(5, data.data()), kCapacityExhausted);
    EXPECT_EQ(m.size(), 0u);
    m.from(3, data.data());
    unsigned char out[8] = {};
    // The limit for to is the size, not the capacity: four bytes would fit the buffer, but only
    // three are valid.
    EXPECT_EQ(m.to(4, out), kInvalidRequest);
    EXPECT_EQ(m.to(3, out), kOK);
    // The cursor was at the end after from, yet to delivers byte 2 at index 2, so it copies from
    // the start of the buffer.
    EXPECT_EQ(out[2], 2);
}

TEST(MemoStream, EmptyKeepsTheBufferAndReleaseDropsIt) {
    MemoStream m;
    m.initialize(4);
    auto data = iota(4);
    m.writeByte(4, data.data());
    // Size and cursor return to 0 while the capacity stays, so four bytes fit again without
    // another initialize.
    m.empty();
    EXPECT_EQ(m.size(), 0u);
    EXPECT_EQ(m.position(), 0u);
    EXPECT_EQ(m.writeByte(4, data.data()), kOK);
    m.release();
    EXPECT_EQ(m.buffer(), nullptr);
    // With the buffer gone there is no room for even one byte, and the write reports that as
    // exhausted capacity.
    EXPECT_EQ(m.writeByte(1, data.data()), kCapacityExhausted);
    // initialize discards the previous buffer
    m.initialize(2);
    m.initialize(3);
    EXPECT_EQ(m.capacity(), 3u);
}

// A cursor moved anywhere must not let position + count wrap around the checks.
TEST(MemoStream, HugeCursorsAndCountsAreRefused) {
    MemoStream m;
    m.initialize(16);
    auto data = iota(16);
    m.writeByte(16, data.data());
    unsigned char out[16];
    // Added in 32 bits, 0xFFFFFFF0 + 0x20 gives 0x10 and 8 + 0xFFFFFFFF gives 7, both of which
    // would pass a plain comparison with 16. The pair 17 and 0 does not wrap: it shows that a
    // cursor beyond the end fails even when no bytes are asked for.
    struct Case {
        unsigned position, count;
    } cases[] = {{0xFFFFFFFFu, 1}, {0xFFFFFFF0u, 0x20}, {8, 0xFFFFFFFFu}, {17, 0}, {1, 0xFFFFFFFFu}};
    for (auto c : cases) {
        m.movePosition(c.position);
        EXPECT_EQ(m.readByte(c.count, out), kInvalidRequest) << c.position << " " << c.count;
        EXPECT_EQ(m.writeByte(c.count, out), kCapacityExhausted) << c.position << " " << c.count;
        // movePosition accepts any value without checking it, so the range check has to happen in
        // the read or write that follows.
        EXPECT_EQ(m.position(), c.position);
        EXPECT_EQ(m.size(), 16u);
    }
}

TEST(FileStream, OpenForCreatingStartsEmptyOtherwiseFull) {
    std::vector<unsigned char> block(32);
    unsigned length = 32;
    FileStream f;
    f.open(block.data(), &length, true);
    EXPECT_EQ(f.size(), 0u);
    // Reopening without a close in between is allowed. This time the whole block counts as data,
    // with the cursor at its start.
    f.open(block.data(), &length, false);
    EXPECT_EQ(f.size(), 32u);
    EXPECT_EQ(f.position(), 0u);
    f.close();
    EXPECT_EQ(f.size(), 0u);
    EXPECT_EQ(f.length(), 0u);
    // Both the block and the pointer to its length are required.
    EXPECT_EQ(f.open(nullptr, &length, false), kInvalidRequest);
    EXPECT_EQ(f.open(block.data(), nullptr, false), kInvalidRequest);
}

TEST(FileStream, ReadsStayInsideTheData) {
    ReadStream r(iota(20));
    unsigned char out[32];
    // One byte too many refuses the whole read; there is no partial result and the cursor stays at
    // 0.
    EXPECT_EQ(r.stream.readByte(21, out), kInvalidRequest);
    EXPECT_EQ(r.stream.position(), 0u);
    EXPECT_EQ(r.stream.readByte(20, out), kOK);
    EXPECT_EQ(out[19], 19);
    EXPECT_EQ(r.stream.readByte(1, out), kInvalidRequest);
    struct Case {
        unsigned position, count;
    } cases[] = {{0xFFFFFFFFu, 1}, {0xFFFFFFF0u, 0x20}, {4, 0xFFFFFFFFu}, {21, 0}};
    for (auto c : cases) {
        r.stream.movePosition(c.position);
        EXPECT_EQ(r.stream.readByte(c.count, out), kInvalidRequest) << c.position << " " << c.count;
    }
}

TEST(FileStream, WritesStayInsideTheBlockAndExtendTheData) {
    std::vector<unsigned char> block(16, 0xEE);
    unsigned length = 12; // the last four bytes are outside the stream
    FileStream f;
    f.open(block.data(), &length, true);
    auto data = iota(16, 1);
    EXPECT_EQ(f.writeByte(8, data.data()), kOK);
    EXPECT_EQ(f.size(), 8u);
    // A write that begins inside the data and runs past it extends the data.
    f.movePosition(6);
    EXPECT_EQ(f.writeByte(4, data.data()), kOK);
    EXPECT_EQ(f.size(), 10u);
    // A write inside the data leaves the size alone.
    f.movePosition(0);
    EXPECT_EQ(f.writeByte(2, data.data()), kOK);
    EXPECT_EQ(f.size(), 10u);
    f.movePosition(10);
    // The block has room up to 12, and 10 + 3 = 13 exceeds it.
    EXPECT_EQ(f.writeByte(3, data.data()), kCapacityExhausted);
    f.movePosition(0xFFFFFFFFu);
    // In 32 bits 0xFFFFFFFF + 2 wraps to 1, which must not be taken for a position inside the
    // block.
    EXPECT_EQ(f.writeByte(2, data.data()), kCapacityExhausted);
    // Still the fill value, so no write went past the declared length into the rest of the vector.
    EXPECT_EQ(block[12], 0xEE);
    EXPECT_EQ(f.size(), 10u);
    f.movePosition(3);
    // Goes to the end of the data at 10, not to the end of the block at 12.
    EXPECT_EQ(f.tail(), kOK);
    EXPECT_EQ(f.position(), 10u);
}

TEST(IO_Substream, IsAWindowOntoTheParentsCursor) {
    ReadStream r(iota(100));
    IO_Substream sub(r.stream, 12);
    // The parent holds 100 bytes and the view starts at 12, which leaves 88.
    EXPECT_EQ(sub.size(), 88u);
    EXPECT_EQ(sub.movePosition(0), kOK);
    EXPECT_EQ(r.stream.position(), 12u);
    unsigned char out[4];
    ASSERT_EQ(sub.readByte(4, out), kOK);
    EXPECT_EQ(out[0], 12);
    EXPECT_EQ(out[3], 15);
    EXPECT_EQ(sub.position(), 4u);
    EXPECT_EQ(sub.tail(), kOK);
    EXPECT_EQ(sub.position(), 88u);
    // The view has no cursor of its own: its end at 88 is the parent's position 12 + 88 = 100.
    EXPECT_EQ(r.stream.position(), 100u);
    EXPECT_EQ(&sub.parent(), &r.stream);
}

TEST(IO_Substream, AnOriginPastTheParentsEndIsAnEmptyView) {
    ReadStream r(iota(10));
    IO_Substream sub(r.stream, 50);
    // 10 - 50 must come out as an empty view, not as a huge unsigned size.
    EXPECT_EQ(sub.size(), 0u);
    unsigned char out[4];
    sub.movePosition(0);
    EXPECT_EQ(sub.readByte(1, out), kInvalidRequest);
    // a parent cursor before the view is outside it
    r.stream.movePosition(2);
    EXPECT_EQ(sub.position(), 0u);
    EXPECT_EQ(sub.readByte(1, out), kInvalidRequest);
    EXPECT_EQ(r.stream.position(), 2u);
    // a move that would wrap past 4 GiB is refused
    EXPECT_EQ(sub.movePosition(0xFFFFFFF0u), kInvalidRequest);
}

TEST(IO_Substream, NestsInsideAnotherSubstream) {
    ReadStream r(iota(64));
    IO_Substream outer(r.stream, 8);
    IO_Substream inner(outer, 8);
    // The origins add up: 64 - 8 - 8 = 48, and position 2 of the inner view is byte 8 + 8 + 2 = 18
    // of the parent.
    EXPECT_EQ(inner.size(), 48u);
    inner.movePosition(2);
    unsigned char b = 0;
    ASSERT_EQ(inner.readByte(1, &b), kOK);
    EXPECT_EQ(b, 18);
}

TEST(CopyTo, CopiesFromTheCursorToTheEndInChunks) {
    std::vector<unsigned char> src(40000);
    for (size_t i = 0; i < src.size(); ++i) {
        src[i] = static_cast<unsigned char>(i * 7);
    }
    ReadStream s(src);
    RecordingStream dst;
    EXPECT_EQ(s.stream.copyTo(dst), kOK);
    // 40000 bytes split into two full chunks of 16384 and a rest of 7232.
    EXPECT_EQ(dst.writes, (std::vector<unsigned>{16384, 16384, 7232}));
    EXPECT_EQ(dst.bytes, src);
    // at the end nothing is copied
    dst.writes.clear();
    EXPECT_EQ(s.stream.copyTo(dst), kOK);
    EXPECT_TRUE(dst.writes.empty());
}

TEST(CopyTo, ReportsTheFirstFailingReadOrWrite) {
    ReadStream src(iota(100));
    MemoStream small;
    small.initialize(30);
    src.stream.movePosition(10);
    // The 90 remaining bytes arrive as a single write, which the 30-byte buffer refuses whole, so
    // its size stays 0.
    EXPECT_EQ(src.stream.copyTo(small), kCapacityExhausted);
    EXPECT_EQ(small.size(), 0u);

    MemoStream big;
    big.initialize(200);
    src.stream.movePosition(10);
    // From position 10 only 90 bytes are left, so asking for 91 fails in the read.
    EXPECT_EQ(src.stream.copyTo(big, 91), kInvalidRequest);
    EXPECT_EQ(src.stream.copyTo(big, 0), kOK);

    // a cursor past the end is a failing read, not a wrapped copy
    src.stream.movePosition(150);
    EXPECT_EQ(src.stream.copyTo(big), kInvalidRequest);

    src.stream.movePosition(10);
    ASSERT_EQ(src.stream.copyTo(big, 20), kOK);
    unsigned char out[20];
    big.to(20, out);
    // The copy began at the source's cursor, so the 20 bytes are the values 10 to 29.
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[19], 29);
}

} // namespace streams_test
