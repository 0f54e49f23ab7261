// Start-up and shutdown of the conversion core.
#include <cstring>

#include "CAMKITClass.h"
#include "CDebugLogMac.h"
#include "CapabilityClass.h"
#include "ImageClass.h"
#include "RAWSettingsClass.h"
#include "RCNVClass.h"
#include "RCNVSettingsClass.h"
#include "RCNVUnknownError.h"

namespace {

// A text field of the caller's record, at most its width less the terminator's byte.
std::string FieldText(const char* field, size_t width) {
    return std::string(field, strnlen(field, width - 1));
}

// Into a field of a record handed out: cut to fit, terminated, the rest zero.
void PutFieldText(char* field, size_t width, const std::string& text) {
    memset(field, 0, width);
    // With a width of 8, a text of 5 characters is copied whole and one of 8 is cut to 7. The
    // terminator comes from the zero fill, so the last byte must never be copied over.
    memcpy(field, text.data(), text.size() < width ? text.size() : width - 1);
}

} // namespace

// The instance of RCNVClass itself goes last, after the singletons its methods call on. Nothing
// that uses the instance may follow that line.
void RCNVClass::DeleteSingletons() {
    CapabilityClass::DeleteInstance();
    ImageClass::DeleteInstance();
    RAWSettingsClass::DeleteInstance();
    RCNVSettingsClass::DeleteInstance();
    CAMKITClass::DeleteInstance();
    DeleteInstance();
}

// Start-up runs in a fixed order: load the library, initialise it, clear the settings, read the
// capabilities. The first failure ends it, and what earlier steps did is not undone here.
RCNVResultCode RCNVClass::Init() {
    return CatchUnknownError("Init", [&] {
        // Lowered first, so a repeated Init that fails does not leave the flag of an earlier
        // success standing.
        m_initialized.store(false);
        CAMKITClass& camkit = RequireInstance(CAMKITClass::GetInstance());
        if (!camkit.LoadCAMKIT()) {
            DEBUG_LOG("%s-->CAMKITClass::LoadCAMKIT error", "Init");
            return RCNV_ERR_LOADLIB_FAIL;
        }
        // Needs the handle that LoadCAMKIT obtained, so it cannot come earlier.
        RCNVResultCode result = camkit.Init(camkit.GetLibHandle());
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->CAMKITClass::Init error, result=%08lXh", "Init", result);
            return result;
        }
        result = ClearAllRAWSettings();
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,RCNVClass::ClearAllRAWSettings error, result=%08lXh", "Init", result);
            return result;
        }
        result = RequireInstance(CapabilityClass::GetInstance()).ReadCapabilityFile();
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->CapabilityClass::ReadCapabilityFile error, result=%08lXh", "Init", result);
            return result;
        }
        // Raised only after every step has succeeded.
        m_initialized.store(true);
        return RCNV_OK;
    });
}

// If the SDK refuses to shut down, the library stays loaded and the flag stays as it was, so Exit
// can be called again.
RCNVResultCode RCNVClass::Exit() {
    return CatchUnknownError("Exit", [&] {
        CAMKITClass& camkit = RequireInstance(CAMKITClass::GetInstance());
        RCNVResultCode result = camkit.Exit();
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->CAMKITClass::Exit error, result=%08lXh", "Exit", result);
            return result;
        }
        // Only after Exit, which still needs the library's code.
        camkit.UnLoadCAMKIT();
        m_initialized.store(false);
        return RCNV_OK;
    });
}

// Keeps the texts as strings, independent of the caller's record.
void RCNVClass::InitialInitSetting(RCNV_LibrarySettings settings) {
    m_logFolderPath = FieldText(settings.strLogFolderPath, sizeof settings.strLogFolderPath);
    m_secondFolderPath = FieldText(settings.strSecondFolderPath, sizeof settings.strSecondFolderPath);
    m_softwareName = FieldText(settings.strSoftwareName, sizeof settings.strSoftwareName);
}

// The reverse of InitialInitSetting; PutFieldText writes each field to its full width, so none of
// these bytes is left undefined.
RCNV_LibrarySettings RCNVClass::GetInitialInitSetting() const {
    RCNV_LibrarySettings settings;
    PutFieldText(settings.strLogFolderPath, sizeof settings.strLogFolderPath, m_logFolderPath);
    PutFieldText(settings.strSecondFolderPath, sizeof settings.strSecondFolderPath, m_secondFolderPath);
    PutFieldText(settings.strSoftwareName, sizeof settings.strSoftwareName, m_softwareName);
    return settings;
}
