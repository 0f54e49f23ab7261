// The first bytes of a file, read on demand: a reader that looks at a few places of a large file
// reads only the pages it asks for, and the buffer is kept for the next file.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class PartialFile {
public:
    enum class Result { Ok, OpenFailed, ReadFailed };

    PartialFile() = default;
    ~PartialFile();
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    // Opens the file and holds its first min(file size, limit) bytes; reads the head at once, so a
    // file that cannot be read at all fails here.
    Result Open(const char* path, uint64_t limit);
    // Closes the file; a buffer too large to keep is given back.
    void Close();

    // Reads whatever of [offset, offset + count) is not yet held. False, and Failed() from then
    // on, when the file gives fewer bytes than it had (it shrank, or the medium went away); the
    // missing bytes then read as zeros.
    bool Load(uint64_t offset, uint64_t count);
    bool LoadAll() { return Load(0, m_size); }
    // Copies up to count bytes of the whole file from offset on: the held part through Load, bytes
    // past the limit straight from the file. The bytes copied; fewer when the file ends or fails.
    uint64_t Read(uint64_t offset, uint64_t count, unsigned char* out);

    const unsigned char* Data() const { return m_buffer.get(); }
    uint64_t Size() const { return m_size; }
    // The size of the whole file when it was opened, beyond the limit too.
    uint64_t FileSize() const { return m_fileSize; }
    bool Failed() const { return m_failed; }
    // Bytes read from the file since Open.
    uint64_t BytesRead() const { return m_bytesRead; }

private:
    static constexpr uint64_t kPage = 4096;
    static constexpr uint64_t kReadAhead = 4 * kPage;
    static constexpr uint64_t kHead = 4 * kPage;
    static constexpr uint64_t kKeptCapacity = 16u << 20;

    // Reads from the file itself, counted in BytesRead; fewer bytes when it ends or fails.
    uint64_t ReadFile(uint64_t offset, uint64_t count, unsigned char* out);
    // Reads pages [first, end); the bytes before needed must come.
    void ReadPages(uint64_t first, uint64_t end, uint64_t needed);
    void Reserve(uint64_t size);

    int m_fd = -1;
    std::unique_ptr<unsigned char[]> m_buffer;
    uint64_t m_capacity = 0;
    uint64_t m_size = 0;
    uint64_t m_fileSize = 0;
    std::vector<bool> m_held; // per page
    bool m_failed = false;
    uint64_t m_bytesRead = 0;
};
