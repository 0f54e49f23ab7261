// The thumbnail reader: five threads, lent by Qt's global pool, that serve a bounded request queue
// newest first, and a cache of the last thumbnails read. The reader knows nothing of files: each
// request's requester makes the thumbnail on the reader thread and returns what is to be cached.
// One file is read by one thread at a time: a request for a file under way is set aside, without a
// thread, and served from the cache when that read ends. The requests waiting and the reads under
// way can be stopped at once (Quit, another folder).
#pragma once

#include <QImage>
#include <QSizeF>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A thumbnail picture with the size it is shown at, which may be fractional.
struct ThumbnailImage {
    ThumbnailImage() = default;
    ThumbnailImage(QImage image, QSizeF size, QImage display = {})
        : image(std::move(image)), size(size), display(std::move(display)) {}

    QImage image;
    QSizeF size;
    // The picture already scaled to the pixels it is drawn at, made on a reader thread so the main
    // thread need not; null when that size was not known.
    QImage display;

    bool isNull() const { return image.isNull(); }
};

class ThumbnailReaderDelegate {
public:
    virtual ~ThumbnailReaderDelegate() = default;
    // Called on a reader thread once per request taken; returns the image to cache for the file
    // (or a null image). Once stop turns true the read is given up: nothing shown, nothing cached.
    virtual ThumbnailImage readThumbnailImage(const std::string& fileID, const ThumbnailImage& cacheImage,
                                              const std::atomic<bool>& stop) = 0;
};

struct ThumbnailRequestInfo {
    std::string fileID;
    // Empty once the requester went away while the request waited.
    std::weak_ptr<ThumbnailReaderDelegate> target;
    // Shared by the requests queued between two stops; true once they are stopped.
    std::shared_ptr<std::atomic<bool>> stop;
};

// The size and modification time of a file when it was read.
struct FileStamp {
    uint64_t size = 0;
    int64_t modified = 0; // nanoseconds of the file clock

    bool operator==(const FileStamp&) const = default;
};

struct ImageCacheData {
    std::string fileID;
    ThumbnailImage image; // a null image counts as not cached
};

// A stack of at most maxQueuingNum requests: the newest is taken first, the oldest falls off.
class ThumbnailQueue {
public:
    explicit ThumbnailQueue(int maxQueuingNum);
    // Replaces the waiting request of the same file or of the same requester; never waits for a
    // reader.
    void addRequest(const std::string& fileID, const std::shared_ptr<ThumbnailReaderDelegate>& target);
    // Blocks until a request waits or the queue is closed; nothing once closed.
    std::optional<ThumbnailRequestInfo> getRequest();
    int count() const;
    int maxQueuingNum() const;
    void setMaxQueuingNum(int maxQueuingNum);
    // Drops the waiting requests and stops those taken already; later ones are served.
    void stopRequests();
    // Wakes every waiting reader; requests queued afterwards are dropped.
    void close();

private:
    mutable std::mutex m_monitor;
    std::condition_variable m_notEmpty;
    std::deque<ThumbnailRequestInfo> m_readRequestQue; // oldest first
    int m_maxQueuingNum;
    bool m_closed = false;
    std::shared_ptr<std::atomic<bool>> m_stop;
};

// The bytes of whole files the readers hold at once, from the read to the release of the bytes: a
// strip of large JPEGs would otherwise hold five of them beside the decoder's coefficient buffers.
// A read of more than the limit goes in alone, so every file is still read; none is refused. Reads
// go in in the order they asked, but for small ones (a RAW file's preview, a camera JPEG), which have
// a share of their own: a cell in view never waits for a large file's read and decode.
class ThumbnailReadBudget {
public:
    // Several camera JPEGs read at once; with the decoders' coefficient budget, a few hundred MB.
    static constexpr uint64_t kDefaultLimit = uint64_t{64} << 20;

    // Told of each change under the budget's lock, with the bytes held after it: a read begins to
    // wait, gives up its wait, takes its bytes or gives them back. Null: no one is told.
    enum class Step { Waiting, GaveUp, Taken, Given };
    using Watch = void (*)(Step step, uint64_t heldBytes);
    static void SetWatch(Watch watch);

    explicit ThumbnailReadBudget(uint64_t limit = kDefaultLimit) : m_limit(limit) {}
    ThumbnailReadBudget(const ThumbnailReadBudget&) = delete;
    ThumbnailReadBudget& operator=(const ThumbnailReadBudget&) = delete;

    // Reader threads only: waits until the bytes fit beside those held. False, with nothing taken,
    // once stop turned true first (within milliseconds).
    bool take(uint64_t bytes, const std::atomic<bool>& stop);
    void give(uint64_t bytes);
    uint64_t limit() const { return m_limit; }

    // Bytes taken, given back as it goes.
    class Grant {
    public:
        Grant() = default;
        Grant(ThumbnailReadBudget* budget, uint64_t bytes) : m_budget(budget), m_bytes(bytes) {}
        ~Grant() {
            if (m_budget != nullptr)
                m_budget->give(m_bytes);
        }
        Grant(const Grant&) = delete;
        Grant& operator=(const Grant&) = delete;

    private:
        ThumbnailReadBudget* m_budget = nullptr;
        uint64_t m_bytes = 0;
    };

private:
    void tell(Step step) const;
    // Reads of at most a quarter of the limit; they hold up to half of it between them.
    bool small(uint64_t bytes) const { return bytes <= m_limit / 4; }

    const uint64_t m_limit;
    std::mutex m_lock;
    std::condition_variable m_changed;
    uint64_t m_held = 0;      // by reads not small
    uint64_t m_smallHeld = 0; // by small reads
    uint64_t m_nextTicket = 0;
    std::deque<uint64_t> m_waiting; // tickets, first come first
};

class ThumbnailReader {
public:
    static constexpr int kMaxQueue = 20;
    static constexpr int kMaxImageCache = 100;
    static constexpr int kThreadCount = 5;

    // The process-wide reader, made on first use; null once Shutdown has run.
    static ThumbnailReader* GetInstance();
    // Stops and joins the process-wide reader's threads. Runs by itself as the application object
    // goes (or at exit without one), since the readers hand their results to the main thread and
    // borrow the threads of Qt's global pool. Idempotent.
    static void Shutdown();

    ThumbnailReader(int maxQueue, int threadCount = kThreadCount,
                    uint64_t readBudget = ThumbnailReadBudget::kDefaultLimit);
    // Stops the threads: waiting requests are dropped, reads under way are stopped and end first.
    ~ThumbnailReader();
    ThumbnailReader(const ThumbnailReader&) = delete;
    ThumbnailReader& operator=(const ThumbnailReader&) = delete;

    void requestImageFile(const std::string& fileID, const std::shared_ptr<ThumbnailReaderDelegate>& target);
    ThumbnailImage findCacheImage(const std::string& fileID) const;
    // Moves the file's entry to the newest end, evicting the least recently stored ones beyond
    // the limit, all in one critical section.
    void registerCacheImage(const ThumbnailImage& image, const std::string& fileID);
    int cacheCount() const;
    // Whether the file, as the stamp has it, gave no picture from its complete bytes when last read:
    // it is not read again until it changes, while a file still being copied is.
    bool failedBefore(const std::string& path, const FileStamp& stamp) const;
    // Remembers a read of the file as it was before the read began: whether it gave no picture.
    void registerRead(const std::string& path, const FileStamp& stamp, bool failed);
    // Forgets every failed read: the files are read again (Refresh, another folder).
    void forgetFailedReads();
    // Stops the reads under way, drops the requests waiting and those set aside: a read stopped
    // returns within milliseconds, except a HEIF decode, which cannot be stopped.
    void stopReads();
    ThumbnailQueue& requestQue() { return m_requestQue; }
    // The whole-file bytes this reader's threads hold.
    ThumbnailReadBudget& readBudget() { return m_readBudget; }
    // Any thread: pictures their holder is done with, freed by the next reader to take a request.
    // They were made on the reader threads and live in their heaps; freeing one takes the lock of
    // its heap, which a reader at background priority may hold while it waits for a core.
    void releaseLater(std::vector<QImage> images);

private:
    void requestImageFileThread();
    // One request taken by a reader thread: read, or set aside while its file is read.
    void serve(const ThumbnailRequestInfo& request);
    // The requester's read, with the file's cached picture when there is one.
    void read(const ThumbnailRequestInfo& request);
    void stop();

    ThumbnailQueue m_requestQue;
    ThumbnailReadBudget m_readBudget;
    mutable std::mutex m_cacheLock;
    std::deque<ImageCacheData> m_imageCache;                     // least recently stored first
    std::deque<std::pair<std::string, FileStamp>> m_failedReads; // oldest first, as many as the cache
    // The files under way, each with the requests that came for it meanwhile (under m_cacheLock).
    std::map<std::string, std::vector<ThumbnailRequestInfo>> m_reading;
    int m_maxImageCache = kMaxImageCache;
    std::mutex m_releaseLock;
    std::vector<QImage> m_released;
    std::mutex m_runningLock;
    std::condition_variable m_readersEnded;
    int m_runningReaders;
};
