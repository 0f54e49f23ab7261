#include "Dispatcher.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThreadPool>
#include <QTimer>

#include <cmath>
#include <exception>
#include <semaphore>
#include <thread>

#include "BlockingScope.h"
#include "Platform/Platform.h"

class QtDispatcher::Impl : public BlockingHooks {
public:
    explicit Impl(int poolSize) {
        if (poolSize > 0)
            m_pool.setMaxThreadCount(poolSize);
    }
    ~Impl() override { m_pool.waitForDone(); }

    // While a job waits, the pool may start one more thread for the jobs queued behind it.
    void BeginBlocking() override { m_pool.releaseThread(); }
    void EndBlocking() override { m_pool.reserveThread(); }

    QThreadPool m_pool;
};

QtDispatcher::QtDispatcher(int poolSize) : m_impl(std::make_unique<Impl>(poolSize)) {}

QtDispatcher::~QtDispatcher() = default;

void QtDispatcher::PostToMain(DispatchJob job) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(job), Qt::QueuedConnection);
}

void QtDispatcher::SyncOnMain(DispatchJob job) {
    if (Platform::IsMainThread()) {
        job();
        return;
    }
    std::binary_semaphore done(0);
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&job, &done, &failure] {
            try {
                job();
            } catch (...) {
                failure = std::current_exception();
            }
            done.release();
        },
        Qt::QueuedConnection);
    {
        BlockingScope blocking;
        done.acquire();
    }
    if (failure)
        std::rethrow_exception(failure);
}

void QtDispatcher::PostToBackground(DispatchJob job) {
    Impl* impl = m_impl.get();
    impl->m_pool.start([impl, job = std::move(job)] {
        struct HooksScope {
            explicit HooksScope(BlockingHooks* hooks) : previous(CurrentBlockingHooks()) {
                CurrentBlockingHooks() = hooks;
            }
            ~HooksScope() { CurrentBlockingHooks() = previous; }
            BlockingHooks* previous;
        } scope(impl);
        job();
    });
}

bool QtDispatcher::WaitForBackground(int msecs) {
    return m_impl->m_pool.waitForDone(msecs);
}

void InstallQtRunLoopPump() {
    Platform::SetRunLoopPump([](double seconds) {
        if (QCoreApplication::instance() == nullptr) {
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
            return;
        }
        int msecs = static_cast<int>(std::lround(seconds * 1000));
        if (msecs <= 0) {
            QCoreApplication::processEvents();
            return;
        }
        QEventLoop loop;
        QTimer::singleShot(msecs, &loop, &QEventLoop::quit);
        loop.exec();
    });
}

void RemoveQtRunLoopPump() {
    Platform::SetRunLoopPump({});
}
