// Crop of a developed JPEG and turning of an uncompressed preview, both by a free angle.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <new>
#include <stdexcept>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "CDebugLogMac.h"
#include "ImageClass.h"
#include "RCNVClass.h"
#include "RCNVUnknownError.h"
#include "SafeFileWrite.h"

namespace {

// Bytes that AllocPreviewBuffer adds to the largest turned image: the BMP header, the row padding
// and the rounding between its angle steps.
constexpr long kPreviewMargin = 0x104000;
// The 14-byte file header and the 40-byte info header; PreviewCroppedImage writes this value as
// the pixel offset and starts its rows there.
constexpr long kBmpHeaderSize = 54;
// Turned previews whose pixel bytes do not fit in 31 bits are refused.
constexpr long kMaxPreviewPixelBytes = std::numeric_limits<int32_t>::max();

// The matrix maps source coordinates to canvas coordinates, so a caller can find where the corners
// of the source ended up after the turn.
struct Turned {
    cv::Mat canvas;
    cv::Mat matrix; // 2 x 3, CV_64F, with the canvas translation
};

// The source turned about its centre onto a canvas that holds all of it; the background fills
// what the source does not cover.
Turned TurnImage(const cv::Mat& source, double dAngle, const cv::Scalar& background, int interpolation) {
    const int width = source.cols;
    const int height = source.rows;
    // Only the absolute sine and cosine are used, so the sign of theta has no effect on the canvas
    // size. A 400 x 300 source turned by 30 degrees gives 346.4 + 150 = 496 wide and 200 + 259.8 =
    // 460 high.
    const double theta = dAngle / -180.0 * M_PI;
    const double s = std::fabs(std::sin(theta));
    const double c = std::fabs(std::cos(theta));
    const int width2 = static_cast<int>(std::lround(c * width + s * height));
    const int height2 = static_cast<int>(std::lround(s * width + c * height));

    Turned turned;
    turned.canvas = cv::Mat(height2, width2, CV_8UC3, background);
    // OpenCV turns counter-clockwise for a positive angle, so the negated value makes a positive
    // dAngle turn the picture clockwise.
    turned.matrix = cv::getRotationMatrix2D(
        cv::Point2f(static_cast<float>(width >> 1), static_cast<float>(height >> 1)), -dAngle, 1.0);
    DEBUG_LOG("%s-->,getRotationMatrix2D OK", "TurnImage");
    // The matrix so far turns about the source centre in source coordinates; this shift moves that
    // centre to the middle of the canvas, without which corners would be cut off. For 400 x 300
    // turned by 90 degrees the shifts are -50 and +50, taking the centre (200, 150) to (150, 200)
    // on a 300 x 400 canvas.
    turned.matrix.at<double>(0, 2) += (width2 - width) >> 1;
    turned.matrix.at<double>(1, 2) += (height2 - height) >> 1;
    // The matrix is passed in the source-to-canvas direction and warpAffine inverts it itself.
    // MapPoint relies on that same direction, so adding WARP_INVERSE_MAP here would make the
    // mapped corners disagree with the pixels.
    cv::warpAffine(source, turned.canvas, turned.matrix, cv::Size(width2, height2), interpolation,
                   cv::BORDER_CONSTANT, background);
    DEBUG_LOG("%s-->,warpAffine OK", "TurnImage");
    return turned;
}

// Applies the 2 x 3 matrix to one point. The element type must be double, as getRotationMatrix2D
// returns it.
RCNVClass::Point MapPoint(const cv::Mat& matrix, double x, double y) {
    return {matrix.at<double>(0, 0) * x + matrix.at<double>(0, 1) * y + matrix.at<double>(0, 2),
            matrix.at<double>(1, 0) * x + matrix.at<double>(1, 1) * y + matrix.at<double>(1, 2)};
}

// The crop letterboxed on a black canvas of the given size.
cv::Mat Letterbox(const cv::Mat& crop, int canvasWidth, int canvasHeight) {
    // The larger of the two ratios is the one that makes both sides fit. A 4000 x 2000 crop on 160
    // x 120 has ratios 25 and 16.7, so it becomes 160 x 80 with bars of 20 rows above and below. A
    // crop smaller than the canvas gives a factor below 1 and is enlarged.
    const double factor =
        std::max(static_cast<double>(crop.cols) / canvasWidth, static_cast<double>(crop.rows) / canvasHeight);
    const int width = static_cast<int>(crop.cols / factor);
    const int height = static_cast<int>(crop.rows / factor);
    cv::Mat scaled;
    cv::resize(crop, scaled, cv::Size(width, height), 0, 0, cv::INTER_AREA);
    cv::Mat canvas = cv::Mat::zeros(canvasHeight, canvasWidth, CV_8UC3);
    // The indexed canvas is a view on the same pixels, so the copy lands in the canvas itself.
    // This holds only while the rectangle has the size and type of the scaled image; otherwise
    // copyTo would allocate a new image for the temporary view and leave the canvas black.
    scaled.copyTo(canvas(cv::Rect(static_cast<int>((canvasWidth - width) * 0.5),
                                  static_cast<int>((canvasHeight - height) * 0.5), width, height)));
    return canvas;
}

std::vector<unsigned char> EncodeJpeg(const cv::Mat& image) {
    std::vector<unsigned char> bytes;
    cv::imencode(".jpg", image, bytes, {cv::IMWRITE_JPEG_QUALITY, 95});
    return bytes;
}

// A refused angle in whole degrees for the log; NaN and angles beyond int are logged without the
// conversion, which would be undefined for them.
int LoggedDegrees(double angle) {
    // NaN must be caught first, since it fails both comparisons below and would reach the cast.
    if (std::isnan(angle))
        return 0;
    // The cast drops the fraction, so the limits are the first whole values outside int:
    // 2147483647.9 still converts, 2147483648.0 does not.
    if (angle >= 2147483648.0)
        return INT_MAX;
    if (angle <= -2147483649.0)
        return INT_MIN;
    return static_cast<int>(angle);
}

// Returns false only when the file cannot be opened, leaving the vector as it was. An empty file
// counts as read, so the caller has to test for empty bytes separately.
bool ReadWholeFile(const char* path, std::vector<unsigned char>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// A new empty file beside the path, for the written crop to be renamed in over it, with the mode
// the output keeps or, for a new output, takes from the umask. Empty when there is a file at the
// path that may not be written.
std::string CreateTemporaryBeside(const std::string& path) {
    // CheckReplaceable receives the mode by reference, so it has to run before the file is created
    // and its mode set.
    mode_t mode = 0;
    if (CheckReplaceable(path, mode) != FileWriteResult::Ok)
        return {};
    // The temporary name shares the directory of the output because rename cannot move a file
    // across file systems.
    std::string pattern = path + ".crop-XXXXXX";
    // mkostemp replaces the six X characters in place, so after this call the pattern holds the
    // real name.
    int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return {};
    // mkostemp creates the file readable and writable by its owner only, and the rename would
    // carry that mode over to the output, hence the explicit mode.
    const bool ok = fchmod(fd, mode) == 0;
    close(fd);
    if (!ok) {
        // The file already exists at this point and the caller gets no name to remove it by, so it
        // is deleted here.
        unlink(pattern.c_str());
        return {};
    }
    return pattern;
}

// Stores the low 16 bits and drops the rest, which PutLE32 relies on when it passes the full value
// for the lower half. 0x00028036 is stored as 36 80 02 00.
void PutLE16(unsigned char* at, uint32_t value) {
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

void PutLE32(unsigned char* at, uint32_t value) {
    PutLE16(at, value);
    PutLE16(at + 2, value >> 16);
}

// The top byte is widened to unsigned before its shift; as a promoted int, a value of 128 or more
// would be shifted into the sign bit.
uint32_t GetLE32(const unsigned char* at) {
    return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

// BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and are stored in 16,
// while 4 pixels take 12 and need no padding.
long PaddedRow(long width) {
    return (width * 3 + 3) / 4 * 4;
}

} // namespace

// Solves p1 + t * d1 = p3 + u * d2 with cross products; the segments meet when both t and u lie in
// 0 to 1, end points included. For (0,0)-(4,4) and (0,4)-(4,0), den is -32 and t and u are both
// 0.5, which gives the point (2, 2).
bool RCNVClass::CalcIntersection(Point p1, Point p2, Point p3, Point p4) {
    const Point d1{p2.x - p1.x, p2.y - p1.y};
    const Point d2{p4.x - p3.x, p4.y - p3.y};
    const double den = d1.x * d2.y - d1.y * d2.x;
    // Parallel segments, and segments of zero length, have no single solution and count as not
    // meeting, even when they overlap on one line. The test also keeps the divisions below
    // defined.
    if (den == 0.0)
        return false;
    const Point q{p3.x - p1.x, p3.y - p1.y};
    const double t = (q.x * d2.y - q.y * d2.x) / den;
    if (t < 0.0 || t > 1.0)
        return false;
    const double u = (q.x * d1.y - q.y * d1.x) / den;
    if (u < 0.0 || u > 1.0)
        return false;
    DEBUG_LOG("%s-->,intersection(%lf, %lf)", "CalcIntersection", p1.x + t * d1.x, p1.y + t * d1.y);
    return true;
}

// The area is given in coordinates of the turned canvas, not of the source. With
// RCNV_ERR_CROP_EDGE the output is still filled in, so that code is a notice to the caller; the
// other error codes return before anything is stored in out.
RCNVResultCode RCNVClass::EncodeCrop(const std::vector<unsigned char>& source, long lImageSize_H,
                                     long lImageSize_V, const _RCNV_CropArea& area, double dAngle,
                                     CropJpegs& out) {
    static const char* const name = "CropImage";
    cv::Mat image = cv::imdecode(source, cv::IMREAD_COLOR);
    if (image.empty())
        throw std::runtime_error("the source does not decode");
    if (image.cols != lImageSize_H || image.rows != lImageSize_V) {
        DEBUG_LOG("%s-->,Is not size file, result=%08lXh, lImageSize_H=%ld, lImageSize_V=%ld", name,
                  RCNV_ERR_CROP_AREA, lImageSize_H, lImageSize_V);
        return RCNV_ERR_CROP_AREA;
    }
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    if (!(dAngle >= -180.0 && dAngle <= 180.0)) {
        DEBUG_LOG("%s-->,dAngle is invalid, result=%08lXh, dAngle=%lf", name, RCNV_ERR_PARAM, dAngle);
        return RCNV_ERR_PARAM;
    }

    Turned turned = TurnImage(image, dAngle, cv::Scalar(128, 128, 128), cv::INTER_CUBIC);
    const long width2 = turned.canvas.cols;
    const long height2 = turned.canvas.rows;
    // An origin exactly on the right or bottom border passes here, but it leaves no room, so the
    // side checks below stop it.
    if (area.lX < 0 || area.lX > width2 || area.lY < 0 || area.lY > height2) {
        DEBUG_LOG("%s-->,Is not Coordinate, result=%08lXh, pArea->lX=%ld, pArea->lY=%ld", name,
                  RCNV_ERR_CROP_AREA, area.lX, area.lY);
        return RCNV_ERR_CROP_AREA;
    }
    // Compared against the room left, so that no sum can overflow.
    const long w = area.lLlength_H <= width2 - area.lX ? area.lLlength_H : width2 - area.lX;
    // A length that runs past the canvas is cut to the room left rather than refused: on a canvas
    // 496 wide, lX = 400 with a length of 200 gives a width of 96.
    const long h = area.lLength_V <= height2 - area.lY ? area.lLength_V : height2 - area.lY;
    if (w < 1 && h < 1) {
        DEBUG_LOG("%s-->,Is not Coordinate, result=%08lXh, pArea->lLlength_H=%ld, pArea->lLength_V=%ld", name,
                  RCNV_ERR_CROP_AREA, area.lLlength_H, area.lLength_V);
        return RCNV_ERR_CROP_AREA;
    }
    // One empty side leaves nothing to scale; a 32-bit cut must not make a negative length positive.
    if (w < 1 || h < 1)
        throw std::invalid_argument("the crop has an empty side");
    // The casts lose nothing, as the origin and the sides are now bounded by canvas dimensions,
    // which are ints themselves.
    const cv::Rect region(static_cast<int>(area.lX), static_cast<int>(area.lY), static_cast<int>(w),
                          static_cast<int>(h));
    DEBUG_LOG("%s-->,img_rot(%ld, %ld) CropArea(%d, %d, %d, %d)", name, width2, height2, region.x, region.y,
              region.width, region.height);

    RCNVResultCode result = RCNV_OK;
    // At 0, 90 and 180 degrees the turned source is again an upright rectangle as large as the
    // canvas, so there are no background corners to reach into and the edge test is skipped.
    if (dAngle != 0.0 && std::fabs(dAngle) != 90.0 && std::fabs(dAngle) != 180.0) {
        const double W = image.cols;
        const double H = image.rows;
        const Point topLeft = MapPoint(turned.matrix, 0, 0);
        const Point topRight = MapPoint(turned.matrix, W, 0);
        const Point bottomLeft = MapPoint(turned.matrix, 0, H);
        const Point bottomRight = MapPoint(turned.matrix, W, H);
        // The outline of the turned source in canvas coordinates, the same system as the crop
        // region, so the two can be compared directly.
        const Point edges[4][2] = {
            {topLeft, topRight}, {topRight, bottomRight}, {bottomLeft, bottomRight}, {topLeft, bottomLeft}};
        const double x = region.x, y = region.y;
        // When one crop corner lies outside the turned source and the opposite one inside, the
        // diagonal between them must cross an edge. The ends are drawn in by one pixel so that
        // merely touching the outline is not reported: a region at (10, 20) of 100 x 50 gives (11,
        // 21)-(109, 69) and (11, 69)-(109, 21).
        const Point diagonals[2][2] = {{{x + 1, y + 1}, {x + region.width - 1, y + region.height - 1}},
                                       {{x + 1, y + region.height - 1}, {x + region.width - 1, y + 1}}};
        for (const auto& edge : edges) {
            for (const auto& diagonal : diagonals) {
                // The first crossing settles the result, and the test of result skips the
                // remaining calculations. Encoding still goes ahead below.
                if (result == RCNV_OK && CalcIntersection(edge[0], edge[1], diagonal[0], diagonal[1])) {
                    DEBUG_LOG("%s-->,CalcIntersection true, img_line(%lf, %lf)->(%lf, %lf), crop_line(%lf, "
                              "%lf)->(%lf, %lf)",
                              name, edge[0].x, edge[0].y, edge[1].x, edge[1].y, diagonal[0].x, diagonal[0].y,
                              diagonal[1].x, diagonal[1].y);
                    result = RCNV_ERR_CROP_EDGE;
                }
            }
        }
    }

    // A view on the canvas pixels, not a copy, so it must not outlive them or be drawn on.
    const cv::Mat crop = turned.canvas(region);
    const cv::Mat thumbnail = Letterbox(crop, 160, 120);
    const cv::Mat preview = Letterbox(crop, 320, 240);
    out.crop = EncodeJpeg(crop);
    out.thumbnail = EncodeJpeg(thumbnail);
    out.preview = EncodeJpeg(preview);
    out.width = region.width;
    out.height = region.height;
    return result;
}

// Reading, decoding and encoding are finished in memory before anything is created on disk, so a
// refused request leaves the output path as it was. Both RCNV_OK and RCNV_ERR_CROP_EDGE mean that
// the output was written.
RCNVResultCode RCNVClass::CropImage(const char* pFilepath, const char* pCropFilepath, long lImageSize_H,
                                    long lImageSize_V, const _RCNV_CropArea* pArea, double dAngle) {
    static const char* const name = "CropImage";
    return CatchUnknownError(name, [&]() -> RCNVResultCode {
        // Must come before the logging below, which already reads through pArea.
        if (pFilepath == nullptr || pCropFilepath == nullptr || pArea == nullptr) {
            DEBUG_LOG("%s-->,Parameter pointer is NULL, result=%08lXh", name, RCNV_ERR_PARAM);
            return RCNV_ERR_PARAM;
        }
        DEBUG_LOG("%s-->,ImageSize(%ld, %ld)", name, lImageSize_H, lImageSize_V);
        DEBUG_LOG("%s-->,RCNV_CropArea(%ld, %ld, %ld, %ld), dAngle=%lf", name, pArea->lX, pArea->lY,
                  pArea->lLlength_H, pArea->lLength_V, dAngle);
        const std::string extension = GetFileExtension(pFilepath);
        if (extension != ".jpg" && extension != ".jpeg") {
            DEBUG_LOG("%s-->,Is not support file, result=%08lXh, pFilepath=%s", name, RCNV_ERR_UNSUPPORTED,
                      pFilepath);
            return RCNV_ERR_UNSUPPORTED;
        }
        std::vector<unsigned char> source;
        // A file that cannot be opened is only logged here: the source stays empty, EncodeCrop
        // gets no image from it, and the call ends through an exception inside CatchUnknownError.
        // A file that opens but holds nothing returns its own code.
        if (!ReadWholeFile(pFilepath, source))
            DEBUG_LOG("%s-->,Image file open error, filePath=%s", name, pFilepath);
        else if (source.empty())
            return RCNV_ERR_FILE_READ;

        CropJpegs jpegs;
        const RCNVResultCode cropResult =
            EncodeCrop(source, lImageSize_H, lImageSize_V, *pArea, dAngle, jpegs);
        // A crop that crosses the edge of the picture is still written; its code is kept and
        // returned at the end.
        if (cropResult != RCNV_OK && cropResult != RCNV_ERR_CROP_EDGE)
            return cropResult;

        ImageClass& images = RequireInstance(ImageClass::GetInstance());
        std::string softwareName;
        images.GetSoftwareName(softwareName);
        // The crop is written beside the output and renamed in, so that a failure never truncates
        // the output path, which may be the source itself.
        const std::string temporary = CreateTemporaryBeside(pCropFilepath);
        if (temporary.empty()) {
            // As when the output itself cannot be created.
            DEBUG_LOG("%s-->,RCNVClass::JfifToExif error, result=%08lXh", name, RCNV_ERR_WRITE);
            return RCNV_ERR_WRITE;
        }
        // The source goes in as the bytes read earlier, so the input path is not needed again even
        // when it is also the output path.
        const RCNVResultCode written =
            images.JfifToExif(temporary.c_str(), source, jpegs.crop, jpegs.thumbnail, jpegs.preview,
                              jpegs.width, jpegs.height, softwareName);
        if (written != RCNV_OK) {
            std::remove(temporary.c_str());
            DEBUG_LOG("%s-->,RCNVClass::JfifToExif error, result=%08lXh", name, written);
            return written;
        }
        // rename replaces an existing output in one step, so a reader sees either the old file or
        // the complete new one.
        if (std::rename(temporary.c_str(), pCropFilepath) != 0) {
            std::remove(temporary.c_str());
            DEBUG_LOG("%s-->,RCNVClass::JfifToExif error, result=%08lXh", name, RCNV_ERR_FILE_RENAME);
            return RCNV_ERR_FILE_RENAME;
        }
        return cropResult;
    });
}

// Copies the BMP rows into a top-down image, turns it with TurnImage and writes the result as a
// 24-bit bottom-up BMP into the caller's buffer. The destination record is both input and output:
// its size is read as capacity and then overwritten.
RCNVResultCode RCNVClass::PreviewCroppedImage(const RCNV_PreviewImage_Info* pSrcInfo, double dAngle,
                                              long lBlue, long lGreen, long lRed,
                                              RCNV_PreviewImage_Info* pDstInfo) {
    static const char* const name = "PreviewCroppedImage";
    return CatchUnknownError(name, [&]() -> RCNVResultCode {
        DEBUG_LOG("%s-->,start", name);
        if (pSrcInfo == nullptr || pDstInfo == nullptr) {
            DEBUG_LOG("%s-->,Parameter pointer is NULL, result=%08lXh", name, RCNV_ERR_PARAM);
            return RCNV_ERR_PARAM;
        }
        if (pSrcInfo->pImage == nullptr || pSrcInfo->lSize == 0 || pDstInfo->pImage == nullptr) {
            DEBUG_LOG("%s-->,pImage is NULL, result=%08lXh", name, RCNV_ERR_PARAM);
            return RCNV_ERR_PARAM;
        }
        if (!(dAngle >= -180.0 && dAngle <= 180.0)) {
            DEBUG_LOG("%s-->,dAngle is invalid, result=%08lXh, dAngle=%d", name, RCNV_ERR_PARAM,
                      LoggedDegrees(dAngle));
            return RCNV_ERR_PARAM;
        }
        const unsigned char* bmp = pSrcInfo->pImage;
        const long size = pSrcInfo->lSize;
        // The length is tested first so that the two signature bytes are read only when they
        // exist.
        if (size < 2 || bmp[0] != 'B' || bmp[1] != 'M') {
            DEBUG_LOG("%s-->,image data is not dib, result=%08lXh", name, RCNV_ERR_PARAM);
            return RCNV_ERR_PARAM;
        }
        // The record's size, width and height must describe rows that lie inside the image.
        const long width = pSrcInfo->lWidth;
        const long height = pSrcInfo->lHeight;
        // The header fields read below end at byte 25, hence the minimum of 26. The pixel limit is
        // tested by division so that no product can overflow: with a height of 1000, widths up to
        // 715827 pass.
        if (size < 26 || width < 1 || height < 1 || width > kMaxPreviewPixelBytes / 3 / height) {
            DEBUG_LOG("%s-->,image size is invalid, result=%08lXh, lSize=%ld, lWidth=%ld, lHeight=%ld", name,
                      RCNV_ERR_PARAM, size, width, height);
            return RCNV_ERR_PARAM;
        }
        const long offset = GetLE32(bmp + 10);
        const long headerSize = GetLE32(bmp + 14);
        // A 12-byte header stores a 16-bit height at offset 20, the longer ones a signed 32-bit
        // height at 22. Only its sign is used, for the row order; the number of rows comes from
        // the caller's record.
        const long headerHeight = headerSize == 12 ? static_cast<int16_t>(bmp[20] | (bmp[21] << 8))
                                                   : static_cast<int32_t>(GetLE32(bmp + 22));
        const long stride = PaddedRow(width);
        // The offset is compared first so that the subtraction cannot go below zero. With 5 x 10
        // pixels at offset 54, the rows take 16 * 10 = 160 bytes and the image must hold at least
        // 214.
        if (offset > size || stride * height > size - offset) {
            DEBUG_LOG("%s-->,image size is invalid, result=%08lXh, lSize=%ld, lWidth=%ld, lHeight=%ld", name,
                      RCNV_ERR_PARAM, size, width, height);
            return RCNV_ERR_PARAM;
        }
        cv::Mat image(static_cast<int>(height), static_cast<int>(width), CV_8UC3);
        for (long row = 0; row < height; ++row) {
            // A positive header height means the bottom row is stored first, so with 10 rows image
            // row 0 is taken from stored row 9. Otherwise the rows are already in top-down order.
            const long stored = headerHeight > 0 ? height - 1 - row : row;
            // Copied row by row without the padding bytes, because the file stride and the row
            // step of the cv::Mat can differ.
            std::memcpy(image.ptr(static_cast<int>(row)), bmp + offset + stored * stride,
                        static_cast<size_t>(width * 3));
        }
        DEBUG_LOG("%s-->,memcpy", name);

        // OpenCV keeps pixels in blue, green, red order, which is also the order of a 24-bit BMP,
        // so no channels are swapped on the way in or out.
        const cv::Scalar background(static_cast<double>(lBlue), static_cast<double>(lGreen),
                                    static_cast<double>(lRed));
        const Turned turned = TurnImage(image, dAngle, background, cv::INTER_LINEAR);
        const long width2 = turned.canvas.cols;
        const long height2 = turned.canvas.rows;
        const long stride2 = PaddedRow(width2);
        // The exact size of the resulting file, checked against the capacity before the first byte
        // is written. A 300 x 400 result has rows of 900 bytes and needs 54 + 360000 = 360054.
        const long total = kBmpHeaderSize + height2 * stride2;
        // The destination's lSize holds its capacity on entry.
        if (total > pDstInfo->lSize) {
            DEBUG_LOG("%s-->,buffer is too small, result=%08lXh, lSize=%ld, required=%ld", name,
                      RCNV_ERR_PARAM, pDstInfo->lSize, total);
            return RCNV_ERR_PARAM;
        }
        unsigned char* out = pDstInfo->pImage;
        // Clears the row padding and the header fields not set below, among them the compression
        // field, where zero means uncompressed.
        std::memset(out, 0, static_cast<size_t>(total));
        out[0] = 'B';
        out[1] = 'M';
        PutLE32(out + 2, static_cast<uint32_t>(total));
        PutLE32(out + 10, kBmpHeaderSize);
        PutLE32(out + 14, 40);
        PutLE32(out + 18, static_cast<uint32_t>(width2));
        // A positive height declares bottom-up rows, which the copy loop below has to match by
        // writing canvas row 0 last in the file.
        PutLE32(out + 22, static_cast<uint32_t>(height2));
        PutLE16(out + 26, 1);
        PutLE16(out + 28, 24);
        for (long row = 0; row < height2; ++row)
            std::memcpy(out + kBmpHeaderSize + (height2 - 1 - row) * stride2,
                        turned.canvas.ptr(static_cast<int>(row)), static_cast<size_t>(width2 * 3));
        // From here on lSize is the number of bytes used, not the capacity, so a caller that
        // reuses the record for another turn has to restore the capacity first.
        pDstInfo->lSize = total;
        pDstInfo->lWidth = width2;
        pDstInfo->lHeight = height2;
        DEBUG_LOG("%s-->,memcpy", name);
        DEBUG_LOG("%s-->,end", name);
        return RCNV_OK;
    });
}

// Tries the turn in steps of 0.1 degrees, using the same side formulas as TurnImage, and allocates
// for the largest result, so one buffer serves whatever angle is previewed later. The caller owns
// the buffer and returns it through DeletePreviewBuffer.
RCNVResultCode RCNVClass::AllocPreviewBuffer(long lWidth, long lHeight, unsigned char** ppPreview,
                                             unsigned long* plSize) {
    static const char* const name = "AllocPreviewBuffer";
    return CatchUnknownError(name, [&]() -> RCNVResultCode {
        if (ppPreview == nullptr || plSize == nullptr) {
            DEBUG_LOG("%s-->,Parameter pointer is NULL, result=%08lXh", name, RCNV_ERR_PARAM);
            return RCNV_ERR_PARAM;
        }
        // The turned sides stay below their sum, so this bound keeps every product in range.
        if (lWidth < 1 || lHeight < 1 || lWidth > kMaxPreviewPixelBytes / 3 / 4 / lHeight) {
            DEBUG_LOG("%s-->,size is invalid, result=%08lXh, lWidth=%ld, lHeight=%ld", name, RCNV_ERR_PARAM,
                      lWidth, lHeight);
            return RCNV_ERR_PARAM;
        }
        *plSize = 0;
        long best = 0, bestWidth = 0, bestHeight = 0;
        double bestAngle = 0.0;
        // Half a turn to either side covers the angle range that PreviewCroppedImage accepts; 180
        // itself gives the same sides as -180 and can be left out.
        for (double angle = -180.0; angle < 180.0; angle += 0.1) {
            const double theta = angle / 180.0 * M_PI;
            const double c = std::fabs(std::cos(theta));
            const double s = std::fabs(std::sin(theta));
            const long width2 = std::lround(c * lWidth + s * lHeight);
            const long height2 = std::lround(c * lHeight + s * lWidth);
            const long candidate = width2 * height2 * 3 + kPreviewMargin;
            // The margin makes the first candidate positive, so best is set on the first pass. For
            // 400 x 300 the 45 degree step gives 495 x 495 x 3 = 735075 bytes, plus the margin of
            // 1064960, in total 1800035.
            if (candidate > best) {
                best = candidate;
                *plSize = static_cast<unsigned long>(candidate);
                // The angle and sides are kept only for the log line; the allocation depends on
                // best alone.
                bestAngle = angle;
                bestWidth = width2;
                bestHeight = height2;
            }
        }
        *ppPreview = new unsigned char[static_cast<size_t>(best)];
        DEBUG_LOG("%s-->,new *ppPreview=%p, size=%ld, degree=%d, w=%ld, h=%ld", name,
                  static_cast<void*>(*ppPreview), best, static_cast<int>(bestAngle), bestWidth, bestHeight);
        return RCNV_OK;
    });
}

// Takes only a pointer obtained from AllocPreviewBuffer, since delete[] has to pair with the new[]
// there, and only once for each buffer. Null is reported as a parameter error instead of being
// ignored.
RCNVResultCode RCNVClass::DeletePreviewBuffer(unsigned char* pPreview) {
    if (pPreview == nullptr) {
        DEBUG_LOG("%s-->,Parameter pointer is NULL, result=%08lXh", "DeletePreviewBuffer", RCNV_ERR_PARAM);
        return RCNV_ERR_PARAM;
    }
    delete[] pPreview;
    return RCNV_OK;
}
