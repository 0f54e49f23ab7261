// The simulated camera: the camera SDK's 21 functions over cameras described by an INI file, and the
// CAMSIM_* controls that tests use to plug cameras and inject faults. All state sits behind one mutex.
#include <pthread.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

#include "CAMKITAPI.h"
#include "CameraSimControl.h"
#include "SimConfig.h"
#include "SimDevelop.h"

// C linkage keeps the plain function name, and default visibility keeps the symbol exported even
// when the rest of the module is built with hidden symbols.
#define CAMSIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace camsim {
namespace {

using Clock = std::chrono::steady_clock;

// The SDK's error numbers.
constexpr long kErrorState = 0x1001;     // not initialised, camera already open, nothing to read or develop
constexpr long kErrorParameter = 0x1002; // null or malformed argument, unknown handle
constexpr long kErrorNoCamera = 0x2001;  // no such camera, or it was unplugged
constexpr long kErrorInternal = 0x9100;  // the camera failed inside
constexpr long kErrorNotSupported = CAMKIT_ERROR_NOT_SUPPORTED;
constexpr long kErrorBusy = CAMKIT_ERROR_BUSY;
constexpr long kErrorCombination = CAMKIT_ERROR_COMBINATION;

constexpr long kInterfaceUSB = 1;
constexpr long kCameraModeOther = 0x1;
// The low 12 bits of a slot argument carry the slot number, so 0x1003 means slot 3. Higher bits
// are ignored by the simulator.
constexpr long kSlotNumberMask = 0xFFF;
// Above zero, because a camera's openHandle uses 0 for "not open" and a null handle must not match
// an entry in the handle table.
constexpr uintptr_t kFirstHandle = 0x5100;

// The SDK functions, numbered as their API codes in CAMKIT_GetErrorNumber.
enum Function : int {
    // The numbering starts at 1 so that 0 can mean "no such function". The values leave the module
    // as API codes, and they also index kFunctionNames and the control entries, so changing their
    // order changes all three.
    kInit = 1,
    kExit,
    kDetect,
    kOpenEx,
    kClose,
    kGetErrorNumber,
    kGetDeviceInfo,
    kReadImageInfo,
    kReadImage,
    kDeleteImage,
    kCheckBatteryInfo,
    kSendRAWFromPC,
    kConvertRAWImage,
    kGetIOPCode,
    kSetRAWSettings,
    kGetRAWSettings,
    kGetTetherRAWConditionCode,
    kGetTetherRawCompatibilityCode,
    kGetSerialNo,
    kSetCustomSettingParameter,
    kGetCustomSettingParameter,
    // One past the last function, 22 here; it sizes the tables, whose entry 0 stands for no
    // function.
    kFunctionEnd
};

// Must stay in the order of the enum, since FindFunction turns a position in this table into the
// function's number. A name left out at the end would be a null pointer that strcmp then reads.
constexpr const char* kFunctionNames[kFunctionEnd] = {
    "",
    "CAMKIT_Init",
    "CAMKIT_Exit",
    "CAMKIT_Detect",
    "CAMKIT_OpenEx",
    "CAMKIT_Close",
    "CAMKIT_GetErrorNumber",
    "CAMKIT_GetDeviceInfo",
    "CAMKIT_ReadImageInfo",
    "CAMKIT_ReadImage",
    "CAMKIT_DeleteImage",
    "CAMKIT_CheckBatteryInfo",
    "CAMKIT_SendRAWFromPC",
    "CAMKIT_ConvertRAWImage",
    "CAMKIT_GetIOPCode",
    "CAMKIT_SetRAWSettings",
    "CAMKIT_GetRAWSettings",
    "CAMKIT_GetTetherRAWConditionCode",
    "CAMKIT_GetTetherRawCompatibilityCode",
    "CAMKIT_GetSerialNo",
    "CAMKIT_SetCustomSettingParameter",
    "CAMKIT_GetCustomSettingParameter",
};

using RAWFile = std::shared_ptr<const std::vector<unsigned char>>;

// The sent file as the image processor reads it: once, at its first development, as a camera keeps
// the decoded sensor data of the file it holds. Only the processor thread touches `file`.
struct DecodedFile {
    // Shares ownership of the bytes, so they outlive a newer file sent while this one is still
    // being developed.
    RAWFile raw;
    std::unique_ptr<SentFile> file;
};

// An image the camera makes: first developed by the image processor, then waiting to be read until
// the configured delay has passed after its development.
struct WaitingImage {
    std::string name;
    // Also set after a failed development. The image data and the ready time mean something only
    // once this is set and failed is not.
    bool developed = false;
    bool failed = false;    // the development failed: the camera reports it once, then forgets it
    bool discarded = false; // deleted, or its camera is gone: not worth developing any more
    DevelopedImage image;
    Clock::time_point ready;
};

// One development for the image processor, with what it needs taken when it was ordered.
struct DevelopJob {
    // Shared with the camera's queue, so the processor still has somewhere to write when the image
    // is deleted or the camera is replaced during development.
    std::shared_ptr<WaitingImage> image;
    std::shared_ptr<DecodedFile> sent;
    // A copy: settings changed after the order apply to later developments, not to this one.
    CAMKIT_RAWSettings settings{};
    long quality = kDevelopFull;
    std::chrono::milliseconds delay{0};
};

// What one configured camera holds. Its received file, settings, slots and images belong to the
// camera and not to a handle, so they survive closing, unplugging and opening again, until
// Configure rebuilds the list.
struct Camera {
    CameraConfig config;
    bool attached = true;
    uintptr_t openHandle = 0; // 0: not open
    bool holdsRAW = false;
    // Starts as an empty file rather than null, so CAMSIM_QueueImages and CAMSIM_GetSentRAW can
    // read it before anything was sent. Whether a file was sent is told by holdsRAW.
    RAWFile raw = std::make_shared<const std::vector<unsigned char>>();
    // Null until the first file is sent; CAMKIT_ConvertRAWImage checks holdsRAW before it orders
    // work that uses this.
    std::shared_ptr<DecodedFile> decoded;
    CAMKIT_RAWSettings settings{};
    // Oldest first. Reading, deleting and reporting act on the front image alone, so one that is
    // not ready holds back those behind it.
    std::deque<std::shared_ptr<WaitingImage>> images;
    // The working copy that custom-setting calls read and write, filled from the configuration.
    std::array<SlotConfig, kSlotCount> slots;
    long imageNumber = 0;
};

// A handle goes from Open to Closed, or from Open through Unplugged to Closed, and does not return
// to Open: a camera plugged in again needs a new handle.
enum class HandleState { Open, Unplugged, Closed };

// Kept in the table after closing, so an error made with a closed handle can still be queried. The
// camera is held as an index into Simulator::cameras, which is valid because Configure clears the
// handles together with the cameras.
struct Handle {
    std::size_t camera = 0;
    HandleState state = HandleState::Open;
    long apiCode = 0;
    long errorNumber = 0;
};

// Counters and injected faults of one SDK function. A hold passes through holdArmed (the next call
// shall stop), held (a call is waiting) and released (it may go on), and the held call clears the
// last two itself when it wakes.
struct FunctionControl {
    long calls = 0;
    long busyAnswers = 0;
    long failure = 0;
    bool holdArmed = false;
    bool held = false;
    bool released = false;
};

// The shared state of the whole module. Exported functions reach it through Call or Locked, which
// take the mutex; the processor thread takes it itself and lets go of it while developing.
struct Simulator {
    Simulator() = default;
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;
    ~Simulator();

    std::mutex mutex;
    // Signals held and released calls, between Call and the hold controls. The processor has its
    // own condition, so neither side wakes the other needlessly.
    std::condition_variable changed;
    // The image processor: one thread that develops the ordered images one after the other.
    std::condition_variable work;
    std::deque<DevelopJob> jobs;
    // Not joinable until the first development is ordered, and again after CAMKIT_Exit has moved
    // the thread out; OrderDevelopment uses that to decide whether to start one.
    std::thread processor;
    bool stopping = false;
    // Raised by CAMKIT_Exit: the processor started before it ends, one started after goes on.
    unsigned long processorGeneration = 0;
    bool configured = false;
    bool initialised = false;
    // CAMKIT_Exit was called: the SDK's user is done with the module and unloads it.
    bool exited = false;
    std::vector<Camera> cameras;
    std::map<uintptr_t, Handle> handles;
    // Keeps counting across Configure, so a handle from before a reset does not match a camera
    // opened after it.
    uintptr_t nextHandle = kFirstHandle;
    // The last failure of any SDK call run through Call. Successful calls leave it as it is.
    long apiCode = 0;
    long errorNumber = 0;
    bool errorQueryFails = false;
    std::array<FunctionControl, kFunctionEnd> controls;
};

// Built at first use, which C++ makes thread-safe for a local static, and destroyed when the
// process ends or the module is unloaded.
Simulator& Sim() {
    static Simulator simulator;
    return simulator;
}

using Lock = std::unique_lock<std::mutex>;

// The image processor's loop; it develops without the lock, so that the camera answers meanwhile.
void Process(Simulator& sim, unsigned long generation) {
    pthread_setname_np(pthread_self(), CAMSIM_PROCESSOR_THREAD_NAME);
    Lock lock(sim.mutex);
    // Compares with the generation given at the start, so a thread that CAMKIT_Exit has dismissed
    // ends even if a new one was started before it woke.
    auto ended = [&] { return sim.stopping || sim.processorGeneration != generation; };
    for (;;) {
        sim.work.wait(lock, [&] { return ended() || !sim.jobs.empty(); });
        if (ended())
            return;
        DevelopJob job = std::move(sim.jobs.front());
        sim.jobs.pop_front();
        // Read under the lock, just before the work begins. An image discarded later is still
        // developed to the end, but its result is dropped together with the job.
        if (job.image->discarded)
            continue;
        lock.unlock();
        DevelopedImage image;
        bool failed = false;
        // An exception leaving a thread function would end the process, so any failure becomes a
        // flag that CAMKIT_ReadImageInfo reports.
        try {
            DecodedFile& sent = *job.sent;
            // Later developments of the same sent file skip the decoding. When decoding throws,
            // the pointer stays null and the next job tries again.
            if (!sent.file)
                sent.file = std::make_unique<SentFile>(ReadSentFile(sent.raw->data(), sent.raw->size()));
            image = DevelopSentFile(*sent.file, job.settings, job.quality);
        } catch (...) {
            failed = true;
        }
        // Taken again before the result is stored, because readers look at these fields under the
        // lock.
        lock.lock();
        job.image->image = std::move(image);
        job.image->failed = failed;
        job.image->developed = true;
        // The delay counts from the end of the development, not from the order: 300 ms of work
        // with a delay of 200 ms makes the image readable about 500 ms after the work began.
        job.image->ready = Clock::now() + job.delay;
    }
}

Simulator::~Simulator() {
    {
        // The inner block gives the lock back before the join; the processor needs the mutex to
        // leave its wait or to store a result, so joining with it held would deadlock.
        Lock lock(mutex);
        stopping = true;
    }
    work.notify_all();
    if (processor.joinable())
        processor.join();
}

// Orders a development from the image processor; the caller holds the lock.
void OrderDevelopment(Simulator& sim, Camera& camera, const std::shared_ptr<WaitingImage>& image,
                      long lQuality) {
    DevelopJob job;
    job.image = image;
    // Shares the decoded file instead of copying it. A file sent later gets its own DecodedFile,
    // so this job keeps the one it was ordered for.
    job.sent = camera.decoded;
    job.settings = camera.settings;
    job.quality = lQuality;
    job.delay = std::chrono::milliseconds(camera.config.developDelayMs);
    sim.jobs.push_back(std::move(job));
    // The thread is started by the first order and then reused. After CAMKIT_Exit the member is
    // empty, so the next order starts a thread with the new generation.
    if (!sim.processor.joinable())
        sim.processor = std::thread(Process, std::ref(sim), sim.processorGeneration);
    sim.work.notify_all();
}

// Takes the next image out of the camera, stopping its development when it has not begun.
void DiscardNextImage(Camera& camera) {
    camera.images.front()->discarded = true;
    camera.images.pop_front();
}

// Returns 0 for null or an unknown name. The search starts at kInit, so the empty entry 0 cannot
// be matched.
int FindFunction(const char* name) {
    if (name == nullptr)
        return 0;
    for (int function = kInit; function < kFunctionEnd; ++function)
        if (std::strcmp(kFunctionNames[function], name) == 0)
            return function;
    return 0;
}

// Also disarms holds that no call has met yet, so a later call does not stop on a hold from before
// the reset. The caller holds the lock.
void ReleaseHeldCalls(Simulator& sim) {
    for (FunctionControl& control : sim.controls) {
        control.holdArmed = false;
        if (control.held)
            control.released = true;
    }
    sim.changed.notify_all();
}

// Replaces the cameras and the injected faults; the caller holds the lock.
bool Configure(Simulator& sim, const std::string& path) {
    // Comes first so that calls stopped in a hold can go on. They run once the lock is free, and
    // then meet the new cameras and the emptied handle table.
    ReleaseHeldCalls(sim);
    for (FunctionControl& control : sim.controls) {
        control.calls = 0;
        control.busyAnswers = 0;
        control.failure = 0;
    }
    sim.errorQueryFails = false;
    sim.apiCode = 0;
    sim.errorNumber = 0;
    sim.handles.clear();
    // Jobs ordered for the old cameras may still be queued; the marks make the processor pass over
    // them instead of spending time on images nobody can read.
    for (Camera& camera : sim.cameras)
        for (const auto& image : camera.images)
            image->discarded = true;
    sim.cameras.clear();
    // Set before reading, so a file that cannot be read is not tried again at every call.
    sim.configured = true;
    sim.exited = false;

    SimConfig config;
    std::string error;
    const bool read = ReadSimConfig(path, config, error);
    if (!read)
        std::fprintf(stderr, "CAMLFAPI: configuration %s not used: %s\n", path.c_str(), error.c_str());
    for (CameraConfig& cameraConfig : config.cameras) {
        Camera camera;
        camera.attached = cameraConfig.attached;
        camera.slots = cameraConfig.slots;
        // Moved last, because attached and slots are copied out of the same object first.
        camera.config = std::move(cameraConfig);
        sim.cameras.push_back(std::move(camera));
    }
    return read;
}

void EnsureConfigured(Simulator& sim) {
    if (!sim.configured)
        Configure(sim, DefaultConfigPath());
}

// Records a failure of the function for GetErrorNumber: globally and for the handle it was made with.
long Fail(Simulator& sim, int function, CAMKIT_HANDLE hCamera, long errorNumber) {
    sim.apiCode = function;
    sim.errorNumber = errorNumber;
    const auto handle = sim.handles.find(reinterpret_cast<uintptr_t>(hCamera));
    if (handle != sim.handles.end()) {
        handle->second.apiCode = function;
        handle->second.errorNumber = errorNumber;
    }
    return CAMKIT_FAILURE;
}

// Runs one SDK call: counts it, answers injected busy answers and failures, holds it when asked, then
// runs the body under the lock. The body returns 0 or an error number.
template <typename Body> long Call(int function, CAMKIT_HANDLE hCamera, Body&& body) {
    Simulator& sim = Sim();
    Lock lock(sim.mutex);
    // Keeps exceptions from crossing the C interface; they are answered as an internal camera
    // error.
    try {
        // The first CAMKIT_Init after a CAMKIT_Exit meets the camera as a fresh load of the module
        // would, also when something else in the process kept the module loaded: configuration read
        // again, no faults, no counts.
        if (function == kInit && sim.exited)
            Configure(sim, DefaultConfigPath());
        EnsureConfigured(sim);
        // Stays valid during a hold, even across Configure, because the controls are a fixed array
        // that is reset in place.
        FunctionControl& control = sim.controls[function];
        // Counted before any fault is applied, so busy and failed calls count too. After a new
        // configuration the CAMKIT_Init that caused it is call number 1.
        ++control.calls;
        // Set before the faults, so even a CAMKIT_Exit that is made to fail, or that comes before
        // any CAMKIT_Init, lets the next CAMKIT_Init read the configuration again.
        if (function == kExit)
            sim.exited = true;
        // Busy answers are used up before a set failure shows: with 2 busy answers and a failure,
        // calls 1 and 2 are busy and call 3 fails. Neither kind uses up an armed hold.
        if (control.busyAnswers > 0) {
            --control.busyAnswers;
            return Fail(sim, function, hCamera, kErrorBusy);
        }
        if (control.failure != 0)
            return Fail(sim, function, hCamera, control.failure);
        if (control.holdArmed) {
            control.holdArmed = false;
            control.held = true;
            control.released = false;
            sim.changed.notify_all();
            // Waiting gives up the mutex, so other SDK calls, the controls and the processor go on
            // meanwhile. The predicate also guards against spurious wake-ups.
            sim.changed.wait(lock, [&] { return control.released; });
            control.held = false;
            control.released = false;
        }
        // Runs after the hold and looks up its handle only now, so a camera unplugged while the
        // call was held is answered as unplugged.
        const long error = body(sim);
        return error == 0 ? 0 : Fail(sim, function, hCamera, error);
    } catch (...) {
        return Fail(sim, function, hCamera, kErrorInternal);
    }
}

// The attached cameras in configuration order: the indices of Detect, OpenEx and GetSerialNo.
std::vector<std::size_t> AttachedCameras(const Simulator& sim) {
    std::vector<std::size_t> attached;
    for (std::size_t i = 0; i < sim.cameras.size(); ++i)
        if (sim.cameras[i].attached)
            attached.push_back(i);
    return attached;
}

// The camera behind an open handle, or null with the error number to answer.
Camera* OpenCamera(Simulator& sim, CAMKIT_HANDLE hCamera, long& error) {
    if (!sim.initialised) {
        error = kErrorState;
        return nullptr;
    }
    const auto handle = sim.handles.find(reinterpret_cast<uintptr_t>(hCamera));
    if (handle == sim.handles.end() || handle->second.state == HandleState::Closed) {
        error = kErrorParameter;
        return nullptr;
    }
    if (handle->second.state == HandleState::Unplugged) {
        error = kErrorNoCamera;
        return nullptr;
    }
    return &sim.cameras[handle->second.camera];
}

// Runs one SDK call on the camera behind an open handle. The body returns 0 or an error number.
template <typename Body> long CallOnCamera(int function, CAMKIT_HANDLE hCamera, Body&& body) {
    return Call(function, hCamera, [&](Simulator& sim) {
        long error = 0;
        Camera* camera = OpenCamera(sim, hCamera, error);
        return camera != nullptr ? static_cast<long>(body(*camera)) : error;
    });
}

// Copies a text into an SDK buffer of the given size, cut and terminated within it.
void CopyText(char* buffer, std::size_t size, const std::string& text) {
    const std::size_t length = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), length);
    std::memset(buffer + length, 0, size - length);
}

template <std::size_t N> void CopyText(char (&buffer)[N], const std::string& text) {
    CopyText(buffer, N, text);
}

// A new image of the camera, named as the camera names its files.
std::shared_ptr<WaitingImage> NewImage(Camera& camera, long lQuality) {
    const long fileType = lQuality == kDevelopFull ? camera.settings.lFileType : CAMKIT_FORMAT_JPEG;
    const char* extension = fileType == 9 || fileType == 11  ? "TIF"
                            : fileType == CAMKIT_FORMAT_HEIF ? "HIF"
                                                             : "JPG";
    char name[32];
    // Counts before formatting, so the first image is PSIM0001. The number wraps within four
    // digits: the 9999th image is PSIM9999, the next PSIM0000.
    std::snprintf(name, sizeof name, "PSIM%04ld.%s", ++camera.imageNumber % 10000, extension);
    auto image = std::make_shared<WaitingImage>();
    image->name = name;
    return image;
}

// The next image when it can be read now.
const WaitingImage* ReadyImage(const Camera& camera) {
    if (camera.images.empty())
        return nullptr;
    const WaitingImage& image = *camera.images.front();
    return image.developed && !image.failed && image.ready <= Clock::now() ? &image : nullptr;
}

// "ENUM:" followed by a decimal index.
bool ParseDevice(const char* pDevice, long& index) {
    // Bounds the scan, so a text without a terminator is read no further than CAMKIT_TEXT_SIZE
    // bytes.
    const std::string_view device(pDevice, strnlen(pDevice, CAMKIT_TEXT_SIZE));
    constexpr std::string_view kPrefix = "ENUM:";
    if (device.size() <= kPrefix.size() || device.substr(0, kPrefix.size()) != kPrefix ||
        device.size() > kPrefix.size() + 9)
        return false;
    index = 0;
    for (const char digit : device.substr(kPrefix.size())) {
        if (digit < '0' || digit > '9')
            return false;
        index = index * 10 + (digit - '0');
    }
    return true;
}

// The slot of a custom-setting call, or null with the error number to answer.
SlotConfig* Slot(Camera& camera, long lSlot, long& error) {
    const long number = lSlot & kSlotNumberMask;
    if (number < 1 || number > kSlotCount) {
        error = kErrorParameter;
        return nullptr;
    }
    if (number > camera.config.lastReadableSlot) {
        error = kErrorCombination;
        return nullptr;
    }
    return &camera.slots[static_cast<std::size_t>(number - 1)];
}

bool IsRefusedCombination(const CameraConfig& config, const CAMKIT_CustomSettingParameter& values) {
    if (!config.refusedSlotCombination)
        return false;
    // Views the parameters as an array of longs, because the configuration names the two fields by
    // index. The refusal needs both values to match; one alone is accepted.
    long fields[kSlotFieldCount];
    std::memcpy(fields, &values, sizeof fields);
    const RefusedCombination& refused = *config.refusedSlotCombination;
    return fields[refused.firstField] == refused.firstValue &&
           fields[refused.secondField] == refused.secondValue;
}

// Runs the error query or a control under the lock; nothing thrown leaves the camera (-1 instead).
template <typename Body> long Locked(Body&& body) {
    Simulator& sim = Sim();
    Lock lock(sim.mutex);
    try {
        EnsureConfigured(sim);
        return body(sim, lock);
    } catch (...) {
        return -1;
    }
}

// Runs a control on one SDK function's entry; -1 for a name that is no SDK function.
template <typename Control> long ControlFunction(const char* function, Control&& control) {
    return Locked([&](Simulator& sim, Lock&) {
        const int id = FindFunction(function);
        return id == 0 ? -1L : static_cast<long>(control(sim, id, sim.controls[id]));
    });
}

// Runs a control on a configured camera; -1 for an index that names none.
template <typename Control> long ControlCamera(long cameraIndex, Control&& control) {
    return Locked([&](Simulator& sim, Lock&) {
        if (cameraIndex < 0 || cameraIndex >= static_cast<long>(sim.cameras.size()))
            return -1L;
        return static_cast<long>(control(sim, sim.cameras[static_cast<std::size_t>(cameraIndex)]));
    });
}

} // namespace
} // namespace camsim

using namespace camsim;

CAMSIM_EXPORT long CAMKIT_Init(void*) {
    return Call(kInit, nullptr, [](Simulator& sim) {
        sim.initialised = true;
        return 0L;
    });
}

CAMSIM_EXPORT long CAMKIT_Exit(void) {
    // Lives outside the body so that the thread can be joined after Call has released the lock. If
    // the body does not run or refuses, it stays empty and nothing is joined.
    std::thread processor;
    const long result = Call(kExit, nullptr, [&processor](Simulator& sim) {
        if (!sim.initialised)
            return kErrorState;
        for (auto& [id, handle] : sim.handles)
            handle.state = HandleState::Closed;
        for (Camera& camera : sim.cameras) {
            camera.openHandle = 0;
            for (const auto& image : camera.images)
                image->discarded = true;
        }
        sim.initialised = false;
        // Waiting developments are dropped here; at most the one being worked on is left for the
        // join below to wait for.
        sim.jobs.clear();
        processor = std::move(sim.processor);
        // Makes the old thread end at its next check, without touching one that a later
        // development may start before the join is done.
        ++sim.processorGeneration;
        return 0L;
    });
    // The module's user unloads it next, or the process ends: no development may still run then.
    if (processor.joinable()) {
        // The generation was changed under the lock, so the processor either sees it before it
        // sleeps or is woken by this.
        Sim().work.notify_all();
        processor.join();
    }
    return result;
}

// The interface and device name buffers may be null, the count may not. With several cameras the
// name is that of the first attached one; with none the call still succeeds, with a count of 0.
CAMSIM_EXPORT long CAMKIT_Detect(long lInterface, char* pInterface, char* pDeviceName, long* plCount) {
    return Call(kDetect, nullptr, [&](Simulator& sim) {
        if (!sim.initialised)
            return kErrorState;
        if (plCount == nullptr)
            return kErrorParameter;
        if (lInterface != kInterfaceUSB)
            return kErrorNotSupported;
        const std::vector<std::size_t> attached = AttachedCameras(sim);
        if (pInterface != nullptr)
            CopyText(pInterface, CAMKIT_TEXT_SIZE, "USB");
        if (pDeviceName != nullptr)
            CopyText(pDeviceName, CAMKIT_TEXT_SIZE,
                     attached.empty() ? std::string() : sim.cameras[attached.front()].config.product);
        *plCount = static_cast<long>(attached.size());
        return 0L;
    });
}

// A camera can have one open handle at a time; a second open answers kErrorState. The output
// arguments are written only on success.
CAMSIM_EXPORT long CAMKIT_OpenEx(const char* pDevice, CAMKIT_HANDLE* phCamera, long* plCameraMode, void*) {
    return Call(kOpenEx, nullptr, [&](Simulator& sim) {
        if (!sim.initialised)
            return kErrorState;
        long index = 0;
        if (pDevice == nullptr || phCamera == nullptr || plCameraMode == nullptr ||
            !ParseDevice(pDevice, index))
            return kErrorParameter;
        const std::vector<std::size_t> attached = AttachedCameras(sim);
        if (index >= static_cast<long>(attached.size()))
            return kErrorNoCamera;
        const std::size_t cameraIndex = attached[static_cast<std::size_t>(index)];
        Camera& camera = sim.cameras[cameraIndex];
        if (camera.openHandle != 0)
            return kErrorState;
        const uintptr_t id = sim.nextHandle++;
        sim.handles[id] = Handle{cameraIndex, HandleState::Open, 0, 0};
        camera.openHandle = id;
        *phCamera = reinterpret_cast<CAMKIT_HANDLE>(id);
        *plCameraMode = camera.config.rawConversionMode ? CAMKIT_CAMERAMODE_RAW_CONVERSION : kCameraModeOther;
        return 0L;
    });
}

// The camera is freed only when the handle is still open. An unplugged camera has already lost its
// openHandle, and after being plugged in again it may belong to a newer handle, which must stay
// open. Closing twice is a parameter error.
CAMSIM_EXPORT long CAMKIT_Close(CAMKIT_HANDLE hCamera) {
    return Call(kClose, hCamera, [&](Simulator& sim) {
        if (!sim.initialised)
            return kErrorState;
        const auto handle = sim.handles.find(reinterpret_cast<uintptr_t>(hCamera));
        if (handle == sim.handles.end() || handle->second.state == HandleState::Closed)
            return kErrorParameter;
        // The handle of an unplugged camera can still be given back.
        if (handle->second.state == HandleState::Open)
            sim.cameras[handle->second.camera].openHandle = 0;
        handle->second.state = HandleState::Closed;
        return 0L;
    });
}

// Goes through Locked so that a failing query does not overwrite the error being asked for. A null
// handle gives the last failure overall, a known one the last failure made with it, closed handles
// included; 0 and 0 mean none so far.
CAMSIM_EXPORT long CAMKIT_GetErrorNumber(CAMKIT_HANDLE hCamera, long* plAPICode, long* plERRCode) {
    return Locked([&](Simulator& sim, Lock&) {
        ++sim.controls[kGetErrorNumber].calls;
        if (sim.errorQueryFails || plAPICode == nullptr || plERRCode == nullptr)
            return CAMKIT_FAILURE;
        long apiCode = sim.apiCode;
        long errorNumber = sim.errorNumber;
        if (hCamera != nullptr) {
            const auto handle = sim.handles.find(reinterpret_cast<uintptr_t>(hCamera));
            if (handle == sim.handles.end())
                return CAMKIT_FAILURE;
            apiCode = handle->second.apiCode;
            errorNumber = handle->second.errorNumber;
        }
        *plAPICode = apiCode;
        *plERRCode = errorNumber;
        return 0L;
    });
}

CAMSIM_EXPORT long CAMKIT_GetDeviceInfo(CAMKIT_HANDLE hCamera, CAMKIT_DeviceInformation* pDevInfo) {
    return CallOnCamera(kGetDeviceInfo, hCamera, [&](Camera& camera) {
        if (pDevInfo == nullptr)
            return kErrorParameter;
        const CameraConfig& config = camera.config;
        std::memset(pDevInfo, 0, sizeof *pDevInfo);
        CopyText(pDevInfo->strVendor, config.vendor);
        CopyText(pDevInfo->strManufacturer, config.manufacturer);
        CopyText(pDevInfo->strProduct, config.product);
        CopyText(pDevInfo->strFirmware, config.firmware);
        CopyText(pDevInfo->strDeviceType, config.deviceType);
        CopyText(pDevInfo->strSerialNo, config.serial);
        CopyText(pDevInfo->strFramework, config.framework);
        pDevInfo->bDeviceId = config.deviceId;
        CopyText(pDevInfo->strDeviceName, config.deviceName);
        CopyText(pDevInfo->strYNo, config.yNo);
        return 0L;
    });
}

// The way to poll for a finished development: when nothing can be read yet, the call succeeds with
// CAMKIT_FORMAT_NONE and zeros. A failure is reported without waiting for the configured delay.
CAMSIM_EXPORT long CAMKIT_ReadImageInfo(CAMKIT_HANDLE hCamera, CAMKIT_ImageInformation* pImgInfo) {
    return CallOnCamera(kReadImageInfo, hCamera, [&](Camera& camera) {
        if (pImgInfo == nullptr)
            return kErrorParameter;
        // A failed development is reported once, and the camera forgets that image.
        if (!camera.images.empty() && camera.images.front()->failed) {
            camera.images.pop_front();
            return kErrorInternal;
        }
        // Filled locally and copied out whole, so the caller's structure holds no leftovers when
        // no image is ready.
        CAMKIT_ImageInformation info;
        std::memset(&info, 0, sizeof info);
        info.lFormat = CAMKIT_FORMAT_NONE;
        if (const WaitingImage* ready = ReadyImage(camera)) {
            const WaitingImage& waiting = *ready;
            CopyText(info.strInternalName, waiting.name);
            info.lFormat = waiting.image.format;
            info.lDataSize = static_cast<long>(waiting.image.data.size());
            info.lImagePixHeight = waiting.image.height;
            info.lImagePixWidth = waiting.image.width;
            info.lImageBitDepth = waiting.image.bitDepth;
        }
        std::memcpy(pImgInfo, &info, sizeof info);
        return 0L;
    });
}

// Takes the image out of the camera once it is copied, so each one is read once. A buffer that is
// too small is a parameter error and leaves the image in place. A failed image has to be removed
// by CAMKIT_ReadImageInfo or CAMKIT_DeleteImage first.
CAMSIM_EXPORT long CAMKIT_ReadImage(CAMKIT_HANDLE hCamera, unsigned char* pData, unsigned long dataSize) {
    return CallOnCamera(kReadImage, hCamera, [&](Camera& camera) {
        if (pData == nullptr)
            return kErrorParameter;
        const WaitingImage* ready = ReadyImage(camera);
        if (ready == nullptr)
            return kErrorState;
        const LargeBytes& data = ready->image.data;
        if (dataSize < data.size())
            return kErrorParameter;
        std::memcpy(pData, data.data(), data.size());
        // After the copy, because data refers to bytes inside the image that this may free.
        camera.images.pop_front();
        return 0L;
    });
}

// With no image waiting this is still a success. It removes one image per call.
CAMSIM_EXPORT long CAMKIT_DeleteImage(CAMKIT_HANDLE hCamera) {
    return CallOnCamera(kDeleteImage, hCamera, [&](Camera& camera) {
        // Discards the next image even while it is still being developed, so it never turns up later.
        if (!camera.images.empty())
            DiscardNextImage(camera);
        return 0L;
    });
}

CAMSIM_EXPORT long CAMKIT_CheckBatteryInfo(CAMKIT_HANDLE hCamera, long* pBodyBatteryInfo,
                                           long* pGripBatteryInfo, long* pGripBattery2Info,
                                           long* pBodyBatteryRatio, long* pGripBatteryRatio,
                                           long* pGripBattery2Ratio, long* pBodyBattery2Info,
                                           long* pBodyBattery2Ratio) {
    return CallOnCamera(kCheckBatteryInfo, hCamera, [&](Camera& camera) {
        long* outputs[8] = {pBodyBatteryInfo,  pGripBatteryInfo,   pGripBattery2Info, pBodyBatteryRatio,
                            pGripBatteryRatio, pGripBattery2Ratio, pBodyBattery2Info, pBodyBattery2Ratio};
        // The pointers are checked before the first value is written, so a refused call changes
        // none of them.
        for (long* output : outputs)
            if (output == nullptr)
                return kErrorParameter;
        for (std::size_t i = 0; i < 8; ++i)
            *outputs[i] = camera.config.battery[i];
        return 0L;
    });
}

CAMSIM_EXPORT long CAMKIT_SendRAWFromPC(CAMKIT_HANDLE hCamera, const unsigned char* pImageBuff,
                                        unsigned long ulBuffSize) {
    return CallOnCamera(kSendRAWFromPC, hCamera, [&](Camera& camera) {
        if (pImageBuff == nullptr || ulBuffSize == 0)
            return kErrorParameter;
        camera.raw = std::make_shared<const std::vector<unsigned char>>(pImageBuff, pImageBuff + ulBuffSize);
        // A new object instead of emptying the old one, which the processor may be reading at this
        // moment for an earlier order.
        camera.decoded = std::make_shared<DecodedFile>();
        camera.decoded->raw = camera.raw;
        // Each sent file brings its own starting settings, so those set for the previous file are
        // lost. Images already ordered or waiting are kept.
        camera.settings = DeriveRAWSettings(camera.config.iopCode, *camera.raw);
        camera.holdsRAW = true;
        return 0L;
    });
}

CAMSIM_EXPORT long CAMKIT_ConvertRAWImage(CAMKIT_HANDLE hCamera, long lQuality) {
    // Uses Call directly because ordering a development needs the simulator as well as the camera.
    return Call(kConvertRAWImage, hCamera, [&](Simulator& sim) {
        long error = 0;
        Camera* camera = OpenCamera(sim, hCamera, error);
        if (camera == nullptr)
            return error;
        if (!camera->holdsRAW)
            return kErrorState;
        // Queued at the time of the order, so images come out in the order they were asked for.
        // The call returns before the development is done, and its outcome shows up in
        // CAMKIT_ReadImageInfo.
        camera->images.push_back(NewImage(*camera, lQuality));
        OrderDevelopment(sim, *camera, camera->images.back(), lQuality);
        return 0L;
    });
}

CAMSIM_EXPORT long CAMKIT_GetIOPCode(CAMKIT_HANDLE hCamera, char* pIOPCode) {
    return CallOnCamera(kGetIOPCode, hCamera, [&](Camera& camera) {
        if (pIOPCode == nullptr)
            return kErrorParameter;
        CopyText(pIOPCode, CAMKIT_TEXT_SIZE, camera.config.iopCode);
        return 0L;
    });
}

CAMSIM_EXPORT long CAMKIT_SetRAWSettings(CAMKIT_HANDLE hCamera, const CAMKIT_RAWSettings* pRAWSettings) {
    return CallOnCamera(kSetRAWSettings, hCamera, [&](Camera& camera) {
        if (pRAWSettings == nullptr)
            return kErrorParameter;
        // Settings belong to a sent file: before one arrives there is nothing to change, and
        // CAMKIT_SendRAWFromPC would replace them anyway.
        if (!camera.holdsRAW)
            return kErrorState;
        std::memcpy(&camera.settings, pRAWSettings, sizeof camera.settings);
        // Keep the stored IOP code a terminated text whatever the caller sent.
        camera.settings.strIOPCode[sizeof camera.settings.strIOPCode - 1] = '\0';
        return 0L;
    });
}

CAMSIM_EXPORT long CAMKIT_GetRAWSettings(CAMKIT_HANDLE hCamera, CAMKIT_RAWSettings* pRAWSettings) {
    return CallOnCamera(kGetRAWSettings, hCamera, [&](Camera& camera) {
        if (pRAWSettings == nullptr)
            return kErrorParameter;
        if (!camera.holdsRAW)
            return kErrorState;
        std::memcpy(pRAWSettings, &camera.settings, sizeof camera.settings);
        return 0L;
    });
}

namespace {

// Shared by the two code queries, which pass the configuration field to answer from. A code
// missing from the configuration means the camera does not support the query.
long AnswerCode(const Camera& camera, char* pCode, std::optional<std::string> CameraConfig::*code) {
    if (pCode == nullptr)
        return kErrorParameter;
    const std::optional<std::string>& value = camera.config.*code;
    if (!value)
        return kErrorNotSupported;
    CopyText(pCode, CAMKIT_TEXT_SIZE, *value);
    return 0;
}

} // namespace

CAMSIM_EXPORT long CAMKIT_GetTetherRAWConditionCode(CAMKIT_HANDLE hCamera, char* pTetherRAWConditionCode) {
    return CallOnCamera(kGetTetherRAWConditionCode, hCamera, [&](Camera& camera) {
        return AnswerCode(camera, pTetherRAWConditionCode, &CameraConfig::tetherRAWConditionCode);
    });
}

CAMSIM_EXPORT long CAMKIT_GetTetherRawCompatibilityCode(CAMKIT_HANDLE hCamera,
                                                        char* pTetherRawCompatibilityCode) {
    return CallOnCamera(kGetTetherRawCompatibilityCode, hCamera, [&](Camera& camera) {
        return AnswerCode(camera, pTetherRawCompatibilityCode, &CameraConfig::tetherRawCompatibilityCode);
    });
}

CAMSIM_EXPORT long CAMKIT_GetSerialNo(long lDevIndex, char* pSerialNo, char* pModelName) {
    return Call(kGetSerialNo, nullptr, [&](Simulator& sim) {
        if (!sim.initialised)
            return kErrorState;
        if (pSerialNo == nullptr || pModelName == nullptr)
            return kErrorParameter;
        const std::vector<std::size_t> attached = AttachedCameras(sim);
        if (lDevIndex < 0 || lDevIndex >= static_cast<long>(attached.size()))
            return kErrorNoCamera;
        const CameraConfig& config = sim.cameras[attached[static_cast<std::size_t>(lDevIndex)]].config;
        CopyText(pSerialNo, CAMKIT_TEXT_SIZE, config.serial);
        CopyText(pModelName, CAMKIT_TEXT_SIZE, config.product);
        return 0L;
    });
}

CAMSIM_EXPORT long CAMKIT_SetCustomSettingParameter(CAMKIT_HANDLE hCamera, long lSlot, const char* pName,
                                                    const CAMKIT_CustomSettingParameter* pValues,
                                                    CAMKIT_CustomSettingParameter* pStatus) {
    return CallOnCamera(kSetCustomSettingParameter, hCamera, [&](Camera& camera) {
        if (pName == nullptr || pValues == nullptr || pStatus == nullptr)
            return kErrorParameter;
        const std::size_t nameLength = strnlen(pName, CAMKIT_TEXT_SIZE);
        // No terminator within the buffer size means the name is too long. A name that passes
        // fits, with its terminator, into the buffer that the reading call fills.
        if (nameLength == CAMKIT_TEXT_SIZE)
            return kErrorParameter;
        long error = 0;
        SlotConfig* slot = Slot(camera, lSlot, error);
        if (slot == nullptr)
            return error;
        if (IsRefusedCombination(camera.config, *pValues))
            return kErrorCombination;
        // Reached only after every check has passed, so a refused write leaves the slot and the
        // caller's status untouched.
        slot->name.assign(pName, nameLength);
        std::memcpy(&slot->values, pValues, sizeof slot->values);
        // The answer to a write is its own configured status; writing does not alter the status
        // that reading the slot returns.
        std::memcpy(pStatus, &slot->writeStatus, sizeof slot->writeStatus);
        return 0L;
    });
}

#ifndef CAMSIM_LEAVE_OUT_GET_CUSTOM_SETTING
// Can be left out of a build, giving a module without this export. The name stays in
// kFunctionNames, so the controls still accept it there.
CAMSIM_EXPORT long CAMKIT_GetCustomSettingParameter(CAMKIT_HANDLE hCamera, long lSlot, char* pName,
                                                    CAMKIT_CustomSettingParameter* pValues,
                                                    CAMKIT_CustomSettingParameter* pStatus) {
    return CallOnCamera(kGetCustomSettingParameter, hCamera, [&](Camera& camera) {
        if (pName == nullptr || pValues == nullptr || pStatus == nullptr)
            return kErrorParameter;
        long error = 0;
        const SlotConfig* slot = Slot(camera, lSlot, error);
        if (slot == nullptr)
            return error;
        CopyText(pName, CAMKIT_TEXT_SIZE, slot->name);
        std::memcpy(pValues, &slot->values, sizeof slot->values);
        std::memcpy(pStatus, &slot->status, sizeof slot->status);
        return 0L;
    });
}

// The exports must keep the SDK's types.
static_assert(
    std::is_same_v<decltype(CAMKIT_GetCustomSettingParameter), CAMKIT_GetCustomSettingParameterProc>);
#endif

// A C symbol carries no parameter types, so a caller using the header's function types could not
// notice a differing signature. These checks stop the build instead.
static_assert(std::is_same_v<decltype(CAMKIT_Init), CAMKIT_InitProc>);
static_assert(std::is_same_v<decltype(CAMKIT_Exit), CAMKIT_ExitProc>);
static_assert(std::is_same_v<decltype(CAMKIT_Detect), CAMKIT_DetectProc>);
static_assert(std::is_same_v<decltype(CAMKIT_OpenEx), CAMKIT_OpenExProc>);
static_assert(std::is_same_v<decltype(CAMKIT_Close), CAMKIT_CloseProc>);
static_assert(std::is_same_v<decltype(CAMKIT_GetErrorNumber), CAMKIT_GetErrorNumberProc>);
static_assert(std::is_same_v<decltype(CAMKIT_GetDeviceInfo), CAMKIT_GetDeviceInfoProc>);
static_assert(std::is_same_v<decltype(CAMKIT_ReadImageInfo), CAMKIT_ReadImageInfoProc>);
static_assert(std::is_same_v<decltype(CAMKIT_ReadImage), CAMKIT_ReadImageProc>);
static_assert(std::is_same_v<decltype(CAMKIT_DeleteImage), CAMKIT_DeleteImageProc>);
static_assert(std::is_same_v<decltype(CAMKIT_CheckBatteryInfo), CAMKIT_CheckBatteryInfoProc>);
static_assert(std::is_same_v<decltype(CAMKIT_SendRAWFromPC), CAMKIT_SendRAWFromPCProc>);
static_assert(std::is_same_v<decltype(CAMKIT_ConvertRAWImage), CAMKIT_ConvertRAWImageProc>);
static_assert(std::is_same_v<decltype(CAMKIT_GetIOPCode), CAMKIT_GetIOPCodeProc>);
static_assert(std::is_same_v<decltype(CAMKIT_SetRAWSettings), CAMKIT_SetRAWSettingsProc>);
static_assert(std::is_same_v<decltype(CAMKIT_GetRAWSettings), CAMKIT_GetRAWSettingsProc>);
static_assert(
    std::is_same_v<decltype(CAMKIT_GetTetherRAWConditionCode), CAMKIT_GetTetherRAWConditionCodeProc>);
static_assert(
    std::is_same_v<decltype(CAMKIT_GetTetherRawCompatibilityCode), CAMKIT_GetTetherRawCompatibilityCodeProc>);
static_assert(std::is_same_v<decltype(CAMKIT_GetSerialNo), CAMKIT_GetSerialNoProc>);
static_assert(
    std::is_same_v<decltype(CAMKIT_SetCustomSettingParameter), CAMKIT_SetCustomSettingParameterProc>);

// Test controls.

CAMSIM_EXPORT long CAMSIM_Reset(const char* iniPath) {
    return Locked([&](Simulator& sim, Lock&) {
        const bool given = iniPath != nullptr && *iniPath != '\0';
        return Configure(sim, given ? std::string(iniPath) : DefaultConfigPath()) ? 0L : -1L;
    });
}

// Unplugging turns the open handle into one that answers kErrorNoCamera until it is closed.
// Plugging in again does not revive it, but the camera can be opened at once with a new handle,
// without closing the old one.
CAMSIM_EXPORT long CAMSIM_PlugCamera(long cameraIndex, long attached) {
    return ControlCamera(cameraIndex, [&](Simulator& sim, Camera& camera) {
        camera.attached = attached != 0;
        if (!camera.attached && camera.openHandle != 0) {
            sim.handles[camera.openHandle].state = HandleState::Unplugged;
            camera.openHandle = 0;
        }
        return 0L;
    });
}

CAMSIM_EXPORT long CAMSIM_SetBattery(long cameraIndex, long bodyBatteryInfo, long gripBatteryInfo,
                                     long gripBattery2Info, long bodyBatteryRatio, long gripBatteryRatio,
                                     long gripBattery2Ratio, long bodyBattery2Info, long bodyBattery2Ratio) {
    return ControlCamera(cameraIndex, [&](Simulator&, Camera& camera) {
        // The same order as the outputs of CAMKIT_CheckBatteryInfo, which copies this array by
        // position.
        camera.config.battery = {bodyBatteryInfo,  gripBatteryInfo,   gripBattery2Info, bodyBatteryRatio,
                                 gripBatteryRatio, gripBattery2Ratio, bodyBattery2Info, bodyBattery2Ratio};
        return 0L;
    });
}

// The next count calls answer busy without running. A new count replaces what is left of the old
// one, and 0 ends the busy answers.
CAMSIM_EXPORT long CAMSIM_SetBusy(const char* function, long count) {
    return ControlFunction(function, [&](Simulator&, int id, FunctionControl& control) {
        if (count < 0 || id == kGetErrorNumber)
            return -1L;
        control.busyAnswers = count;
        return 0L;
    });
}

// Unlike busy answers, the failure stays until it is set to 0 or the simulator is configured
// again.
CAMSIM_EXPORT long CAMSIM_SetFailure(const char* function, long errorNumber) {
    return ControlFunction(function, [&](Simulator&, int id, FunctionControl& control) {
        if (id == kGetErrorNumber)
            return -1L;
        control.failure = errorNumber;
        return 0L;
    });
}

CAMSIM_EXPORT long CAMSIM_SetErrorQueryFailure(long fail) {
    return Locked([&](Simulator& sim, Lock&) {
        sim.errorQueryFails = fail != 0;
        return 0L;
    });
}

// The call to be held must come from another thread than the one that releases it, since it blocks
// until CAMSIM_ReleaseCall or CAMSIM_Reset.
CAMSIM_EXPORT long CAMSIM_HoldNextCall(const char* function) {
    return ControlFunction(function, [](Simulator&, int id, FunctionControl& control) {
        if (id == kGetErrorNumber)
            return -1L;
        control.holdArmed = true;
        return 0L;
    });
}

CAMSIM_EXPORT long CAMSIM_WaitUntilHeld(const char* function, long timeoutMs) {
    return Locked([&](Simulator& sim, Lock& lock) {
        const int id = FindFunction(function);
        if (id == 0)
            return -1L;
        const FunctionControl& control = sim.controls[id];
        // The wait gives up the mutex, without which the awaited call could not get in. A negative
        // timeout counts as 0 and just checks once. A call already released but not yet awake does
        // not count as held.
        const bool held = sim.changed.wait_for(lock, std::chrono::milliseconds(std::max(0L, timeoutMs)),
                                               [&] { return control.held && !control.released; });
        return held ? 0L : -1L;
    });
}

CAMSIM_EXPORT long CAMSIM_ReleaseCall(const char* function) {
    return ControlFunction(function, [](Simulator& sim, int, FunctionControl& control) {
        // Disarmed even when no call is held, so a call arriving later passes through; the -1 then
        // tells that nothing was waiting.
        control.holdArmed = false;
        if (!control.held)
            return -1L;
        control.released = true;
        sim.changed.notify_all();
        return 0L;
    });
}

// Puts finished images into the camera at once, without the processor, an open handle or the
// configured delay. They line up behind images already waiting.
CAMSIM_EXPORT long CAMSIM_QueueImages(long cameraIndex, long count) {
    return ControlCamera(cameraIndex, [&](Simulator&, Camera& camera) {
        if (count < 0)
            return -1L;
        // Without a sent file the settings are derived from the empty one, which must happen
        // before NewImage picks the extension. holdsRAW stays false, so CAMKIT_ConvertRAWImage is
        // still refused.
        if (!camera.holdsRAW)
            camera.settings = DeriveRAWSettings(camera.config.iopCode, *camera.raw);
        for (long i = 0; i < count; ++i) {
            auto image = NewImage(camera, kDevelopFull);
            image->image = DevelopImage(camera.settings, *camera.raw, kDevelopFull);
            image->developed = true;
            image->ready = Clock::now();
            camera.images.push_back(std::move(image));
        }
        return 0L;
    });
}

// Counts since the last configuration, including calls answered by injected faults and calls of
// CAMKIT_GetErrorNumber.
CAMSIM_EXPORT long CAMSIM_GetCallCount(const char* function) {
    return ControlFunction(function, [](Simulator&, int, FunctionControl& control) { return control.calls; });
}

// Returns the size whether or not it copies, so a first call with a null buffer tells how much
// room is needed. A buffer that is too small is left untouched, and the result is 0 when nothing
// was sent.
CAMSIM_EXPORT long CAMSIM_GetSentRAW(long cameraIndex, unsigned char* buffer, unsigned long size) {
    return ControlCamera(cameraIndex, [&](Simulator&, Camera& camera) {
        const std::vector<unsigned char>& raw = *camera.raw;
        if (buffer != nullptr && size >= raw.size())
            std::memcpy(buffer, raw.data(), raw.size());
        return static_cast<long>(raw.size());
    });
}

static_assert(std::is_same_v<decltype(CAMSIM_Reset), CAMSIM_ResetProc>);
static_assert(std::is_same_v<decltype(CAMSIM_PlugCamera), CAMSIM_PlugCameraProc>);
static_assert(std::is_same_v<decltype(CAMSIM_SetBattery), CAMSIM_SetBatteryProc>);
static_assert(std::is_same_v<decltype(CAMSIM_SetBusy), CAMSIM_SetBusyProc>);
static_assert(std::is_same_v<decltype(CAMSIM_SetFailure), CAMSIM_SetFailureProc>);
static_assert(std::is_same_v<decltype(CAMSIM_SetErrorQueryFailure), CAMSIM_SetErrorQueryFailureProc>);
static_assert(std::is_same_v<decltype(CAMSIM_HoldNextCall), CAMSIM_HoldNextCallProc>);
static_assert(std::is_same_v<decltype(CAMSIM_WaitUntilHeld), CAMSIM_WaitUntilHeldProc>);
static_assert(std::is_same_v<decltype(CAMSIM_ReleaseCall), CAMSIM_ReleaseCallProc>);
static_assert(std::is_same_v<decltype(CAMSIM_QueueImages), CAMSIM_QueueImagesProc>);
static_assert(std::is_same_v<decltype(CAMSIM_GetCallCount), CAMSIM_GetCallCountProc>);
static_assert(std::is_same_v<decltype(CAMSIM_GetSentRAW), CAMSIM_GetSentRAWProc>);
