// The two platform services the library needs: its resources folder and the user's Trash.
#pragma once

#include <string>

class UtilForMac {
public:
    // The folder of the application's resources; empty when none can be found.
    static std::string GetURL();
    // Moves the file or folder to the user's Trash; false when it stays where it was.
    static bool MoveTrash(const char* path);
};
