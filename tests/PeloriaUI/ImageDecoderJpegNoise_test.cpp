// The costliest honest JPEGs the decoder's limits admit, decoded whole. A test program entry of its
// own: on a slow machine these decodes alone take minutes.
#include <gtest/gtest.h>

#include <QImage>
#include <QSize>

#include "Common/ImageDecoder.h"
#include "JpegDecodeProbes.h"
#include "JpegFixture.h"

namespace ImageDecoderJpegNoise_test {

namespace {

// Progressive 4:4:4 pictures of 45 MP whose every sample is random, at quality 95, Huffman and
// arithmetic coded (92 and 40 MB), decode whole refused by nothing, equal to libjpeg's own decode.
// Skipped under the sanitizers: their instrumented decode is ten times slower than the machines the
// CPU bound is sized for, and would be refused by it.
TEST(ImageDecoderJpegNoise, TheCostliestHonestPicturesDecodeWholeEqualToLibjpeg) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the CPU bound is sized for the uninstrumented decoder";
#endif
    for (const bool arithmetic : {false, true}) {
        SCOPED_TRACE(arithmetic ? "arithmetic" : "huffman");
        const testsupport::Bytes file = testsupport::EncodeJpeg({.width = 8256,
                                                                 .height = 5504,
                                                                 .quality = 95,
                                                                 .sampling = testsupport::Sampling::S444,
                                                                 .progressive = true,
                                                                 .arithmetic = arithmetic,
                                                                 .noise = true});
        ASSERT_FALSE(file.empty());
        QSize stored;
        const QImage whole = ImageDecoder::Decode(file.data(), file.size(), {}, &stored);
        ASSERT_EQ(whole.size(), QSize(8256, 5504));
        EXPECT_EQ(stored, QSize(8256, 5504));
        EXPECT_EQ(testsupport::RowsUnlikeLibjpeg(file, whole), 0);
    }
}

} // namespace

} // namespace ImageDecoderJpegNoise_test
