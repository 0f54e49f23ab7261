// The library's tuning values from "rcnv_settings.ini" in the resources folder.
#pragma once

#include <cstdint>
#include <string>

#include <boost/property_tree/ptree_fwd.hpp>

#include "RCNV.h"

class RCNVSettingsClass {
public:
    static void CreateInstance();
    static RCNVSettingsClass* GetInstance();
    static void DeleteInstance();

    // Fills the fields from the file. A missing or malformed file keeps the values as they are and
    // answers 0; other property-tree errors answer RCNV_ERR_SETTINGFILES.
    RCNVResultCode ReadSettingsFile();
    // The settings file in the resources folder; empty when there is no resources folder.
    std::string GetExecutePath();
    static std::string SettingsPathIn(const std::string& resourcesFolder);

    // Each setter returns whether its key was found; a value that does not read completely as a
    // whole number of the field's width leaves the default.
    bool SetRAWSettingsHistoryNum(const boost::property_tree::ptree& tree);
    bool SetTraceMode(const boost::property_tree::ptree& tree);
    bool SetDebugMode(const boost::property_tree::ptree& tree);
    bool SetConvertPollingCycle(const boost::property_tree::ptree& tree);
    bool SetConvertTimeout(const boost::property_tree::ptree& tree);
    bool SetPreviewPollingCycle(const boost::property_tree::ptree& tree);
    bool SetPreviewTimeout(const boost::property_tree::ptree& tree);

    int64_t GetRAWSettingsHistoryNum() const { return m_historyNum; }
    int32_t GetTraceMode() const { return m_traceMode; }
    int32_t GetDebugMode() const { return m_debugMode; }
    int64_t GetConvertPollingCycle() const { return m_convertPollingCycle; }
    int64_t GetConvertTimeout() const { return m_convertTimeout; }
    int64_t GetPreviewPollingCycle() const { return m_previewPollingCycle; }
    int64_t GetPreviewTimeout() const { return m_previewTimeout; }

    static constexpr const char* kFileName = "rcnv_settings.ini";
    static constexpr int64_t kDefaultHistoryNum = 100;
    static constexpr int32_t kDefaultTraceMode = 0;
    static constexpr int32_t kDefaultDebugMode = 0;
    static constexpr int64_t kDefaultConvertPollingCycle = 100;
    static constexpr int64_t kDefaultConvertTimeout = 60000;
    static constexpr int64_t kDefaultPreviewPollingCycle = 50;
    static constexpr int64_t kDefaultPreviewTimeout = 10000;

private:
    RCNVSettingsClass() = default;

    int64_t m_historyNum = kDefaultHistoryNum;
    int32_t m_traceMode = kDefaultTraceMode;
    int32_t m_debugMode = kDefaultDebugMode;
    int64_t m_convertPollingCycle = kDefaultConvertPollingCycle;
    int64_t m_convertTimeout = kDefaultConvertTimeout;
    int64_t m_previewPollingCycle = kDefaultPreviewPollingCycle;
    int64_t m_previewTimeout = kDefaultPreviewTimeout;
};
