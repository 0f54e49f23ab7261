// The one function through which the core's threads and stores report to the main window.
#pragma once

#include <cstdint>

using NotifyCode = uint32_t;

// Called on the reporting thread. Arguments a code does not use are 0; pointers and result codes
// travel in the same pointer-sized arguments.
using NotifyCallback = void (*)(NotifyCode code, void* userParam, intptr_t arg1, intptr_t arg2,
                                intptr_t arg3);

enum : NotifyCode {
    NOTIFY_FILES_CHANGED = 0x1000,
    NOTIFY_PROFILE_DELETE_FAILED = 0x1001,
    NOTIFY_FILE_ERROR = 0x1002,
    NOTIFY_ATTACHED_PROFILE_ERROR = 0x1003,
    NOTIFY_FOLDER_SEARCH_PROGRESS = 0x1004,
    NOTIFY_FOLDER_SEARCH_FINISHED = 0x1005,
    // A change a write refused went unwritten as another file was taken: arg1 is its file ID
    // (std::string*). Whether a pane still shows the change is the window's to judge.
    NOTIFY_REFUSED_CHANGE_DROPPED = 0x1006,
    // The file whose settings the store holds changed (it may hold none now); no arguments.
    NOTIFY_STORE_FILE_CHANGED = 0x1007,
    NOTIFY_RELOAD_THUMBNAILS = 0x1101,
    NOTIFY_THUMBNAILS_CHANGED = 0x1102,
    NOTIFY_FILE_UPDATED = 0x1103,
    NOTIFY_UPDATE_PROGRESS = 0x1104,
    NOTIFY_CAMERA_OPEN_FAILED = 0x2004,
    NOTIFY_CAMERA_INQUIRE_FAILED = 0x2005,
    NOTIFY_THUMBNAIL_CHANGED = 0x2006,
    NOTIFY_FOLDER_INVALID = 0x2007,
    NOTIFY_CAMERA_CONNECTED = 0x3001,
    NOTIFY_CAMERA_DISCONNECTED = 0x3002,
    NOTIFY_BATTERY_CHANGED = 0x3003,
    NOTIFY_PREFERENCES_CHANGED = 0x3004,
};
