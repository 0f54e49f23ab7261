// Finding a camera on the local network and registering this computer with it, in three steps against
// one time budget: wait for the camera's discovery datagram (UDP), notify the camera (TCP), accept the
// camera's registration (TCP). Each step waits in one poll() loop on the calling thread; no threads.
// The state is process-wide: one procedure at a time, on one thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dvlptp {

// Procedure statuses.
enum : long {
    kSockInitialised = 1,
    kSockDiscoverWait = 2,
    kSockDiscoverAddress = 3,
    kSockDiscoverDone = 4,
    kSockNotifying = 5,
    kSockNotifyAnswered = 6,
    kSockNotifyDone = 7,
    kSockRegisterWait = 8,
    kSockRegisterAnswered = 9,
    kSockRegistered = 10,
    kSockDiscoverSocketFailed = 20,
    kSockNotifySocketFailed = 21,
    kSockRegisterFailed = 22,
    kSockNotifyWrongAnswer = 23,
    kSockRegisterWriteFailed = 24,
    kSockDiscoverTimeOut = 30,
    kSockNotifyTimeOut = 31,
    kSockTimerFired = 32,
    kSockRegisterTimeOut = 33,
};

constexpr size_t kSocketReadLimit = 1024;
constexpr size_t kCameraIPSize = 16;
constexpr size_t kCameraNameSize = 256;
// A model name is kept when its text has at most this many bytes.
constexpr size_t kCameraNameMaxBytes = 254;

// The process-wide state of the procedure.
extern long SocketStatus;
extern long aStatus;
extern std::string STK_BCastIP;
extern std::string STK_CaremeIP;
extern char CameraIP[kCameraIPSize];
extern char CameraName[kCameraNameSize];
extern std::optional<std::chrono::steady_clock::time_point> startDate;
extern double aTimeOutCt;
extern double aLastTimeCt;
extern bool bDiscoverStopFlg;
extern bool bNotifyRecvFlg;
extern bool bRegistStopFlg;
// The sender of the discovery datagram that was taken; a registration is accepted from it or from the
// address it named.
extern std::string DiscoverySenderIP;

// Where the procedure listens and connects. Port 0 binds an ephemeral port; the port bound is read
// back from the wrapper while the step waits.
struct SocketWrapperEndpoints {
    std::string bindAddress = "0.0.0.0";
    uint16_t discoveryPort = 51552; // UDP, bound
    uint16_t notifyPort = 51550;    // TCP, on the camera
    uint16_t registerPort = 51552;  // TCP, listening
};

// One line of a received text: with its line end, and without it.
struct SocketTextLine {
    std::string_view whole;
    std::string_view text;
};

// The lines of a text, each ending after LF, CR LF or a lone CR, or at the text's end.
std::vector<SocketTextLine> SplitSocketLines(std::string_view text);
// The part of the line at index (split at every ":"); empty when absent.
std::string_view SocketLinePart(std::string_view line, size_t index);
// The text of a received buffer: its bytes up to the first zero byte.
std::string_view SocketText(const uint8_t* data, size_t count);
// The address with blanks around it trimmed, when it is a well-formed dotted IPv4 address.
std::optional<std::string> DottedIPv4(std::string_view text);

// The discovery datagram.
struct DiscoveryDatagram {
    std::vector<SocketTextLine> lines;
    std::optional<std::string_view> hostAddress; // "HOST:" second part (last such line)
    std::string_view hostPort;
    std::optional<std::string_view> cameraText; // "DSCADDR:" second part without the line end
    std::optional<std::string> cameraIP;        // that text trimmed, when a well-formed address
};
// The text's views point into data.
DiscoveryDatagram ParseDiscoveryDatagram(const uint8_t* data, size_t count);

// The answer to the notification: its first line without the line end, and whether a line end came.
struct NotifyAnswer {
    std::string_view line;
    bool lineEnded = false;
};
NotifyAnswer ParseNotifyAnswer(const uint8_t* data, size_t count);
bool IsNotifyAnswerOK(const NotifyAnswer& answer);

// The registration message.
struct RegistrationMessage {
    std::vector<SocketTextLine> lines;
    std::optional<std::string_view> model; // "DSCMODEL:" second part, line end kept (last such line)
    bool modelLineEnded = false;           // that line had its line end: nothing more is awaited
};
RegistrationMessage ParseRegistrationMessage(const uint8_t* data, size_t count);

// The name under which this computer is announced: the host name when it is a plain name of 1 to 24
// bytes, else "PC" and the local date and time.
std::string MakePcName(std::string_view hostName, const std::tm& localTime);
// The notification that names this computer to the camera.
std::string MakeNotification(std::string_view cameraText, uint16_t notifyPort, std::string_view pcName);

constexpr std::string_view kRegistrationAnswer = "HTTP/1.1 200 OK\r\nFOLDER: guest\r\n";

class CSocketWrapper {
public:
    explicit CSocketWrapper(SocketWrapperEndpoints endpoints = {});
    virtual ~CSocketWrapper();
    CSocketWrapper(const CSocketWrapper&) = delete;
    CSocketWrapper& operator=(const CSocketWrapper&) = delete;

    void SetParameter(uint32_t seconds);
    void InitSocketWrapper();
    // False when the budget is used up; elapsed receives the seconds since the start.
    bool TimeOut(double* elapsed = nullptr);

    bool SetSocketWrapperUdpRecvCall();
    bool SetSocketWrapperTCPSend();
    bool SetSocketWrapperTCPRecv();

    long GetSocketStatus();
    // The model name into name (256 bytes) and the camera's address into address (16 bytes), both
    // terminated; true when the camera is registered.
    bool GetParameter(char* name, char* address);

    // The ports bound by the step that waits (0 before binding and after the step).
    uint16_t BoundDiscoveryPort() const { return boundDiscoveryPort_.load(); }
    uint16_t BoundRegisterPort() const { return boundRegisterPort_.load(); }

    // Handlers, called from the step's wait when its socket is ready; reads end by the deadline.
    using Deadline = std::chrono::steady_clock::time_point;
    static void MyClassSocketReceivedCallback(int socket);
    static void MyClassSocketTCPReceivedCallback(int socket, Deadline deadline);
    static void MyClassSocketRegisterCallback(int listener, Deadline deadline);
    // Called when the step's deadline passes first.
    static void DiscoveryTimerCallback();
    static void NotifyTimerCallback();
    static void RegisterTimerCallback();

private:
    SocketWrapperEndpoints endpoints_;
    std::atomic<uint16_t> boundDiscoveryPort_{0};
    std::atomic<uint16_t> boundRegisterPort_{0};
};

} // namespace dvlptp
