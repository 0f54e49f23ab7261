// Network discovery against a fake camera on loopback only (127.0.0.1 for the computer, 127.0.0.2 for
// the camera, 127.0.0.3 for a stranger), on ephemeral ports. Every loop of the fake is bounded in count
// and time and ends by itself; every step ends with its status and no hang.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <dlfcn.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "SocketWrapper.h"

namespace socketwrapper_test {

// While set, accept4 fails with this error; the calls are counted.
std::atomic<int> gAcceptError{0};
// Counts only the calls that were made to fail; calls passed on to the real accept4 are not
// included.
std::atomic<int> gAcceptCalls{0};

} // namespace socketwrapper_test

// Defined in the test program, so calls that the dynamic linker resolves find this function before
// the C library's. It needs C linkage and the exact signature to take that place. AcceptOne below
// goes through it as well.
extern "C" int accept4(int fd, sockaddr* address, socklen_t* length, int flags) {
    using Accept = int (*)(int, sockaddr*, socklen_t*, int);
    // RTLD_NEXT finds the next definition after this one, the real function; looking the name up
    // normally would find this function again and recurse. The static is initialised once, even
    // with several threads calling.
    static const Accept next = reinterpret_cast<Accept>(dlsym(RTLD_NEXT, "accept4"));
    // Fails without touching the listener, so a waiting connection stays in the queue and the
    // listener stays readable.
    if (const int error = socketwrapper_test::gAcceptError.load()) {
        ++socketwrapper_test::gAcceptCalls;
        errno = error;
        return -1;
    }
    return next(fd, address, length, flags);
}

namespace socketwrapper_test {

using namespace dvlptp;
using namespace std::chrono_literals;

namespace {

constexpr const char* kComputer = "127.0.0.1";
constexpr const char* kCamera = "127.0.0.2";
constexpr const char* kStranger = "127.0.0.3";

// Owns one descriptor and closes it when destroyed; -1 means none. It can be moved but not copied,
// so no descriptor is closed twice.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { Reset(); }
    Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    // Closes the descriptor held so far before taking over the other one, and leaves the source
    // empty.
    Fd& operator=(Fd&& other) noexcept {
        Reset();
        fd_ = other.fd_;
        other.fd_ = -1;
        return *this;
    }
    int Get() const { return fd_; }
    void Reset() {
        if (fd_ >= 0) {
            close(fd_);
        }
        fd_ = -1;
    }

private:
    int fd_;
};

sockaddr_in Address(const char* ip, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, ip, &a.sin_addr);
    return a;
}

// A socket bound to a loopback address; every read and write on it gives up after two seconds.
Fd Bound(int type, const char* ip, uint16_t port = 0, bool reuse = true) {
    Fd fd(socket(AF_INET, type | SOCK_CLOEXEC, 0));
    const int on = 1;
    // Tests that need a port to be refused to the wrapper can pass false: on Linux, UDP sockets
    // share a port only if each of them has set this option.
    if (reuse) {
        setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    timeval limit{2, 0};
    setsockopt(fd.Get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd.Get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    const sockaddr_in a = Address(ip, port);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return an Fd.
    EXPECT_EQ(bind(fd.Get(), reinterpret_cast<const sockaddr*>(&a), sizeof a), 0) << ip;
    return fd;
}

// After binding to port 0 the system has chosen the port; this asks for it and turns it into host
// byte order, as Address expects it.
uint16_t PortOf(const Fd& fd) {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&a), &n);
    return ntohs(a.sin_port);
}

void SendBytes(const Fd& fd, std::string_view bytes) {
    // With MSG_NOSIGNAL a peer that has already closed causes an error here and not a SIGPIPE,
    // which would end the whole test program.
    send(fd.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

// Reads until the text holds the marker followed by the end, the peer ends, 4096 bytes or two seconds.
std::string ReadUntil(const Fd& fd, std::string_view marker, std::string_view end = "") {
    std::string text;
    char chunk[512];
    const auto until = std::chrono::steady_clock::now() + 2s;
    // An empty marker is never found, so the read goes on until the peer closes; callers use that
    // to wait for the wrapper's close. With a marker, the end is looked for only behind it, so in
    // a notification the line end after HOST does not stop the read early.
    auto done = [&] {
        const size_t at = text.find(marker);
        return !marker.empty() && at != std::string::npos &&
               text.find(end, at + marker.size()) != std::string::npos;
    };
    while (text.size() < 4096 && !done() && std::chrono::steady_clock::now() < until) {
        const ssize_t n = recv(fd.Get(), chunk, sizeof chunk, 0);
        // Zero means that the peer has closed; a negative result is an error or the socket's time
        // limit. Both end the read with the text collected so far.
        if (n <= 0) {
            break;
        }
        text.append(chunk, static_cast<size_t>(n));
    }
    return text;
}

// The notification: up to the line end after "IMPORTER:".
std::string ReadNotification(const Fd& fd) {
    return ReadUntil(fd, "IMPORTER:", "\r\n");
}

// Waits (at most two seconds) until the wrapper has bound its port.
uint16_t AwaitPort(const std::function<uint16_t()>& port) {
    // 400 tries of 5 ms. The wrapper binds its port inside the step, on the other thread, so the
    // fake camera has to poll for it. Zero means that the port did not appear.
    for (int i = 0; i < 400; ++i) {
        if (const uint16_t p = port()) {
            return p;
        }
        std::this_thread::sleep_for(5ms);
    }
    return 0;
}

// Accepts one connection on the listener within two seconds.
Fd AcceptOne(const Fd& listener) {
    // Waits with poll first, since accept4 on its own could block for good if the wrapper does not
    // connect. On a timeout the caller gets an empty Fd.
    pollfd p{listener.Get(), POLLIN, 0};
    if (poll(&p, 1, 2000) <= 0) {
        return Fd();
    }
    Fd c(accept4(listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    // The accepted connection gets a read limit of its own, so reading from a silent wrapper ends
    // too.
    timeval limit{2, 0};
    setsockopt(c.Get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    return c;
}

// A connection from the address to the wrapper's registration port.
Fd ConnectFrom(const char* ip, uint16_t port) {
    // Bound before connecting, so the connection carries the given source address. The wrapper
    // sees a camera or a stranger by this address.
    Fd fd = Bound(SOCK_STREAM, ip);
    const sockaddr_in to = Address(kComputer, port);
    EXPECT_EQ(connect(fd.Get(), reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
    return fd;
}

// Builds the expected name with the same function as the wrapper. The time matters only if the
// host name is unfit and the date is used. One byte of the buffer is held back, because
// gethostname need not terminate a name it cuts short.
std::string PcNameNow(std::time_t t) {
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    std::tm local{};
    localtime_r(&t, &local);
    return MakePcName(host, local);
}

// A wrapper whose state starts fresh, on loopback and ephemeral ports.
struct Procedure {
    // Port 0 lets the system choose, which is what the Bound...Port() calls then report. A test
    // passes a real port when the wrapper has to reach a listener or meet a port already taken.
    explicit Procedure(uint32_t seconds, uint16_t notifyPort = 0, uint16_t discoveryPort = 0,
                       uint16_t registerPort = 0)
        : wrapper({kComputer, discoveryPort, notifyPort, registerPort}) {
        wrapper.SetParameter(seconds);
        wrapper.InitSocketWrapper();
    }
    // Names the camera as step 1 would have.
    static void CameraKnown(const char* named = kCamera, const char* sender = kCamera) {
        // These are variables shared by the whole program, not members of the wrapper, so what one
        // test sets is still there for the next unless it is reset. Setting them by hand lets a
        // test start at step 2 or 3.
        STK_CaremeIP = named;
        DiscoverySenderIP = sender;
        std::memset(CameraIP, 0, sizeof CameraIP);
        std::strncpy(CameraIP, named, sizeof CameraIP - 1);
    }
    CSocketWrapper wrapper;
};

// GetParameter gives the model and the camera's address, each terminated inside its buffer.
void ExpectRegistered(CSocketWrapper& wrapper, const char* model) {
    char name[256];
    char address[16];
    // Filled with 'x' so that the comparisons hold only if GetParameter writes the terminating
    // zeros itself. 16 bytes are just enough for the longest dotted address, 15 characters and the
    // zero.
    std::memset(name, 'x', sizeof name);
    std::memset(address, 'x', sizeof address);
    EXPECT_TRUE(wrapper.GetParameter(name, address));
    EXPECT_STREQ(name, model);
    EXPECT_STREQ(address, kCamera);
}

// Uses the steady clock, so a change of the system time cannot upset the limits the tests check.
double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

TEST(DvlSocketWrapper, ConstructorAndInitialisationSetTheState) {
    // Left-over values are planted first, so the checks below show that the constructor resets the
    // shared state and does not just find it empty.
    SocketStatus = 99;
    std::strcpy(CameraName, "old");
    CSocketWrapper w;
    EXPECT_EQ(SocketStatus, kSockInitialised);
    EXPECT_EQ(STK_BCastIP, "0.0.0.0");
    EXPECT_EQ(STK_CaremeIP, "0.0.0.0");
    EXPECT_EQ(CameraName[0], '\0');
    w.SetParameter(7);
    EXPECT_EQ(aTimeOutCt, 7.0);
    // InitSocketWrapper must clear a camera found earlier, so that a second procedure does not use
    // the address of the first.
    STK_CaremeIP = "10.0.0.5";
    w.InitSocketWrapper();
    EXPECT_EQ(STK_CaremeIP, "0.0.0.0");
    double elapsed = -1;
    EXPECT_TRUE(w.TimeOut(&elapsed));
    EXPECT_GE(elapsed, 0.0);
    // Hardly any of the 7 seconds has passed, so more than 6 must be left.
    EXPECT_GT(aLastTimeCt, 6.0);
    EXPECT_EQ(w.GetSocketStatus(), kSockInitialised);
    EXPECT_EQ(aStatus, kSockInitialised);
}

// The test's thread runs the three steps in order while the camera thread plays the other side.
// They meet through the wrapper's ports: the camera waits for the discovery port, then for a
// connection to its own listener, then for the registration port, which appears when step 3
// begins.
TEST(DvlSocketWrapper, WholeProcedureWithAFakeCamera) {
    Fd notifyListener = Bound(SOCK_STREAM, kCamera);
    // Listening before the wrapper starts, so a connection made in step 2 is completed by the
    // system even before the camera thread accepts it.
    ASSERT_EQ(listen(notifyListener.Get(), 4), 0);
    const uint16_t notifyPort = PortOf(notifyListener);
    Procedure p(10, notifyPort);
    // This and the answer below are written by the camera thread and read only after join, so they
    // need no lock.
    std::string notification;
    std::string registrationAnswer;
    // Taken before the steps, because the computer's name may hold the minute and the minute can
    // change while they run.
    const std::time_t before = std::time(nullptr);

    std::thread camera([&] {
        const uint16_t udp = AwaitPort([&] { return p.wrapper.BoundDiscoveryPort(); });
        if (udp == 0) {
            return;
        }
        Fd sender = Bound(SOCK_DGRAM, kCamera);
        const sockaddr_in to = Address(kComputer, udp);
        const std::string datagram =
            "data: DISCOVER * HTTP/1.1\r\nMX:3\r\nHOST:127.255.255.255:" + std::to_string(udp) +
            "\r\nDSCADDR:" + kCamera + "\r\n";
        // Announce every 20 ms (at most 100 times) until the notification arrives.
        Fd notify;
        for (int i = 0; i < 100 && notify.Get() < 0; ++i) {
            sendto(sender.Get(), datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                   sizeof to);
            // Also sets the pace: each announcement is followed by a wait of up to 20 ms for the
            // wrapper's connection, about two seconds over 100 rounds.
            pollfd pf{notifyListener.Get(), POLLIN, 0};
            if (poll(&pf, 1, 20) > 0) {
                notify = AcceptOne(notifyListener);
            }
        }
        if (notify.Get() < 0) {
            return;
        }
        notification = ReadNotification(notify);
        SendBytes(notify, "HTTP/1.1 200 OK\r\n");
        // Step 2 has to end before the wrapper opens this port, so the camera waits here until the
        // test's thread has reached step 3.
        const uint16_t tcp = AwaitPort([&] { return p.wrapper.BoundRegisterPort(); });
        if (tcp == 0) {
            return;
        }
        Fd registration = ConnectFrom(kCamera, tcp);
        SendBytes(registration, "HOST:127.0.0.2:51552\r\nDSCMODEL:X-T9\r\n");
        // With an empty marker this reads until the wrapper closes, so the comparison below covers
        // all it sent and not just a beginning.
        registrationAnswer = ReadUntil(registration, "");
    });

    EXPECT_TRUE(p.wrapper.SetSocketWrapperUdpRecvCall());
    EXPECT_EQ(p.wrapper.GetSocketStatus(), kSockDiscoverDone);
    EXPECT_EQ(STK_CaremeIP, kCamera);
    EXPECT_EQ(STK_BCastIP, "127.255.255.255");
    EXPECT_TRUE(p.wrapper.SetSocketWrapperTCPSend());
    EXPECT_EQ(p.wrapper.GetSocketStatus(), kSockNotifyDone);
    EXPECT_TRUE(p.wrapper.SetSocketWrapperTCPRecv());
    EXPECT_EQ(p.wrapper.GetSocketStatus(), kSockRegistered);
    camera.join();

    // No blank after "HOST:", because the datagram gave the address without one; the notification
    // repeats the text as it was received.
    const std::string head =
        "NOTIFY * HTTP/1.1\r\nHOST:127.0.0.2:" + std::to_string(notifyPort) + "\r\nIMPORTER:";
    // Accepts the name made from the time before the steps or from the time now, in case the date
    // is used and the minute has turned in between.
    EXPECT_TRUE(notification == head + PcNameNow(before) + "\r\n" ||
                notification == head + PcNameNow(std::time(nullptr)) + "\r\n")
        << notification;
    EXPECT_EQ(registrationAnswer, "HTTP/1.1 200 OK\r\nFOLDER: guest\r\n");
    EXPECT_EQ(registrationAnswer.size(), 32u);

    ExpectRegistered(p.wrapper, "X-T9\r\n");
}

// Running out of time is not a failed call: each step returns true and only the status tells that
// nothing was done. The same pair of result and status appears in the tests below whenever a
// deadline passes.
TEST(DvlSocketWrapper, NoBudgetEndsEachStepAtOnce) {
    Procedure p(0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(p.wrapper.SetSocketWrapperUdpRecvCall());
    EXPECT_EQ(SocketStatus, kSockDiscoverTimeOut);
    EXPECT_EQ(p.wrapper.BoundDiscoveryPort(), 0); // no socket was made
    EXPECT_TRUE(p.wrapper.SetSocketWrapperTCPSend());
    EXPECT_EQ(SocketStatus, kSockNotifyTimeOut);
    EXPECT_TRUE(p.wrapper.SetSocketWrapperTCPRecv());
    EXPECT_EQ(SocketStatus, kSockRegisterTimeOut);
    EXPECT_LT(SecondsSince(start), 0.5);
    // Without a registration GetParameter gives false, even when called with null buffers.
    EXPECT_FALSE(p.wrapper.GetParameter(nullptr, nullptr));
}

// Datagrams sent to step 1, in order, from their senders; then how the step ends.
struct DiscoveryCase {
    // A label for the reader; the tests are named by index.
    const char* what;
    std::vector<std::pair<const char*, std::string>> datagrams; // sender, bytes
    long status;
    const char* cameraText; // STK_CaremeIP afterwards
    const char* cameraIP;
    // The address the deciding datagram came from, kept apart from the address it names; the case
    // naming another host has the two differ.
    const char* sender;
};

class DvlSocketDiscovery : public testing::TestWithParam<DiscoveryCase> {};

TEST_P(DvlSocketDiscovery, EndsWithItsStatus) {
    const DiscoveryCase& c = GetParam();
    Procedure p(1);
    // Cleared by hand, so an address left by an earlier case cannot pass for one found here.
    std::memset(CameraIP, 0, sizeof CameraIP);
    std::thread camera([&] {
        const uint16_t udp = AwaitPort([&] { return p.wrapper.BoundDiscoveryPort(); });
        const sockaddr_in to = Address(kComputer, udp);
        for (const auto& [from, bytes] : c.datagrams) {
            // A new socket for each datagram, bound to that sender's address, since the wrapper
            // records where a datagram came from.
            Fd sender = Bound(SOCK_DGRAM, from);
            sendto(sender.Get(), bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                   sizeof to);
        }
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(p.wrapper.SetSocketWrapperUdpRecvCall());
    camera.join();
    EXPECT_EQ(SocketStatus, c.status);
    EXPECT_EQ(STK_CaremeIP, c.cameraText);
    EXPECT_STREQ(CameraIP, c.cameraIP);
    EXPECT_EQ(DiscoverySenderIP, c.sender);
    // Datagrams without a usable address must not end the step early: it lasts for its whole
    // second, with a tenth allowed for timing.
    if (c.status == kSockDiscoverTimeOut) {
        EXPECT_GE(SecondsSince(start), 0.9);
    }
    EXPECT_LT(SecondsSince(start), 3.0);
}

namespace {

// The size covers head, dots and tail together. In the case with the address past 1024 the tail
// has 21 bytes, so it starts at 1500 - 21 = 1479, beyond the first 1024 bytes that the step looks
// at.
std::string Padded(std::string head, size_t size, std::string tail = "") {
    head.resize(size - tail.size(), '.');
    return head + tail;
}

} // namespace

// The step passes over each datagram without a well-formed address and ends at the first that has
// one. Names are made from the index because the labels hold blanks and commas, which test names
// may not contain.
INSTANTIATE_TEST_SUITE_P(
    Peers, DvlSocketDiscovery,
    testing::Values(DiscoveryCase{"none", {}, kSockDiscoverTimeOut, "0.0.0.0", "", ""},
                    DiscoveryCase{"without DSCADDR, then the camera's",
                                  {{kCamera, "data: DISCOVER * HTTP/1.1\r\nMX:3\r\n"},
                                   {kCamera, "DSCADDR: 127.0.0.2\r\n"}},
                                  kSockDiscoverDone,
                                  " 127.0.0.2",
                                  "127.0.0.2",
                                  "127.0.0.2"},
                    DiscoveryCase{"malformed addresses only",
                                  {{kCamera, "DSCADDR: 127.0.0.\r\n"},
                                   {kCamera, "DSCADDR:127.0.0.256\r\n"},
                                   {kCamera, "DSCADDR:\r\n"},
                                   {kCamera, ""},
                                   {kCamera, std::string("DSC\0ADDR:127.0.0.2\r\n", 20)}},
                                  kSockDiscoverTimeOut,
                                  "0.0.0.0",
                                  "",
                                  ""},
                    DiscoveryCase{"naming another host",
                                  {{kCamera, "DSCADDR:127.0.0.3\r\n"}},
                                  kSockDiscoverDone,
                                  "127.0.0.3",
                                  "127.0.0.3",
                                  "127.0.0.2"},
                    DiscoveryCase{"without CR LF",
                                  {{kCamera, "DSCADDR:127.0.0.2"}},
                                  kSockDiscoverDone,
                                  "127.0.0.2",
                                  "127.0.0.2",
                                  "127.0.0.2"},
                    DiscoveryCase{"1500 bytes, the address in the first 1024",
                                  {{kCamera, Padded("DSCADDR:127.0.0.2\r\nX:", 1500)}},
                                  kSockDiscoverDone,
                                  "127.0.0.2",
                                  "127.0.0.2",
                                  "127.0.0.2"},
                    DiscoveryCase{"1500 bytes, the address past 1024",
                                  {{kCamera, Padded("X:", 1500, "\r\nDSCADDR:127.0.0.2\r\n")}},
                                  kSockDiscoverTimeOut,
                                  "0.0.0.0",
                                  "",
                                  ""},
                    DiscoveryCase{"a stranger's broken one, then the camera's",
                                  {{kStranger, "DSCADDR:10.0.0.\r\n"},
                                   {kCamera, "HOST:127.0.0.255:1900\r\nDSCADDR:127.0.0.2\r\n"}},
                                  kSockDiscoverDone,
                                  "127.0.0.2",
                                  "127.0.0.2",
                                  "127.0.0.2"}),
    [](const testing::TestParamInfo<DiscoveryCase>& info) { return "Case" + std::to_string(info.index); });

TEST(DvlSocketWrapper, DiscoveryPortInUseIsStatus20) {
    // Bound without address reuse, so the wrapper's own bind to the same address and port fails.
    // Here the step returns false, unlike after a timeout.
    Fd taken = Bound(SOCK_DGRAM, kComputer, 0, false);
    Procedure p(1, 0, PortOf(taken));
    EXPECT_FALSE(p.wrapper.SetSocketWrapperUdpRecvCall());
    EXPECT_EQ(SocketStatus, kSockDiscoverSocketFailed);
}

// What the fake camera does with the notification; then how step 2 ends.
enum class Answer { Ok, Wrong, TwoSegments, Silent, CloseAtOnce, OkWithoutLineEnd };

// The result and the status are checked separately because true also covers a step that ran out of
// time: Silent gives true with kSockTimerFired, while a wrong answer gives false.
struct NotifyCase {
    Answer answer;
    bool result;
    long status;
};

class DvlSocketNotify : public testing::TestWithParam<NotifyCase> {};

TEST_P(DvlSocketNotify, EndsWithItsStatus) {
    const NotifyCase& c = GetParam();
    Fd listener = Bound(SOCK_STREAM, kCamera);
    ASSERT_EQ(listen(listener.Get(), 4), 0);
    Procedure p(1, PortOf(listener));
    // Takes the place of step 1, so the notification goes to the fake camera without any datagram.
    Procedure::CameraKnown();
    std::string received;
    std::thread camera([&] {
        Fd n = AcceptOne(listener);
        if (n.Get() < 0) {
            return;
        }
        // Read up to its last line before answering, so that the text compared below is complete
        // in every case.
        received = ReadNotification(n);
        switch (c.answer) {
        case Answer::Ok:
            SendBytes(n, "HTTP/1.1 200 OK\r\n");
            break;
        case Answer::Wrong:
            SendBytes(n, "HTTP/1.1 404 Not Found\r\n");
            break;
        case Answer::TwoSegments:
            SendBytes(n, "HTTP/1.1 2");
            // The pause keeps the two parts from arriving together, so the wrapper must go on
            // reading until the line is complete.
            std::this_thread::sleep_for(100ms);
            SendBytes(n, "00 OK\r\n");
            break;
        case Answer::Silent:
            ReadUntil(n, "never"); // until the wrapper closes, at most two seconds
            break;
        case Answer::CloseAtOnce:
            // Nothing is sent; leaving the lambda destroys the Fd and closes the connection, which
            // counts as a wrong answer.
            break;
        case Answer::OkWithoutLineEnd:
            // Leaving the lambda closes the connection right after this, and the end of the stream
            // then completes the line in place of CR LF.
            SendBytes(n, "HTTP/1.1 200 OK");
            break;
        }
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(p.wrapper.SetSocketWrapperTCPSend(), c.result);
    camera.join();
    EXPECT_EQ(SocketStatus, c.status);
    // The text after "IMPORTER:" is left out of the comparison, as it depends on the machine.
    EXPECT_TRUE(received.starts_with(
        "NOTIFY * HTTP/1.1\r\nHOST:127.0.0.2:" + std::to_string(PortOf(listener)) + "\r\nIMPORTER:"))
        << received;
    EXPECT_LT(SecondsSince(start), 3.0);
}

INSTANTIATE_TEST_SUITE_P(Answers, DvlSocketNotify,
                         testing::Values(NotifyCase{Answer::Ok, true, kSockNotifyDone},
                                         NotifyCase{Answer::Wrong, false, kSockNotifyWrongAnswer},
                                         NotifyCase{Answer::TwoSegments, true, kSockNotifyDone},
                                         NotifyCase{Answer::Silent, true, kSockTimerFired},
                                         NotifyCase{Answer::CloseAtOnce, false, kSockNotifyWrongAnswer},
                                         NotifyCase{Answer::OkWithoutLineEnd, true, kSockNotifyDone}));

TEST(DvlSocketWrapper, NotificationNeedsACameraThatListens) {
    {
        Procedure p(1, 1);
        EXPECT_FALSE(p.wrapper.SetSocketWrapperTCPSend()); // no camera address was taken
        EXPECT_EQ(SocketStatus, kSockNotifySocketFailed);
    }
    Fd closed = Bound(SOCK_STREAM, kCamera); // bound, not listening: the connection is refused
    Procedure p(1, PortOf(closed));
    Procedure::CameraKnown();
    EXPECT_FALSE(p.wrapper.SetSocketWrapperTCPSend());
    EXPECT_EQ(SocketStatus, kSockNotifySocketFailed);
}

// The connections made to step 3, in order; then how it ends.
struct RegistrationCase {
    const char* what;
    std::vector<std::pair<const char*, std::vector<std::string>>> peers; // address, segments sent
    // False once the camera has connected without giving a usable model, true after a
    // registration.
    bool result;
    long status;
    const char* model;          // CameraName afterwards
    std::vector<bool> answered; // per peer: whether it got the 32-byte answer
};

class DvlSocketRegistration : public testing::TestWithParam<RegistrationCase> {};

// Connects the peers one after another. Each is read until the wrapper closes it, so the next one
// comes only when the wrapper is done with the last, and the answers show whom it accepted.
TEST_P(DvlSocketRegistration, EndsWithItsStatus) {
    const RegistrationCase& c = GetParam();
    Procedure p(1);
    Procedure::CameraKnown();
    std::memset(CameraName, 0, sizeof CameraName);
    // One slot for each peer, made before the thread starts; the thread fills them and the test
    // reads them after join.
    std::vector<std::string> answers(c.peers.size());
    std::thread camera([&] {
        const uint16_t tcp = AwaitPort([&] { return p.wrapper.BoundRegisterPort(); });
        for (size_t i = 0; i < c.peers.size(); ++i) {
            Fd fd = ConnectFrom(c.peers[i].first, tcp);
            for (const std::string& segment : c.peers[i].second) {
                // A marker in the table, not text to send. Only the sending side is shut down, so
                // the wrapper sees the end of the stream while the peer can still read an answer.
                if (segment == "<close>") {
                    shutdown(fd.Get(), SHUT_WR);
                } else {
                    SendBytes(fd, segment);
                    // Keeps the segments apart, so "DSCMOD" and "EL:X-T9" reach the wrapper in
                    // separate reads and have to be joined.
                    std::this_thread::sleep_for(50ms);
                }
            }
            answers[i] = ReadUntil(fd, ""); // until the wrapper closes, at most two seconds
        }
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(p.wrapper.SetSocketWrapperTCPRecv(), c.result);
    camera.join();
    EXPECT_EQ(SocketStatus, c.status);
    EXPECT_STREQ(CameraName, c.model);
    for (size_t i = 0; i < c.peers.size(); ++i) {
        // A refused peer must receive nothing at all before the close, not even part of the
        // answer.
        EXPECT_EQ(answers[i], c.answered[i] ? std::string(kRegistrationAnswer) : "") << i;
    }
    EXPECT_LT(SecondsSince(start), 3.0);
}

// A stranger is turned away without ending the step, so the camera can still register after it. A
// connection from the camera does decide the step: silence, an early close, a missing model or one
// of 255 bytes (253 letters and CR LF) makes it fail. A model cut off by the end of the stream is
// taken without its line end.
INSTANTIATE_TEST_SUITE_P(
    Peers, DvlSocketRegistration,
    testing::Values(
        RegistrationCase{"the camera",
                         {{kCamera, {"HOST:127.0.0.2:51552\r\nDSCMODEL:X-T9\r\n"}}},
                         true,
                         kSockRegistered,
                         "X-T9\r\n",
                         {true}},
        RegistrationCase{"a stranger, then the camera",
                         {{kStranger, {"DSCMODEL:FAKE\r\n"}}, {kCamera, {"DSCMODEL:X-T9\r\n"}}},
                         true,
                         kSockRegistered,
                         "X-T9\r\n",
                         {false, true}},
        RegistrationCase{"the model in two segments",
                         {{kCamera, {"DSCMOD", "EL:X-T9\r\n"}}},
                         true,
                         kSockRegistered,
                         "X-T9\r\n",
                         {true}},
        RegistrationCase{
            "the camera sends nothing", {{kCamera, {}}}, false, kSockRegisterFailed, "", {false}},
        RegistrationCase{
            "the camera closes at once", {{kCamera, {"<close>"}}}, false, kSockRegisterFailed, "", {false}},
        RegistrationCase{"no DSCMODEL",
                         {{kCamera, {"HOST:127.0.0.2:51552\r\n", "<close>"}}},
                         false,
                         kSockRegisterFailed,
                         "",
                         {false}},
        RegistrationCase{"a model over 254 bytes",
                         {{kCamera, {"DSCMODEL:" + std::string(253, 'M') + "\r\n"}}},
                         false,
                         kSockRegisterFailed,
                         "",
                         {false}},
        RegistrationCase{"the model without its line end",
                         {{kCamera, {"DSCMODEL:X-T9", "<close>"}}},
                         true,
                         kSockRegistered,
                         "X-T9",
                         {true}}),
    [](const testing::TestParamInfo<RegistrationCase>& info) { return "Case" + std::to_string(info.index); });

TEST(DvlSocketWrapper, ASecondShorterModelLeavesNoTailOfTheFirst) {
    Procedure p(2);
    for (const char* model : {"LONG-MODEL-NAME", "AB"}) {
        // The same wrapper serves both rounds, so it is initialised again. That also forgets the
        // camera's address, which is why CameraKnown has to follow.
        p.wrapper.InitSocketWrapper();
        Procedure::CameraKnown();
        std::thread camera([&] {
            Fd fd = ConnectFrom(kCamera, AwaitPort([&] { return p.wrapper.BoundRegisterPort(); }));
            SendBytes(fd, std::string("DSCMODEL:") + model + "\r\n");
            ReadUntil(fd, "");
        });
        EXPECT_TRUE(p.wrapper.SetSocketWrapperTCPRecv());
        camera.join();
    }
    // The first model fills 17 bytes and the second only 4. Without a new end behind them the
    // buffer would read "AB", the line end and then "-MODEL-NAME".
    ExpectRegistered(p.wrapper, "AB\r\n");
}

TEST(DvlSocketWrapper, RegistrationFromTheDatagramSenderIsTaken) {
    Procedure p(2);
    // The named address and the sender differ here, and the connection comes from the sender. The
    // step must accept it although it does not match STK_CaremeIP.
    Procedure::CameraKnown("127.0.0.3", kCamera); // the datagram named another host
    std::string answer;
    std::thread camera([&] {
        Fd fd = ConnectFrom(kCamera, AwaitPort([&] { return p.wrapper.BoundRegisterPort(); }));
        SendBytes(fd, "DSCMODEL:X-T9\r\n");
        answer = ReadUntil(fd, "");
    });
    EXPECT_TRUE(p.wrapper.SetSocketWrapperTCPRecv());
    camera.join();
    EXPECT_EQ(SocketStatus, kSockRegistered);
    EXPECT_EQ(answer, kRegistrationAnswer);
}

TEST(DvlSocketWrapper, RegistrationPortInUseIsStatus22) {
    Fd taken = Bound(SOCK_STREAM, kComputer);
    // Listening matters: on Linux two TCP sockets with address reuse may share a port as long as
    // neither listens, so binding alone might not make the wrapper fail.
    ASSERT_EQ(listen(taken.Get(), 1), 0);
    Procedure p(1, 0, 0, PortOf(taken));
    EXPECT_FALSE(p.wrapper.SetSocketWrapperTCPRecv());
    EXPECT_EQ(SocketStatus, kSockRegisterFailed);
}

TEST(DvlSocketWrapper, OutOfDescriptorsOnAcceptWaitsOutTheStepWithoutSpinning) {
    // Four shortages of descriptors or memory under which accept4 fails while the connection stays
    // in the queue.
    for (const int error : {EMFILE, ENFILE, ENOBUFS, ENOMEM}) {
        Procedure p(1);
        Procedure::CameraKnown();
        // Declared outside the thread, so the connection stays open until the end of the round,
        // after the thread has ended.
        Fd peer;
        std::thread camera([&] {
            const uint16_t tcp = AwaitPort([&] { return p.wrapper.BoundRegisterPort(); });
            peer = ConnectFrom(kCamera, tcp);
        });
        gAcceptCalls = 0;
        // Set before the step begins, so that its very first accept fails. The camera thread only
        // connects and does not call accept4, so the counted calls are all the wrapper's.
        gAcceptError = error;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(p.wrapper.SetSocketWrapperTCPRecv()) << error;
        // Cleared at once, since every later accept4 in the program would fail as well.
        gAcceptError = 0;
        camera.join();
        EXPECT_EQ(SocketStatus, kSockTimerFired) << error;
        // A try every tenth of a second or so over the one-second step, not a spin.
        EXPECT_GE(gAcceptCalls.load(), 1) << error;
        // About ten tries fit into the one second, and 15 leaves some slack. The waiting
        // connection keeps the listener readable, so a loop that retried without a pause would go
        // far beyond this.
        EXPECT_LE(gAcceptCalls.load(), 15) << error;
        EXPECT_LT(SecondsSince(start), 3.0) << error;
    }
}

// Nobody connects, so the step uses up its whole second and returns true with the timer's status.
// A camera that connects and stays silent ends differently, with false and kSockRegisterFailed.
TEST(DvlSocketWrapper, NoCameraBeforeTheDeadlineIsStatus32) {
    Procedure p(1);
    Procedure::CameraKnown();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(p.wrapper.SetSocketWrapperTCPRecv());
    EXPECT_EQ(SocketStatus, kSockTimerFired);
    EXPECT_GE(SecondsSince(start), 0.9);
    EXPECT_FALSE(p.wrapper.GetParameter(nullptr, nullptr));
}

} // namespace socketwrapper_test
