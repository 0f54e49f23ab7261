// Where profile files live: the attached profile beside its image, registered profiles in a folder
// per camera model, and the move of the older layouts to the current names.
#include "RAWSettingsClass.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <initializer_list>
#include <memory>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include "CDebugLogMac.h"
#include "FileContents.h"
#include "ImageClass.h"
#include "RCNVClass.h"
#include "RCNVUnknownError.h"
#include "SafeFileWrite.h"
#include "XmlTreeReader.h"

namespace {

// Joined to the model name to form the inner folder: "RZ150C" becomes "RZ150C_0100".
constexpr const char* kVersionSuffix = "_0100";
// Written in upper case, but recognised in either case by HasRegisteredExtension.
constexpr const char* kRegisteredExtension = ".VQ1";
constexpr long kAnyRecord = 0; // with a record given: every kept value, HDR too, is put back

// unique_ptr does not call its deleter for a null pointer, so a failed opendir can be put into a
// Listing and tested afterwards.
struct DirCloser {
    void operator()(DIR* listing) const { closedir(listing); }
};
using Listing = std::unique_ptr<DIR, DirCloser>;

RCNVClass::CurrentDeviceInfo DeviceInfo() {
    RCNVClass::CurrentDeviceInfo info;
    // Zeroed first, so a field that the query does not fill reads as an empty text instead of
    // stray bytes.
    memset(&info, 0, sizeof info);
    RequireInstance(RCNVClass::GetInstance()).GetCurrentDeviceInfo(&info);
    return info;
}

std::string StoredFieldText(const char* field, size_t width) {
    return std::string(field, strnlen(field, width));
}

// The model name serves both as a folder name and as the device attribute in the file. Methods for
// registered profiles therefore pass it through CheckNames before building a path.
std::string DeviceName() {
    const RCNVClass::CurrentDeviceInfo info = DeviceInfo();
    return StoredFieldText(info.strDeviceName, sizeof info.strDeviceName);
}

// Two names of one file, as on a file system that ignores letter case.
bool SameFile(const std::string& first, const std::string& second) {
    struct stat a {
    }, b{};
    // Device and inode number together identify a file. Both paths must exist, otherwise the
    // answer is false.
    return stat(first.c_str(), &a) == 0 && stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

bool Exists(const std::string& path) {
    struct stat status {};
    // Follows links, unlike the lstat checks before a save: a link to an existing folder counts as
    // existing, a dangling one does not.
    return stat(path.c_str(), &status) == 0;
}

// The text from the last "." on, compared in upper case.
bool HasRegisteredExtension(const std::string& name) {
    // "a.b.vq1" matches through its last dot, "a.VQ1.bak" does not. Callers cut the extension by
    // its length, which cannot underflow once this has answered true.
    const size_t dot = name.rfind('.');
    return dot != std::string::npos && strcasecmp(name.c_str() + dot, kRegisteredExtension) == 0;
}

// RCNV_ERR_PARAM for the first name that, joined into a path, would leave the profile folder.
long CheckNames(const char* function, std::initializer_list<const std::string*> names) {
    for (const std::string* name : names) {
        if (!RAWSettingsClass::IsSafeProfileName(*name)) {
            DEBUG_LOG("%s-->,Invalid profile name, result=%08lXh, name=%s", function, RCNV_ERR_PARAM,
                      name->c_str());
            return RCNV_ERR_PARAM;
        }
    }
    return RCNV_OK;
}

// The image's name and folder, split as everywhere else.
void PutSourceFile(RCNV_RAWSettings& record, const std::string& imagePath) {
    std::string folder, name;
    RCNVClass::SplitFilePath(imagePath, folder, name);
    RAWSettingsClass::StrCopy(record.strSourceFilename, sizeof record.strSourceFilename, name.c_str());
    RAWSettingsClass::StrCopy(record.strSourceFilePath, sizeof record.strSourceFilePath, folder.c_str());
}

} // namespace

// Finds the attached profile under its current name. If there is none but one under the older name
// exists, that file is renamed first, so looking up the path can change the folder. An empty
// result means that there is no usable path or that the rename failed.
std::string RAWSettingsClass::GetExtensionsVQn(const std::string& imagePath) {
    std::string path = ChangeExtensionsVQn(imagePath);
    if (path.empty())
        return path;
    ImageClass& images = RequireInstance(ImageClass::GetInstance());
    if (images.CheckFileExistence(path.c_str()))
        return path;
    // The older name keeps the image's own extension: "/p/A.RAW" had its profile in
    // "/p/A.RAW.VQ1".
    const std::string old = AddExtensionsVQ1(imagePath);
    if (images.CheckFileExistence(old.c_str()) && !RenameNoReplace(old, path)) {
        DEBUG_LOG("%s-->,_trename error filename=%s", "GetExtensionsVQn", path.c_str());
        return {};
    }
    // Also reached when neither file exists; the later read then reports a missing profile.
    return path;
}

std::string RAWSettingsClass::AddExtensionsVQ1(const std::string& path) {
    // Appends instead of replacing, so a dot in a profile name survives: "P1.v2" becomes
    // "P1.v2.VQ1".
    return path + kRegisteredExtension;
}

// With folder "/F", device "RZ150C" and name "P1" the result is "/F/RZ150C/RZ150C_0100/P1"; the
// caller adds the extension. Without a name it is the folder that holds the model's profiles.
std::string RAWSettingsClass::GetRegisteredProfileFilePath(const std::string& folder,
                                                           const std::string& device,
                                                           const std::string* fileName) {
    std::string path = folder + "/" + device + "/" + device + kVersionSuffix;
    if (fileName != nullptr)
        path += "/" + *fileName;
    return path;
}

bool RAWSettingsClass::IsSafeProfileName(const std::string& name) {
    // A "/" could lead into another folder, and ".." as a whole path component would step up one
    // level. Two dots inside a longer name, as in "a..b", have no such meaning and pass.
    return name.find('/') == std::string::npos && name != "..";
}

// Reads the attached profile under its current name and does not rename an older one. A given
// record takes precedence, and target is then ignored.
long RAWSettingsClass::ReadCustomProfile(const std::string& imagePath, long target,
                                         RCNV_RAWSettings* record) {
    return CatchUnknownError("ReadCustomProfile", [&] {
        RCNV_RAWSettings* into = record != nullptr ? record : GetTargetRAWSettings(target);
        if (into == nullptr) {
            DEBUG_LOG("%s-->,The target record does not exist, target=%ld", "ReadCustomProfile", target);
            return RCNV_ERR_STATE;
        }
        return ReadProfile(into, ChangeExtensionsVQn(imagePath));
    });
}

// Same as ReadCustomProfile, except that a profile under the older name is moved to the current
// one first. If that move fails, the path is empty and is passed to ReadProfile as it is.
long RAWSettingsClass::ReadCustomRenameProfile(const std::string& imagePath, long target,
                                               RCNV_RAWSettings* record) {
    return CatchUnknownError("ReadCustomRenameProfile", [&] {
        RCNV_RAWSettings* into = record != nullptr ? record : GetTargetRAWSettings(target);
        if (into == nullptr) {
            DEBUG_LOG("%s-->,The target record does not exist, target=%ld", "ReadCustomRenameProfile",
                      target);
            return RCNV_ERR_STATE;
        }
        return ReadProfile(into, GetExtensionsVQn(imagePath));
    });
}

long RAWSettingsClass::CreateCustomProfile(const std::string& imagePath, long editable) {
    return CatchUnknownError("CreateCustomProfile", [&] {
        const std::string device = DeviceName();
        RCNV_RAWSettings working;
        memset(&working, 0, sizeof working);
        long result = CopyRAWSettings(&working, m_current);
        if (result != RCNV_OK)
            return result;
        // Set on the copy, so the editable flag asked for the file does not change the current
        // settings.
        working.lEditable = editable;
        return SaveAttachedProfile(working, ChangeExtensionsVQn(imagePath), device);
    });
}

// Three cases by what lies at the path. A link is refused, an unreadable profile goes to the Trash
// once its replacement has been written, and anything else goes straight to SaveProfile.
long RAWSettingsClass::SaveAttachedProfile(const RCNV_RAWSettings& record, const std::string& path,
                                           const std::string& device) {
    static const char* const kName = "SaveAttachedProfile";
    struct stat status {};
    // lstat reports the link itself, where stat would report the file behind it. An empty path
    // skips the checks, and SaveProfile answers it with RCNV_ERR_FILE_OPEN.
    if (!path.empty() && lstat(path.c_str(), &status) == 0) {
        // A link would carry the write into whatever file it names.
        if (S_ISLNK(status.st_mode)) {
            DEBUG_LOG("%s-->,The profile is a symbolic link, result=%08lXh, filename=%s", kName,
                      RCNV_ERR_FILE_OPEN, path.c_str());
            return RCNV_ERR_FILE_OPEN;
        }
        RCNV_RAWSettings existing;
        // The record is scratch; the result code alone matters. A profile that reads well may
        // simply be replaced, and one that disappeared since the lstat answers another code and
        // takes the ordinary way too.
        if (ReadProfile(&existing, path) == RCNV_ERR_PROFILE) {
            // Settings the user cannot see are kept where the user can get them back.
            mode_t mode = 0;
            // Tested before anything is written, so a folder or another entry that is no regular
            // file is refused here and is not moved to the Trash.
            if (!S_ISREG(status.st_mode) || CheckReplaceable(path, mode) != FileWriteResult::Ok) {
                DEBUG_LOG("%s-->,The unreadable profile cannot be replaced, result=%08lXh, filename=%s",
                          kName, RCNV_ERR_FILE_OPEN, path.c_str());
                return RCNV_ERR_FILE_OPEN;
            }
            // To the Trash only once its replacement lies written beside it: a write that fails
            // (a full disk) leaves it in place.
            bool trashRefused = false;
            // The callback runs through SaveProfile inside ReplaceFileAtomically. Its false answer
            // stops the replacement, and the flag records that the Trash was the reason, which the
            // returned code alone would not tell.
            const long result = SaveProfile(record, "", path, device, "", [&] {
                trashRefused = !RequireInstance(ImageClass::GetInstance()).MoveToTrash(path.c_str());
                return !trashRefused;
            });
            // Looked at before the result, so a refused Trash is reported as RCNV_ERR_FILE_OPEN
            // whatever code SaveProfile gave.
            if (trashRefused) {
                DEBUG_LOG("%s-->,The unreadable profile cannot be moved to the Trash, result=%08lXh, "
                          "filename=%s",
                          kName, RCNV_ERR_FILE_OPEN, path.c_str());
                return RCNV_ERR_FILE_OPEN;
            }
            if (result == RCNV_OK)
                DEBUG_LOG("%s-->,The unreadable profile was moved to the Trash, filename=%s", kName,
                          path.c_str());
            return result;
        }
    }
    // No folder is passed because the profile lies beside its image, and no label because an
    // attached profile has none.
    return SaveProfile(record, "", path, device, "");
}

// Used for registered profiles. Unlike SaveAttachedProfile it does not read what is already there,
// so an existing profile of that name is replaced without a step through the Trash.
long RAWSettingsClass::SaveUserProfile(const RCNV_RAWSettings& record, const std::string& folder,
                                       const std::string& path, const std::string& device,
                                       const std::string& label) {
    struct stat status {};
    // A link would carry the write into whatever file it names.
    if (lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        DEBUG_LOG("%s-->,The user profile is a symbolic link, result=%08lXh, filename=%s", "SaveUserProfile",
                  RCNV_ERR_FILE_OPEN, path.c_str());
        return RCNV_ERR_FILE_OPEN;
    }
    return SaveProfile(record, folder, path, device, label);
}

// Changes just the source name and folder in the current settings; the other values stay.
void RAWSettingsClass::SetCurrentSourceFile(const std::string& imagePath) {
    PutSourceFile(m_current, imagePath);
}

long RAWSettingsClass::DeleteCustomProfile(const std::string& imagePath) {
    return CatchUnknownError("DeleteCustomProfile", [&] {
        const std::string path = ChangeExtensionsVQn(imagePath);
        // A profile that is not there also answers RCNV_ERR_FILE_DELETE. unlink removes a link
        // itself and leaves the file it names.
        return !path.empty() && unlink(path.c_str()) == 0 ? RCNV_OK : RCNV_ERR_FILE_DELETE;
    });
}

// Fills the copied record from the image's profile, then strips what ties it to that image. The
// pointer and kTargetCopied must mean the same record: the read goes by the target, the clearing
// by the pointer.
long RAWSettingsClass::CopyProfile(const std::string& imagePath) {
    return CatchUnknownError("CopyProfile", [&] {
        RCNV_RAWSettings* copied = CreateTempRAWSettings();
        long result = ReadCustomProfile(imagePath, kTargetCopied);
        if (result != RCNV_OK)
            return result;
        // The clipboard holds the settings alone, not the image they came from.
        memset(copied->strSerialNumber, 0, sizeof copied->strSerialNumber);
        memset(copied->strSourceFilename, 0, sizeof copied->strSourceFilename);
        memset(copied->strSourceFilePath, 0, sizeof copied->strSourceFilePath);
        copied->lEditable = 0;
        copied->lFileerror = 0;
        // Comes last, after the read has filled in the kept values that this call deals with.
        return ClearRejectedSettings(kTargetCopied);
    });
}

// Writes the paste record as the attached profile of another image. The serial number, source name
// and folder are set in m_paste itself, so each paste overwrites those of the one before.
long RAWSettingsClass::PasteProfile(const std::string& imagePath) {
    return CatchUnknownError("PasteProfile", [&] {
        if (m_paste == nullptr) {
            DEBUG_LOG("%s-->,PasteRAWSettings is null error", "PasteProfile");
            return RCNV_ERR_STATE;
        }
        // One query supplies both serial number and model name, so the two belong to the same
        // camera.
        const RCNVClass::CurrentDeviceInfo info = DeviceInfo();
        StrCopy(m_paste->strSerialNumber, sizeof m_paste->strSerialNumber,
                StoredFieldText(info.strSerialNo, sizeof info.strSerialNo).c_str());
        PutSourceFile(*m_paste, imagePath);
        return SaveAttachedProfile(*m_paste, ChangeExtensionsVQn(imagePath),
                                   StoredFieldText(info.strDeviceName, sizeof info.strDeviceName));
    });
}

// Loads a registered profile of the current model into a record. When that is m_current, its
// source name and folder are carried across the read, because the profile was saved with those
// fields empty.
long RAWSettingsClass::ReadRegisteredProfile(const std::string& folder, const std::string& fileName,
                                             long target, RCNV_RAWSettings* record) {
    static const char* const kName = "ReadRegisteredProfile";
    return CatchUnknownError(kName, [&] {
        const std::string device = DeviceName();
        // The model name is checked along with the file name, as both become path components.
        if (const long refused = CheckNames(kName, {&device, &fileName}); refused != RCNV_OK)
            return refused;
        RCNV_RAWSettings* into = record != nullptr ? record : GetTargetRAWSettings(target);
        if (into == nullptr) {
            DEBUG_LOG("%s-->,The target record does not exist, target=%ld", kName, target);
            return RCNV_ERR_STATE;
        }
        // Copied out before the read, since ReadProfile clears the record and would lose them.
        const std::string sourceName =
            StoredFieldText(into->strSourceFilename, sizeof into->strSourceFilename);
        const std::string sourcePath =
            StoredFieldText(into->strSourceFilePath, sizeof into->strSourceFilePath);
        const long result =
            ReadProfile(into, AddExtensionsVQ1(GetRegisteredProfileFilePath(folder, device, &fileName)));
        // The settings change; the image they belong to does not.
        if (result == RCNV_OK && into == &m_current) {
            StrCopy(into->strSourceFilename, sizeof into->strSourceFilename, sourceName.c_str());
            StrCopy(into->strSourceFilePath, sizeof into->strSourceFilePath, sourcePath.c_str());
        }
        return result;
    });
}

// Works on a copy, so emptying the fields that belong to one image leaves the caller's record, or
// the current settings, unchanged.
long RAWSettingsClass::SaveRegisteredProfile(const std::string& folder, const std::string& fileName,
                                             const RCNV_RAWSettings* record) {
    static const char* const kName = "SaveRegisteredProfile";
    return CatchUnknownError(kName, [&] {
        const std::string device = DeviceName();
        if (const long refused = CheckNames(kName, {&device, &fileName}); refused != RCNV_OK)
            return refused;
        const std::string versioned = GetRegisteredProfileFilePath(folder, device);
        RCNV_RAWSettings working;
        memset(&working, 0, sizeof working);
        long result = CopyRAWSettings(&working, record != nullptr ? *record : m_current);
        if (result != RCNV_OK)
            return result;
        working.lEditable = 0;
        memset(working.strSourceFilename, 0, sizeof working.strSourceFilename);
        memset(working.strSourceFilePath, 0, sizeof working.strSourceFilePath);
        working.lFileerror = 0;
        // Done on the copy and before the save, so the file receives the settled values.
        result = ClearRejectedSettings(kAnyRecord, &working);
        if (result != RCNV_OK)
            return result;
        // SaveProfile creates the version folder and, if needed, the model folder above it; the
        // base folder must already exist. The file name is also stored as the label.
        return SaveUserProfile(working, versioned, AddExtensionsVQ1(versioned + "/" + fileName), device,
                               fileName);
    });
}

long RAWSettingsClass::DeleteRegisteredProfile(const std::string& folder, const std::string& fileName) {
    static const char* const kName = "DeleteRegisteredProfile";
    return CatchUnknownError(kName, [&] {
        const std::string device = DeviceName();
        if (const long refused = CheckNames(kName, {&device, &fileName}); refused != RCNV_OK)
            return refused;
        const std::string path = AddExtensionsVQ1(GetRegisteredProfileFilePath(folder, device, &fileName));
        return unlink(path.c_str()) == 0 ? RCNV_OK : RCNV_ERR_FILE_DELETE;
    });
}

// The label inside the file has to follow the name, so the profile is read and written again
// instead of merely renamed. A profile that cannot be read is not renamed, and the read's code is
// returned.
long RAWSettingsClass::RenameRegisteredProfile(const std::string& folder, const std::string& fileName,
                                               const std::string& newName) {
    static const char* const kName = "RenameRegisteredProfile";
    return CatchUnknownError(kName, [&] {
        const std::string device = DeviceName();
        if (const long refused = CheckNames(kName, {&device, &fileName, &newName}); refused != RCNV_OK)
            return refused;
        const std::string oldPath = AddExtensionsVQ1(GetRegisteredProfileFilePath(folder, device, &fileName));
        RCNV_RAWSettings working;
        memset(&working, 0, sizeof working);
        long result = ReadProfile(&working, oldPath);
        if (result != RCNV_OK)
            return result;
        const std::string newPath = AddExtensionsVQ1(GetRegisteredProfileFilePath(folder, device, &newName));
        // A new name in other letter case only: relabelled in place, then the file takes the name.
        if (strcasecmp(fileName.c_str(), newName.c_str()) == 0) {
            // This case needs its own way: where the file system ignores letter case, both paths
            // name one file, and writing the new one and then removing the old would delete the
            // only copy.
            result = SaveUserProfile(working, "", oldPath, device, newName);
            // The rename may refuse because the new name already leads to this same file. That
            // counts as success, with the new label written even if the listed letter case stays.
            if (result != RCNV_OK || RenameNoReplace(oldPath, newPath) || SameFile(oldPath, newPath))
                return result;
            DEBUG_LOG("%s-->,Profile rename error, filename=%s", kName, newPath.c_str());
            return RCNV_ERR_FILE_RENAME;
        }
        // The relabelled profile replaces the new name in one step, and only then is the old name
        // removed: a failure before leaves both files as they were.
        result = SaveUserProfile(working, "", newPath, device, newName);
        if (result != RCNV_OK) {
            DEBUG_LOG("%s-->,Profile write error, result=%08lXh, filename=%s", kName, result,
                      newPath.c_str());
            // Whatever went wrong in the write, the caller sees a rename error; the original code
            // is in the log.
            return RCNV_ERR_FILE_RENAME;
        }
        // If the removal fails, the profile exists under both names and the error reports it.
        if (unlink(oldPath.c_str()) != 0) {
            DEBUG_LOG("%s-->,Old profile remove error, filename=%s", kName, oldPath.c_str());
            return RCNV_ERR_FILE_RENAME;
        }
        return RCNV_OK;
    });
}

// Lists the profiles that can be read and belong to the connected model. Names are appended to
// list, and count takes its full size, so entries the caller left in it are counted and sorted
// too. Files that cannot be read go to unreadable when it is given.
long RAWSettingsClass::EnumRegisteredProfile(const std::string& folder, long* count,
                                             std::vector<std::string>& list,
                                             std::vector<std::string>* unreadable) {
    static const char* const kName = "EnumRegisteredProfile";
    return CatchUnknownError(kName, [&] {
        if (count == nullptr)
            return RCNV_ERR_PARAM;
        const std::string device = DeviceName();
        if (const long refused = CheckNames(kName, {&device}); refused != RCNV_OK) {
            *count = 0;
            return refused;
        }
        // Has to run before the folder is opened, so that profiles from the older layout appear in
        // this listing.
        long result = MoveRegisteredProfile(folder, device);
        if (result != RCNV_OK) {
            *count = 0;
            DEBUG_LOG("%s-->,RAWSettingsClass::MoveRegisteredProfile error, result=%08lXh", kName, result);
            return result;
        }
        const std::string versioned = GetRegisteredProfileFilePath(folder, device);
        Listing listing(opendir(versioned.c_str()));
        // A folder that cannot be opened, as before the first save, is an empty listing and not an
        // error.
        if (listing == nullptr) {
            *count = static_cast<long>(list.size());
            return RCNV_OK;
        }
        using boost::property_tree::ptree;
        while (const dirent* entry = readdir(listing.get())) {
            // Copied at once, because the next readdir may overwrite the entry.
            const std::string name = entry->d_name;
            if (!HasRegisteredExtension(name))
                continue;
            const std::string path = versioned + "/" + name;
            // Listed under its file name, the name a profile saved in its place is written under.
            const auto unread = [&] {
                // Cuts the four characters of the extension: "P1.vq1" is listed as "P1". The
                // length is certain, since the name has passed HasRegisteredExtension.
                if (unreadable != nullptr)
                    unreadable->push_back(name.substr(0, name.size() - strlen(kRegisteredExtension)));
            };
            ptree tree;
            std::string text;
            try {
                // A failed read is thrown as a parser error, so it shares one handler with
                // malformed XML.
                if (ReadFileContents(path, kMaxProfileFileSize, text) != FileContentsResult::Ok)
                    throw boost::property_tree::xml_parser_error("cannot read file", path, 0);
                ReadXmlText(text, tree);
            } catch (const boost::property_tree::xml_parser_error&) {
                DEBUG_LOG("%s-->,RegisteredProfile Read Error, fileName=%s", kName, path.c_str());
                unread();
                continue;
            }
            // Values that cannot be applied (an empty file too) make it as unreadable as a cut one.
            RCNV_RAWSettings values;
            // The values are thrown away. This is the same conversion that ReadProfile runs, so a
            // listed profile is one whose values could be applied when it was listed.
            if (SetXmlToRAWSettings(&values, tree) != RCNV_OK) {
                DEBUG_LOG("%s-->,RegisteredProfile Value Error, fileName=%s", kName, path.c_str());
                unread();
                continue;
            }
            // A missing attribute gives an empty text, which then differs from any named model.
            const std::string xmlDevice =
                tree.get("ConversionProfile.PropertyGroup.<xmlattr>.device", std::string());
            // Compared exactly, letter case included. A profile of another model is skipped but
            // not put into unreadable, because there is nothing wrong with its content.
            if (xmlDevice != device) {
                DEBUG_LOG("%s-->,RegisteredProfile Mismatch Device Error, fileName=%s, xmlDevice=%s, "
                          "cameraDevice=%s",
                          kName, path.c_str(), xmlDevice.c_str(), device.c_str());
                continue;
            }
            // Listed under its file name, the name it is read and written by, whatever label it holds.
            std::string listed = name.substr(0, name.size() - strlen(kRegisteredExtension));
            // A name that a listing element cannot hold whole would name another profile.
            if (listed.size() >= kProfileLabelCapacity) {
                // The comparison leaves room for a terminator: a name as long as the capacity is
                // already too long, and one character less passes.
                DEBUG_LOG("%s-->,RegisteredProfile Label Size Error, fileName=%s", kName, path.c_str());
                continue;
            }
            list.push_back(std::move(listed));
        }
        listing.reset();
        // The order ignores letter case; being stable, the sort keeps names that differ in case
        // alone in the order in which they were found.
        std::stable_sort(list.begin(), list.end(), Profile_Cmp);
        if (unreadable != nullptr)
            std::stable_sort(unreadable->begin(), unreadable->end(), Profile_Cmp);
        *count = static_cast<long>(list.size());
        return RCNV_OK;
    });
}

// Brings the two older models to the folder with the version suffix. An existing version folder
// ends it at once, so the move is attempted when that folder is missing and does nothing on later
// listings.
long RAWSettingsClass::MoveRegisteredProfile(const std::string& folder, const std::string& device) {
    return CatchUnknownError("MoveRegisteredProfile", [&] {
        // Only these two models kept their profiles directly in the model folder.
        if (device != "RZ150C" && device != "RZ-K40")
            return RCNV_OK;
        const std::string versioned = GetRegisteredProfileFilePath(folder, device);
        const std::string model = folder + "/" + device;
        // No model folder means there is nothing to move, and that is no error.
        if (Exists(versioned) || !Exists(model))
            return RCNV_OK;
        const long result = MoveFiles(model, versioned);
        if (result != RCNV_OK)
            DEBUG_LOG("%s-->,MoveFiles error, result=%08lXh, device_path=%s version_path=%s ",
                      "MoveRegisteredProfile", result, model.c_str(), versioned.c_str());
        return result;
    });
}

// Creates the destination and moves the registered profiles into it. The destination must not
// exist yet and its parent must, otherwise mkdir fails and nothing is moved.
long RAWSettingsClass::MoveFiles(const std::string& source, const std::string& destination) {
    return CatchUnknownError("MoveFiles", [&] {
        if (mkdir(destination.c_str(), 0700) != 0) {
            DEBUG_LOG("%s-->,create directories error, directory=%s", "MoveFiles", destination.c_str());
            return RCNV_ERR_WRITE;
        }
        Listing listing(opendir(source.c_str()));
        if (listing == nullptr)
            return RCNV_OK;
        // Listed first, moved afterwards: the folder is not changed while it is being read.
        std::vector<std::string> names;
        // The destination may lie inside the source, as it does for MoveRegisteredProfile.
        // "RZ150C_0100" has no such extension, so the new folder is not picked up itself.
        while (const dirent* entry = readdir(listing.get()))
            if (HasRegisteredExtension(entry->d_name))
                names.emplace_back(entry->d_name);
        listing.reset();
        for (const std::string& name : names) {
            const std::string to = destination + "/" + name;
            // An existing file of that name is not replaced. A move that fails is logged and the
            // remaining files are still tried, so the method answers RCNV_OK in that case too.
            if (!RenameNoReplace(source + "/" + name, to))
                DEBUG_LOG("%s-->,_trename error filename=%s", "MoveFiles", to.c_str());
        }
        return RCNV_OK;
    });
}

bool RAWSettingsClass::Profile_Cmp(const std::string& first, const std::string& second) {
    // Strictly less, as the sort requires: equal names must answer false both ways. Characters are
    // compared one by one, so "P10" comes before "P2".
    return strcasecmp(first.c_str(), second.c_str()) < 0;
}
