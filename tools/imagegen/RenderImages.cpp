// Renders the application's images from our SVG templates into PNG files, as listed in a
// manifest, and computes the two colour maps.
//   RenderImages <images.list> <template folder> <output folder>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTextStream>

#include <cstdio>
#include <functional>

#include "ColorMaps.h"

namespace {

// Takes the colour at pixel centres, so the map is symmetric and never quite reaches the ends of
// the range: with width 4, u is -0.75, -0.25, 0.25 and 0.75.
QImage ColorMap(int width, int height, const std::function<QColor(double, double)>& color) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const double v = 1.0 - 2.0 * (y + 0.5) / height; // image rows run top to bottom
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, color(2.0 * (x + 0.5) / width - 1.0, v));
    }
    return image;
}

// Fills in a template and rasterises it. On failure the result is a null image and *error holds
// the reason; main tests only for the null image.
QImage RenderSvg(const QString& path, const QHash<QString, QString>& fields, int width, int height,
                 QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = "cannot read " + path;
        return {};
    }
    QString svg = QString::fromUtf8(file.readAll());
    // Values are pasted into the markup as they stand, so BG=#fff turns {BG} into #fff. A field
    // that the template does not use is ignored.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        svg.replace("{" + it.key() + "}", it.value());
    // A placeholder that is still present means the manifest line lacks a field. Only capitals and
    // digits count, so a style rule such as {fill:red} does not match.
    const QRegularExpressionMatch left = QRegularExpression(R"(\{[A-Z0-9]+\})").match(svg);
    if (left.hasMatch()) {
        *error = path + ": no value for " + left.captured();
        return {};
    }
    QSvgRenderer renderer(svg.toUtf8());
    if (!renderer.isValid()) {
        *error = path + ": not a valid SVG";
        return {};
    }
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so it must be cleared before the drawing is blended
    // over it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    return image;
}

} // namespace

int main(int argc, char** argv) {
    // Qt chooses its platform plugin while QGuiApplication is constructed, so this has to come
    // first. Offscreen needs no display, and a value already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Counted after QGuiApplication, which removes the options it recognises from argc and argv.
    if (argc != 4) {
        std::fprintf(stderr, "usage: RenderImages <images.list> <template folder> <output folder>\n");
        return 2;
    }
    const QDir templates(QString::fromLocal8Bit(argv[2]));
    const QDir output(QString::fromLocal8Bit(argv[3]));
    if (!QDir().mkpath(output.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[3]);
        return 1;
    }
    QFile manifest(QString::fromLocal8Bit(argv[1]));
    if (!manifest.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    QTextStream in(&manifest);
    in.setEncoding(QStringConverter::Utf8);
    int lineNumber = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        ++lineNumber;
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QStringList parts = line.split(' ', Qt::SkipEmptyParts);
        bool widthOk = false, heightOk = false;
        // With fewer than four parts the flags stay false, so a short line ends in the same
        // message as a bad number.
        const int width = parts.size() >= 4 ? parts[2].toInt(&widthOk) : 0;
        const int height = parts.size() >= 4 ? parts[3].toInt(&heightOk) : 0;
        if (!widthOk || !heightOk || width <= 0 || height <= 0 || width > 4096 || height > 4096) {
            std::fprintf(stderr, "%s:%d: expected <name> <template> <width> <height> [KEY=value...]\n",
                         argv[1], lineNumber);
            return 1;
        }
        QHash<QString, QString> fields;
        for (qsizetype i = 4; i < parts.size(); ++i) {
            const qsizetype equals = parts[i].indexOf('=');
            // Rejects a missing equals sign (-1) and an empty key (0), while KEY= passes with an
            // empty value. Only the first sign splits: A=b=c gives A the value b=c.
            if (equals <= 0) {
                std::fprintf(stderr, "%s:%d: bad field %s\n", argv[1], lineNumber, qPrintable(parts[i]));
                return 1;
            }
            fields.insert(parts[i].left(equals), parts[i].mid(equals + 1));
        }
        QImage image;
        QString error;
        if (parts[1] == "@WBmap")
            image = ColorMap(width, height, colormaps::WhiteBalanceShift);
        else if (parts[1] == "@MONOCOLOR")
            image = ColorMap(width, height, colormaps::MonochromeTone);
        else
            image = RenderSvg(templates.filePath(parts[1]), fields, width, height, &error);
        // The first failure ends the run; images written for earlier lines stay in the output
        // folder.
        if (image.isNull()) {
            std::fprintf(stderr, "%s:%d: %s\n", argv[1], lineNumber, qPrintable(error));
            return 1;
        }
        const QString target = output.filePath(parts[0] + ".png");
        if (!image.save(target, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(target));
            return 1;
        }
    }
    return 0;
}
