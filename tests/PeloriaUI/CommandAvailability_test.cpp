// Command availability over a real registry of generated files that the conversion library
// inspected with the simulated camera, and a fake main window.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <fstream>
#include <map>

#include "CameraSim/CameraSimControl.h"
#include "Controller/CommandAvailability.h"
#include "Dispatcher.h"
#include "FileController.h"
#include "InspectedFiles.h"
#include "PLRBaseObj.h"
#include "Platform/Platform.h"
#include "RawGen.h"
#include "TempDir.h"

namespace CommandAvailability_test {

using testsupport::TempDir;

namespace {

// Gives back one reference instead of deleting, so an object that the registry also holds lives on
// after the Ref is gone.
struct Releaser {
    void operator()(PLRBaseObj* object) const { object->Release(); }
};
template <typename T> using Ref = std::unique_ptr<T, Releaser>;

// Answers each query from public fields that the tests set directly, so a test changes one
// condition and asks again. The defaults describe an idle window with nothing selected, no camera
// and no crop mode.
class FakeContext : public AvailabilityContext {
public:
    std::vector<std::string> copySelectedList() const override { return selection; }
    std::vector<std::string> getSelectedFileIDList() const override { return selection; }
    std::string activePreviewFileID() const override { return previewFileID; }
    int32_t activePreviewActionMode() const override { return actionMode; }
    bool isShowEnableImage() const override { return showsImage; }
    bool isUpdatePreviewButtonHidden() const override { return updateButtonHidden; }
    // Follows the selection, so a test cannot set the two inconsistently.
    bool isExistValidData() const override { return !selection.empty(); }
    bool isConfirmCropOpen() const override { return confirmCrop; }
    bool isCropSizeAlertOpen() const override { return cropSizeAlert; }
    int32_t getProcessingStatus() const override { return status; }
    bool isConnected() const override { return connected; }
    bool IsPreviewType2() const override { return previewType2; }
    bool CheckCopiedProfile() const override { return copiedProfile; }
    void GetHistoryNum(int64_t& maximum, int64_t& current) const override {
        maximum = historyMax;
        current = historyCurrent;
    }
    bool IsCustomSettingSupported() const override { return customSettings; }
    // A path that is not in the map gives 0, so clearing the map makes a file named JPEG count as
    // something else inside.
    int32_t GetImageTypeFromFile(const std::string& path) const override {
        const auto found = contentTypes.find(path);
        return found != contentTypes.end() ? found->second : 0;
    }
    void updateMenuState() override { ++menuUpdates; }

    std::vector<std::string> selection;
    std::string previewFileID;
    // A mode in which no crop item is available, see CropTable.
    int32_t actionMode = 4;
    bool showsImage = true;
    bool updateButtonHidden = true;
    bool confirmCrop = false;
    bool cropSizeAlert = false;
    // 1 is the idle state; the context menu test uses other values for a busy window.
    int32_t status = 1;
    bool connected = false;
    bool previewType2 = false;
    bool copiedProfile = false;
    int64_t historyMax = 0;
    int64_t historyCurrent = 0;
    bool customSettings = false;
    std::map<std::string, int32_t> contentTypes;
    int menuUpdates = 0;
};

// Appends each call as text to one list, so a single comparison checks the values, the order and
// the number of calls.
class RecordingControls : public MainWindowControls {
public:
    // Flags are recorded as passed, not inverted: YES here means the indicator is hidden.
    void setIndicatorVisibility(bool hidden) override { calls.push_back("indicator " + On(hidden)); }
    void setFolderTreeEnabled(bool enabled) override { calls.push_back("folders " + On(enabled)); }
    void setUserProfileViewEnabled(bool enabled) override { calls.push_back("user profiles " + On(enabled)); }
    void setCameraProfileViewEnabled(bool enabled) override {
        calls.push_back("camera profiles " + On(enabled));
    }
    void setSettingsTableEnabled(bool enabled) override { calls.push_back("settings " + On(enabled)); }
    void setThumbnailScrollerEnabled(bool enabled) override { calls.push_back("scroller " + On(enabled)); }
    void setThumbnailProgressHidden(bool hidden) override {
        calls.push_back("progress hidden " + On(hidden));
    }
    void setWindowButtonsEnabled(bool enabled) override { calls.push_back("buttons " + On(enabled)); }
    static std::string On(bool flag) { return flag ? "YES" : "NO"; }
    std::vector<std::string> calls;
};

// Stands in for a context menu whose item index is the position in the tag list, so tag 8 in the
// list 1, 2, 3 and so on sits at index 7.
class RecordingMenu : public ContextMenuItems {
public:
    explicit RecordingMenu(std::vector<int> tags) : m_tags(std::move(tags)) {}
    int count() const override { return static_cast<int>(m_tags.size()); }
    // Not range-checked; the index must be below count().
    int tag(int index) const override { return m_tags[static_cast<size_t>(index)]; }
    void setEnabled(int index, bool enabled) override { enabledAt[index] = enabled; }
    void setHidden(int index, bool hidden) override { hiddenAt[index] = hidden; }
    // An index missing from a map means its setter was not called, which the tests tell apart from
    // a call with false.
    std::map<int, bool> enabledAt;
    std::map<int, bool> hiddenAt;

private:
    std::vector<int> m_tags;
};

// The simulated camera module, opened by the test to plug its camera in and out.
class SimCamera {
public:
    // A failed load or lookup leaves m_plug null. Plug then returns false, and the assertion in
    // SetUp reports it.
    SimCamera() {
        const std::string module = Platform::ResourcesFolder() + "/CAMLFAPI.bundle/libCAMLFAPI.so";
        m_handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (m_handle != nullptr)
            m_plug = reinterpret_cast<CAMSIM_PlugCameraProc*>(dlsym(m_handle, "CAMSIM_PlugCamera"));
    }
    ~SimCamera() {
        if (m_handle != nullptr)
            dlclose(m_handle);
    }
    // A copy would close the same module handle twice.
    SimCamera(const SimCamera&) = delete;
    SimCamera& operator=(const SimCamera&) = delete;
    // The module's function returns 0 on success.
    bool Plug(bool attached) { return m_plug != nullptr && m_plug(0, attached ? 1 : 0) == 0; }

private:
    void* m_handle = nullptr;
    CAMSIM_PlugCameraProc* m_plug = nullptr;
};

// Builds the setting for each test: the library is started, the camera plugged in and opened, four
// files are generated and registered, and the connection is closed again. Tests then alter records
// through Edit and the window state through context, and query availability.
class AvailabilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first, since the camera connection and the inspection below go through the
        // library.
        library.Start();
        // The files are inspected with the camera plugged in, as the main controller does.
        ASSERT_TRUE(camera.Plug(true));
        ASSERT_EQ(RCNV_OpenUSB(), 0);
        rawgen::OrwRecipe recipe;
        recipe.compatibilityCode = "PX10_0100";   // the simulated camera's own line
        recipe.shooting.makerShorts[0x1438] = 17; // a sequence number
        Write("P0000001.ORW", rawgen::GenerateOrw(recipe).bytes);
        Write("P0000001.JPG", rawgen::PreviewJpeg(recipe));
        Write("P0000002.JPG", rawgen::PreviewJpeg(recipe));
        // Four bytes are enough because Register takes this file by name and never has the library
        // inspect it.
        Write("P0000003.TIF", {0x49, 0x49, 0x2A, 0x00}); // a TIFF never allows crop
        for (const char* name : {"P0000001.ORW", "P0000001.JPG", "P0000002.JPG", "P0000003.TIF"})
            ids[name] = Register(name);
        // Leaves no open connection behind, so a test that needs one opens it for itself.
        RCNV_Close();
        // Keyed by full path. 2 is the content type for JPEG; the ORW and the TIFF have no entry
        // and answer 0.
        context.contentTypes[(images / "P0000001.JPG").string()] = 2;
        context.contentTypes[(images / "P0000002.JPG").string()] = 2;
    }
    void TearDown() override { library.Stop(); }

    void Write(const std::string& name, const rawgen::Bytes& bytes) {
        testsupport::WriteFile(images / name, bytes);
    }

    // A record the library did not inspect: the crop rule reads only its type.
    PLRFileInfo* PlainRecord(const std::string& name) {
        // The new record starts with one reference, which passes to the caller; Register puts it
        // in a Ref.
        PLRFileInfo* info = new PLRFileInfo;
        info->m_fileID = MakeFileID(images.Path().string(), name);
        info->m_folder = images.Path().string();
        info->m_fileName = name;
        info->updateAttributes();
        return info;
    }

    // Inspected by the library as the main controller does it (the TIFF by name only), then registered.
    std::string Register(const std::string& name) {
        // The Ref gives up this function's reference on return. Later lookups work through the
        // reference the registry keeps, and the ID is copied out before the release.
        Ref<PLRFileInfo> info(name.ends_with(".TIF")
                                  ? PlainRecord(name)
                                  : testsupport::InspectFile(images.Path().string(), name));
        registry.AddFileInfo(info.get());
        return info->m_fileID;
    }

    // Changes a registered record in place, as the main controller does after a send or a preview.
    void Edit(const std::string& name, const std::function<void(PLRFileInfo&)>& change) {
        // GetFileInfo hands out a counted reference, so it is released after the change. The
        // change reaches the registry because this is the registered record itself, not a copy. A
        // failed ASSERT leaves just this helper, not the calling test.
        PLRFileInfo* info = registry.GetFileInfo(ids.at(name));
        ASSERT_NE(info, nullptr);
        change(*info);
        info->Release();
    }

    // Makes the first selected file the active preview too, or clears it for an empty selection. A
    // test that needs a different active file must set previewFileID after this call.
    void Select(std::initializer_list<const char*> names) {
        context.selection.clear();
        for (const char* name : names)
            context.selection.push_back(ids.at(name));
        context.previewFileID = context.selection.empty() ? "" : context.selection.front();
    }

    // Members are destroyed in reverse order, so availability goes before the dispatcher, registry
    // and context it was built on.
    testsupport::LibraryOnBuiltResources library;
    TempDir images;
    SimCamera camera;
    std::map<std::string, std::string> ids;
    FileController registry;
    FakeContext context;
    InlineDispatcher dispatcher;
    CommandAvailability availability{context, registry, dispatcher};
};

} // namespace

// Guards the tests below: if inspection had failed, their expectations that a command is
// unavailable could hold for the wrong reason.
TEST_F(AvailabilityTest, TheLibraryInspectedTheFiles) {
    PLRFileInfo* orw = registry.GetFileInfo(ids.at("P0000001.ORW"));
    ASSERT_NE(orw, nullptr);
    EXPECT_EQ(orw->m_fileType, PLR_FILE_ORW);
    EXPECT_EQ(orw->m_supportCode, 1);
    orw->Release();
}

// Combines the selection, the camera and a failed send. Converting is the strictest: it needs the
// camera, an active ORW and no error on it, so in the mixed row the active file is supported but
// Convert stays disabled.
TEST_F(AvailabilityTest, SelectionPredicates) {
    struct Case {
        const char* name;
        std::initializer_list<const char*> selection;
        bool plugged;
        bool failedOrw;
        bool selected, invalidOnly, supported;
    };
    const Case cases[] = {
        {"empty selection", {}, true, false, false, false, false},
        {"ORW with a camera", {"P0000001.ORW"}, true, false, true, false, true},
        {"ORW without a camera", {"P0000001.ORW"}, false, false, true, false, false},
        {"failed file only", {"P0000001.ORW"}, true, true, true, true, false},
        {"failed ORW and a good JPEG", {"P0000001.ORW", "P0000002.JPG"}, true, true, true, false, true},
        {"JPEG only", {"P0000002.JPG"}, true, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The plug state has to be set before the connection is opened, since opening is expected
        // to succeed exactly when the camera is attached.
        ASSERT_TRUE(camera.Plug(c.plugged));
        context.connected = RCNV_OpenUSB() == 0;
        EXPECT_EQ(context.connected, c.plugged);
        // A nonzero first error marks the file as failed. Records outlive a row, so 0 must be
        // written back for the rows without a failure.
        Edit("P0000001.ORW", [&](PLRFileInfo& info) { info.m_firstError = c.failedOrw ? 0x91002 : 0; });
        Select(c.selection);
        EXPECT_EQ(availability.isSelectedThumbnails(), c.selected);
        EXPECT_EQ(availability.isInvalidImagesOnly(), c.invalidOnly);
        EXPECT_EQ(availability.isSelectedSupportImages(), c.supported);
        // The active file is the first selected; a failed send does not change what it is.
        const bool activeOrw = c.selection.size() > 0 && std::string(*c.selection.begin()) == "P0000001.ORW";
        EXPECT_EQ(availability.isActiveImagesSupported(), c.plugged && activeOrw);
        EXPECT_EQ(availability.previewMenuItemState(PreviewMenuConvert).enabled,
                  c.plugged && activeOrw && !c.failedOrw);
        // Ends this row's connection so that the next row's result comes from its own plug state.
        RCNV_Close();
    }
}

// A JPEG counts as supported with both a support code and an attached profile, an ORW with the
// support code alone. Registration is possible for a supported ORW even with profile 0, and for no
// JPEG, whatever the name of the predicate suggests.
TEST_F(AvailabilityTest, SupportedFilesAndProfiles) {
    // registered: what a registration of the edited file's settings may save.
    struct Case {
        const char* name;
        int64_t support;
        int64_t profile;
        bool supported;
        bool registered;
    };
    const Case cases[] = {
        {"P0000002.JPG", 1, 1, true, false}, {"P0000002.JPG", 1, 0, false, false},
        {"P0000002.JPG", 0, 1, false, false}, {"P0000001.ORW", 1, 0, true, true},
        {"P0000001.ORW", 1, 1, true, true},  {"P0000001.ORW", 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << " support " << c.support << " profile " << c.profile);
        // Both fields are set in every row, so nothing carries over from the row before.
        Edit(c.name, [&](PLRFileInfo& info) {
            info.m_supportCode = c.support;
            info.m_attachedProfile = c.profile;
        });
        EXPECT_EQ(availability.isSupportedFile(ids.at(c.name)), c.supported);
        Select({c.name});
        EXPECT_EQ(availability.isActiveImageHasProfile(), c.profile == 1);
        EXPECT_EQ(availability.isActiveImagesSupportedAndHasProfile(), c.registered);
        // The edited file decides, not the strip's first.
        context.previewFileID.clear();
        EXPECT_FALSE(availability.isActiveImagesSupportedAndHasProfile());
        // Selects the TIFF while the edited file stays active, so an answer taken from the
        // selection would differ for the supported ORW rows.
        Select({"P0000003.TIF"});
        context.previewFileID = ids.at(c.name);
        EXPECT_EQ(availability.isActiveImagesSupportedAndHasProfile(), c.registered);
    }
    // An ID that is not in the registry gives false.
    EXPECT_FALSE(availability.isSupportedFile("no such file"));
}

// Crop needs a JPEG type, JPEG content and a preview that can be decoded; each step takes away one
// of them. The last step uses the other JPEG because P0000002.JPG is already marked undecodable.
TEST_F(AvailabilityTest, CropNeedsADecodableJpeg) {
    Select({"P0000002.JPG"});
    EXPECT_TRUE(availability.isActiveImageSupportedCrop());
    Edit("P0000002.JPG", [](PLRFileInfo& info) { info.m_previewUndecodable = 1; });
    EXPECT_FALSE(availability.isActiveImageSupportedCrop());
    Select({"P0000003.TIF"});
    EXPECT_FALSE(availability.isActiveImageSupportedCrop());
    Select({"P0000001.ORW"});
    EXPECT_FALSE(availability.isActiveImageSupportedCrop());
    Select({"P0000001.JPG"});
    context.contentTypes.clear(); // named JPEG, but not JPEG inside
    EXPECT_FALSE(availability.isActiveImageSupportedCrop());
}

// Lists, for each action mode, the item indexes that may be used. Indexes are collected in rising
// order, so comparing the lists catches a missing item as well as an extra one.
TEST_F(AvailabilityTest, CropTable) {
    struct Case {
        int32_t mode;
        std::vector<int> available;
    };
    const Case cases[] = {
        {0x1001, {0, 1, 2, 3, 5, 6, 8, 9, 10, 11, 12, 17, 18, 21, 22}},
        {0x1002, {0, 3, 5, 17, 21}},
        {0x1004, {0, 3, 5, 17, 21}},
        {0x1005, {0, 2, 3, 5, 10, 11, 12, 17, 18, 21, 22}},
        {0x1006, {0, 2, 3, 5, 8, 17, 21}},
        {0x1003, {3, 5, 6, 8, 9, 10, 11, 12, 17, 18, 21, 22}},
        {4, {}},
    };
    for (const Case& c : cases) {
        context.actionMode = c.mode;
        std::vector<int> available;
        // Runs past 22, the highest available index, so that items wrongly enabled above it are
        // found too.
        for (int index = 0; index <= 27; ++index)
            if (availability.isEnableItem(index))
                available.push_back(index);
        EXPECT_EQ(available, c.available) << std::hex << c.mode;
    }
    // Zoom (18) and information display (22) are gone while rotating; single screen (21) stays.
    context.actionMode = 0x1002;
    EXPECT_FALSE(availability.isEnableItem(18));
    EXPECT_FALSE(availability.isEnableItem(22));
    EXPECT_TRUE(availability.isEnableItem(21));
}

// In mode 0x1003 twelve items are normally available, among them 17. Either dialog alone must
// reduce them to 17 and block both rotation commands.
TEST_F(AvailabilityTest, OpenCropDialogsLeaveOnlyIndex17) {
    // Opens one dialog per pass, first the confirmation and then the size alert, so each is shown
    // to be enough by itself.
    for (const bool confirm : {true, false}) {
        context.actionMode = 0x1003;
        context.confirmCrop = confirm;
        context.cropSizeAlert = !confirm;
        for (int index = 0; index <= 27; ++index)
            EXPECT_EQ(availability.isEnableItem(index), index == 17) << index;
        EXPECT_FALSE(availability.isEnableRotate90());
        EXPECT_FALSE(availability.isEnableAngleAdjust());
    }
    // With both dialogs closed, the action mode alone decides in the table below.
    context.confirmCrop = context.cropSizeAlert = false;
    struct Case {
        int32_t mode;
        bool rotate90, angleAdjust, angleMode;
    };
    // Rotating by 90 degrees and angle adjust mode exclude each other, and in 0x1002 and 0x1004
    // neither is available.
    const Case cases[] = {{0x1001, true, true, false},   {0x1003, true, true, false},
                          {0x1005, false, true, true},   {0x1006, false, true, true},
                          {0x1002, false, false, false}, {0x1004, false, false, false}};
    for (const Case& c : cases) {
        context.actionMode = c.mode;
        EXPECT_EQ(availability.isEnableRotate90(), c.rotate90) << std::hex << c.mode;
        EXPECT_EQ(availability.isEnableAngleAdjust(), c.angleAdjust) << std::hex << c.mode;
        EXPECT_EQ(availability.isAngleAdjustMode(), c.angleMode) << std::hex << c.mode;
    }
}

// Undo needs a current position above 0, redo one below the maximum. At 2 of 3 both work, at 3 of
// 3 just undo, and an empty history allows neither.
TEST_F(AvailabilityTest, HistoryAndRatings) {
    struct Case {
        int64_t maximum, current;
        bool undo, redo;
    };
    for (const Case& c : {Case{0, 0, false, false}, Case{3, 0, false, true}, Case{3, 2, true, true},
                          Case{3, 3, true, false}}) {
        context.historyMax = c.maximum;
        context.historyCurrent = c.current;
        EXPECT_EQ(availability.isEnableUnDo(), c.undo);
        EXPECT_EQ(availability.isEnableReDo(), c.redo);
    }
    // -1 means that a rating field is absent. With both absent the JPEG cannot be rated; either
    // field at 0 or above is enough.
    Edit("P0000002.JPG", [](PLRFileInfo& info) {
        info.m_objectInfo.Rating = -1;
        info.m_objectInfo.OVRating = -1;
    });
    Select({"P0000002.JPG"});
    EXPECT_FALSE(availability.isSelectedRatingSupportImages());
    Edit("P0000002.JPG", [](PLRFileInfo& info) { info.m_objectInfo.OVRating = 0; });
    EXPECT_TRUE(availability.isSelectedRatingSupportImages());
    Edit("P0000002.JPG", [](PLRFileInfo& info) {
        info.m_objectInfo.OVRating = -1;
        info.m_objectInfo.Rating = 3;
    });
    EXPECT_TRUE(availability.isSelectedRatingSupportImages());
    EXPECT_EQ(availability.previewMenuItemState(PreviewMenuSetRating).enabled, true);

    // A HEIF without a rating packet cannot be rated, whatever the maker's field says; one with a
    // rating can.
    Edit("P0000002.JPG", [](PLRFileInfo& info) {
        info.m_fileType = PLR_FILE_HEIF;
        info.m_objectInfo.Rating = -1;
        info.m_objectInfo.OVRating = 0;
    });
    EXPECT_FALSE(availability.isSelectedRatingSupportImages());
    // A rating of 0 is a rating that is present, not a missing one.
    Edit("P0000002.JPG", [](PLRFileInfo& info) { info.m_objectInfo.Rating = 0; });
    EXPECT_TRUE(availability.isSelectedRatingSupportImages());
}

// Looks at the menu as a whole through the recorded setters, then at single items through
// previewMenuItemState, turning one condition at a time. Recorded maps are keyed by index, which
// is one less than the tag for tags 1 to 13; tag 42 is an unknown item at index 13.
TEST_F(AvailabilityTest, PreviewContextMenu) {
    const std::vector<int> tags = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 42};
    // Every condition is set in favour of the commands, so an item that ends up disabled or hidden
    // has its own reason.
    context.connected = true;
    context.customSettings = true;
    context.copiedProfile = true;
    context.updateButtonHidden = false;
    Edit("P0000001.ORW", [](PLRFileInfo& info) { info.m_attachedProfile = 1; });
    Select({"P0000001.ORW"});

    RecordingMenu idle(tags);
    availability.delegatePreviewPainSetMenuState(idle);
    // Indexes 8, 10, 12 and 13 are absent because an idle menu leaves their enabled state as it
    // was.
    const std::map<int, bool> enabled = {{0, true}, {1, true}, {2, true}, {3, true}, {4, true},
                                         {5, true}, {6, true}, {7, true}, {9, true}, {11, true}};
    // Whether the rating item is enabled depends on the generated file, so it is compared with the
    // predicate and then taken out of the fixed list.
    EXPECT_EQ(idle.enabledAt[7], availability.isContainsSupportRating({ids.at("P0000001.ORW")}));
    idle.enabledAt.erase(7);
    std::map<int, bool> expectedEnabled = enabled;
    expectedEnabled.erase(7);
    EXPECT_EQ(idle.enabledAt, expectedEnabled);
    // Copy profile shown (it has one and is supported); custom-setting items shown; update items
    // hidden unless the file is developed on demand.
    EXPECT_EQ(idle.hiddenAt,
              (std::map<int, bool>{{0, false}, {9, false}, {10, false}, {11, true}, {12, true}}));

    context.previewType2 = true;
    // The first value is the enabled state, the second the hidden one. No enabled state means that
    // the item's present one is left alone.
    EXPECT_EQ(availability.previewMenuItemState(PreviewMenuUpdatePreview), (MenuItemState{true, false}));
    EXPECT_EQ(availability.previewMenuItemState(PreviewMenuUpdatePreviewSeparator),
              (MenuItemState{std::nullopt, false}));
    context.customSettings = false;
    EXPECT_EQ(availability.previewMenuItemState(PreviewMenuCopyToCustomSetting),
              (MenuItemState{std::nullopt, true}));
    context.copiedProfile = false;
    EXPECT_EQ(availability.previewMenuItemState(PreviewMenuPasteProfile).enabled, false);

    // A preview file without a record: paste, convert and copy to camera are unavailable.
    context.customSettings = true;
    // Set again so that paste would be available; the missing record is then the sole reason for
    // it to be disabled.
    context.copiedProfile = true;
    context.previewFileID = "unknown";
    for (int tag : {2, 3, 10})
        EXPECT_EQ(availability.previewMenuItemState(tag).enabled, false) << tag;

    // Not idle: every item disabled, nothing else changed.
    for (int32_t status : {0, 2, 3, 21}) {
        context.status = status;
        RecordingMenu busy(tags);
        availability.delegatePreviewPainSetMenuState(busy);
        // A busy window disables every entry, including the unknown tag 42 and the items that an
        // idle menu leaves alone.
        EXPECT_EQ(busy.enabledAt.size(), tags.size()) << status;
        for (const auto& [index, on] : busy.enabledAt)
            EXPECT_FALSE(on) << index;
        EXPECT_TRUE(busy.hiddenAt.empty());
    }
}

// One flag goes unchanged to all eight controls. For the indicator and the thumbnail progress it
// means hidden, so enabling the window hides both and disabling it shows them.
TEST_F(AvailabilityTest, EnablingTheMainWindow) {
    for (const bool enabled : {false, true}) {
        RecordingControls controls;
        // The counter runs on through both passes, so the check is for one more update, not for a
        // total.
        const int before = context.menuUpdates;
        availability.setEnabledMainWindow(controls, enabled);
        const std::string on = enabled ? "YES" : "NO";
        EXPECT_EQ(controls.calls,
                  (std::vector<std::string>{"indicator " + on, "folders " + on, "user profiles " + on,
                                            "camera profiles " + on, "settings " + on, "scroller " + on,
                                            "progress hidden " + on, "buttons " + on}));
        EXPECT_EQ(context.menuUpdates, before + 1);
    }
}

// A menu update asked for on a worker thread must be queued for the main thread, while one asked
// for on the main thread runs at once.
TEST_F(AvailabilityTest, MenuUpdateFromAnotherThreadGoesToTheMainQueue) {
    // Keeps posted jobs instead of running them, so the test can look at the state between posting
    // and running.
    class PostingDispatcher : public Dispatcher {
    public:
        void PostToMain(DispatchJob job) override { posted.push_back(std::move(job)); }
        void SyncOnMain(DispatchJob job) override { job(); }
        void PostToBackground(DispatchJob job) override { job(); }
        std::vector<DispatchJob> posted;
    } posting;
    // A second instance with its own dispatcher; it shares the context, whose counter shows when
    // the update happens.
    CommandAvailability fromWorker(context, registry, posting);
    std::thread worker([&] { fromWorker.updateMenuStatus(); });
    // After the join the worker's writes are visible here, so the counter and the posted list can
    // be read without a lock.
    worker.join();
    EXPECT_EQ(context.menuUpdates, 0);
    ASSERT_EQ(posting.posted.size(), 1U);
    // Runs the queued job on the test's thread, as the main queue would; the update must happen
    // now and not before.
    posting.posted.front()();
    EXPECT_EQ(context.menuUpdates, 1);
    fromWorker.updateMenuStatus(); // on the main thread: at once
    EXPECT_EQ(context.menuUpdates, 2);
}

} // namespace CommandAvailability_test
