// The pane's overlay rules: the update-preview button's frame, star clicks, the context menu's
// opening, titles and rating marks, its open-with submenu filled while it is open, the layout after
// a resize, and the key and mouse-up monitors fed by the application-wide filter of the pane's
// widget.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

#include <memory>
#include <string>
#include <vector>

#include "Dispatcher.h"
#include "FileController.h"
#include "ImageController.h"
#include "PLRFileInfo.h"
#include "PLRImageInfo.h"
#include "PreferenceConfig.h"
#include "Views/PreviewPain/PreviewPainWidget.h"
#include "Views/PreviewPain/PreviewView.h"
#include "OpenWithTestSupport.h"
#include "WidgetTestSupport.h"

namespace PreviewOverlays_test {

namespace {

// Writes each message from the pane as text, in the order sent, so a test can compare the whole
// list and also notice a message that should not have come.
struct OverlayMessages : PreviewViewDelegate {
    std::vector<std::string> sent;
    void delegatePreviewViewSetRatingForFile(PreviewView*, const std::string& fileID,
                                             int64_t rating) override {
        sent.push_back("rate " + fileID + " " + std::to_string(rating));
    }
    void delegatePreviewViewUpdatePreview(PreviewView*) override { sent.push_back("update"); }
    void delegatePreviewViewSetRating(PreviewView*, int64_t rating) override {
        sent.push_back("setRating " + std::to_string(rating));
    }
    void delegatePreviewViewChangeRating(PreviewView*, bool increase) override {
        sent.push_back(increase ? "increase" : "decrease");
    }
    void delegatePreviewViewLayout(PreviewView*) override { sent.push_back("layout"); }
    OpenWithSource delegatePreviewViewApplications(PreviewView*) override { return applications; }
    // Returned afresh on each request, so a test can exchange the find and choose functions
    // between two menu openings.
    OpenWithSource applications;
    void delegatePreviewViewAbortCropMode(PreviewView* pane) override {
        sent.push_back("abortCrop");
        // The main window leaves crop mode, which removes the monitors that brought the key.
        if (leaveCropOnAbort)
            pane->removeEventMonitor();
    }
    // Off by default, so a test can count aborts while the monitors stay in place.
    bool leaveCropOnAbort = false;
};

// Owns the core objects that services points to. The pane is declared last and so goes first,
// while they still exist. The status callback captures this, so a rig must stay where it was
// built.
struct OverlayRig {
    FileController files;
    ImageController images;
    PreferenceConfig config;
    PreviewCoreServices services;
    int32_t status = 1;
    OverlayMessages messages;
    std::unique_ptr<PreviewView> pane;

    OverlayRig() {
        services.files = &files;
        services.images = &images;
        services.config = &config;
        // Read on each call, so changing status after construction takes effect at once.
        services.processingStatus = [this] { return status; };
        pane = std::make_unique<PreviewView>(services, &messages);
    }
    // Adds a JPEG with the user's rating and the maker's rating. Release gives up this function's
    // own reference once the controller has the file, so info may not be touched afterwards.
    void addFile(const std::string& id, long rating, long makerRating) {
        auto* info = new PLRFileInfo;
        info->m_fileID = id;
        info->m_folder = "/nowhere";
        info->m_fileName = id + ".JPG";
        info->m_fileType = PLR_FILE_JPEG;
        info->m_objectInfo.Rating = rating;
        info->m_objectInfo.OVRating = makerRating;
        files.AddFileInfo(info);
        info->Release();
    }
};

TEST(PreviewOverlays, UpdatePreviewButtonFrame) {
    // The text width is rounded up and 60 is added: 100.4 gives 101 + 60 = 161. The result is
    // centred in 400, (400 - 161) / 2 = 119.5. The height comes from the old frame, while its
    // width of 10 is dropped.
    const PreviewRect r = UpdatePreviewButtonFrame(100.4, {0, 0, 10, 28}, 400);
    EXPECT_EQ(r, (PreviewRect{119.5, 27.0, 161.0, 28.0}));
    EXPECT_DOUBLE_EQ(UpdatePreviewButtonFrame(100.0, {0, 0, 10, 28}, 400).width, 160.0);
}

TEST(PreviewOverlays, StarClicks) {
    struct Case {
        int64_t shown;
        int64_t star;
        int64_t sent;
    };
    // Clicking the star that is already shown clears the rating, as 1 on 1 sends 0. Any other
    // click sends the clicked star, even from -1, which shows no rating.
    const Case cases[] = {{1, 1, 0}, {1, 3, 3}, {1, 0, 0}, {0, 1, 1}, {4, 1, 1}, {-1, 5, 5}};
    for (const Case& k : cases) {
        OverlayRig rig;
        rig.pane->setCurrentfileID("F0");
        rig.pane->setRatingState(k.shown, 0);
        rig.pane->onClickStar(k.star);
        EXPECT_EQ(rig.messages.sent, (std::vector<std::string>{"rate F0 " + std::to_string(k.sent)}))
            << k.shown << " " << k.star;
        // The pane shows the new rating itself, without waiting for the delegate to report it
        // back.
        EXPECT_EQ(rig.pane->overlays().rating, k.sent);
    }
    // With status 3 the click is ignored altogether: nothing is sent and the shown rating stays at
    // 2.
    OverlayRig busy;
    busy.status = 3;
    busy.pane->setRatingState(2, 0);
    busy.pane->onClickStar(4);
    EXPECT_TRUE(busy.messages.sent.empty());
    EXPECT_EQ(busy.pane->overlays().rating, 2);
}

TEST(PreviewOverlays, MenuOpensByModeStatusAndFile) {
    struct Case {
        PreviewSplitMode split;
        int32_t index;
        int32_t status;
        const char* file;
        bool opens;
    };
    // In split mode 1 the first pane opens no menu while the second does; in mode 2 both do.
    // Status 3 or an empty file ID keeps the menu shut in a mode that otherwise allows it.
    const Case cases[] = {
        {1, 0, 1, "F0", false}, {1, 1, 1, "F0", true}, {2, 0, 1, "F0", true}, {2, 1, 1, "F0", true},
        {0, 0, 3, "F0", false}, {0, 0, 1, "", false},  {3, 0, 1, "F0", true},
    };
    for (const Case& k : cases) {
        OverlayRig rig;
        rig.addFile("F0", 3, 0);
        rig.pane->splitMode = k.split;
        rig.pane->previewIndex = k.index;
        rig.status = k.status;
        rig.pane->setCurrentfileID(k.file);
        EXPECT_EQ(rig.pane->menuWillOpen().has_value(), k.opens) << k.split << "/" << k.index;
    }
}

TEST(PreviewOverlays, MenuTitlesAndRatingMarks) {
    struct Case {
        long rating, maker;
        int checkedPosition; // -1 none
    };
    // The first six items run from 5 stars down to 0, so a rating of 3 is marked at position 5 - 3
    // = 2. With a rating of -1 the 0 item is marked if the maker's rating is 2, and none if that
    // is -1 as well.
    const Case cases[] = {{-1, 2, 5}, {-1, -1, -1}, {3, 0, 2}, {5, 1, 0}};
    for (const Case& k : cases) {
        dialogtest::App();
        OverlayRig rig;
        rig.addFile("F0", k.rating, k.maker);
        rig.pane->setCurrentfileID("F0");
        rig.config.InformationDisplayMode = 0;
        const std::optional<PreviewMenuModel> model = rig.pane->menuWillOpen();
        ASSERT_TRUE(model.has_value());
        // Six star items are followed by three more, the last of which, at index 8, raises the
        // rating.
        ASSERT_EQ(model->ratingItems.size(), 9u);
        for (int p = 0; p < 6; ++p) {
            EXPECT_EQ(model->ratingItems[p].checked, p == k.checkedPosition) << k.rating << " " << p;
            EXPECT_EQ(model->ratingItems[p].tag, 5 - p);
        }
        EXPECT_EQ(model->ratingItems[8].title, "Increase Rating");
        bool showFileName = false;
        for (const PreviewMenuItem& item : model->items)
            if (item.tag == kPreviewMenuShowFilename)
                showFileName = item.checked;
        EXPECT_TRUE(showFileName);
    }
    OverlayRig rig;
    // 0 lowers the rating and 1 raises it. These calls pass straight to the delegate, even though
    // this pane has no file.
    rig.pane->doChangeRating(0);
    rig.pane->doChangeRating(1);
    rig.pane->doSetRating(4);
    rig.pane->doMenuAction(kPreviewMenuUpdatePreview);
    EXPECT_EQ(rig.messages.sent, (std::vector<std::string>{"decrease", "increase", "setRating 4", "update"}));
}

TEST(PreviewOverlays, LayoutCarriesTheCropFrameOnlyInCropModes) {
    OverlayRig rig;
    PreviewView& pane = *rig.pane;
    pane.setContentFrame({0, 0, 400, 300});
    pane.geometry().setImage({4000, 3000}, 1.0);
    pane.setActionMode(kPreviewActionCropInitial);
    pane.setActionMode(kPreviewActionCropAdjusted);
    PreviewGeometry& g = pane.geometry();
    // 1000 of the image's 4000 pixels is a quarter of its width, the ratio checked after the
    // resize.
    g.cropPath = {1000, 1000, 1000, 500};
    g.cropScreenRect = g.convertScreenScaleFrame();
    // Taken before the resize, to show that the crop in image pixels stays put while its screen
    // frame is computed again.
    const PreviewRect area = pane.getCropArea();
    pane.setContentFrame({0, 0, 800, 600});
    // Setting the content frame may send messages of its own; clearing them leaves just those of
    // the layout call.
    rig.messages.sent.clear();
    pane.delegatePreviewViewContentViewLayout();
    EXPECT_EQ(rig.messages.sent, (std::vector<std::string>{"layout"}));
    // Allows one image pixel, since the area has been to screen coordinates and back.
    EXPECT_NEAR(pane.getCropArea().x, area.x, 1.0);
    EXPECT_NEAR(pane.getCropArea().width, area.width, 1.0);
    EXPECT_NEAR(g.cropScreenRect.width / g.turnedLayerFrame().width, 0.25, 1e-3);
    EXPECT_DOUBLE_EQ(pane.overlays().updatePreviewButtonFrame.x, 400.0);

    // In move mode the frame is left alone.
    pane.setActionMode(kPreviewActionMove);
    g.cropScreenRect = {1, 2, 3, 4};
    pane.delegatePreviewViewContentViewLayout();
    EXPECT_EQ(g.cropScreenRect, (PreviewRect{1, 2, 3, 4}));
}

TEST(PreviewOverlays, SlideOnlyForTheMarkedFileAndNotForACameraPreview) {
    struct Case {
        const char* name;
        const char* target;
        int64_t direction;
        int32_t fileType;
        bool camera;
        bool embedded;
        std::optional<int> slide;
    };
    // Directions 0 and 1 slide and 2 does not. With a camera connected an ORW file slides only
    // when its embedded preview is shown; without one it slides like a JPEG.
    const Case cases[] = {
        {"left", "F0", 0, PLR_FILE_JPEG, false, false, 0},
        {"right", "F0", 1, PLR_FILE_JPEG, false, false, 1},
        {"none", "F0", 2, PLR_FILE_JPEG, false, false, std::nullopt},
        {"otherFile", "F9", 0, PLR_FILE_JPEG, false, false, std::nullopt},
        {"developedOrw", "F0", 1, PLR_FILE_ORW, true, false, std::nullopt},
        {"embeddedOrw", "F0", 1, PLR_FILE_ORW, true, true, 1},
        {"orwWithoutCamera", "F0", 0, PLR_FILE_ORW, false, false, 0},
    };
    for (const Case& k : cases) {
        OverlayRig rig;
        rig.services.isCameraConnected = [&k] { return k.camera; };
        rig.pane->setCurrentfileID("F0");
        rig.pane->setImageViewSlideDirection(k.direction, k.target);
        PLRFileInfo info;
        info.m_fileType = k.fileType;
        PLRImageInfo image;
        image.m_embeddedPreview = k.embedded ? 1 : 0;
        // The image has to be set after the direction and target, because this call compares the
        // target with the file on show and decides whether a slide is pending.
        rig.pane->setSlideImage(&image, &info, QImage(4, 3, QImage::Format_RGB32));
        EXPECT_EQ(rig.pane->takePendingSlide(), k.slide) << k.name;
        // The mark is used up as soon as its file arrives, even when no slide follows, as for
        // "none" and "developedOrw". A mark for another file stays for that file.
        EXPECT_EQ(rig.pane->slideTargetFileID.empty(), std::string(k.target) == "F0") << k.name;
        // Taking the slide also clears it, so a second call cannot start the same animation again.
        EXPECT_FALSE(rig.pane->takePendingSlide().has_value());
    }
}

// Every file a JPEG of its ID's name.
std::optional<OpenWithFile> JpegFile(const std::string& fileID) {
    return OpenWithFile{"/p/" + fileID + ".JPG", 2};
}

// The menu opens while the registry is still looking: the open-with submenu is empty at first and
// gets the entries while the menu stays open. A menu closed first leaves the late answer nothing
// to fill.
TEST(PreviewOverlays, OpenWithSubmenuIsFilledWhileTheMenuIsOpen) {
    uitest::WidgetApp();
    // This registry gives no answer until release is called, which lets the test fix whether the
    // answer comes before or after the menu closes.
    openwithtest::GatedJpegViewers registry;
    OpenWithApplications openWith(registry, JpegFile, {}, OpenWithApplications::kSelfDesktopId, "");
    std::vector<std::string> chosen;
    QtDispatcher dispatcher(1);
    OverlayRig rig;
    rig.services.dispatcher = &dispatcher;
    rig.messages.applications.find = [&openWith] { return openWith.delegatePreviewPainApplications("F0"); };
    rig.messages.applications.choose = [&chosen](const std::string& appId,
                                                 const std::vector<std::string>& files) {
        chosen.push_back(appId + " " + files.at(0));
    };
    rig.addFile("F0", 3, 0);
    rig.pane->setCurrentfileID("F0");
    QWidget window;
    PreviewPaneWidget paneWidget(*rig.pane, &window);
    window.resize(400, 300);
    paneWidget.resize(400, 300);

    // -1 tells a callback that never reached this point apart from a registry that had answered
    // nothing, which is 0.
    int answeredWhenShown = -1;
    QStringList emptyAtFirst, filled;
    // The lambda runs while the menu is up. A failed ASSERT inside it leaves only the lambda, so
    // the results are collected in outer variables and checked again after the menu has closed.
    const bool opened = openwithtest::WhileContextMenuOpen(paneWidget, {200, 150}, [&](QMenu& menu) {
        QAction* item = openwithtest::Tagged(menu, kPreviewMenuOpenFiles);
        ASSERT_NE(item, nullptr);
        ASSERT_NE(item->menu(), nullptr);
        answeredWhenShown = registry.answered();
        for (QAction* entry : item->menu()->actions())
            emptyAtFirst.push_back(entry->text());
        // The pointer on the item: its empty submenu may be up when the entries come.
        menu.setActiveAction(item);
        registry.release();
        // Two steps are needed to deliver the answer: the background work must finish, and then
        // the event loop must run so that the result reaches the menu on this thread.
        ASSERT_TRUE(dispatcher.WaitForBackground(10000));
        QCoreApplication::processEvents();
        ASSERT_TRUE(menu.isVisible());
        ASSERT_NE(item->menu(), nullptr);
        for (QAction* entry : item->menu()->actions())
            filled.push_back(entry->isSeparator() ? "---" : entry->text());
        // The size is tested first because a submenu that was not filled has no third entry to
        // trigger.
        if (item->menu()->actions().size() == 3)
            item->menu()->actions()[2]->trigger();
    });
    ASSERT_TRUE(opened);
    EXPECT_EQ(answeredWhenShown, 0) << "the menu waited for the registry";
    EXPECT_TRUE(emptyAtFirst.isEmpty()) << emptyAtFirst.join(", ").toStdString();
    ASSERT_EQ(filled.size(), 3) << filled.join(", ").toStdString();
    EXPECT_TRUE(filled[0].startsWith("Viewer"));
    EXPECT_EQ(filled[1], "---");
    EXPECT_EQ(filled[2], "Paint");
    // Triggering "Paint" passes on the application's ID together with the pane's file, which shows
    // that entries added late are wired up like any others.
    EXPECT_EQ(chosen, std::vector<std::string>{"paint.desktop F0"});

    // Closed before the answer: the answer finds no menu and adds none.
    openwithtest::GatedJpegViewers lateRegistry;
    OpenWithApplications lateOpenWith(lateRegistry, JpegFile, {}, OpenWithApplications::kSelfDesktopId, "");
    // The pane and its widget are used again; only the source of the applications changes before
    // the next opening.
    rig.messages.applications.find = [&lateOpenWith] {
        return lateOpenWith.delegatePreviewPainApplications("F0");
    };
    // The empty callback lets the menu close with the registry still held, so the request outlives
    // the menu that made it.
    ASSERT_TRUE(openwithtest::WhileContextMenuOpen(paneWidget, {200, 150}, [](QMenu&) {}));
    EXPECT_EQ(lateRegistry.answered(), 0);
    lateRegistry.release();
    ASSERT_TRUE(dispatcher.WaitForBackground(10000));
    // The late answer is delivered here. If it still pointed at the closed menu, this is where it
    // would touch a destroyed object.
    QCoreApplication::processEvents();
    EXPECT_EQ(lateRegistry.answered(), 1);
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<QMenu*>(widget), nullptr) << "a menu was left behind";
    // Still the one choice from the first menu, so the late answer triggered nothing.
    EXPECT_EQ(chosen.size(), 1u);
}

// Whichever goes first, the pane or the widget showing it, nothing is left pointing at it: a
// widget left behind would lay out and paint a freed pane on its next resize.
TEST(PreviewOverlays, APaneAndItsWidgetNeverOutliveEachOther) {
    uitest::WidgetApp();
    // The window outlives both orders of destruction. In the first block it is the widget's
    // parent, yet the widget must go with the pane and not wait for the window.
    QWidget window;
    {
        OverlayRig rig;
        // QPointer turns null when its object is deleted, so the check below can be made without
        // reading freed memory.
        QPointer<PreviewPaneWidget> widget = new PreviewPaneWidget(*rig.pane, &window);
        ASSERT_EQ(rig.pane->contentView, widget.data());
        rig.pane.reset();
        EXPECT_TRUE(widget.isNull());
    }
    OverlayRig rig;
    // The other order: the widget goes while the pane lives on, and must clear the pane's
    // contentView as it does so.
    delete new PreviewPaneWidget(*rig.pane, &window);
    EXPECT_EQ(rig.pane->contentView, nullptr);
}

TEST(PreviewOverlays, MonitorsTakeKeysFromAnyWidgetOnlyWhileInstalled) {
    uitest::WidgetApp();
    OverlayRig rig;
    QWidget window;
    // A child of the window and not of the pane's widget, so a key sent to it can reach the pane
    // only through the application-wide filter.
    auto* field = new QLineEdit(&window);
    PreviewPaneWidget paneWidget(*rig.pane, &window);
    window.resize(400, 300);
    paneWidget.resize(400, 300);
    rig.pane->setContentFrame({0, 0, 400, 300});
    rig.pane->geometry().setImage({400, 300}, 1.0);

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Crop mode alone does not bring in keys from other widgets; until addEventMonitor is called,
    // Escape in the field sends nothing.
    rig.pane->setActionMode(kPreviewActionCropInitial);
    QCoreApplication::sendEvent(field, &escape);
    EXPECT_TRUE(rig.messages.sent.empty());

    rig.pane->addEventMonitor();
    // Each delivery gets its own event, because sending one changes its accepted state.
    QKeyEvent escape2(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(field, &escape2);
    EXPECT_EQ(rig.messages.sent, (std::vector<std::string>{"abortCrop"}));
    // A held key acts once.
    QKeyEvent held(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(field, &held);
    EXPECT_EQ(rig.messages.sent.size(), 1u);

    rig.pane->removeEventMonitor();
    QKeyEvent escape3(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(field, &escape3);
    EXPECT_EQ(rig.messages.sent.size(), 1u);

    // Handling the key may remove the monitors that are handling it.
    rig.messages.leaveCropOnAbort = true;
    rig.pane->addEventMonitor();
    QKeyEvent escape4(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(field, &escape4);
    EXPECT_EQ(rig.messages.sent.size(), 2u);
    EXPECT_FALSE(rig.pane->hasEventMonitors());
    // The abort has already taken the monitors away, so this key goes to the field alone and the
    // count stays at 2.
    QKeyEvent escape5(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(field, &escape5);
    EXPECT_EQ(rig.messages.sent.size(), 2u);
}

} // namespace

} // namespace PreviewOverlays_test
