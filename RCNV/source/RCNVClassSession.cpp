// The camera session of the conversion core: finding and opening a camera in RAW-conversion mode,
// closing it, describing it, its batteries, and the status the application polls without the lock.
#include <algorithm>
#include <cstring>
#include <string>

#include "CAMKITClass.h"
#include "CDebugLogMac.h"
#include "CapabilityClass.h"
#include "ImageClass.h"
#include "RAWSettingsClass.h"
#include "RCNVClass.h"
#include "RCNVUnknownError.h"

namespace {

constexpr long kInterfaceUSB = 1;
// The version suffix of a condition code that a camera does not report itself.
constexpr const char* kDefaultCodeSuffix = "_0100";
constexpr const char* kAPIVersion = "1.10";
constexpr long kPreviewType = 1;
constexpr long kCustomSettingSupported = 1;
constexpr long kCustomSettingUnsupported = 2;

CAMKITClass& Camkit() {
    return RequireInstance(CAMKITClass::GetInstance());
}

CapabilityClass& Capabilities() {
    return RequireInstance(CapabilityClass::GetInstance());
}

// An SDK text buffer read as a text: never past its end, even when the SDK left it unterminated.
template <std::size_t N> std::string SdkText(const char (&buffer)[N]) {
    // The length search stops at N, so a buffer of 4 characters without a terminator yields those
    // 4 characters.
    return std::string(buffer, strnlen(buffer, N));
}

std::string RemoveBlanks(std::string text) {
    // Remove shifts the kept characters forward and erase cuts the leftover tail; without the
    // erase the length would not shrink. Only the blank character goes, tabs stay.
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

// "<model>_0100" without blanks: the code a camera is listed under when it reports none.
std::string DefaultConditionCode(const std::string& model) {
    // For example, the model "X 10" becomes "X10_0100".
    return RemoveBlanks(model + kDefaultCodeSuffix);
}

// N is deduced from the array, so the limit matches the field, and passing a plain pointer does
// not compile.
template <std::size_t N> void CopyField(char (&field)[N], const std::string& text) {
    RCNVClass::StrCopy(field, N, text.c_str());
}

// The outcome of trying one detected camera.
enum class Attempt { Opened, Next, Stop };

} // namespace

// Tries the detected cameras in index order and keeps the first one that is in RAW-conversion mode
// and has a listed condition code. A passed-over camera may set a flag, and after the loop the
// flags decide which error describes the search best. Some failures end the search at once.
RCNVResultCode RCNVClass::OpenUSB() {
    return CatchUnknownError("OpenUSB", [&] {
        CAMKITClass& camkit = Camkit();
        CapabilityClass& capabilities = Capabilities();

        char interfaceName[CAMKIT_TEXT_SIZE] = {};
        char deviceName[CAMKIT_TEXT_SIZE] = {};
        long count = 0;
        RCNVResultCode result = camkit.Detect(kInterfaceUSB, interfaceName, deviceName, &count);
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,CAMKITClass::Detect error, result=%08lXh, deviceName=%s, count=%ld", "OpenUSB",
                      result, SdkText(deviceName).c_str(), count);
            return result;
        }
        // Detection can succeed and still find nothing, so the count is tested apart from the
        // result.
        if (count <= 0) {
            DEBUG_LOG("%s-->,No USB connection camera", "OpenUSB");
            return RCNV_ERR_NO_CAMERA;
        }

        // A supported camera was seen that could not be used, and a camera in RAW-conversion mode
        // was seen that the capability file does not list.
        bool unusable = false;
        // Set together with unusable when a camera's condition code has no capability entry, and
        // tested before it after the loop.
        bool unlisted = false;
        long cameraMode = 0;
        RCNVResultCode stopResult = RCNV_OK;

        auto tryCamera = [&](long index) {
            char device[CAMKIT_TEXT_SIZE] = {};
            // The device text is built from the zero-based index, so the first camera is "ENUM:0".
            CopyField(device, "ENUM:" + std::to_string(index));
            CAMKIT_HANDLE handle = nullptr;
            RCNVResultCode opened = camkit.OpenEx(device, &handle, &cameraMode, nullptr);
            if (opened != RCNV_OK) {
                DEBUG_LOG("%s-->,CAMKITClass::OpenEx error, result=%08lXh, pDevice=%s", "OpenUSB", opened,
                          device);
                // For these codes the search moves on without asking for the model and leaves both
                // flags alone. If the cameras all end this way, the method returns
                // RCNV_ERR_NO_CAMERA.
                static constexpr long kPassOver[] = {0x1001, 0x1002, 0x1006, 0x2001, 0x9001, 0x9100};
                if (std::find(std::begin(kPassOver), std::end(kPassOver), opened) != std::end(kPassOver))
                    return Attempt::Next;
                // Ask the camera without opening it whether it is one of ours.
                char serial[CAMKIT_TEXT_SIZE] = {};
                char model[CAMKIT_TEXT_SIZE] = {};
                // There is no handle after a failed open, so the camera is addressed by its index.
                RCNVResultCode asked = camkit.GetSerialNo(index, serial, model);
                if (asked != RCNV_OK) {
                    DEBUG_LOG("%s-->,CAMKITClass::GetSerialNo error, result=%08lXh, i=%ld", "OpenUSB", asked,
                              index);
                    return Attempt::Next;
                }
                const std::string code = DefaultConditionCode(SdkText(model));
                // A listed model that would not open counts as present but unusable. An unlisted
                // one is just logged, so it does not turn the final result into a camera mode
                // error.
                if (capabilities.CheckCapExistence(code))
                    unusable = true;
                else
                    DEBUG_LOG("%s-->,The connected camera does not support the USB-RAW mode, "
                              "tetherRAWConditionCode=%s",
                              "OpenUSB", code.c_str());
                return Attempt::Next;
            }

            // From here on the camera is open and is closed again unless the session keeps it.
            auto giveBack = [&] { camkit.Close(handle); };

            CAMKIT_DeviceInformation record{};
            RCNVResultCode described = camkit.GetDeviceInfo(handle, &record);
            if (described != RCNV_OK) {
                DEBUG_LOG("%s-->,CAMKITClass::GetDeviceInfo error, result=%08lXh", "OpenUSB", described);
                // The handle is open here, so each early exit below has to give it back before
                // returning, or the camera would stay open.
                giveBack();
                return Attempt::Next;
            }
            const std::string product = SdkText(record.strProduct);

            // The mode is tested as a bit mask, so other bits may be set beside the RAW-conversion
            // one.
            if ((cameraMode & CAMKIT_CAMERAMODE_RAW_CONVERSION) == 0) {
                const std::string code = DefaultConditionCode(product);
                if (capabilities.CheckCapExistence(code)) {
                    // A listed model in another mode leads to RCNV_ERR_INVALID_CAMERAMODE if no
                    // later camera can be used.
                    unusable = true;
                } else {
                    DEBUG_LOG("%s-->,The connected camera does not support the USB-RAW mode, "
                              "tetherRAWConditionCode=%s",
                              "OpenUSB", code.c_str());
                }
                giveBack();
                return Attempt::Next;
            }

            // Images left from an earlier session would be taken for the next development.
            for (int drained = 0;; ++drained) {
                // Cleared for each round, so the format tested below cannot be left over from the
                // image before.
                CAMKIT_ImageInformation image{};
                RCNVResultCode read = camkit.ReadImageInfo(handle, &image);
                if (read != RCNV_OK) {
                    DEBUG_LOG("%s-->,CAMKITClass::ReadImageInfo error, result=%08lXh", "OpenUSB", read);
                    giveBack();
                    // Attempt carries no error code, so the reason for ending the search travels
                    // through stopResult.
                    stopResult = read;
                    return Attempt::Stop;
                }
                if (image.lFormat == CAMKIT_FORMAT_NONE)
                    break;
                // Tested after the read, so the limit counts deletions. With a limit of 2, two
                // images are deleted and the third read must report none; if it still finds one,
                // the search stops. This keeps a camera that goes on offering images from looping
                // forever.
                if (drained == kMaxDrainedImages) {
                    DEBUG_LOG("%s-->,Images remain after %d were deleted, result=%08lXh", "OpenUSB",
                              kMaxDrainedImages, RCNV_ERR_UNKNOWN);
                    giveBack();
                    stopResult = RCNV_ERR_UNKNOWN;
                    return Attempt::Stop;
                }
                // Deletes the image just reported, so the next read can move on to the one after
                // it.
                RCNVResultCode deleted = camkit.DeleteImage(handle);
                if (deleted != RCNV_OK) {
                    DEBUG_LOG("%s-->,CAMKITClass::DeleteImage error, result=%08lXh", "OpenUSB", deleted);
                    giveBack();
                    stopResult = deleted;
                    return Attempt::Stop;
                }
            }

            char iopCode[CAMKIT_TEXT_SIZE] = {};
            RCNVResultCode iop = camkit.GetIOPCode(handle, iopCode);
            if (iop != RCNV_OK) {
                DEBUG_LOG("%s-->,CAMKITClass::GetIOPCode error, result=%08lXh", "OpenUSB", iop);
                // Unlike the drain failures above, this one passes on to the next camera and is
                // remembered in the flag.
                unusable = true;
                giveBack();
                return Attempt::Next;
            }

            // Used both as the stored device name and as the base of the default codes, so the two
            // agree on having no blanks.
            const std::string name = RemoveBlanks(product);

            // A camera without a code of its own is listed under "<device name>_0100".
            auto readCode = [&](auto query, const char* label, const char* field, std::string& code) {
                char text[CAMKIT_TEXT_SIZE] = {};
                // The query is a pointer to a CAMKITClass method, which lets both codes share the
                // same fallback, logging and cleanup.
                RCNVResultCode answered = (camkit.*query)(handle, text);
                // An unsupported query is a normal answer, not a failure: for the name "X10" the
                // code becomes "X10_0100".
                if (answered == RCNV_ERR_UNSUPPORTED) {
                    code = name + kDefaultCodeSuffix;
                } else if (answered != RCNV_OK) {
                    DEBUG_LOG("%s-->,CAMKITClass::%s error, result=%08lXh, %s=%s", "OpenUSB", label, answered,
                              field, SdkText(text).c_str());
                    return false;
                } else {
                    code = SdkText(text);
                }
                // Reported codes lose their blanks as well, so the capability lookup sees the same
                // form as for default codes.
                code = RemoveBlanks(code);
                return true;
            };
            // The condition code is looked up in the capabilities, while the compatibility code is
            // what IsSupportFile compares with a file. If the first query fails, the second is not
            // made.
            std::string conditionCode;
            std::string compatibilityCode;
            if (!readCode(&CAMKITClass::GetTetherRAWConditionCode, "GetTetherRAWConditionCode",
                          "tetherRAWConditionCode", conditionCode) ||
                !readCode(&CAMKITClass::GetTetherRawCompatibilityCode, "GetTetherRawCompatibilityCode",
                          "tetherRawCompatibilityCode", compatibilityCode)) {
                unusable = true;
                giveBack();
                return Attempt::Next;
            }

            // This check stands before the session members are written, so a rejected camera
            // leaves nothing of itself in them.
            if (!capabilities.CheckCapExistence(conditionCode)) {
                DEBUG_LOG("%s-->,There is no capability definition of the connected camera, "
                          "tetherRAWConditionCode=%s",
                          "OpenUSB", conditionCode.c_str());
                giveBack();
                unusable = true;
                unlisted = true;
                return Attempt::Next;
            }

            SetCameraHandle(&handle);
            SetCurrentDeviceName(name.c_str());
            SetCurrentTetherRAWConditonCode(conditionCode.c_str());
            SetCurrentTetherRawCompatibilityCode(compatibilityCode.c_str());
            SetCurrentIOPCode(SdkText(iopCode).c_str());
            SetCurrentSerialNo(SdkText(record.strSerialNo).c_str());
            // Raised last, after the handle and the device texts are in place, so code that sees
            // the flag set finds them filled.
            m_cameraConnected.store(true);
            return Attempt::Opened;
        };

        for (long index = 0; index < count; ++index) {
            switch (tryCamera(index)) {
            case Attempt::Opened:
                return RCNV_OK;
            case Attempt::Stop:
                // Cameras after this one are not tried.
                return stopResult;
            case Attempt::Next:
                break;
            }
        }
        // Must stay ahead of the unusable test: an unlisted camera sets both flags, and the other
        // order would hide this more exact error.
        if (unlisted)
            return RCNV_ERR_CAPABILITY_NOT_EXIST;
        if (unusable) {
            DEBUG_LOG("%s-->,Camera in RAW mode is not connected", "OpenUSB");
            return RCNV_ERR_INVALID_CAMERAMODE;
        }
        // No flag was set, so the cameras seen were passed over or not listed as usable models.
        return RCNV_ERR_NO_CAMERA;
    });
}

// Closes the camera first and then clears what belonged to its session. Once the camera is closed,
// a failing clear step returns its error and skips the steps after it.
RCNVResultCode RCNVClass::Close() {
    return CatchUnknownError("Close", [&] {
        CAMKIT_HANDLE handle = nullptr;
        RCNVResultCode result = GetConnectedCameraHandle("Close", &handle);
        if (result != RCNV_OK)
            return result;
        result = Camkit().Close(handle);
        // A failed close leaves the handle, the device record and the flag as they were, so the
        // session still counts as connected and the call can be repeated.
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,CAMKITClass::Close error, result=%08lXh", "Close", result);
            return result;
        }
        // From here on the session counts as closed whatever the later steps return; another Close
        // then gets RCNV_ERR_UNAVAILABLE.
        m_currentDeviceInfo = CurrentDeviceInfo{};
        m_hCamera = nullptr;
        m_cameraConnected.store(false);

        // Uses ClearAllRAWSettings rather than ClearRAWSettings, so the scope is not reset here.
        result = ClearAllRAWSettings();
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,RCNVClass::ClearAllRAWSettings error, result=%08lXh", "Close", result);
            return result;
        }
        result = RequireInstance(RAWSettingsClass::GetInstance()).ClearCopiedRAWSettings();
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,RAWSettingsClass::ClearCopiedRAWSettings error, result=%08lXh", "Close", result);
            return result;
        }
        // The camera counts as disconnected now, so the preview buffer stays: the application may
        // still read it, and the first preview after the next connection frees it.
        ImageClass& image = RequireInstance(ImageClass::GetInstance());
        result = image.DeletePreviewImage(nullptr);
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,ImageClass::DeletePreviewImage error, result=%08lXh", "Close", result);
            return result;
        }
        // With the path emptied, GetSentImage reports that no file was sent, even after a new
        // camera is opened.
        result = image.SetImageFilePath("");
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,ImageClass:SetImageFilepath error, result=%08lXh", "Close", result);
            return result;
        }
        return RCNV_OK;
    });
}

// Builds the caller's record from three sources: the camera's own description, its IOP code and
// the capability entry of its condition code. The stored condition code is used, so the camera is
// not asked for it again.
RCNVResultCode RCNVClass::Inquire(RCNV_DeviceInformation* pDevInfo) {
    return CatchUnknownError("Inquire", [&] {
        if (pDevInfo == nullptr) {
            DEBUG_LOG("%s-->,Parameter pointer is NULL, result=%08lXh", "Inquire", RCNV_ERR_PARAM);
            return RCNV_ERR_PARAM;
        }
        CAMKIT_HANDLE handle = nullptr;
        RCNVResultCode result = GetConnectedCameraHandle("Inquire", &handle);
        if (result != RCNV_OK)
            return result;
        CAMKITClass& camkit = Camkit();
        // Cleared after the connection check, so without a camera the caller's record stays
        // untouched, while a failed GetDeviceInfo leaves it zeroed.
        std::memset(pDevInfo, 0, sizeof *pDevInfo);

        CAMKIT_DeviceInformation record{};
        result = camkit.GetDeviceInfo(handle, &record);
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,CAMKITClass::GetDeviceInfo error, result=%08lXh", "Inquire", result);
            return result;
        }
        RCNV_DeviceInformation info = CovertToRCNVDeviceInfo(record);

        char iopCode[CAMKIT_TEXT_SIZE] = {};
        result = camkit.GetIOPCode(handle, iopCode);
        // A missing IOP code is logged but does not fail the call. The field then keeps the empty
        // text from the conversion.
        if (result != RCNV_OK)
            DEBUG_LOG("%s-->,CAMKITClass::GetIOPCode error, result=%08lXh", "Inquire", result);
        else
            CopyField(info.strIOPCode, SdkText(iopCode));
        // Copied before the capability lookup, so if that fails the caller still holds the texts
        // read from the camera, with the capability fields at zero.
        std::memcpy(pDevInfo, &info, sizeof info);

        const char* code = m_currentDeviceInfo.strTetherRAWConditionCode;
        CapabilityClass::Capability capability;
        result = Capabilities().GetCapability(code, capability);
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,CapabilityClass:GetCapability error, result=%08lXh, TetherRAWConditonCode=%s",
                      "Inquire", result, code);
            return result;
        }
        pDevInfo->lBatteryType = capability.lBatteryType;
        DEBUG_LOG("pDevInfo->lBatteryType =%04lxh", static_cast<long>(pDevInfo->lBatteryType));
        pDevInfo->lFileTypeKind = capability.lFileTypeKind;
        pDevInfo->lWhiteBalanceKind = capability.lWhiteBalanceKind;
        pDevInfo->lNoiseReductionKind = capability.lNoiseReductionKind;

        // Needed as an output argument, but its value is not used. Whether GetCustomSetting
        // succeeds decides between 1 and 2, and a failure there is not an error of this method.
        long slots = 0;
        pDevInfo->lCustomSettingSupport = Capabilities().GetCustomSetting(code, &slots, nullptr) == RCNV_OK
                                              ? kCustomSettingSupported
                                              : kCustomSettingUnsupported;
        pDevInfo->lPreviewType = kPreviewType;
        DEBUG_LOG("pDevInfo->lPreviewType =%04lxh", static_cast<long>(pDevInfo->lPreviewType));
        return RCNV_OK;
    });
}

RCNVResultCode RCNVClass::CheckBatteryInfo(long* plBodyBatteryInfo, long* plGripBatteryInfo,
                                           long* plGripBattery2Info, long* plBodyBatteryRatio,
                                           long* plGripBatteryRatio, long* plGripBattery2Ratio,
                                           long* plBodyBattery2Info, long* plBodyBattery2Ratio) {
    return CatchUnknownError("CheckBatteryInfo", [&] {
        // Gathers the eight outputs for one null test, so that a single missing pointer refuses
        // the call before the camera is contacted. A new output has to be added here too.
        const long* outputs[] = {plBodyBatteryInfo,  plGripBatteryInfo,  plGripBattery2Info,
                                 plBodyBatteryRatio, plGripBatteryRatio, plGripBattery2Ratio,
                                 plBodyBattery2Info, plBodyBattery2Ratio};
        if (std::find(std::begin(outputs), std::end(outputs), nullptr) != std::end(outputs)) {
            DEBUG_LOG("%s-->,Parameter pointer is NULL, result=%08lXh", "CheckBatteryInfo", RCNV_ERR_PARAM);
            return RCNV_ERR_PARAM;
        }
        CAMKIT_HANDLE handle = nullptr;
        RCNVResultCode result = GetConnectedCameraHandle("CheckBatteryInfo", &handle);
        if (result != RCNV_OK)
            return result;
        result = Camkit().CheckBatteryInfo(handle, plBodyBatteryInfo, plGripBatteryInfo, plGripBattery2Info,
                                           plBodyBatteryRatio, plGripBatteryRatio, plGripBattery2Ratio,
                                           plBodyBattery2Info, plBodyBattery2Ratio);
        // The failure is logged and then returned through the same line as success.
        if (result != RCNV_OK)
            DEBUG_LOG("%s-->,CAMKITClass::CheckBatteryInfo error, result=%08lXh", "CheckBatteryInfo", result);
        return result;
    });
}

// Needs no connected camera: apart from null pointers, both outputs are filled and the call
// succeeds. With no SDK binding the communication status is kIdle.
RCNVResultCode RCNVClass::GetConversionStatus(long* plCommunication, long* plConversion) {
    return CatchUnknownError("GetConversionStatus", [&] {
        if (plCommunication == nullptr || plConversion == nullptr) {
            DEBUG_LOG("%s-->,Parameter pointer is NULL, result=%08lXh", "GetConversionStatus",
                      RCNV_ERR_PARAM);
            return RCNV_ERR_PARAM;
        }
        *plConversion = GetRawDevelopingStatus();
        // Before the SDK binding exists nothing can be talking to the camera.
        const CAMKITClass* camkit = CAMKITClass::GetInstance();
        *plCommunication = camkit != nullptr ? camkit->GetConnectingStatus() : CAMKITClass::kIdle;
        return RCNV_OK;
    });
}

RCNV_DeviceInformation RCNVClass::CovertToRCNVDeviceInfo(const CAMKIT_DeviceInformation& device) {
    RCNV_DeviceInformation info;
    // Clears the padding and the fields not set below, because Inquire copies the whole structure
    // out as raw bytes.
    std::memset(&info, 0, sizeof info);
    CopyField(info.strProduct, SdkText(device.strProduct));
    CopyField(info.strFirmware, SdkText(device.strFirmware));
    CopyField(info.strSerialNo, SdkText(device.strSerialNo));
    CopyField(info.strFramework, SdkText(device.strFramework));
    // The API version comes from a constant here, not from the camera's record.
    CopyField(info.strAPIVersion, kAPIVersion);
    info.bDeviceId = device.bDeviceId;
    return info;
}

// Copies the whole record without testing the connection. After Close it holds the default values.
RCNVResultCode RCNVClass::GetCurrentDeviceInfo(CurrentDeviceInfo* record) const {
    if (record == nullptr)
        return RCNV_ERR_PARAM;
    *record = m_currentDeviceInfo;
    return RCNV_OK;
}

// Like the four setters below, takes null as an empty text, because building a std::string from a
// null pointer is undefined. CopyField passes the size of the field along as the limit.
void RCNVClass::SetCurrentDeviceName(const char* text) {
    CopyField(m_currentDeviceInfo.strDeviceName, text != nullptr ? text : "");
}

void RCNVClass::SetCurrentTetherRAWConditonCode(const char* text) {
    CopyField(m_currentDeviceInfo.strTetherRAWConditionCode, text != nullptr ? text : "");
}

void RCNVClass::SetCurrentTetherRawCompatibilityCode(const char* text) {
    CopyField(m_currentDeviceInfo.strTetherRawCompatibilityCode, text != nullptr ? text : "");
}

void RCNVClass::SetCurrentIOPCode(const char* text) {
    CopyField(m_currentDeviceInfo.strIOPCode, text != nullptr ? text : "");
}

void RCNVClass::SetCurrentSerialNo(const char* text) {
    CopyField(m_currentDeviceInfo.strSerialNo, text != nullptr ? text : "");
}

// The common gate for calls that need an open camera. The handle is written on success alone, so
// callers must test the result before using it. The caller argument just names the calling method
// in the log.
RCNVResultCode RCNVClass::GetConnectedCameraHandle(const char* caller, CAMKIT_HANDLE* handle) const {
    if (handle == nullptr)
        return RCNV_ERR_PARAM;
    // The flag decides, not the handle value: OpenUSB sets it after storing the handle, and Close
    // lowers it once the camera is closed.
    if (!GetCameraConnected()) {
        DEBUG_LOG("%s-->,Camera is not connected, result=%08lXh", caller, RCNV_ERR_UNAVAILABLE);
        return RCNV_ERR_UNAVAILABLE;
    }
    *handle = m_hCamera;
    return RCNV_OK;
}
