/*
 * Creates and deletes the single conversion core, brackets calls with its lock and log lines, and
 * holds two slots of shooting-condition scopes. CreateInstance must run first, because the
 * constructor makes the critical section that API_Start enters and API_End leaves; those two are
 * called as a pair. SetShootCondScopes carries a file's shooting condition into one slot, deriving
 * the dynamic range and HDR level on the way. The text and path helpers at the end use no instance
 * state.
 */
#include "RCNVClass.h"

#include <algorithm>
#include <cstdarg>
#include <limits>
#include <stdexcept>

#include "CAMKITClass.h"
#include "CDebugLogMac.h"
#include "CapabilityClass.h"
#include "ImageClass.h"
#include "CToolCriticalSectionForMac.h"
#include "CToolString.h"
#include "RAWSettingsClass.h"
#include "RCNVSettingsClass.h"

namespace {

// Created and deleted only while no other call is in flight; read by every export.
std::atomic<RCNVClass*> gRCNVClass{nullptr};

} // namespace

void RCNVClass::CreateInstance() {
    if (gRCNVClass.load() == nullptr)
        gRCNVClass.store(new RCNVClass());
}

RCNVClass* RCNVClass::GetInstance() {
    return gRCNVClass.load();
}

void RCNVClass::DeleteInstance() {
    // The pointer is cleared before the destructor runs, so GetInstance already answers null
    // during deletion and a repeated call deletes nothing.
    delete gRCNVClass.exchange(nullptr);
}

// The library's other singletons come first, in the order RCNV_Exit deletes them; each is left
// alone when it already exists.
RCNVClass::RCNVClass() : m_scope{Unrestricted(), Unrestricted()} {
    CapabilityClass::CreateInstance();
    ImageClass::CreateInstance();
    RAWSettingsClass::CreateInstance();
    RCNVSettingsClass::CreateInstance();
    CAMKITClass::CreateInstance();
    m_criticalSection = std::make_unique<CToolCriticalSectionForMac>();
}

RCNVClass::~RCNVClass() = default;

namespace {

// Frame lines go to the log only while the trace switch asks for them.
void WriteFrameLine(const char* format, va_list arguments) {
    if (DEBUG_CheckLog())
        DEBUG_LOG_API_TIMESTAMP(format, arguments);
}

} // namespace

void RCNVClass::API_Start(const char* format, ...) {
    // Locking before the entry line, and unlocking after the exit line in API_End, keeps another
    // thread's locked call from writing between them.
    m_criticalSection->EnterCriticalSection();
    va_list arguments;
    va_start(arguments, format);
    WriteFrameLine(format, arguments);
    va_end(arguments);
}

void RCNVClass::API_End(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    WriteFrameLine(format, arguments);
    va_end(arguments);
    m_criticalSection->LeaveCriticalSection();
}

void RCNVClass::API_Start_No_Use_CriticalSection(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    WriteFrameLine(format, arguments);
    va_end(arguments);
}

void RCNVClass::API_End_No_Use_CriticalSection(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    WriteFrameLine(format, arguments);
    va_end(arguments);
}

bool RCNVClass::EnterSection() {
    return m_criticalSection->EnterCriticalSection();
}

bool RCNVClass::LeaveSection() {
    return m_criticalSection->LeaveCriticalSection();
}

void RCNVClass::SetRawDevelopingStatus(int32_t status) {
    if (status == kRawDeveloping || status == kRawIdle)
        m_rawDevelopingStatus.store(status);
}

RCNVClass::ShootingConditionScope RCNVClass::Unrestricted() {
    // As a float this rounds up to 2^63, so the magnification must not be cast back to long.
    constexpr long kAll = std::numeric_limits<long>::max();
    return {kAll, kAll, kAll, kAll, 0, kAll, static_cast<float>(kAll)};
}

void RCNVClass::SetUnrestrictedScope() {
    m_scope[0] = Unrestricted();
}

// Wide dynamic range 1 or 2 overrides the value: 100 with 2 gives 400, while 100 with 3 stays 100.
long RCNVClass::ScopedDynamicRange(long value, long wideDynamicRange) {
    if (wideDynamicRange == 1)
        return 200;
    if (wideDynamicRange == 2)
        return 400;
    return value;
}

void RCNVClass::SetDynamicRangeScope(long value, long wideDynamicRange, long which) {
    Slot(which).dynamicRange = ScopedDynamicRange(value, wideDynamicRange);
}

long RCNVClass::HDRLevel(long hdrShot, long wideDRange, long dynamicRange) {
    if (hdrShot != kHDRShot)
        return 0;
    // Tested before the dynamic range, so 3 gives level 4 even at 400 or 800.
    if (wideDRange == 3)
        return 4;
    if (dynamicRange == 400)
        return 2;
    if (dynamicRange == 800)
        return 3;
    return 1;
}

void RCNVClass::SetHDRScope(long hdrShot, long which) {
    // The level follows the first slot, whichever slot receives it.
    const ShootingConditionScope& first = m_scope[0];
    Slot(which).hdr = HDRLevel(hdrShot, first.wideDRange, first.dynamicRange);
}

void RCNVClass::SetShootCondScopes(const ImageClass::Exif_ShootCond& condition, long which) {
    // Both range scopes must be stored before SetHDRScope, which reads them back from the first
    // slot. For slot 1, an HDR shot with range 100 and wide range 2 stores 400 and then gets level
    // 2; an earlier HDR step would use the previous file's values.
    SetDynamicRangeScope(condition.lShotDynamicRange, condition.lShotWideDRange, which);
    SetWideDRangeScope(condition.lShotWideDRange, which);
    SetOpticAcuityScope(condition.lShotOpticAcuity, which);
    SetCropModeScope(condition.lShotCropMode, which);
    SetHDRScope(condition.lHDR, which);
    SetDigitalTeleConvScope(condition.lShotDigitalTeleConv, which);
    SetDigitalTeleConvMagnificationScope(condition.fShotDigitalTeleConvMagnification, which);
}

void RCNVClass::StrCopy(char* destination, uint32_t capacity, const char* source) {
    CToolString().StrCopy(destination, capacity, source);
}

void RCNVClass::WStrCopy(char* destination, uint32_t capacity, const char* source) {
    CToolString().StrCopy(destination, capacity, source);
}

void RCNVClass::AppendStr(char* destination, uint32_t capacity, const char* source) {
    CToolString().AppendStr(destination, capacity, source);
}

int RCNVClass::StrCmp(const char* first, const char* second) {
    return CToolString().StrCmp(first, second);
}

void RCNVClass::SplitFilePath(const std::string& path, std::string& folder, std::string& name) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder = path;
        name = path;
        return;
    }
    // The folder loses its slash, so "/b.jpg" gives an empty folder. It must not be the same
    // string as path, which is read again for the name.
    folder = path.substr(0, slash);
    name = path.substr(slash + 1);
}

std::string RCNVClass::GetFileExtension(const std::string& path) {
    size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        throw std::out_of_range("the path has no extension: " + path);
    std::string extension = path.substr(dot);
    // Only ASCII letters change, whatever the locale: "A.JPG" yields ".jpg", dot included.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return extension;
}
