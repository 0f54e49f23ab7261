// The folder path bar: the current folder's icon and display path. The icon can be dragged out of
// the application, carrying the folder's path as plain text.
#pragma once

#include <QLabel>
#include <QPoint>
#include <QWidget>

#include <string>

#include "SharedValue.h"

class QMimeData;

class ThumbnailSelectedPathImageView : public QLabel {
public:
    explicit ThumbnailSelectedPathImageView(QWidget* parent = nullptr);

    std::string folderPath() const { return m_folderPath.Get(); }
    void setFolderPath(const std::string& path) { m_folderPath.Set(path); }
    // The drag's content: the path as text, marked as the application's own drag so that no target
    // inside the application accepts it.
    static QMimeData* dragMimeData(const std::string& path);
    // The dragged icon's frame around the pointer, in the view's coordinates.
    static QRect dragFrame(const QPoint& point) { return QRect(point.x() - 12, point.y(), 12, 12); }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void dragOperation(const QPoint& point);

    SharedString m_folderPath;
};

class ThumbnailSelectedPathView : public QWidget {
public:
    explicit ThumbnailSelectedPathView(QWidget* parent = nullptr);

    // The configured current folder ("FolderPath"); empty before the preferences exist.
    static std::string ConfiguredFolder();

    std::string folderPath() const { return m_folderPath.Get(); }
    void setFolderPath(const std::string& path) { m_folderPath.Set(path); }
    // Shows the folder: its display path, its icon, and the folder for both views.
    void showFolder(const std::string& path);
    ThumbnailSelectedPathImageView* imgFolderIcon() const { return m_icon; }
    QLabel* txtSelectedPath() const { return m_text; }

private:
    SharedString m_folderPath;
    ThumbnailSelectedPathImageView* m_icon;
    QLabel* m_text;
};
