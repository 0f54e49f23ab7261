/*
 * Serves standard stream reads from a PartialFile with a get area of at most one byte. Character
 * reads fill it through underflow, block reads go through xsgetn straight into the caller's
 * memory, and seeks only move m_position for the next read.
 */
#include "PartialFileStream.h"

#include <limits>

// The base starts without a buffer because m_buffer is constructed after it; rdbuf then attaches
// the buffer and clears the error state the null one set.
PartialFileStream::PartialFileStream(PartialFile& file) : std::istream(nullptr), m_buffer(file) {
    rdbuf(&m_buffer);
}

PartialFileStream::Buffer::int_type PartialFileStream::Buffer::underflow() {
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    unsigned char byte = 0;
    if (m_file.Read(m_position, 1, &byte) != 1)
        return traits_type::eof();
    ++m_position;
    m_byte = static_cast<char>(byte);
    setg(&m_byte, &m_byte, &m_byte + 1);
    return traits_type::to_int_type(m_byte);
}

std::streamsize PartialFileStream::Buffer::xsgetn(char* out, std::streamsize count) {
    std::streamsize got = 0;
    // A byte held by underflow goes out first, since m_position already stands behind it.
    if (count > 0 && gptr() < egptr()) {
        out[got++] = *gptr();
        gbump(1);
    }
    if (got < count) {
        const uint64_t read =
            m_file.Read(m_position, uint64_t(count - got), reinterpret_cast<unsigned char*>(out + got));
        m_position += read;
        got += static_cast<std::streamsize>(read);
    }
    return got;
}

PartialFileStream::Buffer::pos_type PartialFileStream::Buffer::seekoff(off_type offset, std::ios_base::seekdir from,
                                                                      std::ios_base::openmode which) {
    if ((which & std::ios_base::in) == 0)
        return pos_type(off_type(-1));
    // With m_position 10 and one unread byte held, the reader's place is 9.
    const uint64_t current = m_position - static_cast<uint64_t>(egptr() - gptr());
    const uint64_t base = from == std::ios_base::beg ? 0 : from == std::ios_base::cur ? current : m_file.FileSize();
    // Positions and the file size fit off_type. None before the start; past the end reads nothing,
    // as in a file.
    const off_type start = static_cast<off_type>(base);
    if (offset < -start || offset > std::numeric_limits<off_type>::max() - start)
        return pos_type(off_type(-1));
    const uint64_t target = static_cast<uint64_t>(start + offset);
    // Drops the held byte, which belongs to the old position; after a tellg it is simply read
    // again.
    setg(nullptr, nullptr, nullptr);
    m_position = target;
    return pos_type(off_type(target));
}

PartialFileStream::Buffer::pos_type PartialFileStream::Buffer::seekpos(pos_type position,
                                                                      std::ios_base::openmode which) {
    return seekoff(off_type(position), std::ios_base::beg, which);
}
