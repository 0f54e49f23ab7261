/*
 * Finds a camera on the network and lets it register, in three blocking steps that share one time
 * budget. After InitSocketWrapper starts the clock, a UDP wait takes the camera's address from a
 * discovery datagram, a TCP connection notifies that address, and a TCP listener takes the
 * registration and stores the model name. The steps wait in RunUntilStopped, whose handlers parse
 * what arrives and record the result in SocketStatus. Findings pass between steps through
 * process-wide variables, so the order matters. A step returns true for a time-out as well as for
 * success; the status tells which.
 */
#include "SocketWrapper.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <syslog.h>
#include <unistd.h>

#include <cctype>
#include <thread>

namespace dvlptp {

long SocketStatus = 0;
long aStatus = 0;
std::string STK_BCastIP = "0.0.0.0";
// The camera address as the datagram wrote it, blanks included. DottedIPv4 trims it again before
// it is used to connect or compare, while CameraIP holds the trimmed form.
std::string STK_CaremeIP = "0.0.0.0";
char CameraIP[kCameraIPSize] = {};
char CameraName[kCameraNameSize] = {};
std::optional<std::chrono::steady_clock::time_point> startDate;
double aTimeOutCt = 0;
// Seconds left at the last TimeOut call that still found time; DeadlineFromBudgetLeft builds on
// it.
double aLastTimeCt = 0;
// Set while the step waits. The timer clears it, which is how EndOfWait tells a time-out from an
// exchange that ended; the two flags below work the same way.
bool bDiscoverStopFlg = false;
bool bNotifyRecvFlg = false;
bool bRegistStopFlg = false;
// The address the datagram really came from, which the registration step accepts beside the one
// the datagram names.
std::string DiscoverySenderIP;

namespace {

using Clock = std::chrono::steady_clock;

// The pause before accepting again when the process or the system is out of descriptors or memory.
constexpr std::chrono::milliseconds kAcceptBackOff{100};

// Set by a handler or timer to end the step's wait; a handler clears the source when its socket can
// no longer be waited on, so the wait sleeps out its deadline instead of spinning.
bool RunLoopStopped = false;
int RunLoopSource = -1;

constexpr std::string_view kNotifyOK = "HTTP/1.1 200 OK";
constexpr long kAcceptCallBackType = 2;
constexpr unsigned long kStreamOpen = 2;
constexpr unsigned long kStreamAtEnd = 5;
constexpr unsigned long kStreamError = 7;

// The client owns the log identity: no openlog here.
__attribute__((format(printf, 1, 2))) void Log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsyslog(LOG_DEBUG, format, args);
    va_end(args);
}

void LogView(const char* format, std::string_view text) {
    Log(format, std::string(text).c_str());
}

// Closes its descriptor at the end of the scope, so the early exits of the steps and handlers need
// no cleanup. Copying is barred because two owners would close the same number twice.
class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }

private:
    int fd_;
};

bool ReuseAddress(int fd) {
    const int on = 1;
    return setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0;
}

bool MakeAddress(const std::string& ip, uint16_t port, sockaddr_in& address) {
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    return inet_pton(AF_INET, ip.c_str(), &address.sin_addr) == 1;
}

// Binds to the address and port; the port bound is stored in bound.
bool Bind(int fd, const std::string& ip, uint16_t port, std::atomic<uint16_t>& bound) {
    sockaddr_in address{};
    if (!MakeAddress(ip, port, address) ||
        bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return false;
    }
    // Asking the socket afterwards gives the real number when port is 0 and the kernel picks one.
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return false;
    }
    bound = ntohs(address.sin_port);
    return true;
}

std::string AddressText(const sockaddr_in& address) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return text;
}

// Milliseconds to the deadline, rounded up so a wait never ends just short of it; 0 when passed.
int MillisecondsLeft(Clock::time_point deadline) {
    // 0.2 ms left gives 1, not 0, which callers would take for a passed deadline. The cap below
    // keeps a long budget within poll's int.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
        return 0;
    }
    return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

// TimeOut must have returned true just before, since it refreshes the seconds left: a 30-second
// budget with 12.5 spent gives a deadline 17.5 seconds from now. A stale value would stretch the
// step past the budget.
Clock::time_point DeadlineFromBudgetLeft() {
    return Clock::now() +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(aLastTimeCt));
}

// Waits until the socket is ready for events; false when the deadline passes first or poll fails.
bool WaitReady(int fd, short events, Clock::time_point deadline) {
    // A signal goes round again with the time left recomputed, so interruptions do not extend the
    // wait. Errors and hang-ups also count as ready; the socket call that follows reports them.
    for (;;) {
        const int ms = MillisecondsLeft(deadline);
        if (ms == 0) {
            return false;
        }
        pollfd p{fd, events, 0};
        const int ready = poll(&p, 1, ms);
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
}

// Writes all bytes within the deadline.
bool SendAll(int fd, std::string_view bytes, Clock::time_point deadline) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        if (!WaitReady(fd, POLLOUT, deadline)) {
            return false;
        }
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE,
        // which by default would end the process. After a partial write the loop sends the rest.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return false;
        }
    }
    return true;
}

// Connects within the deadline.
bool ConnectWithin(int fd, const sockaddr_in& address, Clock::time_point deadline) {
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        return true;
    }
    if (errno != EINPROGRESS && errno != EINTR) {
        return false;
    }
    if (!WaitReady(fd, POLLOUT, deadline)) {
        return false;
    }
    // A non-blocking connect makes the socket writable when it fails as well as when it succeeds;
    // SO_ERROR tells which.
    int error = 0;
    socklen_t length = sizeof error;
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

// The step's wait: calls the handler whenever the socket has something, until a handler stops the
// wait or the deadline passes, when the timer callback runs.
template <typename Handler>
void RunUntilStopped(int fd, Clock::time_point deadline, Handler handler, void (*timer)()) {
    // Cleared first, or the stop left by the preceding step would end this wait at once.
    RunLoopStopped = false;
    RunLoopSource = fd;
    while (!RunLoopStopped) {
        const int ms = MillisecondsLeft(deadline);
        if (ms == 0) {
            timer();
            break;
        }
        // RunLoopSource is read afresh on each turn, since a handler may have set it to -1; poll
        // skips a negative descriptor and just sleeps.
        pollfd p{RunLoopSource, POLLIN, 0};
        const int ready = poll(&p, 1, ms);
        if (ready < 0 && errno != EINTR) {
            timer();
            break;
        }
        if (ready > 0) {
            handler();
        }
    }
    RunLoopSource = -1;
}

// After a step's wait: a fired timer (the flag cleared) gives the time-out status and true; otherwise the
// flag is cleared and the step succeeded when the exchange reached success, which becomes done.
bool EndOfWait(bool& flag, long timedOut, long success, long done) {
    // True covers a time-out as well as success. In discovery, a cleared flag gives
    // kSockDiscoverTimeOut and true, and kSockDiscoverAddress becomes kSockDiscoverDone and true.
    // Another status, left by the handler as its failure, stays as it is and gives false.
    if (!flag) {
        SocketStatus = timedOut;
        return true;
    }
    flag = false;
    if (SocketStatus == success) {
        SocketStatus = done;
        return true;
    }
    return false;
}

void TimerFired(bool& flag, const char* line) {
    if (flag) {
        RunLoopStopped = true;
        flag = false;
    }
    Log("%s", line);
}

// Reads into the buffer until enough says so, the end of stream, an error, the buffer is full or the
// deadline passes. The status of the stream when the reading ended: open, at end or error.
template <typename Enough>
unsigned long ReadWithin(int fd, std::vector<uint8_t>& buffer, Clock::time_point deadline, Enough enough) {
    uint8_t chunk[kSocketReadLimit];
    // enough is asked before the first read and again after each chunk. recv takes at most what
    // the limit leaves, so the buffer cannot outgrow kSocketReadLimit.
    while (buffer.size() < kSocketReadLimit && !enough()) {
        Log("inputStream.streamStatus %lu", kStreamOpen);
        if (!WaitReady(fd, POLLIN, deadline)) {
            return kStreamOpen;
        }
        const ssize_t n = recv(fd, chunk, kSocketReadLimit - buffer.size(), 0);
        if (n == 0) {
            return kStreamAtEnd;
        }
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                continue;
            }
            return kStreamError;
        }
        buffer.insert(buffer.end(), chunk, chunk + n);
    }
    return kStreamOpen;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

// CR LF counts as one ending, and so does a lone CR or LF. whole keeps the ending and text drops
// it: for a, CR, LF, b, the first line has a whole of 3 bytes and a text of 1. The second has both
// equal, which shows that its ending has not come.
std::vector<SocketTextLine> SplitSocketLines(std::string_view text) {
    std::vector<SocketTextLine> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back({text.substr(start), text.substr(start)});
            break;
        }
        size_t next = end + 1;
        if (text[end] == '\r' && next < text.size() && text[next] == '\n') {
            ++next;
        }
        lines.push_back({text.substr(start, next - start), text.substr(start, end - start)});
        start = next;
    }
    return lines;
}

// Part 0 is the text before the first colon: in HOST:a:80, part 1 is a, part 2 is 80 and part 3 is
// empty. A missing part and an empty one look alike.
std::string_view SocketLinePart(std::string_view line, size_t index) {
    size_t start = 0;
    for (size_t i = 0; i < index; ++i) {
        const size_t colon = line.find(':', start);
        if (colon == std::string_view::npos) {
            return {};
        }
        start = colon + 1;
    }
    const size_t colon = line.find(':', start);
    return line.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
}

// The text ends at the first NUL or after count bytes, whichever comes first, so bytes behind a
// NUL are not parsed.
std::string_view SocketText(const uint8_t* data, size_t count) {
    if (data == nullptr) {
        return {};
    }
    const char* text = reinterpret_cast<const char*>(data);
    return std::string_view(text, strnlen(text, count));
}

std::optional<std::string> DottedIPv4(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n";
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    text = text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
    // The address must be shorter than kCameraIPSize, so that its copy in CameraIP keeps a
    // terminating NUL.
    if (text.size() >= kCameraIPSize) {
        return std::nullopt;
    }
    std::string address(text);
    in_addr parsed{};
    if (inet_pton(AF_INET, address.c_str(), &parsed) != 1) {
        return std::nullopt;
    }
    return address;
}

DiscoveryDatagram ParseDiscoveryDatagram(const uint8_t* data, size_t count) {
    DiscoveryDatagram d;
    d.lines = SplitSocketLines(SocketText(data, count));
    for (const SocketTextLine& line : d.lines) {
        if (StartsWith(line.text, "HOST:")) {
            d.hostAddress = SocketLinePart(line.text, 1);
            d.hostPort = SocketLinePart(line.text, 2);
        } else if (StartsWith(line.text, "DSCADDR:")) {
            // A DSCADDR line without a valid address is passed over and does not replace an
            // earlier good one; among good ones the last counts.
            const std::string_view named = SocketLinePart(line.text, 1);
            if (auto ip = DottedIPv4(named)) {
                d.cameraText = named;
                d.cameraIP = std::move(ip);
            }
        }
    }
    return d;
}

// lineEnded stays false until a CR or LF has come, which keeps ReadWithin reading. From then on
// the line is final, since later bytes cannot change what stands before its ending.
NotifyAnswer ParseNotifyAnswer(const uint8_t* data, size_t count) {
    if (data == nullptr) {
        return {};
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data), count);
    const size_t end = bytes.find_first_of("\r\n");
    if (end == std::string_view::npos) {
        return {bytes, false};
    }
    return {bytes.substr(0, end), true};
}

// The comparison is exact: another HTTP version, another reason phrase or a trailing blank is no
// success. lineEnded is not asked, so an answer that stops right after OK still passes.
bool IsNotifyAnswerOK(const NotifyAnswer& answer) {
    return answer.line == kNotifyOK;
}

RegistrationMessage ParseRegistrationMessage(const uint8_t* data, size_t count) {
    RegistrationMessage m;
    m.lines = SplitSocketLines(SocketText(data, count));
    for (const SocketTextLine& line : m.lines) {
        if (!StartsWith(line.text, "DSCMODEL:")) {
            continue;
        }
        // An ending shows that the model line has come in full. This stops the reading in the
        // registration handler even when the name proves too long to keep.
        if (line.whole.size() != line.text.size()) {
            m.modelLineEnded = true;
        }
        // Cut from whole, so the line ending belongs to the model unless another colon comes
        // first: DSCMODEL:X1 with CR LF gives 4 bytes. The ending counts towards
        // kCameraNameMaxBytes, and a longer name is left out.
        const std::string_view model = SocketLinePart(line.whole, 1);
        if (model.size() <= kCameraNameMaxBytes) {
            m.model = model;
        }
    }
    return m;
}

// Keeps the host name when it has 1 to 24 bytes, does not end in a hyphen or dot, is not made of
// digits alone and holds just letters, digits, hyphens and dots. Otherwise a name is made from the
// local time.
std::string MakePcName(std::string_view hostName, const std::tm& localTime) {
    bool usable =
        !hostName.empty() && hostName.size() <= 24 && hostName.back() != '-' && hostName.back() != '.';
    bool allDigits = true;
    for (char c : hostName) {
        const auto byte = static_cast<unsigned char>(c);
        const bool ascii = byte < 0x80 && (std::isalnum(byte) || byte == '-' || byte == '.');
        // Bytes from 0x80 up depend on the process's C locale. The plain "C" locale refuses them,
        // so a host name in UTF-8 with such bytes is then replaced.
        const bool wide = byte >= 0x80 && std::isalnum(byte);
        usable = usable && (ascii || wide);
        allDigits = allDigits && byte >= '0' && byte <= '9';
    }
    if (usable && !allDigits) {
        return std::string(hostName);
    }
    char generated[64];
    // The numbers are not padded: tm_year 130, tm_mon 2, day 5, hour 9 and minute 7 give
    // PC20303597.
    std::snprintf(generated, sizeof generated, "PC%ld%ld%ld%ld%ld",
                  static_cast<long>(localTime.tm_year) + 1900, static_cast<long>(localTime.tm_mon) + 1,
                  static_cast<long>(localTime.tm_mday), static_cast<long>(localTime.tm_hour),
                  static_cast<long>(localTime.tm_min));
    return generated;
}

std::string MakeNotification(std::string_view cameraText, uint16_t notifyPort, std::string_view pcName) {
    std::string n = "NOTIFY * HTTP/1.1\r\nHOST:";
    n += cameraText;
    n += ":";
    n += std::to_string(notifyPort);
    n += "\r\nIMPORTER:";
    n += pcName;
    n += "\r\n";
    return n;
}

// This resets process-wide state, so creating a second wrapper wipes the findings of the first.
// The clock is not started here; InitSocketWrapper does that.
CSocketWrapper::CSocketWrapper(SocketWrapperEndpoints endpoints) : endpoints_(std::move(endpoints)) {
    SocketStatus = kSockInitialised;
    STK_BCastIP = "0.0.0.0";
    STK_CaremeIP = "0.0.0.0";
    DiscoverySenderIP.clear();
    std::memset(CameraName, 0, sizeof CameraName);
    std::memset(CameraIP, 0, sizeof CameraIP);
}

CSocketWrapper::~CSocketWrapper() = default;

// One budget in seconds for the whole sequence, not for a single step. InitSocketWrapper leaves it
// alone, so the two may be called in either order.
void CSocketWrapper::SetParameter(uint32_t seconds) {
    aTimeOutCt = seconds;
    Log("*************SetParameter:TimeOut[%lf]", aTimeOutCt);
}

// Starts the clock for a new sequence. CameraName and CameraIP keep their old contents until a
// handler stores new ones.
void CSocketWrapper::InitSocketWrapper() {
    Log("\t\t--> InitSocketWrapper()\n");
    STK_BCastIP = "0.0.0.0";
    STK_CaremeIP = "0.0.0.0";
    DiscoverySenderIP.clear();
    SocketStatus = kSockInitialised;
    startDate = Clock::now();
    Log("\t\t--> InitSocketWrapper()\n");
}

// True means that time is left. With a budget of 30 and 12.5 seconds spent, it stores 17.5 in
// aLastTimeCt and returns true; at exactly 30 it returns false and leaves aLastTimeCt as it was.
// Before InitSocketWrapper has run, no time counts as spent. A null elapsedOut is allowed.
bool CSocketWrapper::TimeOut(double* elapsedOut) {
    const double elapsed = startDate ? std::chrono::duration<double>(Clock::now() - *startDate).count() : 0.0;
    if (elapsedOut != nullptr) {
        *elapsedOut = elapsed;
    }
    if (elapsed >= aTimeOutCt) {
        Log("*************time  %lf (sec) - set:timeout  %lf (sec) ", elapsed, aTimeOutCt);
        Log("\t\t--> TimeOut() false:\n");
        return false;
    }
    aLastTimeCt = aTimeOutCt - elapsed;
    Log("*************　aLastTimeCt  %lf (sec) ", aLastTimeCt);
    return true;
}

bool CSocketWrapper::SetSocketWrapperUdpRecvCall() {
    Log("\t\t--> SetSocketWrapperUdpRecvCall() START:\n");
    // Set before the wait, because the handler drops datagrams in any other state.
    SocketStatus = kSockDiscoverWait;
    if (!TimeOut()) {
        SocketStatus = kSockDiscoverTimeOut;
        return true;
    }
    boundDiscoveryPort_ = 0;
    bool result = false;
    Socket s(socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!s.Valid() || !ReuseAddress(s.Get()) ||
        !Bind(s.Get(), endpoints_.bindAddress, endpoints_.discoveryPort, boundDiscoveryPort_)) {
        SocketStatus = kSockDiscoverSocketFailed;
    } else if (!TimeOut()) {
        SocketStatus = kSockDiscoverTimeOut;
        result = true;
    } else {
        bDiscoverStopFlg = true;
        const int fd = s.Get();
        RunUntilStopped(
            fd, DeadlineFromBudgetLeft(), [fd] { MyClassSocketReceivedCallback(fd); },
            DiscoveryTimerCallback);
        result = EndOfWait(bDiscoverStopFlg, kSockDiscoverTimeOut, kSockDiscoverAddress, kSockDiscoverDone);
    }
    // The published port is withdrawn before the socket closes at the end of the scope.
    boundDiscoveryPort_ = 0;
    if (s.Valid()) {
        Log("\t\t--> SetSocketWrapperUdpRecvCall() END:\n");
        Log("********************----------------------------------------\n");
    }
    return result;
}

void CSocketWrapper::MyClassSocketReceivedCallback(int socket) {
    Log("\t\t--> MyClassSocketReceivedCallback() START:\n");
    // Longer datagrams are cut by the kernel to what fits.
    uint8_t datagram[kSocketReadLimit];
    sockaddr_in sender{};
    socklen_t senderLength = sizeof sender;
    const ssize_t n =
        recvfrom(socket, datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&sender), &senderLength);
    // Returning without setting RunLoopStopped keeps the wait going; a failed read, for example
    // after a false wake-up, is no reason to give up.
    if (n < 0 || SocketStatus != kSockDiscoverWait) {
        Log("\t\t--> MyClassSocketReceivedCallback() END:\n");
        return;
    }
    const std::string from = AddressText(sender);
    const DiscoveryDatagram d = ParseDiscoveryDatagram(datagram, static_cast<size_t>(n));
    for (const SocketTextLine& line : d.lines) {
        LogView("subRenge:%s", line.whole);
        if (line.text == "data: DISCOVER * HTTP/1.1") {
            Log("DISCOVER_CMD-OK!");
        } else if (StartsWith(line.text, "MX:")) {
            LogView("---key:%s", SocketLinePart(line.text, 0));
            LogView("---val:%s", SocketLinePart(line.text, 1));
        } else if (StartsWith(line.text, "HOST:")) {
            LogView("---bip:%s", SocketLinePart(line.text, 1));
            LogView("---bport:%s", SocketLinePart(line.text, 2));
        } else if (StartsWith(line.text, "DSCADDR:")) {
            Log("DSCADDR_CMD-OK!");
            LogView("---ver:%s", SocketLinePart(line.text, 1));
        }
    }
    // A datagram without a usable address leaves the status and the wait alone, so a later one may
    // still name the camera.
    if (!d.cameraIP) {
        Log("discovery datagram from %s names no camera address: ignored", from.c_str());
        Log("\t\t--> MyClassSocketReceivedCallback() END:\n");
        return;
    }
    if (d.hostAddress) {
        STK_BCastIP = *d.hostAddress;
        Log("---STK_BCastIP:%s", STK_BCastIP.c_str());
    }
    STK_CaremeIP = *d.cameraText;
    Log("---STK_CaremeIP:%s", STK_CaremeIP.c_str());
    // A difference is logged and not refused; both addresses are kept, and registration accepts
    // either.
    if (*d.cameraIP != from) {
        Log("camera address %s differs from the datagram's sender %s", d.cameraIP->c_str(), from.c_str());
    }
    std::memset(CameraIP, 0, sizeof CameraIP);
    std::memcpy(CameraIP, d.cameraIP->data(), d.cameraIP->size());
    DiscoverySenderIP = from;
    SocketStatus = kSockDiscoverAddress;
    RunLoopStopped = true;
    Log("\t\t--> MyClassSocketReceivedCallback() END:\n");
}

// A connect or send that runs out of time ends as kSockNotifySocketFailed and false, because the
// helpers report one failure for both cases. The TimeOut checks between them give
// kSockNotifyTimeOut and true, and they refresh the seconds left before the next deadline is made.
bool CSocketWrapper::SetSocketWrapperTCPSend() {
    Log("\t\t--> SetSocketWrapperTCPSend() START:\n");
    SocketStatus = kSockNotifying;
    if (!TimeOut()) {
        SocketStatus = kSockNotifyTimeOut;
        return true;
    }
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) {
        // An empty host name makes MakePcName generate one.
        host[0] = '\0';
    }
    const std::string hostName(host, strnlen(host, sizeof host));
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string pcName = MakePcName(hostName, local);
    Log("PcNameString:%s", hostName.c_str());
    Log("PcNameString->length:%ld", static_cast<long>(hostName.size()));
    if (pcName != hostName) {
        Log("dateTimePcName:%s", pcName.c_str());
    }
    const std::string notification = MakeNotification(STK_CaremeIP, endpoints_.notifyPort, pcName);

    bool result = false;
    Socket s(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    // Only the camera whose datagram was taken is notified.
    const std::optional<std::string> camera = DottedIPv4(STK_CaremeIP);
    sockaddr_in remote{};
    // The all-zero address is the reset value and means that no datagram has named a camera yet.
    if (!s.Valid() || !camera || *camera == "0.0.0.0" ||
        !MakeAddress(*camera, endpoints_.notifyPort, remote)) {
        SocketStatus = kSockNotifySocketFailed;
    } else if (!TimeOut()) {
        SocketStatus = kSockNotifyTimeOut;
        result = true;
    } else if (!ConnectWithin(s.Get(), remote, DeadlineFromBudgetLeft())) {
        SocketStatus = kSockNotifySocketFailed;
    } else if (!TimeOut()) {
        SocketStatus = kSockNotifyTimeOut;
        result = true;
    } else if (!SendAll(s.Get(), notification, DeadlineFromBudgetLeft())) {
        SocketStatus = kSockNotifySocketFailed;
    } else if (!TimeOut()) {
        SocketStatus = kSockNotifyTimeOut;
        result = true;
    } else {
        bNotifyRecvFlg = true;
        const int fd = s.Get();
        // One deadline serves both the wait and the reads inside the handler, so a slow answer
        // cannot take more than the budget left.
        const Clock::time_point deadline = DeadlineFromBudgetLeft();
        RunUntilStopped(
            fd, deadline, [fd, deadline] { MyClassSocketTCPReceivedCallback(fd, deadline); },
            NotifyTimerCallback);
        result = EndOfWait(bNotifyRecvFlg, kSockTimerFired, kSockNotifyAnswered, kSockNotifyDone);
    }
    Log("\t\t--> SetSocketWrapperTCPSend() END:\n");
    Log("****************************************--------------------\n");
    return result;
}

void CSocketWrapper::MyClassSocketTCPReceivedCallback(int socket, Deadline deadline) {
    Log("\t\t--> MyClassSocketTCPReceivedCallback() START:\n");
    std::vector<uint8_t> answer;
    // Reading stops at the end of the first line, as nothing behind it is needed. If time runs out
    // before the status text is complete, the step ends as kSockNotifyWrongAnswer, not as a
    // time-out: the handler stops the wait, so the timer does not run.
    ReadWithin(socket, answer, deadline,
               [&answer] { return ParseNotifyAnswer(answer.data(), answer.size()).lineEnded; });
    if (SocketStatus == kSockNotifying) {
        const NotifyAnswer a = ParseNotifyAnswer(answer.data(), answer.size());
        Log("cDataString-->>: %.*s", static_cast<int>(answer.size()),
            reinterpret_cast<const char*>(answer.data()));
        SocketStatus = IsNotifyAnswerOK(a) ? kSockNotifyAnswered : kSockNotifyWrongAnswer;
    }
    // The reading above ended the exchange one way or the other; waiting on is pointless.
    RunLoopStopped = true;
    Log("\t\t--> MyClassSocketTCPReceivedCallback() END:\n");
}

// Waits until a connection from the camera has been handled. A spent budget gives
// kSockRegisterTimeOut before the socket is made and kSockTimerFired afterwards, so a caller must
// know both.
bool CSocketWrapper::SetSocketWrapperTCPRecv() {
    Log("\t\t--> SetSocketWrapperTCPRecv() START:\n");
    SocketStatus = kSockRegisterWait;
    if (!TimeOut()) {
        SocketStatus = kSockRegisterTimeOut;
        return true;
    }
    boundRegisterPort_ = 0;
    bool result = false;
    Socket s(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!s.Valid() || !ReuseAddress(s.Get()) ||
        !Bind(s.Get(), endpoints_.bindAddress, endpoints_.registerPort, boundRegisterPort_) ||
        listen(s.Get(), 8) != 0) {
        SocketStatus = kSockRegisterFailed;
    } else if (!TimeOut()) {
        SocketStatus = kSockTimerFired;
        result = true;
    } else {
        bRegistStopFlg = true;
        const int fd = s.Get();
        const Clock::time_point deadline = DeadlineFromBudgetLeft();
        RunUntilStopped(
            fd, deadline, [fd, deadline] { MyClassSocketRegisterCallback(fd, deadline); },
            RegisterTimerCallback);
        result = EndOfWait(bRegistStopFlg, kSockTimerFired, kSockRegisterAnswered, kSockRegistered);
    }
    boundRegisterPort_ = 0;
    Log("\t\t--> SetSocketWrapperTCPRecv() END:\n");
    Log("************************************************************\n");
    // The result is not used; the call logs a spent budget or stores the seconds left.
    TimeOut();
    Log("************************************************************\n");
    return result;
}

void CSocketWrapper::MyClassSocketRegisterCallback(int listener, Deadline deadline) {
    Log("\t\t--> MyClassSocketTCPRegstReceivedCallback() START:\n");
    Log("------------------------------------------------------\n");
    Log("type=%ld", kAcceptCallBackType);
    sockaddr_in peer{};
    socklen_t peerLength = sizeof peer;
    Socket connection(
        accept4(listener, reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!connection.Valid()) {
        const int error = errno;
        if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM) {
            // The connection stays queued and the listener ready: without a pause the wait would
            // spin on it until its deadline. Another try once descriptors or memory may be free.
            Log("accept out of resources (%d)", error);
            std::this_thread::sleep_for(
                std::min(kAcceptBackOff, std::chrono::milliseconds(MillisecondsLeft(deadline))));
        } else if (error != EAGAIN && error != EWOULDBLOCK && error != EINTR && error != ECONNABORTED &&
                   error != EPROTO) {
            Log("connection false");
            RunLoopSource = -1;
        }
        Log("\t\t--> MyClassSocketTCPRegstReceivedCallback() END:\n");
        return;
    }
    Log("SocketStatus %ld", SocketStatus);
    const std::string from = AddressText(peer);
    const std::optional<std::string> camera = DottedIPv4(STK_CaremeIP);
    // The peer may have the address the datagram named or the one it was sent from. Another host's
    // connection is closed on return by the Socket destructor, with the status and the wait
    // untouched.
    if (!(camera && *camera == from) && !(!DiscoverySenderIP.empty() && DiscoverySenderIP == from)) {
        Log("registration connection from %s refused: not the camera", from.c_str());
        Log("\t\t--> MyClassSocketTCPRegstReceivedCallback() END:\n");
        return;
    }
    Log("Socket accepted");
    Log("accepted. (s = %p, handle=%d)", static_cast<void*>(&connection), connection.Get());

    std::vector<uint8_t> message;
    const unsigned long streamStatus = ReadWithin(connection.Get(), message, deadline, [&message] {
        return ParseRegistrationMessage(message.data(), message.size()).modelLineEnded;
    });
    bool modelKnown = false;
    if (message.empty()) {
        Log("readData error %s", streamStatus == kStreamAtEnd   ? "end of stream"
                                 : streamStatus == kStreamError ? "connection error"
                                                                : "time-out");
    } else {
        const RegistrationMessage m = ParseRegistrationMessage(message.data(), message.size());
        for (const SocketTextLine& line : m.lines) {
            LogView("subRenge:%s", line.whole);
            if (StartsWith(line.text, "HOST:")) {
                LogView("---Camera:bip:%s", SocketLinePart(line.text, 1));
                LogView("---Camera:bport:%s", SocketLinePart(line.text, 2));
            } else if (StartsWith(line.text, "DSCMODEL:")) {
                LogView("---ModelName:%s", SocketLinePart(line.whole, 1));
            }
        }
        if (m.model) {
            std::memset(CameraName, 0, sizeof CameraName);
            std::memcpy(CameraName, m.model->data(), m.model->size());
            modelKnown = true;
        }
    }
    if (modelKnown) {
        SocketStatus = kSockRegisterWait;
        Log("================================");
        // The name is stored before the answer goes out, so after a failed write GetParameter
        // still copies it, but returns false.
        if (SendAll(connection.Get(), kRegistrationAnswer, deadline)) {
            SocketStatus = kSockRegisterAnswered;
        } else {
            SocketStatus = kSockRegisterWriteFailed;
            Log("writeData error %s", "the answer could not be written in time");
        }
    } else {
        // Reached when the model line is missing, too long or did not come in time.
        SocketStatus = kSockRegisterFailed;
    }
    Log("CFRunLoopStop");
    // Once the camera's connection was accepted, the step ends whether or not the registration
    // worked; it does not wait for a second attempt.
    RunLoopStopped = true;
    Log("close");
    if (modelKnown) {
        Log("\t\t--> MyClassSocketTCPRegstReceivedCallback() END:\n");
    }
}

// Run by RunUntilStopped at the deadline, or when poll fails for a reason other than a signal,
// which therefore ends as a time-out too.
void CSocketWrapper::DiscoveryTimerCallback() {
    TimerFired(bDiscoverStopFlg, "*************Discovertime　/////////////TIMEOUT \n");
}

void CSocketWrapper::NotifyTimerCallback() {
    TimerFired(bNotifyRecvFlg, "*************Notifytime　/////////////TIMEOUT \n");
}

void CSocketWrapper::RegisterTimerCallback() {
    TimerFired(bRegistStopFlg, "*************Refistertime　/////////////TIMEOUT \n");
}

// Returns the current status; aStatus just keeps a caller that polls from logging the same value
// over and over.
long CSocketWrapper::GetSocketStatus() {
    if (SocketStatus != aStatus) {
        aStatus = SocketStatus;
        Log("*************GetSocketStatus[%ld]", aStatus);
    }
    return SocketStatus;
}

// A null pointer skips that field. The buffers must hold kCameraNameSize and kCameraIPSize bytes
// to have room for the longest text and its NUL. Both are filled whatever the status, so their
// contents belong to a finished registration just when the result is true.
bool CSocketWrapper::GetParameter(char* name, char* address) {
    if (name != nullptr) {
        const size_t n = strnlen(CameraName, kCameraNameSize - 1);
        std::memcpy(name, CameraName, n);
        name[n] = '\0';
    }
    if (address != nullptr) {
        const size_t n = strnlen(CameraIP, kCameraIPSize - 1);
        std::memcpy(address, CameraIP, n);
        address[n] = '\0';
    }
    return SocketStatus == kSockRegistered;
}

} // namespace dvlptp
