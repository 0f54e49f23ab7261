// The image-file exports of the browser: inspection, the Exif block, copy and delete.
#include "RCNVCallFrame.h"

namespace {

// Caller buffers that the core may have left as the caller passed them: logged up to their width.
constexpr int kLoggedOrgFileName = static_cast<int>(RCNVClass::kOrgFileNameCapacity) - 1;
// Used as the precision of %.*s, which caps the characters read. One less than the capacity leaves
// out the terminator's place: a capacity of 100 would print 99 characters at most.
constexpr int kLoggedCopyName = static_cast<int>(RCNVClass::kCopyNameCapacity) - 1;

} // namespace

extern "C" {

// The arguments must keep the same order here, in the core call and in the exit line; many are
// pointers to long, so a swap would compile and only show up as wrong values.
RCNVResultCode RCNV_Inspect(const char* pFilepath, long* plSupportCode, long* plExistAttachedFile,
                            char* plOrgFileName, long* plAngle, long* plFileerror,
                            _RCNV_OBJECT_INFO* pObjectInfo, long* plReserved2, long* plReserved3) {
    return RCNVCallFrame(
        [&] { return RCNVFrameLine("--> Inspect(), pFilepath=%s", RCNVLogText(pFilepath)); },
        [&](RCNVClass& core) {
            return core.Inspect(pFilepath, plSupportCode, plExistAttachedFile, plOrgFileName, plAngle,
                                plFileerror, pObjectInfo, plReserved2, plReserved3);
        },
        [&](RCNVResultCode result) {
            // One null among the nine pointers drops all the details, since the full line
            // dereferences several of them. The last three are printed as addresses, and their
            // casts to long compile only where long is as wide as a pointer, as on 64-bit macOS.
            if (pFilepath == nullptr || plSupportCode == nullptr || plExistAttachedFile == nullptr ||
                plOrgFileName == nullptr || plAngle == nullptr || plFileerror == nullptr ||
                pObjectInfo == nullptr || plReserved2 == nullptr || plReserved3 == nullptr)
                return RCNVFrameLine("<-- Inspect(), result=%08lXh", result);
            // The last three are the pointers themselves.
            return RCNVFrameLine("<-- Inspect(), result=%08lXh, pFilepath=%s, plSupportCode=%ld, "
                                 "plExistAttachedFile=%ld, plOrgFileName=%.*s, plAngle=%ld, plFileerror=%ld, "
                                 "pObjectInfo=%ld, plReserved2=%ld, plReserved3=%ld",
                                 result, pFilepath, *plSupportCode, *plExistAttachedFile, kLoggedOrgFileName,
                                 plOrgFileName, *plAngle, *plFileerror, reinterpret_cast<long>(pObjectInfo),
                                 reinterpret_cast<long>(plReserved2), reinterpret_cast<long>(plReserved3));
        });
}

// The Exif structure is not mentioned in the log; the entry line names the file and the exit line
// gives only the result.
RCNVResultCode RCNV_GetImageFileInfo(const char* pFilepath, _RCNV_EXIF_INFO* pExifInfo) {
    return RCNVCallFrame(
        [&] { return RCNVFrameLine("--> GetImageFileInfo(), pFilepath=%s", RCNVLogText(pFilepath)); },
        [&](RCNVClass& core) { return core.GetImageFileInfo(pFilepath, pExifInfo); },
        [](RCNVResultCode result) { return RCNVFrameLine("<-- GetImageFileInfo(), result=%08lXh", result); });
}

// The two paths are inputs and are printed whole at the entry. The file name is a buffer of the
// caller and is left for the exit line, after the core has had the chance to fill it.
RCNVResultCode RCNV_CopyImage(const char* pInputFilepath, const char* pOutputFilepath, long lFileType,
                              char* pOutputFileName) {
    return RCNVCallFrame(
        [&] {
            return RCNVFrameLine("--> CopyImage(), pInputFilepath=%s,pOutputFilepath=%s,lFileType=%ld",
                                 RCNVLogText(pInputFilepath), RCNVLogText(pOutputFilepath), lFileType);
        },
        [&](RCNVClass& core) {
            return core.CopyImage(pInputFilepath, pOutputFilepath, lFileType, pOutputFileName);
        },
        [&](RCNVResultCode result) {
            // Printed after failures too, when the buffer may still hold what the caller left in
            // it, hence the limit on its length.
            return RCNVFrameLine("<-- CopyImage(), result=%08lXh, pOutputFilepath=%.*s", result,
                                 kLoggedCopyName, RCNVLogText(pOutputFileName));
        });
}

// All arguments are logged at the entry because the exit line carries only the result; to find
// which file a failed delete concerned, look at the entry line before it.
RCNVResultCode RCNV_DeleteImage(const char* pDeleteFilepath, long lIndex, long lFileType, long lString) {
    return RCNVCallFrame(
        [&] {
            return RCNVFrameLine(
                "--> RCNV_DeleteImage(), pDeleteFilepath=%s,lIndex=%ld,lFileType=%ld,lString=%ld ",
                RCNVLogText(pDeleteFilepath), lIndex, lFileType, lString);
        },
        [&](RCNVClass& core) { return core.DeleteImage(pDeleteFilepath, lIndex, lFileType, lString); },
        [](RCNVResultCode result) { return RCNVFrameLine("<-- DeleteImage(), result=%08lXh", result); });
}

} // extern "C"
