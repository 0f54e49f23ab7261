#include "ThumbnailImageView.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Common/ImageDecoder.h"
#include "Common/UIUtility.h"
#include "Dispatcher.h"
#include "ExifTagReader.h"
#include "FileController.h"
#include "ImageUtility.h"
#include "PLRImageInfo.h"

namespace {

constexpr uint16_t kThumbnailTag = 50426;
constexpr auto kRetryDelay = std::chrono::milliseconds(1000);

std::mutex g_loadServicesLock;
ThumbnailLoadServices g_loadServices;
// Reads under way with a copy of the services: their registry and dispatcher must outlive them.
int g_readsUsingServices = 0;
std::condition_variable g_readEnded;

ThumbnailLoadServices LoadServices() {
    std::lock_guard<std::mutex> lock(g_loadServicesLock);
    return g_loadServices;
}

ThumbnailReader* ReaderOf(const ThumbnailLoadServices& services) {
    return services.reader ? services.reader() : ThumbnailReader::GetInstance();
}

// A reader thread's copy of the services, counted while the read runs.
class ReadServices {
public:
    ReadServices() {
        std::lock_guard<std::mutex> lock(g_loadServicesLock);
        services = g_loadServices;
        ++g_readsUsingServices;
    }
    ~ReadServices() {
        std::lock_guard<std::mutex> lock(g_loadServicesLock);
        --g_readsUsingServices;
        g_readEnded.notify_all();
    }
    ReadServices(const ReadServices&) = delete;
    ReadServices& operator=(const ReadServices&) = delete;

    ThumbnailLoadServices services;
};

// The file's size and time now; nothing when it cannot be read.
std::optional<FileStamp> StampOf(const std::string& path) {
    std::error_code error;
    const std::filesystem::path file(path);
    const uintmax_t size = std::filesystem::file_size(file, error);
    if (error)
        return std::nullopt;
    const auto modified = std::filesystem::last_write_time(file, error);
    if (error)
        return std::nullopt;
    return FileStamp{
        size, std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count()};
}

// The image at the size it has; a decoded one at the size it was stored at, whose shape the
// thumbnail keeps rather than that of the whole pixels it was decoded to.
ThumbnailImage Whole(const QImage& image, QSize stored = QSize()) {
    return ThumbnailImage{image, QSizeF(stored.isValid() ? stored : image.size())};
}

// Decodes no more than the long side needs, so no thumbnail decodes a full-size image.
QImage DecodeForThumbnail(const uint8_t* data, uint64_t size, bool applyOrientation, QSize& stored,
                          const std::atomic<bool>& stop) {
    const int bound = static_cast<int>(ThumbnailImageView::kLongSide);
    ImageDecoder::Options options;
    options.bounds = QSize(bound, bound);
    options.applyOrientation = applyOrientation;
    options.stop = &stop;
    return ImageDecoder::Decode(data, size, options, &stored);
}

ThumbnailImage Scaled(const ThumbnailImage& image) {
    if (image.isNull())
        return {};
    const QSizeF target = ThumbnailImageView::ThumbnailSize(image.size);
    const QSize pixels = target.toSize().expandedTo(QSize(1, 1));
    QImage scaled = pixels == image.image.size() ? image.image : UIUtility::resizeImage(image.image, pixels);
    if (scaled.isNull())
        return {};
    return ThumbnailImage{scaled, target};
}

// The image at 30 % opacity over transparency: every premultiplied channel scaled. Not painted:
// a painter takes the application's font lock, which a reader at background priority may then
// hold, waiting for a core, while the main thread waits for it to paint.
ThumbnailImage Dimmed(const ThumbnailImage& image) {
    QImage out = image.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int opacity = qRound(ThumbnailImageView::kDimmedOpacity * 255);
    const auto rowBytes = static_cast<size_t>(out.width()) * 4;
    for (int y = 0; y < out.height(); ++y) {
        uchar* bytes = out.scanLine(y); // detaches: the cached image stays as it is
        for (size_t i = 0; i < rowBytes; ++i)
            bytes[i] = static_cast<uchar>((bytes[i] * opacity + 127) / 255);
    }
    return ThumbnailImage{out, image.size};
}

struct FileInfoRef {
    explicit FileInfoRef(PLRFileInfo* info) : info(info) {}
    ~FileInfoRef() {
        if (info != nullptr)
            info->Release();
    }
    FileInfoRef(const FileInfoRef&) = delete;
    FileInfoRef& operator=(const FileInfoRef&) = delete;
    PLRFileInfo* info;
};

struct ImageRecord {
    ImageRecord() : record(new PLRImageInfo) {}
    ~ImageRecord() { record->Release(); }
    ImageRecord(const ImageRecord&) = delete;
    ImageRecord& operator=(const ImageRecord&) = delete;
    PLRImageInfo* record;
};

} // namespace

// The part of the view the reader threads reach: the file ID and the retry counter, and the view
// itself, which only the main thread touches.
class ThumbnailImageView::Requester final : public ThumbnailReaderDelegate,
                                            public std::enable_shared_from_this<Requester> {
public:
    explicit Requester(ThumbnailImageView* view) : m_view(view) {}

    std::string fileID() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_fileID;
    }
    void setFileID(const std::string& fileID) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_fileID = fileID;
    }

    ThumbnailImage readThumbnailImage(const std::string& fileID, const ThumbnailImage& cacheImage,
                                      const std::atomic<bool>& stop) override;

    // The view's size and pixel ratio, for scaling a thumbnail to what it is drawn at.
    void setViewSize(const QSizeF& size, double pixelRatio) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_viewSize = size;
        m_pixelRatio = pixelRatio;
    }

    std::atomic<int> m_retryCount{0};
    ThumbnailImageView* m_view; // main thread only; null once the view is gone

private:
    // The tag image of a JPEG or TIFF; false when the file has none usable.
    bool tagStep(const std::string& path, const ThumbnailImage& cached, ThumbnailImage& shown,
                 ThumbnailImage& kept, const std::atomic<bool>& stop);
    // complete: the file's bytes were read, whether or not they gave a picture. The bytes are held
    // within budget when there is one.
    bool loadStep(const std::string& path, PLRFileInfo* info, bool heif, const ThumbnailImage& cached,
                  ThumbnailImage& shown, ThumbnailImage& kept, bool& complete, ThumbnailReadBudget* budget,
                  const std::atomic<bool>& stop);
    // Counts a retry and schedules the next read; false when all retries are used up.
    bool scheduleRetry(const ThumbnailLoadServices& services);
    void show(const ThumbnailLoadServices& services, const std::string& fileID, const ThumbnailImage& image);

    // The copy of the image scaled to the view, when the view has a size.
    QImage displayed(const ThumbnailImage& image) const;

    mutable std::mutex m_lock;
    std::string m_fileID;
    QSizeF m_viewSize;
    double m_pixelRatio = 1.0;
};

QImage ThumbnailImageView::Requester::displayed(const ThumbnailImage& image) const {
    QSizeF view;
    double ratio = 1.0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        view = m_viewSize;
        ratio = m_pixelRatio;
    }
    if (image.isNull() || view.isEmpty())
        return {};
    QImage scaled = image.image.scaled(DisplayPixels(image.size, view, ratio), Qt::IgnoreAspectRatio,
                                       Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    return scaled;
}

bool ThumbnailImageView::Requester::tagStep(const std::string& path, const ThumbnailImage& cached,
                                            ThumbnailImage& shown, ThumbnailImage& kept,
                                            const std::atomic<bool>& stop) {
    std::unique_ptr<ExifTagReader> reader(ExifTagReader::CreateFromFile(path.c_str()));
    if (!reader)
        return false;
    const ExifTagEntry* entry = reader->GetTag(kThumbnailTag);
    if (entry == nullptr)
        return false;
    kept = cached;
    if (!cached.isNull()) {
        shown = cached;
    } else if (const Peloria::Exif::IValue* value = entry->GetValue()) {
        QSize stored;
        const QImage decoded = DecodeForThumbnail(value->GetData(), value->GetSize(), true, stored, stop);
        shown = Whole(decoded, stored);
    }
    return !shown.isNull();
}

bool ThumbnailImageView::Requester::loadStep(const std::string& path, PLRFileInfo* info, bool heif,
                                             const ThumbnailImage& cached, ThumbnailImage& shown,
                                             ThumbnailImage& kept, bool& complete,
                                             ThumbnailReadBudget* budget, const std::atomic<bool>& stop) {
    if (!cached.isNull()) {
        shown = kept = cached;
        return true;
    }
    // An ORW is read only up to its preview; a HEIF gives the JPEG inside it.
    const uint64_t readLimit = heif ? 0 : info->m_readLimit;
    const uint64_t bytes = budget != nullptr ? LoadImageReadSize(path.c_str(), readLimit) : 0;
    if (bytes != 0 && !budget->take(bytes, stop))
        return false;
    // Declared before the record: the bytes are given back once the record freed them.
    const ThumbnailReadBudget::Grant grant(bytes != 0 ? budget : nullptr, bytes);
    ImageRecord image;
    if (!LoadImage(path.c_str(), image.record, readLimit, heif ? info : nullptr, true, &stop))
        return false;
    complete = true;
    QSize stored;
    QImage decoded = DecodeForThumbnail(image.record->GetImageBuffer(), image.record->GetImageBufferSize(),
                                        !heif, stored, stop);
    if (heif && !decoded.isNull()) {
        const int orientation = static_cast<int>(image.record->m_orientation);
        decoded = UIUtility::rotateImage(decoded, orientation);
        // The two orientations rotateImage turns by a quarter.
        if (orientation == 6 || orientation == 8)
            stored.transpose();
    }
    shown = Whole(decoded, stored);
    return !shown.isNull();
}

bool ThumbnailImageView::Requester::scheduleRetry(const ThumbnailLoadServices& services) {
    int count = m_retryCount.load();
    do {
        if (count >= kMaxRetry)
            return false;
    } while (!m_retryCount.compare_exchange_weak(count, count + 1));
    std::weak_ptr<Requester> weak = weak_from_this();
    auto again = [weak] {
        if (std::shared_ptr<Requester> self = weak.lock(); self && self->m_view != nullptr)
            self->m_view->readData();
    };
    if (services.runLater)
        services.runLater(kRetryDelay, again);
    return true;
}

void ThumbnailImageView::Requester::show(const ThumbnailLoadServices& services, const std::string& fileID,
                                         const ThumbnailImage& image) {
    if (services.dispatcher == nullptr || fileID != this->fileID())
        return;
    ThumbnailImage posted = image;
    posted.display = displayed(image);
    // Posted, not waited for: a reader never blocks on a main thread that may be shutting down.
    std::weak_ptr<Requester> weak = weak_from_this();
    services.dispatcher->PostToMain([weak, fileID, image = std::move(posted)] {
        std::shared_ptr<Requester> self = weak.lock();
        if (!self || self->m_view == nullptr || self->fileID() != fileID)
            return;
        if (ThumbnailImageViewDelegate* delegate = self->m_view->delegate())
            delegate->setThumbnailImage(image);
    });
}

ThumbnailImage ThumbnailImageView::Requester::readThumbnailImage(const std::string& fileID,
                                                                 const ThumbnailImage& cacheImage,
                                                                 const std::atomic<bool>& stop) {
    const ReadServices held;
    const ThumbnailLoadServices& services = held.services;
    if (services.registry == nullptr)
        return {};
    FileInfoRef ref(services.registry->GetFileInfo(fileID));
    PLRFileInfo* info = ref.info;
    if (info == nullptr || info->m_firstError != 0)
        return {};
    const std::string path = info->getFilePath();
    const bool heif = info->m_fileType == PLR_FILE_HEIF;

    ThumbnailImage shown;
    ThumbnailImage kept;
    bool found = false;
    // A decode that failed would cost as much again, in every cell that shows the file. The stamp is
    // taken before the read, so a file that changes during it is read again.
    ThumbnailReader* reader = ReaderOf(services);
    ThumbnailReadBudget* budget = reader != nullptr ? &reader->readBudget() : nullptr;
    const std::optional<FileStamp> stamp = reader != nullptr ? StampOf(path) : std::nullopt;
    if (!stamp || !reader->failedBefore(path, *stamp)) {
        bool complete = false;
        if (heif) {
            found = loadStep(path, info, true, cacheImage, shown, kept, complete, budget, stop);
        } else {
            if (info->m_fileType != PLR_FILE_ORW)
                found = tagStep(path, cacheImage, shown, kept, stop);
            if (!found && !stop.load())
                found = loadStep(path, info, false, cacheImage, shown, kept, complete, budget, stop);
        }
        // A read given up tells nothing of the file: no failure kept, no retry, nothing shown.
        if (stop.load())
            return {};
        if (stamp)
            reader->registerRead(path, *stamp, !found && complete);
    }

    if (found) {
        if (!cacheImage.isNull()) {
            shown = Scaled(cacheImage);
            kept = cacheImage;
        } else {
            kept = Scaled(shown);
            // The display copy is a separate image: dimming it never reaches the cached one.
            shown = kept;
        }
        found = !shown.isNull();
    }
    if (!found && heif) {
        shown = Whole(UIUtility::image("S_HEIFNG_THUMB"));
        found = true;
    }
    if (!found) {
        if (scheduleRetry(services))
            return {};
        shown = Whole(UIUtility::image("ERROR_PIC"));
    }
    if (!shown.isNull() && info->m_supportCode != 1)
        shown = Dimmed(shown);
    show(services, fileID, shown);
    return kept;
}

void ThumbnailImageView::CloseServices() {
    StopReads();
    std::lock_guard<std::mutex> lock(g_loadServicesLock);
    g_loadServices = {};
}

void ThumbnailImageView::EndServices() {
    CloseServices();
    std::unique_lock<std::mutex> lock(g_loadServicesLock);
    // A read never waits for the main thread, and a stopped one gives up its decode within
    // milliseconds of its thread's next turn (a HEIF decode, which cannot be stopped, runs on), so
    // this wait ends soon; the services' owner goes once it returns.
    g_readEnded.wait(lock, [] { return g_readsUsingServices == 0; });
}

void ThumbnailImageView::StopReads() {
    if (ThumbnailReader* reader = ReaderOf(LoadServices()))
        reader->stopReads();
}

void ThumbnailImageView::SetServices(ThumbnailLoadServices services) {
    if (!services.runLater && services.dispatcher != nullptr) {
        Dispatcher* dispatcher = services.dispatcher;
        services.runLater = [dispatcher](std::chrono::milliseconds delay, std::function<void()> job) {
            dispatcher->PostToMain([delay, job = std::move(job)] { QTimer::singleShot(delay, qApp, job); });
        };
    }
    std::lock_guard<std::mutex> lock(g_loadServicesLock);
    g_loadServices = std::move(services);
}

void ThumbnailImageView::ForgetFailedReads() {
    if (ThumbnailReader* reader = ReaderOf(LoadServices()))
        reader->forgetFailedReads();
}

QSizeF ThumbnailImageView::ThumbnailSize(const QSizeF& size) {
    const double w = size.width();
    const double h = size.height();
    if (w <= 0 || h <= 0)
        return {};
    if (h > w)
        return QSizeF(kLongSide * w / h, kLongSide);
    if (w > h)
        return QSizeF(kLongSide, kLongSide * h / w);
    return QSizeF(kLongSide, kLongSide);
}

ThumbnailImageView::ThumbnailImageView(QWidget* parent)
    : QWidget(parent), m_requester(std::make_shared<Requester>(this)) {}

ThumbnailImageView::~ThumbnailImageView() {
    m_requester->m_view = nullptr;
}

std::string ThumbnailImageView::fileID() const {
    return m_requester->fileID();
}

void ThumbnailImageView::setFileID(const std::string& fileID) {
    m_requester->setFileID(fileID);
}

int ThumbnailImageView::retryCount() const {
    return m_requester->m_retryCount.load();
}

void ThumbnailImageView::setRetryCount(int count) {
    m_requester->m_retryCount.store(count);
}

void ThumbnailImageView::resetRetryCounter() {
    m_requester->m_retryCount.store(0);
}

void ThumbnailImageView::readData() {
    if (m_delegate == nullptr || !m_delegate->canReadData())
        return;
    if (ThumbnailReader* reader = ReaderOf(LoadServices()))
        reader->requestImageFile(fileID(), m_requester);
}

void ThumbnailImageView::dropImages() {
    std::vector<QImage> pictures{std::move(m_image.image), std::move(m_image.display), std::move(m_shown)};
    m_image = {};
    m_shown = {};
    if (std::all_of(pictures.begin(), pictures.end(), [](const QImage& picture) { return picture.isNull(); }))
        return;
    if (ThumbnailReader* reader = ReaderOf(LoadServices()))
        reader->releaseLater(std::move(pictures));
}

ThumbnailImage ThumbnailImageView::readThumbnailImage(const std::string& fileID,
                                                      const ThumbnailImage& cacheImage,
                                                      const std::atomic<bool>* stop) {
    static const std::atomic<bool> kNever{false};
    return m_requester->readThumbnailImage(fileID, cacheImage, stop != nullptr ? *stop : kNever);
}

void ThumbnailImageView::cleraImage() {
    m_isErrorPicture = false;
    dropImages();
    update();
}

void ThumbnailImageView::setImage(const ThumbnailImage& image) {
    m_isErrorPicture = false;
    dropImages();
    m_image = image;
    // Used by the next paint only when it still has the size drawn.
    m_shown = image.display;
    update();
}

void ThumbnailImageView::showErrorPicture() {
    setImage(Whole(UIUtility::image("ERROR_PIC")));
    m_isErrorPicture = true;
}

QSize ThumbnailImageView::DisplayPixels(const QSizeF& image, const QSizeF& view, double pixelRatio) {
    const QSizeF fitted = image.scaled(view, Qt::KeepAspectRatio);
    return (fitted * pixelRatio).toSize().expandedTo(QSize(1, 1));
}

void ThumbnailImageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_requester->setViewSize(QSizeF(size()), devicePixelRatioF());
}

void ThumbnailImageView::paintEvent(QPaintEvent*) {
    if (m_image.isNull())
        return;
    const QSizeF fitted = m_image.size.scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    // Scaled once per image and size: a scrolling strip repaints every cell each frame.
    const QSize pixels = DisplayPixels(m_image.size, QSizeF(size()), devicePixelRatioF());
    if (m_shown.size() != pixels || m_shown.devicePixelRatio() != devicePixelRatioF()) {
        m_shown = m_image.image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_shown.setDevicePixelRatio(devicePixelRatioF());
    }
    QPainter painter(this);
    painter.drawImage(target.topLeft(), m_shown);
}
