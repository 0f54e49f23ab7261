#include "PartialFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Bytes not yet read are poisoned, so a reader that looks at one without asking fails the tests.
#define PARTIAL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define PARTIAL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define PARTIAL_POISON(p, n) ((void)(p), (void)(n))
#define PARTIAL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

PartialFile::~PartialFile() {
    Close();
    PARTIAL_UNPOISON(m_buffer.get(), m_capacity);
}

void PartialFile::Reserve(uint64_t size) {
    PARTIAL_UNPOISON(m_buffer.get(), m_capacity);
    if (size > m_capacity) {
        m_buffer.reset();
        m_capacity = 0;
        // Left uninitialised: the pages never read are never touched.
        m_buffer.reset(new unsigned char[size]);
        m_capacity = size;
    }
}

PartialFile::Result PartialFile::Open(const char* path, uint64_t limit) {
    Close();
    m_failed = false;
    m_bytesRead = 0;
    m_size = 0;
    m_fileSize = 0;
    do {
        m_fd = ::open(path != nullptr ? path : "", O_RDONLY | O_CLOEXEC);
    } while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0) {
        return Result::OpenFailed;
    }
    struct stat status {};
    if (::fstat(m_fd, &status) != 0) {
        return Result::ReadFailed;
    }
    m_fileSize = status.st_size > 0 ? uint64_t(status.st_size) : 0;
    m_size = std::min(m_fileSize, limit);
    Reserve(std::max<uint64_t>(m_size, 1));
    m_held.assign((m_size + kPage - 1) / kPage, false);
    PARTIAL_POISON(m_buffer.get(), m_size);
    // Also a read of a folder fails here, as it does for a stream.
    unsigned char probe = 0;
    if (m_size == 0 ? ::pread(m_fd, &probe, 1, 0) < 0 : !Load(0, std::min(m_size, kHead))) {
        return Result::ReadFailed;
    }
    return Result::Ok;
}

void PartialFile::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_capacity > kKeptCapacity) {
        PARTIAL_UNPOISON(m_buffer.get(), m_capacity);
        m_buffer.reset();
        m_capacity = 0;
        m_size = 0;
        m_fileSize = 0;
        m_held.clear();
    }
}

bool PartialFile::Load(uint64_t offset, uint64_t count) {
    if (offset >= m_size || count == 0) {
        return !m_failed;
    }
    const uint64_t end = offset + std::min(count, m_size - offset);
    uint64_t page = offset / kPage;
    const uint64_t lastPage = (end - 1) / kPage;
    while (page <= lastPage) {
        if (m_held[page]) {
            ++page;
            continue;
        }
        // A run of missing pages, with some read-ahead up to the next held page.
        uint64_t runEnd = page + 1;
        const uint64_t aheadEnd = std::max(lastPage + 1, page + kReadAhead / kPage);
        while (runEnd < m_held.size() && runEnd < aheadEnd && !m_held[runEnd]) {
            ++runEnd;
        }
        ReadPages(page, runEnd, std::min(end, runEnd * kPage));
        page = runEnd;
    }
    return !m_failed;
}

uint64_t PartialFile::Read(uint64_t offset, uint64_t count, unsigned char* out) {
    if (offset >= m_fileSize)
        return 0;
    count = std::min(count, m_fileSize - offset);
    uint64_t done = 0;
    if (offset < m_size) {
        const uint64_t held = std::min(count, m_size - offset);
        // Bytes a failed read left as zeros are not handed out.
        if (!Load(offset, held))
            return 0;
        std::memcpy(out, m_buffer.get() + offset, held);
        done = held;
    }
    return done + ReadFile(offset + done, count - done, out + done);
}

uint64_t PartialFile::ReadFile(uint64_t offset, uint64_t count, unsigned char* out) {
    uint64_t got = 0;
    while (m_fd >= 0 && got < count) {
        const ssize_t n = ::pread(m_fd, out + got, count - got, off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += uint64_t(n);
    }
    m_bytesRead += got;
    return got;
}

void PartialFile::ReadPages(uint64_t first, uint64_t end, uint64_t needed) {
    const uint64_t from = first * kPage;
    const uint64_t to = std::min(m_size, end * kPage);
    unsigned char* at = m_buffer.get() + from;
    PARTIAL_UNPOISON(at, to - from);
    uint64_t got = ReadFile(from, to - from, at);
    std::memset(at + got, 0, to - from - got);
    if (from + got < needed) {
        m_failed = true;
        got = to - from; // what is missing reads as zeros from now on
    }
    // Pages the read-ahead did not fill are read again when they are asked for.
    const uint64_t heldEnd = from + got == m_size ? end : (from + got) / kPage;
    std::fill(m_held.begin() + std::ptrdiff_t(first), m_held.begin() + std::ptrdiff_t(heldEnd), true);
}
