// The crop and cropped-preview exports.
#include "RCNVCallFrame.h"

extern "C" {

// Both sizes are of type long, horizontal first, so the compiler will not notice if they are
// swapped.
RCNVResultCode RCNV_CropImage(char* pFilepath, char* pCropFilepath, long lImageSize_H, long lImageSize_V,
                              _RCNV_CropArea* pArea, double dAngle) {
    // The three functions build the entry line, do the work on the core and build the exit line.
    // They may capture this function's parameters by reference, so they must not be kept beyond
    // the call. The result is printed as at least eight hexadecimal digits: 16 appears as
    // 00000010h.
    return RCNVCallFrame(
        [] { return RCNVFrameLine("--> CropImage()"); },
        [&](RCNVClass& core) {
            return core.CropImage(pFilepath, pCropFilepath, lImageSize_H, lImageSize_V, pArea, dAngle);
        },
        [](RCNVResultCode result) { return RCNVFrameLine("<-- CropImage(), result=%08lXh", result); });
}

// The color values run blue, green, red, not the more usual red first, and must keep that order on
// the way to the core.
RCNVResultCode RCNV_PreviewCroppedImage(RCNV_PreviewImage_Info* pSrcInfo, double dAngle, long lBlue,
                                        long lGreen, long lRed, RCNV_PreviewImage_Info* pDstInfo) {
    return RCNVCallFrame([] { return RCNVFrameLine("--> PreviewCroppedImage()"); },
                         [&](RCNVClass& core) {
                             return core.PreviewCroppedImage(pSrcInfo, dAngle, lBlue, lGreen, lRed, pDstInfo);
                         },
                         [](RCNVResultCode result) {
                             return RCNVFrameLine("<-- PreviewCroppedImage(), result=%08lXh", result);
                         });
}

// The pointers are passed on without being read here, and the log shows neither the dimensions nor
// the buffer.
RCNVResultCode RCNV_AllocPreviewBuffer(long lWidth, long lHeight, unsigned char** ppPreview,
                                       unsigned long* plSize) {
    return RCNVCallFrame(
        [] { return RCNVFrameLine("--> AllocPreviewBuffer()"); },
        [&](RCNVClass& core) { return core.AllocPreviewBuffer(lWidth, lHeight, ppPreview, plSize); },
        [](RCNVResultCode result) {
            return RCNVFrameLine("<-- AllocPreviewBuffer(), result=%08lXh", result);
        });
}

// The pointer comes by value, so the caller's own variable still holds the old address afterwards.
RCNVResultCode RCNV_DeletePreviewBuffer(unsigned char* pPreview) {
    return RCNVCallFrame([] { return RCNVFrameLine("--> DeletePreviewBuffer()"); },
                         [&](RCNVClass& core) { return core.DeletePreviewBuffer(pPreview); },
                         [](RCNVResultCode result) {
                             return RCNVFrameLine("<-- DeletePreviewBuffer(), result=%08lXh", result);
                         });
}

} // extern "C"
