/*
 * Loads the camera SDK at run time and wraps its functions. LoadCAMKIT fills the table m_api with
 * all entry points or none; each wrapper first checks its own entry, logs the call, makes it and
 * has GetReturnStatus turn a -1 into the SDK's error number. Most wrappers hold a ConnectingScope
 * meanwhile, and the three that send data or settings to the camera repeat the call while it is
 * busy. LoadCAMKIT has to succeed before a wrapper can do anything, and loading or unloading must
 * not overlap a wrapper call, as both rewrite m_api.
 */
#include "CAMKITClass.h"

#include <dlfcn.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "CDebugLogMac.h"
#include "Platform/Platform.h"

namespace {

// The name of a folder below the resources folder, not of the library itself, which
// LoadLibraryForMac derives from it.
constexpr const char* kBundleName = "CAMLFAPI.bundle";
// A pause follows each busy answer, the tenth included, so a camera that stays busy holds the
// caller for at least 10 * 100000 microseconds, one second, plus the time of the calls.
constexpr int kBusyAttempts = 10;
constexpr std::chrono::microseconds kBusyPause{100000};

// Log placeholders: a handle prints as its value, an output argument as its location.
unsigned long Hex(const void* pointer) {
    return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(pointer));
}
long Location(const void* pointer) {
    return static_cast<long>(reinterpret_cast<intptr_t>(pointer));
}
// An SDK answer in the "%08lX" form of the log.
unsigned long Bits(long answer) {
    // The width of 8 is a minimum: success with 0 prints as 00000000, while -1 prints all 64 bits
    // as FFFFFFFFFFFFFFFF.
    return static_cast<unsigned long>(answer);
}
// Text the SDK left in one of its buffers. It is logged with at most kTextWidth bytes, so a buffer the
// SDK filled without a terminator is never read past its end.
const char* Text(const char* buffer) {
    // A null pointer given to %s is undefined behaviour, so it is logged as an empty text.
    return buffer != nullptr ? buffer : "";
}
// An int, because the precision of "%.*s" is read as one; 256 - 1 = 255.
constexpr int kTextWidth = static_cast<int>(CAMKIT_TEXT_SIZE - 1);

// The SDK was not called, so there is no error number to ask for: the wrappers return this code
// directly and bypass GetReturnStatus.
RCNVResultCode NotLoaded(const char* function) {
    DEBUG_LOG("%s()-->,CAMKIT API is not loaded", function);
    return RCNV_ERR_LOADLIB_FAIL;
}

// Copies the bytes because the packed records have an alignment of 1, so reading through a long*
// could be a misaligned access.
long ReadLong(const void* record, std::size_t offset) {
    long value = 0;
    std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
    return value;
}

// One row of a log table: the offset lets a single loop print any long of a record.
struct LongField {
    const char* name;
    std::size_t offset;
};

// Marks the connecting status for the duration of one wrapper call.
class ConnectingScope {
public:
    explicit ConnectingScope(CAMKITClass& camkit) : m_camkit(camkit) { m_camkit.CAMKITConnectStart(); }
    // Runs after the wrapper's return expression, so the error lookup in GetReturnStatus still
    // counts as connecting, and it runs on every way out of the wrapper.
    ~ConnectingScope() { m_camkit.CAMKITConnectEnd(); }
    ConnectingScope(const ConnectingScope&) = delete;
    ConnectingScope& operator=(const ConnectingScope&) = delete;

private:
    CAMKITClass& m_camkit;
};

// Proc is deduced from the table entry, so the symbol takes the signature declared for that entry.
// A missing symbol leaves the entry null, which LoadCAMKIT looks for afterwards.
template <typename Proc> void Resolve(void* bundle, const char* name, Proc*& entry) {
    entry = reinterpret_cast<Proc*>(CAMKITClass::GetProcAddress(bundle, name));
}

} // namespace

// Null until CreateInstance and again after DeleteInstance, so users of GetInstance have to expect
// null.
std::atomic<CAMKITClass*> CAMKITClass::s_pInstance{nullptr};

// A further call keeps the instance that exists, with the SDK it may have loaded.
void CAMKITClass::CreateInstance() {
    if (s_pInstance.load() == nullptr)
        s_pInstance.store(new CAMKITClass());
}

CAMKITClass* CAMKITClass::GetInstance() {
    return s_pInstance.load();
}

// The pointer is cleared before the object is destroyed, so GetInstance already answers null while
// the destructor unloads the SDK. A second call deletes null, which does nothing. Pointers fetched
// earlier are dangling from here on.
void CAMKITClass::DeleteInstance() {
    delete s_pInstance.exchange(nullptr);
}

// Unloads the library but neither closes cameras nor calls CAMKIT_Exit; whoever needs those calls
// them before.
CAMKITClass::~CAMKITClass() {
    UnLoadCAMKIT();
}

// Maps a bundle name to a shared library inside the bundle's folder: "CAMLFAPI.bundle" becomes
// CAMLFAPI.bundle/libCAMLFAPI.so below the resources folder. Null means that nothing was loaded.
void* CAMKITClass::LoadLibraryForMac(const char* name) {
    if (name == nullptr || *name == '\0')
        return nullptr;
    // Empty when the installed folder could not be determined. Going on would make the path
    // relative, and dlopen would look for it from the current directory.
    const std::string resources = Platform::ResourcesFolder();
    if (resources.empty())
        return nullptr;
    const std::filesystem::path bundle = std::filesystem::path(resources) / name;
    const std::filesystem::path executable = bundle / ("lib" + bundle.stem().string() + ".so");
    // RTLD_NOW makes a library with unresolved symbols fail here and not in the middle of a camera
    // call; RTLD_LOCAL keeps its symbols from resolving references of libraries loaded later.
    void* handle = dlopen(executable.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // Has to be read before another dl call replaces the message. It may be null, in which
        // case the path is logged.
        const char* reason = dlerror();
        DEBUG_LOG("%s()-->,%s", "LoadLibraryForMac", reason != nullptr ? reason : executable.c_str());
    }
    return handle;
}

// The null check matters: glibc takes a null handle as RTLD_DEFAULT and would search the whole
// program for the name.
void* CAMKITClass::GetProcAddress(void* bundle, const char* name) {
    if (bundle == nullptr || name == nullptr)
        return nullptr;
    return dlsym(bundle, name);
}

void CAMKITClass::UnloadLibraryForMac(void* bundle) {
    if (bundle != nullptr)
        dlclose(bundle);
}

// All or nothing: it returns true only with every entry point resolved, and after false the table
// is empty and no library is held.
bool CAMKITClass::LoadCAMKIT() {
    // Drops the handle and entries of an earlier load first; overwriting m_hBundle would lose the
    // reference that dlopen counted.
    UnLoadCAMKIT();
    m_hBundle = LoadLibraryForMac(kBundleName);
    if (m_hBundle == nullptr) {
        DEBUG_LOG("%s()-->,CAMAPI.bundle load error", "LoadCAMKIT");
        return false;
    }
    // Each name has to stand beside the entry of the same function. dlsym returns an untyped
    // address, so a wrong pairing compiles, passes the completeness check below and calls one
    // function with the arguments of another.
    Resolve(m_hBundle, "CAMKIT_Init", m_api.Init);
    Resolve(m_hBundle, "CAMKIT_Exit", m_api.Exit);
    Resolve(m_hBundle, "CAMKIT_Detect", m_api.Detect);
    Resolve(m_hBundle, "CAMKIT_OpenEx", m_api.OpenEx);
    Resolve(m_hBundle, "CAMKIT_Close", m_api.Close);
    Resolve(m_hBundle, "CAMKIT_GetErrorNumber", m_api.GetErrorNumber);
    Resolve(m_hBundle, "CAMKIT_GetDeviceInfo", m_api.GetDeviceInfo);
    Resolve(m_hBundle, "CAMKIT_ReadImageInfo", m_api.ReadImageInfo);
    Resolve(m_hBundle, "CAMKIT_ReadImage", m_api.ReadImage);
    Resolve(m_hBundle, "CAMKIT_DeleteImage", m_api.DeleteImage);
    Resolve(m_hBundle, "CAMKIT_CheckBatteryInfo", m_api.CheckBatteryInfo);
    Resolve(m_hBundle, "CAMKIT_SendRAWFromPC", m_api.SendRAWFromPC);
    Resolve(m_hBundle, "CAMKIT_ConvertRAWImage", m_api.ConvertRAWImage);
    Resolve(m_hBundle, "CAMKIT_GetIOPCode", m_api.GetIOPCode);
    Resolve(m_hBundle, "CAMKIT_SetRAWSettings", m_api.SetRAWSettings);
    Resolve(m_hBundle, "CAMKIT_GetRAWSettings", m_api.GetRAWSettings);
    Resolve(m_hBundle, "CAMKIT_GetTetherRAWConditionCode", m_api.GetTetherRAWConditionCode);
    Resolve(m_hBundle, "CAMKIT_GetTetherRawCompatibilityCode", m_api.GetTetherRawCompatibilityCode);
    Resolve(m_hBundle, "CAMKIT_GetSerialNo", m_api.GetSerialNo);
    Resolve(m_hBundle, "CAMKIT_SetCustomSettingParameter", m_api.SetCustomSettingParameter);
    Resolve(m_hBundle, "CAMKIT_GetCustomSettingParameter", m_api.GetCustomSettingParameter);

    // A function added to the table needs a term here too, or a library without it would be
    // accepted as complete.
    const bool complete = m_api.Init && m_api.Exit && m_api.Detect && m_api.OpenEx && m_api.Close &&
                          m_api.GetErrorNumber && m_api.GetDeviceInfo && m_api.ReadImageInfo &&
                          m_api.ReadImage && m_api.DeleteImage && m_api.CheckBatteryInfo &&
                          m_api.SendRAWFromPC && m_api.ConvertRAWImage && m_api.GetIOPCode &&
                          m_api.SetRAWSettings && m_api.GetRAWSettings && m_api.GetTetherRAWConditionCode &&
                          m_api.GetTetherRawCompatibilityCode && m_api.GetSerialNo &&
                          m_api.SetCustomSettingParameter && m_api.GetCustomSettingParameter;
    if (!complete) {
        DEBUG_LOG("%s()-->,CAMKIT API load error", "LoadCAMKIT");
        // A partly resolved SDK must not be called at all: give it up whole.
        UnLoadCAMKIT();
        return false;
    }
    return true;
}

// Can be called at any time, also with nothing loaded, as LoadCAMKIT does on its first run. It
// does not call CAMKIT_Exit.
void CAMKITClass::UnLoadCAMKIT() {
    if (m_hBundle != nullptr) {
        UnloadLibraryForMac(m_hBundle);
        m_hBundle = nullptr;
    }
    // The addresses point into the library just closed. With the entries null again, the wrappers
    // answer RCNV_ERR_LOADLIB_FAIL instead of jumping there.
    m_api = EntryPoints{};
}

// Only -1 counts as failure; any other answer becomes RCNV_OK and its value is dropped. After a
// failure the SDK's own number is the result: a -1 with error number 0x1006 comes back as the busy
// code. Calls that have no camera pass a null handle.
RCNVResultCode CAMKITClass::GetReturnStatus(CAMKIT_HANDLE hCamera, long answer) {
    if (answer != CAMKIT_FAILURE)
        return RCNV_OK;
    // The SDK reports this number along with the error code; the result does not depend on it.
    long apiCode = 0;
    long errorCode = 0;
    // GetErrorNumber gives the raw SDK answer, not a result code, so a failing lookup ends here
    // and does not come back into this method.
    if (GetErrorNumber(hCamera, &apiCode, &errorCode) == CAMKIT_FAILURE)
        return RCNV_ERR_UNKNOWN;
    // A failed call must never come back as success, even when the SDK reports no number for it.
    return errorCode != RCNV_OK ? errorCode : RCNV_ERR_UNKNOWN;
}

// The callable returns the raw SDK answer, which is translated here after each attempt. Success
// and every error but busy end the loop at once, so a call is repeated only after the camera
// turned it down as busy.
template <typename Call> RCNVResultCode CAMKITClass::RetryWhileBusy(CAMKIT_HANDLE hCamera, Call&& call) {
    RCNVResultCode result = RCNV_ERR_BUSY;
    for (int attempt = 0; attempt < kBusyAttempts; ++attempt) {
        result = GetReturnStatus(hCamera, call());
        if (result != RCNV_ERR_BUSY)
            break;
        // Blocks the calling thread without serving its event loop, and the wrapper's connecting
        // status stays set during the pauses.
        std::this_thread::sleep_for(kBusyPause);
    }
    return result;
}

RCNVResultCode CAMKITClass::Init(void* bundle) {
    if (m_api.Init == nullptr)
        return NotLoaded("Init");
    DEBUG_LOG("CAMKIT_Init Start-->");
    // The raw answer is logged before it is translated. After a failure the reason is looked up
    // next, so a CAMKIT_GetErrorNumber pair follows in the log.
    const long answer = m_api.Init(bundle);
    DEBUG_LOG("CAMKIT_Init End  -->, result=%08lXh", Bits(answer));
    return GetReturnStatus(nullptr, answer);
}

// The library stays loaded and the entry points stay set; only UnLoadCAMKIT releases them.
RCNVResultCode CAMKITClass::Exit() {
    if (m_api.Exit == nullptr)
        return NotLoaded("Exit");
    DEBUG_LOG("CAMKIT_Exit Start-->");
    const long answer = m_api.Exit();
    DEBUG_LOG("CAMKIT_Exit End  -->, result=%08lXh", Bits(answer));
    return GetReturnStatus(nullptr, answer);
}

RCNVResultCode CAMKITClass::Detect(long lInterface, char* pInterface, char* pDeviceName, long* plCount) {
    if (m_api.Detect == nullptr)
        return NotLoaded("Detect");
    // Set after the entry check, so a call without a loaded SDK never shows as connecting.
    ConnectingScope connecting(*this);
    DEBUG_LOG("CAMKIT_Detect Start-->, lInterface=%ld", lInterface);
    const long answer = m_api.Detect(lInterface, pInterface, pDeviceName, plCount);
    // The device name is printed whatever the answer was, so the caller should pass an initialised
    // buffer; after a failure the log otherwise shows what was in it before. Of the count only its
    // address is printed.
    DEBUG_LOG("CAMKIT_Detect End  -->, result=%08lXh, pInterface=%ld, pDeviceName=%.*s, plCount=%ld",
              Bits(answer), Location(pInterface), kTextWidth, Text(pDeviceName), Location(plCount));
    return GetReturnStatus(nullptr, answer);
}

RCNVResultCode CAMKITClass::OpenEx(const char* pDevice, CAMKIT_HANDLE* phCamera, long* plCameraMode,
                                   void* option) {
    if (m_api.OpenEx == nullptr)
        return NotLoaded("OpenEx");
    ConnectingScope connecting(*this);
    DEBUG_LOG("CAMKIT_OpenEx Start-->, pDevice=%ld", Location(pDevice));
    const long answer = m_api.OpenEx(pDevice, phCamera, plCameraMode, option);
    // Both outputs are logged as addresses: this hCamera is where the handle was stored, not the
    // handle that later lines print under the same name.
    DEBUG_LOG("CAMKIT_OpenEx End  -->, result=%08lXh, hCamera=%08lxh, plCameraMode=%08lxh", Bits(answer),
              Hex(phCamera), Hex(plCameraMode));
    // A failed open has produced no handle to ask with, hence the null one.
    return GetReturnStatus(nullptr, answer);
}

RCNVResultCode CAMKITClass::Close(CAMKIT_HANDLE hCamera) {
    if (m_api.Close == nullptr)
        return NotLoaded("Close");
    ConnectingScope connecting(*this);
    DEBUG_LOG("CAMKIT_Close Start-->, hCamera=%08lxh", Hex(hCamera));
    const long answer = m_api.Close(hCamera);
    DEBUG_LOG("CAMKIT_Close End  -->, result=%08lXh", Bits(answer));
    // The handle is used again only when closing failed, to fetch the reason.
    return GetReturnStatus(hCamera, answer);
}

// Returns the raw SDK answer, and CAMKIT_FAILURE when nothing is loaded, because GetReturnStatus
// tests for exactly that value. It sets no connecting status itself; within most wrappers the
// caller's is still held.
long CAMKITClass::GetErrorNumber(CAMKIT_HANDLE hCamera, long* plAPICode, long* plERRCode) {
    if (m_api.GetErrorNumber == nullptr)
        return CAMKIT_FAILURE;
    DEBUG_LOG("CAMKIT_GetErrorNumber Start-->, hCamera=%08lxh", Hex(hCamera));
    const long answer = m_api.GetErrorNumber(hCamera, plAPICode, plERRCode);
    DEBUG_LOG("CAMKIT_GetErrorNumber End  -->, result=%08lXh, plAPICode=%08lxh, plERRCode=%08lxh",
              Bits(answer), Hex(plAPICode), Hex(plERRCode));
    return answer;
}

RCNVResultCode CAMKITClass::GetDeviceInfo(CAMKIT_HANDLE hCamera, CAMKIT_DeviceInformation* pDevInfo) {
    if (m_api.GetDeviceInfo == nullptr)
        return NotLoaded("GetDeviceInfo");
    ConnectingScope connecting(*this);
    DEBUG_LOG("CAMKIT_GetDeviceInfo Start-->, hCamera=%08lxh", Hex(hCamera));
    const long answer = m_api.GetDeviceInfo(hCamera, pDevInfo);
    // Logged after a failure too, so the caller should hand in an initialised record.
    if (pDevInfo != nullptr) {
        const CAMKIT_DeviceInformation& info = *pDevInfo;
        // The width is the size of the field itself, so a text that fills its array without a
        // terminator is not read into the next field: at most 32 bytes for strDeviceName, 256 for
        // the others.
        auto text = [](const char* name, const char* field, std::size_t width) {
            DEBUG_LOG(" pDevInfo->%-16s= %.*s", name, static_cast<int>(width), field);
        };
        text("strVendor", info.strVendor, sizeof info.strVendor);
        text("strManufacturer", info.strManufacturer, sizeof info.strManufacturer);
        text("strProduct", info.strProduct, sizeof info.strProduct);
        text("strFirmware", info.strFirmware, sizeof info.strFirmware);
        text("strDeviceType", info.strDeviceType, sizeof info.strDeviceType);
        text("strSerialNo", info.strSerialNo, sizeof info.strSerialNo);
        text("strFramework", info.strFramework, sizeof info.strFramework);
        DEBUG_LOG(" pDevInfo->%-16s= %d", "bDeviceId", static_cast<int>(info.bDeviceId));
        text("strDeviceName", info.strDeviceName, sizeof info.strDeviceName);
        text("strYNo", info.strYNo, sizeof info.strYNo);
    }
    DEBUG_LOG("CAMKIT_GetDeviceInfo End  -->, result=%08lXh", Bits(answer));
    return GetReturnStatus(hCamera, answer);
}

RCNVResultCode CAMKITClass::ReadImageInfo(CAMKIT_HANDLE hCamera, CAMKIT_ImageInformation* pImgInfo) {
    if (m_api.ReadImageInfo == nullptr)
        return NotLoaded("ReadImageInfo");
    ConnectingScope connecting(*this);
    DEBUG_LOG("CAMKIT_ReadImageInfo Start-->, hCamera=%08lxh", Hex(hCamera));
    const long answer = m_api.ReadImageInfo(hCamera, pImgInfo);
    if (pImgInfo != nullptr) {
        const CAMKIT_ImageInformation info = *pImgInfo;
        DEBUG_LOG(" pImgInfo->%-16s= %.*s", "strInternalName", static_cast<int>(sizeof info.strInternalName),
                  info.strInternalName);
        // The casts make plain values of the packed fields, so no reference to a possibly
        // misaligned long can arise, and they match the format's signedness.
        DEBUG_LOG(" pImgInfo->%-16s= %08lxh", "lFormat", static_cast<unsigned long>(info.lFormat));
        DEBUG_LOG(" pImgInfo->%-16s= %ld", "lDataSize", static_cast<long>(info.lDataSize));
        DEBUG_LOG(" pImgInfo->%-16s= %ld", "lImagePixHeight", static_cast<long>(info.lImagePixHeight));
        DEBUG_LOG(" pImgInfo->%-16s= %ld", "lImagePixWidth", static_cast<long>(info.lImagePixWidth));
        DEBUG_LOG(" pImgInfo->%-16s= %ld", "lImageBitDepth", static_cast<long>(info.lImageBitDepth));
        DEBUG_LOG(" pImgInfo->%-16s= %ld", "lPreviewSize", static_cast<long>(info.lPreviewSize));
    }
    DEBUG_LOG("CAMKIT_ReadImageInfo End  -->, result=%08lXh", Bits(answer));
    return GetReturnStatus(hCamera, answer);
}

// pData has to hold at least dataSize bytes; the size is passed on unchecked. A busy camera is
// reported at once, as this call is not repeated.
RCNVResultCode CAMKITClass::ReadImage(CAMKIT_HANDLE hCamera, unsigned char* pData, unsigned long dataSize) {
    if (m_api.ReadImage == nullptr)
        return NotLoaded("ReadImage");
    ConnectingScope connecting(*this);
    DEBUG_LOG("CAMKIT_ReadImage Start-->, hCamera=%08lxh, pData=%08lxh, dataSize=%lu", Hex(hCamera),
              Hex(pData), dataSize);
    const long answer = m_api.ReadImage(hCamera, pData, dataSize);
    DEBUG_LOG("CAMKIT_ReadImage End  -->, result=%08lXh", Bits(answer));
    return GetReturnStatus(hCamera, answer);
}

RCNVResultCode CAMKITClass::DeleteImage(CAMKIT_HANDLE hCamera) {
    if (m_api.DeleteImage == nullptr)
        return NotLoaded("DeleteImage");
    ConnectingScope connecting(*this);
    DEBUG_LOG("CAMKIT_DeleteImage Start-->, hCamera=%08lxh", Hex(hCamera));
    const long answer = m_api.DeleteImage(hCamera);
    DEBUG_LOG("CAMKIT_DeleteImage End  -->, result=%08lXh", Bits(answer));
    return GetReturnStatus(hCamera, answer);
}

// Sets no connecting status, unlike most wrappers here. The log line shows the addresses of the
// eight outputs, not the battery values.
RCNVResultCode CAMKITClass::CheckBatteryInfo(CAMKIT_HANDLE hCamera, long* pBodyBatteryInfo,
                                             long* pGripBatteryInfo, long* pGripBattery2Info,
                                             long* pBodyBatteryRatio, long* pGripBatteryRatio,
                                             long* pGripBattery2Ratio, long* pBodyBattery2Info,
                                             long* pBodyBattery2Ratio) {
    if (m_api.CheckBatteryInfo == nullptr)
        return NotLoaded("CheckBatteryInfo");
    DEBUG_LOG("CAMKIT_CheckBatteryInfo Start-->, hCamera=%08lxh", Hex(hCamera));
    const long answer = m_api.CheckBatteryInfo(hCamera, pBodyBatteryInfo, pGripBatteryInfo, pGripBattery2Info,
                                               pBodyBatteryRatio, pGripBatteryRatio, pGripBattery2Ratio,
                                               pBodyBattery2Info, pBodyBattery2Ratio);
    DEBUG_LOG("CAMKIT_CheckBatteryInfo End  -->, result=%08lXh, pBodyBatteryInfo=%ld, pGripBatteryInfo=%ld, "
              "pGripBattery2Info=%ld, pBodyBatteryRatio=%ld, pGripBatteryRatio=%ld, pGripBattery2Ratio=%ld, "
              "pBodyBattery2Info=%ld, pBodyBattery2Ratio=%ld",
              Bits(answer), Location(pBodyBatteryInfo), Location(pGripBatteryInfo),
              Location(pGripBattery2Info), Location(pBodyBatteryRatio), Location(pGripBatteryRatio),
              Location(pGripBattery2Ratio), Location(pBodyBattery2Info), Location(pBodyBattery2Ratio));
    return GetReturnStatus(hCamera, answer);
}

RCNVResultCode CAMKITClass::SendRAWFromPC(CAMKIT_HANDLE hCamera, const unsigned char* pImageBuff,
                                          unsigned long ulBuffSize) {
    if (m_api.SendRAWFromPC == nullptr)
        return NotLoaded("SendRAWFromPC");
    // One scope spans all attempts and the pauses between them, so the status does not drop while
    // the camera is busy.
    ConnectingScope connecting(*this);
    return RetryWhileBusy(hCamera, [&] {
        DEBUG_LOG("CAMKIT_SendRAWFromPC Start-->, hCamera=%08lxh, pImageBuff=%08lxh, ulBuffSize=%lu",
                  Hex(hCamera), Hex(pImageBuff), ulBuffSize);
        // Each attempt sends the whole buffer again, so pImageBuff has to stay valid and unchanged
        // until the wrapper returns.
        const long answer = m_api.SendRAWFromPC(hCamera, pImageBuff, ulBuffSize);
        DEBUG_LOG("CAMKIT_SendRAWFromPC End  -->, result=%08lXh", Bits(answer));
        return answer;
    });
}

// Not repeated while the camera is busy: RCNV_ERR_BUSY goes straight back, and trying again is up
// to the caller.
RCNVResultCode CAMKITClass::ConvertRAWImage(CAMKIT_HANDLE hCamera, long lQuality) {
    if (m_api.ConvertRAWImage == nullptr)
        return NotLoaded("ConvertRAWImage");
    ConnectingScope connecting(*this);
    DEBUG_LOG("CAMKIT_ConvertRAWImage Start-->, hCamera=%08lxh, lQuality=%ld", Hex(hCamera), lQuality);
    const long answer = m_api.ConvertRAWImage(hCamera, lQuality);
    DEBUG_LOG("CAMKIT_ConvertRAWImage End  -->, result=%08lXh", Bits(answer));
    return GetReturnStatus(hCamera, answer);
}

// pIOPCode needs CAMKIT_TEXT_SIZE bytes, as neither this wrapper nor the SDK is told its length.
RCNVResultCode CAMKITClass::GetIOPCode(CAMKIT_HANDLE hCamera, char* pIOPCode) {
    if (m_api.GetIOPCode == nullptr)
        return NotLoaded("GetIOPCode");
    ConnectingScope connecting(*this);
    DEBUG_LOG("CAMKIT_GetIOPCode Start-->, hCamera=%08lxh", Hex(hCamera));
    const long answer = m_api.GetIOPCode(hCamera, pIOPCode);
    DEBUG_LOG("CAMKIT_GetIOPCode End  -->, result=%08lXh, pIOPCode=%.*s", Bits(answer), kTextWidth,
              Text(pIOPCode));
    return GetReturnStatus(hCamera, answer);
}

void CAMKITClass::OutputLogRAWSettings(const CAMKIT_RAWSettings* pRAWSettings) {
    if (pRAWSettings == nullptr)
        return;
    // The table is split where the text field interrupts the longs, so the log shows lStructVer,
    // then strIOPCode, then the rest.
    static constexpr LongField kBefore[] = {{"lStructVer", offsetof(CAMKIT_RAWSettings, lStructVer)}};
    // The rows set the order of the log, not that of the record: lSmoothSkinEffect is printed
    // after the white balance rows although it lies before them. A field added to the record
    // appears in the log only with a row of its own.
    static constexpr LongField kAfter[] = {
        {"lShootCondition", offsetof(CAMKIT_RAWSettings, lShootCondition)},
        {"lFileType", offsetof(CAMKIT_RAWSettings, lFileType)},
        {"lImageSize", offsetof(CAMKIT_RAWSettings, lImageSize)},
        {"lImageQuality", offsetof(CAMKIT_RAWSettings, lImageQuality)},
        {"lExposureBias", offsetof(CAMKIT_RAWSettings, lExposureBias)},
        {"lDynamicRange", offsetof(CAMKIT_RAWSettings, lDynamicRange)},
        {"lWideDynamicRange", offsetof(CAMKIT_RAWSettings, lWideDynamicRange)},
        {"lToneStyle", offsetof(CAMKIT_RAWSettings, lToneStyle)},
        {"lGrainEffect", offsetof(CAMKIT_RAWSettings, lGrainEffect)},
        {"lColorLustreEffect", offsetof(CAMKIT_RAWSettings, lColorLustreEffect)},
        {"lWBShootCond", offsetof(CAMKIT_RAWSettings, lWBShootCond)},
        {"lWhiteBalance", offsetof(CAMKIT_RAWSettings, lWhiteBalance)},
        {"lWBShift_R", offsetof(CAMKIT_RAWSettings, lWBShift_R)},
        {"lWBShift_B", offsetof(CAMKIT_RAWSettings, lWBShift_B)},
        {"lWBColorTemp", offsetof(CAMKIT_RAWSettings, lWBColorTemp)},
        {"lSmoothSkinEffect", offsetof(CAMKIT_RAWSettings, lSmoothSkinEffect)},
        {"lHighLightTone", offsetof(CAMKIT_RAWSettings, lHighLightTone)},
        {"lShadowTone", offsetof(CAMKIT_RAWSettings, lShadowTone)},
        {"lColorMode", offsetof(CAMKIT_RAWSettings, lColorMode)},
        {"lSharpness", offsetof(CAMKIT_RAWSettings, lSharpness)},
        {"lNoiseReduction", offsetof(CAMKIT_RAWSettings, lNoiseReduction)},
        {"lOAQMode", offsetof(CAMKIT_RAWSettings, lOAQMode)},
        {"lColorSpace", offsetof(CAMKIT_RAWSettings, lColorSpace)},
        {"lDigitalTeleConv", offsetof(CAMKIT_RAWSettings, lDigitalTeleConv)},
        {"lPortraitEnhancer", offsetof(CAMKIT_RAWSettings, lPortraitEnhancer)},
    };
    for (const LongField& field : kBefore)
        DEBUG_LOG(" pRAWSettings->%-19s= %ld", field.name, ReadLong(pRAWSettings, field.offset));
    // The precision is the array's full size, so a code without a terminator does not run on into
    // lShootCondition.
    DEBUG_LOG(" pRAWSettings->%-19s= %.*s", "strIOPCode", static_cast<int>(sizeof pRAWSettings->strIOPCode),
              pRAWSettings->strIOPCode);
    for (const LongField& field : kAfter)
        DEBUG_LOG(" pRAWSettings->%-19s= %ld", field.name, ReadLong(pRAWSettings, field.offset));
}

RCNVResultCode CAMKITClass::SetRAWSettings(CAMKIT_HANDLE hCamera, const CAMKIT_RAWSettings* pRAWSettings) {
    if (m_api.SetRAWSettings == nullptr)
        return NotLoaded("SetRAWSettings");
    ConnectingScope connecting(*this);
    // Logged once before the first attempt, as the retries send the same record.
    OutputLogRAWSettings(pRAWSettings);
    return RetryWhileBusy(hCamera, [&] {
        DEBUG_LOG("CAMKIT_SetRAWSettings Start-->, hCamera=%08lxh", Hex(hCamera));
        const long answer = m_api.SetRAWSettings(hCamera, pRAWSettings);
        DEBUG_LOG("CAMKIT_SetRAWSettings End  -->, result=%08lXh", Bits(answer));
        return answer;
    });
}

RCNVResultCode CAMKITClass::GetRAWSettings(CAMKIT_HANDLE hCamera, CAMKIT_RAWSettings* pRAWSettings) {
    if (m_api.GetRAWSettings == nullptr)
        return NotLoaded("GetRAWSettings");
    ConnectingScope connecting(*this);
    DEBUG_LOG("CAMKIT_GetRAWSettings Start-->, hCamera=%08lxh", Hex(hCamera));
    const long answer = m_api.GetRAWSettings(hCamera, pRAWSettings);
    // Comes after the call, as the SDK fills the record, and also after a failure, when it may
    // show what the caller passed in.
    OutputLogRAWSettings(pRAWSettings);
    DEBUG_LOG("CAMKIT_GetRAWSettings End  -->, result=%08lXh", Bits(answer));
    return GetReturnStatus(hCamera, answer);
}

RCNVResultCode CAMKITClass::GetTetherRAWConditionCode(CAMKIT_HANDLE hCamera, char* pTetherRAWConditionCode) {
    if (m_api.GetTetherRAWConditionCode == nullptr)
        return NotLoaded("GetTetherRAWConditionCode");
    ConnectingScope connecting(*this);
    DEBUG_LOG("CAMKIT_GetTetherRAWConditionCode Start-->, hCamera=%08lxh", Hex(hCamera));
    const long answer = m_api.GetTetherRAWConditionCode(hCamera, pTetherRAWConditionCode);
    // The code is printed after a failure as well, so the buffer should start out as a terminated
    // text.
    DEBUG_LOG("CAMKIT_GetTetherRAWConditionCode End  -->, result=%08lXh, pTetherRAWConditionCode=%.*s",
              Bits(answer), kTextWidth, Text(pTetherRAWConditionCode));
    return GetReturnStatus(hCamera, answer);
}

RCNVResultCode CAMKITClass::GetTetherRawCompatibilityCode(CAMKIT_HANDLE hCamera,
                                                          char* pTetherRawCompatibilityCode) {
    if (m_api.GetTetherRawCompatibilityCode == nullptr)
        return NotLoaded("GetTetherRawCompatibilityCode");
    ConnectingScope connecting(*this);
    DEBUG_LOG("CAMKIT_GetTetherRawCompatibilityCode Start-->, hCamera=%08lxh", Hex(hCamera));
    const long answer = m_api.GetTetherRawCompatibilityCode(hCamera, pTetherRawCompatibilityCode);
    DEBUG_LOG(
        "CAMKIT_GetTetherRawCompatibilityCode End  -->, result=%08lXh, pTetherRawCompatibilityCode=%.*s",
        Bits(answer), kTextWidth, Text(pTetherRawCompatibilityCode));
    return GetReturnStatus(hCamera, answer);
}

// Works by device index, so the error lookup uses a null handle. Both buffers need
// CAMKIT_TEXT_SIZE bytes, and no connecting status is set.
RCNVResultCode CAMKITClass::GetSerialNo(long lDevIndex, char* pSerialNo, char* pModelName) {
    if (m_api.GetSerialNo == nullptr)
        return NotLoaded("GetSerialNo");
    DEBUG_LOG("CAMKIT_GetSerialNo Start-->, lDevIndex=%ld", lDevIndex);
    const long answer = m_api.GetSerialNo(lDevIndex, pSerialNo, pModelName);
    DEBUG_LOG("CAMKIT_GetSerialNo End  -->, result=%08lXh, pSerialNo=%.*s, pModelName=%.*s", Bits(answer),
              kTextWidth, Text(pSerialNo), kTextWidth, Text(pModelName));
    return GetReturnStatus(nullptr, answer);
}

// lSlot and the pointers go to the SDK unchecked, and of the exchange only the answer is logged,
// not the values.
RCNVResultCode CAMKITClass::SetCustomSettingParameter(CAMKIT_HANDLE hCamera, long lSlot, const char* pName,
                                                      const CAMKIT_CustomSettingParameter* pValues,
                                                      CAMKIT_CustomSettingParameter* pStatus) {
    if (m_api.SetCustomSettingParameter == nullptr)
        return NotLoaded("SetCustomSettingParameter");
    ConnectingScope connecting(*this);
    return RetryWhileBusy(hCamera, [&] {
        DEBUG_LOG("CAMKIT_SetCustomSettingParameter Start-->, hCamera=%08lxh", Hex(hCamera));
        // Each attempt gets the same pStatus, so after a retry it holds what the last attempt left
        // there.
        const long answer = m_api.SetCustomSettingParameter(hCamera, lSlot, pName, pValues, pStatus);
        DEBUG_LOG("CAMKIT_SetCustomSettingParameter End  -->, result=%08lXh", Bits(answer));
        return answer;
    });
}

// A single attempt, unlike the setter. pName needs CAMKIT_TEXT_SIZE bytes, and name, values and
// statuses are not logged.
RCNVResultCode CAMKITClass::GetCustomSettingParameter(CAMKIT_HANDLE hCamera, long lSlot, char* pName,
                                                      CAMKIT_CustomSettingParameter* pValues,
                                                      CAMKIT_CustomSettingParameter* pStatus) {
    if (m_api.GetCustomSettingParameter == nullptr)
        return NotLoaded("GetCustomSettingParameter");
    ConnectingScope connecting(*this);
    DEBUG_LOG("CAMKIT_GetCustomSettingParameter Start-->, hCamera=%08lxh", Hex(hCamera));
    const long answer = m_api.GetCustomSettingParameter(hCamera, lSlot, pName, pValues, pStatus);
    DEBUG_LOG("CAMKIT_GetCustomSettingParameter End  -->, result=%08lXh", Bits(answer));
    return GetReturnStatus(hCamera, answer);
}
