// Shared helpers of the image-file service tests: the service with a library log of its own, image
// files with the Exif a test chooses, written into a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CDebugLogMac.h"
#include "ImageClass.h"
#include "JpegFixture.h"
#include "JpegSegments.h"
#include "RCNVSettingsClass.h"
#include "RCNVTestSupport.h"
#include "RawGen.h"
#include "TiffBuilder.h"

namespace imagetest {

using rawgen::Bytes;
using rawgen::Ifd;

// The service, and the library log (trace on) so that tests can see what it reports.
class ImageClassTest : public ::testing::Test {
protected:
    rcnvtest::TempDir resources;
    rcnvtest::TempDir logs;
    rcnvtest::TempDir files;
    rcnvtest::ResourcesOverride override{resources.path};

    void SetUp() override {
        rcnvtest::WriteText(resources.path / "rcnv_settings.ini", "[RCNV]\nRCNV_TRACE=1\n");
        RCNVSettingsClass::CreateInstance();
        ASSERT_EQ(RCNVSettingsClass::GetInstance()->ReadSettingsFile(), RCNV_OK);
        DEBUG_StartLog(nullptr, logs.path.c_str());
        ImageClass::CreateInstance();
    }
    void TearDown() override {
        ImageClass::DeleteInstance();
        DEBUG_EndLog();
        RCNVSettingsClass::DeleteInstance();
    }

    ImageClass& Service() { return *ImageClass::GetInstance(); }

    std::string Write(const std::string& name, const Bytes& bytes) {
        const auto path = files.path / name;
        rcnvtest::WriteText(path, std::string(bytes.begin(), bytes.end()));
        return path.string();
    }

    // The log lines written since the test began.
    std::vector<std::string> Log() { return rcnvtest::LogMessages(logs.path / "RCNVAPILog.txt"); }
    size_t CountLog(const std::string& text) {
        size_t count = 0;
        for (const std::string& line : Log()) {
            count += line == text ? 1 : 0;
        }
        return count;
    }
};

// The 0th IFD of a camera JPEG: Make, Model, Software and the Exif IFD.
inline Ifd CameraIfd0(const std::string& make, const std::string& model, Ifd exif) {
    Ifd ifd0;
    ifd0.Ascii(0x010F, make).Ascii(0x0110, model).Ascii(0x0131, "Firmware 1.0").Sub(0x8769, std::move(exif));
    return ifd0;
}

// A JPEG (made by libjpeg-turbo) whose Exif APP1 holds the TIFF structure of ifd0.
inline Bytes JpegWithExif(const Ifd& ifd0, bool bigEndian = false,
                          const testsupport::JpegOptions& options = {}) {
    const Bytes tiff = rawgen::BuildTiff(ifd0, bigEndian).bytes;
    return testsupport::WithSegments(testsupport::EncodeJpeg(options), {rawgen::ExifSegment(tiff)});
}

// The Exif block of a HEIF file: "Exif\0\0" and the TIFF structure.
inline Bytes HeifExifBlock(const Ifd& ifd0, bool bigEndian = false) {
    Bytes block = {'E', 'x', 'i', 'f', 0, 0};
    const Bytes tiff = rawgen::BuildTiff(ifd0, bigEndian).bytes;
    block.insert(block.end(), tiff.begin(), tiff.end());
    return block;
}

} // namespace imagetest
