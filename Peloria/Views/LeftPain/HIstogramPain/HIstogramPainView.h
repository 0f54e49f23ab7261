// The histogram pane: analyses the active image on the process-wide calculation executor, shows
// its curves through a HistogramView and, while the pointer moves over the preview, the values of
// the pixel under it. Plain logic; HIstogramPainViewWidget shows it.
#pragma once

#include <QImage>
#include <QSize>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "HistogramView.h"
#include "PLRCtrlHistogram.h"
#include "PreferenceController.h"

class Dispatcher;
class HistogramPainViewDelegate;
class PLRImageInfo;

// A decoded image in a layout the analyser reads: 24-bit RGB (layout 1) for 8-bit samples, packed
// 48-bit RGB (layout 9) for 16-bit ones; grey is spread to R = G = B.
struct HistogramBitmap {
    QImage image;              // holds the 24-bit pixels
    std::vector<uint8_t> deep; // holds the 48-bit pixels
    const uint8_t* data = nullptr;
    uint64_t width = 0;
    uint64_t height = 0;
    uint64_t bytesPerRow = 0;
    uint32_t bitsPerPixel = 0;
    uint32_t layout = 0;
    // The size of the image the cursor's points are in: larger when the bitmap was decoded smaller.
    uint64_t imageWidth = 0;
    uint64_t imageHeight = 0;
};

// Null for a null image.
std::shared_ptr<HistogramBitmap> MakeHistogramBitmap(const QImage& image);

// What the pane works with; the defaults are the application's.
struct HistogramPainServices {
    // Main-thread posts; by default a Qt dispatcher of the pane's own.
    Dispatcher* dispatcher = nullptr;
    // Runs analyses one after another; by default the process-wide calculation executor.
    std::function<void(std::function<void()>)> calculate;
};

class HIstogramPainView {
public:
    using Services = HistogramPainServices;

    // What the value labels show.
    struct Labels {
        std::string captions[4];
        std::string values[4];
        bool hidden = true;
    };

    explicit HIstogramPainView(Services services = {});
    ~HIstogramPainView();
    HIstogramPainView(const HIstogramPainView&) = delete;
    HIstogramPainView& operator=(const HIstogramPainView&) = delete;

    void setDelegate(HistogramPainViewDelegate* delegate) { m_delegate = delegate; }
    // Called on the main thread after the labels changed.
    void setLabelsChanged(std::function<void()> changed);

    // Main thread; re-posts itself there when called elsewhere.
    void initializeProperty();
    // Main thread. Null cancels a running analysis and clears the histogram. A picture already
    // decoded from the image is analysed in place of its bytes; it may be decoded smaller than the
    // image's wholeSize (upright), in whose pixels the cursor's points come. Without one the bytes
    // are decoded to fit a screen's box, a HEIF's inner JPEG turned upright at the size decoded.
    void setHistogramImageInfo(PLRImageInfo* imageInfo, const QImage& picture = QImage(),
                               QSize wholeSize = {});
    void startAnalyzeData(std::shared_ptr<const std::vector<uint8_t>> data);
    // Any thread. A point in the image's pixels, origin bottom left; negative: off the image.
    void setCursorPosition(double x, double y);

    HistogramView& histogramView();
    const Labels& labels() const;
    bool isAnalyzingHistogramData() const;

    struct State;
    struct Request;

private:
    void InitializeOnMain();
    void startAnalyzeData(Request request);

    std::shared_ptr<State> m_state;
    HistogramPainViewDelegate* m_delegate = nullptr;
};
