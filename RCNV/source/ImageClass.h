// The library's image-file service: the one owner of image files and image buffers, the sent-image
// path, the rating state of the image last inspected and the software name stamped into images.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CAMKITAPI.h"
#include "RCNV.h"

// No lock of its own: every caller runs inside the API lock.
class ImageClass {
public:
    // The shooting condition of an image file, filled by its reader.
    struct Exif_ShootCond;

    static void CreateInstance();
    // The service, or null before CreateInstance and after DeleteInstance.
    static ImageClass* GetInstance();
    static void DeleteInstance();

    ImageClass(const ImageClass&) = delete;
    ImageClass& operator=(const ImageClass&) = delete;

    // ---- Sent image, ratings and software name ----

    // The empty text means that no file is sent.
    RCNVResultCode SetImageFilePath(const char* path);
    // Copies the sent-image path, cut to the capacity and terminated.
    RCNVResultCode GetImageFilePath(char* buffer, uint32_t capacity = kPathCapacity);
    RCNVResultCode SetSoftwareName(std::string name);
    RCNVResultCode GetSoftwareName(std::string& name);
    // The rating and XMP flag of the file whose shooting condition was read last.
    RCNVResultCode GetComRating(long* rating);
    RCNVResultCode GetComXMPFlg(long* flag);
    RCNVResultCode SetComXMPFlg(long flag);
    // The kept rating of the sent image.
    RCNVResultCode SetOtherRating(long rating);
    RCNVResultCode GetOtherRating(long* rating);

    static constexpr uint32_t kPathCapacity = 2048;

    // ---- Files and image buffers ----

    // Frees the image buffer (a file read whole, or the developed image).
    RCNVResultCode DeleteImage();
    // True when the file can be opened for reading.
    bool CheckFileExistence(const char* path);

    // ---- Not built yet: each answers RCNV_ERR_UNAVAILABLE (false, or no name) and changes nothing ----

    RCNVResultCode GetExifShootingCondition(Exif_ShootCond* condition, const char* path);
    RCNVResultCode GetExifInformation(Exif_ShootCond* condition, const char* path);
    RCNVResultCode ReadImageFile(const char* path, unsigned char** data, unsigned long* size);
    RCNVResultCode CreateImageFile(const char* path, const unsigned char* data, unsigned long size,
                                   char* writtenPath);
    // The profile path of the copy name, or null when no name was found.
    const char* GetImageCopyName(const char* path, std::string& copyPath, std::string& copyProfilePath);
    bool MoveToTrash(const char* path);
    RCNVResultCode WriteXmp(const char* path, long rating, unsigned char** data, unsigned long* size);
    RCNVResultCode ReadImage(CAMKIT_HANDLE camera, CAMKIT_ImageInformation* information, unsigned char** data,
                             unsigned long* size);
    RCNVResultCode ReadPreviewImage(CAMKIT_HANDLE camera, unsigned char** data, unsigned long* size,
                                    long* format);
    RCNVResultCode DeletePreviewImage(unsigned char* data);
    RCNVResultCode ChangeExifImageRotation(unsigned char** data, unsigned long* size, long rotation,
                                           long format, long overwrite);
    RCNVResultCode JfifToExif(const char* outputPath, const std::vector<unsigned char>& source,
                              const std::vector<unsigned char>& cropped,
                              const std::vector<unsigned char>& thumbnail,
                              const std::vector<unsigned char>& preview, int32_t width, int32_t height,
                              const std::string& softwareName);

private:
    ImageClass();
    ~ImageClass();

    // ---- Sent image and buffers ----
    std::string m_imageFilePath;
    std::unique_ptr<unsigned char[]> m_image; // a file read whole, or the developed image
    uint64_t m_imageSize = 0;
    // Handed to the application, which gives it back; not freed with the service.
    unsigned char* m_previewImage = nullptr;
    uint64_t m_previewImageSize = 0;

    // ---- Shooting condition of the image last inspected ----

    // ---- Ratings and software name ----
    long m_lComRating = 0;   // from the XMP packet of the file last inspected
    long m_lOtherRating = 0; // kept for the sent image
    long m_lComXMPFlg = 0;
    std::string m_softwareName;
};
