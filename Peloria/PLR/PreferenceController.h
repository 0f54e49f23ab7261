// The preference store: the configuration and the window layout, kept in "configsettings.plist"
// and "layoutsettings.plist" in the product's support folder, and the flag that tells whether the
// previous run ended normally.
//
// The two records live as long as the store, so users may keep the pointers. Loads, saves and the
// whole-record setters of one file are serialised by that file's lock; fields are read and written
// in place (they are atomic or copied under their own lock), so a reader may see a mix of old and
// new values while a load runs, but never half of one value.
#pragma once

#include "CriticalSection.h"
#include "NotifyCallback.h"
#include "PreferenceConfig.h"
#include "PreferenceLayout.h"

#include <atomic>
#include <cstdint>
#include <string>

// Whether the previous run ended without clearing its running mark; one per process.
struct PreviousRunFlag {
    bool m_previousCrashed = false;
};

class PreferenceController {
public:
    PreferenceController();
    ~PreferenceController();
    PreferenceController(const PreferenceController&) = delete;
    PreferenceController& operator=(const PreferenceController&) = delete;

    // Fills the configuration from its file; creates the product folder and the file (from the
    // record's current values) when missing. Always 0.
    int loadConfig();
    // Writes the configuration with "ApplicationRunning" = 1, then reports
    // NOTIFY_PREFERENCES_CHANGED on the calling thread. A failed write keeps the old file.
    void saveConfig();
    // Copies the stored fields of source; its "ActiveFilePath" goes to the remembered-image store.
    int setConfig(const PreferenceConfig& source);

    // Fills the layout from its file; writes the file first when missing and the folder exists.
    int loadLayout();
    void saveLayout();
    int setLayout(const PreferenceLayout& source);

    // A null callback turns the notification off.
    void setCallback(NotifyCallback callback, void* userParam);

    // Sets "SplitThumbnailHeight" from the window height once it is known (while it is -1).
    void adjustSplitThumbnailHeight(int64_t reservedHeight);

    // The first call reads and marks the configuration file; later calls return the same object.
    PreviousRunFlag* checkPreviousCrashed();
    static bool isPreviousCrashed(const PreviousRunFlag* flag);
    // Marks the normal end of the run in the configuration file and drops the flag object.
    void clearApplicationRunning();

    static std::string ConfigFilePath();
    static std::string LayoutFilePath();

    PreferenceConfig* const m_preferenceConfig;
    PreferenceLayout* const m_preferenceLayout;
    CriticalSection m_ConfigCriticalSection;
    CriticalSection m_LayoutCriticalSection;
    std::atomic<NotifyCallback> m_callback{nullptr};
    std::atomic<void*> m_userParam{nullptr};
};
