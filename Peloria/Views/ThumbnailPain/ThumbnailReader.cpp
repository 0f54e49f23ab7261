#include "ThumbnailReader.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "Platform/Platform.h"
#include "QtHandOff.h"

ThumbnailQueue::ThumbnailQueue(int maxQueuingNum)
    : m_maxQueuingNum(std::max(1, maxQueuingNum)), m_stop(std::make_shared<std::atomic<bool>>(false)) {}

void ThumbnailQueue::addRequest(const std::string& fileID,
                                const std::shared_ptr<ThumbnailReaderDelegate>& target) {
    {
        std::lock_guard<std::mutex> lock(m_monitor);
        if (m_closed)
            return;
        const std::weak_ptr<ThumbnailReaderDelegate> weakTarget = target;
        auto sameTarget = [&](const ThumbnailRequestInfo& request) {
            return !request.target.owner_before(weakTarget) && !weakTarget.owner_before(request.target);
        };
        auto found = std::find_if(m_readRequestQue.begin(), m_readRequestQue.end(),
                                  [&](const ThumbnailRequestInfo& request) {
                                      return request.fileID == fileID || sameTarget(request);
                                  });
        if (found != m_readRequestQue.end())
            m_readRequestQue.erase(found);
        while (static_cast<int>(m_readRequestQue.size()) >= m_maxQueuingNum)
            m_readRequestQue.pop_front();
        m_readRequestQue.push_back(ThumbnailRequestInfo{fileID, weakTarget, m_stop});
    }
    m_notEmpty.notify_all();
}

std::optional<ThumbnailRequestInfo> ThumbnailQueue::getRequest() {
    std::unique_lock<std::mutex> lock(m_monitor);
    m_notEmpty.wait(lock, [this] { return m_closed || !m_readRequestQue.empty(); });
    if (m_closed || m_readRequestQue.empty())
        return std::nullopt;
    ThumbnailRequestInfo request = std::move(m_readRequestQue.back());
    m_readRequestQue.pop_back();
    return request;
}

int ThumbnailQueue::count() const {
    std::lock_guard<std::mutex> lock(m_monitor);
    return static_cast<int>(m_readRequestQue.size());
}

int ThumbnailQueue::maxQueuingNum() const {
    std::lock_guard<std::mutex> lock(m_monitor);
    return m_maxQueuingNum;
}

void ThumbnailQueue::setMaxQueuingNum(int maxQueuingNum) {
    std::lock_guard<std::mutex> lock(m_monitor);
    m_maxQueuingNum = std::max(1, maxQueuingNum);
}

void ThumbnailQueue::stopRequests() {
    std::lock_guard<std::mutex> lock(m_monitor);
    m_readRequestQue.clear();
    m_stop->store(true);
    m_stop = std::make_shared<std::atomic<bool>>(false);
}

void ThumbnailQueue::close() {
    {
        std::lock_guard<std::mutex> lock(m_monitor);
        m_closed = true;
        m_readRequestQue.clear();
        m_stop->store(true);
    }
    m_notEmpty.notify_all();
}

namespace {

std::mutex g_instanceLock;
std::unique_ptr<ThumbnailReader> g_instance;
bool g_shutDown = false;

} // namespace

ThumbnailReader* ThumbnailReader::GetInstance() {
    std::lock_guard<std::mutex> lock(g_instanceLock);
    if (g_shutDown)
        return nullptr;
    if (!g_instance) {
        g_instance = std::make_unique<ThumbnailReader>(kMaxQueue);
        // Its threads belong to Qt's global pool, which the application object waits for as it
        // goes, and which goes itself at exit when there is none: the readers stop first.
        qAddPostRoutine(&ThumbnailReader::Shutdown);
        std::atexit(&ThumbnailReader::Shutdown);
    }
    return g_instance.get();
}

void ThumbnailReader::Shutdown() {
    std::unique_ptr<ThumbnailReader> reader;
    {
        std::lock_guard<std::mutex> lock(g_instanceLock);
        g_shutDown = true;
        reader = std::move(g_instance);
    }
    reader.reset();
}

// The readers run on threads of Qt's global pool. Qt splits large image scaling, conversion and
// painting fills into jobs on that pool and waits for them, except on a thread of the pool itself,
// where it does the work inline. On their own threads the readers' image work went to the pool at
// normal priority, and the main thread's painting waited behind it in the pool's queue.
namespace {

std::atomic<ThumbnailReadBudget::Watch> g_readBudgetWatch{nullptr};

// How often a read waiting in the budget looks at its stop flag, which others set.
constexpr std::chrono::milliseconds kBudgetStopPoll{5};

} // namespace

void ThumbnailReadBudget::SetWatch(Watch watch) {
    g_readBudgetWatch.store(watch);
}

void ThumbnailReadBudget::tell(Step step) const {
    if (const Watch watch = g_readBudgetWatch.load())
        watch(step, m_held + m_smallHeld);
}

bool ThumbnailReadBudget::take(uint64_t bytes, const std::atomic<bool>& stop) {
    if (stop.load())
        return false;
    std::unique_lock<std::mutex> lock(m_lock);
    const bool isSmall = small(bytes);
    uint64_t& held = isSmall ? m_smallHeld : m_held;
    const uint64_t room = isSmall ? m_limit / 2 : m_limit;
    const auto fits = [&] { return held == 0 || (bytes <= room && held <= room - bytes); };
    if ((isSmall || m_waiting.empty()) && fits()) {
        held += bytes;
        tell(Step::Taken);
        return true;
    }
    // In turn: a file larger than the limit, waiting for the others to end, is not passed by
    // smaller ones for ever. Small reads keep no turn: none of them waits for long.
    const uint64_t ticket = m_nextTicket++;
    if (!isSmall)
        m_waiting.push_back(ticket);
    tell(Step::Waiting);
    const auto ready = [&] { return (isSmall || m_waiting.front() == ticket) && fits(); };
    while (!ready() && !stop.load())
        m_changed.wait_for(lock, kBudgetStopPoll);
    const bool taken = !stop.load() && ready();
    if (!isSmall)
        m_waiting.erase(std::find(m_waiting.begin(), m_waiting.end(), ticket));
    if (taken)
        held += bytes;
    tell(taken ? Step::Taken : Step::GaveUp);
    // The next in turn may fit beside these bytes, or now comes first.
    m_changed.notify_all();
    return taken;
}

void ThumbnailReadBudget::give(uint64_t bytes) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        uint64_t& held = small(bytes) ? m_smallHeld : m_held;
        held -= std::min(bytes, held);
        tell(Step::Given);
    }
    m_changed.notify_all();
}

ThumbnailReader::ThumbnailReader(int maxQueue, int threadCount, uint64_t readBudget)
    : m_requestQue(maxQueue), m_readBudget(readBudget), m_runningReaders(std::max(0, threadCount)) {
    QThreadPool* pool = QThreadPool::globalInstance();
    for (int i = 0; i < threadCount; ++i) {
        // Outside the pool's count for as long as it runs: the pool's own jobs never wait for a
        // free place behind the readers, and a reader starts even while the pool is full.
        pool->releaseThread();
        StartInPool(*pool, [this, pool] {
            const Platform::ThreadPriority priority = Platform::CurrentThreadPriority();
            requestImageFileThread();
            // Back to the pool as it came when allowed; a thread left at background priority only
            // slows the pool's jobs while the core is contended, and leaves the pool when idle.
            Platform::RestoreThreadPriority(priority);
            pool->reserveThread();
            std::lock_guard<std::mutex> lock(m_runningLock);
            if (--m_runningReaders == 0)
                m_readersEnded.notify_all();
        });
    }
}

ThumbnailReader::~ThumbnailReader() {
    stop();
}

void ThumbnailReader::stop() {
    m_requestQue.close();
    std::unique_lock<std::mutex> lock(m_runningLock);
    m_readersEnded.wait(lock, [this] { return m_runningReaders == 0; });
}

void ThumbnailReader::requestImageFile(const std::string& fileID,
                                       const std::shared_ptr<ThumbnailReaderDelegate>& target) {
    m_requestQue.addRequest(fileID, target);
}

ThumbnailImage ThumbnailReader::findCacheImage(const std::string& fileID) const {
    std::lock_guard<std::mutex> lock(m_cacheLock);
    auto found = std::find_if(m_imageCache.begin(), m_imageCache.end(),
                              [&](const ImageCacheData& entry) { return entry.fileID == fileID; });
    return found == m_imageCache.end() ? ThumbnailImage{} : found->image;
}

void ThumbnailReader::registerCacheImage(const ThumbnailImage& image, const std::string& fileID) {
    std::lock_guard<std::mutex> lock(m_cacheLock);
    auto found = std::find_if(m_imageCache.begin(), m_imageCache.end(),
                              [&](const ImageCacheData& entry) { return entry.fileID == fileID; });
    if (found != m_imageCache.end())
        m_imageCache.erase(found);
    while (static_cast<int>(m_imageCache.size()) > m_maxImageCache)
        m_imageCache.pop_front();
    m_imageCache.push_back(ImageCacheData{fileID, image});
}

int ThumbnailReader::cacheCount() const {
    std::lock_guard<std::mutex> lock(m_cacheLock);
    return static_cast<int>(m_imageCache.size());
}

bool ThumbnailReader::failedBefore(const std::string& path, const FileStamp& stamp) const {
    std::lock_guard<std::mutex> lock(m_cacheLock);
    return std::any_of(m_failedReads.begin(), m_failedReads.end(),
                       [&](const auto& entry) { return entry.first == path && entry.second == stamp; });
}

void ThumbnailReader::registerRead(const std::string& path, const FileStamp& stamp, bool failed) {
    std::lock_guard<std::mutex> lock(m_cacheLock);
    auto found = std::find_if(m_failedReads.begin(), m_failedReads.end(),
                              [&](const auto& entry) { return entry.first == path; });
    if (found != m_failedReads.end())
        m_failedReads.erase(found);
    if (!failed)
        return;
    while (static_cast<int>(m_failedReads.size()) >= m_maxImageCache)
        m_failedReads.pop_front();
    m_failedReads.emplace_back(path, stamp);
}

void ThumbnailReader::forgetFailedReads() {
    std::lock_guard<std::mutex> lock(m_cacheLock);
    m_failedReads.clear();
}

void ThumbnailReader::stopReads() {
    m_requestQue.stopRequests();
    // The requests set aside carry the flag just set: they end without a read.
}

void ThumbnailReader::releaseLater(std::vector<QImage> images) {
    std::lock_guard<std::mutex> lock(m_releaseLock);
    for (QImage& image : images) {
        if (!image.isNull())
            m_released.push_back(std::move(image));
    }
}

void ThumbnailReader::serve(const ThumbnailRequestInfo& request) {
    {
        std::lock_guard<std::mutex> lock(m_cacheLock);
        auto [reading, first] = m_reading.try_emplace(request.fileID);
        if (!first) {
            reading->second.push_back(request);
            return;
        }
    }
    // The requests set aside are served even when a read throws.
    struct ReadEnd {
        ThumbnailReader& reader;
        const std::string& fileID;
        ~ReadEnd() {
            for (;;) {
                std::vector<ThumbnailRequestInfo> waiting;
                {
                    std::lock_guard<std::mutex> lock(reader.m_cacheLock);
                    auto reading = reader.m_reading.find(fileID);
                    waiting.swap(reading->second);
                    if (waiting.empty()) {
                        reader.m_reading.erase(reading);
                        return;
                    }
                }
                for (const ThumbnailRequestInfo& request : waiting) {
                    try {
                        reader.read(request);
                    } catch (...) {
                        // One requester's failure must not leave the others unserved.
                    }
                }
            }
        }
    } end{*this, request.fileID};
    read(request);
}

void ThumbnailReader::read(const ThumbnailRequestInfo& request) {
    static const std::atomic<bool> kNever{false};
    const std::atomic<bool>& stop = request.stop ? *request.stop : kNever;
    if (stop.load())
        return;
    const ThumbnailImage cached = findCacheImage(request.fileID);
    ThumbnailImage image;
    if (std::shared_ptr<ThumbnailReaderDelegate> target = request.target.lock())
        image = target->readThumbnailImage(request.fileID, cached, stop);
    // A read given up keeps the picture cached before.
    if (!stop.load() || !image.isNull())
        registerCacheImage(image, request.fileID);
}

void ThumbnailReader::requestImageFileThread() {
    // Decoding thumbnails must never keep the main thread from a core.
    Platform::RunAtBackgroundPriority();
    for (;;) {
        std::optional<ThumbnailRequestInfo> request = m_requestQue.getRequest();
        if (!request)
            return; // only a closed queue wakes a reader without work
        std::vector<QImage> released;
        {
            std::lock_guard<std::mutex> lock(m_releaseLock);
            released.swap(m_released);
        }
        released.clear();
        try {
            serve(*request);
        } catch (...) {
            // One bad file must not end a reader thread.
        }
    }
}
