// Shared helpers of the profile tests: the library's singletons without RCNV_Init, with a camera
// identity of the test's choosing and the debug log on; records compared field by field.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "CDebugLogMac.h"
#include "RAWSettingsClass.h"
#include "ImageTestSupport.h"
#include "RCNVClass.h"
#include "RCNVSettingsClass.h"
#include "RCNVTestSupport.h"

namespace profiletest {

namespace fs = std::filesystem;
using imagetest::FileSizeLimit;
using imagetest::FolderEntries;

// The fields in which two records differ, by name; empty when they are the same.
inline std::string Differences(const RCNV_RAWSettings& actual, const RCNV_RAWSettings& expected) {
    std::ostringstream text;
    const auto* a = reinterpret_cast<const char*>(&actual);
    const auto* e = reinterpret_cast<const char*>(&expected);
    for (std::size_t i = 0; i < kRAWSettingsFieldCount; ++i) {
        const RAWSettingsField& field = kRAWSettingsFields[i];
        if (field.textWidth != 0) {
            const std::string got(a + field.offset, strnlen(a + field.offset, field.textWidth));
            const std::string want(e + field.offset, strnlen(e + field.offset, field.textWidth));
            if (got != want)
                text << field.name << " is \"" << got << "\", expected \"" << want << "\"; ";
            continue;
        }
        long got = 0, want = 0;
        std::memcpy(&got, a + field.offset, sizeof got);
        std::memcpy(&want, e + field.offset, sizeof want);
        if (got != want)
            text << field.name << " is " << got << ", expected " << want << "; ";
    }
    return text.str();
}

inline RCNV_RAWSettings Defaults() {
    RCNV_RAWSettings record;
    RAWSettingsClass::ClearRAWSettings(&record);
    return record;
}

template <size_t Width> void SetText(char (&field)[Width], const std::string& text) {
    std::memset(field, 0, Width);
    std::memcpy(field, text.data(), std::min(text.size(), Width - 1));
}

// The defaults as the camera gives them for an image: with its condition code, IOP code and
// structure version, which a profile made over the current settings carries.
inline RCNV_RAWSettings ImageRecord() {
    RCNV_RAWSettings record = Defaults();
    SetText(record.strTetherRAWConditonCode, "PX10_0100");
    SetText(record.strIOPCode, "PX10IOP");
    record.lStructVer = 256;
    return record;
}

// What may lie at a profile's path and cannot be read, each made from a whole profile's text.
struct UnreadableProfile {
    const char* what;
    std::function<void()> make;
};
inline std::vector<UnreadableProfile> UnreadableProfiles(const std::string& whole, const fs::path& profile) {
    std::string wrongType = whole;
    const std::string::size_type editable = whole.find("<Editable>");
    EXPECT_NE(editable, std::string::npos);
    if (editable != std::string::npos)
        wrongType.replace(editable, std::string("<Editable>").size(), "<Editable>banana");
    return {
        {"cut short", [=] { rcnvtest::WriteText(profile, whole.substr(0, whole.size() - 10)); }},
        {"empty", [=] { rcnvtest::WriteText(profile, ""); }},
        {"of a wrong type", [=] { rcnvtest::WriteText(profile, wrongType); }},
        {"over the size cap",
         [=] {
             rcnvtest::WriteText(profile, whole + std::string(RAWSettingsClass::kMaxProfileFileSize, ' '));
         }},
        {"a folder", [=] { fs::create_directory(profile); }},
        {"a dangling link", [=] { fs::create_symlink(profile.parent_path() / "gone.VQ2", profile); }},
    };
}

// The conversion core and its singletons as RCNV_Init creates them, without the camera SDK; the
// camera identity is set as if the simulated camera were open.
class ProfileTest : public ::testing::Test {
protected:
    rcnvtest::TempDir resources;
    rcnvtest::TempDir logs;
    rcnvtest::TempDir files;
    rcnvtest::ResourcesOverride override{resources.path};
    RCNVClass* core = nullptr;
    RAWSettingsClass* store = nullptr;

    void SetUp() override {
        rcnvtest::WriteText(resources.path / "rcnv_settings.ini", "[RCNV]\nRCNV_TRACE=1\n");
        RCNVClass::CreateInstance();
        core = RCNVClass::GetInstance();
        store = RAWSettingsClass::GetInstance();
        ASSERT_EQ(RCNVSettingsClass::GetInstance()->ReadSettingsFile(), RCNV_OK);
        DEBUG_StartLog(nullptr, logs.path.c_str());
        SetDevice("PX10");
        core->SetCurrentSerialNo("SIM10A000123");
        core->SetCurrentTetherRawCompatibilityCode("PX10_0100");
    }
    void TearDown() override {
        DEBUG_EndLog();
        RCNVClass::DeleteSingletons();
    }

    void SetDevice(const std::string& name) { core->SetCurrentDeviceName(name.c_str()); }

    std::vector<std::string> Log() const { return rcnvtest::LogMessages(logs.path / "RCNVAPILog.txt"); }
    bool Logged(const std::string& message) const {
        for (const std::string& line : Log())
            if (line == message)
                return true;
        return false;
    }
    bool LoggedPart(const std::string& text) const {
        for (const std::string& line : Log())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
};

} // namespace profiletest
