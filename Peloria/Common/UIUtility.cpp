/*
 * Holds stateless helpers for the widgets, apart from one cache of decoded images guarded by a
 * mutex. The colour setters all end in setBackGroundColor. The placement helpers turn Qt
 * rectangles into y-up ones, let the WindowGeometry functions compute the origin and turn the
 * result back, using the same primary screen bottom both ways. The thread helpers all decide by
 * isMainThread whether a block runs on the spot or is handed to the application object's thread.
 */
#include "UIUtility.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QThread>
#include <QTransform>
#include <QWidget>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <unordered_map>

#include "DebugLog.h"
#include "DisplayPath.h"
#include "Platform/Platform.h"
#include "QtHandOff.h"
#include "WindowGeometry.h"

// Only the Window role of the widget's own palette changes; the other roles stay as they were.
// Without autoFillBackground a child widget would not paint that colour, as Qt leaves it off by
// default.
void UIUtility::setBackGroundColor(QWidget* view, const QColor& color) {
    if (view == nullptr)
        return;
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, color);
    view->setPalette(palette);
    view->setAutoFillBackground(true);
}

// The level is expected in 0 to 255, since fromRgbF takes fractions of one: 90 gives 90 / 255,
// about 0.353, for each channel.
QColor UIUtility::grayColor(int level, float alpha) {
    const float value = static_cast<float>(level) / 255.0F;
    return QColor::fromRgbF(value, value, value, alpha);
}

void UIUtility::setProcessingViewColor(QWidget* view) {
    setBackGroundColor(view, grayColor(90, 0.7F));
}
void UIUtility::setActiveBorderColor(QWidget* view) {
    setBackGroundColor(view, QColor::fromRgbF(31.0F / 255.0F, 235.0F / 255.0F, 204.0F / 255.0F, 1.0F));
}
// White at alpha 0 is fully transparent, so what lies behind the view shows through.
void UIUtility::setClearBackgroundColor(QWidget* view) {
    setBackGroundColor(view, QColor::fromRgbF(1.0F, 1.0F, 1.0F, 0.0F));
}
void UIUtility::setBlackBackgroundColor(QWidget* view) {
    setBackGroundColor(view, grayColor(0));
}
void UIUtility::setGray10BackgroundColor(QWidget* view) {
    setBackGroundColor(view, grayColor(10));
}
void UIUtility::setGray20BackgroundColor(QWidget* view) {
    setBackGroundColor(view, grayColor(20));
}
void UIUtility::setGray30BackgroundColor(QWidget* view) {
    setBackGroundColor(view, grayColor(30));
}
void UIUtility::setGray45BackgroundColor(QWidget* view) {
    setBackGroundColor(view, grayColor(45));
}
void UIUtility::setGray80BackgroundColor(QWidget* view) {
    setBackGroundColor(view, grayColor(80));
}
void UIUtility::setGray90BackgroundColor(QWidget* view) {
    setBackGroundColor(view, grayColor(90));
}
void UIUtility::setGray95BackgroundColor(QWidget* view) {
    setBackGroundColor(view, grayColor(95));
}
void UIUtility::setGray110BackgroundColor(QWidget* view) {
    setBackGroundColor(view, grayColor(110));
}
void UIUtility::setGray120BackgroundColor(QWidget* view) {
    setBackGroundColor(view, grayColor(120));
}
void UIUtility::setGray128BackgroundColor(QWidget* view) {
    setBackGroundColor(view, grayColor(128));
}
void UIUtility::setGray160BackgroundColor(QWidget* view) {
    setBackGroundColor(view, grayColor(160));
}
void UIUtility::setGray191BackgroundColor(QWidget* view) {
    setBackGroundColor(view, grayColor(191));
}
void UIUtility::setGray210BackgroundColor(QWidget* view) {
    setBackGroundColor(view, grayColor(210));
}

QImage UIUtility::image(const std::string& name) {
    // Only plain file names: a name never reaches outside the image folder.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return {};
    // "star" and "star.png" lead to the same path and so share one cache entry. The comparison is
    // case-sensitive: "star.PNG" becomes "star.PNG.png".
    const std::string suffix = ".png";
    const bool hasSuffix =
        name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    const std::filesystem::path path =
        std::filesystem::path(Platform::ResourcesFolder()) / "images" / (hasSuffix ? name : name + suffix);
    // Cells draw their icons and stars on every paint: each file is read and decoded once and the
    // decoded image shared. Only found images are kept, so a file added later is still seen.
    static std::mutex lock;
    // Keyed by the full path, and entries are never dropped, so a file replaced on disk while the
    // application runs keeps its old picture. The lock is held through loading as well, so two
    // threads asking for the same image decode it once.
    static std::unordered_map<std::string, QImage> loadedImages;
    std::lock_guard<std::mutex> guard(lock);
    const auto found = loadedImages.find(path.string());
    if (found != loadedImages.end())
        return found->second;
    QImage loaded;
    if (!loaded.load(QString::fromStdString(path.string()), "PNG"))
        return {};
    loadedImages.emplace(path.string(), loaded);
    // QImage shares its pixels until someone writes to them, so a caller that paints on the result
    // gets its own copy and leaves the cached one alone.
    return loaded;
}

// The proportions are not kept: a 400 by 300 image asked for at 100 by 100 comes out squeezed. A
// null image or a size with no area gives a null image.
QImage UIUtility::resizeImage(const QImage& image, const QSize& size) {
    if (image.isNull() || size.isEmpty())
        return {};
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage UIUtility::rotateImage(const QImage& image, int exifRotation) {
    // QTransform turns clockwise on screen: 270 degrees counter-clockwise is 90 clockwise.
    switch (exifRotation) {
    case 3:
        return image.transformed(QTransform().rotate(180));
    // A 400 by 300 image comes back as 300 by 400.
    case 6:
        return image.transformed(QTransform().rotate(90));
    case 8:
        return image.transformed(QTransform().rotate(270));
    default:
        // copy() duplicates the pixels, so this result shares no data with the source either.
        return image.copy();
    }
}

// An invalid date gives an empty string.
QString UIUtility::getDateString(const QDateTime& date) {
    return date.toString("yyyy/MM/dd HH:mm:ss.zzz");
}

namespace {

struct ProcessingTimeLines {
    std::string start;
    std::string finish;
    std::string interval;
};

// Builds the text once for both outputs. The interval is in seconds and signed: 1500 ms gives
// 1.5000, and an end before the start gives a negative number. The local buffer is copied into a
// std::string on return.
ProcessingTimeLines MakeProcessingTimeLines(const QDateTime& start, const QDateTime& end) {
    char interval[64];
    std::snprintf(interval, sizeof interval, "---- Interval Time = %.4f",
                  static_cast<double>(start.msecsTo(end)) / 1000.0);
    return {"---- Processing Start  Time = " + UIUtility::getDateString(start).toStdString(),
            "---- Processing Finish Time = " + UIUtility::getDateString(end).toStdString(), interval};
}

} // namespace

void UIUtility::showProcessingTime(const QDateTime& start, const QDateTime& end) {
    const ProcessingTimeLines lines = MakeProcessingTimeLines(start, end);
    std::fprintf(stderr, "%s\n%s\n%s\n", lines.start.c_str(), lines.finish.c_str(), lines.interval.c_str());
}

void UIUtility::outProcessingTime(const QDateTime& start, const QDateTime& end) {
    const ProcessingTimeLines lines = MakeProcessingTimeLines(start, end);
    PLR_TRACE_LOG("%s", lines.start.c_str());
    PLR_TRACE_LOG("%s", lines.finish.c_str());
    PLR_TRACE_LOG("%s", lines.interval.c_str());
}

// The result can be empty, which showAlertFoloderLoding allows for by showing the plain path
// instead.
std::string UIUtility::createDisplayPathString(const std::string& path) {
    return JoinDisplayComponents(DisplayPathComponents(path, GioDisplayComponents));
}

QString UIUtility::replaceInhibitCharacterForFileName(const QString& name, const QString& replaceString) {
    static const QString inhibited = QStringLiteral("\\\u00A5/:*?\"<>|");
    QString result;
    bool anyAllowed = false;
    for (const QChar c : name) {
        if (inhibited.contains(c)) {
            result += replaceString;
        } else {
            result += c;
            anyAllowed = true;
        }
    }
    return anyAllowed ? result : name;
}

namespace {

// frameGeometry includes the title bar and borders, so placement counts the whole window and not
// just its contents.
ScreenRect FrameYUp(const QWidget* window, double primaryBottom) {
    const QRect frame = window->frameGeometry();
    return ToYUp(frame.x(), frame.y(), frame.width(), frame.height(), primaryBottom);
}

ScreenRect RectYUp(const QRect& rect, double primaryBottom) {
    return ToYUp(rect.x(), rect.y(), rect.width(), rect.height(), primaryBottom);
}

} // namespace

// Adds y and height because QRect::bottom() is one less than the true edge: a screen at 0 with
// height 1080 gives 1080, not 1079. Without a screen the line is 0.
double UIUtility::primaryScreenBottom() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary != nullptr ? primary->geometry().y() + primary->geometry().height() : 0.0;
}

// False leaves the key to the caller. The bar's own minimum and maximum are used, as a range need
// not start at 0.
bool UIUtility::scrollForHomeOrEnd(QAbstractScrollArea& view, const QKeyEvent& event) {
    if (event.key() != Qt::Key_Home && event.key() != Qt::Key_End)
        return false;
    QScrollBar& bar = *view.verticalScrollBar();
    bar.setValue(event.key() == Qt::Key_Home ? bar.minimum() : bar.maximum());
    return true;
}

bool UIUtility::isRepeatedChoosingKey(const QKeyEvent& event) {
    const int key = event.key();
    return event.isAutoRepeat() && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space);
}

// move() places the outer frame, which matches the frame sizes used here. With a bottom of 1080, a
// child 200 high placed at y-up 440 has its top at 640 and so moves to Qt y 440.
void UIUtility::centerWindowFrame(QWidget* parent, QWidget* child) {
    if (parent == nullptr || child == nullptr)
        return;
    const double bottom = primaryScreenBottom();
    const QScreen* screen = parent->screen();
    const ScreenRect visible =
        screen != nullptr ? RectYUp(screen->availableGeometry(), bottom) : ScreenRect{};
    const ScreenRect childFrame = FrameYUp(child, bottom);
    const ScreenPoint origin = CenterWindowOrigin(FrameYUp(parent, bottom), childFrame, visible);
    const ScreenRect placed{origin.x, origin.y, childFrame.width, childFrame.height};
    child->move(qRound(placed.x), qRound(ToYDownTop(placed, bottom)));
}

QPoint UIUtility::checkOverhangScreen(QWidget* window, QScreen* screen) {
    const double bottom = primaryScreenBottom();
    const ScreenRect frame = window != nullptr ? FrameYUp(window, bottom) : ScreenRect{};
    const ScreenRect screenFrame = screen != nullptr ? RectYUp(screen->geometry(), bottom) : ScreenRect{};
    const ScreenRect visible =
        screen != nullptr ? RectYUp(screen->availableGeometry(), bottom) : ScreenRect{};
    const ScreenPoint origin = OverhangOrigin(frame, screenFrame, visible);
    const ScreenRect placed{origin.x, origin.y, frame.width, frame.height};
    return QPoint(qRound(placed.x), qRound(ToYDownTop(placed, bottom)));
}

// Always false, so the warning in AppDelegate::checkOSVeriosnForCatalina is not shown.
bool UIUtility::isOSVer10_15_2() {
    PLR_TRACE_LOG("OS Version [%s]", "");
    return false;
}

bool UIUtility::isLessThanTargetOSVersion(double) {
    return false;
}

bool UIUtility::isMacOS14AtLeast() {
    return false;
}

// The application object belongs to the thread that created it, and that thread counts as the main
// one. Since a missing application gives true, the helpers below run the block directly then
// instead of handing it to a null object.
bool UIUtility::isMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

// A caller already on the main thread runs the block directly and so never waits for its own event
// loop.
void UIUtility::_dispatch_sync_main(const std::function<void()>& block) {
    if (!block)
        return;
    if (isMainThread()) {
        block();
        return;
    }
    InvokeBlocking(QCoreApplication::instance(), [&block] { block(); });
}

void UIUtility::performBlockOnMainThread(const std::function<void()>& block, bool waitUntilDone) {
    if (isMainThread()) {
        executeBlock(block);
        return;
    }
    if (waitUntilDone) {
        // A reference is enough here, because the caller stays in this call until the block has
        // run.
        InvokeBlocking(QCoreApplication::instance(), [&block] { executeBlock(block); });
    } else {
        // The caller may have returned and destroyed its function before this runs, so the lambda
        // owns a copy.
        InvokeQueued(QCoreApplication::instance(), [copy = block] { executeBlock(copy); });
    }
}

// Calling an empty std::function throws, so an empty block is skipped.
void UIUtility::executeBlock(const std::function<void()>& block) {
    if (block)
        block();
}
