// The image view of a thumbnail cell: asks the thumbnail reader for its file's thumbnail and,
// called back on a reader thread, makes it from the cheapest picture the file carries (the tag
// image of a JPEG or TIFF, the preview of an ORW, the JPEG inside a HEIF), 512 pixels on the long
// side, dimmed when the library cannot convert the file. Failed reads are retried five times; a file
// whose complete bytes gave no picture is not read again until it changes.
#pragma once

#include <QWidget>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "ThumbnailReader.h"

class Dispatcher;
class FileController;

class ThumbnailImageViewDelegate {
public:
    virtual ~ThumbnailImageViewDelegate() = default;
    // Whether the view may ask for its thumbnail now; asked on the main thread.
    virtual bool canReadData() = 0;
    // Shows the image as the cell's thumbnail; called on the main thread.
    virtual void setThumbnailImage(const ThumbnailImage& image) = 0;
};

// What the image views use of the application, set once before the first thumbnail is asked for.
struct ThumbnailLoadServices {
    FileController* registry = nullptr;
    // Carries results and retries to the main thread.
    Dispatcher* dispatcher = nullptr;
    // Runs the job on the main thread after the delay; by default a timer started there.
    std::function<void(std::chrono::milliseconds, std::function<void()>)> runLater;
    // The reader requests go to; by default the process-wide one.
    std::function<ThumbnailReader*()> reader;
};

class ThumbnailImageView : public QWidget {
public:
    static constexpr int kMaxRetry = 5;
    static constexpr double kLongSide = 512.0;
    static constexpr double kDimmedOpacity = 0.3;

    static void SetServices(ThumbnailLoadServices services);
    // Stops the reads under way and waiting (Quit), clears the services and returns once no reader
    // thread still reads with the old ones, so that their owner may go.
    static void EndServices();
    // Stops the reads under way and waiting and clears the services without waiting: a read asked
    // for afterwards decodes nothing (Quit, before the window's teardown ends the services).
    static void CloseServices();
    // Stops the reads under way and waiting, without waiting for them (Quit, another folder).
    static void StopReads();
    // Files that gave no picture are read again (Refresh, another folder): a file rewritten with the
    // same size within the file system's time granule looks unchanged.
    static void ForgetFailedReads();
    // The size a thumbnail of that size is shown at: 512 on the long side, fractional.
    static QSizeF ThumbnailSize(const QSizeF& size);

    explicit ThumbnailImageView(QWidget* parent = nullptr);
    ~ThumbnailImageView() override;

    std::string fileID() const;
    void setFileID(const std::string& fileID);
    ThumbnailImageViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(ThumbnailImageViewDelegate* delegate) { m_delegate = delegate; }
    int retryCount() const;
    void setRetryCount(int count);

    // Main thread: queues a request for the file when the delegate allows it.
    void readData();
    // Reader thread: the thumbnail of the file, shown when the view still shows that file; returns
    // the undimmed image to cache. Given up once *stop turns true.
    ThumbnailImage readThumbnailImage(const std::string& fileID, const ThumbnailImage& cacheImage,
                                      const std::atomic<bool>* stop = nullptr);
    void cleraImage();
    void resetRetryCounter();

    const ThumbnailImage& image() const { return m_image; }
    void setImage(const ThumbnailImage& image);
    // "ERROR_PIC" in place of the thumbnail, until the next image or clear.
    void showErrorPicture();
    bool isErrorPicture() const { return m_isErrorPicture; }

    // The pixels a picture of that size is drawn at in a view of the size and pixel ratio.
    static QSize DisplayPixels(const QSizeF& image, const QSizeF& view, double pixelRatio);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Requester;
    // Hands the pictures shown so far to the reader threads to free (see releaseLater).
    void dropImages();
    // The reader holds only a weak reference to it, so a view that goes away gets no call.
    std::shared_ptr<Requester> m_requester;
    ThumbnailImageViewDelegate* m_delegate = nullptr;
    ThumbnailImage m_image;
    bool m_isErrorPicture = false;
    // m_image at the size it is drawn, made on the first paint after a change.
    QImage m_shown;
};
