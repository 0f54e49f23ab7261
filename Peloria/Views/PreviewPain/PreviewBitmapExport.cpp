/*
 * Converts preview data for its consumers: an image into packed pixel rows, and a preview path
 * into a Qt painter path. The two functions share no state and signal empty input through an empty
 * result.
 */
#include "PreviewBitmapExport.h"

#include <QPainter>

#include <limits>

QByteArray bitmapData(const QImage& image) {
    if (image.isNull())
        return {};
    const qsizetype width = image.width();
    const qsizetype height = image.height();
    const qsizetype rowBytes = 4 * width;
    // Dividing tests the total size without overflowing; height is at least 1, as a null image has
    // already returned.
    if (rowBytes > std::numeric_limits<qsizetype>::max() / height)
        return {};
    // Little-endian ARGB32 lays each pixel out as blue, green, red, alpha.
    QImage canvas(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return {};
    // The image is blended over the canvas, whose memory starts uninitialised.
    canvas.fill(Qt::transparent);
    {
        // The scope ends the painter before the canvas rows are read.
        QPainter painter(&canvas);
        painter.drawImage(QPoint(0, 0), image);
    }
    QByteArray pixels(rowBytes * height, Qt::Uninitialized);
    if (pixels.size() != rowBytes * height)
        return {};
    for (qsizetype row = 0; row < height; ++row) {
        // With height 3 the output rows come from canvas rows 2, 1 and 0.
        const uchar* source = canvas.constScanLine(static_cast<int>(height - 1 - row));
        std::copy(source, source + rowBytes, pixels.data() + row * rowBytes);
    }
    return pixels;
}

std::optional<QPainterPath> quartzPath(const PreviewPath& path) {
    if (path.isEmpty())
        return std::nullopt;
    auto toQt = [](QuadPoint p) { return QPointF(p.real(), p.imag()); };
    QPainterPath result;
    // A move leaves the flag alone, so a path of moves only gets no closing segment.
    bool closed = true;
    for (const PreviewPath::Element& element : path.elements()) {
        switch (element.kind) {
        case PreviewPath::ElementKind::Move:
            result.moveTo(toQt(element.points[0]));
            break;
        case PreviewPath::ElementKind::Line:
            result.lineTo(toQt(element.points[0]));
            closed = false;
            break;
        case PreviewPath::ElementKind::Curve:
            result.cubicTo(toQt(element.points[0]), toQt(element.points[1]), toQt(element.points[2]));
            closed = false;
            break;
        case PreviewPath::ElementKind::Close:
            result.closeSubpath();
            closed = true;
            break;
        }
    }
    if (!closed)
        result.closeSubpath();
    return result;
}
