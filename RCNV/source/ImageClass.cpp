// The image-file service: the singleton, its kept state, and reading and writing whole image files.
#include "ImageClass.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <set>
#include <stdexcept>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "CDebugLogMac.h"
#include "CToolString.h"
#include "RAWSettingsClass.h"
#include "SafeFileWrite.h"
#include "UtilForMac.h"

namespace {

// Null before CreateInstance and again after DeleteInstance, so GetInstance can return null.
std::atomic<ImageClass*> gImageClass{nullptr};

// Names are tried from "stem(1).ext" to "stem(999).ext".
constexpr int kMaxNameCounter = 999;

// unique_ptr skips its deleter for a null pointer, so fclose is not reached when no stream was
// opened.
struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};

// Folds ASCII letters only: "IMG_É.JPG" in UTF-8 becomes "img_É.jpg", because the bytes of "É"
// fall outside 'A' to 'Z'. The result does not depend on the locale.
std::string FoldCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The folder's entries with their case folded: the same folder on a case-blind file system holds
// one file for names that differ in case only.
std::set<std::string> FoldedNamesIn(const std::string& folder) {
    std::set<std::string> names;
    std::error_code error;
    // The error_code forms report a folder that cannot be listed without throwing. The set then
    // stays empty or partial, and IsNameTaken still has its direct check of the exact name.
    for (std::filesystem::directory_iterator entry(folder.empty() ? "." : folder, error), end;
         !error && entry != end; entry.increment(error))
        names.insert(FoldCase(entry->path().filename().string()));
    return names;
}

// A name is taken when anything exists under it, also a file that cannot be read, or under the same
// name in another case.
bool IsNameTaken(ImageClass& images, const std::string& name, const std::set<std::string>& folded) {
    // lstat does not follow links, so a symbolic link whose target is gone still counts as taken.
    struct stat status {};
    if (lstat(name.c_str(), &status) == 0 || images.CheckFileExistence(name.c_str()))
        return true;
    // The set holds bare file names, so the folder part is cut off before the lookup: "/a/IMG.JPG"
    // is looked up as "img.jpg". The caller must have built the set from the folder that the name
    // lies in.
    const std::size_t slash = name.rfind('/');
    return folded.count(FoldCase(slash == std::string::npos ? name : name.substr(slash + 1))) != 0;
}

} // namespace

// A further call while an instance exists keeps that instance and its state.
void ImageClass::CreateInstance() {
    if (gImageClass.load() == nullptr)
        gImageClass.store(new ImageClass());
}

ImageClass* ImageClass::GetInstance() {
    return gImageClass.load();
}

void ImageClass::DeleteInstance() {
    // The pointer is cleared before the destructor runs, so GetInstance stops handing out the
    // object first. A repeated call deletes null, which does nothing.
    delete gImageClass.exchange(nullptr);
}

ImageClass::ImageClass() = default;

// The match is exact and includes the dot: ".jpg" gives Jpeg, while "jpg" and ".JPG" both give
// Other. Callers have to fold the case beforehand.
ImageClass::FileKind ImageClass::KindOf(const std::string& extension) {
    static const struct {
        const char* extension;
        FileKind kind;
    } kKinds[] = {
        {".jpg", FileKind::Jpeg},  {".jpeg", FileKind::Jpeg}, {".tif", FileKind::Tiff},
        {".tiff", FileKind::Tiff}, {".orw", FileKind::Orw},   {".hif", FileKind::Heif},
        {".heif", FileKind::Heif}, {".heic", FileKind::Heif},
    };
    for (const auto& row : kKinds)
        if (extension == row.extension)
            return row.kind;
    return FileKind::Other;
}

// Keeps the low 32 bits so that the value fits the "%08X" of the log: 0x7F8A12345678 is shown as
// 12345678. The result cannot be turned back into a pointer.
unsigned int ImageClass::AddressBits(const void* pointer) {
    return static_cast<unsigned int>(reinterpret_cast<uintptr_t>(pointer));
}

ImageClass::~ImageClass() {
    // The preview buffer is freed here only when the flag says so; otherwise this object leaves it
    // alone.
    if (m_previewGivenBack)
        delete[] m_previewImage;
}

RCNVResultCode ImageClass::SetImageFilePath(const char* path) {
    // A null path clears the kept one, as assigning null to a string is not allowed.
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

// ---- Whole files ----

RCNVResultCode ImageClass::ReadBinaryFile(const char* path, unsigned char** data, unsigned long* size) {
    // On success the caller owns the buffer and must free it with delete[]. On any failure after
    // the parameter check, data stays null and size 0. An empty file succeeds with a non-null
    // pointer and size 0, so the result code, not the size, tells success.
    static const char* const kName = "ReadBinaryFile";
    if (data == nullptr || size == nullptr)
        return RCNV_ERR_PARAM;
    *data = nullptr;
    *size = 0;
    try {
        // Opened without blocking and checked before reading: a folder opens like a file but has no
        // bytes, and a pipe would wait for a writer.
        const int fd = open(path != nullptr ? path : "", O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        // Filled only when open and fstat succeed. The size is read from it further down only
        // after the stream exists, which implies both.
        struct stat status {};
        const bool regular = fd >= 0 && fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
        FILE* opened = regular ? fdopen(fd, "rb") : nullptr;
        // fdopen takes over the descriptor only when it succeeds. In the other cases, a folder or
        // a failed fdopen, it must be closed here or it would leak.
        if (opened == nullptr && fd >= 0)
            close(fd);
        std::unique_ptr<FILE, FileCloser> file(opened);
        if (file == nullptr) {
            DEBUG_LOG("%s-->,Binary file open error, fiePath=%s", kName, tstring(path).c_str());
            return RCNV_ERR_FILE_OPEN;
        }
        // The size comes from the open descriptor, so it belongs to the file being read even if
        // the path is replaced meanwhile.
        const auto count = static_cast<unsigned long>(status.st_size);
        std::unique_ptr<unsigned char[]> buffer(new unsigned char[count]);
        DEBUG_LOG("%s-->,new *data=%08Xh", kName, AddressBits(buffer.get()));
        // A file that shrank meanwhile reads short; one that grew is read up to the size taken.
        if (fread(buffer.get(), 1, count, file.get()) != count) {
            DEBUG_LOG("%s-->,Binary file read error, fiePath=%s", kName, tstring(path).c_str());
            return RCNV_ERR_FILE_READ;
        }
        *data = buffer.release();
        *size = count;
        return RCNV_OK;
    } catch (const std::bad_alloc& error) {
        // Both handlers fall through to the read error at the end; the unique_ptrs have by then
        // freed the buffer and closed the file.
        DEBUG_LOG("%s-->,Failed to allocate memory exceptions:%s", kName, error.what());
    } catch (...) {
        DEBUG_LOG("%s-->,Unknown error, fiePath=%s", kName, tstring(path).c_str());
    }
    return RCNV_ERR_FILE_READ;
}

RCNVResultCode ImageClass::ReadImageFile(const char* path, unsigned char** data, unsigned long* size) {
    static const char* const kName = "ReadImageFile";
    if (data == nullptr || size == nullptr)
        return RCNV_ERR_PARAM;
    *data = nullptr;
    *size = 0;
    try {
        // The old image goes before the new one is read, so two large buffers are not held at
        // once. Pointers from an earlier call are invalid from here on, and a failed read leaves
        // no image kept.
        DeleteImage();
        unsigned char* bytes = nullptr;
        unsigned long count = 0;
        const RCNVResultCode result = ReadBinaryFile(path, &bytes, &count);
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,ReadBinaryFile error, filePath=%s", kName, tstring(path).c_str());
            return result;
        }
        // The object takes ownership of the buffer. The caller gets a borrowed pointer that must
        // not be freed and lasts until the next DeleteImage, which ReadImageFile and
        // CreateImageFile also call.
        m_image.reset(bytes);
        m_imageSize = count;
        *data = m_image.get();
        *size = count;
        return RCNV_OK;
    } catch (...) {
        DEBUG_LOG("%s-->,Unknown error, filePath=%s", kName, tstring(path).c_str());
        return RCNV_ERR_FILE_READ;
    }
}

RCNVResultCode ImageClass::DeleteImage() {
    m_image.reset();
    m_imageSize = 0;
    return RCNV_OK;
}

// Returns the path itself if it is free, otherwise the first free numbered one: with "IMG.JPG"
// taken, "IMG(1).JPG" is tried next. An empty string means that all numbers are used up. Nothing
// is reserved, so the name can be taken before the caller uses it.
std::string ImageClass::GetCreateImageFileName(const char* path) {
    if (path == nullptr)
        throw std::invalid_argument("no path");
    const std::string name(path);
    const std::size_t folderEnd = name.rfind('/');
    // The folder is listed once and the set serves every candidate, instead of a new listing for
    // each number. The slash is kept so that "/IMG.JPG" lists "/" and not the current folder.
    const std::set<std::string> folded =
        FoldedNamesIn(folderEnd == std::string::npos ? std::string() : name.substr(0, folderEnd + 1));
    // A new image must not take the name of another image's profile either.
    auto taken = [&](const std::string& candidate) {
        if (IsNameTaken(*this, candidate, folded))
            return true;
        const std::string profile = RAWSettingsClass::ChangeExtensionsVQn(candidate);
        return !profile.empty() && IsNameTaken(*this, profile, folded);
    };
    if (!taken(name))
        return name;
    // The counter goes before the extension of the file name: a "." in a folder name is no extension.
    const std::size_t slash = name.rfind('/');
    const std::size_t dot = name.rfind('.');
    // In "/a/b.c/IMG" the last dot is at 4 and the last slash at 6, so the dot belongs to the
    // folder. Only a taken name gets this far; a free one without an extension was already
    // returned.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        throw std::invalid_argument("the file name has no extension");
    const std::string stem = name.substr(0, dot);
    const std::string extension = name.substr(dot);
    for (int n = 1; n <= kMaxNameCounter; ++n) {
        std::string candidate = stem + "(" + std::to_string(n) + ")" + extension;
        if (!taken(candidate))
            return candidate;
    }
    return {};
}

RCNVResultCode ImageClass::CreateImageFile(const char* path, const unsigned char* data, unsigned long size,
                                           char* writtenPath) {
    static const char* const kName = "CreateImageFile";
    RCNVResultCode result = RCNV_ERR_WRITE;
    try {
        // Null data is accepted with size 0. The exception is caught below and becomes
        // RCNV_ERR_WRITE.
        if (data == nullptr && size != 0)
            throw std::invalid_argument("no bytes");
        // Another writer may take the free name between the search and the creation; the exclusive
        // creation notices, and the search runs again.
        for (int attempt = 0; attempt <= kMaxNameCounter + 1; ++attempt) {
            const std::string name = GetCreateImageFileName(path);
            if (name.empty()) {
                DEBUG_LOG("%s-->,Maximum number of same name files exceeded, filePath=%s", kName,
                          tstring(path).c_str());
                result = RCNV_ERR_WRITE;
                break;
            }
            // Checked before creation, so that no file is left behind whose name, with its closing
            // zero, does not fit the caller's buffer. A non-null writtenPath must have room for
            // kCreatedPathCapacity characters.
            if (name.size() >= kCreatedPathCapacity) {
                DEBUG_LOG("%s-->,Image file open error, filePath=%s", kName, name.c_str());
                result = RCNV_ERR_FILE_OPEN;
                break;
            }
            const FileWriteResult written = CreateFileExclusive(name, data, size);
            // Only a lost race repeats the loop; every other outcome ends it. If all attempts are
            // lost, the initial RCNV_ERR_WRITE stands.
            if (written == FileWriteResult::Exists)
                continue;
            if (written == FileWriteResult::Ok) {
                if (writtenPath != nullptr)
                    CToolString().StrCopy(writtenPath, kCreatedPathCapacity, name.c_str());
                result = RCNV_OK;
            } else if (written == FileWriteResult::WriteFailed) {
                DEBUG_LOG("%s-->,Image file write error, filePath=%s", kName, name.c_str());
                result = RCNV_ERR_WRITE;
            } else {
                DEBUG_LOG("%s-->,Image file open error, filePath=%s", kName, name.c_str());
                result = RCNV_ERR_FILE_OPEN;
            }
            break;
        }
    } catch (...) {
        DEBUG_LOG("%s-->,Unknown error, filePath=%s", kName, tstring(path).c_str());
        result = RCNV_ERR_WRITE;
    }
    // The kept image is released on success and failure alike. It must come after the loop,
    // because data may point into that very buffer.
    DeleteImage();
    return result;
}

// Only works out names and creates no file. The returned pointer belongs to copyProfilePath and is
// valid until that string changes or is destroyed. Null means that an exception was caught, such
// as for a null path; copyPath may already be set by then.
const char* ImageClass::GetImageCopyName(const char* path, std::string& copyPath,
                                         std::string& copyProfilePath) {
    try {
        copyPath = GetCreateImageFileName(path);
        copyProfilePath = RAWSettingsClass::ChangeExtensionsVQn(copyPath);
        return copyProfilePath.c_str();
    } catch (...) {
        DEBUG_LOG("%s-->,Unknown error", "GetImageCopyName");
        return nullptr;
    }
}

// True means that the path could be opened for reading, which also holds for a folder. An existing
// file without read permission gives false, which is why IsNameTaken asks lstat as well.
bool ImageClass::CheckFileExistence(const char* path) {
    if (path == nullptr)
        return false;
    // Without blocking: opening a pipe for reading would wait for a writer.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

bool ImageClass::MoveToTrash(const char* path) {
    const bool moved = UtilForMac::MoveTrash(path);
    DEBUG_LOG("%s-->,result:%d", "MoveToTrash", moved ? 1 : 0);
    return moved;
}
