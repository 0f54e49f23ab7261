// Fixtures of the XMP rating tests: packets, JPEG/ORW/TIFF files carrying them, and what exiv2
// reads back from a file (its warnings fail the test).
#pragma once

#include <map>
#include <sstream>

#include "ImageTestSupport.h"
#include "JpegFixture.h"
#include "JpegSegments.h"
#include "elib_test_util.h"

namespace xmptest {

using imagetest::Bytes;

constexpr const char* kRdfOpen = "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">";
constexpr const char* kXmpNs = "http://ns.adobe.com/xap/1.0/";
// A namespace of our own for the second rating property (its prefix is what the writer looks for).
constexpr const char* kPhotoNs = "http://peloria.invalid/photo/1.0/";

// A description with the xmp namespace (and the photo namespace) around the body.
inline std::string Description(const std::string& body, const std::string& attributes = "") {
    return std::string("<rdf:Description rdf:about=\"\" xmlns:xmp=\"") + kXmpNs +
           "\" xmlns:MicrosoftPhoto=\"" + kPhotoNs + "\"" + attributes + ">" + body + "</rdf:Description>";
}

// A wrapped packet: header, the RDF around the descriptions, blanks and line feeds as padding,
// the trailer.
inline std::string Wrapped(const std::string& descriptions, size_t padding = 2000) {
    std::string packet = "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
                         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n";
    packet += kRdfOpen;
    packet += "\n" + descriptions + "\n</rdf:RDF>\n</x:xmpmeta>\n";
    for (size_t i = 0; i < padding; ++i)
        packet += (i % 100 == 99) ? '\n' : ' ';
    return packet + "\n<?xpacket end='w'?>";
}

// An unwrapped packet: no header or trailer, blanks between its elements.
inline std::string Unwrapped(const std::string& descriptions) {
    return std::string("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n  ") + kRdfOpen + "\n    " + descriptions +
           "\n  </rdf:RDF>\n</x:xmpmeta>";
}

inline Bytes ExifSegmentOf(uint16_t orientation = 1) {
    rawgen::Ifd ifd0;
    ifd0.Ascii(0x010F, "ORVANTIS").Ascii(0x0110, "OV-1").Short(0x0112, {orientation});
    ifd0.Sub(0x8769, rawgen::Ifd().Short(0xA002, {64}).Short(0xA003, {48}));
    return rawgen::ExifSegment(rawgen::BuildTiff(ifd0, false).bytes);
}

// A JPEG with an Exif segment and the given segments after it.
inline Bytes Jpeg(const std::vector<Bytes>& after = {}, const std::vector<Bytes>& before = {}) {
    std::vector<Bytes> segments = before;
    segments.push_back(ExifSegmentOf());
    segments.insert(segments.end(), after.begin(), after.end());
    return testsupport::WithSegments(testsupport::EncodeJpeg(), segments);
}

// What exiv2 reads of an image's XMP, by key.
inline std::map<std::string, std::string> Exiv2Xmp(const Bytes& image) {
    elibtest::InstallExiv2Handler();
    elibtest::Exiv2Messages().clear();
    std::map<std::string, std::string> values;
    auto img = Exiv2::ImageFactory::open(image.data(), long(image.size()));
    img->readMetadata();
    for (const auto& datum : img->xmpData())
        values[datum.key()] = datum.toString();
    return values;
}

// The rating and the photo rating exiv2 reads ("" when absent); exiv2's complaints fail the test.
struct Ratings {
    std::string xmp;
    std::string photo;
    bool operator==(const Ratings&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Ratings& r) {
    return out << "{xmp " << r.xmp << ", photo " << r.photo << "}";
}

inline Ratings Exiv2Ratings(const Bytes& image) {
    Ratings ratings;
    for (const auto& [key, value] : Exiv2Xmp(image)) {
        if (key == "Xmp.xmp.Rating")
            ratings.xmp = value;
        else if (key.size() > 7 && key.compare(key.size() - 7, 7, ".Rating") == 0)
            ratings.photo = value;
    }
    EXPECT_TRUE(elibtest::Exiv2Messages().empty()) << elibtest::Exiv2Messages().front();
    return ratings;
}

inline std::string Text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

inline size_t Count(const std::string& text, const std::string& word) {
    size_t count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++count;
    return count;
}

} // namespace xmptest
