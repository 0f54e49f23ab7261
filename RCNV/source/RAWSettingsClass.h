// The store of development-settings records: the current record with its undo and redo history,
// the snapshot, and the copied, paste and apply records that profiles travel through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/property_tree/ptree_fwd.hpp>

#include "RCNV.h"

// Selects a record of the store; any other value selects the current record.
enum RAWSettingsTarget : long {
    kTargetCurrent = 1,
    kTargetCopied = 2,
    kTargetPaste = 3,
    kTargetApply = 4,
};

// One field of the record as the log dump writes it, in dump order.
struct RAWSettingsField {
    const char* name;
    size_t offset;
    size_t textWidth; // 0 for a number
};
extern const RAWSettingsField kRAWSettingsFields[];
extern const size_t kRAWSettingsFieldCount;

// Copies a text field of a record into a field of the same width: up to the terminator, never
// reading or writing past the width, always terminated.
void CopyRecordText(char* destination, const char* source, size_t width);

// No lock of its own: it is used only inside the API lock.
class RAWSettingsClass {
public:
    static void CreateInstance();
    // The store, or null before CreateInstance and after DeleteInstance.
    static RAWSettingsClass* GetInstance();
    static void DeleteInstance();

    RAWSettingsClass(const RAWSettingsClass&) = delete;
    RAWSettingsClass& operator=(const RAWSettingsClass&) = delete;

    // These three need no store: the settings exchange uses them on records of its own.
    static long ClearRAWSettings(RCNV_RAWSettings* record);
    long ClearCurrentRAWSettings();
    long GetRAWSettings(RCNV_RAWSettings* out);
    long SetRAWSettings(RCNV_RAWSettings record);
    // Texts are copied up to their terminator and never past their width.
    static long CopyRAWSettings(RCNV_RAWSettings* destination, RCNV_RAWSettings source);
    // Compares the development values only, not the identity or the rejected values.
    static bool IsEqualRAWSettings(const RCNV_RAWSettings& first, const RCNV_RAWSettings& second);
    // True when the record carries what the camera gave for an image: its condition code, IOP code
    // and structure version. Cleared settings carry none of them.
    static bool IsImageRecord(const RCNV_RAWSettings& record);

    long PushRAWSettingsHistory();
    // The same with the given undo depth; a depth below 1 keeps the newest entry only.
    long PushRAWSettingsHistory(int64_t depth);
    long UndoRAWSettingsHistory();
    long RedoRAWSettingsHistory();
    long GetRAWSettingsHistoryNum(long* total, long* current);
    // Also drops the snapshot.
    long ClearRAWSettingsHistory();
    long SaveRAWSettings();
    long LoadRAWSettings();

    long ClearCopiedRAWSettings();
    long CheckCopiedProfile(long* out);
    bool ExistTempRAWSettings() const { return m_copied != nullptr; }
    // The copied record, created zero-filled when absent; a profile copy reads into it.
    RCNV_RAWSettings* CreateTempRAWSettings();
    long CopyClipboardRAWSettings();
    long SetApplyRAWSettings(RCNV_RAWSettings record);
    long CopyApplyRAWSettings();
    // Null for the copied or paste record before it exists.
    RCNV_RAWSettings* GetTargetRAWSettings(long target);

    // Rejected-setting rules. Each works in place on the target's record: a value that the sent
    // image's shooting conditions (the scopes of the target's slot) or the record's other settings
    // exclude is replaced, and the value it replaced is kept in the setting's lRejected* field
    // (-1: none) to be put back once the conflict is gone. 0 on success; RCNV_ERR_STATE for a
    // copied or paste record that does not exist; RCNV_ERR_UNKNOWN when a rule fails inside.
    // Dynamic range, wide dynamic range, OpticAcuity, crop mode, HDR, digital tele-converter; the
    // first failure ends the sequence.
    long SetShootCondExclusiveRAWSettings(long target);
    // File type, image size, then wide dynamic range, whose result is returned.
    long SetDevSettingExclusiveRAWSettings(long target);
    long SetDynamicRangeRejectedSetting(long target);
    long SetWideDynamicRangeRejectedSetting(long target);
    long SetOAQModeRejectedSetting(long target);
    long SetCropModeRejectedSetting(long target);
    long SetHDRRejectedSetting(long target);
    long SetDigitalTeleConvRejectedSetting(long target);
    long SetFileTypeRejectedSetting(long target);
    long SetImageSizeRejectedSetting(long target);
    long SetWideDRangeRejectedSetting(long target);
    long SetToneStyleRejectedSetting(long target);
    // Puts every kept value back into the record given, else into the target's record; the HDR
    // value only when the target is not the current record.
    long ClearRejectedSettings(long target, RCNV_RAWSettings* record = nullptr);
    long GetRejectedSettings(RCNV_RejectedSettings* out, long target);

    long OutputLog();
    long OutputLogTemp();

    // Bounded by the size given: a longer text is cut and terminated.
    static void StrCopy(char* destination, uint32_t size, const char* source);
    static void WStrCopy(char* destination, uint32_t size, const char* source);
    static int StrCmp(const char* first, const char* second);

    // The attached-profile path of an image: the extension (any case) replaced by ".VQ2" for ORW,
    // ".VQ3" for JPEG, ".VQ4" for TIFF and ".VQ5" for HEIF; empty for any other extension.
    static std::string ChangeExtensionsVQn(const std::string& imagePath);

    // ---- Profile files ----
    // A profile file is one record as XML (root "ConversionProfile"). Writing replaces the file
    // through a temporary file beside it, so a failed write leaves the previous file as it was.
    // folder: created first when not empty (and its parent, one level, when that is missing too).
    // 0, RCNV_ERR_FILE_OPEN, RCNV_ERR_WRITE, RCNV_ERR_PROFILE or RCNV_ERR_UNKNOWN.
    // beforeReplace: run once the new bytes lie flushed beside the path, before they take its place;
    // false leaves the path as it was and answers RCNV_ERR_WRITE.
    long SaveProfile(const RCNV_RAWSettings& record, const std::string& folder, const std::string& path,
                     const std::string& device, const std::string& label,
                     const std::function<bool()>& beforeReplace = {});
    // Adds the profile's elements to an empty tree.
    long SetRAWSettingsToXml(const RCNV_RAWSettings& record, boost::property_tree::ptree& tree,
                             const std::string& application, const std::string& device,
                             const std::string& label);
    // Fills the record from the file: defaults first, then what the file holds, up to the first
    // error. 0; RCNV_ERR_FILE_OPEN only when nothing lies at the path; RCNV_ERR_PROFILE for anything
    // there that is no profile to read (a file that cannot be opened, a folder, a dangling link, a
    // file cut short, of wrong values or too large); RCNV_ERR_UNKNOWN.
    long ReadProfile(RCNV_RAWSettings* record, const std::string& path);
    long SetXmlToRAWSettings(RCNV_RAWSettings* record, const boost::property_tree::ptree& tree);
    // Larger files are not read as profiles.
    static constexpr size_t kMaxProfileFileSize = 1 << 20;

    // ---- Profile storage ----
    // The attached-profile path after an old-named profile ("<image path>.VQ1") was renamed to it;
    // empty for an image type without attached profiles and when that rename failed.
    std::string GetExtensionsVQn(const std::string& imagePath);
    static std::string AddExtensionsVQ1(const std::string& path);
    // {folder}/{device}/{device}_0100, and "/{fileName}" when one is given.
    static std::string GetRegisteredProfileFilePath(const std::string& folder, const std::string& device,
                                                    const std::string* fileName = nullptr);
    // A profile or device name can be joined into a path: it holds no "/" and is not "..".
    static bool IsSafeProfileName(const std::string& name);
    // Read into the record given, else into the target's record.
    long ReadCustomProfile(const std::string& imagePath, long target, RCNV_RAWSettings* record = nullptr);
    long ReadCustomRenameProfile(const std::string& imagePath, long target,
                                 RCNV_RAWSettings* record = nullptr);
    long CreateCustomProfile(const std::string& imagePath, long editable);
    // Writes an image's attached profile. A symbolic link at the path is never written through, and
    // a file there that cannot be read as a profile goes to the Trash first, only when it is a
    // regular file that may be written: else RCNV_ERR_FILE_OPEN and nothing changes.
    long SaveAttachedProfile(const RCNV_RAWSettings& record, const std::string& path,
                             const std::string& device);
    // Every write of a user profile: a symbolic link at the path is never written through
    // (RCNV_ERR_FILE_OPEN, nothing changes); else as SaveProfile.
    long SaveUserProfile(const RCNV_RAWSettings& record, const std::string& folder, const std::string& path,
                         const std::string& device, const std::string& label);
    // The current record names the image at the path as the one its settings belong to.
    void SetCurrentSourceFile(const std::string& imagePath);
    long DeleteCustomProfile(const std::string& imagePath);
    long CopyProfile(const std::string& imagePath);
    long PasteProfile(const std::string& imagePath);
    long ReadRegisteredProfile(const std::string& folder, const std::string& fileName, long target,
                               RCNV_RAWSettings* record = nullptr);
    // Without a record, the current record is saved.
    long SaveRegisteredProfile(const std::string& folder, const std::string& fileName,
                               const RCNV_RAWSettings* record = nullptr);
    long DeleteRegisteredProfile(const std::string& folder, const std::string& fileName);
    long RenameRegisteredProfile(const std::string& folder, const std::string& fileName,
                                 const std::string& newName);
    // Appends the labels of the connected model's profiles, sorts the list and stores its length.
    // With `unreadable`, the file names (without extension) of the profiles in the model's folder
    // that cannot be read are appended there, sorted, and not to the list.
    long EnumRegisteredProfile(const std::string& folder, long* count, std::vector<std::string>& list,
                               std::vector<std::string>* unreadable = nullptr);
    long MoveRegisteredProfile(const std::string& folder, const std::string& device);
    long MoveFiles(const std::string& source, const std::string& destination);
    static bool Profile_Cmp(const std::string& first, const std::string& second);
    // A listing element holds this many bytes with the terminator; longer labels are left out.
    static constexpr size_t kProfileLabelCapacity = sizeof(_RCNV_PROFILE_LIST::strProfileName);

    // Accessors on the current record.
    void SetShootCond(long value) { m_current.lShootCondition = value; }
    void SetWBShootCond(long value) { m_current.lWBShootCond = value; }
    void SetWhiteBalance(long value) { m_current.lWhiteBalance = value; }
    void SetWBShift_R(long value) { m_current.lWBShift_R = value; }
    void SetWBShift_B(long value) { m_current.lWBShift_B = value; }
    void SetWBColorTemp(long value) { m_current.lWBColorTemp = value; }
    void SetExposureBias(long value) { m_current.lExposureBias = value; }
    void SetDynamicRange(long value) { m_current.lDynamicRange = value; }
    void SetToneStyle(long value) { m_current.lToneStyle = value; }
    void SetFileType(long value) { m_current.lFileType = value; }
    void SetImageSize(long value) { m_current.lImageSize = value; }
    void SetImageQuality(long value) { m_current.lImageQuality = value; }
    void SetColorSpace(long value) { m_current.lColorSpace = value; }
    void SetWideDRange(long value) { m_current.lWideDynamicRange = value; }
    void SetGrainEffect(long value) { m_current.lGrainEffect = value; }
    void SetGrainEffectSize(long value) { m_current.lGrainEffectSize = value; }
    void SetLustreEffect(long value) { m_current.lColorLustreEffect = value; }
    void SetSmoothSkinEffect(long value) { m_current.lSmoothSkinEffect = value; }
    void SetColorLustreBlue(long value) { m_current.lColorLustreBlue = value; }
    void SetHighlightTone(long value) { m_current.lHighLightTone = value; }
    void SetShadowTone(long value) { m_current.lShadowTone = value; }
    void SetColor(long value) { m_current.lColorMode = value; }
    void SetSharpness(long value) { m_current.lSharpness = value; }
    void SetNoiseReduction(long value) { m_current.lNoiseReduction = value; }
    void SetClarity(long value) { m_current.lClarity = value; }
    void SetOpticAcuity(long value) { m_current.lOAQMode = value; }
    void SetHDR(long value) { m_current.lHDR = value; }
    void SetDigitalTeleConv(long value) { m_current.lDigitalTeleConv = value; }
    void SetPortraitEnhancer(long value) { m_current.lPortraitEnhancer = value; }
    void SetMonochromaticColor_RG(long value) { m_current.lMonochromaticColor_RG = value; }
    // The monochrome tone and the warm-cool axis of the monochrome colour share one field.
    void SetBlackImageTone(long value) { m_current.lBlackImageTone = value; }
    void SetMonochromaticColor_WC(long value) { m_current.lBlackImageTone = value; }
    void SetRotation(long value) { m_current.lRotationAngle = value; }

    long GetWBShootCond() const { return m_current.lWBShootCond; }
    long GetWhiteBalance() const { return m_current.lWhiteBalance; }
    long GetWBShift_R() const { return m_current.lWBShift_R; }
    long GetWBShift_B() const { return m_current.lWBShift_B; }
    long GetWBColorTemp() const { return m_current.lWBColorTemp; }
    long GetExposureBias() const { return m_current.lExposureBias; }
    long GetDynamicRange() const { return m_current.lDynamicRange; }
    long GetToneStyle() const { return m_current.lToneStyle; }
    long GetFileType() const { return m_current.lFileType; }
    long GetImageSize() const { return m_current.lImageSize; }
    long GetImageQuality() const { return m_current.lImageQuality; }
    long GetColorSpace() const { return m_current.lColorSpace; }
    long GetWideDRange() const { return m_current.lWideDynamicRange; }
    long GetGrainEffect() const { return m_current.lGrainEffect; }
    long GetGrainEffectSize() const { return m_current.lGrainEffectSize; }
    long GetLustreEffect() const { return m_current.lColorLustreEffect; }
    long GetSmoothSkinEffect() const { return m_current.lSmoothSkinEffect; }
    long GetColorLustreBlue() const { return m_current.lColorLustreBlue; }
    long GetHighlightTone() const { return m_current.lHighLightTone; }
    long GetShadowTone() const { return m_current.lShadowTone; }
    long GetColor() const { return m_current.lColorMode; }
    long GetSharpness() const { return m_current.lSharpness; }
    long GetNoiseReduction() const { return m_current.lNoiseReduction; }
    long GetClarity() const { return m_current.lClarity; }
    long GetOpticAcuity() const { return m_current.lOAQMode; }
    long GetHDR() const { return m_current.lHDR; }
    long GetDigitalTeleConv() const { return m_current.lDigitalTeleConv; }
    long GetPortraitEnhancer() const { return m_current.lPortraitEnhancer; }
    long GetMonochromaticColor_RG() const { return m_current.lMonochromaticColor_RG; }
    long GetBlackImageTone() const { return m_current.lBlackImageTone; }
    long GetMonochromaticColor_WC() const { return m_current.lBlackImageTone; }
    long GetRotation() const { return m_current.lRotationAngle; }
    long GetRotationAngle() const { return m_current.lRotationAngle; }
    long GetEditable() const { return m_current.lEditable; }
    long GetFileError() const { return m_current.lFileerror; }
    // Empty while no image has been sent.
    std::string GetOrgFileName() const;

    long GetRejectedFileType() const { return m_current.lRejectedFileType; }
    long GetRejectedDynamicRange() const { return m_current.lRejectedDynamicRange; }
    long GetRejectedOAQMode() const { return m_current.lRejectedOAQMode; }
    long GetRejectedWideDynamicRange() const { return m_current.lRejectedWideDynamicRange; }
    long GetRejectedImageSize() const { return m_current.lRejectedImageSize; }
    long GetRejectedImageQuality() const { return m_current.lRejectedImageQuality; }
    long GetRejectedColor() const { return m_current.lRejectedColor; }
    long GetRejectedHighlightTone() const { return m_current.lRejectedHighlightTone; }
    long GetRejectedShadowTone() const { return m_current.lRejectedShadowTone; }
    long GetRejectedBlackImageTone() const { return m_current.lRejectedBlackImageTone; }
    long GetRejectedClarity() const { return m_current.lRejectedClarity; }
    long GetRejectedColorSpace() const { return m_current.lRejectedColorSpace; }
    long GetRejectedHDR() const { return m_current.lRejectedHDR; }
    long GetRejectedDigitalTeleConv() const { return m_current.lRejectedDigitalTeleConv; }

private:
    RAWSettingsClass();
    ~RAWSettingsClass() = default;

    // Undo and redo: the current record goes to the newest end of `to`, the newest entry of `from`
    // becomes current. `list` names `from` in the log.
    long StepHistory(const char* function, const char* list, std::deque<RCNV_RAWSettings>& from,
                     std::deque<RCNV_RAWSettings>& to);
    // Writes the fields of a record, one line each.
    static void OutputLogFields(const RCNV_RAWSettings& record);

    RCNV_RAWSettings m_current;
    std::deque<RCNV_RAWSettings> m_undo; // oldest first
    std::deque<RCNV_RAWSettings> m_redo; // oldest first
    std::unique_ptr<RCNV_RAWSettings> m_copied;
    std::unique_ptr<RCNV_RAWSettings> m_paste;
    RCNV_RAWSettings m_apply;
    std::unique_ptr<RCNV_RAWSettings> m_snapshot;
};
