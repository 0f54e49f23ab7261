// Thread creation that fails: a stand-in for pthread_create refuses while a flag is set.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>

#include "WinHandle.h"

namespace {

// Makes thread creation fail on demand, to test what CreateThread reports. This pthread_create
// stands before the library's: it returns EAGAIN while the flag is set and otherwise passes the
// call on. The test raises the flag around one call, expects a null handle with the error left in
// the id, then checks that creation and waiting work again.
std::atomic<bool> gRefuseThreads{false};

void* Nothing(void*) {
    return nullptr;
}

} // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                              void* arg) {
    if (gRefuseThreads.load())
        return EAGAIN;
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    // RTLD_NEXT looks past this definition, which a call by name would enter again without end.
    static Create next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    return next(thread, attr, start, arg);
}

TEST(PlrWinThreadCreate, FailedCreationGivesNullAndTheError) {
    gRefuseThreads = true;
    int64_t id = 0;
    HANDLE thread = CreateThread(nullptr, 0, &Nothing, nullptr, 0, &id);
    gRefuseThreads = false;
    EXPECT_EQ(thread, nullptr);
    EXPECT_EQ(id, EAGAIN);
    // A null handle never hangs a wait.
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_FAILED);

    HANDLE running = CreateThread(nullptr, 0, &Nothing, nullptr, 0, &id);
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(WaitForSingleObject(running, INFINITE), WAIT_OBJECT_0);
    JoinThread(running, nullptr);
    CloseHandle(running);
}
