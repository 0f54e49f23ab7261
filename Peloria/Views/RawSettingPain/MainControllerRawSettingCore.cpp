/*
 * Forwards the calls of the settings table to MainController and hands its results back unchanged.
 * A row that holds a single value goes through kAccess, which turns the row kind into a trio of
 * member-function pointers. Rows whose value has several parts have no trio, so they use the
 * dedicated methods with wider signatures. The class keeps no settings of its own; only the
 * connection state and the timer interval add a fallback here, for when the objects behind them
 * are absent.
 */
#include "MainControllerRawSettingCore.h"

#include <array>

#include "MainController.h"
#include "PreferenceController.h"
#include "RCNV.h"
#include "ThreadObserveCamera.h"

namespace {

// The three calls of a single-value row as member pointers, so that one Cap, Get and Set can serve
// such rows without a switch.
struct KindAccess {
    int64_t (MainController::*cap)(std::vector<int64_t>&);
    int64_t (MainController::*get)(int64_t&);
    int64_t (MainController::*set)(int64_t);
};

// Pastes the kind onto the three prefixes: RSC_ACCESS(HDR) yields CapHDR, GetHDR and SetHDR. A
// kind therefore needs all three methods in MainController with exactly these signatures, or the
// table does not compile.
#define RSC_ACCESS(Kind)                                                                                     \
    KindAccess {                                                                                             \
        &MainController::Cap##Kind, &MainController::Get##Kind, &MainController::Set##Kind                   \
    }
// Keeps the place of a row without a trio. Leaving such an entry out would shift the later ones,
// and those kinds would then call the methods of their neighbours.
constexpr KindAccess kNone{nullptr, nullptr, nullptr};

// Indexed by row kind; the monochrome, white-balance and shift rows have shapes of their own.
constexpr std::array<KindAccess, kRawSettingKindCount> kAccess = {
    RSC_ACCESS(FileType),
    RSC_ACCESS(ImageSize),
    RSC_ACCESS(ImageQuality),
    RSC_ACCESS(ExposureBias),
    RSC_ACCESS(DynamicRange),
    RSC_ACCESS(WideDRange),
    RSC_ACCESS(ToneStyle),
    RSC_ACCESS(BlackImageTone),
    kNone,
    RSC_ACCESS(GrainEffect),
    RSC_ACCESS(GrainEffectSize),
    RSC_ACCESS(LustreEffect),
    RSC_ACCESS(ColorLustreBlue),
    RSC_ACCESS(SmoothSkinEffect),
    kNone,
    kNone,
    RSC_ACCESS(HighlightTone),
    RSC_ACCESS(ShadowTone),
    RSC_ACCESS(Color),
    RSC_ACCESS(Sharpness),
    RSC_ACCESS(NoiseReduction),
    RSC_ACCESS(PortraitEnhancer),
    RSC_ACCESS(Clarity),
    RSC_ACCESS(OpticAcuity),
    RSC_ACCESS(HDR),
    RSC_ACCESS(DigitalTeleConv),
    RSC_ACCESS(ColorSpace),
    RSC_ACCESS(Rotation),
};
#undef RSC_ACCESS

// Returns null for a kind outside the table and for a kNone row. Testing cap alone is enough,
// because an entry has either all three pointers or none. Index 8, for example, is kNone, so Cap,
// Get and Set answer RCNV_ERR_PARAM for it.
const KindAccess* AccessOf(RawSettingKind kind) {
    // The range tests must come first, since they guard the array index in the last one.
    if (kind < 0 || kind >= kRawSettingKindCount || kAccess[static_cast<size_t>(kind)].cap == nullptr)
        return nullptr;
    return &kAccess[static_cast<size_t>(kind)];
}

} // namespace

int64_t MainControllerRawSettingCore::Cap(RawSettingKind kind, std::vector<int64_t>& list) {
    const KindAccess* access = AccessOf(kind);
    // The outer parentheses are required: a call binds tighter than .*, while access->cap is
    // resolved before it. On RCNV_ERR_PARAM the list is left as the caller passed it.
    return access != nullptr ? (m_controller.*access->cap)(list) : RCNV_ERR_PARAM;
}

int64_t MainControllerRawSettingCore::Get(RawSettingKind kind, int64_t& value) {
    const KindAccess* access = AccessOf(kind);
    return access != nullptr ? (m_controller.*access->get)(value) : RCNV_ERR_PARAM;
}

int64_t MainControllerRawSettingCore::Set(RawSettingKind kind, int64_t value) {
    const KindAccess* access = AccessOf(kind);
    return access != nullptr ? (m_controller.*access->set)(value) : RCNV_ERR_PARAM;
}

// Two lists do not fit the one-list signature of the table, hence a direct call; the order is
// warmCool, then magentaGreen, in all three monochrome methods.
int64_t MainControllerRawSettingCore::CapMonochromaticColor(std::vector<int64_t>& warmCool,
                                                            std::vector<int64_t>& magentaGreen) {
    return m_controller.CapMonochromaticColor(warmCool, magentaGreen);
}

int64_t MainControllerRawSettingCore::GetMonochromaticColor(int64_t& warmCool, int64_t& magentaGreen) {
    return m_controller.GetMonochromaticColor(warmCool, magentaGreen);
}

int64_t MainControllerRawSettingCore::SetMonochromaticColor(int64_t warmCool, int64_t magentaGreen) {
    return m_controller.SetMonochromaticColor(warmCool, magentaGreen);
}

int64_t MainControllerRawSettingCore::CapWhiteBalance(std::vector<int64_t>& modes,
                                                      std::vector<int64_t>& colorTemps) {
    // The controller's call also takes the four shift limits. The table's interface has no place
    // for them, so they end in these locals.
    int64_t rMin = 0, rMax = 0, bMin = 0, bMax = 0;
    return m_controller.CapWhiteBalance(modes, colorTemps, rMin, rMax, bMin, bMax);
}

int64_t MainControllerRawSettingCore::GetWhiteBalance(int64_t& mode, int64_t& colorTemp, int64_t& shiftR,
                                                      int64_t& shiftB) {
    return m_controller.GetWhiteBalance(mode, colorTemp, shiftR, shiftB);
}

// Mode, colour temperature and both shifts travel in one call, so a caller changing one of them
// must supply the other three as well.
int64_t MainControllerRawSettingCore::SetWhiteBalance(int64_t mode, int64_t colorTemp, int64_t shiftR,
                                                      int64_t shiftB) {
    return m_controller.SetWhiteBalance(mode, colorTemp, shiftR, shiftB);
}

int64_t MainControllerRawSettingCore::PushHistory() {
    return m_controller.PushHistory();
}
int64_t MainControllerRawSettingCore::SaveRawSettings() {
    return m_controller.SaveRawSettings();
}
int64_t MainControllerRawSettingCore::LoadRawSettings() {
    return m_controller.LoadRawSettings();
}
void MainControllerRawSettingCore::readStore(const std::function<void(const std::string& fileID)>& read) {
    m_controller.ReadStore(read);
}
// The change is handed on as a callback, so whether and when it runs is decided by ChangeStoreOf,
// whose result is returned.
bool MainControllerRawSettingCore::changeStoreOf(const std::string& fileID,
                                                 const std::function<void()>& change) {
    return m_controller.ChangeStoreOf(fileID, change);
}
int64_t MainControllerRawSettingCore::GetFileTypeKind() {
    return m_controller.GetFileTypeKind();
}
int64_t MainControllerRawSettingCore::GetNoiseReductionKind() {
    return m_controller.GetNoiseReductionKind();
}

bool MainControllerRawSettingCore::isConnected() {
    const ThreadObserveCamera* monitor = m_controller.GetThreadObserveCamera();
    // Without an observer thread object the camera counts as not connected.
    return monitor != nullptr && monitor->isConnected();
}

int64_t MainControllerRawSettingCore::previewTimerInterval() {
    const PreferenceController* preferences = m_controller.GetPreferenceController();
    // Either pointer may be null; the table then gets 500 instead of the configured interval.
    if (preferences == nullptr || preferences->m_preferenceConfig == nullptr)
        return 500;
    return preferences->m_preferenceConfig->previewTimerInterval;
}
