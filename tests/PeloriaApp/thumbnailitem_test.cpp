// The thumbnail cell's context menu and drag-out over the real core, with the real pane as the
// cells' delegate: the common rating's check marks, the menu closed while busy, the items' states
// without a camera, and the files, images and frames a drag takes.
#include <gtest/gtest.h>

// Before any Qt header: Qt defines "slots" as a keyword.
#include "MainControllerTestSupport.h"
#include "WindowTestSupport.h"

#include <QAction>
#include <QMenu>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "Dispatcher.h"
#include "JpegFixture.h"
#include "ManualDispatcher.h"
#include "MainControllerRef.h"
#include "PLRFileInfo.h"
#include "Views/ThumbnailPain/ThumbnailImageView.h"
#include "Views/ThumbnailPain/ThumbnailItem.h"
#include "Views/ThumbnailPain/ThumbnailItemContentView.h"
#include "Views/ThumbnailPain/ThumbnailPainView.h"
#include "Views/ThumbnailPain/ThumbnailReader.h"

namespace thumbnailitem_test {

namespace {

using maincontrollertest::ControllerTest;

class ThumbnailItemMenuTest : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        pane.setProcessingStatusQuery([this] { return status; });
        // One delegate for every cell.
        ThumbnailItem().setDelegate(&pane);
    }
    void TearDown() override {
        ThumbnailItem().setDelegate(nullptr);
        ControllerTest::TearDown();
    }
    std::string AddJpeg(const std::string& name, int64_t rating) {
        const testsupport::Bytes bytes = testsupport::EncodeJpeg({.width = 64, .height = 48});
        rcnvtest::WriteText(images.path / name, std::string(bytes.begin(), bytes.end()));
        const std::string id = Register(name);
        HeldRef<PLRFileInfo> info(controller.GetFileController()->GetFileInfo(id));
        info->m_objectInfo.Rating = rating;
        return id;
    }
    static QAction* Tagged(QMenu& menu, int tag) {
        for (QAction* action : menu.actions())
            if (!action->isSeparator() && action->data().toInt() == tag)
                return action;
        return nullptr;
    }

    QApplication& app = apptest::OffscreenApp();
    InlineDispatcher dispatcher;
    ThumbnailPainView pane{dispatcher};
    int32_t status = 1;
};

// The file-type mark lies on the image: drawn above it, it stays visible however much of the cell
// the image fills.
TEST_F(ThumbnailItemMenuTest, TheTypeMarkIsDrawnOverTheImage) {
    const std::string raw = AddRaw("P1000301.ORW");
    ThumbnailItemContentView::SetServices(ThumbnailContentServices{controller.GetFileController(), {}, {}});
    ThumbnailItemContentView cell;
    cell.resize(128, 100);
    cell.setFileID(raw);
    cell.updateItem();
    ASSERT_FALSE(cell.state().extensionIcon.empty());
    const QRect image = cell.imageRect();
    QImage blue(image.size(), QImage::Format_RGB32);
    blue.fill(QColor(0, 0, 255));
    cell.thumbnailImageView()->setImage(ThumbnailImage{blue, QSizeF(image.size())});
    // The marks are the application's own images, under the build tree.
    const char* build = std::getenv("PELORIA_BUILD_DIR");
    if (build == nullptr)
        GTEST_SKIP() << "PELORIA_BUILD_DIR names the build tree";
    rcnvtest::ResourcesOverride resources(std::filesystem::path(build) / "share" / "peloria");
    const QImage shown = cell.grab().toImage();
    int marked = 0;
    for (int y = image.bottom() - 13; y <= image.bottom(); ++y)
        for (int x = image.left() + 2; x < image.left() + 38; ++x)
            marked += shown.pixelColor(x, y) != QColor(0, 0, 255);
    EXPECT_GT(marked, 50) << "the mark's pixels in its 36 x 14 corner of the image";
    ThumbnailItemContentView::SetServices({});
}

TEST_F(ThumbnailItemMenuTest, CommonRatingMarksTheRatingSubmenu) {
    const std::string a = AddJpeg("A.JPG", 4), b = AddJpeg("B.JPG", 4), c = AddJpeg("C.JPG", 4);
    const std::string three = AddJpeg("D.JPG", 3), unrated = AddJpeg("E.JPG", -1);
    struct Case {
        std::vector<std::string> selection;
        int64_t common;
    };
    const Case cases[] = {
        {{a, b, c}, 4}, {{a, b, three}, -1}, {{a, unrated, b}, -1}, {{}, -1000}, {{a, "gone"}, -1}};
    ThumbnailItem item;
    item.setFileID(a);
    for (const Case& c : cases) {
        EXPECT_EQ(ThumbnailItem::CommonRating(c.selection), c.common);
        pane.setSelectedFileIDList(c.selection);
        std::unique_ptr<QMenu> menu(item.createContextMenu(nullptr));
        ASSERT_NE(menu, nullptr);
        QAction* rating = Tagged(*menu, 8);
        ASSERT_NE(rating, nullptr);
        const QList<QAction*> entries = rating->menu()->actions();
        ASSERT_GE(entries.size(), 9);
        for (int index = 0; index < 6; ++index)
            EXPECT_EQ(entries[index]->isChecked(), c.common == 5 - index) << index;
    }
}

TEST_F(ThumbnailItemMenuTest, BusyClosesTheMenuAndNoCameraDisablesItsItems) {
    const std::string a = AddJpeg("A.JPG", 1);
    ThumbnailItem item;
    item.setFileID(a);
    status = 3;
    EXPECT_EQ(item.createContextMenu(nullptr), nullptr);
    status = 1;
    pane.setSelectedFileIDList({});
    std::unique_ptr<QMenu> menu(item.createContextMenu(nullptr));
    ASSERT_NE(menu, nullptr);
    for (int tag = 1; tag <= 9; ++tag)
        EXPECT_NE(Tagged(*menu, tag), nullptr) << tag;
    EXPECT_FALSE(Tagged(*menu, 1)->isVisible());
    EXPECT_FALSE(Tagged(*menu, 3)->isEnabled());
    EXPECT_FALSE(Tagged(*menu, 4)->isEnabled());
    EXPECT_TRUE(Tagged(*menu, 6)->isEnabled());
    EXPECT_FALSE(Tagged(*menu, 8)->isEnabled());
    EXPECT_FALSE(Tagged(*menu, 9)->isVisible());
    pane.setSelectedFileIDList({a});
    menu.reset(item.createContextMenu(nullptr));
    EXPECT_TRUE(Tagged(*menu, 4)->isEnabled());
    EXPECT_TRUE(Tagged(*menu, 8)->isEnabled());
    EXPECT_FALSE(Tagged(*menu, 3)->isEnabled());
    EXPECT_FALSE(pane.isContainsSupportOrw({a}));
}

TEST_F(ThumbnailItemMenuTest, DragTakesTheSelectionWithSixSteppedImages) {
    std::vector<std::string> files;
    for (int i = 0; i < 8; ++i)
        files.push_back(AddJpeg("F" + std::to_string(i) + ".JPG", 0));
    ThumbnailItem item;
    item.setFileID(files[2]);
    pane.setSelectedFileIDList(files);
    const std::vector<ThumbnailItem::DragItem> items = item.dragItems(QPointF(40, 30));
    ASSERT_EQ(items.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(items[i].path, (images.path / ("F" + std::to_string(i) + ".JPG")).string());
        if (i < 6) {
            EXPECT_FALSE(items[i].image.isNull()) << i;
            EXPECT_DOUBLE_EQ(items[i].frame.center().x(), 40 + 5.0 * static_cast<double>(i)) << i;
            EXPECT_DOUBLE_EQ(items[i].frame.center().y(), 30 + 5.0 * static_cast<double>(i)) << i;
        } else {
            EXPECT_TRUE(items[i].image.isNull()) << i;
            EXPECT_EQ(items[i].frame, QRectF(0, 0, 256, 256)) << i;
        }
    }
    // A cell outside the selection drags its own file only.
    pane.setSelectedFileIDList({files[0], files[1]});
    const std::vector<ThumbnailItem::DragItem> own = item.dragItems(QPointF(0, 0));
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].path, (images.path / "F2.JPG").string());
}

// A drag from the strip shows the cells' pictures, which the strip's readers decoded: a file's whole
// decode may take seconds, in which the window would not answer.
TEST_F(ThumbnailItemMenuTest, DragShowsTheCellsPictureWithoutReadingTheFile) {
    const std::string file = AddJpeg("CELL.JPG", 0);
    ThumbnailReader* reader = ThumbnailReader::GetInstance();
    ASSERT_NE(reader, nullptr);
    QImage cell(30, 20, QImage::Format_RGB32);
    cell.fill(Qt::red);
    reader->registerCacheImage(ThumbnailImage(cell, QSizeF(30, 20)), file);
    // The file itself no longer decodes: only the cell's picture can be shown.
    rcnvtest::WriteText(images.path / "CELL.JPG", "not a picture");
    ThumbnailItem item;
    item.setFileID(file);
    pane.setSelectedFileIDList({file});
    const std::vector<ThumbnailItem::DragItem> items = item.dragItems(QPointF(0, 0));
    reader->registerCacheImage(ThumbnailImage(), file);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].image.size(), QSize(30, 20));
}

// A file whose last library result turns non-zero shows the error picture in place of the
// thumbnail it showed, also when its cell is refilled for it; once cleared, it is read again.
TEST_F(ThumbnailItemMenuTest, AFailedFileShowsTheErrorPictureInPlaceOfItsThumbnail) {
    const std::string raw = AddRaw("P1000302.ORW");
    ThumbnailItemContentView::SetServices(ThumbnailContentServices{controller.GetFileController(), {}, {}});
    ThumbnailItemContentView cell;
    cell.resize(128, 100);
    cell.setFileID(raw);
    QImage blue(64, 48, QImage::Format_RGB32);
    blue.fill(QColor(0, 0, 255));
    cell.thumbnailImageView()->setImage(ThumbnailImage{blue, QSizeF(64, 48)});
    cell.updateItem();
    EXPECT_EQ(cell.thumbnailImageView()->image().image, blue);
    {
        HeldRef<PLRFileInfo> info(controller.GetFileController()->GetFileInfo(raw));
        info->m_firstError = 0x1234;
    }
    for (int round = 0; round < 2; ++round) {
        cell.updateItem();
        EXPECT_TRUE(cell.thumbnailImageView()->isErrorPicture()) << round;
        EXPECT_NE(cell.thumbnailImageView()->image().image, blue) << round;
    }
    // With the application's own images the cell is pictured into the build tree.
    if (const char* build = std::getenv("PELORIA_BUILD_DIR")) {
        rcnvtest::ResourcesOverride resources(std::filesystem::path(build) / "share" / "peloria");
        cell.updateItem();
        const QImage shown = cell.grab().toImage();
        const QRect image = cell.imageRect();
        EXPECT_NE(shown.pixelColor(image.center()), QColor(0, 0, 255));
        std::filesystem::create_directories(std::filesystem::path(build) / "screenshots");
        shown.save(QString::fromStdString(
            (std::filesystem::path(build) / "screenshots" / "thumbnail-error.png").string()));
    }
    ThumbnailItemContentView::SetServices({});
}

// The window's side of the links: which files stand alone.
class StandAloneFiles : public ThumbnailPainViewDelegate {
public:
    std::set<std::string> alone;
    bool delegateThumbnailPainIsExistParent(ThumbnailPainView*, const std::string& fileID) override {
        return alone.count(fileID) != 0;
    }
};

// With linked files grouped, a JPEG's right edge shows while the next file belongs to its group and
// is hidden at the group's end; ORW cells and an ungrouped list are left alone.
TEST_F(ThumbnailItemMenuTest, ALinkedGroupEndsWithTheRightEdge) {
    const std::string orw = AddRaw("P1000001.ORW"), next = AddRaw("P1000009.ORW");
    const std::string a = AddJpeg("A.JPG", 0), b = AddJpeg("B.JPG", 0), alone = AddJpeg("C.JPG", 0);
    ThumbnailItemContentView::SetServices(ThumbnailContentServices{controller.GetFileController(), {}, {}});
    StandAloneFiles links;
    links.alone = {alone};
    pane.setDelegate(&links);
    uint32_t condition = 0x408003;
    ThumbnailPainView::ToolDocServices services;
    services.filterCondition = [&condition] { return condition; };
    pane.setToolDocServices(services);
    struct Case {
        const char* what;
        uint32_t condition;
        std::vector<std::string> list;
        std::string cell;
        bool hidden;
    };
    const Case cases[] = {
        {"first of two", 0x408003, {orw, a, b, next}, a, false},
        {"second of two", 0x408003, {orw, a, b, next}, b, true},
        {"after a re-sort", 0x408003, {next, b, a, orw}, b, false},
        {"before a stand-alone file", 0x408003, {orw, a, alone}, a, true},
        {"last of the list", 0x408003, {orw, b, a}, a, true},
        {"an ORW", 0x408003, {orw, a, next}, orw, false},
        {"not grouped", 0x400003, {orw, a, b}, b, false},
    };
    for (const Case& c : cases) {
        condition = c.condition;
        pane.setDataSource(c.list, ThumbnailListReason::Update);
        ThumbnailItem item;
        item.setFileID(c.cell);
        item.thumbnailContentView()->setFileID(c.cell);
        pane.delegateTumbnailItemSetItemState(&item);
        EXPECT_EQ(item.thumbnailContentView()->state().jpgLinkRightBorderHidden, c.hidden) << c.what;
    }
    pane.setDataSource({}, ThumbnailListReason::Update);
    pane.setDelegate(nullptr);
    ThumbnailItemContentView::SetServices({});
}

// The main window's side of the open-with submenu: fixed entries, and the choices it receives. The
// lookup holds only its own state, as the window's does.
class OpenWithRecorder : public ThumbnailPainViewDelegate {
public:
    struct State {
        std::vector<OpenWithMenuItem> entries;
        int looked = 0;
        std::vector<std::pair<std::string, std::vector<std::string>>> chosen;
    };
    std::shared_ptr<State> state = std::make_shared<State>();
    int asked = 0;
    OpenWithSource delegateThumbnailPainApplications(ThumbnailPainView*) override {
        ++asked;
        OpenWithSource source;
        source.find = [state = state] {
            ++state->looked;
            return state->entries;
        };
        source.choose = [state = state](const std::string& appId, const std::vector<std::string>& files) {
            state->chosen.emplace_back(appId, files);
        };
        return source;
    }
};

TEST_F(ThumbnailItemMenuTest, OpenWithSubmenuIsFilledLaterOnTheMainThread) {
    testsupport::ManualDispatcher manual;
    ThumbnailPainView later{manual};
    manual.RunAll();
    OpenWithRecorder recorder;
    OpenWithRecorder::State& state = *recorder.state;
    state.entries = {{"view.desktop", "Viewer (default)", "", {}},
                     {},
                     {"paint.desktop", "Paint", "/nowhere/paint.png", {"id-1", "id-2"}}};
    later.setDelegate(&recorder);
    later.setProcessingStatusQuery([] { return 1; });
    ThumbnailItem().setDelegate(&later);
    const std::string a = AddJpeg("A.JPG", 1);
    ThumbnailItem item;
    item.setFileID(a);
    later.setSelectedFileIDList({a});
    std::unique_ptr<QMenu> menu(item.createContextMenu(nullptr));
    ASSERT_NE(menu, nullptr);
    QAction* openWith = Tagged(*menu, 7);
    ASSERT_NE(openWith, nullptr);
    ASSERT_NE(openWith->menu(), nullptr);
    // The menu is ready before the list is looked up; where it comes from was asked as it was built.
    EXPECT_TRUE(openWith->menu()->actions().isEmpty());
    EXPECT_EQ(recorder.asked, 1);
    EXPECT_EQ(state.looked, 0);
    manual.RunAll();
    EXPECT_EQ(state.looked, 1);
    const QList<QAction*> entries = openWith->menu()->actions();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0]->text(), "Viewer (default)");
    EXPECT_TRUE(entries[1]->isSeparator());
    EXPECT_EQ(entries[2]->text(), "Paint");
    entries[2]->trigger();
    entries[0]->trigger();
    ASSERT_EQ(state.chosen.size(), 2u);
    EXPECT_EQ(state.chosen[0].first, "paint.desktop");
    EXPECT_EQ(state.chosen[0].second, (std::vector<std::string>{"id-1", "id-2"}));
    EXPECT_EQ(state.chosen[1].first, "view.desktop");
    EXPECT_TRUE(state.chosen[1].second.empty());
    // A menu closed before its list arrived drops the list.
    menu.reset(item.createContextMenu(nullptr));
    menu.reset();
    manual.RunAll();
    EXPECT_EQ(state.looked, 2);
    ThumbnailItem().setDelegate(&pane);
    later.setDelegate(nullptr);
}

// A lookup still queued when its cell and the strip go (a reload, a closed window) reaches neither.
TEST_F(ThumbnailItemMenuTest, AnOpenWithLookupOutlivesItsCellAndStrip) {
    testsupport::ManualDispatcher manual, lookups;
    auto strip = std::make_unique<ThumbnailPainView>(manual);
    manual.RunAll();
    // The strip's own jobs apart from the menu's lookup, so that the strip can stop first.
    ThumbnailItem::SetDispatcher(&lookups);
    OpenWithRecorder recorder;
    OpenWithRecorder::State& state = *recorder.state;
    state.entries = {{"view.desktop", "Viewer", "", {"id-1"}}};
    strip->setDelegate(&recorder);
    strip->setProcessingStatusQuery([] { return 1; });
    ThumbnailItem().setDelegate(strip.get());
    auto item = std::make_unique<ThumbnailItem>();
    item->setFileID(AddJpeg("A.JPG", 1));
    std::unique_ptr<QMenu> menu(item->createContextMenu(nullptr));
    ASSERT_NE(menu, nullptr);
    menu.reset();
    item.reset();
    strip->stopStrip();
    manual.RunAll();
    strip.reset();
    lookups.RunAll();
    ThumbnailItem::SetDispatcher(nullptr);
    EXPECT_EQ(state.looked, 1);
    EXPECT_TRUE(state.chosen.empty());
    ThumbnailItem().setDelegate(&pane);
}

// A strip that goes takes itself away as the cells' delegate, so that a later cell event reaches no
// freed strip; a strip that was not the delegate leaves the current one alone.
TEST_F(ThumbnailItemMenuTest, AStripGoneIsNoLongerTheCellsDelegate) {
    testsupport::ManualDispatcher manual;
    ThumbnailItem item;
    item.setFileID(AddJpeg("A.JPG", 1));
    {
        ThumbnailPainView other(manual);
        manual.RunAll();
        other.stopStrip();
        manual.RunAll();
    }
    EXPECT_EQ(item.delegate(), &pane);

    auto strip = std::make_unique<ThumbnailPainView>(manual);
    manual.RunAll();
    strip->setProcessingStatusQuery([] { return 1; });
    item.setDelegate(strip.get());
    std::unique_ptr<QMenu> menu(item.createContextMenu(nullptr));
    ASSERT_NE(menu, nullptr);
    strip->stopStrip();
    manual.RunAll();
    strip.reset();
    EXPECT_EQ(item.delegate(), nullptr);
    // The open menu's items and a click on the cell reach no strip.
    for (int tag : {3, 6})
        Tagged(*menu, tag)->trigger();
    item.mouseUp(0);
    EXPECT_TRUE(item.isSelected());
    item.setDelegate(&pane);
}

// A strip that goes while a newer one shows keeps the newer strip's dispatcher for the cells' menus.
TEST_F(ThumbnailItemMenuTest, AStripGoneLeavesTheNewerStripsDispatcher) {
    testsupport::ManualDispatcher first, second;
    auto older = std::make_unique<ThumbnailPainView>(first);
    first.RunAll();
    auto newer = std::make_unique<ThumbnailPainView>(second);
    second.RunAll();
    older->stopStrip();
    first.RunAll();
    older.reset();
    OpenWithRecorder recorder;
    recorder.state->entries = {{"view.desktop", "Viewer", "", {"id-1"}}};
    newer->setDelegate(&recorder);
    newer->setProcessingStatusQuery([] { return 1; });
    ThumbnailItem item;
    item.setDelegate(newer.get());
    item.setFileID(AddJpeg("A.JPG", 1));
    std::unique_ptr<QMenu> menu(item.createContextMenu(nullptr));
    ASSERT_NE(menu, nullptr);
    // The lookup waits on the newer strip's dispatcher instead of running on the calling thread.
    EXPECT_EQ(recorder.state->looked, 0);
    second.RunAll();
    EXPECT_EQ(recorder.state->looked, 1);
    menu.reset();
    newer->stopStrip();
    second.RunAll();
    newer.reset();
    item.setDelegate(&pane);
}

} // namespace

} // namespace thumbnailitem_test
