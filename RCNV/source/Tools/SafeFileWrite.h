// Writing image files without ever leaving a user's file half-written: new files are created
// exclusively, replaced files are written beside the original and renamed over it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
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
// a symbolic link is followed, so the file it names is replaced. A file that may not be written in
// place (read-only, say) is refused with OpenFailed and never replaced.
// beforeRename, when given, runs once the bytes are flushed beside the path and before the rename;
// when it answers false the temporary file is removed and the result is WriteFailed.
FileWriteResult ReplaceFileAtomically(const std::string& path, const void* data, std::size_t size,
                                      const std::function<bool()>& beforeRename = {});

// Whether a write may put new bytes at the path, and the permission bits they get: Ok with the
// mode of the file there, or with the mode the file-creation mask gives a new file when nothing is
// there; OpenFailed when the file there cannot be opened for writing (nothing is written to it).
FileWriteResult CheckReplaceable(const std::string& path, mode_t& mode);

// Renames unless something lies at the destination already: nothing there is ever replaced. False
// (errno set) when the rename was not made.
bool RenameNoReplace(const std::string& from, const std::string& to);
