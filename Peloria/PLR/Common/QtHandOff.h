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

#if defined(PELORIA_TSAN)
// The work with its edge. Qt may let go of its copy on either thread, the posting one included
// (the event and the call each hold the work): the work's own state dies on the thread that ran
// it, and whichever thread destroys the rest first takes the edge back.
template <class Job> class Edged {
public:
    explicit Edged(Job job) : m_edge(std::make_shared<char>(0)), m_job(std::move(job)) {}
    Edged(const Edged&) = default;
    Edged(Edged&&) = default;
    Edged& operator=(const Edged&) = delete;
    Edged& operator=(Edged&&) = delete;
    ~Edged() {
        if (void* edge = Address())
            __tsan_acquire(edge);
    }

    void Release() { __tsan_release(m_edge.get()); }
    void operator()() {
        void* edge = Address();
        __tsan_acquire(edge);
        {
            Job running = std::move(m_job);
            running();
        }
        __tsan_release(edge);
    }

private:
    // The edge's address is itself part of what was handed over: read before the edge holds. Null
    // in a copy that was moved from.
    void* Address() const {
        __tsan_ignore_thread_begin();
        void* address = m_edge.get();
        __tsan_ignore_thread_end();
        return address;
    }

    std::shared_ptr<char> m_edge;
    Job m_job;
};
#endif

// The work, wrapped to acquire the edge that the posting thread released.
template <class Job> auto WithEdge(Job job) {
#if defined(PELORIA_TSAN)
    Edged<Job> wrapped(std::move(job));
    wrapped.Release();
    return wrapped;
#else
    return job;
#endif
}

// Around the Qt call that takes the wrapped work.
struct QtScope {
#if defined(PELORIA_TSAN)
    QtScope() {
        __tsan_ignore_thread_begin();
    }
    ~QtScope() {
        __tsan_ignore_thread_end();
    }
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
