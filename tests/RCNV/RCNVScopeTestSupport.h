// The conversion core with the shipped capability file, a current settings record and the
// shooting-condition scopes set as a test wants them, for the tests of the capability queries and
// the rejected-setting rules.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "CDebugLogMac.h"
#include "CapabilityClass.h"
#include "RAWSettingsClass.h"
#include "RCNVClass.h"
#include "RCNVLibraryFolder.h"
#include "RCNVSettingsClass.h"

namespace rcnvtest {

constexpr long kUnrestricted = std::numeric_limits<long>::max();

// The shooting-condition scopes of one slot; the defaults restrict nothing and allow OpticAcuity
// and the tele-converter.
struct Scopes {
    long dynamicRange = kUnrestricted;
    long wideDRange = kUnrestricted;
    long opticAcuity = 1;
    long cropMode = 0;
    long hdr = 0; // the level 0 to 4
    long digitalTeleConv = 1;
    float magnification = 1.0f;
};

// Sets the scopes of a slot (1 the first, 2 the second).
inline void SetScopes(RCNVClass& core, const Scopes& scopes, long which) {
    // The HDR level is derived from the first slot's dynamic ranges when it is set.
    if (scopes.hdr == 0) {
        core.SetHDRScope(0, which);
    } else {
        const long dynamicRange = core.GetDynamicRangeScope(1);
        const long wideDRange = core.GetWideDRangeScope(1);
        static constexpr long kRangeOfLevel[] = {0, 100, 400, 800, 100};
        core.SetDynamicRangeScope(kRangeOfLevel[scopes.hdr], 0, 1);
        core.SetWideDRangeScope(scopes.hdr == 4 ? 3 : 0, 1);
        core.SetHDRScope(RCNVClass::kHDRShot, which);
        core.SetDynamicRangeScope(dynamicRange, 0, 1);
        core.SetWideDRangeScope(wideDRange, 1);
        EXPECT_EQ(core.GetHDRScope(which), scopes.hdr);
    }
    core.SetDynamicRangeScope(scopes.dynamicRange, 0, which);
    core.SetWideDRangeScope(scopes.wideDRange, which);
    core.SetOpticAcuityScope(scopes.opticAcuity, which);
    core.SetCropModeScope(scopes.cropMode, which);
    core.SetDigitalTeleConvScope(scopes.digitalTeleConv, which);
    core.SetDigitalTeleConvMagnificationScope(scopes.magnification, which);
}

// A record as the camera gives it for a sent file of the simulated camera.
inline RCNV_RAWSettings SentRecord(const char* code = "PX10_0100") {
    RCNV_RAWSettings record;
    RAWSettingsClass::ClearRAWSettings(&record);
    std::strcpy(record.strSourceFilename, "P1010001.ORW");
    std::strcpy(record.strSourceFilePath, "/photos/P1010001.ORW");
    std::strcpy(record.strTetherRAWConditonCode, code);
    return record;
}

class CoreWithCapabilities : public ::testing::Test {
protected:
    LibraryFolder folder;
    RCNVClass* core = nullptr;
    RAWSettingsClass* store = nullptr;
    CapabilityClass* caps = nullptr;

    void SetUp() override {
        WriteCapabilities();
        RCNVClass::CreateInstance();
        core = RCNVClass::GetInstance();
        store = RAWSettingsClass::GetInstance();
        caps = CapabilityClass::GetInstance();
        ASSERT_EQ(RCNVSettingsClass::GetInstance()->ReadSettingsFile(), RCNV_OK);
        DEBUG_StartLog(nullptr, folder.logs.path.c_str());
        ASSERT_EQ(caps->ReadCapabilityFile(), RCNV_OK);
        SetScopes(*core, Scopes{}, 1);
        SetScopes(*core, Scopes{}, 2);
    }
    void TearDown() override {
        DEBUG_EndLog();
        RCNVClass::DeleteSingletons();
    }

    // The shipped capability file; a test may write a changed copy instead.
    virtual void WriteCapabilities() { folder.AddCapabilities(); }

    CapabilityClass::Capability Camera(const std::string& code) {
        CapabilityClass::Capability capability;
        EXPECT_EQ(caps->GetCapability(code, capability), RCNV_OK) << code;
        return capability;
    }

    RCNV_RAWSettings Current() {
        RCNV_RAWSettings record;
        EXPECT_EQ(store->GetRAWSettings(&record), RCNV_OK);
        return record;
    }

    bool Logged(const std::string& text) const {
        for (const std::string& message : folder.Messages())
            if (message.find(text) != std::string::npos)
                return true;
        return false;
    }
};

} // namespace rcnvtest
