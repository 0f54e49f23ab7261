// The base of the window tests over the real core: the offscreen application and the texts, then
// the core over a temporary library folder.
#pragma once

#include "Common/Localizer.h"
#include "MainControllerTestSupport.h"
#include "WindowTestSupport.h"

namespace apptest {

class WindowControllerTest : public maincontrollertest::ControllerTest {
protected:
    static void SetUpTestSuite() {
        OffscreenApp();
        Localizer::Install();
    }
    void SetUp() override {
        OffscreenApp();
        ControllerTest::SetUp();
    }
};

} // namespace apptest
