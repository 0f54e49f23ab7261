// The profile exports: attached profiles of images and the registered profiles of the camera's model.
#include "RCNVCallFrame.h"

namespace {

// The exit line of the exports that report the result alone.
auto ResultLine(const char* name) {
    // Captures the name pointer by value, because the parameter is gone once ResultLine has
    // returned; the string literals passed in below live for the whole run. The format pads the
    // code to eight hex digits, so a result of 0x1002 is logged as 00001002h.
    return [name](RCNVResultCode result) { return RCNVFrameLine("<-- %s(), result=%08lXh", name, result); };
}

} // namespace

extern "C" {

// Neither argument is checked here: a null path or an unexpected lEditable goes on to the core as
// given.
RCNVResultCode RCNV_AttachProfile(long lEditable, const char* pSaveFilePath) {
    // The three callables build the entry line, do the work on the core and build the exit line.
    // Capturing by reference is enough as long as the frame runs them before it returns; a frame
    // that stored them would be left with dangling references to the parameters.
    return RCNVCallFrame(
        [&] {
            // The path goes through RCNVLogText for the log alone, since a null pointer given to
            // %s is undefined behaviour; the core still gets the original pointer.
            return RCNVFrameLine("--> AttachProfile(), lEditable=%ld, pSaveFilePath=%s", lEditable,
                                 RCNVLogText(pSaveFilePath));
        },
        [&](RCNVClass& core) { return core.AttachProfile(lEditable, pSaveFilePath); },
        ResultLine("AttachProfile"));
}

RCNVResultCode RCNV_LoadAttachedProfile(const char* pLoadFilePath) {
    return RCNVCallFrame(
        [&] {
            return RCNVFrameLine("--> LoadAttachedProfile(), pLoadFilePath=%s", RCNVLogText(pLoadFilePath));
        },
        [&](RCNVClass& core) { return core.LoadAttachedProfile(pLoadFilePath); },
        ResultLine("LoadAttachedProfile"));
}

// No destination is passed. This call hands over only a source path and the paste export only its
// target path, so whatever links the two steps is kept behind the core.
RCNVResultCode RCNV_CopyAttachedProfile(const char* pCopyFilePath) {
    return RCNVCallFrame(
        [&] {
            return RCNVFrameLine("--> CopyAttachedProfile(), pCopyFilePath=%s", RCNVLogText(pCopyFilePath));
        },
        [&](RCNVClass& core) { return core.CopyAttachedProfile(pCopyFilePath); },
        ResultLine("CopyAttachedProfile"));
}

// pRejectedSettings goes to the core alone and is in neither log line, so the log of a paste shows
// the path and the result but not which settings were refused.
RCNVResultCode RCNV_PasteAttachedProfile(const char* pPasteFilePath,
                                         RCNV_RejectedSettings* pRejectedSettings) {
    return RCNVCallFrame(
        [&] {
            return RCNVFrameLine("--> PasteAttachedProfile(), pPasteFilePath=%s",
                                 RCNVLogText(pPasteFilePath));
        },
        [&](RCNVClass& core) { return core.PasteAttachedProfile(pPasteFilePath, pRejectedSettings); },
        ResultLine("PasteAttachedProfile"));
}

RCNVResultCode RCNV_ClearCopiedProfile(void) {
    return RCNVCallFrame([] { return RCNVFrameLine("--> ClearCopiedProfile()"); },
                         [](RCNVClass& core) { return core.ClearCopiedProfile(); },
                         ResultLine("ClearCopiedProfile"));
}

// The pointer is never dereferenced in this function, so a null one reaches the core unchanged.
// The value stored through it is not logged; only the result code is.
RCNVResultCode RCNV_CheckCopiedProfile(long* plCopiedProfile) {
    return RCNVCallFrame([] { return RCNVFrameLine("--> CheckCopiedProfile()"); },
                         [&](RCNVClass& core) { return core.CheckCopiedProfile(plCopiedProfile); },
                         ResultLine("CheckCopiedProfile"));
}

RCNVResultCode RCNV_DeleteAttachedProfile(const char* pDeleteFilePath) {
    return RCNVCallFrame(
        [&] {
            return RCNVFrameLine("--> DeleteAttachedProfile(), pDeleteFilePath=%s",
                                 RCNVLogText(pDeleteFilePath));
        },
        [&](RCNVClass& core) { return core.DeleteAttachedProfile(pDeleteFilePath); },
        ResultLine("DeleteAttachedProfile"));
}

// Folder and file name stay two separate strings down to the core. Both have the same type, so the
// compiler would not notice if they were swapped.
RCNVResultCode RCNV_RegisterProfile(const char* pRegFolderpath, const char* pRegFileName) {
    return RCNVCallFrame(
        [&] {
            return RCNVFrameLine("--> RegisterProfile(), pRegFolderpath=%s, pRegFileName=%s",
                                 RCNVLogText(pRegFolderpath), RCNVLogText(pRegFileName));
        },
        [&](RCNVClass& core) { return core.RegisterProfile(pRegFolderpath, pRegFileName); },
        ResultLine("RegisterProfile"));
}

RCNVResultCode RCNV_LoadRegisteredProfile(const char* pRegFolderpath, const char* pRegFileName,
                                          RCNV_RejectedSettings* pRejectedSettings) {
    return RCNVCallFrame(
        [&] {
            return RCNVFrameLine("--> LoadRegisteredProfile(), pRegFolderpath=%s, pRegFileName=%s",
                                 RCNVLogText(pRegFolderpath), RCNVLogText(pRegFileName));
        },
        [&](RCNVClass& core) {
            // The order here is folder, file, output structure, as in the export's own parameter
            // list.
            return core.LoadRegisteredProfile(pRegFolderpath, pRegFileName, pRejectedSettings);
        },
        ResultLine("LoadRegisteredProfile"));
}

RCNVResultCode RCNV_DeleteRegisteredProfile(const char* pRegFolderpath, const char* pRegFileName) {
    return RCNVCallFrame(
        [&] {
            return RCNVFrameLine("--> DeleteRegisteredProfile(), pRegFolderpath=%s, pRegFileName=%s",
                                 RCNVLogText(pRegFolderpath), RCNVLogText(pRegFileName));
        },
        [&](RCNVClass& core) { return core.DeleteRegisteredProfile(pRegFolderpath, pRegFileName); },
        ResultLine("DeleteRegisteredProfile"));
}

// Four strings of one type follow each other: the folder and file name locate the profile, then
// come the original and the new profile name. Keep this order in the log line and in the core call
// alike.
RCNVResultCode RCNV_RenameRegisteredProfile(const char* pRegFolderpath, const char* pRegFileName,
                                            const char* pRegOrgProfileName,
                                            const char* pRegRenameProfileName) {
    return RCNVCallFrame(
        [&] {
            // The two adjacent literals join into one format with four %s, which take the four
            // texts below in order.
            return RCNVFrameLine("--> RenameRegisteredProfile(), pRegFolderpath=%s, pRegFileName=%s, "
                                 "pRegOrgProfileName=%s, pRegRenameProfileName=%s",
                                 RCNVLogText(pRegFolderpath), RCNVLogText(pRegFileName),
                                 RCNVLogText(pRegOrgProfileName), RCNVLogText(pRegRenameProfileName));
        },
        [&](RCNVClass& core) {
            return core.RenameRegisteredProfile(pRegFolderpath, pRegFileName, pRegOrgProfileName,
                                                pRegRenameProfileName);
        },
        ResultLine("RenameRegisteredProfile"));
}

namespace {

using ProfileListing = RCNVResultCode (RCNVClass::*)(const char*, long*, _RCNV_PROFILE_LIST*);

// Shared body of the two enumeration exports, which differ only in the log name and in the core
// method reached through the member pointer. The unnamed namespace gives it internal linkage, so
// it is not exported although it stands inside the extern "C" block.
RCNVResultCode ListingFrame(const char* name, ProfileListing listing, const char* pRegFolderpath,
                            long* plRegProfileListNum, _RCNV_PROFILE_LIST* pRegProfileList) {
    return RCNVCallFrame(
        [&] { return RCNVFrameLine("--> %s(), pRegFolderpath=%s", name, RCNVLogText(pRegFolderpath)); },
        [&](RCNVClass& core) {
            // The parentheses around core.*listing are required, because a function call binds
            // more tightly than the .* operator.
            return (core.*listing)(pRegFolderpath, plRegProfileListNum, pRegProfileList);
        },
        [&](RCNVResultCode result) {
            // Guards only the dereference below. The core has already been called with the null
            // pointer by then, and its result is still logged.
            if (plRegProfileListNum == nullptr)
                return RCNVFrameLine("<-- %s(), result=%08lXh", name, result);
            // The count is read when the exit line is built, so it shows what the variable holds
            // after the core's work, not the value the caller put in.
            return RCNVFrameLine("<-- %s(), result=%08lXh, plRegProfileListNum=%ld", name, result,
                                 *plRegProfileListNum);
        });
}

} // namespace

// The log name and the member pointer are given separately and must be kept in step by hand; a
// mismatch would compile and label the log wrongly.
RCNVResultCode RCNV_EnumRegisteredProfile(const char* pRegFolderpath, long* plRegProfileListNum,
                                          _RCNV_PROFILE_LIST* pRegProfileList) {
    return ListingFrame("EnumRegisteredProfile", &RCNVClass::EnumRegisteredProfile, pRegFolderpath,
                        plRegProfileListNum, pRegProfileList);
}

// Has the same parameters as RCNV_EnumRegisteredProfile, which is what lets both core methods fit
// the one ProfileListing type.
RCNVResultCode RCNV_EnumUnreadableRegisteredProfile(const char* pRegFolderpath, long* plRegProfileListNum,
                                                    _RCNV_PROFILE_LIST* pRegProfileList) {
    return ListingFrame("EnumUnreadableRegisteredProfile", &RCNVClass::EnumUnreadableRegisteredProfile,
                        pRegFolderpath, plRegProfileListNum, pRegProfileList);
}

// Takes two locations: folder and file name for the registered profile, and a complete path for
// the file it is applied to.
RCNVResultCode RCNV_ApplyRegisteredProfile(const char* pRegFolderpath, const char* pRegFileName,
                                           const char* pApplyFilePath,
                                           RCNV_RejectedSettings* pRejectedSettings) {
    return RCNVCallFrame(
        [&] {
            return RCNVFrameLine("--> ApplyRegisteredProfile(), pRegFolderpath=%s, pRegFileName=%s, "
                                 "pApplyFilePath=%s",
                                 RCNVLogText(pRegFolderpath), RCNVLogText(pRegFileName),
                                 RCNVLogText(pApplyFilePath));
        },
        [&](RCNVClass& core) {
            // The rejected settings go last, after the target path, and leave no trace in the log.
            return core.ApplyRegisteredProfile(pRegFolderpath, pRegFileName, pApplyFilePath,
                                               pRejectedSettings);
        },
        ResultLine("ApplyRegisteredProfile"));
}

} // extern "C"
