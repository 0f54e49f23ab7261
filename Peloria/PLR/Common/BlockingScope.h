// Lets a thread pool start another worker while one of its jobs blocks (on a lock, a gate or the
// main thread), so a job that waits never keeps a queued job from starting.
#pragma once

class BlockingHooks {
public:
    virtual ~BlockingHooks() = default;
    virtual void BeginBlocking() = 0;
    virtual void EndBlocking() = 0;
};

// The pool whose job runs on this thread sets its hooks for the job's duration; elsewhere null.
BlockingHooks*& CurrentBlockingHooks();

class BlockingScope {
public:
    BlockingScope() : m_hooks(CurrentBlockingHooks()) {
        if (m_hooks != nullptr)
            m_hooks->BeginBlocking();
    }
    ~BlockingScope() {
        if (m_hooks != nullptr)
            m_hooks->EndBlocking();
    }
    BlockingScope(const BlockingScope&) = delete;
    BlockingScope& operator=(const BlockingScope&) = delete;

private:
    BlockingHooks* m_hooks;
};
