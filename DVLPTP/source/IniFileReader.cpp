/*
 * Reads and writes settings kept as sections and keys in a property list. The getters load the
 * file with ReadRoot, find the node with Value and convert it with IntegerValue or TextValue; when
 * a step yields nothing, the default is used. The writer changes one node of the parsed tree,
 * serialises the tree and swaps it in through ReplaceFile. Nodes found in a tree are borrowed from
 * its root, so the root must live while they are used.
 */
#include "IniFileReader.h"

#include <plist/plist.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>
#include <vector>

namespace dvlptp {

namespace {

// A settings file is a few kilobytes; the bound only keeps a damaged one from costing much.
constexpr off_t kMaxSettingsFileSize = 16 * 1024 * 1024;

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using Plist = std::unique_ptr<void, PlistFree>;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }
    // The member is cleared before the close, so a second call, the destructor's included, cannot
    // close a number the system has since given out again. With nothing left to close it reports
    // success.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || close(fd) == 0;
    }

private:
    int fd_;
};

bool ReadWhole(const char* path, std::vector<char>& bytes) {
    FileDescriptor fd(open(path, O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (fd.Get() < 0 || fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size > kMaxSettingsFileSize) {
        return false;
    }
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = read(fd.Get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return true;
}

// The root dictionary of the property list (XML or binary) at path; null when the file is missing,
// unreadable, too large or its root is not a dictionary.
Plist ReadRoot(const char* path) {
    std::vector<char> bytes;
    if (path == nullptr || !ReadWhole(path, bytes) || bytes.empty()) {
        return nullptr;
    }
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    // Owned before the type check, so a root that is not a dictionary is freed on the early
    // return.
    Plist owned(root);
    if (root == nullptr || plist_get_node_type(root) != PLIST_DICT) {
        return nullptr;
    }
    return owned;
}

plist_t Section(plist_t root, const char* section) {
    if (root == nullptr || section == nullptr) {
        return nullptr;
    }
    plist_t node = plist_dict_get_item(root, section);
    return node != nullptr && plist_get_node_type(node) == PLIST_DICT ? node : nullptr;
}

plist_t Value(plist_t root, const char* section, const char* key) {
    plist_t s = Section(root, section);
    return s != nullptr && key != nullptr ? plist_dict_get_item(s, key) : nullptr;
}

// The range is tested before the cast because converting an out-of-range floating value to int is
// undefined. 3000000000 becomes 2147483647.
int Clamp(long double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value <= INT_MIN) {
        return INT_MIN;
    }
    if (value >= INT_MAX) {
        return INT_MAX;
    }
    return static_cast<int>(value);
}

// The unsigned bits are taken as two's complement, so a node with all 64 bits set reads as -1.
int64_t IntegerOf(plist_t node) {
    uint64_t raw = 0;
    plist_get_uint_val(node, &raw);
    return static_cast<int64_t>(raw);
}

std::string StringOf(plist_t node) {
    char* text = nullptr;
    plist_get_string_val(node, &text);
    std::string value = text != nullptr ? text : "";
    free(text);
    return value;
}

// The leading decimal number of a text after blanks, with its sign; 0 when there is none.
int LeadingNumber(std::string_view text) {
    size_t i = text.find_first_not_of(" \t\r\n");
    if (i == std::string_view::npos) {
        return 0;
    }
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }
    long long magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Capping at 2147483648, one above INT_MAX, stops long digit runs from overflowing and
        // still lets the negative limit through. For -99999999999 the tenth digit hits the cap,
        // the eleventh stays on it, and the result is INT_MIN; without the sign Clamp makes it
        // INT_MAX.
        magnitude =
            std::min<long long>(magnitude * 10 + (text[i] - '0'), static_cast<long long>(INT_MAX) + 1);
    }
    return Clamp(static_cast<long double>(negative ? -magnitude : magnitude));
}

// An empty result makes the caller use the default. A string always yields a number, so "abc"
// counts as 0 and not as missing.
std::optional<int> IntegerValue(plist_t node) {
    switch (plist_get_node_type(node)) {
    case PLIST_UINT:
        return Clamp(static_cast<long double>(IntegerOf(node)));
    case PLIST_REAL: {
        double real = 0;
        plist_get_real_val(node, &real);
        return Clamp(std::trunc(static_cast<long double>(real)));
    }
    case PLIST_BOOLEAN: {
        uint8_t flag = 0;
        plist_get_bool_val(node, &flag);
        return flag != 0 ? 1 : 0;
    }
    case PLIST_STRING: {
        return LeadingNumber(StringOf(node));
    }
    default:
        return std::nullopt;
    }
}

// Booleans have no text form here, so the string getter answers with the default for them,
// although the integer getter reads them as 0 or 1.
std::optional<std::string> TextValue(plist_t node) {
    switch (plist_get_node_type(node)) {
    case PLIST_STRING:
        return StringOf(node);
    case PLIST_UINT:
        return std::to_string(IntegerOf(node));
    case PLIST_REAL: {
        double real = 0;
        plist_get_real_val(node, &real);
        char text[64];
        // Gives the shortest digits that read back to the same double. No terminator is written,
        // so r.ptr marks the end.
        const auto r = std::to_chars(text, text + sizeof text, real);
        return std::string(text, r.ptr);
    }
    default:
        return std::nullopt;
    }
}

// Copies the text cut to the buffer, terminated; nothing for a buffer of size 0.
void CopyCut(std::string_view text, char* buffer, size_t size) {
    if (buffer == nullptr || size == 0) {
        return;
    }
    // One byte is kept for the terminator: "hello" into a buffer of 4 gives "hel".
    const size_t n = std::min(text.size(), size - 1);
    // An empty view may carry a null pointer, which memcpy must not be given even for zero bytes.
    if (n > 0) {
        std::memcpy(buffer, text.data(), n);
    }
    buffer[n] = '\0';
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Replaces the file with the bytes: a temporary file beside it, flushed and renamed over it, with the
// old file's permissions. A file without write permission is refused and stays as it is.
bool ReplaceFile(const char* path, const char* data, size_t size) {
    struct stat st {};
    // Rename needs write permission on the folder only, so the file's own must be tested here. The
    // mode bits are tested too because access succeeds for root even on a read-only file.
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode) || access(path, W_OK) != 0 ||
        (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        return false;
    }
    // It must lie in the same folder because rename does not cross file systems; mkostemp puts the
    // final name into this string.
    std::string temporary = std::string(path) + ".XXXXXX";
    FileDescriptor fd(mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.Get() < 0) {
        return false;
    }
    // The order matters: each step runs only if those before it succeeded, so the old file gives
    // way only to complete, flushed bytes. mkostemp creates the file for its owner alone, hence
    // the fchmod.
    const bool written = fchmod(fd.Get(), st.st_mode & 07777) == 0 && WriteAll(fd.Get(), data, size) &&
                         fsync(fd.Get()) == 0 && fd.Close() && rename(temporary.c_str(), path) == 0;
    if (!written) {
        unlink(temporary.c_str());
    }
    return written;
}

} // namespace

// Strips the file name and one folder: /opt/app/bin/host gives /opt/app/DVLPTP.plist. For
// /bin/host the remaining folder is "/", so no second slash is added.
bool GetPlistFilePathFor(const char* executablePath, char* buffer, size_t size) {
    if (executablePath == nullptr || buffer == nullptr) {
        return false;
    }
    const std::filesystem::path bundle = std::filesystem::path(executablePath).parent_path();
    const std::string folder = bundle.parent_path().string();
    syslog(LOG_DEBUG, "%s", folder.c_str());
    const std::string file = (folder.ends_with('/') ? folder : folder + "/") + "DVLPTP.plist";
    if (file.size() >= size) {
        return false;
    }
    std::memcpy(buffer, file.c_str(), file.size() + 1);
    return true;
}

// The link names the running program on Linux; the error_code form turns a failure into false
// instead of an exception.
bool GetPlistFilePath(char* buffer, size_t size) {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return false;
    }
    return GetPlistFilePathFor(executable.c_str(), buffer, size);
}

bool GetPrivateProfileInt(const char* section, const char* key, int* value, int defaultValue,
                          const char* path) {
    const Plist root = ReadRoot(path);
    plist_t node = Value(root.get(), section, key);
    const std::optional<int> number = node != nullptr ? IntegerValue(node) : std::nullopt;
    if (value != nullptr) {
        *value = number.value_or(defaultValue);
    }
    return number.has_value();
}

void GetPrivateProfileString(const char* section, const char* key, char* buffer, size_t size,
                             const char* defaultValue, const char* path) {
    const Plist root = ReadRoot(path);
    plist_t node = Value(root.get(), section, key);
    const std::optional<std::string> text = node != nullptr ? TextValue(node) : std::nullopt;
    if (text) {
        CopyCut(*text, buffer, size);
    } else {
        CopyCut(defaultValue != nullptr ? std::string_view(defaultValue) : std::string_view(), buffer, size);
    }
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* path) {
    const Plist root = ReadRoot(path);
    plist_t s = Section(root.get(), section);
    if (s == nullptr || key == nullptr || value == nullptr) {
        return false;
    }
    // The tree takes over the new node and drops the old one under this key, whatever its type. A
    // number stored this way is still read by GetPrivateProfileInt: "42" gives 42.
    plist_dict_set_item(s, key, plist_new_string(value));
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    if (xml == nullptr) {
        return false;
    }
    const bool written = ReplaceFile(path, xml, length);
    plist_to_xml_free(xml);
    return written;
}

} // namespace dvlptp
