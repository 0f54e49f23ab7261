// The profile exports' core: attached profiles of images and the registered profiles of the
// connected camera's model, combined with the settings store and its rejected-setting rules.
#include "RCNVClass.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "CDebugLogMac.h"
#include "CToolString.h"
#include "RAWSettingsClass.h"
#include "RCNVUnknownError.h"

namespace {

// HasType compares for exact equality, so a new entry needs the leading dot and the letter case
// that GetFileExtension returns.
constexpr const char* kAttachedTypes[] = {".jpg", ".jpeg", ".tif", ".tiff", ".orw", ".heif", ".heic"};
// Only a RAW file, or a HEIF file, can take a profile made for another image.
constexpr const char* kPasteTypes[] = {".orw", ".heif", ".heic"};
// Narrower than the paste list: a registered profile is applied to .orw only, so a .heif path that
// PasteAttachedProfile accepts is refused by ReadApplyTarget with RCNV_ERR_UNSUPPORTED.
constexpr const char* kApplyTypes[] = {".orw"};

// Throws for a path without an extension; the caller answers RCNV_ERR_UNKNOWN.
bool HasType(const char* path, std::span<const char* const> types) {
    const std::string extension = RCNVClass::GetFileExtension(path);
    // The std::string on the left makes this a comparison of text, not of pointers. An extension
    // that matches no entry gives false, which is a different outcome from a path with no
    // extension at all.
    return std::any_of(types.begin(), types.end(), [&](const char* type) { return extension == type; });
}

// Logs and returns in one step so that an export can leave with a single return statement. The
// name is that of the export, which ties the line to the call that failed.
RCNVResultCode ProfileNullParameter(const char* name) {
    DEBUG_LOG("%s-->,Parameter pointer is NULL, result=%08lXh", name, RCNV_ERR_PARAM);
    return RCNV_ERR_PARAM;
}

// Same result code as NotConnectedWithResult; only the log text differs. Which of the two an
// export uses decides its log line, not what its caller receives.
RCNVResultCode NotConnected(const char* name) {
    DEBUG_LOG("%s-->,Camera is not connected", name);
    return RCNV_ERR_UNAVAILABLE;
}

RCNVResultCode NotConnectedWithResult(const char* name) {
    DEBUG_LOG("%s-->,Camera is not connected, result=%08lXh", name, RCNV_ERR_UNAVAILABLE);
    return RCNV_ERR_UNAVAILABLE;
}

// The argument is the export's own parameter name as text, so the line shows which path was
// refused. The path must be non-null here because it is printed with %s.
RCNVResultCode NotSupported(const char* name, const char* argument, const char* path) {
    DEBUG_LOG("%s-->,Is not support file, result=%08lXh, %s=%s", name, RCNV_ERR_UNSUPPORTED, argument, path);
    return RCNV_ERR_UNSUPPORTED;
}

// These operations end with RCNV_ERR_UNKNOWN and no line of their own.
template <typename Method> RCNVResultCode CatchQuietly(Method&& method) noexcept {
    // The wrapper is noexcept, so an exception that got past this block would end the process. The
    // catch-all turns each one into a result code, including the one HasType throws for a path
    // without an extension.
    try {
        return method();
    } catch (...) {
        return RCNV_ERR_UNKNOWN;
    }
}

// Shared by the exports and the helpers below. Records read by one step stay in the store under a
// target constant, and later steps name that target instead of passing the settings along.
RAWSettingsClass& ProfileStore() {
    return RequireInstance(RAWSettingsClass::GetInstance());
}

// The image's shooting condition, when the connected camera develops such an image.
RCNVResultCode ReadSupportedCondition(const RCNVClass& core, const char* name, const char* path,
                                      ImageClass::Exif_ShootCond& condition) {
    // The condition is filled through the pointer, so callers may use it only when this function
    // returns RCNV_OK.
    const RCNVResultCode result =
        RequireInstance(ImageClass::GetInstance()).GetExifShootingCondition(&condition, path);
    if (result != RCNV_OK) {
        DEBUG_LOG("%s-->,ImageClass:GetExifShootingCondition error, result=%08lXh", name, result);
        return result;
    }
    // A readable image that the connected camera does not support gets RCNV_ERR_UNSUPPORTED
    // without a log line here, unlike the extension refusal in NotSupported.
    return core.IsSupportFile(condition) ? RCNV_OK : RCNV_ERR_UNSUPPORTED;
}

// The shooting condition of an image of one of the types that a profile is pasted or applied to.
RCNVResultCode ReadTargetImage(const RCNVClass& core, const char* name, std::span<const char* const> types,
                               const char* argument, const char* path,
                               ImageClass::Exif_ShootCond& condition) {
    // The extension is tested before the image's Exif data is requested, so a file of the wrong
    // type is refused by its name alone.
    if (!HasType(path, types))
        return NotSupported(name, argument, path);
    return ReadSupportedCondition(core, name, path, condition);
}

// The shooting-condition rules, then the development-setting rules, on the target's record.
RCNVResultCode ApplyRules(const char* name, long target) {
    // The second rule set runs only when the first succeeded. Both work in place on the record
    // that target names, so that record has to be filled before this call.
    RCNVResultCode result = ProfileStore().SetShootCondExclusiveRAWSettings(target);
    if (result != RCNV_OK) {
        DEBUG_LOG("%s-->,RAWSettingsClass::SetShootCondExclusiveRAWSettings error, result=%08lXh", name,
                  result);
        return result;
    }
    result = ProfileStore().SetDevSettingExclusiveRAWSettings(target);
    if (result != RCNV_OK)
        DEBUG_LOG("%s-->,RAWSettingsClass::SetDevSettingExclusiveRAWSettings error, result=%08lXh", name,
                  result);
    // Reached with the second rule set's result, whether it succeeded or has just been logged as
    // failed.
    return result;
}

// Called as the last step, after the rules have run on the same target. Its result becomes the
// export's result, so an error from here can follow a profile that has already been loaded or
// written.
RCNVResultCode ReportRejected(const char* name, RCNV_RejectedSettings* rejected, long target) {
    const RCNVResultCode result = ProfileStore().GetRejectedSettings(rejected, target);
    if (result != RCNV_OK)
        DEBUG_LOG("%s-->,RAWSettingsClass::GetRejectedSettings error, result=%08lXh", name, result);
    return result;
}

// A registered-profile operation's result, with its line when it failed.
RCNVResultCode RegisteredResult(const char* name, const char* operation, RCNVResultCode result,
                                const char* folder, const char* file) {
    // The store operation has already run by the time this is entered, because callers pass the
    // call itself as the result argument. The operation text only completes the log line and has
    // to be kept in step with that call by hand.
    if (result != RCNV_OK)
        DEBUG_LOG("%s-->,RAWSettingsClass::%s error, result=%08lXh, pRegFolderpath=%s, pRegFileName=%s", name,
                  operation, result, folder, file);
    return result;
}

// A paste record filled by `fill`, fitted to the image in the second slot and written as its
// attached profile; the settings it had to replace are reported.
RCNVResultCode PasteFitted(RCNVClass& core, const char* name, const char* argument, const char* path,
                           const ImageClass::Exif_ShootCond& condition, long (RAWSettingsClass::*fill)(),
                           RCNV_RejectedSettings* rejected) {
    // Slot 2 holds the condition of the image being written to, while LoadAttachedProfile puts the
    // condition of the image it makes current in slot 1. It is set before the rules run, so that
    // they follow the slot for this image.
    core.SetShootCondScopes(condition, 2);
    RAWSettingsClass& store = ProfileStore();
    // The member pointer is the only difference in source between the two users:
    // CopyClipboardRAWSettings for a copied profile, CopyApplyRAWSettings for a registered one.
    // Everything after this works on kTargetPaste, so a new fill method must leave its settings in
    // that record.
    RCNVResultCode result = (store.*fill)();
    if (result != RCNV_OK) {
        // Both fill methods share this line; the name at its start tells which operation was
        // running.
        DEBUG_LOG("%s-->,RAWSettingsClass::CopyRAWSettingsForPaste error, result=%08lXh", name, result);
        return result;
    }
    // The rules come before the write, so the profile is written from the fitted record, and a
    // rule failure returns before PasteProfile is called for the image.
    result = ApplyRules(name, kTargetPaste);
    if (result != RCNV_OK)
        return result;
    result = store.PasteProfile(path);
    if (result != RCNV_OK) {
        DEBUG_LOG("%s-->,RAWSettingsClass::PasteProfile error, result=%08lXh, %s=%s", name, result, argument,
                  path);
        return result;
    }
    // The report comes after the write. If it fails, the caller gets an error although
    // PasteProfile has already succeeded.
    return ReportRejected(name, rejected, kTargetPaste);
}

} // namespace

// The checks run in a fixed order: null path, camera, extension, then the store. For example,
// "a.png" ends with RCNV_ERR_UNSUPPORTED, while "a" makes HasType throw and leaves through the
// outer wrapper.
RCNVResultCode RCNVClass::AttachProfile(long lEditable, const char* pSaveFilePath) {
    static const char* const kName = "AttachProfile";
    return CatchUnknownError(kName, [&] {
        // Tested first because both the extension check and the log lines read the path.
        if (pSaveFilePath == nullptr)
            return ProfileNullParameter(kName);
        if (!GetCameraConnected())
            return NotConnected(kName);
        if (!HasType(pSaveFilePath, kAttachedTypes))
            return NotSupported(kName, "pSaveFilePath", pSaveFilePath);
        const RCNVResultCode result = ProfileStore().CreateCustomProfile(pSaveFilePath, lEditable);
        if (result != RCNV_OK)
            DEBUG_LOG("%s-->,RAWSettingsClass::CreateCustomProfile error, result=%08lXh, pSaveFilePath=%s, "
                      "lEditable=%ld",
                      kName, result, pSaveFilePath, lEditable);
        return result;
    });
}

// Makes the profile attached to an image the current record. The image is checked before the store
// is changed, then the profile is read, tied to this file and either kept as stored or passed
// through the rules.
RCNVResultCode RCNVClass::LoadAttachedProfile(const char* pLoadFilePath) {
    static const char* const kName = "LoadAttachedProfile";
    return CatchQuietly([&] {
        if (pLoadFilePath == nullptr)
            return ProfileNullParameter(kName);
        if (!GetCameraConnected())
            return NotConnected(kName);
        if (!HasType(pLoadFilePath, kAttachedTypes))
            return NotSupported(kName, "pLoadFilePath", pLoadFilePath);
        ImageClass::Exif_ShootCond condition;
        // Done before ReadCustomProfile so that an unreadable or unsupported image is refused
        // while the current record is still untouched.
        RCNVResultCode result = ReadSupportedCondition(*this, kName, pLoadFilePath, condition);
        if (result != RCNV_OK)
            return result;
        RAWSettingsClass& store = ProfileStore();
        // Reads straight into the current record. A later failure in this function returns with
        // the newly read profile in place, not the one that was current before.
        result = store.ReadCustomProfile(pLoadFilePath, kTargetCurrent);
        if (result != RCNV_OK) {
            DEBUG_LOG(
                "%s-->,RAWSettingsClass::ReadCustomProfileForCurrent error, result=%08lXh, pLoadFilePath=%s",
                kName, result, pLoadFilePath);
            return result;
        }
        // The file the profile sits beside names the output, whatever name was written inside it
        // (a copied or renamed pair), a fixed profile too.
        store.SetCurrentSourceFile(pLoadFilePath);
        // Slot 1 belongs to the current image. It is set after the profile has been read and
        // before ApplyRules, so the rules meet the condition of this image.
        SetShootCondScopes(condition, 1);
        // A nonzero value selects the fixed case. With 1 only the settings history is cleared and
        // ApplyRules is skipped; with 0 the rules run and may replace settings that do not fit.
        if (store.GetEditable() != 0) {
            // The settings a developed image was made with stay exactly as stored.
            result = store.ClearRAWSettingsHistory();
            if (result != RCNV_OK) {
                DEBUG_LOG("%s-->,RAWSettingsClass::ClearRAWSettingsHistory error, result=%08lXh", kName,
                          result);
                return result;
            }
        } else {
            // This export has no parameter for rejected settings, so unlike LoadRegisteredProfile
            // it does not report what the rules replaced.
            result = ApplyRules(kName, kTargetCurrent);
            if (result != RCNV_OK)
                return result;
        }
        // Logged last, so the output shows the settings after the rules rather than as they were
        // read.
        store.OutputLog();
        OutputLogCapability(condition.strTetherRawCondCode.c_str());
        return RCNV_OK;
    });
}

// Works without a connected camera, as do CheckCopiedProfile, ClearCopiedProfile and
// DeleteAttachedProfile. Fitting to an image and its camera is left to PasteAttachedProfile.
RCNVResultCode RCNVClass::CopyAttachedProfile(const char* pCopyFilePath) {
    static const char* const kName = "CopyAttachedProfile";
    return CatchUnknownError(kName, [&] {
        if (pCopyFilePath == nullptr)
            return ProfileNullParameter(kName);
        if (!HasType(pCopyFilePath, kAttachedTypes))
            return NotSupported(kName, "pCopyFilePath", pCopyFilePath);
        const RCNVResultCode result = ProfileStore().CopyProfile(pCopyFilePath);
        if (result != RCNV_OK)
            DEBUG_LOG("%s-->,RAWSettingsClass::CopyProfile error, result=%08lXh, pCopyFilePath=%s", kName,
                      result, pCopyFilePath);
        return result;
    });
}

// Writes the previously copied profile to another image. The rules are applied for the receiving
// image, and the settings they replaced come back through pRejectedSettings, which is therefore
// required.
RCNVResultCode RCNVClass::PasteAttachedProfile(const char* pPasteFilePath,
                                               RCNV_RejectedSettings* pRejectedSettings) {
    static const char* const kName = "PasteAttachedProfile";
    return CatchQuietly([&] {
        if (pPasteFilePath == nullptr || pRejectedSettings == nullptr)
            return ProfileNullParameter(kName);
        if (!GetCameraConnected())
            return NotConnected(kName);
        ImageClass::Exif_ShootCond condition;
        // The target image is judged before the copied profile is looked for, so an unsupported
        // image gives its own error even when nothing has been copied.
        const RCNVResultCode result =
            ReadTargetImage(*this, kName, kPasteTypes, "pPasteFilePath", pPasteFilePath, condition);
        if (result != RCNV_OK)
            return result;
        // Without a copied profile there is nothing to fill the paste record from, so the call
        // stops with RCNV_ERR_STATE before slot 2 or the paste record is touched.
        if (!ProfileStore().ExistTempRAWSettings()) {
            DEBUG_LOG("%s-->,RAWSettingsClass::CopiedProfile Is Null error, result=%08lXh", kName,
                      RCNV_ERR_STATE);
            return RCNV_ERR_STATE;
        }
        return PasteFitted(*this, kName, "pPasteFilePath", pPasteFilePath, condition,
                           &RAWSettingsClass::CopyClipboardRAWSettings, pRejectedSettings);
    });
}

// Clearing when nothing has been copied is an error, RCNV_ERR_STATE, and not a silent success.
// Callers that only want an empty state have to accept that code too.
RCNVResultCode RCNVClass::ClearCopiedProfile() {
    static const char* const kName = "ClearCopiedProfile";
    return CatchUnknownError(kName, [&] {
        RAWSettingsClass& store = ProfileStore();
        if (!store.ExistTempRAWSettings()) {
            DEBUG_LOG("%s-->,RAWSettingsClass::CopiedProfile Is Null error, result=%08lXh", kName,
                      RCNV_ERR_STATE);
            return RCNV_ERR_STATE;
        }
        // The store's result is passed on as it is, so a failure here adds no log line in this
        // function.
        return store.ClearCopiedRAWSettings();
    });
}

// The answer travels through plCopiedProfile; the return value tells only whether the question
// could be answered.
RCNVResultCode RCNVClass::CheckCopiedProfile(long* plCopiedProfile) {
    static const char* const kName = "CheckCopiedProfile";
    return CatchUnknownError(kName, [&] {
        if (plCopiedProfile == nullptr)
            return ProfileNullParameter(kName);
        return ProfileStore().CheckCopiedProfile(plCopiedProfile);
    });
}

// The path names the image that the profile sits beside, which is why it is checked against the
// same image types as AttachProfile.
RCNVResultCode RCNVClass::DeleteAttachedProfile(const char* pDeleteFilePath) {
    static const char* const kName = "DeleteAttachedProfile";
    return CatchUnknownError(kName, [&] {
        if (pDeleteFilePath == nullptr)
            return ProfileNullParameter(kName);
        if (!HasType(pDeleteFilePath, kAttachedTypes))
            return NotSupported(kName, "pDeleteFilePath", pDeleteFilePath);
        const RCNVResultCode result = ProfileStore().DeleteCustomProfile(pDeleteFilePath);
        if (result != RCNV_OK)
            DEBUG_LOG("%s-->,RAWSettingsClass::DeleteCustomProfile error, result=%08lXh, pDeleteFilePath=%s",
                      kName, result, pDeleteFilePath);
        return result;
    });
}

RCNVResultCode RCNVClass::RegisterProfile(const char* pRegFolderpath, const char* pRegFileName) {
    static const char* const kName = "RegisterProfile";
    return CatchUnknownError(kName, [&] {
        if (pRegFolderpath == nullptr || pRegFileName == nullptr)
            return ProfileNullParameter(kName);
        if (!GetCameraConnected())
            return NotConnected(kName);
        // Saving needs more than a camera: RequireImageRecord must also agree. Its refusal code is
        // returned unchanged and the store is not asked to save.
        if (const RCNVResultCode refused = RequireImageRecord(kName); refused != RCNV_OK)
            return refused;
        return RegisteredResult(kName, "SaveRegisteredProfile",
                                ProfileStore().SaveRegisteredProfile(pRegFolderpath, pRegFileName),
                                pRegFolderpath, pRegFileName);
    });
}

// Loads a registered profile into the current record. No image is named, so the shooting-condition
// slots are left as they are, and the rules always run, with no fixed case as in
// LoadAttachedProfile.
RCNVResultCode RCNVClass::LoadRegisteredProfile(const char* pRegFolderpath, const char* pRegFileName,
                                                RCNV_RejectedSettings* pRejectedSettings) {
    static const char* const kName = "LoadRegisteredProfile";
    return CatchUnknownError(kName, [&] {
        if (pRegFolderpath == nullptr || pRegFileName == nullptr || pRejectedSettings == nullptr)
            return ProfileNullParameter(kName);
        if (!GetCameraConnected())
            return NotConnectedWithResult(kName);
        RAWSettingsClass& store = ProfileStore();
        RCNVResultCode result =
            RegisteredResult(kName, "ReadRegisteredProfile",
                             store.ReadRegisteredProfile(pRegFolderpath, pRegFileName, kTargetCurrent),
                             pRegFolderpath, pRegFileName);
        if (result != RCNV_OK)
            return result;
        // Runs only on a profile that was read successfully, and must come before the rejected
        // settings are collected, since the report covers what the rules replaced.
        result = ApplyRules(kName, kTargetCurrent);
        if (result != RCNV_OK)
            return result;
        store.OutputLog();
        // A failure to report is returned as the result even though the new profile is already
        // current and logged.
        return ReportRejected(kName, pRejectedSettings, kTargetCurrent);
    });
}

RCNVResultCode RCNVClass::DeleteRegisteredProfile(const char* pRegFolderpath, const char* pRegFileName) {
    static const char* const kName = "DeleteRegisteredProfile";
    return CatchUnknownError(kName, [&] {
        if (pRegFolderpath == nullptr || pRegFileName == nullptr)
            return ProfileNullParameter(kName);
        if (!GetCameraConnected())
            return NotConnectedWithResult(kName);
        return RegisteredResult(kName, "DeleteRegisteredProfile",
                                ProfileStore().DeleteRegisteredProfile(pRegFolderpath, pRegFileName),
                                pRegFolderpath, pRegFileName);
    });
}

// The store receives only the folder, the file name and the new name. pRegOrgProfileName serves
// the log lines alone, yet it must be non-null because they print it with %s.
RCNVResultCode RCNVClass::RenameRegisteredProfile(const char* pRegFolderpath, const char* pRegFileName,
                                                  const char* pRegOrgProfileName,
                                                  const char* pRegRenameProfileName) {
    static const char* const kName = "RenameRegisteredProfile";
    return CatchUnknownError(kName, [&] {
        if (pRegFolderpath == nullptr || pRegFileName == nullptr || pRegOrgProfileName == nullptr ||
            pRegRenameProfileName == nullptr)
            return ProfileNullParameter(kName);
        if (!GetCameraConnected())
            return NotConnectedWithResult(kName);
        // An unchanged name is answered as success without calling the store. strcmp is
        // case-sensitive, so a change from "a" to "A" still goes through as a real rename.
        if (strcmp(pRegFileName, pRegRenameProfileName) == 0) {
            DEBUG_LOG("%s-->,pRegFileName = pRegRenameProfileName, result=%08lXh, pRegFileName=%s, "
                      "pRegOrgProfileName=%s, pRegRenameProfileName=%s",
                      kName, RCNV_OK, pRegFileName, pRegOrgProfileName, pRegRenameProfileName);
            return RCNV_OK;
        }
        const RCNVResultCode result =
            ProfileStore().RenameRegisteredProfile(pRegFolderpath, pRegFileName, pRegRenameProfileName);
        if (result != RCNV_OK)
            DEBUG_LOG(
                "%s-->,RAWSettingsClass::RenameRegisteredProfile error, result=%08lXh, pRegFolderpath=%s, "
                "pRegFileName=%s, pRegOrgProfileName=%s, pRegRenameProfileName=%s",
                kName, result, pRegFolderpath, pRegFileName, pRegOrgProfileName, pRegRenameProfileName);
        return result;
    });
}

// Shares its work with EnumUnreadableRegisteredProfile; the final false selects the store's
// ordinary labels, and the name passed in keeps the log lines of the two apart.
RCNVResultCode RCNVClass::EnumRegisteredProfile(const char* pRegFolderpath, long* plRegProfileListNum,
                                                _RCNV_PROFILE_LIST* pRegProfileList) {
    return ListRegisteredProfiles("EnumRegisteredProfile", pRegFolderpath, plRegProfileListNum,
                                  pRegProfileList, false);
}

RCNVResultCode RCNVClass::EnumUnreadableRegisteredProfile(const char* pRegFolderpath,
                                                          long* plRegProfileListNum,
                                                          _RCNV_PROFILE_LIST* pRegProfileList) {
    return ListRegisteredProfiles("EnumUnreadableRegisteredProfile", pRegFolderpath, plRegProfileListNum,
                                  pRegProfileList, true);
}

// Serves a two-call protocol. The first call passes a null list and gets the count; the caller
// then allocates that many elements and calls again with the count still in plRegProfileListNum,
// where it now acts as the capacity. The capacity is copied out before the store is handed the
// same pointer and may overwrite it.
RCNVResultCode RCNVClass::ListRegisteredProfiles(const char* kName, const char* pRegFolderpath,
                                                 long* plRegProfileListNum,
                                                 _RCNV_PROFILE_LIST* pRegProfileList, bool unreadable) {
    return CatchUnknownError(kName, [&] {
        if (pRegFolderpath == nullptr || plRegProfileListNum == nullptr)
            return ProfileNullParameter(kName);
        if (!GetCameraConnected())
            return NotConnectedWithResult(kName);
        // The caller sized the list from the count of its counting call.
        const long capacity = *plRegProfileListNum;
        std::vector<std::string> labels;
        std::vector<std::string> unread;
        // The store collects unreadable names only when given a vector for them, so the ordinary
        // listing passes nullptr.
        const RCNVResultCode result = ProfileStore().EnumRegisteredProfile(
            pRegFolderpath, plRegProfileListNum, labels, unreadable ? &unread : nullptr);
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,RAWSettingsClass::EnumRegisteredProfile error, result=%08lXh, pRegFolderpath=%s",
                      kName, result, pRegFolderpath);
            return result;
        }
        // After the swap the code below can treat both listings alike. The count is taken again
        // from the swapped list, so that a counting call returns the number of unreadable names.
        if (unreadable) {
            labels.swap(unread);
            *plRegProfileListNum = static_cast<long>(labels.size());
        }
        // This is the counting call: the count is already stored, and there is no list to fill.
        if (pRegProfileList == nullptr)
            return RCNV_OK;
        // Profiles added since the counting call do not overrun the list.
        const size_t written = std::min(labels.size(), static_cast<size_t>(std::max(capacity, 0L)));
        // With 5 names and a capacity of 3, three elements are filled and 3 is returned as the
        // count; with 2 names and a capacity of 5, both are 2. A negative capacity is raised to 0
        // before the cast to size_t, which would otherwise turn it into a huge limit.
        for (size_t i = 0; i < written; ++i) {
            _RCNV_PROFILE_LIST& element = pRegProfileList[i];
            // Clears the whole field first, so that no earlier bytes of the caller's buffer remain
            // behind a shorter name.
            memset(element.strProfileName, 0, sizeof element.strProfileName);
            CToolString().StrCopy(element.strProfileName, sizeof element.strProfileName, labels[i].c_str());
        }
        *plRegProfileListNum = static_cast<long>(written);
        return RCNV_OK;
    });
}

// Reads the registered profile into the apply record, then copies it to the paste record and fits
// it to the image there. Neither step names the current record as its target.
RCNVResultCode RCNVClass::ApplyRegisteredProfile(const char* pRegFolderpath, const char* pRegFileName,
                                                 const char* pApplyFilePath,
                                                 RCNV_RejectedSettings* pRejectedSettings) {
    static const char* const kName = "ApplyRegisteredProfile";
    return CatchQuietly([&] {
        if (pRegFolderpath == nullptr || pRegFileName == nullptr || pApplyFilePath == nullptr ||
            pRejectedSettings == nullptr)
            return ProfileNullParameter(kName);
        if (!GetCameraConnected())
            return NotConnected(kName);
        // The profile is read before the image is checked, so when both are unusable the caller
        // sees the profile's error.
        RCNVResultCode result =
            RegisteredResult(kName, "ReadRegisteredProfile",
                             ProfileStore().ReadRegisteredProfile(pRegFolderpath, pRegFileName, kTargetApply),
                             pRegFolderpath, pRegFileName);
        if (result != RCNV_OK)
            return result;
        return ApplyRecordToImage(kName, pApplyFilePath, pRejectedSettings);
    });
}

// Kept apart from the write so that the type and camera checks can be made alone, and the
// condition they yield handed to the four-argument ApplyRecordToImage.
RCNVResultCode RCNVClass::ReadApplyTarget(const char* name, const char* pApplyFilePath,
                                          ImageClass::Exif_ShootCond& condition) const {
    return ReadTargetImage(*this, name, kApplyTypes, "pApplyFilePath", pApplyFilePath, condition);
}

// Checks the image and reads its condition, then passes both to the overload below. The apply
// record must already be filled, as ApplyRegisteredProfile does.
RCNVResultCode RCNVClass::ApplyRecordToImage(const char* name, const char* pApplyFilePath,
                                             RCNV_RejectedSettings* pRejected) {
    ImageClass::Exif_ShootCond condition;
    const RCNVResultCode result = ReadApplyTarget(name, pApplyFilePath, condition);
    if (result != RCNV_OK)
        return result;
    return ApplyRecordToImage(name, pApplyFilePath, condition, pRejected);
}

// Makes no check of type or camera itself: the condition must come from a successful
// ReadApplyTarget on the same path, or the rules would fit the profile to a different image.
RCNVResultCode RCNVClass::ApplyRecordToImage(const char* name, const char* pApplyFilePath,
                                             const ImageClass::Exif_ShootCond& condition,
                                             RCNV_RejectedSettings* pRejected) {
    return PasteFitted(*this, name, "pApplyFilePath", pApplyFilePath, condition,
                       &RAWSettingsClass::CopyApplyRAWSettings, pRejected);
}

// Has no catch wrapper, so the exception for a path without an extension reaches the caller. The
// path must not be null, as there is no check here.
bool RCNVClass::HasAttachedProfileType(const char* path) {
    return HasType(path, kAttachedTypes);
}
