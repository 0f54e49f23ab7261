// A capability model read from a test resources folder, with the debug log on.
#pragma once

#include "CDebugLogMac.h"
#include "CapabilityClass.h"
#include "RCNVScramble.h"
#include "RCNVSettingsClass.h"
#include "RCNVTestSupport.h"

#include <gtest/gtest.h>

namespace rcnvtest {

using Capability = CapabilityClass::Capability;
using ValueList = CapabilityClass::ValueList;

// A capability document with the given Compatibility elements and PropertyGroups content.
inline std::string CapsDocument(const std::string& compatibilitys, const std::string& propertyGroups) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ConversionCaps>\n<Compatibilitys>" + compatibilitys +
           "</Compatibilitys>\n<PropertyGroups>" + propertyGroups + "</PropertyGroups>\n</ConversionCaps>\n";
}

inline std::string Compat(const std::string& device, const std::string& configuration) {
    return "<Compatibility Device=\"" + device + "\">" + configuration + "</Compatibility>";
}

inline std::string Group(const std::string& configuration, const std::string& body) {
    return "<PropertyGroup Config=\"" + configuration + "\">" + body + "</PropertyGroup>";
}

// A document with one camera "CAM_0100" using configuration "C" with the given elements.
inline std::string OneCamera(const std::string& body) {
    return CapsDocument(Compat("CAM_0100", "C"), Group("C", body));
}

class CapabilityFixture : public ::testing::Test {
protected:
    TempDir resources;
    TempDir logs;
    ResourcesOverride override{resources.path};

    void SetUp() override {
        WriteText(resources.path / "rcnv_settings.ini", "[RCNV]\nRCNV_TRACE=1\n");
        RCNVSettingsClass::CreateInstance();
        ASSERT_EQ(RCNVSettingsClass::GetInstance()->ReadSettingsFile(), RCNV_OK);
        DEBUG_StartLog(nullptr, logs.path.c_str());
        CapabilityClass::CreateInstance();
    }
    void TearDown() override {
        CapabilityClass::DeleteInstance();
        DEBUG_EndLog();
        RCNVSettingsClass::DeleteInstance();
    }

    CapabilityClass& Caps() { return *CapabilityClass::GetInstance(); }
    // An empty model, as before the first read.
    void FreshModel() {
        CapabilityClass::DeleteInstance();
        CapabilityClass::CreateInstance();
    }
    std::string Log() const { return ReadText(logs.path / "RCNVAPILog.txt"); }
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }

    fs::path XmlPath() const { return resources.path / "ConversionCaps.XML"; }
    fs::path DatPath() const { return resources.path / "RCNV.DAT"; }
    void WriteXml(const std::string& text) { WriteText(XmlPath(), text); }
    void WriteDat(const std::string& text) {
        WriteBytes(DatPath(), RCNVScramble::Scramble(text, 0x0123456789ABCDEFULL, 1700000000));
    }

    RCNVResultCode Read() { return Caps().ReadCapabilityFile(); }

    // Reads a one-camera document and returns the camera's record.
    Capability ReadOne(const std::string& body) {
        WriteXml(OneCamera(body));
        EXPECT_EQ(Read(), RCNV_OK) << body;
        Capability record;
        EXPECT_EQ(Caps().GetCapability("CAM_0100", record), RCNV_OK);
        return record;
    }
};

} // namespace rcnvtest
