// Which file's settings the library's store holds, with the roads that load, edit and write it
// meeting in the orders that threads allow: a write held inside the library while another thread
// takes the next file, an edit made for a file the store has left, a step of the history with a
// write just before it, a refusal and a rename inside one write. The library's profile write and
// history step are wrapped here, so that a test can act at the moment the controller calls them.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "MainControllerRef.h"
#include "MainControllerTestSupport.h"

namespace {

using AttachProc = RCNVResultCode (*)(long, const char*);
using RestoreProc = RCNVResultCode (*)(long);
using PreviewProc = RCNVResultCode (*)(long, unsigned char**, unsigned long*);
using SendProc = RCNVResultCode (*)(char*);

// What the next call of the wrapped function does in place of the plain call; it is given the
// library's own function. Taken by the first call that comes.
std::mutex gHookLock;
std::function<RCNVResultCode(AttachProc, long, const char*)> gAttachHook;
std::function<RCNVResultCode(RestoreProc, long)> gRestoreHook;
std::function<RCNVResultCode(PreviewProc, long, unsigned char**, unsigned long*)> gPreviewHook;
std::function<RCNVResultCode(SendProc, char*)> gSendHook;

template <typename Hook> Hook TakeHook(Hook& hook) {
    std::lock_guard<std::mutex> lock(gHookLock);
    return std::exchange(hook, nullptr);
}

// Runs `call` with the lock hooks set on the calling thread, which holds no lock yet.
template <typename Call> auto WithLockHooks(LockHooks& hooks, Call call) {
    LockHooks* previous = std::exchange(CurrentLockHooks(), &hooks);
    auto result = call();
    CurrentLockHooks() = previous;
    return result;
}

// The order of two threads at the lock the first of them waits on: the waiter is told when it waits,
// and the holder, once it lets that lock go, goes on only after the waiter took it.
class LockHandOver {
public:
    std::future<void> Waiting() { return m_waiting.get_future(); }
    LockHooks& waiter() { return m_waiter; }
    LockHooks& holder() { return m_holder; }

private:
    struct Waiter : LockHooks {
        LockHandOver& order;
        explicit Waiter(LockHandOver& o) : order(o) {}
        void Waiting(CRITICAL_SECTION* cs) override {
            std::lock_guard<std::mutex> lock(order.m_lock);
            if (order.m_awaited != nullptr)
                return;
            order.m_awaited = cs;
            order.m_waiting.set_value();
        }
        void Taken(CRITICAL_SECTION* cs) override {
            std::lock_guard<std::mutex> lock(order.m_lock);
            if (cs == order.m_awaited)
                order.m_taken = true;
            order.m_changed.notify_all();
        }
    };
    struct Holder : LockHooks {
        LockHandOver& order;
        explicit Holder(LockHandOver& o) : order(o) {}
        void Released(CRITICAL_SECTION* cs) override {
            std::unique_lock<std::mutex> lock(order.m_lock);
            if (cs == order.m_awaited)
                order.m_changed.wait(lock, [this] { return order.m_taken; });
        }
    };
    std::mutex m_lock;
    std::condition_variable m_changed;
    CRITICAL_SECTION* m_awaited = nullptr;
    bool m_taken = false;
    std::promise<void> m_waiting;
    Waiter m_waiter{*this};
    Holder m_holder{*this};
};

} // namespace

extern "C" RCNVResultCode RCNV_AttachProfile(long lEditable, const char* pSaveFilePath) {
    static const auto library = reinterpret_cast<AttachProc>(dlsym(RTLD_NEXT, "RCNV_AttachProfile"));
    if (auto hook = TakeHook(gAttachHook))
        return hook(library, lEditable, pSaveFilePath);
    return library(lEditable, pSaveFilePath);
}

extern "C" RCNVResultCode RCNV_RestoreHistory(long lRestore) {
    static const auto library = reinterpret_cast<RestoreProc>(dlsym(RTLD_NEXT, "RCNV_RestoreHistory"));
    if (auto hook = TakeHook(gRestoreHook))
        return hook(library, lRestore);
    return library(lRestore);
}

extern "C" RCNVResultCode RCNV_PreviewImage(long lPreviewMode, unsigned char** ppPreview,
                                            unsigned long* plSize) {
    static const auto library = reinterpret_cast<PreviewProc>(dlsym(RTLD_NEXT, "RCNV_PreviewImage"));
    if (auto hook = TakeHook(gPreviewHook))
        return hook(library, lPreviewMode, ppPreview, plSize);
    return library(lPreviewMode, ppPreview, plSize);
}

extern "C" RCNVResultCode RCNV_SendImage(char* pFilepath) {
    static const auto library = reinterpret_cast<SendProc>(dlsym(RTLD_NEXT, "RCNV_SendImage"));
    if (auto hook = TakeHook(gSendHook))
        return hook(library, pFilepath);
    return library(pFilepath);
}

namespace maincontrollerstore_test {

using namespace maincontrollertest;

namespace {

class StoreTest : public ControllerTest {
protected:
    void TearDown() override {
        TakeHook(gAttachHook);
        TakeHook(gRestoreHook);
        TakeHook(gPreviewHook);
        TakeHook(gSendHook);
        ControllerTest::TearDown();
    }
    fs::path ProfileOf(const std::string& name) {
        return images.path / (fs::path(name).stem().string() + ".VQ2");
    }
    // The sharpness the file's profile holds, read by taking the file into the camera.
    int64_t StoredSharpness(const std::string& fileID) {
        EXPECT_EQ(controller.PreSendImage(fileID), 0);
        int64_t sharpness = 0;
        EXPECT_EQ(controller.GetSharpness(sharpness), 0);
        return sharpness;
    }
    // Two registered files, the second with a profile of its own holding `othersOwn`; the first is
    // in the camera. Also the camera's sharpness values but the first file's own.
    struct Files {
        std::string nameA, nameB, a, b;
        std::vector<int64_t> values;
    };
    void TwoFiles(Files& files) {
        files.nameA = "P1000001.ORW";
        files.nameB = "P1000002.ORW";
        files.a = AddRaw(files.nameA);
        files.b = AddRaw(files.nameB);
        ASSERT_EQ(controller.UpdateFileInfo(), 0);
        ASSERT_EQ(controller.PreSendImage(files.a), 0);
        int64_t own = 0;
        ASSERT_EQ(controller.GetSharpness(own), 0);
        std::vector<int64_t> caps;
        ASSERT_EQ(controller.CapSharpness(caps), 0);
        for (int64_t value : caps)
            if (value != own)
                files.values.push_back(value);
        ASSERT_GE(files.values.size(), 3u);
        ASSERT_EQ(controller.PreSendImage(files.b), 0);
        ASSERT_EQ(controller.SetSharpness(files.values[0]), 0);
        ASSERT_EQ(controller.AttachProfile(files.b), 0);
        ASSERT_EQ(controller.PreSendImage(files.a), 0);
        ASSERT_EQ(controller.GetStoreFileID(), files.a);
    }
};

// The preview emptied while the next file is being taken on the executor: the write of the first
// file's change, held inside the library, ends before the next file's settings load, so the first
// file's profile holds its own edit and its own name, never the next file's settings or cleared
// ones.
TEST_F(StoreTest, AWriteHeldInTheLibraryEndsBeforeTheNextFileIsLoaded) {
    Connect();
    Files files;
    ASSERT_NO_FATAL_FAILURE(TwoFiles(files));
    const int64_t edit = files.values[1];
    ASSERT_EQ(controller.SetSharpness(edit), 0);

    std::promise<void> held, release;
    std::shared_future<void> released = release.get_future().share();
    {
        std::lock_guard<std::mutex> lock(gHookLock);
        gAttachHook = [&held, released](AttachProc library, long editable, const char* path) {
            held.set_value();
            released.wait();
            return library(editable, path);
        };
    }
    HeldRef<PLRFileInfo> record(controller.GetFileController()->GetFileInfo(files.a));
    std::thread emptied([&] { controller.LeavePreviewedFile(record.get()); });
    held.get_future().wait();
    // A strip step to the other file, as the executor makes it.
    auto step = std::async(std::launch::async, [&] {
        bool changed = false;
        EXPECT_EQ(controller.LoadAttachedProfile(files.b, false), 0);
        EXPECT_EQ(controller.LoadImage(files.b, 0, &changed, 0), 0);
    });
    // The step must wait for the write; given a moment, a step that does not wait has loaded the
    // other file's settings by now.
    step.wait_for(std::chrono::seconds(1));
    release.set_value();
    emptied.join();
    step.get();

    const std::string profile = rcnvtest::ReadText(ProfileOf(files.nameA));
    EXPECT_NE(profile.find(files.nameA), std::string::npos) << profile;
    EXPECT_EQ(profile.find(files.nameB), std::string::npos) << profile;
    EXPECT_EQ(StoredSharpness(files.a), edit);
    EXPECT_EQ(StoredSharpness(files.b), files.values[0]);
}

// Made for the file the panel showed, an edit or a menu's snapshot and restore that reaches the
// store after the next file's settings were loaded is not made: the next file keeps its settings
// and its profile, and nothing is pending.
TEST_F(StoreTest, AChangeMadeForALeftFileIsNotMade) {
    Connect();
    Files files;
    ASSERT_NO_FATAL_FAILURE(TwoFiles(files));
    const std::string profileB = rcnvtest::ReadText(ProfileOf(files.nameB));
    struct Case {
        const char* name;
        // Before the step: what the panel did while it showed the first file.
        std::function<void()> before;
        // After the step's profile load: what reaches the store for the first file.
        std::function<void()> after;
    };
    const Case cases[] = {
        {"an edit", [] {},
         [&] {
             EXPECT_FALSE(controller.ChangeStoreOf(files.a, [&] {
                 controller.PushHistory();
                 controller.SetSharpness(files.values[2]);
             }));
         }},
        {"a value menu opened on the first file and closed after the step",
         [&] { EXPECT_TRUE(controller.ChangeStoreOf(files.a, [&] { controller.SaveRawSettings(); })); },
         [&] { EXPECT_FALSE(controller.ChangeStoreOf(files.a, [&] { controller.LoadRawSettings(); })); }},
        {"an undo", [] {},
         [&] { EXPECT_FALSE(controller.ChangeStoreOf(files.a, [&] { controller.RestoreHistory(0); })); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(controller.PreSendImage(files.a), 0);
        c.before();
        ASSERT_EQ(controller.LoadAttachedProfile(files.b, false), 0);
        EXPECT_EQ(controller.GetStoreFileID(), files.b);
        c.after();
        EXPECT_FALSE(controller.IsSettingsChanged());
        int64_t sharpness = 0;
        ASSERT_EQ(controller.GetSharpness(sharpness), 0);
        EXPECT_EQ(sharpness, files.values[0]);
        bool changed = false;
        ASSERT_EQ(controller.LoadImage(files.b, 0, &changed, 0), 0);
        ASSERT_EQ(controller.PreSendImage(files.b), 0);
        ASSERT_EQ(controller.PreSendImage(files.a), 0);
        EXPECT_EQ(rcnvtest::ReadText(ProfileOf(files.nameB)), profileB);
        EXPECT_EQ(StoredSharpness(files.b), files.values[0]);
    }
}

// The store's file told: each load of another file's settings and each leave is told, on the thread
// that made it; an edit or a load of the same file is not.
TEST_F(StoreTest, EachChangeOfTheStoresFileIsTold) {
    Connect();
    Files files;
    ASSERT_NO_FATAL_FAILURE(TwoFiles(files));
    struct Case {
        const char* name;
        std::function<void()> act;
        size_t told;
        std::string store;
    };
    const Case cases[] = {
        {"an edit", [&] { ASSERT_EQ(controller.SetSharpness(files.values[1]), 0); }, 0, files.a},
        {"the same file sent again", [&] { ASSERT_EQ(controller.PreSendImage(files.a), 0); }, 0, files.a},
        // Left, then loaded.
        {"the next file taken", [&] { ASSERT_EQ(controller.LoadAttachedProfile(files.b, false), 0); }, 2,
         files.b},
        {"the file left",
         [&] {
             HeldRef<PLRFileInfo> record(controller.GetFileController()->GetFileInfo(files.b));
             controller.LeavePreviewedFile(record.get());
         },
         1, std::string()},
        {"the first file sent", [&] { ASSERT_EQ(controller.PreSendImage(files.a), 0); }, 1, files.a},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notifications.Clear();
        c.act();
        EXPECT_EQ(notifications.Count(NOTIFY_STORE_FILE_CHANGED), c.told);
        EXPECT_EQ(controller.GetStoreFileID(), c.store);
    }
}

// An edit that lands while its file's change is being written, after the library took the
// settings: the write succeeds, the newer edit stays pending and is written next.
TEST_F(StoreTest, AnEditDuringASucceedingWriteStaysPending) {
    Connect();
    Files files;
    ASSERT_NO_FATAL_FAILURE(TwoFiles(files));
    ASSERT_EQ(controller.SetSharpness(files.values[1]), 0);
    {
        std::lock_guard<std::mutex> lock(gHookLock);
        gAttachHook = [&](AttachProc library, long editable, const char* path) {
            const RCNVResultCode result = library(editable, path);
            EXPECT_EQ(controller.SetSharpness(files.values[2]), 0);
            return result;
        };
    }
    EXPECT_EQ(controller.changeImage(), 0);
    EXPECT_TRUE(controller.IsSettingsChanged());
    EXPECT_EQ(controller.changeImage(), 0);
    EXPECT_FALSE(controller.IsSettingsChanged());
    ASSERT_EQ(controller.PreSendImage(files.b), 0);
    EXPECT_EQ(StoredSharpness(files.a), files.values[2]);
}

// A write that comes between an undo or redo's mark and the library's step stores the settings
// from before the step; the step is then a change of its own, and stored.
TEST_F(StoreTest, AWriteJustBeforeAHistoryStepLeavesTheStepPending) {
    Connect();
    Files files;
    ASSERT_NO_FATAL_FAILURE(TwoFiles(files));
    const int64_t first = files.values[1], second = files.values[2];
    struct Step {
        int64_t direction;
        int64_t after;
    };
    for (const Step& step : {Step{0, first}, Step{1, second}}) {
        SCOPED_TRACE(step.direction);
        // A history of two edits, at the second; for a redo, one undo back to the first.
        ASSERT_EQ(controller.PushHistory(), 0);
        ASSERT_EQ(controller.SetSharpness(first), 0);
        ASSERT_EQ(controller.PushHistory(), 0);
        ASSERT_EQ(controller.SetSharpness(second), 0);
        if (step.direction == 1) {
            const int64_t undone = controller.RestoreHistory(0);
            ASSERT_TRUE(undone == 0 || undone == MC_ERR_UNDO_TO_ATTACHED) << std::hex << undone;
        }
        {
            std::lock_guard<std::mutex> lock(gHookLock);
            gRestoreHook = [&](RestoreProc library, long direction) {
                controller.changeImage();
                return library(direction);
            };
        }
        const int64_t result = controller.RestoreHistory(step.direction);
        EXPECT_TRUE(result == 0 || result == MC_ERR_UNDO_TO_ATTACHED) << std::hex << result;
        EXPECT_TRUE(controller.IsSettingsChanged());
        EXPECT_EQ(controller.changeImage(), 0);
        ASSERT_EQ(controller.PreSendImage(files.b), 0);
        EXPECT_EQ(StoredSharpness(files.a), step.after);
    }
}

// A retry refused while a rating gives the file a new ID inside the same write: the change stays
// pending for the file under its new ID, is not told again, and is written once the place is free.
TEST_F(StoreTest, ARefusalDuringARenameStaysWithTheFile) {
    Connect();
    Files files;
    ASSERT_NO_FATAL_FAILURE(TwoFiles(files));
    ASSERT_TRUE(fs::create_directory(ProfileOf(files.nameA)));
    ASSERT_EQ(controller.SetSharpness(files.values[1]), 0);
    std::string renewed;
    {
        std::lock_guard<std::mutex> lock(gHookLock);
        gAttachHook = [&](AttachProc library, long editable, const char* path) {
            const RCNVResultCode result = library(editable, path);
            EXPECT_EQ(controller.SetRating((images.path / files.nameA).string(), 0, 0, 3), 0);
            renewed = Register(files.nameA);
            controller.ChangeFileID(files.a, renewed);
            return result;
        };
    }
    EXPECT_NE(controller.changeImage(), 0);
    ASSERT_NE(renewed, files.a);
    EXPECT_EQ(notifications.Count(NOTIFY_ATTACHED_PROFILE_ERROR), 1u);
    EXPECT_EQ(controller.GetSentFileID(), renewed);
    EXPECT_EQ(controller.GetStoreFileID(), renewed);
    EXPECT_TRUE(controller.IsSettingsChanged());
    EXPECT_NE(controller.changeImage(), 0);
    EXPECT_TRUE(controller.IsSettingsChanged());
    EXPECT_EQ(notifications.Count(NOTIFY_ATTACHED_PROFILE_ERROR), 1u);

    fs::remove(ProfileOf(files.nameA));
    EXPECT_EQ(controller.changeImage(), 0);
    EXPECT_FALSE(controller.IsSettingsChanged());
    ASSERT_EQ(controller.PreSendImage(files.b), 0);
    EXPECT_EQ(StoredSharpness(renewed), files.values[1]);
}

// A conversion's send, then another file's development held inside the library, then the
// conversion: it converts the file it was sent for or fails it, and never writes the other file's
// output under its entry.
TEST_F(StoreTest, AConversionAfterAnotherFilesDevelopmentConvertsItsOwnFileOrFailsIt) {
    Connect();
    Files files;
    ASSERT_NO_FATAL_FAILURE(TwoFiles(files));
    TempDir output;
    ASSERT_EQ(controller.SendImagePreConv(files.a), 0);

    std::promise<void> held, release;
    std::shared_future<void> released = release.get_future().share();
    {
        std::lock_guard<std::mutex> lock(gHookLock);
        gPreviewHook = [&held, released](PreviewProc library, long mode, unsigned char** buffer,
                                         unsigned long* size) {
            held.set_value();
            released.wait();
            return library(mode, buffer, size);
        };
    }
    auto developed = std::async(std::launch::async, [&] {
        bool changed = false;
        return controller.PreviewImage(files.b, 0, 0, &changed, false);
    });
    held.get_future().wait();
    auto converted = std::async(std::launch::async, [&] {
        std::string written;
        const int64_t result = controller.ConvertImage(files.a, output.path.string(), &written);
        return std::make_pair(result, written);
    });
    release.set_value();
    EXPECT_EQ(developed.get(), 0);
    const auto [result, written] = converted.get();

    const std::string stemA = fs::path(files.nameA).stem().string();
    std::vector<std::string> outputs;
    for (const auto& entry : fs::directory_iterator(output.path))
        outputs.push_back(entry.path().filename().string());
    for (const std::string& name : outputs)
        EXPECT_EQ(name.rfind(stemA, 0), 0u) << name << " written for " << files.nameA;
    if (result == 0) {
        EXPECT_FALSE(outputs.empty());
        EXPECT_NE(written.find(stemA), std::string::npos) << written;
    } else {
        EXPECT_EQ(result, MC_ERR_NOT_HELD);
        EXPECT_TRUE(outputs.empty()) << testing::PrintToString(outputs);
        EXPECT_TRUE(written.empty());
    }
}

// A batch's file held in its send while another file's development is asked: the development waits
// until the file is converted, and the file is converted into its own output.
TEST_F(StoreTest, ADevelopmentAskedDuringABatchFilesSendWaitsForItsConversion) {
    Connect();
    Files files;
    ASSERT_NO_FATAL_FAILURE(TwoFiles(files));
    ASSERT_EQ(controller.PreSendImage(files.b), 0);
    TempDir output;

    std::promise<void> held, release;
    std::shared_future<void> released = release.get_future().share();
    {
        std::lock_guard<std::mutex> lock(gHookLock);
        gSendHook = [&held, released](SendProc library, char* path) {
            held.set_value();
            released.wait();
            return library(path);
        };
    }
    std::atomic<bool> convertedFirst{false};
    // The conversion, once it lets the preview lock go, goes on only after the development waiting
    // for that lock took it: a lock let go between the send and the conversion lets the development
    // take the camera there.
    LockHandOver handOver;
    std::future<void> waiting = handOver.Waiting();
    auto converted = std::async(std::launch::async, [&] {
        return WithLockHooks(handOver.holder(), [&] {
            std::string written;
            const int64_t result = controller.SendAndConvertImage(files.a, output.path.string(), &written);
            return std::make_pair(result, written);
        });
    });
    held.get_future().wait();
    auto developed = std::async(std::launch::async, [&] {
        bool changed = false;
        const int64_t result = WithLockHooks(
            handOver.waiter(), [&] { return controller.PreviewImage(files.b, 0, 0, &changed, false); });
        // The conversion's output exists once the conversion has ended.
        convertedFirst = !fs::is_empty(output.path);
        return result;
    });
    // The send goes on only once the development waits on the preview lock, which the batch's file
    // holds from its send.
    waiting.wait();
    release.set_value();
    const auto [result, written] = converted.get();
    EXPECT_EQ(developed.get(), 0);
    EXPECT_TRUE(convertedFirst) << "the development ran between the send and the conversion";
    EXPECT_EQ(result, 0);
    const std::string stemA = fs::path(files.nameA).stem().string();
    EXPECT_NE(written.find(stemA), std::string::npos) << written;
    std::vector<std::string> outputs;
    for (const auto& entry : fs::directory_iterator(output.path))
        outputs.push_back(entry.path().filename().string());
    EXPECT_FALSE(outputs.empty());
    for (const std::string& name : outputs)
        EXPECT_EQ(name.rfind(stemA, 0), 0u) << name << " written for " << files.nameA;
}

} // namespace

} // namespace maincontrollerstore_test
