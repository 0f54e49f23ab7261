// libFuzzer entry of one network-discovery text parser, chosen when compiling. The input is the bytes
// received.
#include <cstdint>
#include <cstdlib>

#include "SocketWrapper.h"

using namespace dvlptp;

namespace {

// Calls abort rather than assert, so that a broken rule still stops the fuzzer in a build with
// NDEBUG.
void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#if defined(DVLPTP_FUZZ_DiscoveryDatagram)
    const DiscoveryDatagram d = ParseDiscoveryDatagram(data, size);
    if (d.cameraIP) {
        // A camera IP comes only with a text, and its length stays below kCameraIPSize, which
        // leaves room for a terminator.
        Check(d.cameraIP->size() < kCameraIPSize && d.cameraText.has_value());
    }
#elif defined(DVLPTP_FUZZ_NotifyAnswer)
    const NotifyAnswer a = ParseNotifyAnswer(data, size);
    // The line is cut from the input, so it can't be longer.
    Check(a.line.size() <= size);
    (void)IsNotifyAnswerOK(a);
#elif defined(DVLPTP_FUZZ_RegistrationMessage)
    const RegistrationMessage m = ParseRegistrationMessage(data, size);
    if (m.model) {
        Check(m.model->size() <= kCameraNameMaxBytes);
    }
#else
#error "no parser chosen"
#endif
    return 0;
}
