// Reading a whole file into memory with an upper bound on its size.
#pragma once

#include <cstddef>
#include <string>

enum class FileContentsResult { Ok, OpenFailed, TooLarge, ReadFailed };

// Reads the file at path into contents. A file larger than maxSize is not read.
FileContentsResult ReadFileContents(const std::string& path, std::size_t maxSize, std::string& contents);
