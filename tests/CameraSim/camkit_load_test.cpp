// Loading the camera SDK when the resources folder has none, or one that lacks a function.
#include "CAMKITClass.h"
#include "CameraSimTestSupport.h"

#include <algorithm>

namespace camkit_load_test {

using namespace camsimtest;

namespace {

// Checks how CAMKITClass loads its camera module when the resources folder has no bundle, has an
// incomplete one, or is asked for twice. Each test starts from an instance with nothing loaded,
// because TearDown deletes the one before. The failing cases point a scoped override at another
// folder, look for the logged reason, and then run ExpectNothingLoaded to see that the wrappers
// still answer.
class CAMKITLoad : public ::testing::Test {
protected:
    static CAMKITClass& CreatedInstance() {
        CAMKITClass::CreateInstance();
        return *CAMKITClass::GetInstance();
    }

    CAMKITClass& camkit = CreatedInstance();

    void TearDown() override { CAMKITClass::DeleteInstance(); }

    static bool Logged(const TraceLog& log, const std::string& message) {
        const std::vector<std::string> messages = log.Messages();
        return std::find(messages.begin(), messages.end(), message) != messages.end();
    }

    // Every wrapper answers without a camera SDK to call.
    void ExpectNothingLoaded() {
        EXPECT_EQ(camkit.GetLibHandle(), nullptr);
        long count = 0, mode = 0;
        char text[CAMKIT_TEXT_SIZE] = {};
        CAMKIT_HANDLE camera = nullptr;
        EXPECT_EQ(camkit.Init(nullptr), RCNV_ERR_LOADLIB_FAIL);
        EXPECT_EQ(camkit.Detect(1, text, text, &count), RCNV_ERR_LOADLIB_FAIL);
        EXPECT_EQ(camkit.OpenEx("ENUM:0", &camera, &mode, nullptr), RCNV_ERR_LOADLIB_FAIL);
        EXPECT_EQ(camkit.GetSerialNo(0, text, text), RCNV_ERR_LOADLIB_FAIL);
        EXPECT_EQ(camkit.Exit(), RCNV_ERR_LOADLIB_FAIL);
        EXPECT_EQ(camkit.GetConnectingStatus(), CAMKITClass::kIdle);
    }
};

} // namespace

TEST_F(CAMKITLoad, AResourcesFolderWithoutTheBundleFailsToLoad) {
    TraceLog log;
    rcnvtest::TempDir empty;
    rcnvtest::ResourcesOverride resources(empty.path);
    EXPECT_FALSE(camkit.LoadCAMKIT());
    EXPECT_TRUE(Logged(log, "LoadCAMKIT()-->,CAMAPI.bundle load error"));
    ExpectNothingLoaded();
}

TEST_F(CAMKITLoad, ABundleThatLacksAFunctionFailsAndLeavesNothingLoaded) {
    // Kept as a full path so that the same file can be asked for again after the failed load.
    const fs::path incomplete = fs::path(CAMSIM_INCOMPLETE_RESOURCES) / "CAMLFAPI.bundle" / "libCAMLFAPI.so";
    ASSERT_TRUE(fs::exists(incomplete));
    TraceLog log;
    {
        // The override ends with this block, so the LoadCAMKIT call further down finds the usual
        // folder again.
        rcnvtest::ResourcesOverride resources(CAMSIM_INCOMPLETE_RESOURCES);
        EXPECT_FALSE(camkit.LoadCAMKIT());
    }
    EXPECT_TRUE(Logged(log, "LoadCAMKIT()-->,CAMKIT API load error"));
    EXPECT_FALSE(Logged(log, "LoadCAMKIT()-->,CAMAPI.bundle load error"));
    ExpectNothingLoaded();
    // RTLD_NOLOAD opens nothing new: it gives a handle only if the module is still in the process,
    // so null means the failed load closed it.
    EXPECT_EQ(dlopen(incomplete.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the module was given up";

    // The complete camera of the build tree loads afterwards.
    EXPECT_TRUE(camkit.LoadCAMKIT());
    EXPECT_NE(camkit.GetLibHandle(), nullptr);
    EXPECT_EQ(camkit.Init(camkit.GetLibHandle()), RCNV_OK);
    EXPECT_EQ(camkit.Exit(), RCNV_OK);
}

TEST_F(CAMKITLoad, LoadingAgainGivesTheEarlierModuleUpFirst) {
    ASSERT_TRUE(camkit.LoadCAMKIT());
    ASSERT_TRUE(camkit.LoadCAMKIT());
    camkit.UnLoadCAMKIT();
    // dlopen counts references. Were the first load's handle kept, two loads and one unload would
    // leave a count of one and this would not be null.
    EXPECT_EQ(dlopen(CameraModulePath().c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr)
        << "no reference of the first load is left behind";
}

} // namespace camkit_load_test
