// The image exports: sending the RAW file to the camera, the sent file, ratings, and the
// developments into a file or a preview buffer.
#include "RCNVCallFrame.h"

namespace {

// A caller's path buffer in a log line: never read past the documented buffer size.
constexpr int kLoggedPathLength = static_cast<int>(RCNVClass::kSentImageCapacity) - 1;

} // namespace

extern "C" {

// The path is printed with a plain %s, which reads up to the terminator, so the caller must pass a
// terminated string. It appears in both lines, which lets an exit line be matched to its file.
RCNVResultCode RCNV_SendImage(char* pFilepath) {
    return RCNVCallFrame(
        [&] { return RCNVFrameLine("--> SendImage(), pFilepath=%s", RCNVLogText(pFilepath)); },
        [&](RCNVClass& core) { return core.SendImage(pFilepath); },
        [&](RCNVResultCode result) {
            return RCNVFrameLine("<-- SendImage(), result=%08lXh, pFilepath=%s", result,
                                 RCNVLogText(pFilepath));
        });
}

// The log spells this call GetSendedImage, so search for that name. The buffer belongs to the
// caller and is printed before the core has run, when it may hold no terminator yet; the precision
// in %.*s limits how far the log reads.
RCNVResultCode RCNV_GetSentImage(char* pFilepath) {
    return RCNVCallFrame(
        [&] {
            return RCNVFrameLine("--> GetSendedImage(), pFilepath=%.*s", kLoggedPathLength,
                                 RCNVLogText(pFilepath));
        },
        [&](RCNVClass& core) { return core.GetSentImage(pFilepath); },
        [&](RCNVResultCode result) {
            // Without a buffer there is no path to show, so the line carries the result alone.
            if (pFilepath == nullptr)
                return RCNVFrameLine("<-- GetSendedImage(), result=%08lXh", result);
            return RCNVFrameLine("<-- GetSendedImage(), result=%08lXh, pFilepath=%.*s", result,
                                 kLoggedPathLength, RCNVLogText(pFilepath));
        });
}

// The three reserved values pass through unchanged, and the rating comes last. All four are of
// type long, so a shifted argument compiles without complaint.
RCNVResultCode RCNV_SetRating(char* pFilepath, long lReserved1, long lReserved2, long lReserved3,
                              long lRating) {
    return RCNVCallFrame(
        [&] { return RCNVFrameLine("--> SetRating(), pFilepath=%s", RCNVLogText(pFilepath)); },
        [&](RCNVClass& core) {
            return core.SetRating(pFilepath, lReserved1, lReserved2, lReserved3, lRating);
        },
        [](RCNVResultCode result) { return RCNVFrameLine("<-- SetRating(), result=%08lXh", result); });
}

RCNVResultCode RCNV_ConvertImage(char* pOutputFilePath, char* pOutputFileName) {
    return RCNVCallFrame(
        [&] { return RCNVFrameLine("--> ConvertImage(), pOutputFilePath=%s", RCNVLogText(pOutputFilePath)); },
        [&](RCNVClass& core) {
            // Must be a named local variable: it lives until the conversion has returned and its
            // result is formed, and it is also destroyed if the conversion throws. An unnamed
            // temporary would end before ConvertImage starts.
            RCNVClass::RawDevelopingScope developing(core);
            return core.ConvertImage(pOutputFilePath, pOutputFileName);
        },
        [&](RCNVResultCode result) {
            // The file name is printed only at the exit, cut to one character less than its
            // buffer, because the core may have left it without a terminator.
            if (pOutputFileName == nullptr)
                return RCNVFrameLine("<-- ConvertImage(), result=%08lXh", result);
            return RCNVFrameLine("<-- ConvertImage(), result=%08lXh, pOutputFileName=%.*s", result,
                                 static_cast<int>(RCNVClass::kOutputFileNameCapacity) - 1,
                                 RCNVLogText(pOutputFileName));
        });
}

RCNVResultCode RCNV_PreviewImage(long lPreviewMode, unsigned char** ppPreview, unsigned long* pPreviewSize) {
    return RCNVCallFrame([&] { return RCNVFrameLine("--> PreviewImage(), lPreviewMode=%ld", lPreviewMode); },
                         [&](RCNVClass& core) {
                             // Held for the whole development, as in RCNV_ConvertImage.
                             RCNVClass::RawDevelopingScope developing(core);
                             return core.PreviewImage(lPreviewMode, ppPreview, pPreviewSize);
                         },
                         [&](RCNVResultCode result) {
                             // The next line dereferences the size, so a null pointer has to be
                             // sorted out first. The size is printed whatever the result, so after
                             // a failure it shows whatever the caller's variable then holds.
                             if (pPreviewSize == nullptr)
                                 return RCNVFrameLine("<-- PreviewImage(), result=%08lXh", result);
                             return RCNVFrameLine("<-- PreviewImage(), result=%08lXh, pPreviewSize=%lu",
                                                  result, *pPreviewSize);
                         });
}

// Takes the address by value, so the caller's pointer is not cleared and must not be used again
// after a successful delete.
RCNVResultCode RCNV_DeletePreviewImage(unsigned char* pPreview) {
    return RCNVCallFrame([] { return RCNVFrameLine("--> DeletePreviewImage()"); },
                         [&](RCNVClass& core) { return core.DeletePreviewImage(pPreview); },
                         [](RCNVResultCode result) {
                             return RCNVFrameLine("<-- DeletePreviewImage(), result=%08lXh", result);
                         });
}

} // extern "C"
