// A picture the decoder refuses, opened by a click on its cell in the window over the real core and
// the simulated camera: the preview pane shows the error picture in its middle, and the next file
// opened shows its own picture without it.
#include "PhotographerWindowTest.h"

#include <cstdlib>

#include "Common/UIUtility.h"

namespace mainwindowrefusedpicture_test {

namespace {

// The JPEG cut inside the header of its first scan: its size is known, no pixel of it is.
rawgen::Bytes CutInTheFirstScanHeader(const rawgen::Bytes& jpeg) {
    size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xff) {
        if (jpeg[at + 1] == 0xda)
            return rawgen::Bytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(at + 4));
        at += 2 + (size_t{jpeg[at + 2]} << 8 | jpeg[at + 3]);
    }
    return {};
}

// The picture is drawn whole in the middle of the grabbed widget (to a pixel either way).
bool ShowsInTheMiddle(const QImage& grabbed, const QImage& picture) {
    const QImage shown = grabbed.convertToFormat(QImage::Format_ARGB32);
    const QImage wanted = picture.convertToFormat(QImage::Format_ARGB32);
    const int left = (shown.width() - wanted.width()) / 2;
    const int top = (shown.height() - wanted.height()) / 2;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            int opaque = 0, alike = 0;
            for (int y = 0; y < wanted.height(); ++y) {
                for (int x = 0; x < wanted.width(); ++x) {
                    const QRgb want = wanted.pixel(x, y);
                    if (qAlpha(want) != 255)
                        continue;
                    ++opaque;
                    const QPoint at(left + dx + x, top + dy + y);
                    if (!shown.rect().contains(at))
                        continue;
                    const QRgb got = shown.pixel(at);
                    alike += std::abs(qRed(got) - qRed(want)) <= 16 &&
                             std::abs(qGreen(got) - qGreen(want)) <= 16 &&
                             std::abs(qBlue(got) - qBlue(want)) <= 16;
                }
            }
            if (opaque > 0 && alike >= opaque * 9 / 10)
                return true;
        }
    }
    return false;
}

class RefusedPictureTest : public apptest::PhotographerWindowTest {
protected:
    // Clicks the file's cell through the window, as the pointer does, once the strip shows it.
    void ClickCell(const std::string& fileID) {
        auto* scroller = window->findChild<QAbstractScrollArea*>("thumbnailScrollView");
        ASSERT_NE(scroller, nullptr);
        ThumbnailItemContentView* cell = Cell(fileID);
        ASSERT_NE(cell, nullptr);
        const QRect inView(cell->mapTo(scroller->viewport(), QPoint(0, 0)), cell->size());
        if (!scroller->viewport()->rect().contains(inView))
            scroller->horizontalScrollBar()->setValue(scroller->horizontalScrollBar()->value() +
                                                      inView.left());
        QPoint at;
        ASSERT_TRUE(WaitUntil([&] {
            cell = Cell(fileID);
            if (cell == nullptr)
                return false;
            at = cell->mapTo(window.get(), cell->rect().center() - QPoint(0, 10));
            QWidget* under = window->childAt(at);
            return under == cell || cell->isAncestorOf(under);
        }));
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
    }
    QImage PaneShown() { return window->previewPainWidget()->paneWidget(0)->grab().toImage(); }
};

TEST_F(RefusedPictureTest, TheErrorPictureStandsInTheMiddleOfThePreview) {
    UseBuiltImages();
    const rawgen::Bytes cut = CutInTheFirstScanHeader(rawgen::PreviewJpeg(Convertible()));
    ASSERT_FALSE(cut.empty());
    rcnvtest::WriteBytes(images.path / "P1010002.JPG", cut);
    ASSERT_NO_FATAL_FAILURE(OpenFolder(1, 1, {}, 1));
    const std::vector<std::string> strip = Strip().getFileIDList();
    ASSERT_EQ(strip.size(), 2u);
    const std::string jpeg = strip[0] == files[0] ? strip[1] : strip[0];
    const QImage error = UIUtility::image("ERROR_PIC");
    ASSERT_FALSE(error.isNull());
    ASSERT_FALSE(ShowsInTheMiddle(PaneShown(), error));

    ASSERT_NO_FATAL_FAILURE(ClickCell(jpeg));
    ASSERT_TRUE(WaitUntil([&] { return Pane()->currentfileID() == jpeg && Settled(); }));
    EXPECT_FALSE(Pane()->isShowEnableImage());
    EXPECT_TRUE(ShowsInTheMiddle(PaneShown(), error));

    ASSERT_NO_FATAL_FAILURE(ClickCell(files[0]));
    ASSERT_TRUE(WaitUntil([&] { return Shows(files[0]) && Settled(); }));
    EXPECT_FALSE(ShowsInTheMiddle(PaneShown(), error));
}

} // namespace

} // namespace mainwindowrefusedpicture_test
