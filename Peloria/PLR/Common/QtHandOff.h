// Work handed to another thread through Qt's event queues and thread pools. Qt hands it over
// through locks that ThreadSanitizer cannot see, Qt not being built with it; in that build each
// hand-off carries an edge of its own: the posting thread releases it once the work is built, the
// thread that runs the work acquires it first, and Qt's copies of the work in between are left out
// of the checks. In every other build these are the plain Qt calls.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThreadPool>

#include <memory>
#include <utility>

#if defined(PELORIA_TSAN)
#include <sanitizer/tsan_interface.h>
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();
#endif

namespace qthandoff {

// The work, wrapped to acquire the edge that the posting thread released.
template <class Job> auto WithEdge(Job job) {
#if defined(PELORIA_TSAN)
    auto edge = std::make_shared<char>(0);
    auto wrapped = [edge, job = std::move(job)]() mutable {
        // The edge's address is itself part of what was handed over: read before the edge holds.
        __tsan_ignore_thread_begin();
        void* address = edge.get();
        __tsan_ignore_thread_end();
        __tsan_acquire(address);
        job();
    };
    __tsan_release(edge.get());
    return wrapped;
#else
    return job;
#endif
}

// Around the Qt call that takes the wrapped work.
struct QtScope {
#if defined(PELORIA_TSAN)
    QtScope() { __tsan_ignore_thread_begin(); }
    ~QtScope() { __tsan_ignore_thread_end(); }
#endif
};

} // namespace qthandoff

// Runs the job on the context's thread from its event loop.
template <class Job> void InvokeQueued(QObject* context, Job job) {
    auto handed = qthandoff::WithEdge(std::move(job));
    [[maybe_unused]] qthandoff::QtScope scope;
    QMetaObject::invokeMethod(context, std::move(handed), Qt::QueuedConnection);
}

// Runs the job on the context's thread and waits until it has run.
template <class Job> void InvokeBlocking(QObject* context, Job job) {
#if defined(PELORIA_TSAN)
    // The way back: what the job wrote is the waiting thread's to read.
    auto back = std::make_shared<char>(0);
    auto handed = qthandoff::WithEdge([&job, done = back.get()]() mutable {
        job();
        __tsan_release(done);
    });
    {
        qthandoff::QtScope scope;
        QMetaObject::invokeMethod(context, std::move(handed), Qt::BlockingQueuedConnection);
    }
    __tsan_acquire(back.get());
#else
    QMetaObject::invokeMethod(context, std::move(job), Qt::BlockingQueuedConnection);
#endif
}

// Runs the job on one of the pool's threads.
template <class Job> void StartInPool(QThreadPool& pool, Job job) {
    auto handed = qthandoff::WithEdge(std::move(job));
    [[maybe_unused]] qthandoff::QtScope scope;
    pool.start(std::move(handed));
}
