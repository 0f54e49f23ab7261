#include "ImageDecoder.h"

#include <QImageReader>
#include <QTransform>

// libjpeg's header needs stdio's declarations first.
#include <cstdio>
#include <jpeglib.h>
#include <libheif/heif.h>

#include <algorithm>
#include <atomic>
#include <bitset>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <csetjmp>
#include <ctime>
#include <cstring>
#include <deque>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "FILESTRM.h"
#include "Platform/Platform.h"
#include "HeifBoxInfo.h"
#include "IMAGE.h"
#include "RESULT.h"
#include "TIFF.h"
#include "TIFFRD.h"

namespace ImageDecoder {
namespace {

enum class Kind { Unknown, Jpeg, Tiff, Heif };

Kind KindOf(const uint8_t* data, size_t size) {
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return Kind::Jpeg;
    if (size >= 4 && ((std::memcmp(data, "II*\0", 4) == 0) || (std::memcmp(data, "MM\0*", 4) == 0)))
        return Kind::Tiff;
    if (size >= 12 && std::memcmp(data + 4, "ftyp", 4) == 0)
        return Kind::Heif;
    return Kind::Unknown;
}

// The bytes Qt's image readers may allocate for one image; 0: no limit. HEIF pictures meet it.
uint64_t AllocationLimit() {
    const int megabytes = QImageReader::allocationLimit();
    return megabytes > 0 ? uint64_t(megabytes) << 20 : 0;
}

// What a JPEG decode may cost, counted by libjpeg as it decodes. The limits leave room above the
// largest honest files measured: a progressive 4:4:4 export of 45 MP needs a coefficient buffer of
// 260 MiB and does 3.6e8 units of work; a 64-scan progression of the same picture does no more,
// its bands only being cut finer.
constexpr int kMaxJpegScans = 64;
// Blocks entropy-decoded times the coefficients of each block a scan visits (its band).
constexpr uint64_t kMaxJpegWork = 1'500'000'000;
// COM and APPn segments: each costs a few bytes, so thousands of them say nothing honest.
constexpr int kMaxJpegSegments = 1000;
// The pixels a JPEG's picture may have as decoded: a single-scan camera picture of 11648 x 8736.
// A file of several scans meets the memory limit first, unless grey.
constexpr uint64_t kMaxJpegPixels = uint64_t{11648} * 8736;
// Arithmetic coding costs more than the work above tells, and a few bytes can make every decision
// predictable: a DC difference takes up to 32 decisions (zero, sign, 15 of magnitude, 15 bits), as
// long to decode as 114 coefficients of a Huffman-coded refinement scan; an AC coefficient takes
// as long as 2.5 of them.
constexpr uint64_t kArithmeticDcWork = 128;
constexpr uint64_t kArithmeticAcWork = 3;
// How often the scans may visit a component's blocks when the frame has more blocks than its file
// has bytes: a standard progression visits a component's blocks 6 times, and libjpeg pays a visit
// for every block, coded or not. The arithmetic coder reads zeros past its data, and a Huffman code of an EOB
// run skips up to 32767 blocks, so neither coding's bits bound the visits; a picture of less than a
// byte a block has too few coefficients to want its bands cut finer.
constexpr uint64_t kMaxVisitsOfBlocksNotCarried = 10;
// The entropy-coded bytes the flattest honest coding of a scan's blocks takes, as libjpeg-turbo codes
// flat pictures of 4 to 100 MP (grey, 4:4:4, 4:2:0): with Huffman codes a sequential scan takes 2 bits
// a block (a DC and an EOB code of a bit each; 4.7 to 6 with the standard tables), a DC scan, first or
// refinement, 1 bit, an AC scan an EOB run of 15 bits for every 32767 blocks; no Huffman coding can
// take less. The arithmetic coder learns a flat picture within a few blocks and then writes nothing:
// 2 bytes a scan whatever its blocks, but never none past a few blocks, as its first decisions leave
// their mark. A scan is refused when it carries less than a quarter of that, or no byte.
constexpr uint64_t kHuffmanSequentialBitsPerBlock = 2;
constexpr uint64_t kHuffmanDcBitsPerBlock = 1;
constexpr uint64_t kHuffmanEobRunBits = 15;
constexpr uint64_t kHuffmanEobRunBlocks = 32767;
constexpr uint64_t kScanBytesMargin = 4;
constexpr uint64_t kArithmeticBlocksOfAnEmptyScan = 64;
// The refusals remembered at most; the oldest go first.
constexpr size_t kMaxRefusalsRemembered = 4096;
// How long a decode waits in the budget, or for a decode of the same bytes, between looks at its
// stop request.
constexpr std::chrono::milliseconds kStopPoll{5};

std::atomic<BudgetWatch> g_budgetWatch{nullptr};
std::atomic<ProgressWatch> g_progressWatch{nullptr};
std::atomic<PeerWatch> g_peerWatch{nullptr};
// SetJpegBounds'; 0: the product's.
std::atomic<uint64_t> g_memoryBound{0};
std::atomic<uint64_t> g_workBound{0};
std::atomic<int64_t> g_cpuBoundMs{0};

template <class T> T Bound(const std::atomic<T>& lowered, T limit) {
    const T bound = lowered.load();
    return bound != 0 ? std::min(bound, limit) : limit;
}

// The coefficient buffers of the JPEG decodes running at once share one budget; a decode waits for
// room. One that alone exceeds the budget goes in when the budget is free, and libjpeg refuses it.
// A decode on a background thread (the strip's, the histogram's) takes no room while one of a
// normal thread (the picture the user asked for) waits: that one waits for the decodes under way
// only, never for the queue behind them.
class JpegMemoryBudget {
public:
    // False, with nothing taken, when *stop turned true first.
    bool Take(uint64_t bytes, const std::atomic<bool>* stop) {
        const bool background = Platform::AtBackgroundPriority();
        std::unique_lock<std::mutex> lock(m_lock);
        const auto fits = [&] {
            return (m_used == 0 || m_used + bytes <= kJpegMemoryLimit) && (!background || m_waitingAhead == 0);
        };
        const auto stopped = [&] { return stop != nullptr && stop->load(); };
        if (!fits()) {
            Tell(BudgetStep::Waiting);
            m_waitingAhead += background ? 0 : 1;
            while (!fits() && !stopped())
                m_freed.wait_for(lock, kStopPoll);
            if (!background) {
                --m_waitingAhead;
                // The background decodes held back may go in.
                m_freed.notify_all();
            }
        }
        if (stopped())
            return false;
        m_used += bytes;
        Tell(BudgetStep::Taken);
        return true;
    }
    void Give(uint64_t bytes) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_used -= bytes;
            Tell(BudgetStep::Given);
        }
        m_freed.notify_all();
    }

private:
    void Tell(BudgetStep step) const {
        if (const BudgetWatch watch = g_budgetWatch.load())
            watch(step, m_used);
    }

    std::mutex m_lock;
    std::condition_variable m_freed;
    uint64_t m_used = 0;
    // Decodes of normal threads waiting for room.
    int m_waitingAhead = 0;
};

JpegMemoryBudget& Budget() {
    static JpegMemoryBudget budget;
    return budget;
}

// The JPEGs refused for what their bytes state, by the bytes' size and hash: every road that decodes
// a file (preview, zoom, histogram, strip, thumbnails, inner JPEGs) pays a hostile file once. Beside
// them, under the same lock, the decodes under way by the same key: a decode of bytes another one is
// reading awaits that one's verdict rather than paying the same cost beside it, unless that one runs
// at a lower priority (the strip's readers): the picture the user asked for never waits for them.
class RefusalMemory {
public:
    // A JPEG decode under way.
    struct Flight {
        const uint8_t* data = nullptr;
        size_t size = 0;
        bool background = false;
        // Under the lock; computed once another decode or a refusal of the same size needs it.
        std::optional<size_t> hash;
        // Another decode of the same bytes had them refused: this one gives up at its next progress call.
        std::atomic<bool> refused{false};
    };

    // Registers the decode once every decode of the same bytes under way at its priority or above has
    // ended. Null: the bytes are refused (before, or by a decode awaited), or *stop turned true while
    // it waited. The main thread never waits.
    std::shared_ptr<Flight> Begin(const uint8_t* data, size_t size, const std::atomic<bool>* stop) {
        auto flight = std::make_shared<Flight>();
        flight->data = data;
        flight->size = size;
        flight->background = Platform::AtBackgroundPriority();
        const bool mayWait = !Platform::IsMainThread();
        bool told = false;
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            if (!flight->hash && SizeSeen(size)) {
                // Hashed outside the lock: the bytes are the caller's, alive until Decode returns.
                lock.unlock();
                const size_t hash = Hash(data, size);
                lock.lock();
                flight->hash = hash;
            }
            if (!flight->hash)
                break;
            const Key key{size, *flight->hash};
            HashFlightsOf(size);
            if (std::find(m_refused.begin(), m_refused.end(), key) != m_refused.end())
                return nullptr;
            const bool ahead = std::any_of(m_flights.begin(), m_flights.end(), [&](const auto& other) {
                return other->size == size && other->hash == flight->hash &&
                       (!other->background || flight->background);
            });
            if (!ahead || !mayWait)
                break;
            if (stop != nullptr && stop->load())
                return nullptr;
            if (!told) {
                told = true;
                if (const PeerWatch watch = g_peerWatch.load()) {
                    // Told outside the lock, which the watch's own locks never nest in.
                    lock.unlock();
                    watch(data);
                    lock.lock();
                    continue;
                }
            }
            m_ended.wait_for(lock, kStopPoll);
        }
        m_flights.push_back(flight);
        return flight;
    }
    // The flight's bytes are refused for what they state: remembered, and the decodes of the same bytes
    // still under way give up.
    void Refuse(const std::shared_ptr<Flight>& flight) {
        std::unique_lock<std::mutex> lock(m_lock);
        if (!flight->hash) {
            lock.unlock();
            const size_t hash = Hash(flight->data, flight->size);
            lock.lock();
            flight->hash = hash;
        }
        HashFlightsOf(flight->size);
        const Key key{flight->size, *flight->hash};
        if (std::find(m_refused.begin(), m_refused.end(), key) == m_refused.end()) {
            if (m_refused.size() >= kMaxRefusalsRemembered) {
                m_sizes.erase(m_sizes.find(m_refused.front().first));
                m_refused.pop_front();
            }
            m_refused.push_back(key);
            m_sizes.insert(key.first);
        }
        for (const std::shared_ptr<Flight>& other : m_flights) {
            if (other->size == key.first && other->hash == key.second)
                other->refused.store(true);
        }
    }
    void End(const std::shared_ptr<Flight>& flight) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_flights.erase(std::find(m_flights.begin(), m_flights.end(), flight));
        }
        m_ended.notify_all();
    }
    void Forget() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_refused.clear();
        m_sizes.clear();
    }

private:
    using Key = std::pair<size_t, size_t>;
    static size_t Hash(const uint8_t* data, size_t size) {
        return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(data), size));
    }
    // Bytes of a size never refused nor under way are not hashed.
    bool SizeSeen(size_t size) const {
        return m_sizes.find(size) != m_sizes.end() ||
               std::any_of(m_flights.begin(), m_flights.end(),
                           [&](const auto& f) { return f->size == size; });
    }
    // A flight registered unhashed is hashed by the first decode of its size that compares with it:
    // its bytes stay alive while it is registered.
    void HashFlightsOf(size_t size) {
        for (const std::shared_ptr<Flight>& flight : m_flights) {
            if (flight->size == size && !flight->hash)
                flight->hash = Hash(flight->data, size);
        }
    }

    std::mutex m_lock;
    std::condition_variable m_ended;
    std::deque<Key> m_refused; // oldest first
    std::multiset<size_t> m_sizes;
    std::vector<std::shared_ptr<Flight>> m_flights;
};

RefusalMemory& Refusals() {
    static RefusalMemory refusals;
    return refusals;
}

// A JPEG decode's flight from its start to its return.
class FlightOfDecode {
public:
    FlightOfDecode(const uint8_t* data, size_t size, const std::atomic<bool>* stop)
        : m_jpeg(data != nullptr && KindOf(data, size) == Kind::Jpeg),
          m_flight(m_jpeg ? Refusals().Begin(data, size, stop) : nullptr) {}
    ~FlightOfDecode() {
        if (m_flight != nullptr)
            Refusals().End(m_flight);
    }
    FlightOfDecode(const FlightOfDecode&) = delete;
    FlightOfDecode& operator=(const FlightOfDecode&) = delete;

    bool refused() const { return m_jpeg && m_flight == nullptr; }
    const std::shared_ptr<RefusalMemory::Flight>& flight() const { return m_flight; }

private:
    bool m_jpeg;
    std::shared_ptr<RefusalMemory::Flight> m_flight;
};

// One decode's state, kept out of the frame libjpeg may jump back to.
struct JpegDecode {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump{};
    bool created = false;
    const uint8_t* data = nullptr;
    size_t size = 0;
    const std::atomic<bool>* stop = nullptr;
    // The decode as the refusal memory knows it while it runs.
    std::shared_ptr<RefusalMemory::Flight> flight;
    // Refused for what the bytes state, whatever the decode's bounds: remembered.
    bool refusedForBytes = false;
    // The thread's CPU time when the decode began.
    timespec cpuStart{};
    int segments = 0;
    bool exifSeen = false;
    int orientation = 1;
    int scansCharged = 0;
    // The components whose first DC bits a scan has read, a bit each.
    unsigned dcFirstRead = 0;
    // Each component's DC bit a refinement reads next; -1 before its first DC bits.
    int dcNextBit[MAX_COMPONENTS] = {};
    uint64_t work = 0;
    // The RST markers the scans so far state, the blocks their DC refinements visit, and the blocks
    // of each component all of them visit.
    uint64_t restarts = 0;
    uint64_t dcRefinementBlocks = 0;
    uint64_t visits[MAX_COMPONENTS] = {};
    uint64_t reserved = 0;
    // The bounds in the frame as stored: a picture turned a quarter fits them crosswise.
    QSize bounds;
    // The segment being read.
    std::vector<uint8_t> segment;
    QImage image;

    JpegDecode() = default;
    JpegDecode(const JpegDecode&) = delete;
    JpegDecode& operator=(const JpegDecode&) = delete;
    ~JpegDecode() {
        if (created)
            jpeg_destroy_decompress(&info);
        GiveBack();
    }
    void GiveBack() {
        if (reserved != 0)
            Budget().Give(reserved);
        reserved = 0;
    }
};

JpegDecode& DecodeOf(j_decompress_ptr info) {
    return *static_cast<JpegDecode*>(info->client_data);
}

// A refusal that the bytes alone bring about, whatever the bounds asked.
[[noreturn]] void Refuse(j_decompress_ptr info) {
    DecodeOf(info).refusedForBytes = true;
    std::longjmp(DecodeOf(info).jump, 1);
}

[[noreturn]] void OnJpegError(j_common_ptr info) {
    Refuse(reinterpret_cast<j_decompress_ptr>(info));
}

// Warnings are no measure of cost: honest files emit thousands.
void OnJpegMessage(j_common_ptr, int) {}

// The next byte of the input, taken as libjpeg's own marker reader takes it; false: suspended.
bool NextByte(j_decompress_ptr info, uint8_t& byte) {
    jpeg_source_mgr* source = info->src;
    if (source->bytes_in_buffer == 0 && !source->fill_input_buffer(info))
        return false;
    --source->bytes_in_buffer;
    byte = *source->next_input_byte++;
    return true;
}

// Counts the segment, reads up to `wanted` of its bytes into the decode's segment and skips the
// rest. Its length field is read as libjpeg reads it: lengths 0 and 1 end it there.
boolean ReadSegment(j_decompress_ptr info, size_t wanted) {
    JpegDecode& decode = DecodeOf(info);
    if (++decode.segments > kMaxJpegSegments)
        Refuse(info);
    uint8_t high = 0;
    uint8_t low = 0;
    if (!NextByte(info, high) || !NextByte(info, low))
        return FALSE;
    long remaining = (long{high} << 8 | low) - 2;
    decode.segment.clear();
    while (remaining > 0 && decode.segment.size() < wanted) {
        uint8_t byte = 0;
        if (!NextByte(info, byte))
            return FALSE;
        decode.segment.push_back(byte);
        --remaining;
    }
    if (remaining > 0)
        info->src->skip_input_data(info, remaining);
    return TRUE;
}

boolean SkipSegment(j_decompress_ptr info) {
    return ReadSegment(info, 0);
}

uint32_t ExifNumber(const uint8_t* at, size_t bytes, bool bigEndian) {
    uint32_t value = 0;
    for (size_t i = 0; i < bytes; ++i)
        value = value << 8 | at[bigEndian ? i : bytes - 1 - i];
    return value;
}

constexpr uint8_t kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};

// The orientation tag of the first directory of an Exif segment; 1 when absent or invalid.
int ExifOrientation(const std::vector<uint8_t>& segment) {
    constexpr size_t kTiff = sizeof(kExifHeader);
    if (segment.size() < kTiff + 8)
        return 1;
    const uint8_t* tiff = segment.data() + kTiff;
    const size_t size = segment.size() - kTiff;
    const bool bigEndian = tiff[0] == 'M';
    if ((tiff[0] != 'I' && tiff[0] != 'M') || tiff[1] != tiff[0])
        return 1;
    const uint64_t directory = ExifNumber(tiff + 4, 4, bigEndian);
    if (directory > size || size - directory < 2)
        return 1;
    const uint64_t entries = ExifNumber(tiff + directory, 2, bigEndian);
    for (uint64_t i = 0; i < entries; ++i) {
        const uint64_t entry = directory + 2 + i * 12;
        if (entry + 12 > size)
            break;
        if (ExifNumber(tiff + entry, 2, bigEndian) != 0x0112)
            continue;
        const uint32_t value = ExifNumber(tiff + entry + 8, 2, bigEndian);
        const bool shortType = ExifNumber(tiff + entry + 2, 2, bigEndian) == 3;
        return shortType && value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
    return 1;
}

// APP1: the orientation of the first Exif segment; the others are skipped.
boolean OnApp1(j_decompress_ptr info) {
    JpegDecode& decode = DecodeOf(info);
    if (!ReadSegment(info, decode.exifSeen ? sizeof(kExifHeader) : 65535))
        return FALSE;
    const std::vector<uint8_t>& segment = decode.segment;
    if (!decode.exifSeen && segment.size() >= sizeof(kExifHeader) &&
        std::memcmp(segment.data(), kExifHeader, sizeof(kExifHeader)) == 0) {
        decode.exifSeen = true;
        decode.orientation = ExifOrientation(segment);
    }
    return TRUE;
}

// APP0 and APP14 tell libjpeg the colour space (JFIF, Adobe's transform): read as its own reader
// reads them.
boolean OnApp0Or14(j_decompress_ptr info) {
    const int marker = info->unread_marker;
    JpegDecode& decode = DecodeOf(info);
    if (!ReadSegment(info, 14))
        return FALSE;
    const std::vector<uint8_t>& data = decode.segment;
    if (marker == JPEG_APP0 && data.size() >= 14 && std::memcmp(data.data(), "JFIF", 5) == 0) {
        info->saw_JFIF_marker = TRUE;
        info->JFIF_major_version = data[5];
        info->JFIF_minor_version = data[6];
        info->density_unit = data[7];
        info->X_density = static_cast<UINT16>(data[8] << 8 | data[9]);
        info->Y_density = static_cast<UINT16>(data[10] << 8 | data[11]);
    } else if (marker == JPEG_APP0 + 14 && data.size() >= 12 && std::memcmp(data.data(), "Adobe", 5) == 0) {
        info->saw_Adobe_marker = TRUE;
        info->Adobe_transform = data[11];
    }
    return TRUE;
}

// The blocks of every component of the frame.
uint64_t FrameBlocks(j_decompress_ptr info) {
    uint64_t blocks = 0;
    for (int i = 0; i < info->num_components; ++i)
        blocks += uint64_t{info->comp_info[i].width_in_blocks} * info->comp_info[i].height_in_blocks;
    return blocks;
}

// The entropy-coded bytes of the scan whose data begin at `at`: up to the next marker but a restart,
// RST markers and stuffed bytes counted. `cut`: the file ends first.
uint64_t ScanBytes(const uint8_t* at, const uint8_t* end, bool& cut) {
    cut = false;
    for (const uint8_t* p = at; p < end;) {
        p = static_cast<const uint8_t*>(std::memchr(p, 0xFF, size_t(end - p)));
        if (p == nullptr || p + 1 >= end)
            break;
        const uint8_t next = p[1];
        if (next != 0x00 && next != 0xFF && (next < JPEG_RST0 || next > JPEG_RST0 + 7))
            return uint64_t(p - at);
        // A fill byte is looked at again as the marker's first.
        p += next == 0xFF ? 1 : 2;
    }
    cut = true;
    return uint64_t(end - at);
}

// Refuses a scan whose data, which begin at the source's next byte as the scan begins, carry fewer
// bytes than the flattest honest coding of its `blocks` takes, by the margin. A Huffman-coded scan
// cut short by the end of the file is left alone: libjpeg stops decoding where its data end, and a
// cut file shows what it has.
void RequireScanBytes(j_decompress_ptr info, uint64_t blocks) {
    const JpegDecode& decode = DecodeOf(info);
    const uint8_t* at = info->src->next_input_byte;
    const uint8_t* end = decode.data + decode.size;
    // Past the data libjpeg reads the EOI it makes up.
    if (at < decode.data || at > end)
        return;
    bool cut = false;
    const uint64_t bytes = ScanBytes(at, end, cut);
    uint64_t needed = 0;
    if (info->arith_code) {
        needed = blocks >= kArithmeticBlocksOfAnEmptyScan ? 1 : 0;
    } else if (!cut) {
        const uint64_t bits = !info->progressive_mode ? blocks * kHuffmanSequentialBitsPerBlock
                              : info->Ss == 0         ? blocks * kHuffmanDcBitsPerBlock
                                                      : blocks / kHuffmanEobRunBlocks * kHuffmanEobRunBits;
        needed = bits / (8 * kScanBytesMargin);
    }
    if (bytes < needed)
        Refuse(info);
}

// A scan's blocks times the coefficients of each it visits, charged as the scan begins: libjpeg
// runs every scan over all its rows, whatever its data hold.
void ChargeScan(j_decompress_ptr info) {
    JpegDecode& decode = DecodeOf(info);
    if (info->input_scan_number == decode.scansCharged || info->comps_in_scan <= 0)
        return;
    decode.scansCharged = info->input_scan_number;
    if (decode.scansCharged > kMaxJpegScans)
        Refuse(info);
    // An honest progression reads each component's first DC bits once; read again, they cost the
    // coder every block's decisions over for a picture no better (a kilobyte of arithmetic-coded
    // scans can ask seconds of them).
    if (info->progressive_mode && info->Ss == 0 && info->Ah == 0) {
        for (int i = 0; i < info->comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i) {
            const int index = info->cur_comp_info[i]->component_index;
            const unsigned component = 1u << unsigned(index);
            if ((decode.dcFirstRead & component) != 0)
                Refuse(info);
            decode.dcFirstRead |= component;
            decode.dcNextBit[index] = info->Al - 1;
        }
    }
    // Each bit of each component's DC is refined once, the next one, as an honest progression does:
    // the arithmetic coder reads zeros past its data, so its refinements of any number of blocks
    // need no byte.
    if (info->progressive_mode && info->Ss == 0 && info->Ah != 0) {
        for (int i = 0; i < info->comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i) {
            int& next = decode.dcNextBit[info->cur_comp_info[i]->component_index];
            if ((decode.dcFirstRead & (1u << unsigned(info->cur_comp_info[i]->component_index))) == 0 ||
                info->Al != next || info->Ah != next + 1)
                Refuse(info);
            next = info->Al - 1;
        }
    }
    // MCUs, and blocks of every component of them.
    uint64_t mcus = 0;
    uint64_t blocks = 0;
    const bool uncarried = FrameBlocks(info) > uint64_t{decode.size};
    // A component's blocks the scan visits, counted against the blocks it has.
    const auto visit = [&](const jpeg_component_info* component, uint64_t visited) {
        uint64_t& visits = decode.visits[component->component_index];
        visits += visited;
        if (uncarried && visits > uint64_t{component->width_in_blocks} * component->height_in_blocks *
                                      kMaxVisitsOfBlocksNotCarried)
            Refuse(info);
    };
    if (info->comps_in_scan == 1) {
        const jpeg_component_info* component = info->cur_comp_info[0];
        blocks = uint64_t{component->width_in_blocks} * component->height_in_blocks;
        mcus = blocks;
        visit(component, blocks);
    } else {
        const uint64_t across =
            (uint64_t{info->image_width} + uint64_t(info->max_h_samp_factor) * DCTSIZE - 1) /
            (uint64_t(info->max_h_samp_factor) * DCTSIZE);
        const uint64_t down =
            (uint64_t{info->image_height} + uint64_t(info->max_v_samp_factor) * DCTSIZE - 1) /
            (uint64_t(info->max_v_samp_factor) * DCTSIZE);
        mcus = across * down;
        for (int i = 0; i < info->comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i) {
            const jpeg_component_info* component = info->cur_comp_info[i];
            const uint64_t visited =
                across * down * uint64_t(component->h_samp_factor * component->v_samp_factor);
            blocks += visited;
            visit(component, visited);
        }
    }
    RequireScanBytes(info, blocks);
    // Every restart interval but a scan's last ends in a two-byte RST marker of the file: at a
    // restart libjpeg clears the coder and looks for the marker, whatever the data hold.
    if (info->restart_interval != 0 && mcus != 0) {
        decode.restarts += (mcus - 1) / info->restart_interval;
        if (decode.restarts > decode.size / 2)
            Refuse(info);
    }
    // A Huffman-coded DC refinement appends a bit a block.
    if (info->progressive_mode && !info->arith_code && info->Ss == 0 && info->Ah != 0) {
        decode.dcRefinementBlocks += blocks;
        if (decode.dcRefinementBlocks > uint64_t{decode.size} * 8)
            Refuse(info);
    }
    const uint64_t acWork = info->arith_code ? kArithmeticAcWork : 1;
    uint64_t band = 0;
    if (!info->progressive_mode)
        band = (info->arith_code ? kArithmeticDcWork : 1) + (DCTSIZE2 - 1) * acWork;
    else if (info->Ss == 0)
        band = info->arith_code && info->Ah == 0 ? kArithmeticDcWork : 1;
    else
        band = uint64_t(std::max(info->Se - info->Ss + 1, 1)) * acWork;
    decode.work += blocks * band;
    if (decode.work > Bound(g_workBound, kMaxJpegWork))
        Refuse(info);
}

timespec ThreadCpuTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now;
}

std::chrono::nanoseconds CpuSince(const timespec& start) {
    const timespec now = ThreadCpuTime();
    return std::chrono::seconds(now.tv_sec - start.tv_sec) + std::chrono::nanoseconds(now.tv_nsec - start.tv_nsec);
}

// Called by libjpeg before each row of blocks it absorbs and at each jpeg_read_scanlines.
void OnJpegProgress(j_common_ptr common) {
    const auto info = reinterpret_cast<j_decompress_ptr>(common);
    JpegDecode& decode = DecodeOf(info);
    if (const ProgressWatch watch = g_progressWatch.load())
        watch(decode.data, info->input_scan_number);
    if (decode.stop != nullptr && decode.stop->load())
        std::longjmp(decode.jump, 1);
    // A decode of the same bytes beside this one found them refused.
    if (decode.flight != nullptr && decode.flight->refused.load())
        Refuse(info);
    ChargeScan(info);
    const std::chrono::milliseconds limit(Bound<int64_t>(g_cpuBoundMs, JpegCpuLimit(decode.size).count()));
    if (CpuSince(decode.cpuStart) > limit)
        Refuse(info);
}

// The bytes of the buffer of every coefficient of the picture that libjpeg makes for a file of
// several scans.
uint64_t CoefficientBufferBytes(j_decompress_ptr info) {
    if (!jpeg_has_multiple_scans(info))
        return 0;
    uint64_t bytes = 0;
    for (int i = 0; i < info->num_components; ++i) {
        const jpeg_component_info& component = info->comp_info[i];
        const uint64_t h = uint64_t(std::max(component.h_samp_factor, 1));
        const uint64_t v = uint64_t(std::max(component.v_samp_factor, 1));
        bytes += (component.width_in_blocks + h - 1) / h * h *
                 ((component.height_in_blocks + v - 1) / v * v) * sizeof(JBLOCK);
    }
    return bytes;
}

// Decodes into decode.image at libjpeg's scale for the options' bounds, which the picture fits as
// turned when it is to be turned; false on any refusal or error. Nothing here needs destroying
// when libjpeg jumps back.
bool RunJpeg(JpegDecode& decode, const uint8_t* data, size_t size, const Options& options, QSize& stored) {
    decode.cpuStart = ThreadCpuTime();
    decode.data = data;
    decode.size = size;
    jpeg_decompress_struct& info = decode.info;
    info.err = jpeg_std_error(&decode.errors);
    decode.errors.error_exit = OnJpegError;
    decode.errors.emit_message = OnJpegMessage;
    info.client_data = &decode;
    if (setjmp(decode.jump) != 0)
        return false;
    jpeg_create_decompress(&info);
    decode.created = true;
    info.mem->max_memory_to_use = static_cast<long>(Bound(g_memoryBound, kJpegMemoryLimit));
    decode.progress.progress_monitor = OnJpegProgress;
    info.progress = &decode.progress;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(std::min<size_t>(size, ULONG_MAX)));
    // Nothing is saved: each segment is read by its processor and skipped.
    jpeg_set_marker_processor(&info, JPEG_COM, SkipSegment);
    for (int n = 0; n < 16; ++n)
        jpeg_set_marker_processor(&info, JPEG_APP0 + n,
                                  n == 1              ? OnApp1
                                  : n == 0 || n == 14 ? OnApp0Or14
                                                      : SkipSegment);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
        return false;
    ChargeScan(&info);
    // Every block of a Huffman-coded frame takes at least a bit of the file.
    if (info.image_width > INT_MAX / 4 || info.image_height > INT_MAX / 4 ||
        (!info.arith_code && FrameBlocks(&info) > uint64_t{size} * 8)) {
        decode.refusedForBytes = true;
        return false;
    }
    stored = QSize(static_cast<int>(info.image_width), static_cast<int>(info.image_height));
    decode.bounds =
        options.applyOrientation && decode.orientation >= 5 ? options.bounds.transposed() : options.bounds;
    if (decode.bounds.isValid()) {
        const QSize fitted = FitWithin(stored, decode.bounds);
        // Reduced in the transform by M / 8 to no less than the bounds ask.
        const double factor =
            std::min(double(info.image_width) / fitted.width(), double(info.image_height) / fitted.height());
        info.scale_num = static_cast<unsigned>(std::clamp(static_cast<int>(std::ceil(8 / factor)), 1, 8));
        info.scale_denom = 8;
    }
    const bool cmyk = info.out_color_space == JCS_CMYK;
    if (info.out_color_space == JCS_RGB)
        info.out_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    else if (info.out_color_space != JCS_GRAYSCALE && !cmyk)
        return false;
    jpeg_calc_output_dimensions(&info);
    // A picture larger than the limit is decoded at the largest of libjpeg's scales within it; its
    // stored size stays the whole.
    if (uint64_t{info.output_width} * info.output_height > kMaxJpegPixels && !decode.bounds.isValid()) {
        info.scale_num = 8;
        info.scale_denom = 8;
    }
    while (uint64_t{info.output_width} * info.output_height > kMaxJpegPixels && info.scale_num > 1) {
        --info.scale_num;
        jpeg_calc_output_dimensions(&info);
    }
    if (uint64_t{info.output_width} * info.output_height > kMaxJpegPixels)
        return false;
    const uint64_t reserve = CoefficientBufferBytes(&info);
    if (reserve != 0) {
        if (!Budget().Take(reserve, decode.stop))
            return false;
        decode.reserved = reserve;
    }
    jpeg_start_decompress(&info);
    const bool grey = info.output_components == 1;
    decode.image = QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                          grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (decode.image.isNull())
        return false;
    while (info.output_scanline < info.output_height) {
        uchar* line = decode.image.scanLine(static_cast<int>(info.output_scanline));
        JSAMPROW rows[1] = {line};
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            return false;
        if (cmyk) {
            // Converted in place, four bytes a pixel either way; inverted as Adobe writes it.
            auto* pixel = reinterpret_cast<QRgb*>(line);
            for (JDIMENSION x = 0; x < info.output_width; ++x) {
                const uchar* in = line + x * 4;
                const int k = in[3];
                pixel[x] = qRgb(k * in[0] / 255, k * in[1] / 255, k * in[2] / 255);
            }
        }
    }
    // The coefficients go before the picture is scaled or turned.
    jpeg_abort_decompress(&info);
    decode.GiveBack();
    return true;
}

// The picture turned as Exif's orientations 2 to 8 say.
QImage Oriented(const QImage& image, int orientation) {
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.mirrored(true, true);
    case 4:
        return image.mirrored(false, true);
    case 5:
        return image.mirrored(false, true).transformed(QTransform().rotate(90));
    case 6:
        return image.transformed(QTransform().rotate(90));
    case 7:
        return image.mirrored(true, false).transformed(QTransform().rotate(90));
    case 8:
        return image.transformed(QTransform().rotate(270));
    default:
        return image;
    }
}

QImage DecodeJpeg(const uint8_t* data, size_t size, const Options& options,
                  const std::shared_ptr<RefusalMemory::Flight>& flight, QSize& stored) {
    JpegDecode decode;
    decode.stop = options.stop;
    decode.flight = flight;
    if (!RunJpeg(decode, data, size, options, stored)) {
        if (decode.refusedForBytes)
            Refusals().Refuse(flight);
        return {};
    }
    QImage image = std::move(decode.image);
    if (decode.bounds.isValid()) {
        const QSize fitted = FitWithin(stored, decode.bounds);
        // Never enlarged: a picture held to the pixel limit stays below the size asked.
        if (fitted != image.size() && fitted.width() <= image.width() && fitted.height() <= image.height())
            image = image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (options.applyOrientation && decode.orientation != 1) {
        image = Oriented(image, decode.orientation);
        if (decode.orientation >= 5)
            stored.transpose();
    }
    return image;
}

struct HeifDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
    void operator()(heif_image* image) const { heif_image_release(image); }
};
template <class T> using HeifPtr = std::unique_ptr<T, HeifDeleter>;

// The coded pixels one decode may make, as a multiple of the pixels the limit lets the picture have:
// room for an alpha image of the picture's own size and for a grid's tiles overhanging its canvas.
constexpr uint64_t kDecodeWorkPerPicture = 4;

// What decoding the file's primary image makes, from the file's own boxes: libheif reports the
// sizes images state, while a grid or an overlay lays out its canvas from its own data, a coded
// image decodes at its coded size, and tiles and alpha images are decoded each time they are named.
// False when the file is of a form whose decode the boxes do not count in full.
bool DecodeSizeOf(const uint8_t* data, size_t size, Peloria::Heif::CHeifBoxInfo::DecodeSize& made) {
    Peloria::Heif::CHeifBoxInfo boxes;
    return boxes.AnalyzeOnlyProperty(data, size) == 0 && boxes.PrimaryDecodeSize(made);
}

QImage DecodeHeif(const uint8_t* data, size_t size, const Options& options, QSize& stored) {
    HeifPtr<heif_context> context(heif_context_alloc());
    if (!context ||
        heif_context_read_from_memory_without_copy(context.get(), data, size, nullptr).code != heif_error_Ok)
        return {};
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
        return {};
    HeifPtr<heif_image_handle> handle(rawHandle);
    const int width = heif_image_handle_get_width(handle.get());
    const int height = heif_image_handle_get_height(handle.get());
    const int ispeWidth = heif_image_handle_get_ispe_width(handle.get());
    const int ispeHeight = heif_image_handle_get_ispe_height(handle.get());
    // Every image states its size; one that does not is not decoded.
    Peloria::Heif::CHeifBoxInfo::DecodeSize made;
    if (ispeWidth <= 0 || ispeHeight <= 0 || !DecodeSizeOf(data, size, made))
        return {};
    // The image is decoded whole, four bytes a pixel, at the larger of its stated size and the one
    // its data make: a few kilobytes can claim gigabytes, so the claim meets the limit JPEG meets first.
    // Every coded picture is decoded on the way, as often as the file names it.
    const uint64_t pixels = std::max({uint64_t(std::max(width, 0)) * uint64_t(std::max(height, 0)),
                                      uint64_t(ispeWidth) * uint64_t(ispeHeight), made.largestPixels});
    const uint64_t limit = AllocationLimit();
    if (limit != 0 && (pixels > limit / 4 || made.codedPixels > limit / 4 * kDecodeWorkPerPicture))
        return {};
    // libheif holds every image it decodes to the sides allowed here, the tiles and layers too.
    const int64_t side = std::max(
        {int64_t{width}, int64_t{height}, int64_t{ispeWidth}, int64_t{ispeHeight},
         static_cast<int64_t>(std::min<uint64_t>(made.largestSide, std::numeric_limits<int64_t>::max()))});
    heif_context_set_maximum_image_size_limit(
        context.get(), static_cast<int>(std::min<int64_t>(side + 1, std::numeric_limits<int>::max())));
    heif_image* rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr)
            .code != heif_error_Ok)
        return {};
    HeifPtr<heif_image> decoded(rawImage);
    const int decodedWidth = heif_image_get_width(decoded.get(), heif_channel_interleaved);
    const int decodedHeight = heif_image_get_height(decoded.get(), heif_channel_interleaved);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(decoded.get(), heif_channel_interleaved, &stride);
    if (plane == nullptr || decodedWidth <= 0 || decodedHeight <= 0)
        return {};
    stored = QSize(decodedWidth, decodedHeight);
    const QSize fitted = options.bounds.isValid() ? FitWithin(stored, options.bounds) : stored;
    if (fitted != stored) {
        // Scaled straight from the decoded plane. Without alpha its fourth byte is opaque, and as
        // RGBX the scaler takes the plane as it is instead of converting it whole first.
        const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
        const QImage whole(plane, decodedWidth, decodedHeight, stride,
                           alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
        return whole.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // The image keeps the decoded plane rather than a copy of it.
    heif_image* kept = decoded.release();
    return QImage(
        plane, decodedWidth, decodedHeight, stride, QImage::Format_RGBA8888,
        [](void* image) { heif_image_release(static_cast<heif_image*>(image)); }, kept);
}

// Uncompressed 8-bit RGB or YCbCr strips of a TIFF's first directory, read by the container
// library a band of rows at a time: copied into the image as they come or, with bounds, averaged
// into the smaller image, so a large TIFF never sits in memory whole.
class TiffShrinker {
public:
    TiffShrinker(QSize source, QSize target)
        : m_source(source), m_image(target, QImage::Format_RGB888),
          m_sums(target != source ? static_cast<size_t>(target.width()) * 3 : 0, 0),
          m_counts(target != source ? static_cast<size_t>(target.width()) : 0, 0) {}

    bool valid() const { return !m_image.isNull(); }

    // The band's first rows; false when they do not continue the image.
    bool addRows(const Image_RGB& band, int rows) {
        if (band.width != m_source.width() || rows < 0 || rows > band.height ||
            rows > m_source.height() - m_row)
            return false;
        for (int r = 0; r < rows; ++r, ++m_row) {
            const unsigned char* pixel = band.pixels + static_cast<ptrdiff_t>(r) * band.rowBytes;
            if (m_sums.empty()) {
                std::memcpy(m_image.scanLine(m_row), pixel, static_cast<size_t>(band.width) * 3);
                continue;
            }
            const int targetRow = static_cast<int>(int64_t{m_row} * m_image.height() / m_source.height());
            if (targetRow != m_targetRow)
                flush();
            m_targetRow = targetRow;
            for (int x = 0; x < band.width; ++x, pixel += 3) {
                const auto column = static_cast<size_t>(int64_t{x} * m_image.width() / m_source.width());
                m_sums[column * 3] += pixel[0];
                m_sums[column * 3 + 1] += pixel[1];
                m_sums[column * 3 + 2] += pixel[2];
                ++m_counts[column];
            }
        }
        return true;
    }

    bool complete() const { return m_row == m_source.height(); }

    QImage finish() {
        flush();
        return m_image;
    }

private:
    void flush() {
        if (m_targetRow < 0)
            return;
        uchar* line = m_image.scanLine(m_targetRow);
        for (size_t column = 0; column < m_counts.size(); ++column) {
            const uint64_t count = std::max<uint64_t>(m_counts[column], 1);
            for (size_t c = 0; c < 3; ++c)
                line[column * 3 + c] = static_cast<uchar>(m_sums[column * 3 + c] / count);
        }
        std::fill(m_sums.begin(), m_sums.end(), 0);
        std::fill(m_counts.begin(), m_counts.end(), 0);
        m_targetRow = -1;
    }

    QSize m_source;
    QImage m_image;
    std::vector<uint64_t> m_sums;
    std::vector<uint64_t> m_counts;
    int m_row = 0;
    int m_targetRow = -1;
};

QImage DecodeTiffStrips(const uint8_t* data, size_t size, const Options& options, QSize& stored) {
    if (size > std::numeric_limits<unsigned>::max())
        return {};
    unsigned length = static_cast<unsigned>(size);
    FileStream stream;
    // Opened for reading only: the bytes are never written.
    if (stream.open(const_cast<uint8_t*>(data), &length, false) != LibExif::kOK)
        return {};
    TIFF_Storage storage(stream);
    TIFF_Subfile directory(storage);
    if (storage.open() != LibExif::kOK || directory.read(storage.firstIFDOffset()) != LibExif::kOK)
        return {};
    static const unsigned short kRequired[] = {256, 257, 262, 273, 279, 0};
    TIFF_RGBReader rgb(directory);
    TIFF_YCCReader ycc(directory);
    // The next rows as RGB, the first `rows` of band; false on a read error.
    std::function<bool(std::unique_ptr<Image_RGB>&, int&)> nextBand;
    std::unique_ptr<Image_ColorConverter> converter;
    QSize source;
    if (rgb.analyze(kRequired) == LibExif::kOK) {
        source = QSize(static_cast<int>(rgb.width()), static_cast<int>(rgb.height()));
        nextBand = [&rgb](std::unique_ptr<Image_RGB>& band, int& rows) {
            Image_RGB* read = nullptr;
            const bool ok = rgb.readRGBLines(read, 64) == LibExif::kOK;
            band.reset(read);
            rows = band ? band->height : 0;
            return ok;
        };
    } else if (ycc.analyze(kRequired, TIFF_YCCReader::theYCCEntries) == LibExif::kOK) {
        source = QSize(static_cast<int>(ycc.width()), static_cast<int>(ycc.height()));
        Image_Rational coefficients[3];
        for (int i = 0; i < 3; ++i)
            coefficients[i] = {ycc.coefficients()[i].numerator, ycc.coefficients()[i].denominator};
        // Read 16 rows at a time, as the container library converts a whole image, through one
        // converter: co-sited chroma holds a band's last row back until the next band's chroma.
        converter.reset(Image_ColorConverter::ycc2rgb(coefficients));
        if (!converter || converter->initializeBands(source.width(), source.height()) != LibExif::kOK)
            return {};
        nextBand = [&ycc, &converter](std::unique_ptr<Image_RGB>& band, int& rows) {
            Image_YCC* read = nullptr;
            if (ycc.readYCCLines(read, 16) != LibExif::kOK)
                return false;
            const std::unique_ptr<Image_YCC> owned(read);
            // The band's rows and the one held back from the band before.
            band = std::make_unique<Image_RGB>();
            if (band->create(owned->width, owned->height + 1, Image_RGB::RGB) != LibExif::kOK ||
                converter->moveTo(band.get(), 0) != LibExif::kOK ||
                converter->copy(owned.get(), 0, 0) != LibExif::kOK)
                return false;
            rows = converter->row;
            return true;
        };
    } else {
        return {};
    }
    stored = source;
    TiffShrinker shrinker(source, options.bounds.isValid() ? FitWithin(source, options.bounds) : source);
    if (!shrinker.valid())
        return {};
    while (!shrinker.complete()) {
        std::unique_ptr<Image_RGB> band;
        int rows = 0;
        if (!nextBand(band, rows) || !band || !shrinker.addRows(*band, rows))
            return {};
    }
    return shrinker.finish();
}

// Uncompressed 16-bit RGB or grey TIFF strips (how the camera delivers its 16-bit TIFF), decoded
// without losing the low bytes: RGBX64 or Grayscale16. Anything else goes to the 8-bit strip reader.
class Tiff16Reader {
public:
    Tiff16Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    // False: not this form, the 8-bit reader may try. A null image with true: this form, but broken.
    bool Read(QImage& image) {
        if (m_size < 8)
            return false;
        m_bigEndian = m_data[0] == 'M';
        uint64_t ifd = U32(4);
        uint64_t count = 0;
        if (!Within(ifd, 2))
            return false;
        count = U16(ifd);
        if (!Within(ifd + 2, count * 12))
            return false;
        for (uint64_t i = 0; i < count; ++i)
            ReadEntry(ifd + 2 + i * 12);
        if (m_bits != 16)
            return false;
        image = QImage();
        if (m_compression != 1 || m_planar != 1 || m_bitsMismatch || m_width == 0 || m_height == 0 ||
            !((m_photometric == 2 && m_samples == 3) || (m_photometric == 1 && m_samples == 1)) ||
            m_offsets.empty() || m_offsets.size() != m_counts.size())
            return true;
        // Sizes a QImage can hold, so no product below overflows.
        if (m_width > 65535 || m_height > 65535)
            return true;
        const uint64_t rowBytes = m_width * m_samples * 2;
        const uint64_t rowsPerStrip =
            m_rowsPerStrip == 0 || m_rowsPerStrip > m_height ? m_height : m_rowsPerStrip;
        const uint64_t stripsNeeded = (m_height + rowsPerStrip - 1) / rowsPerStrip;
        // Strips may overlap or all name the same bytes, so each strip lying inside the file does
        // not bound the image: uncompressed rows can claim no more than the file holds.
        if (m_offsets.size() < stripsNeeded || m_height * rowBytes > m_size)
            return true;
        // Every strip is checked before the image is made: a claimed size asks for gigabytes.
        for (uint64_t strip = 0; strip < stripsNeeded; ++strip) {
            const uint64_t rows = std::min(rowsPerStrip, m_height - strip * rowsPerStrip);
            if (m_counts[strip] < rows * rowBytes || !Within(m_offsets[strip], rows * rowBytes))
                return true;
        }
        QImage out(static_cast<int>(m_width), static_cast<int>(m_height),
                   m_samples == 3 ? QImage::Format_RGBX64 : QImage::Format_Grayscale16);
        if (out.isNull())
            return true;
        for (uint64_t strip = 0; strip < stripsNeeded; ++strip) {
            const uint64_t firstRow = strip * rowsPerStrip;
            const uint64_t rows = std::min(rowsPerStrip, m_height - firstRow);
            for (uint64_t r = 0; r < rows; ++r) {
                const uint8_t* in = m_data + m_offsets[strip] + r * rowBytes;
                auto* line = reinterpret_cast<uint16_t*>(out.scanLine(static_cast<int>(firstRow + r)));
                for (uint64_t x = 0; x < m_width; ++x) {
                    if (m_samples == 3) {
                        line[x * 4 + 0] = Sample(in + x * 6);
                        line[x * 4 + 1] = Sample(in + x * 6 + 2);
                        line[x * 4 + 2] = Sample(in + x * 6 + 4);
                        line[x * 4 + 3] = 0xFFFF;
                    } else {
                        line[x] = Sample(in + x * 2);
                    }
                }
            }
        }
        image = out;
        return true;
    }

private:
    bool Within(uint64_t offset, uint64_t length) const {
        return offset <= m_size && length <= m_size - offset;
    }
    uint16_t Sample(const uint8_t* p) const {
        return m_bigEndian ? static_cast<uint16_t>(p[0] << 8 | p[1])
                           : static_cast<uint16_t>(p[1] << 8 | p[0]);
    }
    uint32_t U16(uint64_t at) const { return Sample(m_data + at); }
    uint32_t U32(uint64_t at) const {
        const uint8_t* p = m_data + at;
        return m_bigEndian ? (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3])
                           : (uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
    }

    // The values of a SHORT or LONG entry; empty when the entry is of another type or out of bounds.
    std::vector<uint64_t> Values(uint64_t entry) const {
        const uint32_t type = U16(entry + 2);
        const uint64_t count = U32(entry + 4);
        const uint64_t unit = type == 3 ? 2 : type == 4 ? 4 : 0;
        if (unit == 0 || count == 0 || count > m_size)
            return {};
        uint64_t at = entry + 8;
        if (count * unit > 4) {
            at = U32(entry + 8);
            if (!Within(at, count * unit))
                return {};
        }
        std::vector<uint64_t> values(count);
        for (uint64_t i = 0; i < count; ++i)
            values[i] = unit == 2 ? U16(at + i * 2) : U32(at + i * 4);
        return values;
    }

    // Only the tags used here are read, each from its first entry as the container library does: a
    // directory repeating a long table would otherwise be read again for every entry.
    void ReadEntry(uint64_t entry) {
        static constexpr uint32_t kUsed[] = {0x0100, 0x0101, 0x0102, 0x0103, 0x0106,
                                             0x0111, 0x0115, 0x0116, 0x0117, 0x011C};
        const uint32_t tag = U16(entry);
        const auto used = std::find(std::begin(kUsed), std::end(kUsed), tag);
        if (used == std::end(kUsed) || m_read.test(static_cast<size_t>(used - std::begin(kUsed))))
            return;
        m_read.set(static_cast<size_t>(used - std::begin(kUsed)));
        const std::vector<uint64_t> values = Values(entry);
        const uint64_t first = values.empty() ? 0 : values.front();
        switch (tag) {
        case 0x0100:
            m_width = first;
            break;
        case 0x0101:
            m_height = first;
            break;
        case 0x0102:
            m_bits = first;
            for (uint64_t bits : values)
                m_bitsMismatch |= bits != first;
            break;
        case 0x0103:
            m_compression = first;
            break;
        case 0x0106:
            m_photometric = first;
            break;
        case 0x0111:
            m_offsets = values;
            break;
        case 0x0115:
            m_samples = first;
            break;
        case 0x0116:
            m_rowsPerStrip = first;
            break;
        case 0x0117:
            m_counts = values;
            break;
        case 0x011C:
            m_planar = first;
            break;
        default:
            break;
        }
    }

    const uint8_t* m_data;
    size_t m_size;
    bool m_bigEndian = false;
    uint64_t m_width = 0, m_height = 0, m_bits = 0, m_compression = 1, m_photometric = 0, m_samples = 1;
    uint64_t m_rowsPerStrip = 0, m_planar = 1;
    bool m_bitsMismatch = false;
    std::vector<uint64_t> m_offsets, m_counts;
    std::bitset<10> m_read;
};

QImage DecodeTiff(const uint8_t* data, size_t size, const Options& options, QSize& stored) {
    QImage deep;
    if (!Tiff16Reader(data, size).Read(deep))
        return DecodeTiffStrips(data, size, options, stored);
    stored = deep.size();
    if (!deep.isNull() && options.bounds.isValid()) {
        const QSize fitted = FitWithin(deep.size(), options.bounds);
        if (fitted != deep.size())
            deep = deep.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return deep;
}

std::atomic<DecodeWatch> g_decodeWatch{nullptr};

} // namespace

void SetDecodeWatch(DecodeWatch watch) {
    g_decodeWatch.store(watch);
}

void SetBudgetWatch(BudgetWatch watch) {
    g_budgetWatch.store(watch);
}

void SetProgressWatch(ProgressWatch watch) {
    g_progressWatch.store(watch);
}

void SetPeerWatch(PeerWatch watch) {
    g_peerWatch.store(watch);
}

void SetJpegBounds(const JpegBounds& bounds) {
    g_memoryBound.store(bounds.memory);
    g_workBound.store(bounds.work);
    g_cpuBoundMs.store(bounds.cpu.count());
}

QSize FitWithin(const QSize& size, const QSize& bounds) {
    if (size.isEmpty() || bounds.isEmpty())
        return size;
    if (size.width() <= bounds.width() && size.height() <= bounds.height())
        return size;
    return size.scaled(bounds, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

std::chrono::milliseconds JpegCpuLimit(uint64_t bytes) {
    return kJpegCpuFloor +
           std::chrono::milliseconds(std::min<uint64_t>(bytes / kJpegCpuBytesPerMillisecond, INT32_MAX));
}

void ForgetRefusals() {
    Refusals().Forget();
}

QImage Decode(const uint8_t* data, size_t size, const Options& options, QSize* storedSize) {
    if (storedSize != nullptr)
        *storedSize = QSize();
    // A JPEG refused before, or by a decode of the same bytes awaited: given up at once, as no decode.
    const FlightOfDecode flight(data, size, options.stop);
    if (flight.refused())
        return {};
    if (const DecodeWatch watch = g_decodeWatch.load())
        watch(data, size);
    QSize stored;
    QImage image;
    if (data != nullptr && size != 0) {
        switch (KindOf(data, size)) {
        case Kind::Jpeg:
            image = DecodeJpeg(data, size, options, flight.flight(), stored);
            break;
        case Kind::Tiff:
            image = DecodeTiff(data, size, options, stored);
            break;
        case Kind::Heif:
            image = DecodeHeif(data, size, options, stored);
            break;
        case Kind::Unknown:
            break;
        }
    }
    if (storedSize != nullptr)
        *storedSize = image.isNull() ? QSize() : stored;
    return image;
}

} // namespace ImageDecoder
