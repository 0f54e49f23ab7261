// The display form of a folder path: the names of the volume and of each folder, joined by " > ".
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The display components of an existing path; nothing when the path does not exist.
using DisplayComponentsLookup =
    std::function<std::optional<std::vector<std::string>>(const std::string& path)>;

// GIO's view of a path: inside a mounted volume other than the root file system, the mount's name
// followed by the display names of the folders below its mount point; elsewhere the display names
// of the folders below "/".
std::optional<std::vector<std::string>> GioDisplayComponents(const std::string& path);

// True for a removable-media root, whose sub-folders are mount points of volumes:
// "/media/<user>" and "/run/media/<user>".
bool IsRemovableMediaRoot(const std::string& path);

// The components of a path that may not exist: for a missing path, walks up collecting the raw
// folder names until an existing parent gives its components; a folder directly under a
// removable-media root stops the walk, so an unmounted volume shows as its raw names.
std::vector<std::string> DisplayPathComponents(const std::string& path,
                                               const DisplayComponentsLookup& lookup);

std::string JoinDisplayComponents(const std::vector<std::string>& components);
