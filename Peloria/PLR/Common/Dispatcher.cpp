#include "Dispatcher.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <exception>
#include <memory>
#include <semaphore>
#include <thread>

#include "BlockingScope.h"
#include "Platform/Platform.h"
#include "QtHandOff.h"

class QtDispatcher::Impl : public BlockingHooks {
public:
    explicit Impl(int poolSize) {
        if (poolSize > 0)
            m_pool.setMaxThreadCount(poolSize);
    }
    ~Impl() override { waitForDone(-1); }

    // Counts the jobs itself: the pool leaves out a job whose thread it released while the job
    // waits. On the main thread the wait keeps running main-thread jobs, since a background job
    // that hands a step to the main thread (SyncOnMain) would otherwise never end, nor the wait.
    bool waitForDone(int msecs) {
        const QDeadlineTimer deadline =
            msecs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(msecs);
        const bool serveMain = QCoreApplication::instance() != nullptr && Platform::IsMainThread();
        std::unique_lock lock(m_mutex);
        while (m_jobs > 0) {
            if (deadline.hasExpired())
                return false;
            if (serveMain) {
                lock.unlock();
                ServeMainThreadEvents(0);
                lock.lock();
                m_changed.wait_for(lock, std::chrono::milliseconds(5), [this] { return m_jobs == 0; });
            } else {
                m_changed.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_jobs == 0; });
            }
        }
        lock.unlock();
        // Every job has returned; the pool's threads only have to finish their last step.
        return m_pool.waitForDone(msecs < 0 ? -1 : static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0)));
    }

    void jobStarted() {
        std::lock_guard lock(m_mutex);
        ++m_jobs;
    }
    void jobEnded() {
        std::lock_guard lock(m_mutex);
        --m_jobs;
        m_changed.notify_all();
    }

    // While a job waits, the pool may start one more thread for the jobs queued behind it.
    void BeginBlocking() override { m_pool.releaseThread(); }
    void EndBlocking() override { m_pool.reserveThread(); }

    // A job posted to the main thread begins there when the event loop reaches it, possibly after
    // this is gone: it reaches the count through its own share.
    DispatchJob countedOnMain(DispatchJob job) {
        ++m_handedOver;
        m_mainWaiting->fetch_add(1);
        return [waiting = m_mainWaiting, job = std::move(job)] {
            waiting->fetch_sub(1);
            job();
        };
    }

    QThreadPool m_pool;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_jobs = 0;
    std::atomic<uint64_t> m_handedOver{0};
    std::shared_ptr<std::atomic<int>> m_mainWaiting = std::make_shared<std::atomic<int>>(0);
};

QtDispatcher::QtDispatcher(int poolSize) : m_impl(std::make_unique<Impl>(poolSize)) {}

QtDispatcher::~QtDispatcher() = default;

void QtDispatcher::PostToMain(DispatchJob job) {
    InvokeQueued(QCoreApplication::instance(), m_impl->countedOnMain(std::move(job)));
}

void QtDispatcher::SyncOnMain(DispatchJob job) {
    if (Platform::IsMainThread()) {
        job();
        return;
    }
    std::binary_semaphore done(0);
    std::exception_ptr failure;
    InvokeQueued(QCoreApplication::instance(), m_impl->countedOnMain([&job, &done, &failure] {
        try {
            job();
        } catch (...) {
            failure = std::current_exception();
        }
        done.release();
    }));
    {
        BlockingScope blocking;
        done.acquire();
    }
    if (failure)
        std::rethrow_exception(failure);
}

void QtDispatcher::PostToBackground(DispatchJob job) {
    Impl* impl = m_impl.get();
    ++impl->m_handedOver;
    impl->jobStarted();
    StartInPool(impl->m_pool, [impl, job = std::move(job)]() mutable {
        struct HooksScope {
            explicit HooksScope(Impl* hooks) : impl(hooks), previous(CurrentBlockingHooks()) {
                CurrentBlockingHooks() = hooks;
            }
            ~HooksScope() {
                CurrentBlockingHooks() = previous;
                impl->jobEnded();
            }
            Impl* impl;
            BlockingHooks* previous;
        } scope(impl);
        // The job's captures go before the job counts as ended: a waiter may then free what they
        // point to.
        DispatchJob running = std::move(job);
        running();
    });
}

bool QtDispatcher::WaitForBackground(int msecs) {
    return m_impl->waitForDone(msecs);
}

QtDispatcher::Activity QtDispatcher::CurrentActivity() const {
    Activity activity;
    activity.handedOver = m_impl->m_handedOver.load();
    activity.mainWaiting = m_impl->m_mainWaiting->load();
    std::lock_guard lock(m_impl->m_mutex);
    activity.background = m_impl->m_jobs;
    return activity;
}

void ServeMainThreadEvents(int msecs) {
    QEventLoop loop;
    QTimer::singleShot(std::max(msecs, 0), &loop, &QEventLoop::quit);
    loop.exec();
}

void ServeUntilBackgroundDone(Dispatcher& dispatcher) {
    if (auto* qt = dynamic_cast<QtDispatcher*>(&dispatcher))
        while (!qt->WaitForBackground(0))
            ServeMainThreadEvents(0);
}

namespace {
// Touched by the main thread only: the pump runs there alone.
int gServingWaits = 0;
} // namespace

bool IsServingAWait() {
    return gServingWaits > 0;
}

void InstallQtRunLoopPump() {
    Platform::SetRunLoopPump([](double seconds) {
        struct Serving {
            Serving() { ++gServingWaits; }
            ~Serving() { --gServingWaits; }
            Serving(const Serving&) = delete;
            Serving& operator=(const Serving&) = delete;
        } serving;
        if (QCoreApplication::instance() == nullptr) {
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
            return;
        }
        ServeMainThreadEvents(static_cast<int>(std::lround(seconds * 1000)));
    });
}

void RemoveQtRunLoopPump() {
    Platform::SetRunLoopPump({});
}
