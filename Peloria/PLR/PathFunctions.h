// Small functions on file paths held as UTF-8 byte strings with "/" as separator, and the
// lookup of the folder that receives the application's logs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// folder + "/" + name; no second "/" when the folder already ends with one.
std::string JoinPath(const std::string& folder, const std::string& name);
std::string JoinPath(const char* folder, const char* name);
// The text before the last "/" (empty for "/a", and for a path without "/").
std::string GetParentPath(const std::string& path);
std::string GetParentPath(const char* path);
// The text after the last "/"; the whole path when it holds none.
std::string GetFileName(const std::string& path);
std::string GetFileName(const char* path);
// Splits at the last ".": stem before it, extension after it; without ".", the whole name and "".
void SplitExtension(const std::string& name, std::string& stem, std::string& extension);
// The path in standard form: a leading "~" expanded to the home folder, empty and "." components
// dropped, ".." resolved against the component before it, no trailing "/" (but "/" itself).
std::string StandardizePath(const std::string& path);
// True when ancestor names the path itself or one of the folders above it, compared by whole
// components ("/a/b" is above "/a/b/c" but not above "/a/bc").
bool IsSameOrAncestorPath(const std::string& ancestor, const std::string& path);
// True when the path can be opened for reading.
bool IsFileExist(const std::string& path);
// The attached profile that lies beside the image (".VQ2" beside an ORW, ".VQ3" a JPEG, ".VQ4" a
// TIFF, ".VQ5" a HEIF); empty for any other kind of file.
std::string AttachedProfilePath(const std::string& imagePath);
// What lies at the attached profile's place, link not followed: nothing, or its kind, size, mode,
// times and inode. Any write, replacement or removal there changes it.
std::string AttachedProfileStamp(const std::string& imagePath);
// Why a file could not be written at a path, as far as the path and its folder tell it.
// ReadOnly: the file system is mounted read-only; FolderGone: the folder is not there any more.
enum class WriteRefusal { Unknown, NoPermission, NoSpace, NotAFile, Link, NameTooLong, ReadOnly, FolderGone };
// The free bytes an unprivileged writer has on the file system that holds the folder; none when it
// cannot be asked.
using FreeBytesProbe = std::optional<uint64_t> (*)(const std::string& folder);
// Looked for after a write at path failed: writeErrno, where the caller made the write itself, else
// what lies at the path (a link, something that is not a file, a file that may not be written),
// whether a file can be made in its folder, the name's length and the folder's free space.
WriteRefusal FindWriteRefusal(const std::string& path, int writeErrno = 0);
WriteRefusal FindWriteRefusal(const std::string& path, int writeErrno, FreeBytesProbe freeBytes);
// The debug folder named by "OVDBGPATH" in section "DEBUG" of "PLR_SETTING.INI" in the
// application folder (quotes around it removed), else defaultFolder; always ending in "/".
std::string GetDebugFolderPath(const std::string& applicationFolder, const char* defaultFolder);
