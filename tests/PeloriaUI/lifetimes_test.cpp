// Objects that a later step used after they had gone or with a count gone wrong, one case each:
// the remembered-image store after the controller's end, a pane's image handed over from a worker,
// a hostless animated arrangement, a developed image that cannot be copied, and the preferences'
// hidden interval page.
#include <gtest/gtest.h>

// Before any Qt header: Qt defines "slots" as a keyword.
#include "MainControllerTestSupport.h"

#include <QApplication>
#include <QTabWidget>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <thread>

#include "ActiveImageRecollection.h"
#include "Dialogs/PreferenceWindowController.h"
#include "Dialogs/PreferenceWindowWidget.h"
#include "FileController.h"
#include "ImageController.h"
#include "ManualDispatcher.h"
#include "PLRFileInfo.h"
#include "PLRImageInfo.h"
#include "PreferenceConfig.h"
#include "PreferenceController.h"
#include "UiTestApp.h"
#include "Views/PreviewPain/PreviewPainView.h"
#include "Views/PreviewPain/PreviewView.h"

namespace {

// The array allocation of exactly this many bytes fails on the thread that set it.
thread_local size_t tFailArrayOfSize = 0;

} // namespace

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (tFailArrayOfSize != 0 && size == tFailArrayOfSize)
        return nullptr;
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}

namespace lifetimes_test {

namespace {

using namespace maincontrollertest;

class LifetimeCases;
using Check = std::function<void(LifetimeCases&)>;

struct LifetimeCase {
    const char* name;
    Check check;
};

class LifetimeCases : public ControllerTest, public ::testing::WithParamInterface<LifetimeCase> {
public:
    using ControllerTest::AddRaw;
    using ControllerTest::AnyContains;
    using ControllerTest::Connect;
    using ControllerTest::controller;
    using ControllerTest::OperationLog;

    // The image's count, read without changing it.
    static uint32_t Count(PLRImageInfo* image) {
        const uint32_t count = image->AddRef() - 1;
        image->Release();
        return count;
    }
};

// The registry, slots and configuration that panes read, of the test's own.
struct PaneCore {
    FileController files;
    ImageController images;
    PreferenceConfig config;
    PreviewCoreServices services;
    explicit PaneCore(Dispatcher* dispatcher = nullptr) {
        services.files = &files;
        services.images = &images;
        services.config = &config;
        services.dispatcher = dispatcher;
        services.image = [](const std::string&) { return QImage(); };
    }
};

struct RecordingContainerDelegate : PreviewPainViewDelegate {
    int finished = 0;
    void delegatePreviewPainSelected(PreviewPainView*, int32_t) override {}
    void delegatePreviewPainFinishScreenAnimation(PreviewPainView*) override { ++finished; }
    void delegatePreviewPainNoImage(PreviewPainView*) override {}
};

void SaveAfterEndWithoutThePlist(LifetimeCases& t) {
    t.controller.GetPreferenceController()->m_preferenceConfig->ActiveFilePath.Set("/nowhere/P1.ORW");
    ASSERT_EQ(t.controller.End(), 0);
    ActiveImageRecollection* store = ActiveImageRecollection::GetInstance();
    ASSERT_NE(store, nullptr);
    std::filesystem::remove(ActiveImageRecollection::FilePath());
    // The configuration that seeded the store has gone with the controller: nothing is seeded.
    EXPECT_TRUE(store->Save());
    EXPECT_EQ(store->Count(), 0u);
}

void ThumbnailFromAWorkerKeepsTheCount(LifetimeCases&) {
    uitest::App();
    testsupport::ManualDispatcher dispatcher;
    PaneCore core(&dispatcher);
    PreviewView pane(core.services, nullptr);
    auto* image = new PLRImageInfo;
    std::thread worker([&] { pane.setThumbnailImageData(image, "F0", DecodeThumbnailPicture(image)); });
    worker.join();
    ASSERT_EQ(dispatcher.m_jobs.size(), 1u);
    // The posted call and its picture each hold the image.
    EXPECT_EQ(LifetimeCases::Count(image), 3u);
    dispatcher.RunAll();
    EXPECT_EQ(LifetimeCases::Count(image), 1u);
    image->Release();
}

void HostlessAnimatedLayoutReturns(LifetimeCases&) {
    PaneCore core;
    PreviewPainView container(core.services);
    RecordingContainerDelegate delegate;
    container.setDelegate(&delegate);
    container.setBounds({0, 0, 800, 600});
    container.isAnimation = true;
    container.setSplitMode(kPreviewSplitTwoHorizontal);
    EXPECT_EQ(delegate.finished, 1);
    EXPECT_EQ(container.paneCount(), 2);
}

void FailedImageCopyGivesAnError(LifetimeCases& t) {
    t.Connect();
    const std::string raw = t.AddRaw("P1000001.ORW");
    bool changed = false;
    ASSERT_EQ(t.controller.PreviewImage(raw, 0, 0, &changed, false), 0);
    PLRImageInfo* developed = t.controller.GetImageController()->GetSlotImage(0);
    ASSERT_NE(developed, nullptr);
    // The same file develops to the same bytes: the copy of that size is refused.
    tFailArrayOfSize = static_cast<size_t>(developed->GetImageBufferSize());
    const int64_t code = t.controller.PreviewImage(raw, 0, 0, &changed, false);
    tFailArrayOfSize = 0;
    EXPECT_EQ(code, MC_ERR_IMAGE_COPY);
    // The slot keeps the image it held.
    PLRImageInfo* kept = t.controller.GetImageController()->GetSlotImage(0);
    EXPECT_EQ(kept, developed);
    EXPECT_GT(kept->GetImageBufferSize(), 0u);
    kept->Release();
    developed->Release();
    EXPECT_TRUE(LifetimeCases::AnyContains(t.OperationLog(), "CONVERSION_PREVIEW", "NG"));
}

void PreferencePageGoesWithItsWindow(LifetimeCases& t) {
    uitest::App();
    PreferenceConfig& config = *t.controller.GetPreferenceController()->m_preferenceConfig;
    config.MonitoringIntervalShowStatus.store(0);
    const qsizetype before = QApplication::topLevelWidgets().size();
    {
        PreferenceWindowController controller(*t.controller.GetPreferenceController());
        PreferenceWindowWidget window(controller);
        EXPECT_EQ(window.tab()->count(), 2);
    }
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
}

TEST_P(LifetimeCases, UsesNothingGoneAndKeepsItsCounts) {
    GetParam().check(*this);
}

INSTANTIATE_TEST_SUITE_P(
    Latent, LifetimeCases,
    ::testing::Values(LifetimeCase{"SaveAfterEndWithoutThePlist", SaveAfterEndWithoutThePlist},
                      LifetimeCase{"ThumbnailFromAWorkerKeepsTheCount", ThumbnailFromAWorkerKeepsTheCount},
                      LifetimeCase{"HostlessAnimatedLayoutReturns", HostlessAnimatedLayoutReturns},
                      LifetimeCase{"FailedImageCopyGivesAnError", FailedImageCopyGivesAnError},
                      LifetimeCase{"PreferencePageGoesWithItsWindow", PreferencePageGoesWithItsWindow}),
    [](const ::testing::TestParamInfo<LifetimeCase>& info) { return info.param.name; });

} // namespace

} // namespace lifetimes_test
