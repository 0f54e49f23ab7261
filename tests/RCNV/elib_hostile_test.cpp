// Every reader, rewriter and the writer over hostile variants of valid files: every truncation,
// every trusted number set to 0, 1, 0xFFFF and 0xFFFFFFFF, and random byte flips. Each answers an
// error or a valid record; a rewrite changes nothing or only what it reports; nothing reads or
// writes outside its buffer (the sanitizers watch).
#include "elib_test_util.h"

#include <cstring>
#include <memory>

#include "JpegFixture.h"
#include "Mutator.h"

namespace elib_hostile_test {

using namespace elibtest;
using testsupport::Mutant;

namespace {

// strnlen stops at size, so a field with no NUL is not read past its end. It then returns size
// itself and the test fails: 32 bytes of text in a 32-byte field are not terminated.
bool Terminated(const char* text, size_t size) {
    return strnlen(text, size) < size;
}

// What a successful read promises of its record.
void ExpectValidRecord(const _ELIB_RD_STIL_INFO& r, const void* area, const std::string& what) {
    const ELIB_EXIF_FIELDS& e = r.exif;
    const ELIB_MAKER_FIELDS& m = r.maker;
    EXPECT_LE(r.fileKind, ELIB_KIND_HEIF) << what;
    EXPECT_LE(r.exifVersion, 6) << what;
    // 0xFFFF passes beside 0 to 8, while a 9 copied straight out of a mutated file fails.
    EXPECT_TRUE(r.orientation <= 8 || r.orientation == 0xFFFF) << what;
    EXPECT_TRUE(r.orientation1st <= 8 || r.orientation1st == 0xFFFF) << what;
    EXPECT_LE(r.makerQuality, 6) << what;
    // The sizes come from sizeof, so the members listed must be arrays. With a pointer member the
    // check would cover only the size of the pointer.
    for (auto [text, size] : std::initializer_list<std::pair<const char*, size_t>>{
             {e.make, sizeof e.make},
             {e.model, sizeof e.model},
             {e.software, sizeof e.software},
             {e.dateTime, sizeof e.dateTime},
             {e.dateTimeOriginal, sizeof e.dateTimeOriginal},
             {e.subSecTimeOriginal, sizeof e.subSecTimeOriginal},
             {e.lensModel, sizeof e.lensModel},
             {m.mk1447, sizeof m.mk1447},
             {m.mk1448, sizeof m.mk1448},
             {m.mk0010, sizeof m.mk0010}}) {
        EXPECT_TRUE(Terminated(text, size)) << what;
    }
    // Maker arrays are pointers into the caller's work area, not copies, so a record is good only
    // as long as that area is kept.
    const auto* begin = static_cast<const uint8_t*>(area);
    const uint8_t* end = begin + ELIB_WORK_AREA_SIZE;
    for (const ELIB_MAKER_ARRAY* a : {&m.mk4180, &m.mk4181, &m.mk4100[0], &m.mk4200[0], &m.mk4280[2]}) {
        // With a count of 0 the pointer carries no promise and is not looked at. Otherwise the
        // last element must end inside the area too: 2 elements of a 2-byte type need 4 bytes from
        // values on.
        if (a->count != 0) {
            EXPECT_TRUE(a->values >= begin && a->values + a->count * elibGetTypeSize(a->type) <= end) << what;
        }
    }
}

// Results other than ELIB_OK can still come with a filled record. Those named here must keep the
// same promises as a full success; after other results the record is not examined.
bool Usable(int result) {
    return result == ELIB_OK || result == ELIB_RD_THUMB_BEYOND || result == ELIB_RD_IFD_CUT || result == 3;
}

using Reader = int (*)(const unsigned char*, void*, uint64_t, uint64_t, int);

// One Work serves the whole run, with keep off and then on for each mutant, so a read also follows
// reads of other broken files.
void ReadAll(const std::vector<Mutant>& mutants, Reader read) {
    Work w;
    for (const Mutant& m : mutants) {
        for (int keep : {0, 1}) {
            const int r = read(m.bytes.data(), w.Area(), m.bytes.size(), ELIB_WORK_AREA_SIZE, keep);
            EXPECT_LE(r, 255) << m.what;
            if (Usable(r)) {
                ExpectValidRecord(w.Stil(), w.Area(), m.what);
            }
        }
    }
}

using Rotator = int (*)(unsigned char*, ELIB_REWRITE_INFO*, uint64_t, const ELIB_REWRITE_DATA*);

// Reads with keep, rotates a copy, and checks what changed.
void RotateAll(const std::vector<Mutant>& mutants, Reader read, Rotator rotate) {
    Work w;
    // The rewrite data stays the same for the whole run, so a differing outcome comes from the
    // mutant.
    ELIB_REWRITE_DATA d{};
    d.orientation = 8;
    std::strcpy(d.software, "Hostile");
    std::strcpy(d.dateTime, "2024:01:01 00:00:00");
    for (const Mutant& m : mutants) {
        // The rotator writes in place. It gets a copy, and m.bytes stays as the reference for both
        // comparisons below.
        Bytes buf = m.bytes;
        // The result is not looked at, so the rotator also runs after a read that was refused.
        read(buf.data(), w.Area(), buf.size(), ELIB_WORK_AREA_SIZE, 1);
        ELIB_REWRITE_INFO out[8];
        const int r = rotate(buf.data(), out, buf.size(), &d);
        if (r != ELIB_OK) {
            EXPECT_EQ(buf, m.bytes) << m.what << ": a refused rewrite changed the buffer";
            continue;
        }
        // One flag per byte of the buffer. A reported position 100 with length 2 sets flags 100
        // and 101.
        std::vector<bool> reported(buf.size(), false);
        // The list ends at an entry whose position and length are both 0; one of them being 0 does
        // not end it. The closing entry takes a place too, which leaves room for seven changes in
        // out.
        for (const ELIB_REWRITE_INFO* p = out; p->position != 0 || p->length != 0; ++p) {
            // This has to be an ASSERT: it leaves the function before the fill below would write
            // past the end of the flags.
            ASSERT_LE(p->position + p->length, buf.size()) << m.what;
            std::fill(reported.begin() + long(p->position), reported.begin() + long(p->position + p->length),
                      true);
        }
        // The check goes one way only. A reported byte may keep its old value, but a changed byte
        // must lie in a reported range.
        for (size_t i = 0; i < buf.size(); ++i) {
            if (buf[i] != m.bytes[i]) {
                EXPECT_TRUE(reported[i]) << m.what << ": byte " << i << " changed unreported";
            }
        }
    }
}

std::vector<Mutant> AllMutants(const Bytes& bytes, const std::vector<rawgen::Field>& fields, uint64_t seed) {
    std::vector<Mutant> m = testsupport::Mutants(bytes, fields);
    std::vector<Mutant> flips = testsupport::RandomFlips(bytes, 300, 4, seed);
    // The flips are moved, not copied, since each mutant owns a whole file image. The flips vector
    // must not be used after this.
    m.insert(m.end(), std::make_move_iterator(flips.begin()), std::make_move_iterator(flips.end()));
    return m;
}

// A generated file of 32 x 24 samples.
rawgen::OrwFile TinyOrw(bool bigEndianExif = false) {
    // Mutants are whole copies of the file and grow in number with it, so a larger picture makes
    // these tests slower much faster than its size suggests.
    return SmallOrw([bigEndianExif](rawgen::OrwRecipe& s) {
        s.width = 32;
        s.height = 24;
        s.bigEndianExif = bigEndianExif;
    });
}

rawgen::Built PreviewWithFields(bool bigEndian) {
    const rawgen::OrwFile f = TinyOrw(bigEndian);
    rawgen::Built b;
    b.bytes = Slice(f.bytes, f.layout.jpegOffset, f.layout.jpegLength);
    for (rawgen::Field field : f.fields) {
        // The range is half open. With the JPEG at 256 and 1000 bytes long, a field at 256 moves
        // to 0 and one at 1255 to 999, while one at 1256 belongs to what follows and is dropped.
        if (field.pos >= f.layout.jpegOffset && field.pos < f.layout.jpegOffset + f.layout.jpegLength) {
            field.pos -= f.layout.jpegOffset;
            b.fields.push_back(field);
        }
    }
    return b;
}

} // namespace

TEST(ElibHostile, JpegReadersAndRotation) {
    for (bool be : {false, true}) {
        const rawgen::Built jpeg = PreviewWithFields(be);
        const std::vector<Mutant> mutants = AllMutants(jpeg.bytes, jpeg.fields, be ? 2 : 1);
        ReadAll(mutants, elibRdGetInfoStill);
        ReadAll(mutants, SR_elibRdGetInfoStill);
        RotateAll(mutants, elibRdGetInfoStill, elibRotateStill);
    }
}

TEST(ElibHostile, OrwReaderRotationPlaybackAndSensorData) {
    const rawgen::OrwFile f = TinyOrw();
    const std::vector<Mutant> mutants = AllMutants(f.bytes, f.fields, 3);
    ReadAll(mutants, elibRdGetInfoOrw);
    RotateAll(mutants, elibRdGetInfoOrw, elibRotateOrw);
    for (const Mutant& m : mutants) {
        ELIB_RD_ORW_INFO info{};
        if (_elibAnalysOrwHeader(m.bytes.data(), m.bytes.size(), &info) == ELIB_OK) {
            // Equality is allowed because the header reader accepts an offset at the very end of
            // the buffer.
            EXPECT_LE(uint64_t(info.jpegOffset), m.bytes.size()) << m.what;
            // The header reader does not vouch for the playback offset, so it is tested here
            // before a pointer is made from it. A negative value becomes huge in the cast and
            // fails the same comparison.
            const uint64_t at = uint64_t(info.playOffset);
            if (at < m.bytes.size()) {
                ELIB_RD_PLAY_PARA p{};
                elibRdGetPlaybackParameter(m.bytes.data() + at, m.bytes.size() - at, &p);
            }
        }
        const auto sensor = rawgen::ReadSensorData(m.bytes.data(), m.bytes.size());
        if (sensor) {
            // The cast comes before the multiplication, so the product is formed in size_t.
            EXPECT_EQ(sensor->samples.size(), size_t(sensor->width) * sensor->height) << m.what;
        }
    }
}

TEST(ElibHostile, TiffReaderAndRotation) {
    for (bool be : {false, true}) {
        const rawgen::Built tiff = TiffWithJpegBuilt(be);
        const std::vector<Mutant> mutants = AllMutants(tiff.bytes, tiff.fields, be ? 4 : 8);
        ReadAll(mutants, elibRdGetInfoTiff);
        RotateAll(mutants, elibRdGetInfoTiff, elibRotateTiff);
    }
}

TEST(ElibHostile, WriterOverWhatTheAllInformationReaderAccepts) {
    const rawgen::OrwFile f = TinyOrw();
    const rawgen::Built jpeg = PreviewWithFields(false);
    struct Source {
        uint8_t kind;
        std::vector<Mutant> mutants;
    } sources[] = {
        {ELIB_KIND_ORW, testsupport::Mutants(f.bytes, f.fields, 7)},
        {ELIB_KIND_EXIF, AllMutants(jpeg.bytes, jpeg.fields, 5)},
        {ELIB_KIND_TIFF, testsupport::RandomFlips(TiffWithJpeg(false), 300, 3, 6)},
    };
    auto rec = std::make_unique<ELIB_ALL_EXIF_INFO>();
    Work w;
    Bytes out(1 << 18);
    for (const Source& s : sources) {
        for (const Mutant& m : s.mutants) {
            // The same mutant is read once per source kind, and only a record the reader accepted
            // goes on to the writer.
            for (uint8_t sourceKind : {0, 1, 2}) {
                *rec = {};
                // The clearing above also wipes the inputs, so they must be set again before each
                // read.
                rec->fileKind = s.kind;
                rec->sourceKind = sourceKind;
                rec->gpsEnabled = 1;
                if (elibGetAllExifInfo(m.bytes.data(), m.bytes.size(), rec.get(), nullptr, w.Area()) !=
                    ELIB_OK) {
                    continue;
                }
                // The length goes in as the room and comes back as the bytes written. Without this
                // reset, a result of 900 would become the room for the next call.
                uint64_t length = out.size();
                if (elibMakeAllExifInfo(out.data(), &length, rec.get()) == ELIB_OK) {
                    EXPECT_LE(length, out.size()) << m.what;
                }
            }
        }
    }
}

TEST(ElibHostile, GeneratorFaultsAreRefusedOrRead) {
    // Taken as a number of 12-byte IFD entries, 0x40000000 gives 0x300000000 bytes, whose low 32
    // bits are 0. A bounds test done in 32 bits would let it pass.
    const std::vector<std::function<void(rawgen::OrwRecipe&)>> faults = {
        [](rawgen::OrwRecipe& s) { s.faults.exifCount = 0xFFFFFFFF; },
        [](rawgen::OrwRecipe& s) { s.faults.makerCount = 0xFFFFFFFF; },
        [](rawgen::OrwRecipe& s) { s.faults.makerCount = 0x40000000; },
        [](rawgen::OrwRecipe& s) { s.faults.playCount = 0xFFFFFFFF; },
        [](rawgen::OrwRecipe& s) { s.faults.playRecordLength = 0xFFFF; },
        [](rawgen::OrwRecipe& s) { s.faults.sensorOffset = 0xFFFFFFF0; },
        [](rawgen::OrwRecipe& s) {
            s.faults.omitMakerTags = {0x1447, 0x1448, 0x1000};
        },
        [](rawgen::OrwRecipe& s) {
            s.faults.omitPlayTags = {0x111, 0x141};
        },
        [](rawgen::OrwRecipe& s) { s.faults.badMakerSignature = true; },
        [](rawgen::OrwRecipe& s) { s.faults.exifLoop = true; },
        [](rawgen::OrwRecipe& s) {
            s.bigEndianExif = true;
            // At 12 bytes an entry this makes 0xC0000000, which fits an unsigned 32-bit number but
            // is negative in a signed one.
            s.faults.exifCount = 0x10000000;
        },
    };
    for (size_t i = 0; i < faults.size(); ++i) {
        const rawgen::OrwFile f = SmallOrw(faults[i]);
        Work w;
        // Refusing and reading are both right answers here, so the code itself is not checked. The
        // number in a failure message is the place in the list above, counted from 0.
        const int r = ReadOrw(w, f.bytes, 1);
        if (Usable(r)) {
            ExpectValidRecord(w.Stil(), w.Area(), "fault " + std::to_string(i));
        }
        ELIB_RD_PLAY_PARA p{};
        // The position comes from the generator's layout, not from the parsed header, so the block
        // is tried even when the file was refused. The subtraction below needs it to lie inside
        // the file; no recipe in the list truncates one.
        const uint64_t at = f.layout.playOffset;
        elibRdGetPlaybackParameter(f.bytes.data() + at, f.bytes.size() - at, &p);
    }
}

} // namespace elib_hostile_test
