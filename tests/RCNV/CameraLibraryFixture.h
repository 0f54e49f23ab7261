// The library as the application starts it, with the simulated camera (CameraLibrarySession.h), and
// the settings store behind its interface.
#pragma once

#include "../CameraSim/CameraSimTestSupport.h"
#include "CameraLibrarySession.h"
#include "RAWSettingsClass.h"

namespace rcnvtest {

class CameraLibrary : public CameraLibraryBase {
protected:
    // The settings store and its current record.
    static RAWSettingsClass& Store() { return *RAWSettingsClass::GetInstance(); }
    static void SetCurrent(const RCNV_RAWSettings& record) {
        ASSERT_EQ(Store().SetRAWSettings(record), RCNV_OK);
    }
};

} // namespace rcnvtest
