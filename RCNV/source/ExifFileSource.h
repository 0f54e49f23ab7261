// Lets the Exif reader fill the bytes it looks at from a file held in part (PartialFile), on the
// calling thread for the object's lifetime.
#pragma once

#include "PartialFile.h"
#include "exif.h"

class ExifFileSource final : public ElibByteSource {
public:
    explicit ExifFileSource(PartialFile& file) : m_file(file) { elibSetByteSource(this); }
    ~ExifFileSource() { Detach(); }
    ExifFileSource(const ExifFileSource&) = delete;
    ExifFileSource& operator=(const ExifFileSource&) = delete;

    void Need(const unsigned char* at, uint64_t count) override {
        const unsigned char* base = m_file.Data();
        if (at >= base && at < base + m_file.Size()) {
            m_file.Load(static_cast<uint64_t>(at - base), count);
        }
    }
    void Detach() { elibSetByteSource(nullptr); }

private:
    PartialFile& m_file;
};
