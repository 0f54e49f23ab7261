// The application's images in the build tree: every name the code and the panes use exists and
// decodes, and the two colour maps run the right way along their axes.
#include <gtest/gtest.h>

#include <QImage>
#include <QRegularExpression>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "ColorMaps.h"
#include "Common/UIUtility.h"
#include "Platform/Platform.h"
#include "UiTestApp.h"

namespace Images_test {

namespace {

namespace fs = std::filesystem;

fs::path ImageFolder() {
    return fs::path(Platform::ResourcesFolder()) / "images";
}

// Replaces the first '#' of the pattern with each number from first to last, both included:
// "PREVIEW_AREA#" with 1 and 4 gives PREVIEW_AREA1 to PREVIEW_AREA4. The pattern must contain a
// '#', as replace throws when find returns npos.
std::vector<std::string> Numbered(const std::string& pattern, int first, int last) {
    std::vector<std::string> names;
    for (int n = first; n <= last; ++n) {
        std::string name = pattern;
        name.replace(name.find('#'), 1, std::to_string(n));
        names.push_back(name);
    }
    return names;
}

// Every image, cursor and button image the panes name.
std::vector<std::string> NamedImages() {
    std::vector<std::string> names = {"panelopen_left",
                                      "panelopen_right",
                                      "panelopen_up",
                                      "panelopen_down",
                                      "triangle",
                                      "triangle-on",
                                      "ERROR_PIC",
                                      "S_HEIFNG_THUMB",
                                      "NAME_MULTIRAW",
                                      "WBmap",
                                      "PIXMAP_MONOCOLOR",
                                      "CHECK.png",
                                      "CHECK_WHITE.png",
                                      "STAR_ON_\uFF2E",
                                      "STAR_DOT_\uFF2E",
                                      "STAR_ON_D",
                                      "STAR_ON_P",
                                      "STAR_OFF_N",
                                      "STAR_OFF_D",
                                      "STAR_OFF_P",
                                      "STAR_DOT_D",
                                      "STAR_DOT_P",
                                      "TYPE_RAW_N",
                                      "TYPE_RAW_D",
                                      "TYPE_MULTIRAW_N",
                                      "TYPE_MULTIRAW_D",
                                      "TYPE_TIFF_D",
                                      "TYPE_TIFF16_D",
                                      "TYPE_HEIF_D",
                                      "DOCKMENU_N",
                                      "DOCKMENU_P",
                                      "DOCKMENU_MARK_N",
                                      "DOCKMENU_MARK_P",
                                      "ALL_CAMREA_N",
                                      "ALL_CAMREA_P",
                                      "OTHER_CAMERA_N",
                                      "OTHER_CAMERA_P",
                                      "PROFILE_N",
                                      "PROFILE_D",
                                      "CUR_HAND_N",
                                      "CUR_HAND_P",
                                      "CUR_ZOOM_16_P",
                                      "CUR_ZOOM_16_M",
                                      "CUR_CROP_ROTATE_LD",
                                      "CUR_CROP_ROTATE_LU",
                                      "CUR_CROP_ROTATE_RD",
                                      "CUR_CROP_ROTATE_RU",
                                      "CUR_CROP_ROTATE_POINT",
                                      "S_CUR_CROP_DIAGONALL",
                                      "S_CUR_CROP_DIAGONALR",
                                      "S_CUR_CROP_HORIZONTAL",
                                      "S_CUR_CROP_SHIFT",
                                      "S_CUR_CROP_START",
                                      "S_CUR_CROP_VERTICAL"};
    // Each of the two states adds 30 names: 8 for the sort keys and directions, 4 for the JPEG
    // kinds and 18 for the stars.
    for (const char* state : {"N", "P"}) {
        for (const char* key : {"NAME", "DATE", "SIZE", "FILE"})
            for (const char* direction : {"UP", "DOWN"})
                names.push_back(std::string(key) + "_" + direction + "_" + state);
        for (const char* kind : {"JPEG_ON_", "JPEG_OFF_", "LINK_JPEG_ON_", "LINK_JPEG_OFF_"})
            names.push_back(kind + std::string(state));
        // The state is appended before the number is filled in, so "STAR_#UP_" becomes
        // "STAR_#UP_N" and then STAR_0UP_N to STAR_5UP_N.
        for (const char* star : {"STAR_#_", "STAR_#UP_", "STAR_#DOWN_"})
            for (const std::string& name : Numbered(star + std::string(state), 0, 5))
                names.push_back(name);
    }
    // Gives six names, from APPLY_N_L to APPLY_D_R.
    for (const char* state : {"N", "D"})
        for (const char* part : {"L", "M", "R"})
            names.push_back(std::string("APPLY_") + state + "_" + part);
    for (const std::string& name : Numbered("PROCESS_#_N.png", 1, 4))
        names.push_back(name);
    for (const std::string& name : Numbered("PREVIEW_AREA#", 1, 4))
        names.push_back(name);
    return names;
}

// The names the code passes to UIUtility::image.
std::set<std::string> NamesInCode() {
    // Captures the string literal that opens the argument list; \s* also lets it stand on the next
    // line. Names put together at run time are not found this way and belong in NamedImages. The
    // backslash before the last quote keeps a parenthesis and a quote from meeting there, which
    // would end the raw string too early.
    const QRegularExpression use(R"(UIUtility::image\(\s*"([^"]+)\")");
    // A set, because the same image may be used in many places.
    std::set<std::string> names;
    // Reads the source tree itself when the test runs, so the sources must be present at the path
    // compiled in. A missing folder makes the iterator throw, and the test fails.
    for (const auto& entry : fs::recursive_directory_iterator(PELORIA_SOURCE_DIR "/Peloria")) {
        if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h")
            continue;
        std::ifstream in(entry.path());
        // The whole file is searched as one text, since a call may be broken over two lines.
        std::stringstream text;
        text << in.rdbuf();
        QRegularExpressionMatchIterator it = use.globalMatch(QString::fromStdString(text.str()));
        while (it.hasNext())
            names.insert(it.next().captured(1).toStdString());
    }
    return names;
}

class ImagesTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the application exists before any image is
    // loaded.
    static void SetUpTestSuite() { uitest::App(); }
};

} // namespace

TEST_F(ImagesTest, EveryNamedImageExists) {
    // The two sources complement each other: the list holds names chosen at run time, and the scan
    // picks up literal names that nobody added to the list. A name found in both is simply checked
    // twice.
    std::vector<std::string> names = NamedImages();
    for (const std::string& name : NamesInCode())
        names.push_back(name);
    // EXPECT goes on after a failure, so one run reports every missing image by name.
    for (const std::string& name : names)
        EXPECT_FALSE(UIUtility::image(name).isNull()) << name;
}

TEST_F(ImagesTest, FullWidthStarNamesAreStoredUnderTheirOwnNames) {
    // Looks for the file on disk instead of going through UIUtility::image, so the stored name
    // itself is tested.
    EXPECT_TRUE(fs::exists(ImageFolder() / "STAR_ON_\uFF2E.png"));
    EXPECT_TRUE(fs::exists(ImageFolder() / "STAR_DOT_\uFF2E.png"));
    // The ASCII spelling is another name.
    EXPECT_TRUE(UIUtility::image("STAR_ON_N").isNull());
}

TEST_F(ImagesTest, EveryPngDecodes) {
    int count = 0;
    // Takes every entry directly inside the folder. A subfolder or a file that is not an image
    // fails the test, so only images may be put there.
    for (const auto& entry : fs::directory_iterator(ImageFolder())) {
        QImage image;
        EXPECT_TRUE(image.load(QString::fromStdString(entry.path().string()), "PNG")) << entry.path();
        EXPECT_GT(image.width(), 0) << entry.path();
        ++count;
    }
    // The loop alone would pass on an empty folder. The count is a lower bound, as the folder may
    // hold more images than the list names.
    EXPECT_GE(count, static_cast<int>(NamedImages().size()));
}

TEST_F(ImagesTest, ColourMapsChangeMonotonicallyAlongTheirAxes) {
    const QImage wb = UIUtility::image("WBmap");
    const QImage mono = UIUtility::image("PIXMAP_MONOCOLOR");
    ASSERT_FALSE(wb.isNull());
    ASSERT_FALSE(mono.isNull());
    // The size is taken from WBmap and used for both maps, so PIXMAP_MONOCOLOR must be at least as
    // large.
    const int w = wb.width(), h = wb.height();
    // Starts at 1 because each pixel is compared with its left neighbour. Equal neighbours are
    // allowed, since a slow gradient rounded to 8 bits repeats values.
    for (int x = 1; x < w; ++x) {
        // The middle row keeps the vertical axis near neutral, so only the horizontal change is
        // measured.
        const int y = h / 2;
        EXPECT_GE(wb.pixelColor(x, y).red(), wb.pixelColor(x - 1, y).red())
            << x; // red shift grows rightwards
        EXPECT_GE(mono.pixelColor(x, y).green(), mono.pixelColor(x - 1, y).green()) << x; // towards green
        EXPECT_LE(mono.pixelColor(x, y).red(), mono.pixelColor(x - 1, y).red()) << x;     // away from magenta
    }
    for (int y = 1; y < h; ++y) { // image rows run top to bottom: values fall downwards
        // The middle column does the same for the vertical axis.
        const int x = w / 2;
        EXPECT_LE(wb.pixelColor(x, y).blue(), wb.pixelColor(x, y - 1).blue()) << y;
        EXPECT_LE(mono.pixelColor(x, y).blue(), mono.pixelColor(x, y - 1).blue()) << y; // cool at the top
        EXPECT_GE(mono.pixelColor(x, y).red(), mono.pixelColor(x, y - 1).red()) << y;   // warm at the bottom
    }
    // A map of a single colour would pass the comparisons above. Asking for more than 150 of 255
    // levels between opposite edges proves that there is a real gradient.
    EXPECT_GT(wb.pixelColor(w - 1, h / 2).red(), wb.pixelColor(0, h / 2).red() + 150);
    EXPECT_GT(wb.pixelColor(w / 2, 0).blue(), wb.pixelColor(w / 2, h - 1).blue() + 150);
    // Grey in the centre.
    const QColor centre = wb.pixelColor(w / 2, h / 2);
    // With an even size no pixel lies exactly in the centre: at 256 wide the centre falls between
    // 127 and 128, and w / 2 picks 128. The small tolerance allows for that half pixel and for
    // rounding.
    EXPECT_NEAR(centre.red(), centre.green(), 3);
    EXPECT_NEAR(centre.blue(), centre.green(), 3);
    // The function that gives the map's colours is checked without an image: no shift on either
    // axis is exactly middle grey.
    EXPECT_EQ(colormaps::WhiteBalanceShift(0, 0), QColor::fromRgbF(0.5, 0.5, 0.5));
}

TEST_F(ImagesTest, NamesThatAreNotPlainFileNamesGiveNoImage) {
    EXPECT_TRUE(UIUtility::image("").isNull());
    // The path leads out of the image folder, so it must give no image whatever lies there.
    EXPECT_TRUE(UIUtility::image("../peloria_en.qm").isNull());
    EXPECT_TRUE(UIUtility::image("NO_SUCH_IMAGE").isNull());
    // The counterpart of the refusals above: a plain name that already carries its extension is
    // accepted.
    EXPECT_FALSE(UIUtility::image("triangle.png").isNull());
}

} // namespace Images_test
