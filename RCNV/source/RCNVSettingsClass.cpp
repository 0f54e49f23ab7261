#include "RCNVSettingsClass.h"

#include <atomic>
#include <charconv>

#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "CDebugLogMac.h"
#include "UtilForMac.h"

namespace pt = boost::property_tree;

namespace {

std::atomic<RCNVSettingsClass*> gSettings{nullptr};

// Looks the key up in the section "RCNV"; the field keeps its default unless the whole value reads
// as a number of the field's type.
template <typename T> bool ReadKey(const pt::ptree& tree, const char* key, T defaultValue, T& field) {
    field = defaultValue;
    boost::optional<const pt::ptree&> child = tree.get_child_optional(std::string("RCNV.") + key);
    if (!child)
        return false;
    const std::string& text = child->data();
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+' && last - first > 1 && first[1] != '-')
        ++first;
    T value{};
    auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc() && end == last && first != last)
        field = value;
    return true;
}

// Polling periods, time-outs and the history depth must be at least 1: a period of 0 would spin
// while holding the API lock, and an empty history could not drop its oldest entry.
bool ReadAtLeastOne(const pt::ptree& tree, const char* key, int64_t defaultValue, int64_t& field) {
    bool found = ReadKey<int64_t>(tree, key, defaultValue, field);
    if (field < 1) {
        DEBUG_LOG("%s-->,%s=%ld is out of range, %ld is used", "ReadSettingsFile", key,
                  static_cast<long>(field), 1L);
        field = 1;
    }
    return found;
}

} // namespace

void RCNVSettingsClass::CreateInstance() {
    if (gSettings.load() == nullptr)
        gSettings.store(new RCNVSettingsClass());
}

RCNVSettingsClass* RCNVSettingsClass::GetInstance() {
    return gSettings.load();
}

void RCNVSettingsClass::DeleteInstance() {
    delete gSettings.exchange(nullptr);
}

std::string RCNVSettingsClass::GetExecutePath() {
    std::string folder = UtilForMac::GetURL();
    DEBUG_LOG("%s-->,ResourceURL:%s", "GetExecutePath", folder.c_str());
    std::string path = SettingsPathIn(folder);
    DEBUG_LOG("%s-->,ResourcePath:%s", "GetExecutePath", path.c_str());
    return path;
}

std::string RCNVSettingsClass::SettingsPathIn(const std::string& resourcesFolder) {
    // Without a resources folder there is no settings file, not one at the file system's root.
    return resourcesFolder.empty() ? std::string() : resourcesFolder + "/" + kFileName;
}

bool RCNVSettingsClass::SetRAWSettingsHistoryNum(const pt::ptree& tree) {
    return ReadAtLeastOne(tree, "MAX_RESTORE", kDefaultHistoryNum, m_historyNum);
}

bool RCNVSettingsClass::SetTraceMode(const pt::ptree& tree) {
    return ReadKey<int32_t>(tree, "RCNV_TRACE", kDefaultTraceMode, m_traceMode);
}

bool RCNVSettingsClass::SetDebugMode(const pt::ptree& tree) {
    return ReadKey<int32_t>(tree, "RCNV_DEBUG", kDefaultDebugMode, m_debugMode);
}

bool RCNVSettingsClass::SetConvertPollingCycle(const pt::ptree& tree) {
    return ReadAtLeastOne(tree, "CONVERT_POLLING", kDefaultConvertPollingCycle, m_convertPollingCycle);
}

bool RCNVSettingsClass::SetConvertTimeout(const pt::ptree& tree) {
    return ReadAtLeastOne(tree, "CONVERT_TIMEOUT", kDefaultConvertTimeout, m_convertTimeout);
}

bool RCNVSettingsClass::SetPreviewPollingCycle(const pt::ptree& tree) {
    return ReadAtLeastOne(tree, "PREVIEW_POLLING", kDefaultPreviewPollingCycle, m_previewPollingCycle);
}

bool RCNVSettingsClass::SetPreviewTimeout(const pt::ptree& tree) {
    return ReadAtLeastOne(tree, "PREVIEW_TIMEOUT", kDefaultPreviewTimeout, m_previewTimeout);
}

RCNVResultCode RCNVSettingsClass::ReadSettingsFile() {
    try {
        std::string path = GetExecutePath();
        if (path.empty())
            return RCNV_OK;
        pt::ptree tree;
        pt::ini_parser::read_ini(path, tree);
        SetRAWSettingsHistoryNum(tree);
        SetTraceMode(tree);
        SetDebugMode(tree);
        SetConvertPollingCycle(tree);
        SetConvertTimeout(tree);
        SetPreviewPollingCycle(tree);
        SetPreviewTimeout(tree);
        return RCNV_OK;
    } catch (const pt::ini_parser_error& error) {
        DEBUG_LOG("%s-->,Boost ini_parser_error exceptions:%s", "ReadSettingsFile", error.what());
        return RCNV_OK;
    } catch (const pt::ptree_error& error) {
        DEBUG_LOG("%s-->,Boost ptree_error exceptions:%s", "ReadSettingsFile", error.what());
        return RCNV_ERR_SETTINGFILES;
    } catch (...) {
        DEBUG_LOG("%s-->,Unknown error", "ReadSettingsFile");
        return RCNV_ERR_SETTINGFILES;
    }
}
