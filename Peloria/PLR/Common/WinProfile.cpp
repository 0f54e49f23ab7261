// INI files: the reader keeps the classic line rules, the writer rewrites the file through a
// temporary file beside it and keeps every line it does not replace byte for byte.
#include "WinHandle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Lets FilePtr close the stream on every return path. unique_ptr skips the deleter for a null
// pointer, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

bool StartsWith(const std::string& line, const char* prefix) {
    return line.compare(0, std::strlen(prefix), prefix) == 0;
}

// A line as the reader sees it: without its line feed and carriage returns.
std::string LogicalLine(const std::string& raw) {
    // Drops every carriage return, also one in the middle, as ReadProfileLine does, so the writer
    // recognises the same headers and keys as the reader.
    std::string line;
    for (char c : raw) {
        if (c != '\r' && c != '\n')
            line.push_back(c);
    }
    return line;
}

// The file's lines, each with its line feed when it has one.
std::vector<std::string> SplitRawLines(const std::string& contents) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Joining the pieces gives back the contents exactly: "a\nb" becomes "a\n" and "b", and an
    // empty file gives no lines.
    while (start < contents.size()) {
        size_t end = contents.find('\n', start);
        end = end == std::string::npos ? contents.size() : end + 1;
        lines.push_back(contents.substr(start, end - start));
        start = end;
    }
    return lines;
}

bool ReadWholeFile(FILE* file, std::string& contents) {
    char chunk[8192];
    size_t count;
    while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        contents.append(chunk, count);
    // fread returns 0 both at the end of the file and on an error; only ferror tells a complete
    // read from a broken one.
    return std::ferror(file) == 0;
}

// "/etc/a.ini" gives "/etc", "a.ini" gives "." and "/a.ini" gives "/".
std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        // write may take fewer bytes than asked, so each round continues after those already
        // written; a call interrupted by a signal is repeated.
        ssize_t count = ::write(fd, data.data() + done, data.size() - done);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(count);
    }
    return true;
}

// Writes contents to a temporary file in the target's folder and renames it over the target.
bool ReplaceFile(const std::string& target, const std::string& contents, mode_t mode) {
    // The temporary file shares the target's folder because rename cannot move a file across file
    // systems.
    std::string temp = FolderOf(target) + "/PRIVPROFXXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0)
        return false;
    // mkstemp creates the file for its owner only, so the wanted mode is set explicitly. fsync
    // comes before the rename so that the target's name does not point at data still unwritten.
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, contents) && ::fsync(fd) == 0;
    // close stands first in the condition so that the descriptor is released even when an earlier
    // step failed.
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

} // namespace

bool ReadProfileLine(FILE* file, std::string& line) {
    line.clear();
    for (;;) {
        int c = std::fgetc(file);
        // fgetc gives bytes as 0 to 255 and EOF as a negative number, so the two tests are
        // distinct.
        if (c == EOF || c == 255) {
            line.clear();
            return false;
        }
        if (c == '\r')
            continue;
        if (c == '\n')
            return true;
        line.push_back(static_cast<char>(c));
    }
}

std::optional<std::string> GetPrivateProfileText(const char* section, const char* key,
                                                 const char* defaultValue, const char* path) {
    if (path == nullptr)
        return std::nullopt;
    FilePtr file(std::fopen(path, "rb"));
    if (!file)
        return std::nullopt;
    // A null default counts as an empty text; it is returned when the section or the key is not
    // found.
    std::string fallback = defaultValue != nullptr ? defaultValue : "";
    std::string header = std::string("[") + (section != nullptr ? section : "") + "]";
    std::string line;
    bool inSection = false;
    while (!inSection) {
        if (!ReadProfileLine(file.get(), line))
            return fallback;
        // The whole line must equal the header, including case and spaces.
        inSection = line == header;
    }
    while (ReadProfileLine(file.get(), line)) {
        if (!line.empty() && line[0] == '[')
            break;
        // An empty key is excluded because every line starts with an empty prefix; a null or empty
        // key therefore yields the default.
        if (key != nullptr && *key != '\0' && StartsWith(line, key)) {
            size_t equals = line.rfind('=');
            // A key line without "=" has an empty value.
            return equals == std::string::npos ? std::string() : line.substr(equals + 1);
        }
    }
    return fallback;
}

size_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                               size_t size, const char* path) {
    std::optional<std::string> value = GetPrivateProfileText(section, key, defaultValue, path);
    if (!value || buffer == nullptr || size == 0)
        return 0;
    // One place is kept for the terminator: with size 4, "hello" is stored as "hel" and 3 is
    // returned.
    size_t count = std::min(value->size(), size - 1);
    std::memcpy(buffer, value->data(), count);
    buffer[count] = '\0';
    return count;
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* path) {
    if (section == nullptr || key == nullptr || value == nullptr || path == nullptr || *path == '\0')
        return false;
    std::string target = path;
    // Through a symbolic link the file it names is replaced, not the link.
    if (char* resolved = realpath(path, nullptr)) {
        // realpath allocates the result, so it is copied and freed here. When it fails, as for a
        // file that does not exist yet, the path is used as given.
        target = resolved;
        std::free(resolved);
    }
    const std::string header = std::string("[") + section + "]";
    const std::string keyLine = std::string(key) + "=" + value + "\n";

    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) {
        // Only a missing file leads to creating one; any other stat error leaves everything
        // untouched.
        if (errno != ENOENT)
            return false;
        return ReplaceFile(target, header + "\n" + keyLine, 0644);
    }
    // A file the user may not write is refused, never replaced.
    if (!S_ISREG(st.st_mode) || ::access(target.c_str(), W_OK) != 0)
        return false;
    FilePtr file(std::fopen(target.c_str(), "rb"));
    std::string contents;
    if (!file || !ReadWholeFile(file.get(), contents))
        return false;
    file.reset();

    std::vector<std::string> lines = SplitRawLines(contents);
    std::string out;
    out.reserve(contents.size() + keyLine.size() + header.size() + 2);
    // Ends an unterminated last line before more text is added, so that the new text does not run
    // on from it.
    auto endLine = [&out] {
        if (!out.empty() && out.back() != '\n')
            out.push_back('\n');
    };

    size_t index = 0;
    while (index < lines.size() && LogicalLine(lines[index]) != header)
        out += lines[index++];
    // Without the section, a blank line, the header and the key are appended: "[A]\nx=1" becomes
    // "[A]\nx=1\n\n[B]\nk=v\n".
    if (index == lines.size()) {
        endLine();
        out += "\n" + header + "\n" + keyLine;
        // The mask keeps the permission bits of the old file and removes the file type bits that
        // st_mode also holds.
        return ReplaceFile(target, out, st.st_mode & 07777);
    }
    out += lines[index++];
    endLine();
    // The key's line is looked for up to an empty line or the next section.
    while (index < lines.size()) {
        std::string line = LogicalLine(lines[index]);
        if (line.empty() || line[0] == '[' || (*key != '\0' && StartsWith(line, key)))
            break;
        out += lines[index++];
    }
    endLine();
    out += keyLine;
    // Skipping the old line makes this a replacement. If the search stopped at an empty line, a
    // header or the end, nothing is skipped and the key is inserted there.
    if (index < lines.size() && *key != '\0' && StartsWith(LogicalLine(lines[index]), key))
        ++index;
    for (; index < lines.size(); ++index)
        out += lines[index];
    return ReplaceFile(target, out, st.st_mode & 07777);
}
