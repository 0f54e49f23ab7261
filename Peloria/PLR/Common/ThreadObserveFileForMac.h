// The one-shot folder listing that fills the file registry from a folder's entries by their
// names alone, without inspecting the files.
#pragma once

#include <string>

class FileController;

class ThreadObserveFileForMac {
public:
    // Clears the registry, then registers every entry of the folder (a leading "~" is the home
    // folder) that is not a folder and whose name has an image extension. Nothing when the path is
    // not an existing folder or cannot be listed.
    static void imageFileFind(FileController& registry, const char* folderPath);
};
