// The library's singletons in tests that create the conversion core without RCNV_Init.
#pragma once

#include <gtest/gtest.h>

#include "RCNVClass.h"

namespace rcnvtest {

// What RCNV_Exit deletes, without ending the camera SDK or the log.
inline void DeleteLibrarySingletons() {
    RCNVClass::DeleteSingletons();
}

// Every settings-state export answers the code.
inline void ExpectSettingsExportsAnswer(RCNVResultCode code) {
    RCNV_RAWSettings record;
    long total = 0, current = 0;
    EXPECT_EQ(RCNV_ClearRAWSettings(), code);
    EXPECT_EQ(RCNV_GetRAWSettings(&record), code);
    EXPECT_EQ(RCNV_SaveRAWSettings(), code);
    EXPECT_EQ(RCNV_LoadRAWSettings(), code);
    EXPECT_EQ(RCNV_RestoreHistory(0), code);
    EXPECT_EQ(RCNV_GetHistoryNum(&total, &current), code);
    EXPECT_EQ(RCNV_PushHistory(), code);
}

} // namespace rcnvtest
