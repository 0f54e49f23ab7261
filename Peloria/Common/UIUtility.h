// Small jobs every part of the user interface shares: the fixed background colours, images from
// the resources, resizing and turning images, the display form of a folder path, cleaning file
// names, placing child windows, operating-system tests and running work on the main thread.
#pragma once

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

#include <functional>
#include <string>

class QAbstractScrollArea;
class QKeyEvent;
class QScreen;
class QWidget;

class UIUtility {
public:
    UIUtility() = delete;

    // Background colours; grey N is N/255 for red, green and blue, alpha 1.
    static void setBackGroundColor(QWidget* view, const QColor& color);
    static void setProcessingViewColor(QWidget* view);
    static void setActiveBorderColor(QWidget* view);
    static void setClearBackgroundColor(QWidget* view);
    static void setBlackBackgroundColor(QWidget* view);
    static void setGray10BackgroundColor(QWidget* view);
    static void setGray20BackgroundColor(QWidget* view);
    static void setGray30BackgroundColor(QWidget* view);
    static void setGray45BackgroundColor(QWidget* view);
    static void setGray80BackgroundColor(QWidget* view);
    static void setGray90BackgroundColor(QWidget* view);
    static void setGray95BackgroundColor(QWidget* view);
    static void setGray110BackgroundColor(QWidget* view);
    static void setGray120BackgroundColor(QWidget* view);
    static void setGray128BackgroundColor(QWidget* view);
    static void setGray160BackgroundColor(QWidget* view);
    static void setGray191BackgroundColor(QWidget* view);
    static void setGray210BackgroundColor(QWidget* view);
    // The sRGB grey of the level, in single precision as the views use it.
    static QColor grayColor(int level, float alpha = 1.0F);

    // The PNG of that name in the resources' image folder (".png" is added unless the name ends in
    // it); null when there is none or the name is not a plain file name.
    static QImage image(const std::string& name);
    // A new image of the size into which the source is drawn whole, scaled to fill it.
    static QImage resizeImage(const QImage& image, const QSize& size);
    // The image turned for display by its Exif orientation: 3 by 180 degrees, 6 by 270 and 8 by 90
    // (counter-clockwise); width and height swap for 6 and 8. Other values give a copy.
    static QImage rotateImage(const QImage& image, int exifRotation);

    // "yyyy/MM/dd HH:mm:ss.SSS".
    static QString getDateString(const QDateTime& date);
    // The start, finish and interval lines: to standard error, or to the trace log.
    static void showProcessingTime(const QDateTime& start, const QDateTime& end);
    static void outProcessingTime(const QDateTime& start, const QDateTime& end);

    // The display form of a folder path: its components joined by " > ".
    static std::string createDisplayPathString(const std::string& path);
    // The name with every character not allowed in file names (\ ¥ / : * ? " < > |) replaced; a
    // name made only of such characters, and the empty name, come back unchanged.
    static QString replaceInhibitCharacterForFileName(const QString& name, const QString& replaceString);

    // Moves the child to the centre of the parent, inside the visible area of the parent's screen.
    // Nothing happens when either is null.
    static void centerWindowFrame(QWidget* parent, QWidget* child);
    // A top-left position (Qt coordinates) that brings the window back onto the screen; the window
    // itself is not moved.
    static QPoint checkOverhangScreen(QWidget* window, QScreen* screen);
    // The bottom edge of the primary screen in Qt coordinates: the line y = 0 of the y-up system.
    static double primaryScreenBottom();
    // Home and End scroll the view to its top or bottom and choose no row, as in an outline; true
    // when the key was one of them.
    static bool scrollForHomeOrEnd(QAbstractScrollArea& view, const QKeyEvent& event);
    // An auto-repeat of Return, Enter or Space: a held key chooses once, with its first press.
    static bool isRepeatedChoosingKey(const QKeyEvent& event);

    // Operating-system version tests of the desktop the application was written for; on Linux
    // none of them applies.
    static bool isOSVer10_15_2();
    static bool isLessThanTargetOSVersion(double version);
    static bool isMacOS14AtLeast();

    // Whether the caller runs on the main thread; true before there is an application object.
    static bool isMainThread();
    // Runs the block at once on the main thread, otherwise on the main thread and waits for it.
    static void _dispatch_sync_main(const std::function<void()>& block);
    // Runs the block at once on the main thread; otherwise hands a copy of it to the main thread,
    // waiting for it when asked to.
    static void performBlockOnMainThread(const std::function<void()>& block, bool waitUntilDone);
    static void executeBlock(const std::function<void()>& block);
};
