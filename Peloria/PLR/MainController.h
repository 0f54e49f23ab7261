// The application core's facade over the conversion library: every user-interface call, the camera
// monitor and the folder observer reach the library through it. It owns the core's long-lived objects
// (file registry, image slots, preference store, monitor threads), remembers the current image and
// whether its development settings have a pending change, and keeps what the connected camera can do.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <string>
#include <vector>

#include "ApplyStep.h"
#include "CriticalSection.h"
#include "NotifyCallback.h"
#include "PathFunctions.h"
#include "PendingSettingsChange.h"
#include "RCNV.h"

class FileController;
class ImageController;
class PreferenceController;
class ThreadObserveCamera;
class ThreadObserveFile;
class PLRFileInfo;
struct tagBATTERY_INFO;
template <typename T> class HeldRef;

// The controller's own result codes beside the library's.
enum : int64_t {
    MC_ERR_NOT_REGISTERED = -1,
    MC_ERR_EMPTY_FILEID = 80,
    MC_ERR_IMAGE_LOAD = 81,
    MC_ERR_NO_ATTACHED_PROFILE = 82,
    MC_ERR_NO_CAMERA = 83,
    MC_ERR_UPDATE_CANCELLED = 84,
    MC_ERR_UNDO_TO_ATTACHED = 85,
    // The developed image could not be copied out of the library's buffer (no memory).
    MC_ERR_IMAGE_COPY = 86,
    // Told with NOTIFY_ATTACHED_PROFILE_ERROR: a refused change was dropped while its file stays
    // shown, or its file is converted without it.
    MC_ERR_CHANGE_NOT_STORED = 87,
    MC_ERR_CONVERTED_WITHOUT_CHANGE = 88,
    // A change made for a file whose settings the store no longer holds: nothing was changed.
    MC_ERR_STORE_MOVED = 89,
    // The file to convert is no longer the one the camera and the store hold; or a profile would be
    // made over the library's current settings while the store holds no file's.
    MC_ERR_NOT_HELD = 90,
    // The file's attached profile lies beside it but cannot be read: its settings are not shown,
    // and the file is not converted.
    MC_ERR_PROFILE_UNREADABLE = 91,
    // A profile write refused by the library: a link lies at the profile's path; a profile that
    // cannot be read may not be, or could not be, moved to the Trash.
    MC_ERR_PROFILE_LINK = 92,
    MC_ERR_PROFILE_NOT_REPLACED = 93,
    // Told after a write: the profile that could not be read went to the Trash first.
    MC_ERR_PROFILE_TRASHED = 94,
    // A write the library refused, for the reason found at the path it could not write.
    MC_ERR_WRITE_NO_PERMISSION = 95,
    MC_ERR_WRITE_NO_SPACE = 96,
    MC_ERR_WRITE_NOT_A_FILE = 97,
    MC_ERR_WRITE_NAME_TOO_LONG = 98,
    MC_ERR_WRITE_READ_ONLY = 99,
    MC_ERR_WRITE_FOLDER_GONE = 100,
    MC_ERR_UNKNOWN_FILEID = 0x9100,
    MC_ERR_SEND_REFUSED = 0xFFFF0001,
};

// True when some element equals the name, character by character after lower-casing each with the
// default locale's classification.
bool FindNameIgnoreCase(const std::string& name, const std::vector<std::string>& names);

// The library's answers of a write it could not make, which read to the user as "could not be
// written": a profile not written (its place not opened, or the write failed), or an image whose
// rating could not be read or written back. A file the library does not write to (a HEIF without a
// rating packet), a camera gone and the like are failures of another kind.
inline bool IsWriteFailure(int64_t result) {
    return result == RCNV_ERR_WRITE || result == RCNV_ERR_FILE_OPEN || result == RCNV_ERR_FILE_READ;
}

// The code that tells a write's refusal; 0 when no reason was found. A link refuses only a profile's
// write: images and copies are made under a free name.
int64_t WriteRefusalResult(WriteRefusal refusal);
// Why the library could not make a new file of the name in the folder, looked for at the name it
// took: the name itself, or where that is taken the first one free with a counter "(n)".
int64_t NewFileWriteRefusal(const std::string& folder, const std::string& name);

class MainController {
public:
    // The values of the last successful inquiry.
    struct DeviceInfo {
        int64_t batteryType = 0;
        int64_t customSettingSupport = 0; // 1 slots, 2 none, 0 after ClearCustomSettings
        int64_t previewType = 0;
        int64_t fileTypeKind = 0;
        int64_t capabilityKind2 = 0;
        int64_t noiseReductionKind = 0;
    };
    static constexpr int kCustomSettingSlots = 7;

    static MainController& GetInstance();
    virtual ~MainController();
    MainController(const MainController&) = delete;
    MainController& operator=(const MainController&) = delete;

    // Life cycle.
    int64_t Init();
    int64_t End();
    void SetCallback(NotifyCallback callback, void* userParam);
    // A copy: the current image changes on background queues.
    std::string GetSentFileID() const;
    // The main window empties it when the preview is emptied.
    void SetSentFileID(const std::string& fileID);
    ThreadObserveFile* GetThreadObserveFile() const { return m_threadObserveFile; }
    ThreadObserveCamera* GetThreadObserveCamera() const { return m_threadObserveCamera; }
    FileController* GetFileController() const { return m_fileController; }
    ImageController* GetImageController() const { return m_imageController; }
    PreferenceController* GetPreferenceController() const { return m_preferenceController; }
    bool IsInitialized() const { return m_initialized.load(); }
    bool IsClosing() const { return m_closing.load(); }
    void SetClosing() { m_closing.store(true); }
    // Interrupts a running whole-list update.
    void CancelUpdate();
    uint32_t GetUpdateCount() const { return m_updateCount.load(); }
    bool IsSettingsChanged() const { return m_pending.IsChanged(); }
    bool IsSettingsSaved() const { return m_pending.IsSaved(); }
    bool IsAtShootingCond() const { return m_pending.IsAtShootingCond(); }
    // The file whose settings the library's store holds; empty while it holds none.
    std::string GetStoreFileID() const { return m_pending.StoreFileID(); }
    // Runs `change` while the store holds the settings of `fileID`, with no other road able to load,
    // clear or write the store meanwhile; false without running it when the store holds another
    // file's settings or none.
    bool ChangeStoreOf(const std::string& fileID, const std::function<void()>& change);
    // Runs `read` with the file whose settings the store holds, which no road changes meanwhile.
    void ReadStore(const std::function<void(const std::string& fileID)>& read);
    // Runs `make`, which makes a profile over the library's current settings, while the store holds
    // a file's settings and no road clears them meanwhile; MC_ERR_NOT_HELD without running it while
    // the store holds none (nothing sent, or its file left): those settings are then cleared ones.
    int64_t MakeOverStore(const std::function<int64_t()>& make);

    // Current image, preview and conversion.
    int64_t LoadImage(const std::string& fileID, int32_t slot, bool* sizeChanged, uint8_t heif);
    int64_t PreSendImage(const std::string& fileID);
    int64_t PreviewImage(const std::string& fileID, int32_t slot, int32_t mode, bool* sizeChanged,
                         bool forceResend);
    int64_t SendImagePreConv(const std::string& fileID);
    // Before a conversion batch's first send: a pending change of a file in the batch is stored;
    // still refused, the settings go back to what the file holds and the user is told once that the
    // file is converted without the change, wherever it stands in the batch.
    int64_t StorePendingChangeBeforeConversion(const std::vector<std::string>& fileIDs);
    // Converts the file, which the camera and the store must still hold since its send; fails
    // with MC_ERR_NOT_HELD once another file was taken between.
    int64_t ConvertImage(const std::string& fileID, const std::string& outputFolder, std::string* newFileID);
    // A batch's file: sent, then converted, with no preview step of another file between the two.
    int64_t SendAndConvertImage(const std::string& fileID, const std::string& outputFolder,
                                std::string* newFileID);
    int64_t changeImage();
    // The preview emptied: the pending change is written (through `held`, the record of the file
    // the store held when the preview was emptied, should the registry have let it go since), the
    // settings cleared and no image is current any more.
    int64_t LeavePreviewedFile(PLRFileInfo* held);
    // The pending change is written and, when the camera holds the file of `record`, the settings
    // are cleared, with no edit between the two.
    int64_t ClearSettingsIfHeld(PLRFileInfo* record);
    int64_t ReflectShootingCond();
    int64_t RenewRAWSettings();
    int64_t LoadAttachedProfile(const std::string& fileID, bool reload);
    static int64_t GetImageWidthAndHeight(const uint8_t* image, uint64_t size, uint32_t& width,
                                          uint32_t& height);
    // The preview mode handed to the library for a mode argument of PreviewImage.
    int64_t PreviewModeFor(int32_t mode) const;

    // File inspection and registry updates.
    int64_t Inspect(const std::string& folder, const std::string& name, uint8_t rejected);
    int64_t UpdateFileInfo();
    int64_t ChangeFileID(const std::string& oldFileID, const std::string& newFileID);
    void ClearAllRejectedFlags();
    void ClearRejectedFlag(const std::string& fileID);

    // Attached and registered profiles.
    int64_t AttachProfile(const std::string& fileID);
    int64_t DeleteAttachedProfile(const std::string& fileID);
    // A failed step returns the library's code unchanged; `storeFailed`, when given, tells whether
    // it was the write of the shown file's pending change into its profile.
    int64_t CopyAttachedProfile(const std::string& fileID, bool* storeFailed = nullptr);
    int64_t PasteAttachedProfile(const std::string& fileID);
    // Asks the library whether the image's attached profile lies beside it but cannot be read.
    bool ProfileUnreadable(const std::string& imagePath);
    // The file's record follows its profile changed outside (written, replaced, removed) since the
    // file was inspected: true when the profile's state (attached, cannot be read) changed. Asks
    // nothing while another road holds the settings: the folder observer asks again at its next pass.
    bool FollowProfileOnDisk(const std::string& fileID);
    // Why the library refused to write the attached profile of the image, found after the refusal:
    // a link at the profile's path, a profile there that cannot be read and was not replaced, or
    // what the path and its folder tell (no permission, no space, not a file, a name too long); 0
    // when nothing tells why.
    int64_t ProfileWriteRefusal(const std::string& imagePath);
    // What tells a profile write the library refused for the image: the reason found at the
    // profile's path and the profile, else the library's answer and the image.
    std::pair<int64_t, std::string> ProfileWriteFailure(const std::string& imagePath, int64_t result);
    int64_t LoadRegisteredProfile(const std::string& folder, const std::string& label);
    int64_t RegisterProfile(const std::string& folder, const std::string& label);
    // Why the library could not save, rename or delete the user profile of the label in the folder,
    // looked for where the library keeps the user profiles below it; 0 when nothing tells.
    int64_t RegisteredProfileWriteRefusal(const std::string& folder, const std::string& label);
    int64_t RenameRegisteredProfile(const std::string& folder, const std::string& oldLabel,
                                    const std::string& newLabel);
    int64_t DeleteRegisteredProfile(const std::string& folder, const std::string& label);
    // `failedStep`, when given, says which step a failure came from (None on success and for a
    // failure that is not a file's read or write); ApplyCustomSettings the same.
    int64_t ApplyRegisteredProfile(const std::string& folder, const std::string& label,
                                   const std::string& fileID, ApplyStep* failedStep = nullptr);
    int64_t EnumRegisteredProfile(const std::string& folder, std::vector<std::string>& labels);
    // Appends the names of the registered profiles that cannot be read, in the library's order.
    int64_t EnumUnreadableRegisteredProfile(const std::string& folder, std::vector<std::string>& names);
    // Readable or not: a profile saved under a used name replaces that file.
    bool IsRegisteredProfileNameUsed(const std::string& folder, const std::string& name);
    std::string MakeUniqueProfileName(const std::string& folder, const std::string& baseName,
                                      uint32_t firstNumber);
    bool CheckCopiedProfile();

    // Development settings: Cap, Set and Get of every kind with one value.
#define MC_DECLARE_SETTING_ACCESS(Kind, countName, valueName, outputName)                                    \
    int64_t Cap##Kind(std::vector<int64_t>& list);                                                           \
    int64_t Set##Kind(int64_t value);                                                                        \
    int64_t Get##Kind(int64_t& value);
    RCNV_ALL_SETTING_KINDS(MC_DECLARE_SETTING_ACCESS)
#undef MC_DECLARE_SETTING_ACCESS
    int64_t CapMonochromaticColor(std::vector<int64_t>& wcList, std::vector<int64_t>& rgList);
    int64_t SetMonochromaticColor(int64_t wc, int64_t rg);
    int64_t GetMonochromaticColor(int64_t& wc, int64_t& rg);
    int64_t CapWhiteBalance(std::vector<int64_t>& modes, std::vector<int64_t>& colorTemps, int64_t& shiftRMin,
                            int64_t& shiftRMax, int64_t& shiftBMin, int64_t& shiftBMax);
    int64_t SetWhiteBalance(int64_t mode, int64_t colorTemp, int64_t shiftR, int64_t shiftB);
    int64_t GetWhiteBalance(int64_t& mode, int64_t& colorTemp, int64_t& shiftR, int64_t& shiftB);
    int64_t ClearRAWSettings();
    int64_t PushHistory();
    int64_t GetHistoryNum(int64_t& maxNum, int64_t& currentNum);
    int64_t RestoreHistory(int64_t direction);
    int64_t SaveRawSettings();
    int64_t LoadRawSettings();

    // Camera connection and custom-setting slots.
    int64_t OpenUSB();
    int64_t Close();
    int64_t Inquire(std::string& cameraName);
    // The last inquiry's values, as one copy: the camera monitor replaces them while other threads
    // read them.
    DeviceInfo GetDeviceInfo() const {
        std::lock_guard lock(m_deviceInfoLock);
        return m_deviceInfo;
    }
    bool IsPreviewType2() const {
        return GetDeviceInfo().previewType == 2;
    }
    int64_t GetBatteryType() const {
        return GetDeviceInfo().batteryType;
    }
    bool IsCustomSettingSupported() const {
        return GetDeviceInfo().customSettingSupport == 1;
    }
    int64_t GetFileTypeKind() const {
        return GetDeviceInfo().fileTypeKind;
    }
    int64_t GetCapabilityKind2() const {
        return GetDeviceInfo().capabilityKind2;
    }
    int64_t GetNoiseReductionKind() const {
        return GetDeviceInfo().noiseReductionKind;
    }
    int64_t CheckBatteryInfo(tagBATTERY_INFO& battery);
    int64_t EnumCustomSettings();
    void ClearCustomSettings();
    const RCNV_CustomSetting* GetCustomSettings() const {
        return m_customSettings.data();
    }
    int64_t GetCustomSettingsNum() const {
        return m_customSettingsNum;
    }
    int64_t SetCustomName(int64_t slot, const std::string& name);
    // Writes the file's own settings into the camera (slot word as the library takes it): the
    // store's when it holds the file's, else its attached profile; MC_ERR_NO_ATTACHED_PROFILE and
    // nothing written when neither is there.
    int64_t SetCustomSettingsByAttachedProfile(const std::string& fileID, int64_t slot,
                                               const std::string& name, bool& adjusted);
    int64_t SetCustomSettingsByRegisteredProfile(const std::string& folder, const std::string& label,
                                                 int64_t slot, const std::string& name, bool& adjusted);
    int64_t RegisterProfileByCustomSettings(const std::string& folder, const std::string& label, int64_t slot,
                                            bool& adjusted);
    int64_t LoadCustomSettings(int64_t slot, const std::string& fileID);
    int64_t ApplyCustomSettings(int64_t slot, const std::string& fileID, ApplyStep* failedStep = nullptr);

    // Image file operations. CopyImage answers RCNV_ERR_PROFILE, with the copy's name, when the image
    // was copied without its attached profile, which cannot be read.
    int64_t CopyImage(const std::string& sourcePath, const std::string& destinationFolder, int64_t fileType,
                      std::string& writtenName);
    int64_t DeleteImage(const std::string& path, int64_t index, int64_t fileType);
    int64_t SetRating(const std::string& path, int64_t reserved1, int64_t reserved2, int64_t rating);
    int64_t ConvertFavoritesToRating(const std::string& fileID, int64_t reserved1, int64_t reserved2);
    int64_t CropImage(const std::string& sourcePath, const std::string& outputPath, int64_t width,
                      int64_t height, const _RCNV_CropArea& area, double angle);
    // Why the library could not write or move the image at path (a rating, a crop, the Trash), found
    // after the failure; 0 when nothing tells why. A link is looked through to the file it names.
    int64_t ImageWriteRefusal(const std::string& path);

private:
    enum class SendRoad { Preview, PreSend, SendPreConv };
    struct DevelopRequest {
        int32_t slot = 0;
        int32_t mode = 0;
        bool* sizeChanged = nullptr;
        bool forceResend = false;
    };

    MainController();

    // The registered record with a reference for the caller, or null.
    PLRFileInfo* GetFileInfo(const std::string& fileID) const;
    // The current image's record with a reference for the caller, or null; `sentID` is the ID it
    // was found under.
    PLRFileInfo* GetSentFileInfo(std::string& sentID) const;
    // Inspect; with `replacedFileID`, the new record takes that record's place in the registry and
    // `registered` runs, with the new record's ID, under the registry's lock once it has.
    int64_t Inspect(const std::string& folder, const std::string& name, uint8_t rejected,
                    const std::string& replacedFileID,
                    const std::function<void(const std::string& fileID)>& registered);
    void Notify(NotifyCode code, intptr_t arg1, intptr_t arg2, intptr_t arg3);
    // The step of a failed apply to the image at `imagePath`; `profileFolder` and `label` name a
    // registered profile as its source, null for a camera slot.
    ApplyStep FailedApplyStep(int64_t result, const std::string& imagePath, const std::string* profileFolder,
                              const std::string* label);
    // Tells the window that a file's profile could not be written or deleted.
    void NotifyProfileWriteFailed(std::string fullPath, int64_t code);
    // After a write of the file's profile: one that could not be read was moved to the Trash first.
    void TellProfileTrashed(const std::string& imagePath, bool wasUnreadable);
    // Asks the library afresh whether the file's profile lies beside it unread, and marks the record.
    bool HasUnreadableProfile(PLRFileInfo& info);
    // The record's mark while its profile's place is as inspected; else the library asked afresh.
    bool ProfileUnreadableNow(PLRFileInfo& info);
    // Under the preview lock: the file inspected again when its profile's place changed since, `info`
    // then its new record. When the profile's state changed, the store holding the file's settings
    // loads them again, unless a change of the user's is pending in it. True when the state changed.
    bool FollowProfileLocked(HeldRef<PLRFileInfo>& info);

    // Tells the window that a refused change of `fileID` went unwritten as another file was taken.
    void NotifyRefusedChangeDropped(std::string fileID);
    // changeImage, with the record of the file to write when the registry no longer has it.
    int64_t StoreChange(PLRFileInfo* held);
    // Puts the settings back to what the current file holds: its profile, or its shooting
    // conditions.
    int64_t LoadFileSettings(PLRFileInfo* info);
    // Gives a whole-list turn back: one decrement, and only from a positive count.
    void ReleaseUpdateTurn();
    // Takes a whole-list turn; false (and nothing held) when another runs.
    bool TakeUpdateTurn();
    // What a send road ends with and which operation-log entry it writes once the lock is left.
    struct SendOutcome {
        enum Log { kNone, kNg, kOk, kSendFailed };
        int64_t code = 0;
        Log log = kNone;
        std::string fullPath;
    };
    // Beside 0x2003, the send answer that the application reports as its own refusal code.
    static constexpr int64_t kSendRefusedOther = 0x1009;
    int64_t SendSequence(SendRoad road, const std::string& fileID, const DevelopRequest* develop);
    SendOutcome SendUnderLock(SendRoad road, const std::string& fileID, const DevelopRequest* develop);
    SendOutcome Develop(SendOutcome outcome, const DevelopRequest& develop);
    void SetRejectedFlag(PLRFileInfo* info, const RCNV_RejectedSettings& rejected);
    bool IsSizeChanged(int32_t slot, uint32_t width, uint32_t height) const;
    // The folder observer's creation and stop.
    void CreateFolderObserver();
    void DeleteFolderObserver();
    void ReadCopiedProfile();

    // The current image and its change not yet written.
    PendingSettingsChange m_pending;
    // The sent file as it was on disk when sent (under m_previewLock): a file rewritten since, such
    // as by a new rating, is sent again before it is converted.
    struct FileStamp {
        uint64_t device = 0, inode = 0, size = 0;
        int64_t modified = 0; // nanoseconds
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp StampOf(const std::string& path);
    FileStamp m_sentStamp;
    ThreadObserveFile* m_threadObserveFile = nullptr;
    ThreadObserveCamera* m_threadObserveCamera = nullptr;
    FileController* m_fileController = nullptr;
    ImageController* m_imageController = nullptr;
    PreferenceController* m_preferenceController = nullptr;
    std::atomic<uint32_t> m_updateCount{0};
    std::atomic<NotifyCallback> m_callback{nullptr};
    std::atomic<void*> m_userParam{nullptr};
    std::atomic<bool> m_closing{false};
    std::atomic<bool> m_libraryExited{false};
    // Whether the library holds a copied profile, read back after every call that changes it: the
    // menus ask on the main thread, which must not wait for the library's lock while a development
    // holds it.
    std::atomic<bool> m_profileCopied{false};
    CriticalSection m_previewLock;
    CriticalSection m_registryLock;
    CriticalSection m_libraryLock;
    mutable std::mutex m_deviceInfoLock;
    DeviceInfo m_deviceInfo;
    std::array<RCNV_CustomSetting, kCustomSettingSlots> m_customSettings{};
    // Counted by the camera monitor's thread, read by the profile pane on the main thread.
    std::atomic<int64_t> m_customSettingsNum{0};
    std::atomic<bool> m_initialized{false};
};
