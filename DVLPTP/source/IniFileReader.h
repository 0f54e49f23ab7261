// INI-style settings (section, key, value) in the library's property list, "DVLPTP.plist" beside the
// folder of the host application's executable. The root is a dictionary of sections, each a dictionary
// of keys and values. The file is read afresh on every call; names are matched exactly. Functions that
// write into a caller's buffer take its size.
#pragma once

#include <cstddef>

namespace dvlptp {

// The settings file of the running executable; false, with nothing written, when the path does not fit.
bool GetPlistFilePath(char* buffer, size_t size);
// The settings file for an executable at the given path: its folder's parent and "/DVLPTP.plist".
bool GetPlistFilePathFor(const char* executablePath, char* buffer, size_t size);

// True with the key's integer value when the file, the section and the key exist and the value is an
// integer, real (truncated), boolean or string (its leading decimal number); otherwise the default.
bool GetPrivateProfileInt(const char* section, const char* key, int* value, int defaultValue,
                          const char* path);

// The key's text (an integer's or real's in decimal), else the default; cut to the buffer and
// terminated.
void GetPrivateProfileString(const char* section, const char* key, char* buffer, size_t size,
                             const char* defaultValue, const char* path);

// Stores the value as a string under the key of an existing section of an existing file and replaces
// the file with an XML property list; false when the file or section is missing or the write fails, and
// the old file is then left as it was.
bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* path);

} // namespace dvlptp
