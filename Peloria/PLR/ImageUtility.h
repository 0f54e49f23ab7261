// Reading an image file of the watched folder into an encoded image: the camera's preview and the
// RAW size of an ORW, the JPEG inside a HEIF or the whole HEIF, a JPEG or TIFF whole; with width,
// height and Exif orientation (width and height swapped for the orientations that turn by 90
// degrees).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

class PLRFileInfo;
class PLRImageInfo;

// A new image with one reference loaded from the file, or null. A RAW size still -1 in the file
// record is then taken from the image.
PLRImageInfo* LoadImageInfo(PLRFileInfo* file, bool fullHeif);
// readLimit: bytes of an ORW read (0 the whole file). fullHeif: the JPEG inside a HEIF rather than
// the whole file. An ORW's RAW size goes into file when given. A JPEG or TIFF read whole is given
// up, false, soon after *stop turns true; the image adopts the bytes read.
bool LoadImage(const char* path, PLRImageInfo* image, uint64_t readLimit, PLRFileInfo* file, bool fullHeif,
               const std::atomic<bool>* stop = nullptr);
// The bytes of path that LoadImage without a file record holds, by the file's size now: an ORW's up
// to its preview, a JPEG's or TIFF's whole; 0 for a HEIF, of which only the JPEG inside is read,
// and for a file of no image kind.
uint64_t LoadImageReadSize(const char* path, uint64_t readLimit);
// Image kinds are the file record's PLR_FILE_* codes.
uint32_t GetImageTypeFromFile(const char* path);
uint32_t GetImageTypeByMagic(const uint8_t header[16]);
uint32_t GetImageTypeByExtension(const std::string& path);
// The RAW size in an ORW's tag directory (entry 0x111); both -1 and false when not found.
bool ReadOrwRawSize(const uint8_t* data, uint64_t size, int64_t& width, int64_t& height);
// Replaces the HEIF data held by image with the JPEG stored inside it.
bool GetHeifInnerJpg(PLRImageInfo* image);
