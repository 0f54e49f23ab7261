// The main window's preview pane offscreen over the real core: the active thumbnail's image is
// loaded off the main thread and reaches the pane, the camera develops an ORW while it is connected,
// only the newest of quick selections is shown, the pane's menu acts on the pane's file, the left
// pane's outlines pass the arrows to the strip, deselecting all resets the profile choice, and a
// refresh of the list empties what followed the shown file.
#include <gtest/gtest.h>

// Before any Qt header: Qt defines "slots" as a keyword.
#include "MainControllerTestSupport.h"
#include "WindowControllerTest.h"
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QElapsedTimer>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QMenu>
#include <QProgressBar>
#include <QScrollBar>
#include <QToolButton>
#include <QUrl>

#include "ActiveImageRecollection.h"
#include "Common/Localizer.h"
#include "Controller/MainWindowBatches.h"
#include "Controller/MainWindow.h"
#include "Controller/MainWindowPreview.h"
#include "Controller/MainWindowThumbnailList.h"
#include "DialogTestSupport.h"
#include "Dispatcher.h"
#include "FakeDialogService.h"
#include "HeifGridFixture.h"
#include "ImageController.h"
#include "MainControllerRef.h"
#include "JpegFixture.h"
#include "LargestAllocation.h"
#include "PLRFileInfo.h"
#include "PLRImageInfo.h"
#include "RawGen.h"
#include "ThreadObserveFile.h"
#include "Views/LeftPain/HIstogramPain/HIstogramPainView.h"
#include "Views/LeftPain/ImageInformationpain/ImageInformationpain.h"
#include "Views/LeftPain/LeftPainOutlineWidgets.h"
#include "Views/PreviewPain/PreviewPainWidget.h"
#include "Views/PreviewPain/PreviewView.h"
#include "Views/RawSettingPain/RawSettingPainView.h"
#include "Views/ThumbnailPain/ThumbnailPainView.h"
#include "Views/ThumbnailPain/ThumbnailSplitView.h"
#include "Views/ThumbnailPain/ThumbnailStripWidget.h"
#include "WidgetTestSupport.h"

namespace mainwindowpreview_test {

namespace {

using maincontrollertest::ControllerTest;

class MainWindowPreviewTest : public apptest::WindowControllerTest {
protected:
    // Before a fixture's test folders take the place of the resources folder.

    std::string AddJpeg(const std::string& name, int width, int height) {
        const testsupport::Bytes bytes = testsupport::EncodeJpeg({.width = width, .height = height});
        rcnvtest::WriteText(images.path / name, std::string(bytes.begin(), bytes.end()));
        return Register(name);
    }

    // Pumps the main thread until the pane shows the file's image.
    static bool WaitForShown(PreviewView& pane, const std::string& fileID) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (pane.currentfileID() == fileID && pane.isShowEnableImage())
                return true;
        }
        return false;
    }

    // The thumbnail pane selects the file and reports it as its active thumbnail.
    static void Select(MainWindow& window, MainWindowPreviewCommands& commands, const std::string& fileID) {
        apptest::SelectFile(window.controller(), commands, fileID);
    }

    // Shows the window, idle, with the file selected and shown in its first pane; that pane, or null
    // when the file was not shown.
    PreviewView* ShowFile(MainWindow& window, const std::string& fileID) {
        delegate.status.storeProcessingStatus(ProcessingStatusIdle);
        window.showWindow();
        PreviewView* pane = window.previewPainWidget()->container().getPreviewAtIndex(0);
        auto* commands = dynamic_cast<MainWindowPreviewCommands*>(&window.controller().previewCommands());
        if (pane == nullptr || commands == nullptr)
            return nullptr;
        Select(window, *commands, fileID);
        return WaitForShown(*pane, fileID) ? pane : nullptr;
    }

    QtDispatcher dispatcher{2};
    uitest::FakeDialogService dialogs;
    apptest::RecordingMainWindowDelegate delegate;
};

TEST_F(MainWindowPreviewTest, ActiveThumbnailsImageReachesThePane) {
    const std::string first = AddJpeg("P1000001.JPG", 320, 240);
    const std::string second = AddJpeg("P1000002.JPG", 240, 320);
    MainWindow window(delegate, dispatcher, dialogs);
    window.showWindow();
    PreviewPainWidget* widget = window.previewPainWidget();
    ASSERT_NE(widget, nullptr);
    ASSERT_EQ(widget->container().splitMode(), 0);
    PreviewView* pane = widget->container().getPreviewAtIndex(0);
    ASSERT_NE(pane, nullptr);
    auto* commands = dynamic_cast<MainWindowPreviewCommands*>(&window.controller().previewCommands());
    ASSERT_NE(commands, nullptr);

    Select(window, *commands, first);
    ASSERT_TRUE(WaitForShown(*pane, first));
    EXPECT_EQ(pane->shownImage().size(), QSize(320, 240));
    EXPECT_EQ(controller.GetSentFileID(), first);
    // The histogram and the information pane follow the shown image.
    PhotoInfoOutLineView& info = window.photoInfoOutLineView()->list();
    ASSERT_TRUE(info.histogramPainView() && info.imageInformationPain());
    QElapsedTimer panes;
    panes.start();
    while ((info.histogramPainView()->histogramView().imageWidth != 320 ||
            info.imageInformationPain()->tableValueList().empty()) &&
           panes.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(info.histogramPainView()->histogramView().imageWidth, 320);
    EXPECT_EQ(info.histogramPainView()->histogramView().imageHeight, 240);
    EXPECT_FALSE(info.imageInformationPain()->tableValueList().empty());

    // Quick selections: the last one is what stays.
    Select(window, *commands, second);
    Select(window, *commands, first);
    Select(window, *commands, second);
    ASSERT_TRUE(WaitForShown(*pane, second));
    EXPECT_EQ(pane->shownImage().size(), QSize(240, 320));
    apptest::SettleBackground(dispatcher);
    QCoreApplication::processEvents();
    EXPECT_EQ(pane->currentfileID(), second);

    // An unreadable HEIF is shown as unsupported, not as an error.
    rcnvtest::WriteText(images.path / "broken.HEIC", std::string(200, '\0'));
    const std::string heif = Register("broken.HEIC");
    Select(window, *commands, heif);
    QElapsedTimer timer;
    timer.start();
    while (pane->overlays().unsupportWarningHidden && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(pane->overlays().unsupportWarningHidden);
    EXPECT_EQ(pane->currentfileID(), heif);
    EXPECT_TRUE(pane->shownImage().isNull());

    // No selection clears the pane.
    window.controller().thumbnailPainView().setSelectedFileIDList({});
    commands->clearPreviewImageAndRAWSettings();
    EXPECT_FALSE(pane->isShowEnableImage());
    EXPECT_TRUE(pane->shownImage().isNull());

    // After the list was built again the pane follows the thumbnail pane's selection.
    window.controller().thumbnailPainView().setSelectedFileIDList({first, second});
    commands->updatePreviewImage();
    ASSERT_TRUE(WaitForShown(*pane, first));
    EXPECT_EQ(pane->shownImage().size(), QSize(320, 240));
    EXPECT_TRUE(pane->overlays().unsupportWarningHidden);
}

// HEIFs of a few kilobytes that state no size, or far less than they decode to, and one whose inner
// JPEG item is such a file, are shown as HEIFs the window cannot decode, and nothing on the way
// allocates beyond the image readers' limit. A JPEG is shown after each.
TEST_F(MainWindowPreviewTest, HeifsThatDecodeLargerThanTheyStateShowNoPicture) {
    const std::string jpeg = AddJpeg("P1000001.JPG", 320, 240);
    std::vector<std::pair<std::string, std::string>> heifs;
    for (const testsupport::NamedHeif& file : testsupport::LyingHeifGrids()) {
        rcnvtest::WriteText(images.path / (file.name + ".HEIC"), std::string(file.bytes.begin(), file.bytes.end()));
        heifs.emplace_back(file.name, Register(file.name + ".HEIC"));
    }
    MainWindow window(delegate, dispatcher, dialogs);
    PreviewView* pane = ShowFile(window, jpeg);
    ASSERT_NE(pane, nullptr);
    auto* commands = dynamic_cast<MainWindowPreviewCommands*>(&window.controller().previewCommands());
    ASSERT_NE(commands, nullptr);
    apptest::SettleBackground(dispatcher);
    const size_t limit = size_t(QImageReader::allocationLimit()) << 20;
    ASSERT_GT(limit, 0u);
    for (const auto& [name, heif] : heifs) {
        SCOPED_TRACE(name);
        const bool watched = testsupport::LargestAllocation::Reset();
        Select(window, *commands, heif);
        QElapsedTimer timer;
        timer.start();
        while ((pane->currentfileID() != heif || pane->overlays().unsupportWarningHidden) &&
               timer.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(pane->currentfileID(), heif);
        EXPECT_FALSE(pane->overlays().unsupportWarningHidden);
        EXPECT_TRUE(pane->shownImage().isNull());
        Select(window, *commands, jpeg);
        EXPECT_TRUE(WaitForShown(*pane, jpeg));
        apptest::SettleBackground(dispatcher);
        if (watched) {
            EXPECT_LE(testsupport::LargestAllocation::Bytes(), limit);
        }
    }
}

TEST_F(MainWindowPreviewTest, ConnectedCameraDevelopsTheOrw) {
    Connect();
    const std::string raw = AddRaw("P1000003.ORW");
    const long sendsBefore = camera->CallCount("CAMKIT_SendRAWFromPC");
    controller.GetImageController()->SetImageInfo(0, nullptr);
    MainWindow window(delegate, dispatcher, dialogs);
    window.showWindow();
    PreviewView* pane = window.previewPainWidget()->container().getPreviewAtIndex(0);
    ASSERT_NE(pane, nullptr);
    auto* commands = dynamic_cast<MainWindowPreviewCommands*>(&window.controller().previewCommands());
    ASSERT_NE(commands, nullptr);

    Select(window, *commands, raw);
    // The embedded JPEG comes first, then the camera's development takes the slot and the pane.
    const rawgen::Bytes embedded = rawgen::PreviewJpeg(Convertible());
    const QSize embeddedSize = QImage::fromData(embedded.data(), static_cast<int>(embedded.size())).size();
    ASSERT_FALSE(embeddedSize.isEmpty());
    QElapsedTimer timer;
    timer.start();
    QSize developedSize;
    while (developedSize.isEmpty() && timer.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (PLRImageInfo* slot = controller.GetImageController()->GetSlotImage(0)) {
            const QSize size =
                QImage::fromData(slot->GetImageBuffer(), static_cast<int>(slot->GetImageBufferSize())).size();
            if (!size.isEmpty() && size != embeddedSize)
                developedSize = size;
            slot->Release();
        }
    }
    ASSERT_FALSE(developedSize.isEmpty());
    // The display follows once the core has finished the development call.
    while (pane->shownImage().size() != developedSize && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(pane->currentfileID(), raw);
    EXPECT_EQ(camera->CallCount("CAMKIT_SendRAWFromPC"), sendsBefore + 1);
    EXPECT_EQ(pane->shownImage().size(), developedSize);

    // A changed setting has the camera develop the shown file again, without sending it again.
    apptest::SettleBackground(dispatcher);
    QCoreApplication::processEvents();
    const long developments = camera->CallCount("CAMKIT_ConvertRAWImage");
    ASSERT_GT(developments, 0);
    window.delegateRawSettingPainRedisplay(nullptr);
    timer.restart();
    while (camera->CallCount("CAMKIT_ConvertRAWImage") == developments && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_GT(camera->CallCount("CAMKIT_ConvertRAWImage"), developments);
    EXPECT_EQ(camera->CallCount("CAMKIT_SendRAWFromPC"), sendsBefore + 1);
    apptest::SettleBackground(dispatcher);
    QCoreApplication::processEvents();
}

// The settings panel's buttons and camera name follow the selection: a RAW file the camera develops
// enables the convert and profile controls and names its camera; one it cannot develop blinks the
// name; no selection leaves the name empty.
TEST_F(MainWindowPreviewTest, SettingsPanelButtonsFollowTheSelection) {
    Connect();
    // The camera's text comes from the Software tag of a camera's shot.
    rawgen::OrwRecipe named = Convertible();
    named.software = "Digital Camera PX 10 Ver.1.0";
    const std::string convertible = AddRaw("P1000005.ORW", named);
    rawgen::OrwRecipe unsequenced = named;
    unsequenced.shooting.makerShorts.erase(0x1438);
    const std::string unsupported = AddRaw("P1000006.ORW", unsequenced);
    const std::string jpeg = AddJpeg("P1000007.JPG", 64, 48);
    MainWindow window(delegate, dispatcher, dialogs);
    window.showWindow();
    RawSettingPainView* panel = window.rawSettingPainView();
    ASSERT_NE(panel, nullptr);
    MainWindowController& controller = window.controller();
    std::string camVer;
    {
        HeldRef<PLRFileInfo> info(this->controller.GetFileController()->GetFileInfo(convertible));
        ASSERT_TRUE(info);
        camVer = info->m_objectInfo.CamVer;
    }
    ASSERT_EQ(camVer, "PX 10 Ver.1.0");

    struct Case {
        std::vector<std::string> selection;
        bool convertEnabled;
        std::string name;
        bool blinking;
    };
    const Case cases[] = {
        {{convertible}, true, camVer, false},
        // The library names the camera only for a shot it can develop.
        {{unsupported}, false, "", true},
        {{jpeg, convertible}, true, "", false},
        {{}, false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection.empty() ? std::string("none") : c.selection.front());
        controller.thumbnailPainView().setSelectedFileIDList(c.selection);
        controller.setRawSettinrPainButtonState();
        EXPECT_EQ(panel->convertImageButton()->isEnabled(), c.convertEnabled);
        EXPECT_EQ(panel->lblCameraName()->text().toStdString(), c.name);
        EXPECT_EQ(panel->isBlinking(), c.blinking);
    }
    apptest::SettleBackground(dispatcher);
    QCoreApplication::processEvents();
}

// The strip's open button waits while the strip loads its folder and goes with the emptied preview,
// which opens the closed strip again and stops the camera name of a failed file.
TEST_F(MainWindowPreviewTest, OpenPanelButtonWaitsForTheFolderAndGoesWithTheEmptiedPreview) {
    const std::string jpeg = AddJpeg("P1000008.JPG", 64, 48);
    MainWindow window(delegate, dispatcher, dialogs);
    window.showWindow();
    ThumbnailSplitView* strip = window.thumbnailSplitView();
    ASSERT_NE(strip, nullptr);
    QAbstractButton* button = strip->btnOpenPanelThumbnail();
    ASSERT_NE(button, nullptr);
    auto* commands = dynamic_cast<MainWindowPreviewCommands*>(&window.controller().previewCommands());
    ASSERT_NE(commands, nullptr);
    PreviewView* pane = window.previewPainWidget()->container().getPreviewAtIndex(0);
    ASSERT_NE(pane, nullptr);

    // While the strip still loads its folder the button is not offered, whatever the path bar did.
    if (strip->isExpandThumbnailPanel())
        emit button->clicked();
    ASSERT_FALSE(strip->isExpandThumbnailPanel());
    window.controller().thumbnailPainView().showProgressIndicator(false);
    button->show();
    Select(window, *commands, jpeg);
    ASSERT_TRUE(WaitForShown(*pane, jpeg));
    apptest::SettleBackground(dispatcher);
    QCoreApplication::processEvents();
    EXPECT_TRUE(button->isHidden());
    EXPECT_FALSE(strip->isExpandThumbnailPanel());

    RawSettingPainView* panel = window.rawSettingPainView();
    ASSERT_NE(panel, nullptr);
    panel->setCameraName("PX 10");
    panel->startBlinkCameraName();
    window.controller().thumbnailPainView().setSelectedFileIDList({});
    commands->clearPreviewImageAndRAWSettings();
    EXPECT_TRUE(button->isHidden());
    EXPECT_FALSE(panel->isBlinking());
    EXPECT_TRUE(panel->lblCameraName()->text().isEmpty());
    apptest::SettleBackground(dispatcher);
    QCoreApplication::processEvents();
    EXPECT_TRUE(strip->isExpandThumbnailPanel()) << "the closed strip is left without its button";
}

// The camera's development of an ORW feeds the histogram and the information pane: curves on the
// histogram's black field and the file's values beside their titles.
TEST_F(MainWindowPreviewTest, CameraPreviewFeedsThePhotoInformationPanes) {
    Connect();
    const std::string raw = AddRaw("P1000004.ORW");
    MainWindow window(delegate, dispatcher, dialogs);
    window.resize(1400, 900);
    window.showWindow();
    PreviewView* pane = window.previewPainWidget()->container().getPreviewAtIndex(0);
    ASSERT_NE(pane, nullptr);
    auto* commands = dynamic_cast<MainWindowPreviewCommands*>(&window.controller().previewCommands());
    ASSERT_NE(commands, nullptr);
    const long sendsBefore = camera->CallCount("CAMKIT_SendRAWFromPC");
    Select(window, *commands, raw);

    PhotoInfoOutLineView& info = window.photoInfoOutLineView()->list();
    ASSERT_TRUE(info.histogramPainView() && info.imageInformationPain());
    const HistogramView& histogram = info.histogramPainView()->histogramView();
    const ImageInformationpain& information = *info.imageInformationPain();
    QElapsedTimer timer;
    timer.start();
    // Done once the camera's development is shown and both panes have taken it.
    auto done = [&] {
        return camera->CallCount("CAMKIT_SendRAWFromPC") > sendsBefore && pane->isShowEnableImage() &&
               histogram.imageWidth == pane->shownImage().width() && !information.tableValueList().empty();
    };
    while (!done() && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(done());
    apptest::SettleBackground(dispatcher);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const std::vector<std::string>& values = information.tableValueList();
    EXPECT_TRUE(std::any_of(values.begin(), values.end(), [](const std::string& value) {
        return value.find("PX 10") != std::string::npos;
    })) << "the camera model is among the values";

    const std::string name = "photo-info-camera-" + QGuiApplication::platformName().toStdString();
    const QImage shot(
        QString::fromStdString(uitest::SaveWidgetPicture(*window.photoInfoOutLineView(), name.c_str())));
    ASSERT_FALSE(shot.isNull());
    int black = 0, red = 0, green = 0, blue = 0, grey = 0, light = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            const int r = c.red(), g = c.green(), b = c.blue();
            black += r < 10 && g < 10 && b < 10;
            red += r > 150 && g < 90 && b < 90;
            green += g > 150 && r < 90 && b < 90;
            blue += b > 150 && r < 90 && g < 90;
            grey += std::abs(r - 128) < 6 && std::abs(g - 128) < 6 && std::abs(b - 128) < 6;
            // Text in the value column, right of the titles.
            light += x > shot.width() / 3 && y > shot.height() / 2 && r > 200 && g > 200 && b > 200;
        }
    EXPECT_GT(black, 1000) << "the histogram's field";
    EXPECT_GT(red, 0);
    EXPECT_GT(green, 0);
    EXPECT_GT(blue, 0);
    EXPECT_GT(grey, 1000) << "the panes' background";
    EXPECT_GT(light, 20) << "values are written";
}

} // namespace

namespace {

TEST_F(MainWindowPreviewTest, ThePaneMenuOpensAndRevealsTheShownFile) {
    const std::string shown = AddJpeg("P1000001.JPG", 320, 240);
    const std::string other = AddJpeg("P1000002.JPG", 240, 320);
    MainWindow window(delegate, dispatcher, dialogs);
    window.showWindow();
    PreviewView* pane = window.previewPainWidget()->container().getPreviewAtIndex(0);
    ASSERT_NE(pane, nullptr);
    auto* list = dynamic_cast<MainWindowThumbnailList*>(&window.controller().thumbnailListCommands());
    ASSERT_NE(list, nullptr);
    std::vector<std::pair<std::string, std::vector<std::string>>> launched;
    auto registry = std::make_unique<apptest::JpegViewers>();
    registry->launched = &launched;
    list->setApplicationRegistry(std::move(registry));
    auto* commands = dynamic_cast<MainWindowPreviewCommands*>(&window.controller().previewCommands());
    ASSERT_NE(commands, nullptr);
    Select(window, *commands, shown);
    ASSERT_TRUE(WaitForShown(*pane, shown));
    apptest::SettleBackground(dispatcher);
    // The strip's selection is another file now: the pane's menu opens what the pane shows.
    window.controller().thumbnailPainView().setSelectedFileIDList({other});

    QMenu menu;
    const OpenWithSource source = pane->applications();
    ASSERT_TRUE(source.find);
    const QList<QAction*> entries = OpenWithActions(source.find(), &menu, source.choose);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_TRUE(entries[0]->text().startsWith("Viewer"));
    EXPECT_TRUE(entries[1]->isSeparator());
    EXPECT_EQ(entries[2]->text().toStdString(), "Paint");
    entries[2]->trigger();
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].first, "paint.desktop");
    EXPECT_EQ(launched[0].second,
              std::vector<std::string>{
                  QUrl::fromLocalFile(QString::fromStdString((images.path / "P1000001.JPG").string()))
                      .toEncoded()
                      .toStdString()});

    // "Open Folder" reveals the pane's file, not the strip's selection.
    std::vector<std::vector<std::string>> revealed;
    list->setRevealer([&revealed](const std::vector<std::string>& paths, const std::string&) {
        revealed.push_back(paths);
        return true;
    });
    pane->doMenuAction(kPreviewMenuOpenFolder);
    EXPECT_EQ(revealed, std::vector<std::vector<std::string>>{{(images.path / "P1000001.JPG").string()}});
    apptest::SettleBackground(dispatcher);
}

// A right click on the shown image opens the menu while the registry is still looking; the entries
// come while it is open and start the chosen application. A menu closed first leaves the late answer
// nothing to fill.
TEST_F(MainWindowPreviewTest, ThePaneMenuOpensBeforeTheRegistryAnswers) {
    const std::string shown = AddJpeg("P1000001.JPG", 320, 240);
    MainWindow window(delegate, dispatcher, dialogs);
    auto* list = dynamic_cast<MainWindowThumbnailList*>(&window.controller().thumbnailListCommands());
    ASSERT_NE(list, nullptr);
    std::vector<std::pair<std::string, std::vector<std::string>>> launched;
    auto gated = std::make_unique<openwithtest::GatedJpegViewers>();
    openwithtest::GatedJpegViewers& registry = *gated;
    registry.launched = &launched;
    list->setApplicationRegistry(std::move(gated));
    PreviewView* pane = ShowFile(window, shown);
    ASSERT_NE(pane, nullptr);
    apptest::SettleBackground(dispatcher);
    ASSERT_NE(pane->contentView, nullptr);
    QWidget& paneWidget = *pane->contentView;
    const QPoint middle = paneWidget.rect().center();

    int answeredWhenShown = -1;
    qsizetype emptyAtFirst = -1;
    QStringList filled;
    const bool opened = openwithtest::WhileContextMenuOpen(paneWidget, middle, [&](QMenu& menu) {
        QAction* item = openwithtest::Tagged(menu, kPreviewMenuOpenFiles);
        ASSERT_NE(item, nullptr);
        answeredWhenShown = registry.answered();
        emptyAtFirst = item->menu()->actions().size();
        registry.release();
        ASSERT_TRUE(apptest::PumpUntil([item] { return !item->menu()->actions().isEmpty(); }));
        ASSERT_TRUE(menu.isVisible());
        for (QAction* entry : item->menu()->actions())
            filled.push_back(entry->isSeparator() ? "---" : entry->text());
        item->menu()->actions().back()->trigger();
    });
    ASSERT_TRUE(opened);
    EXPECT_EQ(answeredWhenShown, 0) << "the menu waited for the registry";
    EXPECT_EQ(emptyAtFirst, 0);
    ASSERT_NO_FATAL_FAILURE(openwithtest::ExpectViewersListedAndPaintLaunched(filled, launched));

    auto late = std::make_unique<openwithtest::GatedJpegViewers>();
    openwithtest::GatedJpegViewers& lateRegistry = *late;
    list->setApplicationRegistry(std::move(late));
    const auto menus = [] {
        int count = 0;
        for (QWidget* widget : QApplication::allWidgets())
            count += qobject_cast<QMenu*>(widget) != nullptr;
        return count;
    };
    const int menusBefore = menus();
    ASSERT_TRUE(openwithtest::WhileContextMenuOpen(paneWidget, middle, [](QMenu&) {}));
    EXPECT_EQ(lateRegistry.answered(), 0);
    lateRegistry.release();
    ASSERT_TRUE(apptest::SettleBackground(dispatcher));
    EXPECT_EQ(lateRegistry.answered(), 1);
    EXPECT_EQ(menus(), menusBefore);
}

// Left and right typed in either outline of the left pane move the strip's selection, and the
// preview follows once the key is up.
TEST_F(MainWindowPreviewTest, ArrowsInTheLeftPaneOutlinesMoveTheStripSelection) {
    const std::vector<std::string> files = {AddJpeg("P1000001.JPG", 320, 240),
                                            AddJpeg("P1000002.JPG", 320, 240),
                                            AddJpeg("P1000003.JPG", 320, 240)};
    MainWindow window(delegate, dispatcher, dialogs);
    delegate.status.storeProcessingStatus(ProcessingStatusIdle);
    window.showWindow();
    PreviewView* pane = window.previewPainWidget()->container().getPreviewAtIndex(0);
    ASSERT_NE(pane, nullptr);
    IThumbnailPainView& strip = window.controller().thumbnailPainView();
    strip.setDataSource(files, ThumbnailListReason::Update);
    strip.reloadData();
    strip.setSelectedFileIDList({files[0]});
    uitest::KeepKeyboardPastExit();
    struct Step {
        QWidget* outline;
        Qt::Key key;
        size_t selected;
    };
    const Step steps[] = {
        {window.folderSelectOutLineView()->outlineView(), Qt::Key_Right, 1},
        {window.photoInfoOutLineView()->outlineView(), Qt::Key_Right, 2},
        {window.folderSelectOutLineView()->outlineView(), Qt::Key_Left, 1},
    };
    for (const Step& step : steps) {
        dialogtest::SendKey(step.outline, QEvent::KeyPress, step.key);
        EXPECT_EQ(strip.getSelectedFileIDList(), std::vector<std::string>{files[step.selected]});
        dialogtest::SendKey(step.outline, QEvent::KeyRelease, step.key);
        EXPECT_TRUE(WaitForShown(*pane, files[step.selected])) << step.selected;
    }
    apptest::SettleBackground(dispatcher);
}

// Deselecting every thumbnail leaves the profile pane on the custom settings, so no profile keeps
// its check mark.
TEST_F(MainWindowPreviewTest, DeselectingAllPutsTheProfilePaneOnCustomSettings) {
    const std::string shown = AddJpeg("P1000001.JPG", 320, 240);
    MainWindow window(delegate, dispatcher, dialogs);
    auto* strip = dynamic_cast<ThumbnailPainView*>(&window.controller().thumbnailPainView());
    ASSERT_NE(strip, nullptr);
    strip->setDataSource({shown}, ThumbnailListReason::Update);
    strip->reloadData();
    ASSERT_NE(ShowFile(window, shown), nullptr);
    RawProfileView& profiles = window.rawSettingPainView()->profileView();
    window.rawSettingPainView()->setProfileValue(0);
    ASSERT_EQ(profiles.selectProfileValue(), 0);
    strip->deSelectAll();
    QCoreApplication::processEvents();
    EXPECT_EQ(profiles.selectProfileValue(), RawProfileView::kSelectCustom);
    apptest::SettleBackground(dispatcher);
}

// A refresh starts the folder's list from nothing: the panes that followed the shown file are
// emptied with the preview, the library forgets the file it was sent, and the load progress counts
// from 0 again although the folder is the same.
TEST_F(MainWindowPreviewTest, RefreshEmptiesThePanesAndRestartsTheLoadProgress) {
    const std::string shown = AddJpeg("P1000001.JPG", 320, 240);
    controller.GetPreferenceController()->m_preferenceConfig->FolderPath.Set(images.path.string());
    ThreadObserveFile* observer = controller.GetThreadObserveFile();
    ASSERT_NE(observer, nullptr);
    observer->setFolderPath(images.path.string());
    MainWindow window(delegate, dispatcher, dialogs);
    PreviewView* pane = ShowFile(window, shown);
    ASSERT_NE(pane, nullptr);
    PhotoInfoOutLineView& info = window.photoInfoOutLineView()->list();
    ASSERT_TRUE(info.histogramPainView() && info.imageInformationPain());
    const HistogramView& histogram = info.histogramPainView()->histogramView();
    const ImageInformationpain& information = *info.imageInformationPain();
    QElapsedTimer timer;
    timer.start();
    while ((histogram.imageWidth != 320 || information.tableValueList().empty()) && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(histogram.imageWidth, 320);
    ASSERT_FALSE(information.tableValueList().empty());
    ASSERT_EQ(window.rawSettingPainView()->currentFileID(), shown);
    ASSERT_EQ(controller.GetSentFileID(), shown);
    apptest::SettleBackground(dispatcher);

    // The last search counted its one file; nothing is remembered to show after the refresh.
    g_observeTotalCount = 1;
    g_observeDoneCount = 1;
    ActiveImageRecollection::GetInstance()->SetActiveImage(images.path.string(), "");
    window.controller().batches().doRefreshThumbnail();
    timer.restart();
    while (delegate.status.getProcessingStatus() != ProcessingStatusIdle && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    apptest::SettleBackground(dispatcher);
    timer.restart();
    while ((histogram.imageWidth != 0 || !information.tableValueList().empty()) && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(g_observeDoneCount.load(), 0);
    EXPECT_FALSE(pane->isShowEnableImage());
    EXPECT_EQ(histogram.imageWidth, 0);
    EXPECT_TRUE(information.tableValueList().empty());
    EXPECT_EQ(window.rawSettingPainView()->currentFileID(), "");
    EXPECT_EQ(controller.GetSentFileID(), "");
}

} // namespace

namespace {

using apptest::PumpUntil;

TEST_F(MainWindowPreviewTest, ReopenedStripScrollsBackCentresItsToolsAndClosingMovesTheFocus) {
    std::vector<std::string> files;
    for (int i = 0; i < 40; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "P10%05d.JPG", i);
        files.push_back(AddJpeg(name, 64, 48));
    }
    MainWindow window(delegate, dispatcher, dialogs);
    window.showWindow();
    auto* strip = window.findChild<ThumbnailSplitView*>("ThumbnailSplitView");
    auto* thumbnails = dynamic_cast<ThumbnailPainView*>(&window.controller().thumbnailPainView());
    ASSERT_TRUE(strip != nullptr && thumbnails != nullptr);
    QScrollBar* scroller = thumbnails->stripWidget()->horizontalScrollBar();
    // The active file is in view at the saved place: the list rebuilt after reopening leaves it there.
    thumbnails->setSelectedFileIDList({files[20], files[2]});
    window.controller().thumbnailListCommands().updateThumbnailPain(false);
    ASSERT_TRUE(PumpUntil([&] { return thumbnails->itemCount() == 40 && scroller->maximum() > 200; }));
    double x = 0, y = 0, width = 0;
    scroller->setValue(scroller->maximum() / 2);
    ASSERT_TRUE(thumbnails->stripScrollPosition(x, y, width));
    ASSERT_GT(width, 0);
    const double ratio = x / width;
    thumbnails->stripWidget()->setFocus();

    strip->btnOpenPanelThumbnail()->click();
    QCoreApplication::processEvents();
    ASSERT_FALSE(strip->isExpandThumbnailPanel());
    // Taken after the strip went down, when its cells may be a little smaller.
    EXPECT_NEAR(window.controller().thumbnailScrollRatio, ratio, 0.01);
    // The keys go to the window's content, not to the closed strip.
    EXPECT_EQ(window.focusWidget(), window.centralWidget());
    EXPECT_EQ(thumbnails->getSelectedFileIDList(), std::vector<std::string>{files[20]});
    apptest::SettleBackground(dispatcher);
    QCoreApplication::processEvents();
    scroller->setValue(0);

    strip->btnOpenPanelThumbnail()->click();
    ASSERT_TRUE(strip->isExpandThumbnailPanel());
    // The saved place is taken once the strip has its final size.
    ASSERT_TRUE(PumpUntil([&] { return thumbnails->itemCount() == 40 && !thumbnails->inLiveResize(); }));
    apptest::SettleBackground(dispatcher);
    QCoreApplication::processEvents();
    ASSERT_TRUE(thumbnails->stripScrollPosition(x, y, width));
    // When the strip's resize settles after the place was restored, the strip keeps a cell in view
    // rather than a point: the place may move by up to one cell.
    const double cell = width / 40;
    EXPECT_NEAR(x, width * window.controller().thumbnailScrollRatio, cell + 1.0);
    EXPECT_NEAR(x / width, ratio, 0.01 + 1.0 / 40);
    // The tool buttons suit the reopened bar's height and sit midway between the progress indicator
    // and the counters.
    QWidget* tools = thumbnails->viewTools();
    QWidget* dock = thumbnails->docMenuButton();
    const bool roomy = thumbnails->sortAndFilterGroupView()->height() >= ThumbnailPainView::kToolsHeight;
    EXPECT_EQ(tools->isVisible(), roomy);
    EXPECT_EQ(dock->isVisible(), !roomy);
    QWidget* shown = roomy ? tools : dock;
    const QWidget* indicator = thumbnails->progressIndicator();
    const double indicatorBottom = indicator->mapTo(thumbnails, QPoint(0, indicator->height())).y();
    const double countersTop = thumbnails->countersView()->mapTo(thumbnails, QPoint(0, 0)).y();
    const double centre = shown->mapTo(thumbnails, QPoint(0, 0)).y() + shown->height() / 2.0;
    EXPECT_NEAR(centre, (indicatorBottom + countersTop) / 2, 1.0);
}

} // namespace
} // namespace mainwindowpreview_test
