// The 55 title/value rows of the image-information pane, built from the library's formatted Exif
// record of a file and the file's object-information record. No user-interface dependency; one
// object serves one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "RCNV.h"

struct ExifViewerRow {
    uint32_t id = 0;
    uint32_t display = 1;
    std::string title; // UTF-8
    std::string value; // UTF-8 as the records hold it
};

class PLRImageExifInfo {
public:
    // Fills the label tables when not yet filled; the rows carry titles and empty values.
    PLRImageExifInfo();
    ~PLRImageExifInfo();
    PLRImageExifInfo(const PLRImageExifInfo&) = delete;
    PLRImageExifInfo& operator=(const PLRImageExifInfo&) = delete;

    // Rebuilds every row from the two records, read only during the call; a null record reads as
    // all zero.
    void BuildViewerData(const _RCNV_OBJECT_INFO* objectInfo, const _RCNV_EXIF_INFO* exifInfo);
    // In ascending id order; valid until the next build or the end of the object.
    const std::vector<ExifViewerRow*>& GetViewerRows() const { return m_rows; }

    static constexpr size_t kRowCount = 55;
    // Whether the row's value comes from the object-information record (the file's own rows).
    static bool ReadsObjectInfo(uint32_t id);

private:
    void DeleteRows();

    const _RCNV_OBJECT_INFO* m_objectInfo = nullptr;
    const _RCNV_EXIF_INFO* m_exifInfo = nullptr;
    std::vector<ExifViewerRow*> m_rows;
};
