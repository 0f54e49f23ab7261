// Writing image files without ever leaving a user's file half-written: new files are created
// exclusively, replaced files are written beside the original and renamed over it.
#pragma once

#include <cstddef>
#include <string>

enum class FileWriteResult {
    Ok,
    Exists,      // exclusive creation: the name is taken
    OpenFailed,  // the file (or the temporary file beside it) cannot be created
    WriteFailed, // writing, flushing or renaming failed; nothing is left behind
    NotAFile,    // the path names something other than a regular file
};

// Creates the file (it must not exist yet) and writes the bytes, flushed to the disk. A failed
// write removes the file again.
FileWriteResult CreateFileExclusive(const std::string& path, const void* data, std::size_t size);

// Replaces the file at path with the bytes, or creates it: the bytes go to a temporary file in the
// same folder, which is flushed and then renamed over the path. Until the rename the original is
// untouched, and after any failure it is exactly as it was. A replaced file keeps its permissions;
// a symbolic link is followed, so the file it names is replaced.
FileWriteResult ReplaceFileAtomically(const std::string& path, const void* data, std::size_t size);
