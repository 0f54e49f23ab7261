// exiv2 as an independent oracle for the Exif our writers and copyists produce: it reads the
// metadata, the thumbnail and the ICC profile carried in APP2, and every warning it logs is a failure.
#pragma once

#include <string>
#include <vector>

#include <exiv2/exiv2.hpp>

namespace oracle {

// Parses an image held in memory with exiv2 and gathers the outcome in one Exiv2Read. The log
// handler is a plain function with no context argument, so messages pass through one list shared
// by the whole program: readWithExiv2 empties it, exiv2Handler appends to it during the parse, and
// the result takes a copy at the end. Two reads must therefore not overlap.
inline std::vector<std::string>& exiv2Messages() {
    static std::vector<std::string> messages;
    return messages;
}

inline void exiv2Handler(int level, const char* text) {
    exiv2Messages().push_back(std::to_string(level) + ": " + (text ? text : ""));
}

struct Exiv2Read {
    bool opened = false;
    std::string error;
    std::vector<std::string> messages;
    Exiv2::ExifData exif;
    std::string thumbnailType;
    std::vector<unsigned char> thumbnail;
    std::vector<unsigned char> icc;

    // An exception thrown after readMetadata(), while the thumbnail or profile is taken, leaves
    // opened true, so error has to be tested too.
    bool ok() const { return opened && error.empty() && messages.empty(); }
    std::string text() const {
        std::string s = error;
        for (const auto& m : messages)
            s += "; " + m;
        return s;
    }
    bool has(const std::string& key) const { return exif.findKey(Exiv2::ExifKey(key)) != exif.end(); }
    // An absent key gives -1, which a stored -1 would match; n selects the component of a
    // multi-value tag.
    long number(const std::string& key, long n = 0) const {
        auto it = exif.findKey(Exiv2::ExifKey(key));
        return it == exif.end() ? -1 : it->toLong(n);
    }
    std::string string(const std::string& key) const {
        auto it = exif.findKey(Exiv2::ExifKey(key));
        return it == exif.end() ? std::string("<absent>") : it->toString();
    }
};

inline Exiv2Read readWithExiv2(const std::vector<unsigned char>& bytes) {
    // Info and debug messages stay below this level; if they were logged, ok() would turn false.
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::warn);
    Exiv2::LogMsg::setHandler(exiv2Handler);
    exiv2Messages().clear();
    Exiv2Read result;
    try {
        auto image = Exiv2::ImageFactory::open(bytes.data(), static_cast<long>(bytes.size()));
        image->readMetadata();
        result.opened = true;
        result.exif = image->exifData();
        Exiv2::ExifThumbC thumb(result.exif);
        Exiv2::DataBuf data = thumb.copy();
        // Without a thumbnail the buffer is empty and both thumbnail fields stay empty.
        if (data.size_ > 0) {
            result.thumbnailType = thumb.mimeType();
            result.thumbnail.assign(data.pData_, data.pData_ + data.size_);
        }
        if (image->iccProfileDefined()) {
            const Exiv2::DataBuf* icc = image->iccProfile();
            result.icc.assign(icc->pData_, icc->pData_ + icc->size_);
        }
    } catch (const std::exception& e) {
        result.error = e.what();
    }
    // Copied outside the try block, so messages logged before an exception are kept.
    result.messages = exiv2Messages();
    return result;
}

} // namespace oracle
