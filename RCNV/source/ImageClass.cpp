#include "ImageClass.h"

#include <atomic>
#include <cstdio>
#include <utility>

#include "CToolString.h"

namespace {

std::atomic<ImageClass*> gImageClass{nullptr};

} // namespace

void ImageClass::CreateInstance() {
    if (gImageClass.load() == nullptr)
        gImageClass.store(new ImageClass());
}

ImageClass* ImageClass::GetInstance() {
    return gImageClass.load();
}

void ImageClass::DeleteInstance() {
    delete gImageClass.exchange(nullptr);
}

ImageClass::ImageClass() = default;

ImageClass::~ImageClass() = default;

RCNVResultCode ImageClass::SetImageFilePath(const char* path) {
    m_imageFilePath = path != nullptr ? path : "";
    return RCNV_OK;
}

RCNVResultCode ImageClass::GetImageFilePath(char* buffer, uint32_t capacity) {
    if (buffer == nullptr)
        return RCNV_ERR_PARAM;
    CToolString().StrCopy(buffer, capacity, m_imageFilePath.c_str());
    return RCNV_OK;
}

RCNVResultCode ImageClass::SetSoftwareName(std::string name) {
    m_softwareName = std::move(name);
    return RCNV_OK;
}

RCNVResultCode ImageClass::GetSoftwareName(std::string& name) {
    name = m_softwareName;
    return RCNV_OK;
}

RCNVResultCode ImageClass::GetComRating(long* rating) {
    if (rating == nullptr)
        return RCNV_ERR_PARAM;
    *rating = m_lComRating;
    return RCNV_OK;
}

RCNVResultCode ImageClass::GetComXMPFlg(long* flag) {
    if (flag == nullptr)
        return RCNV_ERR_PARAM;
    *flag = m_lComXMPFlg;
    return RCNV_OK;
}

RCNVResultCode ImageClass::SetComXMPFlg(long flag) {
    m_lComXMPFlg = flag;
    return RCNV_OK;
}

RCNVResultCode ImageClass::SetOtherRating(long rating) {
    m_lOtherRating = rating;
    return RCNV_OK;
}

RCNVResultCode ImageClass::GetOtherRating(long* rating) {
    if (rating == nullptr)
        return RCNV_ERR_PARAM;
    *rating = m_lOtherRating;
    return RCNV_OK;
}

RCNVResultCode ImageClass::DeleteImage() {
    m_image.reset();
    m_imageSize = 0;
    return RCNV_OK;
}

bool ImageClass::CheckFileExistence(const char* path) {
    if (path == nullptr)
        return false;
    FILE* file = fopen(path, "r");
    if (file == nullptr)
        return false;
    fclose(file);
    return true;
}

// ---- Not built yet ----

RCNVResultCode ImageClass::ReadImageFile(const char*, unsigned char**, unsigned long*) {
    return RCNV_ERR_UNAVAILABLE;
}

RCNVResultCode ImageClass::CreateImageFile(const char*, const unsigned char*, unsigned long, char*) {
    return RCNV_ERR_UNAVAILABLE;
}

const char* ImageClass::GetImageCopyName(const char*, std::string&, std::string&) {
    return nullptr;
}

bool ImageClass::MoveToTrash(const char*) {
    return false;
}

RCNVResultCode ImageClass::WriteXmp(const char*, long, unsigned char**, unsigned long*) {
    return RCNV_ERR_UNAVAILABLE;
}

RCNVResultCode ImageClass::ReadImage(CAMKIT_HANDLE, CAMKIT_ImageInformation*, unsigned char**,
                                     unsigned long*) {
    return RCNV_ERR_UNAVAILABLE;
}

RCNVResultCode ImageClass::ReadPreviewImage(CAMKIT_HANDLE, unsigned char**, unsigned long*, long*) {
    return RCNV_ERR_UNAVAILABLE;
}

RCNVResultCode ImageClass::DeletePreviewImage(unsigned char*) {
    return RCNV_ERR_UNAVAILABLE;
}

RCNVResultCode ImageClass::ChangeExifImageRotation(unsigned char**, unsigned long*, long, long, long) {
    return RCNV_ERR_UNAVAILABLE;
}

RCNVResultCode ImageClass::JfifToExif(const char*, const std::vector<unsigned char>&,
                                      const std::vector<unsigned char>&, const std::vector<unsigned char>&,
                                      const std::vector<unsigned char>&, int32_t, int32_t,
                                      const std::string&) {
    return RCNV_ERR_UNAVAILABLE;
}
