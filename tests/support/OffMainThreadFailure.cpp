// Linked into the application's test executables: a widget or menu entry called off the main
// thread fails the running test (its stack is in the test's output just above the failure).
#include <gtest/gtest.h>

#include "Peloria/Common/MainThreadCheck.h"

namespace {

void FailRunningTest(const char* where) {
    ADD_FAILURE() << where << " was called off the main thread (stack above)";
}

const bool gInstalled = [] {
    SetOffMainThreadReport(&FailRunningTest);
    return true;
}();

} // namespace
