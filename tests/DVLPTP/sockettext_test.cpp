// The texts of network discovery, parsed without a network: the discovery datagram, the answer to the
// notification and the registration message, the computer's name and the notification it sends; each
// parser over every truncation and random flips of its text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Mutator.h"
#include "SocketWrapper.h"

namespace sockettext_test {

using namespace dvlptp;

namespace {

std::vector<uint8_t> Bytes(std::string_view text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The lines in the result are views into the text, so the text must outlive the result.
DiscoveryDatagram Discovery(std::string_view text) {
    return ParseDiscoveryDatagram(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// An empty part counts as inside, because an empty view need not point into the data at all.
bool Inside(std::string_view part, const uint8_t* data, size_t size) {
    const auto* begin = reinterpret_cast<const char*>(data);
    return part.empty() || (part.data() >= begin && part.data() + part.size() <= begin + size);
}

// 5 March 2024, 09:07, as tm counts months from 0. Month, day, hour and minute all have one digit,
// which shows in the fallback name that they are not padded.
std::tm Noon() {
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 9;
    t.tm_min = 7;
    return t;
}

} // namespace

// CR LF counts as one line end, so the text gives four lines and no empty one between CR and LF.
// Each line keeps its end in whole and drops it in text; for a last line without an end the two
// are equal.
TEST(DvlSocketText, LinesKeepTheirEndsAndSplitAtEveryKind) {
    const auto lines = SplitSocketLines("a\r\nb\nc\rd");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].whole, "a\r\n");
    EXPECT_EQ(lines[0].text, "a");
    EXPECT_EQ(lines[1].whole, "b\n");
    EXPECT_EQ(lines[2].whole, "c\r");
    EXPECT_EQ(lines[3].whole, "d");
    EXPECT_EQ(lines[3].text, "d");
    EXPECT_TRUE(SplitSocketLines("").empty());
    // Parts are separated by colons and counted from 0, so 1 is the address and 2 the port. A part
    // that is not there comes back empty.
    EXPECT_EQ(SocketLinePart("HOST:10.0.0.255:1900", 1), "10.0.0.255");
    EXPECT_EQ(SocketLinePart("HOST:10.0.0.255:1900", 2), "1900");
    EXPECT_EQ(SocketLinePart("HOST:10.0.0.255", 2), "");
}

// Blanks and line ends around the address are dropped. What remains must be four numbers up to 255
// and nothing more: a port, a second address, a host name or a four-digit first number is refused.
TEST(DvlSocketText, AddressesMustBeWellFormedDottedIPv4) {
    struct Case {
        const char* text;
        const char* address; // null: refused
    };
    const Case cases[] = {
        {"10.0.0.5", "10.0.0.5"},
        {" 10.0.0.5", "10.0.0.5"},
        {"\t10.0.0.5 \r\n", "10.0.0.5"},
        {"255.255.255.255", "255.255.255.255"},
        {"10.0.0.", nullptr},
        {"10.0.0.256", nullptr},
        {"10.0.0.5x", nullptr},
        {"10.0.0.5:80", nullptr},
        {"10.0.5", nullptr},
        {"", nullptr},
        {"   ", nullptr},
        {"camera.local", nullptr},
        {"10.0.0.5 10.0.0.6", nullptr},
        {"0010.0.0.5", nullptr},
    };
    for (const Case& c : cases) {
        const auto ip = DottedIPv4(c.text);
        if (c.address == nullptr) {
            EXPECT_FALSE(ip.has_value()) << c.text;
        } else {
            ASSERT_TRUE(ip.has_value()) << c.text;
            EXPECT_EQ(*ip, c.address);
        }
    }
}

TEST(DvlSocketText, DiscoveryDatagramNamesTheCameraOnlyWithAWellFormedAddress) {
    struct Case {
        std::string text;
        // The text after the colon as it was sent, leading blank included; cameraIP is the same
        // address with the blank removed.
        const char* cameraText; // null: no camera named
        const char* cameraIP;
    };
    // A malformed DSCADDR line neither hides a good one after it nor undoes a good one before it.
    // The cases with a zero byte give their length explicitly, because a string built from a plain
    // literal would stop at the zero.
    const Case cases[] = {
        {"data: DISCOVER * HTTP/1.1\r\nDSCADDR: 10.0.0.5\r\n", " 10.0.0.5", "10.0.0.5"},
        {"DSCADDR:10.0.0.5", "10.0.0.5", "10.0.0.5"}, // no line end: the address whole
        {"DSCADDR:10.0.0.5\n", "10.0.0.5", "10.0.0.5"},
        {"DSCADDR:10.0.0.5\r", "10.0.0.5", "10.0.0.5"},
        {"MX:3\r\nHOST:10.0.0.255:1900\r\n", nullptr, nullptr},
        {"DSCADDR: 10.0.0.\r\n", nullptr, nullptr},
        {"DSCADDR:\r\n", nullptr, nullptr},
        {"D", nullptr, nullptr},
        {"", nullptr, nullptr},
        {std::string("DSC\0ADDR:10.0.0.5\r\n", 19), nullptr, nullptr}, // a zero byte ends the text
        {std::string("DSCADDR:10.0.0.5\r\n\0DSCADDR:10.0.0.6\r\n", 38), "10.0.0.5", "10.0.0.5"},
        {"DSCADDR:bad\r\nDSCADDR:10.0.0.7\r\n", "10.0.0.7", "10.0.0.7"},
        {"DSCADDR:10.0.0.7\r\nDSCADDR:bad\r\n", "10.0.0.7", "10.0.0.7"},
        {"DSCADDR:1234567890123456\r\n", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // The result's lines point into c.text, which lives in the table for the whole loop.
        const DiscoveryDatagram d = Discovery(c.text);
        if (c.cameraText == nullptr) {
            EXPECT_FALSE(d.cameraIP.has_value()) << c.text;
            EXPECT_FALSE(d.cameraText.has_value()) << c.text;
        } else {
            ASSERT_TRUE(d.cameraIP.has_value()) << c.text;
            EXPECT_EQ(*d.cameraText, c.cameraText);
            EXPECT_EQ(*d.cameraIP, c.cameraIP);
        }
    }
}

// The HOST line is split into address and port; without a second colon the port is empty, not an
// error.
TEST(DvlSocketText, DiscoveryHostLineGivesTheBroadcastAddressAndPort) {
    const DiscoveryDatagram d = Discovery("HOST:10.0.0.255:1900\r\nDSCADDR: 10.0.0.5\r\n");
    ASSERT_TRUE(d.hostAddress.has_value());
    EXPECT_EQ(*d.hostAddress, "10.0.0.255");
    EXPECT_EQ(d.hostPort, "1900");
    EXPECT_EQ(Discovery("HOST:10.0.0.255\r\n").hostPort, "");
}

TEST(DvlSocketText, NotifyAnswerIsItsFirstLine) {
    struct Case {
        std::string text;
        // Separate from ok: an answer can be right without a line end, when the stream stopped
        // there, or ended and still wrong.
        bool ended;
        bool ok;
    };
    // The first line must be exactly the expected text: one trailing space or a zero byte spoils
    // it, while further lines do not matter. Unlike in the discovery datagram, a zero byte does
    // not end the text here, so the line end behind it is still found.
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\n", true, true},
        {"HTTP/1.1 200 OK\r\nFOLDER: x\r\n", true, true},
        {"HTTP/1.1 200 OK\n", true, true},
        {"HTTP/1.1 200 OK", false, true}, // the stream ended without a line end
        {"HTTP/1.1 200 O", false, false},
        {"HTTP/1.1 200 OK \r\n", true, false},
        {"HTTP/1.1 404 Not Found\r\n", true, false},
        {std::string("HTTP/1.1 200 OK\0\r\n", 18), true, false},
        {"", false, false},
        {"\r\n", true, false},
    };
    for (const Case& c : cases) {
        const NotifyAnswer a =
            ParseNotifyAnswer(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size());
        EXPECT_EQ(a.lineEnded, c.ended) << c.text;
        EXPECT_EQ(IsNotifyAnswerOK(a), c.ok) << c.text;
    }
}

TEST(DvlSocketText, RegistrationModelKeepsItsLineEndAndFitsTheName) {
    struct Case {
        std::string text;
        const char* model; // null: no model
        bool ended;
    };
    // 252 letters and CR LF make 254 bytes, the longest model taken; the 253 letters of the next
    // string make 255 and are refused. The line end counts because it is kept as part of the
    // model.
    const std::string fits(254 - 2, 'M');
    const std::string over(253, 'M');
    // A refused model still reports its line as ended, and a second colon cuts the model off
    // before the line end. The key is matched with its case.
    const Case cases[] = {
        {"HOST:10.0.0.5:51552\r\nDSCMODEL:X-T9\r\n", "X-T9\r\n", true},
        {"DSCMODEL:X-T9", "X-T9", false},
        {"DSCMODEL:X-T9:extra\r\n", "X-T9", true},
        {"HOST:10.0.0.5:51552\r\n", nullptr, false},
        {"DSCMODEL:" + fits + "\r\n", nullptr, true}, // checked below: exactly 254 bytes
        {"DSCMODEL:" + over + "\r\n", nullptr, true}, // 255 bytes
        {"dscmodel:X\r\n", nullptr, false},
    };
    for (const Case& c : cases) {
        const RegistrationMessage m =
            ParseRegistrationMessage(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size());
        EXPECT_EQ(m.modelLineEnded, c.ended) << c.text;
        if (c.model != nullptr) {
            ASSERT_TRUE(m.model.has_value()) << c.text;
            EXPECT_EQ(*m.model, c.model);
        } else if (c.text.size() == 9 + fits.size() + 2) {
            ASSERT_TRUE(m.model.has_value());
            EXPECT_EQ(m.model->size(), 254u);
        } else {
            EXPECT_FALSE(m.model.has_value()) << c.text;
        }
    }
}

// A host name is kept up to 24 characters if it holds letters, digits, dots and inner hyphens.
// Digits alone, an underscore, a blank, a hyphen or dot at the end, or no name at all lead to "PC"
// and the date and time; for Noon() that is PC20243597.
TEST(DvlSocketText, PcNameIsThePlainHostNameElseTheDate) {
    struct Case {
        std::string host;
        bool kept;
    };
    const Case cases[] = {
        {"studio-mac", true},
        {"studio.local", true},
        {"a", true},
        {"1a", true},
        {std::string(24, 'h'), true},
        {"12345", false},
        {"my_mac", false},
        {"mac-", false},
        {"mac.", false},
        {"", false},
        {std::string(25, 'h'), false},
        {"studio mac", false},
        {"caf\xc3\xa9", false}, // the C locale calls no byte from 0x80 a letter
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakePcName(c.host, Noon()), c.kept ? c.host
                                                     : "PC2024359"
                                                       "7")
            << c.host;
    }
}

TEST(DvlSocketText, NotificationIsByteForByte) {
    // The camera's text goes in unchanged, so the blank after "HOST:" comes from the leading blank
    // of the argument and not from the notification's own format.
    EXPECT_EQ(MakeNotification(" 10.0.0.5", 51550, "studio-mac"),
              "NOTIFY * HTTP/1.1\r\nHOST: 10.0.0.5:51550\r\nIMPORTER:studio-mac\r\n");
    // 17 bytes for the status line and 15 for the FOLDER line, line ends included.
    EXPECT_EQ(kRegistrationAnswer.size(), 32u);
}

TEST(DvlSocketText, ParsersSurviveEveryTruncationAndRandomFlips) {
    const std::vector<std::string> texts = {
        "data: DISCOVER * HTTP/1.1\r\nMX:3\r\nHOST:10.0.0.255:1900\r\nDSCADDR: 10.0.0.5\r\n",
        "HTTP/1.1 200 OK\r\nFOLDER: guest\r\n",
        "HOST:10.0.0.5:51552\r\nDSCMODEL:X-T9\r\n",
    };
    // Starts from a fixed number and moves on by one for each text, so each text gets a seed of
    // its own.
    uint64_t seed = 29;
    for (const std::string& text : texts) {
        std::vector<std::vector<uint8_t>> variants;
        // Runs from the empty text up to and including the complete one.
        for (size_t n = 0; n <= text.size(); ++n) {
            variants.push_back(Bytes(text.substr(0, n)));
        }
        for (auto& m : testsupport::RandomFlips(Bytes(text), 400, 3, seed++)) {
            variants.push_back(std::move(m.bytes));
        }
        // Each variant goes through all three parsers, so every parser also meets damaged text
        // meant for the other two.
        for (const std::vector<uint8_t>& v : variants) {
            // An exact-size copy, so the sanitizer sees any read past the bytes received.
            const std::unique_ptr<uint8_t[]> data(new uint8_t[v.size()]);
            std::copy(v.begin(), v.end(), data.get());
            const DiscoveryDatagram d = ParseDiscoveryDatagram(data.get(), v.size());
            for (const auto& line : d.lines) {
                EXPECT_TRUE(Inside(line.whole, data.get(), v.size()));
            }
            if (d.cameraIP) {
                // Strictly less, which leaves room for the terminating zero in a buffer of that
                // size.
                EXPECT_LT(d.cameraIP->size(), kCameraIPSize);
                // An accepted address must be accepted again when parsed on its own.
                EXPECT_TRUE(DottedIPv4(*d.cameraIP).has_value());
            }
            const NotifyAnswer a = ParseNotifyAnswer(data.get(), v.size());
            EXPECT_TRUE(Inside(a.line, data.get(), v.size()));
            const RegistrationMessage m = ParseRegistrationMessage(data.get(), v.size());
            if (m.model) {
                EXPECT_TRUE(Inside(*m.model, data.get(), v.size()));
                EXPECT_LE(m.model->size(), kCameraNameMaxBytes);
            }
        }
    }
    // A null pointer counts as no input, even with a size that is not zero.
    EXPECT_FALSE(ParseDiscoveryDatagram(nullptr, 10).cameraIP.has_value());
    EXPECT_FALSE(ParseNotifyAnswer(nullptr, 10).lineEnded);
    EXPECT_FALSE(ParseRegistrationMessage(nullptr, 10).model.has_value());
}

} // namespace sockettext_test
