// Bitmap export for the histogram and path conversion for the pane's painting.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPainterPath>

#include <optional>

#include "PreviewShapes.h"

// The image as the pixel array of a bottom-up BMP: rows of 4-byte pixels (blue, green, red,
// alpha, premultiplied), bottom row first, packed. Null when no buffer can be made.
QByteArray bitmapData(const QImage& image);

// The path as a painter path, closed at its end unless its last element closed it; nothing for
// a path without elements.
std::optional<QPainterPath> quartzPath(const PreviewPath& path);
