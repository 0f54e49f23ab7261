// The capability queries with the shipped capability file: the common frame of every query, and the
// narrowing of each family by the current settings and the scopes of the sent image.
#include "RCNVScopeTestSupport.h"

#include <functional>

namespace capabilityqueries_test {

using namespace rcnvtest;
using V = CapabilityClass::ValueList;
using Capability = CapabilityClass::Capability;

namespace {

using ListQuery = RCNVResultCode (CapabilityClass::*)(const std::string&, long*, long*);

// What one query gave back: its result code and the values it wrote. The code starts at -1, and
// the list stays empty when a query reports a negative count.
struct Answer {
    RCNVResultCode result = -1;
    V values;
};

// Asks as the setting access functions do: the count first, then the values into an array of that
// size. Both answers must agree, and nothing may be written past the count.
Answer Ask(CapabilityClass& caps, ListQuery query, const std::string& code) {
    // Starts at -1, a count that no list can have, so a query that leaves the count unwritten
    // shows up as a negative one.
    long count = -1;
    Answer answer;
    answer.result = (caps.*query)(code, &count, nullptr);
    constexpr long kGuard = 0x5A5A;
    // Four extra cells behind the reported count catch an overrun. With a count of 3 the array has
    // 7 cells, and cells 3 to 6 must still hold the guard afterwards. The max keeps a negative
    // count from turning into a huge unsigned size.
    std::vector<long> values(static_cast<std::size_t>(std::max(count, 0L)) + 4, kGuard);
    long again = -1;
    EXPECT_EQ((caps.*query)(code, &again, values.data()), answer.result);
    EXPECT_EQ(again, count) << "a null list gives the same count";
    // A negative count would put the end of the copied range before the start of the array, so the
    // answer goes back with an empty list.
    if (again < 0)
        return answer;
    answer.values.assign(values.begin(), values.begin() + again);
    for (std::size_t i = static_cast<std::size_t>(again); i < values.size(); ++i)
        EXPECT_EQ(values[i], kGuard) << "written past the count";
    return answer;
}

// One list query: how to call it, what it reads, and what the older model lacks.
struct ListRow {
    const char* name;
    ListQuery query;
    // A pointer to a member, not to a list, so the same row can be applied to the entry of
    // whichever camera a test looks up, as in px10.*row.list.
    V Capability::*list;
    // PutLong writes through this offset, so the field it names has to be a long.
    std::size_t currentField; // offset of the value a non-editable image answers
    // Decides what the PX5_0100 run expects: RCNV_OK when true, RCNV_ERR_UNAVAILABLE and a
    // "Function invalid" line when false.
    bool olderModelOffers;
    // What a record and the scopes need for the query to offer its values at all.
    std::function<void(RCNV_RAWSettings&, Scopes&)> enable;
};

// Shortens the offsets in the table below and is undefined right after it, so the short name does
// not reach later code.
#define FIELD(name) offsetof(RCNV_RAWSettings, name)
// For the queries that offer their whole list on the default record and scopes.
const auto kAsIs = [](RCNV_RAWSettings&, Scopes&) {};

// Builds the table that the common tests loop over. GetWBColorTemp, GetWBShiftRB,
// GetMonochromaticColor and GetPreviewImageSize take other parameters and have tests of their own.
// GetCustomSetting fits the signature but answers without an image, so it is asked separately as
// well.
std::vector<ListRow> ListRows() {
    // The GetWBMode row sets lWBShootCond to 2 because a non-editable image with 1 answers 0x9001
    // instead of its lWhiteBalance. The GetHDR row opens the scope to 4, as a lower scope shortens
    // the list: 2 leaves only 1 and 2.
    return {
        {"GetWBMode", &CapabilityClass::GetWBMode, &Capability::vWhiteBalance, FIELD(lWhiteBalance), true,
         [](RCNV_RAWSettings& r, Scopes&) { r.lWBShootCond = 2; }},
        {"GetExposureBias", &CapabilityClass::GetExposureBias, &Capability::vExposureBias,
         FIELD(lExposureBias), true, kAsIs},
        {"GetDynamicRange", &CapabilityClass::GetDynamicRange, &Capability::vDynamicRange,
         FIELD(lDynamicRange), true, kAsIs},
        {"GetToneStyle", &CapabilityClass::GetToneStyle, &Capability::vToneStyle, FIELD(lToneStyle), true,
         kAsIs},
        {"GetFileType", &CapabilityClass::GetFileType, &Capability::vFileType, FIELD(lFileType), true, kAsIs},
        {"GetImageSize", &CapabilityClass::GetImageSize, &Capability::vImageSize, FIELD(lImageSize), true,
         kAsIs},
        {"GetImageQuality", &CapabilityClass::GetImageQuality, &Capability::vImageQuality,
         FIELD(lImageQuality), true, kAsIs},
        {"GetColorSpace", &CapabilityClass::GetColorSpace, &Capability::vColorSpace, FIELD(lColorSpace), true,
         kAsIs},
        {"GetWideDRange", &CapabilityClass::GetWideDRange, &Capability::vWideDRange, FIELD(lWideDynamicRange),
         false, kAsIs},
        {"GetGrainEffect", &CapabilityClass::GetGrainEffect, &Capability::vGrainEffect, FIELD(lGrainEffect),
         true, kAsIs},
        {"GetGrainEffectSize", &CapabilityClass::GetGrainEffectSize, &Capability::vGrainEffectSize,
         FIELD(lGrainEffectSize), false, [](RCNV_RAWSettings& r, Scopes&) { r.lGrainEffect = 2; }},
        {"GetLustreEffect", &CapabilityClass::GetLustreEffect, &Capability::vLustreEffect,
         FIELD(lColorLustreEffect), false, kAsIs},
        {"GetColorLustreBlue", &CapabilityClass::GetColorLustreBlue, &Capability::vColorLustreBlue,
         FIELD(lColorLustreBlue), false, kAsIs},
        {"GetSmoothSkinEffect", &CapabilityClass::GetSmoothSkinEffect, &Capability::vSmoothSkinEffect,
         FIELD(lSmoothSkinEffect), false, kAsIs},
        {"GetHighlightTone", &CapabilityClass::GetHighlightTone, &Capability::vHighlightTone,
         FIELD(lHighLightTone), true, kAsIs},
        {"GetShadowTone", &CapabilityClass::GetShadowTone, &Capability::vShadowTone, FIELD(lShadowTone), true,
         kAsIs},
        {"GetColor", &CapabilityClass::GetColor, &Capability::vColor, FIELD(lColorMode), true, kAsIs},
        {"GetSharpness", &CapabilityClass::GetSharpness, &Capability::vSharpness, FIELD(lSharpness), true,
         kAsIs},
        {"GetNoiseReduction", &CapabilityClass::GetNoiseReduction, &Capability::vNoiseReduction,
         FIELD(lNoiseReduction), true, kAsIs},
        {"GetClarity", &CapabilityClass::GetClarity, &Capability::vClarity, FIELD(lClarity), false, kAsIs},
        {"GetOpticAcuity", &CapabilityClass::GetOpticAcuity, &Capability::vOpticAcuity, FIELD(lOAQMode), true,
         kAsIs},
        {"GetBlackImageTone", &CapabilityClass::GetBlackImageTone, &Capability::vBlackImageTone,
         FIELD(lBlackImageTone), true, [](RCNV_RAWSettings& r, Scopes&) { r.lToneStyle = 6; }},
        {"GetHDR", &CapabilityClass::GetHDR, &Capability::vHDR, FIELD(lHDR), false,
         [](RCNV_RAWSettings&, Scopes& s) { s.hdr = 4; }},
        {"GetDigitalTeleConv", &CapabilityClass::GetDigitalTeleConv, &Capability::vDigitalTeleConv,
         FIELD(lDigitalTeleConv), false, kAsIs},
        {"GetPortraitEnhancer", &CapabilityClass::GetPortraitEnhancer, &Capability::vPortraitEnhancer,
         FIELD(lPortraitEnhancer), false, kAsIs},
    };
}
#undef FIELD

// Writes one long field of the record by its offset, so that a loop over the rows can set a
// different field each time.
void PutLong(RCNV_RAWSettings& record, std::size_t offset, long value) {
    // Copying bytes avoids writing through a cast long pointer. Exactly sizeof(long) bytes change,
    // so the neighbouring fields keep their values.
    std::memcpy(reinterpret_cast<char*>(&record) + offset, &value, sizeof value);
}

// Adds two steps to the base fixture: Sent puts a record and its scopes in place, and Ask then
// queries the capabilities against them. Tests call Sent again whenever they need another state.
class Queries : public CoreWithCapabilities {
protected:
    // Makes the record the current one and sets the first slot's scopes.
    void Sent(const RCNV_RAWSettings& record, const Scopes& scopes = {}) {
        // A failed ASSERT leaves only this helper: the scopes are then not set, but the calling
        // test goes on.
        ASSERT_EQ(store->SetRAWSettings(record), RCNV_OK);
        SetScopes(*core, scopes, 1);
    }
    // A sent record changed by the edit, with the scopes changed by the same edit.
    void Sent(const std::function<void(RCNV_RAWSettings&, Scopes&)>& edit) {
        // Each edit starts from a new record and default scopes, so nothing set by an earlier
        // round of a loop carries over into the next.
        RCNV_RAWSettings record = SentRecord();
        Scopes scopes;
        edit(record, scopes);
        Sent(record, scopes);
    }
    Answer Ask(ListQuery query, const std::string& code = "PX10_0100") {
        // The qualified name is needed: inside the class the plain name Ask finds only this
        // member, which hides the free function.
        return capabilityqueries_test::Ask(*caps, query, code);
    }
};

} // namespace

// An image is sent first, so the error can only come from the unknown camera code and not from the
// absence of an image.
TEST_F(Queries, ACameraWithoutAnEntry) {
    Sent(SentRecord());
    for (const ListRow& row : ListRows()) {
        SCOPED_TRACE(row.name);
        // Ask also compares the count-only call with the filling call, so both forms must give the
        // same error code and count here.
        const Answer answer = Ask(row.query, "NOCAM_0100");
        EXPECT_EQ(answer.result, RCNV_ERR_CAPABILITY_NOT_EXIST);
        EXPECT_TRUE(answer.values.empty());
        EXPECT_TRUE(
            Logged(std::string(row.name) + "-->,Capability is not exist, tetherRAWConditonCode=NOCAM_0100"));
    }
}

// Whether the camera has the setting is decided before whether an image was sent: an unsupported
// setting gives RCNV_ERR_UNAVAILABLE in both rounds, while a supported one gives RCNV_OK with an
// empty list before the send.
TEST_F(Queries, ASettingTheCameraDoesNotOfferEvenBeforeAnImageIsSent) {
    // The round without an image has to come first, since both rounds share one fixture and
    // nothing in the loop takes a sent record back.
    for (bool sent : {false, true}) {
        if (sent)
            Sent(SentRecord("PX5_0100"));
        for (const ListRow& row : ListRows()) {
            SCOPED_TRACE(std::string(row.name) + (sent ? " after a send" : " before a send"));
            const Answer answer = Ask(row.query, "PX5_0100");
            if (row.olderModelOffers) {
                // Only the code is checked after the send. The rows' enable edits are not applied
                // here, and a rejected setting also answers RCNV_OK, with an empty list.
                EXPECT_EQ(answer.result, RCNV_OK);
            } else {
                EXPECT_EQ(answer.result, RCNV_ERR_UNAVAILABLE);
                EXPECT_TRUE(Logged(std::string(row.name) + "-->,Function invalid"));
            }
            if (!sent) {
                EXPECT_TRUE(answer.values.empty());
            }
        }
    }
}

// A missing image is not an error for the caller: the code is RCNV_OK and the list is empty, so
// only the log line tells this case from a setting with nothing to offer.
TEST_F(Queries, BeforeAnImageIsSentNothingIsOffered) {
    for (const ListRow& row : ListRows()) {
        SCOPED_TRACE(row.name);
        const Answer answer = Ask(row.query);
        EXPECT_EQ(answer.result, RCNV_OK);
        EXPECT_TRUE(answer.values.empty());
        EXPECT_TRUE(Logged(std::string(row.name) +
                           "-->,Source file name is not set, tetherRAWConditonCode=PX10_0100"));
    }
    // The custom settings need no image.
    const Answer custom = Ask(&CapabilityClass::GetCustomSetting);
    // The same fixture state in which every row above came back empty, so the full list here shows
    // that this query skips the image check.
    EXPECT_EQ(custom.result, RCNV_OK);
    EXPECT_EQ(custom.values, Camera("PX10_0100").vCustomSetting);
}

TEST_F(Queries, AnEditableImageIsOfferedTheWholeListWhereNothingNarrows) {
    const Capability px10 = Camera("PX10_0100");
    for (const ListRow& row : ListRows()) {
        SCOPED_TRACE(row.name);
        // row.enable has the same type as the edit that Sent takes, so it serves directly as the
        // change to the fresh record.
        Sent(row.enable);
        const Answer answer = Ask(row.query);
        EXPECT_EQ(answer.result, RCNV_OK);
        // Vectors compare element by element, so the order of the entry's list counts as well as
        // its contents.
        EXPECT_EQ(answer.values, px10.*row.list);
    }
}

TEST_F(Queries, ANonEditableImageIsOfferedItsCurrentValueOnly) {
    for (const ListRow& row : ListRows()) {
        SCOPED_TRACE(row.name);
        Sent([&](RCNV_RAWSettings& r, Scopes& s) {
            // The enabling edit stays in place, so the query gets past its rejection rules and
            // reaches the current value.
            row.enable(r, s);
            // In lEditable the value 1 means not editable, the opposite of what the name suggests.
            r.lEditable = 1;
            // Written last, so the enabling edit cannot overwrite it. The value comes back as it
            // stands, without a look at the camera's list: GetClarity answers 4321 although its
            // list only runs from 50 to -50.
            PutLong(r, row.currentField, 4321);
        });
        const Answer answer = Ask(row.query);
        EXPECT_EQ(answer.result, RCNV_OK);
        EXPECT_EQ(answer.values, V{4321});
    }
    // The custom settings do not depend on the image.
    EXPECT_EQ(Ask(&CapabilityClass::GetCustomSetting).values, Camera("PX10_0100").vCustomSetting);
}

// lWBShootCond picks the source of the answer for a non-editable image: with 1 the query gives
// 0x9001 and ignores lWhiteBalance, with 2 it gives lWhiteBalance, here 4. Both halves use the
// same lWhiteBalance, so the difference comes from the condition alone.
TEST_F(Queries, TheWhiteBalanceModeOfANonEditableImageShotWithItsOwn) {
    Sent([](RCNV_RAWSettings& r, Scopes&) {
        r.lEditable = 1;
        r.lWBShootCond = 1;
        r.lWhiteBalance = 4;
    });
    EXPECT_EQ(Ask(&CapabilityClass::GetWBMode).values, V{0x9001});
    Sent([](RCNV_RAWSettings& r, Scopes&) {
        r.lEditable = 1;
        r.lWBShootCond = 2;
        r.lWhiteBalance = 4;
    });
    EXPECT_EQ(Ask(&CapabilityClass::GetWBMode).values, V{4});
    // An editable image is offered the list, which ends with the white balance it was shot with.
    Sent(SentRecord());
    EXPECT_EQ(Ask(&CapabilityClass::GetWBMode).values.back(), 0x9001);
}

namespace {

// A narrowing or rejection: the record and scopes, the query, and what it offers (nothing for a
// rejection, which also writes its line).
struct NarrowCase {
    const char* name;
    // Receives a fresh record and default scopes, so a case lists only what differs from them.
    std::function<void(RCNV_RAWSettings&, Scopes&)> edit;
    ListQuery query;
    // Compared in order, and ignored when `whole` is set.
    V expected;
    // Null means that no log line is looked for. The members are filled in order, so a case that
    // sets `whole` has to spell out this nullptr first.
    const char* rejectedLine = nullptr;
    // Instead of `expected`: the entry's whole list.
    V Capability::*whole = nullptr;
};

// The 21 sizes of PX10_0100 fall into three groups of seven: the large ones 14, 7, 8, 9, 15, 16,
// 17, then these, then 10, 1, 2, 3, 11, 12, 13. The crop mode and tele-converter cases below keep
// or drop whole groups.
const V kMediumSizes{18, 4, 5, 6, 19, 20, 21}; // the entry's order

// The edits touch two different sources. The record holds the current settings, such as lHDR, and
// the scopes hold what the shot allows, such as hdr. The tone and clarity cases reject on lHDR,
// while the dynamic range, file type and wide dynamic range cases depend on the hdr scope, so the
// two must not be swapped when adding a case.
std::vector<NarrowCase> NarrowCases() {
    using R = RCNV_RAWSettings;
    using S = Scopes;
    // Some scopes are upper bounds that keep the entry's order: dynamicRange 200 leaves 100 and
    // 200, and 50 leaves nothing without being a rejection. The opticAcuity and digitalTeleConv
    // scopes of 2 instead leave only the value 2. The crop mode works as a set of bits: 3 contains
    // 1 and gives size 7, and 6 contains 4 and so rejects the shadow tone.
    return {
        {"dynamic range up to its scope",
         [](R&, S& s) { s.dynamicRange = 200; },
         &CapabilityClass::GetDynamicRange,
         {100, 200}},
        {"dynamic range below every value",
         [](R&, S& s) { s.dynamicRange = 50; },
         &CapabilityClass::GetDynamicRange,
         {}},
        {"dynamic range with a wide dynamic range",
         [](R& r, S&) { r.lWideDynamicRange = 1; },
         &CapabilityClass::GetDynamicRange,
         {},
         "GetDynamicRange-->,DynamicRange is rejected"},
        {"dynamic range of an HDR shot",
         [](R&, S& s) { s.hdr = 1; },
         &CapabilityClass::GetDynamicRange,
         {},
         "GetDynamicRange-->,DynamicRange is rejected, tetherRAWConditonCode=PX10_0100"},
        {"file type of an HDR shot has no HEIF",
         [](R&, S& s) { s.hdr = 2; },
         &CapabilityClass::GetFileType,
         {7, 9, 11}},
        {"file type of an instant-print size",
         [](R& r, S&) { r.lImageSize = 29; },
         &CapabilityClass::GetFileType,
         {7}},
        {"file type of an instant-print size of an HDR shot",
         [](R& r, S& s) {
             // Both limits apply at once. The HDR scope alone leaves 7, 9 and 11, and the
             // instant-print size reduces that to 7.
             r.lImageSize = 28;
             s.hdr = 3;
         },
         &CapabilityClass::GetFileType,
         {7}},
        {"colour space of HEIF output",
         [](R& r, S&) { r.lFileType = 18; },
         &CapabilityClass::GetColorSpace,
         {1}},
        {"colour space of TIFF output",
         [](R& r, S&) { r.lFileType = 11; },
         &CapabilityClass::GetColorSpace,
         {1, 2}},
        {"image size of TIFF output",
         [](R& r, S&) { r.lFileType = 9; },
         &CapabilityClass::GetImageSize,
         {},
         "GetImageSize-->,ImageSize is rejected"},
        {"image size of 16-bit TIFF output",
         [](R& r, S&) { r.lFileType = 11; },
         &CapabilityClass::GetImageSize,
         {},
         "GetImageSize-->,ImageSize is rejected"},
        {"image size fixed by the crop mode",
         [](R&, S& s) { s.cropMode = 1; },
         &CapabilityClass::GetImageSize,
         {7}},
        {"image size fixed by the crop mode of a non-editable image",
         [](R& r, S& s) {
             // The same crop mode gives 7 for an editable image. Here the record's own size, 14,
             // wins over the fixed one.
             s.cropMode = 1;
             r.lEditable = 1;
             r.lImageSize = 14;
         },
         &CapabilityClass::GetImageSize,
         {14}},
        {"medium image sizes of crop mode 2", [](R&, S& s) { s.cropMode = 2; },
         &CapabilityClass::GetImageSize, kMediumSizes},
        {"medium image sizes of crop mode 4", [](R&, S& s) { s.cropMode = 4; },
         &CapabilityClass::GetImageSize, kMediumSizes},
        {"crop mode 1 before 2", [](R&, S& s) { s.cropMode = 3; }, &CapabilityClass::GetImageSize, {7}},
        {"medium sizes of a non-editable cropped image",
         [](R& r, S& s) {
             // Size 8 is not one of the medium sizes, so its return shows that the crop mode does
             // not filter the current value of a non-editable image.
             s.cropMode = 2;
             r.lEditable = 1;
             r.lImageSize = 8;
         },
         &CapabilityClass::GetImageSize,
         {8}},
        {"image sizes of the tele-converter at 1.4",
         [](R& r, S& s) {
             // At 1.4 the seven large sizes drop out and the other fourteen stay in the entry's
             // order.
             s.magnification = 1.4f;
             r.lDigitalTeleConv = 1;
         },
         &CapabilityClass::GetImageSize,
         {18, 4, 5, 6, 19, 20, 21, 10, 1, 2, 3, 11, 12, 13}},
        {"image sizes of the tele-converter at 2.0",
         [](R& r, S& s) {
             // At 2.0 the medium group drops out too, which leaves the last seven sizes.
             s.magnification = 2.0f;
             r.lDigitalTeleConv = 1;
         },
         &CapabilityClass::GetImageSize,
         {10, 1, 2, 3, 11, 12, 13}},
        {"a tele-converter that is off limits no size",
         [](R& r, S& s) {
             // Same magnification as in the case before, but the setting is 2, off, so all 21
             // sizes stay.
             s.magnification = 2.0f;
             r.lDigitalTeleConv = 2;
         },
         &CapabilityClass::GetImageSize,
         {14, 7, 8, 9, 15, 16, 17, 18, 4, 5, 6, 19, 20, 21, 10, 1, 2, 3, 11, 12, 13}},
        {"another magnification limits no size",
         [](R& r, S& s) {
             // The converter is on, yet 1.5 removes nothing although 1.4 does. The magnification
             // therefore picks between particular values and is not a threshold.
             s.magnification = 1.5f;
             r.lDigitalTeleConv = 1;
         },
         &CapabilityClass::GetImageSize,
         {14, 7, 8, 9, 15, 16, 17, 18, 4, 5, 6, 19, 20, 21, 10, 1, 2, 3, 11, 12, 13}},
        {"image quality of TIFF output",
         [](R& r, S&) { r.lFileType = 9; },
         &CapabilityClass::GetImageQuality,
         {},
         "GetImageQuality-->,ImageQuality is rejected"},
        {"a rejected image quality",
         [](R& r, S&) { r.lRejectedImageQuality = 6; },
         &CapabilityClass::GetImageQuality,
         {},
         "GetImageQuality-->,ImageQuality is rejected"},
        {"wide dynamic range up to its scope",
         [](R&, S& s) { s.wideDRange = 1; },
         &CapabilityClass::GetWideDRange,
         {1, 0}},
        {"wide dynamic range of an HDR shot",
         [](R&, S& s) { s.hdr = 4; },
         &CapabilityClass::GetWideDRange,
         {},
         "GetWideDRange-->,WideDynamicRange is rejected"},
        {"grain size without grain",
         [](R& r, S&) { r.lGrainEffect = 1; },
         &CapabilityClass::GetGrainEffectSize,
         {},
         "GetGrainEffectSize-->,GrainEffectSize is rejected"},
        {"grain size with grain",
         [](R& r, S&) { r.lGrainEffect = 3; },
         &CapabilityClass::GetGrainEffectSize,
         {2, 1}},
        {"highlight tone in crop mode 4",
         [](R&, S& s) { s.cropMode = 4; },
         &CapabilityClass::GetHighlightTone,
         {},
         "GetHighlightTone-->,HighlightTone is rejected"},
        {"shadow tone in crop mode 4",
         [](R&, S& s) { s.cropMode = 6; },
         &CapabilityClass::GetShadowTone,
         {},
         "GetShadowTone-->,ShadowTone is rejected"},
        {"shadow tone in crop mode 2",
         [](R&, S& s) { s.cropMode = 2; },
         &CapabilityClass::GetShadowTone,
         {},
         nullptr,
         &Capability::vShadowTone},
        {"highlight tone at HDR 4",
         [](R& r, S&) { r.lHDR = 4; },
         &CapabilityClass::GetHighlightTone,
         {},
         "GetHighlightTone-->,HighlightTone is rejected"},
        {"highlight tone without HDR but with a wide dynamic range",
         [](R& r, S&) { r.lWideDynamicRange = 1; },
         &CapabilityClass::GetHighlightTone,
         {},
         "HighlightTone is rejected"},
        {"highlight tone at HDR 2",
         [](R& r, S&) { r.lHDR = 2; },
         &CapabilityClass::GetHighlightTone,
         {},
         nullptr,
         &Capability::vHighlightTone},
        {"shadow tone at HDR 2 with a wide dynamic range",
         [](R& r, S&) {
             // The wide dynamic range counts only while there is no HDR level. On its own it
             // rejects the tone, as the highlight case above shows, but with lHDR at 2 the whole
             // list is offered. Levels 4 and 5 reject the tone.
             r.lHDR = 2;
             r.lWideDynamicRange = 2;
         },
         &CapabilityClass::GetShadowTone,
         {},
         nullptr,
         &Capability::vShadowTone},
        {"shadow tone at an HDR level out of range",
         [](R& r, S&) { r.lHDR = 5; },
         &CapabilityClass::GetShadowTone,
         {},
         "GetShadowTone-->,ShadowTone is rejected"},
        {"colour of sepia",
         [](R& r, S&) { r.lToneStyle = 10; },
         &CapabilityClass::GetColor,
         {},
         "GetColor-->,Color is rejected"},
        {"colour of monochrome",
         [](R& r, S&) { r.lToneStyle = 15; },
         &CapabilityClass::GetColor,
         {},
         "GetColor-->,Color is rejected"},
        {"a rejected colour",
         [](R& r, S&) { r.lRejectedColor = 20; },
         &CapabilityClass::GetColor,
         {},
         "GetColor-->,Color is rejected"},
        {"colour of a colour style",
         [](R& r, S&) { r.lToneStyle = 11; },
         &CapabilityClass::GetColor,
         {40, 30, 20, 10, 0, -10, -20, -30, -40}},
        {"clarity at HDR 4",
         [](R& r, S&) { r.lHDR = 4; },
         &CapabilityClass::GetClarity,
         {},
         "GetClarity-->,Clarity is rejected"},
        {"clarity of HEIF output",
         [](R& r, S&) { r.lFileType = 18; },
         &CapabilityClass::GetClarity,
         {},
         "GetClarity-->,Clarity is rejected"},
        {"clarity at HDR 3",
         [](R& r, S&) { r.lHDR = 3; },
         &CapabilityClass::GetClarity,
         {50, 40, 30, 20, 10, 0, -10, -20, -30, -40, -50}},
        {"OpticAcuity that the shot does not allow",
         [](R&, S& s) { s.opticAcuity = 2; },
         &CapabilityClass::GetOpticAcuity,
         {2}},
        {"OpticAcuity after the settings were cleared",
         [](R&, S& s) { s.opticAcuity = kUnrestricted; },
         &CapabilityClass::GetOpticAcuity,
         {2}},
        {"monochrome tone of sepia",
         [](R& r, S&) { r.lToneStyle = 10; },
         &CapabilityClass::GetBlackImageTone,
         {},
         "GetBlackImageTone-->,BlackImageTone is rejected"},
        {"monochrome tone of a colour style",
         [](R& r, S&) { r.lToneStyle = 1; },
         &CapabilityClass::GetBlackImageTone,
         {},
         "BlackImageTone is rejected"},
        {"monochrome tone of a monochrome style",
         [](R& r, S&) { r.lToneStyle = 12; },
         &CapabilityClass::GetBlackImageTone,
         {90, 80, 70, 60, 50, 40, 30, 20, 10, 0, -10, -20, -30, -40, -50, -60, -70, -80, -90}},
        {"a rejected monochrome tone",
         [](R& r, S&) {
             // Style 12 alone offers the 19 values from 90 to -90, as the case above shows, so the
             // empty answer comes from the rejected value below.
             r.lToneStyle = 12;
             r.lRejectedBlackImageTone = 30;
         },
         &CapabilityClass::GetBlackImageTone,
         {},
         "BlackImageTone is rejected"},
        {"HDR up to its scope", [](R&, S& s) { s.hdr = 2; }, &CapabilityClass::GetHDR, {1, 2}},
        {"HDR of a shot without HDR",
         [](R&, S&) {},
         &CapabilityClass::GetHDR,
         {},
         "GetHDR-->,HDR is rejected"},
        {"the tele-converter that the shot does not allow",
         [](R&, S& s) { s.digitalTeleConv = 2; },
         &CapabilityClass::GetDigitalTeleConv,
         {2}},
    };
}

} // namespace

TEST_F(Queries, EachFamilyIsNarrowedByTheSettingsAndTheScopes) {
    for (const NarrowCase& c : NarrowCases()) {
        SCOPED_TRACE(c.name);
        // Replaces the record and the scopes of the previous case, so the cases do not depend on
        // their order.
        Sent(c.edit);
        const Answer answer = Ask(c.query);
        // Holds for rejections too: a rejected setting is reported by an empty list and a log
        // line, not by an error code.
        EXPECT_EQ(answer.result, RCNV_OK);
        EXPECT_EQ(answer.values, c.whole != nullptr ? Camera("PX10_0100").*c.whole : c.expected);
        // A list that is empty because its scope is below every value has no line here, which
        // keeps it apart from a rejection.
        if (c.rejectedLine != nullptr) {
            EXPECT_TRUE(Logged(c.rejectedLine)) << c.rejectedLine;
        }
    }
}

// The query answers in one of three forms: a range with step, minimum and maximum and a count of
// 0, a list with those three at 0, or the single current value of a non-editable image with a
// count of 1.
TEST_F(Queries, TheColourTemperatureOfARangeAndOfAListCamera) {
    Sent(SentRecord());
    long step = -1, count = -1, minimum = -1, maximum = -1;
    // The query is not told the size of the array, so it has to be large enough for the longest
    // list asked for here.
    long values[64];
    // The -1 marks the cells as unwritten, so the check on values[0] can tell whether the range
    // answer touched the array.
    std::fill(std::begin(values), std::end(values), -1);
    EXPECT_EQ(caps->GetWBColorTemp("PX10_0100", &step, &count, values, &minimum, &maximum), RCNV_OK);
    EXPECT_EQ(step, 10);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(values[0], -1) << "a range has no values to write";
    EXPECT_EQ(minimum, 2500);
    EXPECT_EQ(maximum, 10000);

    Sent(SentRecord("PX5_0100"));
    EXPECT_EQ(caps->GetWBColorTemp("PX5_0100", &step, &count, values, &minimum, &maximum), RCNV_OK);
    // The variables still hold 10, 2500 and 10000 from the range camera, so the zeros must have
    // been written by this call.
    EXPECT_EQ(step, 0);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 0);
    EXPECT_EQ(V(values, values + count), Camera("PX5_0100").vWBColorTemp);

    Sent([](RCNV_RAWSettings& r, Scopes&) {
        r.lEditable = 1;
        r.lWBColorTemp = 5600;
    });
    // The same camera that answered with a range above now gives one value, and its step and
    // minimum go back to 0.
    EXPECT_EQ(caps->GetWBColorTemp("PX10_0100", &step, &count, values, &minimum, &maximum), RCNV_OK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(values[0], 5600);
    EXPECT_EQ(step, 0);
    EXPECT_EQ(minimum, 0);

    // The call before left 5600 in the first cell, so the marks are needed again to show that the
    // failing call writes no value.
    std::fill(std::begin(values), std::end(values), -1);
    EXPECT_EQ(caps->GetWBColorTemp("NOCAM_0100", &step, &count, values, &minimum, &maximum),
              RCNV_ERR_CAPABILITY_NOT_EXIST);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(values[0], -1) << "nothing is written when the count is 0";
    // The other pointers are valid, so the null step alone causes the refusal.
    EXPECT_EQ(caps->GetWBColorTemp("PX10_0100", nullptr, &count, values, &minimum, &maximum), RCNV_ERR_PARAM);
}

// The four limits are minimum and maximum of R, then minimum and maximum of B. A non-editable
// image gets its own shift as both ends of each pair: R 3 and B -4 give 3, 3, -4, -4.
TEST_F(Queries, TheWhiteBalanceShiftLimits) {
    // Starting at -1 shows that the zeros expected without an image are really written by the
    // query.
    long limits[4] = {-1, -1, -1, -1};
    auto ask = [&](const char* code) {
        return caps->GetWBShiftRB(code, &limits[0], &limits[1], &limits[2], &limits[3]);
    };
    EXPECT_EQ(ask("PX10_0100"), RCNV_OK);
    EXPECT_EQ(V(limits, limits + 4), (V{0, 0, 0, 0})) << "no image sent";
    Sent(SentRecord());
    EXPECT_EQ(ask("PX10_0100"), RCNV_OK);
    EXPECT_EQ(V(limits, limits + 4), (V{-9, 9, -9, 9}));
    Sent([](RCNV_RAWSettings& r, Scopes&) {
        r.lEditable = 1;
        r.lWBShift_R = 3;
        r.lWBShift_B = -4;
    });
    EXPECT_EQ(ask("PX10_0100"), RCNV_OK);
    EXPECT_EQ(V(limits, limits + 4), (V{3, 3, -4, -4}));
    EXPECT_EQ(ask("NOCAM_0100"), RCNV_ERR_CAPABILITY_NOT_EXIST);
    // The failing call clears the 3, 3, -4, -4 of the call before, so the caller is not left with
    // old limits.
    EXPECT_EQ(V(limits, limits + 4), (V{0, 0, 0, 0}));
}

// One call fills two lists, each with its own count. The tone style decides whether the lists are
// offered: style 1 is rejected with two zero counts, style 7 offers both.
TEST_F(Queries, TheMonochromeColourHasTwoLists) {
    const Capability px10 = Camera("PX10_0100");
    long wcCount = -1, rgCount = -1;
    std::vector<long> wc(64, -1), rg(64, -1);
    // With `lists` false both arrays are null and only the counts are asked for, the first half of
    // the usual two-step call.
    auto ask = [&](const char* code, bool lists) {
        return caps->GetMonochromaticColor(code, &wcCount, &rgCount, lists ? wc.data() : nullptr,
                                           lists ? rg.data() : nullptr);
    };
    Sent([](RCNV_RAWSettings& r, Scopes&) { r.lToneStyle = 1; });
    EXPECT_EQ(ask("PX10_0100", true), RCNV_OK);
    EXPECT_EQ(wcCount, 0);
    EXPECT_EQ(rgCount, 0);
    EXPECT_TRUE(
        Logged("GetMonochromaticColor-->,MonochromaticColor is rejected, tetherRAWConditonCode=PX10_0100"));

    Sent([](RCNV_RAWSettings& r, Scopes&) { r.lToneStyle = 7; });
    EXPECT_EQ(ask("PX10_0100", false), RCNV_OK);
    EXPECT_EQ(wcCount, static_cast<long>(px10.vMonochromaticColorWC.size()));
    EXPECT_EQ(ask("PX10_0100", true), RCNV_OK);
    EXPECT_EQ(V(wc.begin(), wc.begin() + wcCount), px10.vMonochromaticColorWC);
    EXPECT_EQ(V(rg.begin(), rg.begin() + rgCount), px10.vMonochromaticColorRG);

    Sent([](RCNV_RAWSettings& r, Scopes&) {
        r.lToneStyle = 7;
        r.lEditable = 1;
        // The current value of the first list comes from lBlackImageTone, not from a field named
        // after the WC list. The second list has its own field, lMonochromaticColor_RG.
        r.lBlackImageTone = 30;
        r.lMonochromaticColor_RG = -20;
    });
    EXPECT_EQ(ask("PX10_0100", true), RCNV_OK);
    EXPECT_EQ(wcCount, 1);
    EXPECT_EQ(rgCount, 1);
    EXPECT_EQ(wc[0], 30);
    EXPECT_EQ(rg[0], -20);

    EXPECT_EQ(ask("PX5_0100", true), RCNV_ERR_UNAVAILABLE);
    // The count was 1 after the call before, so the error path has to reset it.
    EXPECT_EQ(wcCount, 0);
    EXPECT_EQ(caps->GetMonochromaticColor("PX10_0100", nullptr, &rgCount, nullptr, nullptr), RCNV_ERR_PARAM);
}

TEST_F(Queries, ThePreviewImageSize) {
    // A value that none of the expected sizes equals, so an output the query leaves alone can be
    // recognised.
    long size = -7;
    EXPECT_EQ(caps->GetPreviewImageSize("PX10_0100", &size), RCNV_OK);
    EXPECT_EQ(size, -7) << "no image sent: left alone";
    struct {
        long crop;
        long expected;
    } const cases[] = {{0, 14}, {1, 7}, {2, 4}, {4, 4}, {6, 4}, {3, 7}};
    // Without a crop mode the answer is 14, the first entry of the image-size list. Modes 2, 4 and
    // 6 give 4, although the medium group in the list starts with 18, and mode 3 gives 7 because 1
    // is looked at before 2.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.crop);
        Sent([&](RCNV_RAWSettings&, Scopes& s) { s.cropMode = c.crop; });
        // Several cases in a row expect 4, so without this reset an unwritten size could pass with
        // the value of the round before.
        size = -7;
        EXPECT_EQ(caps->GetPreviewImageSize("PX10_0100", &size), RCNV_OK);
        EXPECT_EQ(size, c.expected);
    }
    size = -7;
    EXPECT_EQ(caps->GetPreviewImageSize("NOCAM_0100", &size), RCNV_ERR_CAPABILITY_NOT_EXIST);
    // Unlike the counts of the list queries, which are set to 0 on an error, the size keeps its
    // old value.
    EXPECT_EQ(size, -7);
    EXPECT_EQ(caps->GetPreviewImageSize("PX10_0100", nullptr), RCNV_ERR_PARAM);
}

TEST_F(Queries, AnInternalFailureIsACapabilityError) {
    // Sent while the store still exists, so the failure below is not simply the state before any
    // image.
    Sent(SentRecord());
    // Without the settings store no query can read the current record.
    RAWSettingsClass::DeleteInstance();
    // The failure inside the query comes back as a result code with an empty list and does not
    // leave the call as an exception.
    const Answer answer = Ask(&CapabilityClass::GetToneStyle);
    EXPECT_EQ(answer.result, RCNV_ERR_CAPABILITY);
    EXPECT_TRUE(answer.values.empty());
    EXPECT_TRUE(Logged("GetToneStyle-->,Unknown error"));
    long size = 0;
    EXPECT_EQ(caps->GetPreviewImageSize("PX10_0100", &size), RCNV_ERR_CAPABILITY);
    // The checks above are EXPECTs, which do not end the test on failure, so this line is reached
    // and the store exists again when the test ends.
    RAWSettingsClass::CreateInstance();
}

TEST_F(Queries, ANullCountIsRefused) {
    Sent(SentRecord());
    CapabilityClass& model = *caps;
    for (const ListRow& row : ListRows()) {
        SCOPED_TRACE(row.name);
        // The array is valid, so the null count is the only thing wrong with the call. Its
        // contents are not read, which is why it is not filled.
        long values[64];
        EXPECT_EQ((model.*row.query)("PX10_0100", nullptr, values), RCNV_ERR_PARAM);
    }
    EXPECT_EQ(caps->GetCustomSetting("PX10_0100", nullptr, nullptr), RCNV_ERR_PARAM);
}

namespace {

// The shipped file with the current model's tele-converter of the third kind and an image-size level
// that no row of the level table knows.
class ChangedCapabilities : public Queries {
protected:
    // Works on a copy: the built file is read, three places are changed as text, and the result
    // goes to the resource folder, so the shipped file stays as it is for the other tests.
    void WriteCapabilities() override {
        std::string text = ReadText(folder.built / "ConversionCaps.XML");
        auto replace = [&](const std::string& from, const std::string& to) {
            const std::size_t at = text.find(from);
            // A pattern that is no longer in the shipped file fails here with its text, instead of
            // leaving the file unchanged without notice. Only the first match is replaced.
            ASSERT_NE(at, std::string::npos) << from;
            text.replace(at, from.size(), to);
        };
        replace("<DigitalTeleConv type=\"Std2\">", "<DigitalTeleConv type=\"Std3\">");
        // Keeps the PX5_0100 mapping and adds one for PX1_0100 behind it, which ties the new
        // camera to the group added below.
        replace("<Compatibility Device=\"PX5_0100\">PX5_Series</Compatibility>",
                "<Compatibility Device=\"PX5_0100\">PX5_Series</Compatibility>"
                "<Compatibility Device=\"PX1_0100\">PX1_Series</Compatibility>");
        // The setting is marked as offered, but its level is unknown, so the entry ends up with
        // bImageSize true and an empty vImageSize.
        replace("</PropertyGroups>", "<PropertyGroup Config=\"PX1_Series\"><ImageSize type=\"Unknown\">true"
                                     "</ImageSize></PropertyGroup></PropertyGroups>");
        WriteText(folder.resources.path / "ConversionCaps.XML", text);
    }
};

} // namespace

TEST_F(ChangedCapabilities, TheThirdTeleConverterKindOffersLargeSizes) {
    // Checks that the changed file took effect. Otherwise the size checks below would be about
    // another converter kind.
    ASSERT_EQ(Camera("PX10_0100").lDigitalTeleConvKind, 3);
    Sent([](RCNV_RAWSettings& r, Scopes&) { r.lDigitalTeleConv = 1; });
    // The third kind keeps the large group, whereas the shipped kind drops exactly that group at
    // 1.4 and 2.0. No magnification is set here.
    EXPECT_EQ(Ask(&CapabilityClass::GetImageSize).values, (V{14, 7, 8, 9, 15, 16, 17}));
    Sent([](RCNV_RAWSettings& r, Scopes&) { r.lDigitalTeleConv = 2; });
    EXPECT_EQ(Ask(&CapabilityClass::GetImageSize).values.size(), Camera("PX10_0100").vImageSize.size());
}

TEST_F(ChangedCapabilities, APreviewSizeFromAnEmptyListIsNotAvailable) {
    const Capability px1 = Camera("PX1_0100");
    // These two conditions make the case: the setting counts as offered, yet there is no first
    // entry to take a size from.
    ASSERT_TRUE(px1.bImageSize);
    ASSERT_TRUE(px1.vImageSize.empty());
    Sent(SentRecord("PX1_0100"));
    long size = -7;
    // An empty list is answered like an unsupported setting, and the size stays untouched.
    EXPECT_EQ(caps->GetPreviewImageSize("PX1_0100", &size), RCNV_ERR_UNAVAILABLE);
    EXPECT_EQ(size, -7);
    // The crop modes do not need the list.
    Sent([](RCNV_RAWSettings& r, Scopes& s) {
        // The edit starts from the default record, so the camera code has to be replaced for the
        // record to belong to PX1_0100.
        std::strcpy(r.strTetherRAWConditonCode, "PX1_0100");
        s.cropMode = 2;
    });
    EXPECT_EQ(caps->GetPreviewImageSize("PX1_0100", &size), RCNV_OK);
    // Crop mode 2 gives the fixed size 4, the same as for PX10_0100, even though this camera's
    // list is empty.
    EXPECT_EQ(size, 4);
}

} // namespace capabilityqueries_test
