#include "HIstogramPainView.h"

#include <cmath>
#include <cstring>
#include <optional>

#include "Common/Localizer.h"
#include "Common/UIUtility.h"
#include "DebugLog.h"
#include "Dispatcher.h"
#include "PLRImageInfo.h"
#include "SerialExecutor.h"
#include "Views/PreviewPain/PreviewPicture.h"
#include "Views/LeftPain/HistogramPainViewDelegate.h"

namespace {

// One calculation executor for the whole process ("<application id>.calc"), never released.
SerialExecutor& CalculationExecutor() {
    static SerialExecutor* executor = new SerialExecutor(SerialExecutor::Priority::Background);
    return *executor;
}

// The analysis counts shares of pixels and the cursor reads one: a picture larger than a screen
// shows is decoded to fit this box.
constexpr int kAnalysedSide = 2048;

bool IsDeep(QImage::Format format) {
    return format == QImage::Format_Grayscale16 || format == QImage::Format_RGBX64 ||
           format == QImage::Format_RGBA64 || format == QImage::Format_RGBA64_Premultiplied;
}

} // namespace

std::shared_ptr<HistogramBitmap> MakeHistogramBitmap(const QImage& source) {
    if (source.isNull())
        return nullptr;
    auto bitmap = std::make_shared<HistogramBitmap>();
    bitmap->width = static_cast<uint64_t>(source.width());
    bitmap->height = static_cast<uint64_t>(source.height());
    bitmap->imageWidth = bitmap->width;
    bitmap->imageHeight = bitmap->height;
    if (!IsDeep(source.format())) {
        bitmap->image = source.convertToFormat(QImage::Format_RGB888);
        if (bitmap->image.isNull())
            return nullptr;
        bitmap->data = bitmap->image.constBits();
        bitmap->bytesPerRow = static_cast<uint64_t>(bitmap->image.bytesPerLine());
        bitmap->bitsPerPixel = 24;
        bitmap->layout = HISTOGRAM_LAYOUT_RGB;
        return bitmap;
    }
    const bool grey = source.format() == QImage::Format_Grayscale16;
    const QImage rgb = grey ? source : source.convertToFormat(QImage::Format_RGBX64);
    bitmap->bytesPerRow = bitmap->width * 6;
    bitmap->deep.resize(bitmap->bytesPerRow * bitmap->height);
    for (uint64_t y = 0; y < bitmap->height; ++y) {
        const auto* in = reinterpret_cast<const uint16_t*>(rgb.constScanLine(static_cast<int>(y)));
        auto* out = reinterpret_cast<uint16_t*>(bitmap->deep.data() + y * bitmap->bytesPerRow);
        for (uint64_t x = 0; x < bitmap->width; ++x) {
            if (grey) {
                out[x * 3] = out[x * 3 + 1] = out[x * 3 + 2] = in[x];
            } else {
                out[x * 3] = in[x * 4];
                out[x * 3 + 1] = in[x * 4 + 1];
                out[x * 3 + 2] = in[x * 4 + 2];
            }
        }
    }
    bitmap->data = bitmap->deep.data();
    bitmap->bitsPerPixel = 48;
    bitmap->layout = HISTOGRAM_LAYOUT_RGB48;
    return bitmap;
}

struct HIstogramPainView::Request {
    uint64_t id = 0; // the pane's request count when it was made
    std::shared_ptr<const std::vector<uint8_t>> data;
    QImage picture;               // when not null, analysed in place of data
    QSize wholeSize;              // the size picture was decoded from; invalid: its own
    // The image's kind and orientation: a HEIF's JPEG is turned upright as decoded.
    uint32_t kind = 0;
    uint32_t orientation = 0;
};

struct HIstogramPainView::State : std::enable_shared_from_this<State> {
    Services services;
    HIstogramPainView* owner = nullptr; // null once the pane is gone; read on the main thread
    std::unique_ptr<Dispatcher> ownDispatcher;
    HistogramView view;
    Labels labels;
    std::function<void()> labelsChanged;
    PreferenceController preferences; // the pane's own copy, never saved

    std::atomic<bool> isAnalyzing{false};
    // Counts images and clears. An analysis is cancelled once a later one exists: a flag set and
    // cleared by both sides could be cleared by the next analysis, or hit it instead of the old one.
    std::atomic<uint64_t> latestRequest{0};
    // Set as the pane goes: a decode under way gives up.
    std::atomic<bool> ended{false};
    // Analyses and pixel reads take this lock; the cursor read-out only tries it.
    std::mutex analysisLock;
    PLRCtrlHistogram ctrlHistogram;
    std::shared_ptr<const HistogramBitmap> bitmap;
    uint64_t bitmapRequest = 0;
    // The values last shown, for a read-out that finds the analyser busy.
    std::mutex shownLock;
    std::array<uint64_t, 5> shownValues{};

    // The dispatcher belongs to the window, which may go while an analysis still runs: once the
    // pane is gone nothing is posted through it any more.
    std::mutex postLock;
    bool paneGone = false;
    // Counts the posts, so that a waiting read-out knows whether anything was posted after it.
    uint64_t posts = 0;
    // The cursor read-out waiting for the main thread (none: hide the values). Read-outs come
    // faster than the main thread may take them; a newer one replaces the waiting one instead of
    // piling up in the main queue, as long as nothing else was posted after it.
    std::mutex readOutLock; // taken after postLock, never before it
    std::optional<std::array<uint64_t, 5>> waitingReadOut;
    bool readOutWaiting = false;
    uint64_t readOutPost = 0;

    void PostToMain(std::function<void(State&)> job) {
        std::lock_guard<std::mutex> guard(postLock);
        PostLocked(std::move(job));
    }
    void PostLocked(std::function<void(State&)> job) {
        if (paneGone)
            return;
        std::weak_ptr<State> weak = weak_from_this();
        ++posts;
        services.dispatcher->PostToMain([weak, job = std::move(job)] {
            if (auto state = weak.lock())
                job(*state);
        });
    }
    void PostReadOut(const std::optional<std::array<uint64_t, 5>>& values) {
        std::lock_guard<std::mutex> guard(postLock);
        {
            std::lock_guard<std::mutex> readOut(readOutLock);
            waitingReadOut = values;
            if (readOutWaiting && readOutPost == posts)
                return;
            readOutWaiting = true;
        }
        // The job takes only the read-out lock: a dispatcher may run it at once, inside this call.
        PostLocked([](State& s) {
            std::optional<std::array<uint64_t, 5>> shown;
            {
                std::lock_guard<std::mutex> taken(s.readOutLock);
                shown = s.waitingReadOut;
                s.readOutWaiting = false;
            }
            s.ShowReadOut(shown);
        });
        readOutPost = posts;
    }
    void ShowReadOut(const std::optional<std::array<uint64_t, 5>>& values) {
        if (!values) {
            view.setHistogramIndexVal(nullptr);
            labels.hidden = true;
            ChangedLabels();
            return;
        }
        labels.hidden = false;
        for (int i = 0; i < 4; ++i)
            labels.values[i] = std::to_string((*values)[i]);
        ChangedLabels();
        view.setHistogramIndexVal(values->data());
    }
    void ChangedLabels() {
        if (labelsChanged)
            labelsChanged();
    }
    void PostClear() {
        PostToMain([](State& s) { s.view.setHistogramData(nullptr, 0, 0); });
    }
    void DropBitmap() {
        std::lock_guard<std::mutex> guard(analysisLock);
        bitmap.reset();
    }
    void StopCancelled() {
        DropBitmap();
        isAnalyzing = false;
        PostClear();
    }
    void Analyze(const Request& request);
};

void HIstogramPainView::State::Analyze(const Request& request) {
    const auto isCancel = [&] { return latestRequest.load() != request.id; };
    DropBitmap();
    isAnalyzing = true;
    if (isCancel())
        return StopCancelled();
    const std::shared_ptr<const std::vector<uint8_t>>& data = request.data;
    QSize wholeSize = request.wholeSize;
    const QImage decoded = !request.picture.isNull() ? request.picture
                           : data
                               ? DecodeUpright(data->data(), data->size(), request.kind, request.orientation,
                                               QSize(kAnalysedSide, kAnalysedSide), &ended, &wholeSize)
                               : QImage();
    std::shared_ptr<HistogramBitmap> decodedBitmap = MakeHistogramBitmap(decoded);
    if (!decodedBitmap) {
        isAnalyzing = false;
        PostClear();
        return;
    }
    if (wholeSize.isValid()) {
        decodedBitmap->imageWidth = static_cast<uint64_t>(wholeSize.width());
        decodedBitmap->imageHeight = static_cast<uint64_t>(wholeSize.height());
    }
    if (isCancel())
        return StopCancelled();
    const HistogramBitmap& bm = *decodedBitmap;
    auto bins = std::make_shared<std::array<uint64_t, 5 * 256>>();
    {
        std::lock_guard<std::mutex> guard(analysisLock);
        ctrlHistogram.AnalyzeHistogram(bm.data, nullptr, bm.width, bm.height, bm.bytesPerRow, bm.layout);
        std::memcpy(bins->data(), ctrlHistogram.m_bins, sizeof(ctrlHistogram.m_bins));
        bitmap = decodedBitmap;
        bitmapRequest = request.id;
    }
    if (isCancel())
        return StopCancelled();
    const double width = static_cast<double>(bm.width);
    const double height = static_cast<double>(bm.height);
    PostToMain([bins, width, height](State& s) { s.view.setHistogramData(bins->data(), width, height); });
    isAnalyzing = false;
    if (isCancel()) {
        DropBitmap();
        PostClear();
    }
}

HIstogramPainView::HIstogramPainView(Services services) : m_state(std::make_shared<State>()) {
    State& s = *m_state;
    s.owner = this;
    s.services = std::move(services);
    if (s.services.dispatcher == nullptr) {
        s.ownDispatcher = std::make_unique<QtDispatcher>(1);
        s.services.dispatcher = s.ownDispatcher.get();
    }
    if (!s.services.calculate)
        s.services.calculate = [](std::function<void()> job) {
            CalculationExecutor().Submit(std::move(job));
        };
    s.view.setRedisplay([] {});
}

HIstogramPainView::~HIstogramPainView() {
    // Jobs still queued keep the state alive; nothing of theirs reaches the widgets any more.
    m_state->owner = nullptr;
    m_state->labelsChanged = nullptr;
    m_state->view.setRedisplay(nullptr);
    ++m_state->latestRequest;
    m_state->ended.store(true);
    std::lock_guard<std::mutex> guard(m_state->postLock);
    m_state->paneGone = true;
}

void HIstogramPainView::setLabelsChanged(std::function<void()> changed) {
    m_state->labelsChanged = std::move(changed);
}

HistogramView& HIstogramPainView::histogramView() {
    return m_state->view;
}

const HIstogramPainView::Labels& HIstogramPainView::labels() const {
    return m_state->labels;
}

bool HIstogramPainView::isAnalyzingHistogramData() const {
    return m_state->isAnalyzing;
}

void HIstogramPainView::initializeProperty() {
    std::weak_ptr<State> weak = m_state;
    UIUtility::performBlockOnMainThread(
        [weak] {
            if (auto state = weak.lock(); state && state->owner != nullptr)
                state->owner->InitializeOnMain();
        },
        false);
}

void HIstogramPainView::InitializeOnMain() {
    State& s = *m_state;
    s.preferences.loadConfig();
    const int mode = s.preferences.m_preferenceConfig->HistogramViewMode;
    s.view.setHistogramDispMode(mode);
    s.labels.captions[0] =
        LocaleStringUtil::getResourceStr(mode != 0 ? "HISTOGRAM_LEVEL" : "HISTOGRAM_LUMINANCE");
    s.labels.captions[1] = LocaleStringUtil::getResourceStr("HISTOGRAM_RED");
    s.labels.captions[2] = LocaleStringUtil::getResourceStr("HISTOGRAM_GREEN");
    s.labels.captions[3] = LocaleStringUtil::getResourceStr("HISTOGRAM_BLUE");
    s.labels.hidden = true;
    s.ChangedLabels();
    if (m_delegate != nullptr)
        m_delegate->delegateHistogramPainViewSetHistogramImageInfo();
}

void HIstogramPainView::setHistogramImageInfo(PLRImageInfo* imageInfo, const QImage& picture,
                                              QSize wholeSize) {
    PLR_TRACE();
    State& s = *m_state;
    if (imageInfo == nullptr) {
        ++s.latestRequest;
        s.PostClear();
        return;
    }
    Request request;
    // The preview's picture, upright, of every kind: the bytes are decoded only without it.
    if (!picture.isNull()) {
        request.picture = picture;
        request.wholeSize = wholeSize;
        startAnalyzeData(request);
        return;
    }
    imageInfo->AddRef();
    const uint8_t* bytes = imageInfo->GetImageBuffer();
    request.data = std::make_shared<std::vector<uint8_t>>(
        bytes, bytes == nullptr ? bytes : bytes + imageInfo->GetImageBufferSize());
    request.kind = imageInfo->m_imageKind;
    request.orientation = imageInfo->m_orientation;
    imageInfo->Release();
    startAnalyzeData(request);
}

void HIstogramPainView::startAnalyzeData(std::shared_ptr<const std::vector<uint8_t>> data) {
    Request request;
    request.data = std::move(data);
    startAnalyzeData(request);
}

void HIstogramPainView::startAnalyzeData(Request request) {
    request.id = ++m_state->latestRequest;
    auto state = m_state;
    m_state->services.calculate([state, request] { state->Analyze(request); });
}

void HIstogramPainView::setCursorPosition(double x, double y) {
    State& s = *m_state;
    if (!(x >= 0) || !(y >= 0)) {
        s.PostReadOut(std::nullopt);
        return;
    }
    std::array<uint64_t, 5> values{};
    std::unique_lock<std::mutex> lock(s.analysisLock, std::try_to_lock);
    if (lock.owns_lock() && s.bitmap && !s.isAnalyzing) {
        if (s.bitmapRequest != s.latestRequest.load())
            return;
        const std::shared_ptr<const HistogramBitmap> bm = s.bitmap;
        // Rows count from the top of the bitmap; a point outside leaves the previous values. The
        // point is in the image's pixels, which the bitmap may hold fewer of.
        const double across = bm->imageWidth != 0 ? double(bm->width) / double(bm->imageWidth) : 1.0;
        const double down = bm->imageHeight != 0 ? double(bm->height) / double(bm->imageHeight) : 1.0;
        const double column = std::trunc(x * across);
        const double row = std::trunc(static_cast<double>(bm->height) - y * down);
        if (column < static_cast<double>(bm->width) && row >= 0 && row < static_cast<double>(bm->height))
            s.ctrlHistogram.GetPixelValue(bm->data, bm->width, bm->height, bm->bytesPerRow,
                                          static_cast<uint64_t>(column), static_cast<uint64_t>(row),
                                          bm->layout);
        std::memcpy(values.data(), s.ctrlHistogram.m_indexValue, sizeof(values));
        lock.unlock();
        std::lock_guard<std::mutex> guard(s.shownLock);
        s.shownValues = values;
    } else {
        if (lock.owns_lock())
            lock.unlock();
        std::lock_guard<std::mutex> guard(s.shownLock);
        values = s.shownValues;
    }
    s.PostReadOut(values);
}
