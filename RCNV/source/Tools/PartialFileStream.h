// An input stream over a file held in part (PartialFile): readers that take a stream read the bytes
// the file already holds instead of opening the file a second time.
#pragma once

#include <istream>
#include <streambuf>

#include "PartialFile.h"

class PartialFileStream : public std::istream {
public:
    // The file must stay open while the stream is read.
    explicit PartialFileStream(PartialFile& file);
    PartialFileStream(const PartialFileStream&) = delete;
    PartialFileStream& operator=(const PartialFileStream&) = delete;

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(PartialFile& file) : m_file(file) {}

    protected:
        int_type underflow() override;
        std::streamsize xsgetn(char* out, std::streamsize count) override;
        pos_type seekoff(off_type offset, std::ios_base::seekdir from, std::ios_base::openmode which) override;
        pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

    private:
        PartialFile& m_file;
        // The file position behind the byte underflow holds.
        uint64_t m_position = 0;
        char m_byte = 0;
    };
    Buffer m_buffer;
};
