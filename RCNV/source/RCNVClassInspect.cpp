// What the browser shows of an image file, and copying and deleting images with their attached
// profiles.
#include "RCNVClass.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "CDebugLogMac.h"
#include "CToolString.h"
#include "RAWSettingsClass.h"
#include "RCNVSettingCodes.h"
#include "RCNVUnknownError.h"

namespace {

// Marks a condition without a sequence number. Inspect also sets it itself when the Exif data
// could not be read.
constexpr uint16_t kNoSequenceNumber = 0xFFFF;

RCNVResultCode InspectNullParameter(const char* name) {
    DEBUG_LOG("%s-->,Parameter pointer is NULL, result=%08lXh", name, RCNV_ERR_PARAM);
    return RCNV_ERR_PARAM;
}

// A text from a file into a field of a record: cut to fit, terminated.
template <size_t Width> void PutField(char (&field)[Width], const std::string& text) {
    CToolString().StrCopy(field, Width, text.c_str());
}

// The date separators of "YYYY:MM:DD ..." become "/".
template <size_t Width> void SlashDate(char (&field)[Width]) {
    // Turns "YYYY:MM:DD hh:mm:ss" into "YYYY/MM/DD hh:mm:ss"; the colons of the time stay.
    // Positions past the end of the text are skipped, so an empty date stays empty.
    const size_t length = strnlen(field, Width);
    for (size_t position : {size_t{4}, size_t{7}})
        if (position < length)
            field[position] = '/';
}

ImageClass& Images() {
    return RequireInstance(ImageClass::GetInstance());
}

// One write may take fewer bytes than offered, so this repeats until nothing is left. If 40000 of
// 65536 bytes are taken, the next round offers the remaining 25536. An interrupted call is
// repeated, and a result of 0 counts as failure so that the loop cannot run forever.
bool WriteAll(int fd, const char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Streams the open source into the open destination; false on an error or when nothing was copied.
bool CopyStream(int in, int out) {
    std::vector<char> buffer(64 * 1024);
    uint64_t total = 0;
    for (;;) {
        const ssize_t got = read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        if (!WriteAll(out, buffer.data(), static_cast<size_t>(got)))
            return false;
        total += static_cast<uint64_t>(got);
    }
    // The flush brings out write errors that the system had delayed, so they count against the
    // copy. An empty source also gives false, and ImageCopyFile then removes the empty
    // destination.
    return total > 0 && fsync(out) == 0;
}

} // namespace

// Gathers the attached profile first and the Exif data second, then derives the support code and
// the object record. A missing or unreadable profile does not stop it. plOrgFileName, plAngle and
// plFileerror are written only when a profile was read, so the caller must set them beforehand.
// The two reserved pointers must be given but are not written.
RCNVResultCode RCNVClass::Inspect(const char* pFilepath, long* plSupportCode, long* plExistAttachedFile,
                                  char* plOrgFileName, long* plAngle, long* plFileerror,
                                  _RCNV_OBJECT_INFO* pObjectInfo, long* plReserved2, long* plReserved3) {
    static const char* const kName = "Inspect";
    return CatchUnknownError(kName, [&] {
        if (pFilepath == nullptr || plSupportCode == nullptr || plExistAttachedFile == nullptr ||
            plOrgFileName == nullptr || plAngle == nullptr || plFileerror == nullptr ||
            pObjectInfo == nullptr || plReserved2 == nullptr || plReserved3 == nullptr)
            return InspectNullParameter(kName);
        memset(pObjectInfo, 0, sizeof *pObjectInfo);
        *plSupportCode = 0;
        *plExistAttachedFile = 0;

        RCNV_RAWSettings profile;
        memset(&profile, 0, sizeof profile);
        const RCNVResultCode read =
            RequireInstance(RAWSettingsClass::GetInstance()).ReadCustomRenameProfile(pFilepath, 0, &profile);
        if (read == RCNV_OK) {
            *plExistAttachedFile = 1;
            *plAngle = profile.lRotationAngle;
            *plFileerror = profile.lFileerror;
            CToolString().StrCopy(plOrgFileName, kOrgFileNameCapacity, profile.strSourceFilename);
            DEBUG_LOG("%s-->,Custom profile(VQ1) read OK, pFilepath=%s", kName, pFilepath);
        } else if (read == RCNV_ERR_FILE_OPEN) {
            DEBUG_LOG("%s-->,Custom profile(VQ1) does not exist, pFilepath=%s", kName, pFilepath);
        } else if (read == RCNV_ERR_PROFILE) {
            DEBUG_LOG("%s-->,Custom profile(VQ1) cannot be read, pFilepath=%s", kName, pFilepath);
        } else {
            DEBUG_LOG("%s-->,RAWSettingsClass::ReadCustomRenameProfile error, result=%08lXh, pFilepath=%s",
                      kName, read, pFilepath);
        }

        ImageClass::Exif_ShootCond condition;
        const RCNVResultCode result = Images().GetExifShootingCondition(&condition, pFilepath);
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,ImageClass:GetExifShootingCondition error, result=%08lXh", kName, result);
            *plSupportCode = 0;
            // Makes the failed read look like an image without Exif data, so the code below takes
            // its branch for such files and cannot use half-read texts.
            condition.usImageSequenceNo = kNoSequenceNumber;
            condition.strMake.clear();
            condition.strModel.clear();
            condition.strSoftware.clear();
            // After RCNV_ERR_PARAM the inspection goes on without Exif data. Any other error ends
            // it, but the path, name, size and dates are still filled so that the file can be
            // listed.
            if (result != RCNV_ERR_PARAM) {
                PutField(pObjectInfo->FilePath, pFilepath);
                GetImageInspect_File(condition, pFilepath, *pObjectInfo);
                return result;
            }
        }

        // Without a camera the answer is 2, whatever the file. With one, a file that has a
        // sequence number is judged by its condition; without a number an .orw file gets 0, and
        // other types are judged by IsSupportFile_NoExif.
        if (!GetCameraConnected())
            *plSupportCode = 2;
        else if (condition.usImageSequenceNo == kNoSequenceNumber)
            *plSupportCode =
                GetFileExtension(pFilepath) == ".orw" ? 0 : (IsSupportFile_NoExif(condition) ? 1 : 0);
        else
            *plSupportCode = IsSupportFile(condition) ? 1 : 0;

        GetImageInspect(condition, pFilepath, *pObjectInfo);
        const _RCNV_OBJECT_INFO& info = *pObjectInfo;
        DEBUG_LOG(
            "%s-->,RCNV_OBJECT_INFO SeqNo=%ld, size=%ld, CamVer=%s, CapDate=%s, ModDate=%s, Rating=%ld, "
            "OVRating=%ld, FileType=%ld, MultiFrameType=%ld",
            kName, long{info.SeqNo}, long{info.size}, info.CamVer, info.CapDate, info.ModDate,
            long{info.Rating}, long{info.OVRating}, long{info.FileType}, long{info.MultiFrameType});
        // The outputs stand; the answer tells that a profile lies beside the image unread.
        return read == RCNV_ERR_PROFILE ? RCNV_ERR_PROFILE : RCNV_OK;
    });
}

// Fills the record that Inspect has zeroed. Fields skipped here, such as SeqNo and CamVer for an
// image without complete camera data, therefore stay zero or empty.
void RCNVClass::GetImageInspect(const ImageClass::Exif_ShootCond& condition, const std::string& path,
                                _RCNV_OBJECT_INFO& record) {
    if (condition.usImageSequenceNo != kNoSequenceNumber && !condition.strDateTimeOriginal.empty() &&
        !condition.strMake.empty() && !condition.strSoftware.empty()) {
        record.SeqNo = condition.usImageSequenceNo;
        PutField(record.CamVer, GetImageInfo(condition));
    }
    PutField(record.FilePath, path);
    GetImageInspect_File(condition, path, record);
    record.Rating = 0;
    record.MultiFrameType = 0;
    record.OVRating = condition.lMakerRating;

    // The type code follows the extension alone, except that a TIFF with 16 bits per sample gets
    // 11 and one with any other depth gets 9. An unknown extension gives 0.
    const std::string extension = GetFileExtension(path);
    long fileType = 0;
    if (extension == ".orw") {
        fileType = 1;
        if (condition.lHDR == kHDRShot)
            record.MultiFrameType = 1;
    } else if (extension == ".jpg" || extension == ".jpeg") {
        fileType = 7;
    } else if (extension == ".tif" || extension == ".tiff") {
        fileType = condition.lBitsPerSample == 16 ? 11 : 9;
    } else if (extension == ".hif" || extension == ".heif" || extension == ".heic") {
        fileType = RCNVCode::kFileTypeHEIF;
    }
    record.FileType = fileType;

    ImageClass& images = Images();
    long xmp = 0;
    // This call and GetComRating take no path and answer from the shared ImageClass object, so
    // they belong after the Exif read of the same file in Inspect.
    images.GetComXMPFlg(&xmp);
    // An XMP packet's own rating comes first, then the HEIF rule, then the camera's rating. A JPEG
    // without a packet that the camera rated 3 gets Rating -1 and OVRating 3; if the camera gave
    // it no rating, Rating is 0.
    long rating = 0;
    if (xmp == 1)
        images.GetComRating(&rating);
    else if (fileType == RCNVCode::kFileTypeHEIF)
        rating = -1; // a HEIF takes a rating only into a packet it already carries
    else if (condition.lMakerRating >= 1 && condition.lMakerRating <= 5)
        rating = -1; // the camera rated the shot, the file has no rating of its own yet
    record.Rating = rating;

    record.MultiFrameInfo1 = condition.lMultiFrame1;
    record.MultiFrameInfo2 = condition.lMultiFrame2;
    // Comes last on purpose: when both values are set, type 2 replaces the type 1 that an HDR shot
    // was given above.
    if (condition.lMultiFrame1 != 0 && condition.lMultiFrame2 != 0)
        record.MultiFrameType = 2;
}

// Takes the model and version out of the software text by removing the phrase and the spaces
// before the rest. "Digital Camera AB1 Ver1.00" becomes "AB1 Ver1.00". If the make does not match
// or the phrase is absent, the result is empty.
std::string RCNVClass::GetImageInfo(const ImageClass::Exif_ShootCond& condition) {
    static const std::string kCamera = "Digital Camera";
    const size_t camera = condition.strSoftware.find(kCamera);
    if (condition.strMake.find("ORVANTIS") == std::string::npos || camera == std::string::npos)
        return {};
    std::string text = condition.strSoftware;
    text.erase(camera, kCamera.size());
    const size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

// Fills what can be told without complete Exif data, so Inspect also uses it alone after a failed
// read. If stat fails, size and ModDate keep the zeros set by Inspect.
void RCNVClass::GetImageInspect_File(const ImageClass::Exif_ShootCond& condition, const std::string& path,
                                     _RCNV_OBJECT_INFO& record) {
    PutField(record.CapDate, condition.strDateTimeOriginal);
    struct stat status {};
    if (stat(path.c_str(), &status) == 0) {
        record.size = static_cast<long>(status.st_size);
        struct tm local {};
        char text[64] = {};
        // Written with colons like an Exif date, so that SlashDate can treat both dates alike
        // below.
        if (localtime_r(&status.st_mtime, &local) != nullptr &&
            strftime(text, sizeof text, "%Y:%m:%d %H:%M:%S", &local) != 0)
            PutField(record.ModDate, text);
    }
    SlashDate(record.CapDate);
    SlashDate(record.ModDate);
    std::string folder, name;
    SplitFilePath(path, folder, name);
    PutField(record.FileName, name);
}

// The caller's structure is zeroed before the file is read, so after a failed read it holds zeros
// and no earlier data.
RCNVResultCode RCNVClass::GetImageFileInfo(const char* pFilepath, _RCNV_EXIF_INFO* pExifInfo) {
    static const char* const kName = "GetImageFileInfo";
    return CatchUnknownError(kName, [&] {
        if (pFilepath == nullptr || pExifInfo == nullptr)
            return InspectNullParameter(kName);
        memset(pExifInfo, 0, sizeof *pExifInfo);
        ImageClass::Exif_ShootCond condition;
        const RCNVResultCode result = Images().GetExifInformation(&condition, pFilepath);
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,ImageClass:GetExifShootingCondition error, result=%08lXh", kName, result);
            return result;
        }
        memcpy(pExifInfo, &condition.tExifInfo, sizeof *pExifInfo);
        return RCNV_OK;
    });
}

// Copies an image under a free name in the output folder and, with lFileType 1, its profile under
// the matching name. Names and arguments are settled before the first file is created. With
// lFileType 0 the profile is left out without an error.
RCNVResultCode RCNVClass::CopyImage(const char* pInputFilepath, const char* pOutputFilepath, long lFileType,
                                    char* pOutputFileName) {
    static const char* const kName = "CopyImage";
    return CatchUnknownError(kName, [&] {
        // The name buffer is written whatever happens, so it is required too.
        if (pInputFilepath == nullptr || pOutputFilepath == nullptr || pOutputFileName == nullptr)
            return InspectNullParameter(kName);
        // An empty result means that the extension is not one of the image types, which also rules
        // the file out for copying.
        const std::string sourceProfile = RAWSettingsClass::ChangeExtensionsVQn(pInputFilepath);
        if (sourceProfile.empty()) {
            DEBUG_LOG("%s-->,extension is Not Image type , result=%08lXh", kName, RCNV_ERR_PARAM);
            return RCNV_ERR_PARAM;
        }
        // From here on, a call that fails to make the copy leaves an empty name for the caller.
        pOutputFileName[0] = '\0';
        std::string folder, name;
        SplitFilePath(pInputFilepath, folder, name);
        const std::string destination = std::string(pOutputFilepath) + "/" + name;

        ImageClass& images = Images();
        std::string copyPath, copyProfilePath;
        // Chooses both names together, so that the copied profile still belongs to the copied
        // image.
        if (images.GetImageCopyName(destination.c_str(), copyPath, copyProfilePath) == nullptr) {
            DEBUG_LOG("%s-->,Unknown error", kName);
            return RCNV_ERR_UNKNOWN;
        }
        if (lFileType != 0 && lFileType != 1)
            return RCNV_ERR_PARAM;
        if (!images.CheckFileExistence(pInputFilepath))
            return RCNV_ERR_FILE_OPEN;
        // All 999 names taken: no copy name, so the copy fails as any copy that cannot be made.
        if (copyPath.empty()) {
            DEBUG_LOG("%s-->,Maximum number of same name files exceeded, filePath=%s", kName,
                      destination.c_str());
            return RCNV_ERR_FILE_OPEN;
        }
        // The copies are new files: nothing that lies under the chosen names is replaced.
        if (!ImageCopyFile(pInputFilepath, copyPath))
            return RCNV_ERR_FILE_OPEN;
        std::string copyName;
        SplitFilePath(copyPath, folder, copyName);
        RCNVResultCode answer = RCNV_OK;
        if (lFileType == 1) {
            RCNV_RAWSettings settings;
            memset(&settings, 0, sizeof settings);
            // Read only to learn whether the profile is valid; the file itself is what gets
            // copied. A profile that cannot be opened counts as absent, and the answer stays
            // RCNV_OK.
            const long read =
                RequireInstance(RAWSettingsClass::GetInstance()).ReadProfile(&settings, sourceProfile);
            if (read == RCNV_OK) {
                if (!ImageCopyFile(sourceProfile, copyProfilePath)) {
                    // Image and profile succeed together or not at all: without this the image
                    // copy would remain although the call reports failure.
                    unlink(copyPath.c_str());
                    return RCNV_ERR_FILE_OPEN;
                }
            } else if (read != RCNV_ERR_FILE_OPEN) {
                // The image goes alone: what lies at its profile's path holds no settings to copy.
                DEBUG_LOG("%s-->,The profile cannot be read and is not copied, filePath=%s", kName,
                          sourceProfile.c_str());
                answer = RCNV_ERR_PROFILE;
            }
        }
        // Also reached with RCNV_ERR_PROFILE, since the image was copied and the caller needs its
        // name.
        CToolString().StrCopy(pOutputFileName, kCopyNameCapacity, copyName.c_str());
        return answer;
    });
}

bool RCNVClass::ImageCopyFile(const std::string& source, const std::string& destination) {
    static const char* const kName = "ImageCopyFile";
    try {
        const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) {
            DEBUG_LOG("%s-->,Failed in a File Copy ", kName);
            return false;
        }
        // O_EXCL makes the open fail if the name already exists, even when a file appeared there
        // after the name was chosen.
        const int out = open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (out < 0) {
            close(in);
            DEBUG_LOG("%s-->,Failed in a File Copy ", kName);
            return false;
        }
        bool copied = CopyStream(in, out);
        close(in);
        // close comes first in the expression, so it runs even after a failed copy, and its own
        // error also makes the copy fail.
        copied = close(out) == 0 && copied;
        if (!copied) {
            // Removes a partial copy. The exclusive open above succeeded, so this file was created
            // here and is not an earlier one.
            unlink(destination.c_str());
            DEBUG_LOG("%s-->,Failed in a File Copy ", kName);
        }
        return copied;
    } catch (...) {
        DEBUG_LOG("%s-->,Unknown error", kName);
        return false;
    }
}

// Moves the image and its profile to the Trash. Only the last argument is checked, and it must be
// 1; the two before it are not used. Either file may be missing, but not both.
RCNVResultCode RCNVClass::DeleteImage(const char* pDeleteFilepath, long, long, long lString) {
    static const char* const kName = "DeleteImage";
    return CatchUnknownError(kName, [&] {
        if (pDeleteFilepath == nullptr)
            return InspectNullParameter(kName);
        if (lString != 1) {
            DEBUG_LOG("%s-->,Parameter is Invalid, result=%08lXh", kName, RCNV_ERR_PARAM);
            return RCNV_ERR_PARAM;
        }
        ImageClass& images = Images();
        const std::string profile = RAWSettingsClass::ChangeExtensionsVQn(pDeleteFilepath);
        const bool imageExists = images.CheckFileExistence(pDeleteFilepath);
        // An empty profile path, given for a name without an image extension, is not looked up.
        const bool profileExists = !profile.empty() && images.CheckFileExistence(profile.c_str());
        if (!imageExists && !profileExists) {
            DEBUG_LOG("%s-->,Image and Profile Do Not Exist , result=%08lXh", kName, RCNV_ERR_FILE_OPEN);
            return RCNV_ERR_FILE_OPEN;
        }
        // The profile follows its image into the Trash, so restoring the image can restore its
        // settings; while the image stays, so does its profile.
        if (imageExists && !images.MoveToTrash(pDeleteFilepath)) {
            DEBUG_LOG("%s-->, Image is Not Deleted , result=%08lXh", kName, RCNV_ERR_FILE_DELETE);
            return RCNV_ERR_FILE_DELETE;
        }
        // The image is already in the Trash when this fails. A repeated call can still move the
        // profile, because a profile alone is enough to pass the check above.
        if (profileExists && !images.MoveToTrash(profile.c_str())) {
            DEBUG_LOG("%s-->, Profile is Not Deleted , result=%08lXh", kName, RCNV_ERR_FILE_DELETE);
            return RCNV_ERR_FILE_DELETE;
        }
        return RCNV_OK;
    });
}
