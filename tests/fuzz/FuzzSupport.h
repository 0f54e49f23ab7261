// What the reader fuzz targets share: a failed check aborts, so the fuzzer and the replay of the
// seeds both report it; file readers get the input through a file in a folder of the process's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzzsupport {

inline void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// A folder of this process under the system's temporary folder, removed when the process ends.
const std::string& Folder();

// Writes the bytes as the named file of the folder; false when that fails, and the input is skipped.
bool WriteFile(const std::string& name, const uint8_t* data, size_t size);

// A file name whose extension matches the input's first bytes (ORW, JPEG, TIFF, HEIF; JPEG for
// anything else), so readers that go by the name take the road the content is meant for.
std::string NameFor(const std::string& stem, const uint8_t* data, size_t size);

// A buffer of the given size followed by guard bytes that a reader must leave alone.
class Fenced {
public:
    explicit Fenced(size_t size);
    uint8_t* data() { return bytes_.data(); }
    size_t size() const { return size_; }
    bool Intact() const;

private:
    static constexpr size_t kGuard = 64;
    static constexpr uint8_t kGuardByte = 0xA5;
    size_t size_;
    std::vector<uint8_t> bytes_;
};

} // namespace fuzzsupport
