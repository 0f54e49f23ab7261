// What the preview geometry reads of the application core: file facts and the crop configuration.
// The core implements these; tests use fakes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

inline constexpr int32_t kPreviewFileTypeORW = 1;

struct PreviewFileFacts {
    int32_t fileType = 0;  // 1 ORW, 2 JPEG, 3 TIFF, 4 HEIF, 0 other
    int64_t rawWidth = -1; // -1 while not read
    int64_t rawHeight = -1;
};

class PreviewFileLookup {
public:
    virtual ~PreviewFileLookup() = default;
    // Facts of a registered file; nothing for an unknown file ID.
    virtual std::optional<PreviewFileFacts> GetFileFacts(const std::string& fileID) const = 0;
};

// A stored crop-ratio part as the preview uses it: the file holding it is the user's, so a value
// outside 1 to 99999 counts as the default 1.
double CropRatioPart(int64_t stored);

class PreviewCropSettings {
public:
    virtual ~PreviewCropSettings() = default;
    // "CropStyle": 0 free frame, any other value a fixed ratio.
    virtual int64_t CropStyle() const = 0;
    // "CropRatioWidth" and "CropRatioHeight" as stored.
    virtual int64_t StoredCropRatioWidth() const = 0;
    virtual int64_t StoredCropRatioHeight() const = 0;

    double CropRatioWidth() const { return CropRatioPart(StoredCropRatioWidth()); }
    double CropRatioHeight() const { return CropRatioPart(StoredCropRatioHeight()); }
};
