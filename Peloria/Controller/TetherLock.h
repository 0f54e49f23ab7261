// The single-instance lock that every running copy shares: the empty file
// "<root>/ORVANTIS/lock/OVTether.lock" locked with lockf without waiting. The folders and the file
// are made world-writable so that copies run by other users can take the lock in turn.
#pragma once

#include <string>

inline constexpr const char* kTetherLockRoot = "/tmp";

// Appends "/" unless the path already ends with one, then the name.
std::string AppendPathComponent(const std::string& path, const std::string& name);

// Opens the folder (created with its intermediates when missing) without following a link and
// gives it the mode when it is ours. The descriptor of the folder, or -1 when it is a link, not a
// folder, or cannot be made.
int MakeLockFolder(const std::string& path, unsigned mode);

// Takes the lock; the descriptor of the lock file, or -1 when it cannot be opened safely or another
// process holds the lock.
int AcquireTetherLock(const std::string& root = kTetherLockRoot);

// Releases the lock; the descriptor stays open.
void ReleaseTetherLock(int descriptor);
