// The library's image-file service: the one owner of image files and image buffers, the sent-image
// path, the rating state of the image last inspected and the software name stamped into images.
#pragma once

#include <cstdint>
#include <fstream>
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

    // The camera as the image retrieval sees it: the camera SDK binding, the connection state and
    // the pause between polls. Tests put a fake in its place.
    class CameraAccess {
    public:
        virtual ~CameraAccess() = default;
        virtual bool IsConnected();
        virtual RCNVResultCode ReadImageInfo(CAMKIT_HANDLE camera, CAMKIT_ImageInformation* information);
        virtual RCNVResultCode ReadImage(CAMKIT_HANDLE camera, unsigned char* data, unsigned long size);
        virtual RCNVResultCode DeleteImage(CAMKIT_HANDLE camera);
        virtual void Sleep(int64_t milliseconds);
    };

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
    // The caller's buffer for the name CreateImageFile wrote.
    static constexpr uint32_t kCreatedPathCapacity = 2560;

    // ---- Files and image buffers ----

    // Reads the whole file into a new array that the caller frees with delete[]. On failure *data
    // is null and *size 0. 0x91001 when the file does not open, 0x91002 when it cannot be read.
    RCNVResultCode ReadBinaryFile(const char* path, unsigned char** data, unsigned long* size);
    // Reads the whole file into the image buffer and hands out the buffer (the service keeps it).
    RCNVResultCode ReadImageFile(const char* path, unsigned char** data, unsigned long* size);
    // Frees the image buffer (a file read whole, or the developed image).
    RCNVResultCode DeleteImage();
    // Writes the bytes to a new file under the first free name for the path, created exclusively,
    // and copies that name into writtenPath (kCreatedPathCapacity bytes). Frees the image buffer in
    // every case. 0x2004 when no name is free or writing fails (nothing is left behind), 0x91001
    // when the file cannot be created.
    RCNVResultCode CreateImageFile(const char* path, const unsigned char* data, unsigned long size,
                                   char* writtenPath);
    // The path itself when no file of that name exists, else "stem(n).ext" for the first free n
    // from 1 to 999 (the counter goes into the file name, never into a folder's); empty when all
    // are taken. A name that exists but cannot be read counts as taken. Throws
    // std::invalid_argument when the file name has no extension to put the counter before.
    std::string GetCreateImageFileName(const char* path);
    // The copy name (GetCreateImageFileName) and the attached-profile path of the copy; the result
    // is the profile path's text, or null after a failure.
    const char* GetImageCopyName(const char* path, std::string& copyPath, std::string& copyProfilePath);
    // True when the file can be opened for reading.
    bool CheckFileExistence(const char* path);
    bool MoveToTrash(const char* path);

    // ---- Developed and preview images from the camera ----

    // Waits for the developed image with the conversion timing and keeps it as the image buffer;
    // the buffer is handed out, the service keeps it.
    RCNVResultCode ReadImage(CAMKIT_HANDLE camera, CAMKIT_ImageInformation* information, unsigned char** data,
                             unsigned long* size);
    // Waits for the preview image with the preview timing and keeps it as the preview buffer, which
    // the application is lent until DeletePreviewImage. *format is the low byte of the image format.
    RCNVResultCode ReadPreviewImage(CAMKIT_HANDLE camera, unsigned char** data, unsigned long* size,
                                    long* format);
    // The waiting loop: polls every pollingMs until a JPEG, TIFF or HEIF image is ready and reads it
    // into a new array (*data, freed by the caller with delete[]). 0x2002 after timeoutMs of pauses
    // (an image that turns up then is deleted in the camera), 0x9100 for another image format.
    RCNVResultCode ReadConvertImage(CAMKIT_HANDLE camera, CAMKIT_ImageInformation* information,
                                    unsigned char** data, unsigned long* size, int64_t pollingMs,
                                    int64_t timeoutMs);
    // Frees a preview buffer the application gives back (null: the kept one); nothing while no camera
    // is connected.
    RCNVResultCode DeletePreviewImage(unsigned char* data);
    // Null puts the camera SDK back; the service does not own the access.
    void SetCameraAccess(CameraAccess* access);

    // ---- Not built yet: each answers RCNV_ERR_UNAVAILABLE and changes nothing ----

    RCNVResultCode GetExifShootingCondition(Exif_ShootCond* condition, const char* path);
    RCNVResultCode GetExifInformation(Exif_ShootCond* condition, const char* path);
    RCNVResultCode WriteXmp(const char* path, long rating, unsigned char** data, unsigned long* size);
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
    // Lent to the application, which gives it back; not freed with the service.
    unsigned char* m_previewImage = nullptr;
    uint64_t m_previewImageSize = 0;

    // ---- Shooting condition of the image last inspected ----

    // ---- Ratings and software name ----
    long m_lComRating = 0;   // from the XMP packet of the file last inspected
    long m_lOtherRating = 0; // kept for the sent image
    long m_lComXMPFlg = 0;
    std::string m_softwareName;

    // ---- Camera ----
    CameraAccess m_cameraSDK;
    CameraAccess* m_camera = &m_cameraSDK;
};
