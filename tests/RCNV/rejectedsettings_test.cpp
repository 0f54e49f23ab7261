// The rejected-setting rules: each rule replacing, keeping, putting back and dropping values, for the
// current record with the first slot's scopes and for the apply record with the second slot's; the
// two sequences, putting every kept value back, and the report of a profile's replaced settings.
#include "RCNVScopeTestSupport.h"

#include <functional>
#include <sstream>

namespace rejectedsettings_test {

using namespace rcnvtest;

namespace {

using Record = RCNV_RAWSettings;
using Rule = long (RAWSettingsClass::*)(long);

// The kept-value fields in record order, and the settings they belong to.
#define KEPT(setting, kept)                                                                                  \
    { offsetof(Record, setting), offsetof(Record, kept) }
// Each pair holds the offset of a setting first and of its kept value second, fourteen in all. The
// order matters: the clearing test numbers its values by position, so a new kept field belongs at
// its place in the record.
const std::pair<std::size_t, std::size_t> kKept[] = {
    KEPT(lFileType, lRejectedFileType),
    KEPT(lDynamicRange, lRejectedDynamicRange),
    KEPT(lOAQMode, lRejectedOAQMode),
    KEPT(lWideDynamicRange, lRejectedWideDynamicRange),
    KEPT(lImageSize, lRejectedImageSize),
    KEPT(lImageQuality, lRejectedImageQuality),
    KEPT(lColorMode, lRejectedColor),
    KEPT(lHighLightTone, lRejectedHighlightTone),
    KEPT(lShadowTone, lRejectedShadowTone),
    KEPT(lBlackImageTone, lRejectedBlackImageTone),
    KEPT(lClarity, lRejectedClarity),
    KEPT(lColorSpace, lRejectedColorSpace),
    KEPT(lHDR, lRejectedHDR),
    KEPT(lDigitalTeleConv, lRejectedDigitalTeleConv),
};
#undef KEPT

// Writes through a byte offset so that loops over kKept can reach fields without naming them. The
// offset must be that of a long field inside Record; nothing checks it.
void Put(Record& record, std::size_t offset, long value) {
    std::memcpy(reinterpret_cast<char*>(&record) + offset, &value, sizeof value);
}

// The fields in which two records differ, by name.
std::string Differences(const Record& actual, const Record& expected) {
    // Only fields listed in kRAWSettingsFields are compared, so a member missing from that table
    // could differ unnoticed. An empty result means equal, which lets a test compare with "" and
    // print the differing fields when it fails.
    std::ostringstream text;
    const auto* a = reinterpret_cast<const char*>(&actual);
    const auto* e = reinterpret_cast<const char*>(&expected);
    for (std::size_t i = 0; i < kRAWSettingsFieldCount; ++i) {
        const RAWSettingsField& field = kRAWSettingsFields[i];
        // Texts compare up to their terminator: the store copies nothing behind it.
        const bool same = field.textWidth != 0
                              ? std::strncmp(a + field.offset, e + field.offset, field.textWidth) == 0
                              : std::memcmp(a + field.offset, e + field.offset, sizeof(long)) == 0;
        if (same)
            continue;
        text << field.name;
        if (field.textWidth == 0) {
            // Numbers are shown as got and wanted, in the form "name is 14, expected 7; ".
            // Differing text fields give their name alone.
            long got = 0, want = 0;
            std::memcpy(&got, a + field.offset, sizeof got);
            std::memcpy(&want, e + field.offset, sizeof want);
            text << " is " << got << ", expected " << want;
        }
        text << "; ";
    }
    return text.str();
}

// The scopes of a slot right after the RAW settings were cleared.
Scopes Cleared() {
    // The values are positional and must follow the member order of Scopes.
    return Scopes{kUnrestricted, kUnrestricted, kUnrestricted, kUnrestricted, 0, kUnrestricted, 9.223372e18f};
}

// One row of the rule table. Run sets the scopes and applies before to a fresh SentRecord, then
// calls the rule. The expected record is built with before and then after, so after lists just the
// fields the rule changes, and kNothing there demands an untouched record.
struct RuleCase {
    const char* name;
    Rule rule;
    Scopes scopes;
    std::function<void(Record&)> before;
    std::function<void(Record&)> after; // applied to the record as it was before
};

// Starts from default Scopes and lets the caller change what the case is about, so that the other
// limits stay at their defaults.
Scopes With(std::function<void(Scopes&)> edit) {
    Scopes scopes;
    edit(scopes);
    return scopes;
}

// Capturing by reference works because With calls the function before it returns and stores it
// nowhere. The same goes for the helpers below.
Scopes DynamicRange(long scope) {
    return With([&](Scopes& s) { s.dynamicRange = scope; });
}
Scopes WideDRange(long scope) {
    return With([&](Scopes& s) { s.wideDRange = scope; });
}
// In the cases 1 allows the setting, while both 2 and kUnrestricted turn it off. Being
// unrestricted is therefore not the same as being allowed.
Scopes OpticAcuity(long scope) {
    return With([&](Scopes& s) { s.opticAcuity = scope; });
}
// The mode acts as a set of bits: 1 fixes the size to 7, 2 asks for a medium size, 4 does that and
// also zeroes the tones. Mode 3 combines the first two, in that order.
Scopes Crop(long scope) {
    return With([&](Scopes& s) { s.cropMode = scope; });
}
// The level is an upper bound, and above 0 it is also a demand: a record at level 0 is raised to
// 1, while 0 here forces the record to 0.
Scopes HDR(long level) {
    return With([&](Scopes& s) { s.hdr = level; });
}
// The magnification matters only while the converter stays on. It then selects the size change:
// 1.4 leads to medium sizes, 2.0 to small ones, and 1.0 and 1.5 change nothing.
Scopes TeleConverter(long scope, float magnification) {
    return With([&](Scopes& s) {
        s.digitalTeleConv = scope;
        s.magnification = magnification;
    });
}

// Serves on both sides of a row: as before it leaves the record as sent, as after it expects no
// change.
const auto kNothing = [](Record&) {};

// Returns a fresh table for each call. The rows are independent, because Run rebuilds the record
// and both scope slots for every one of them.
std::vector<RuleCase> RuleCases() {
    const Rule dr = &RAWSettingsClass::SetDynamicRangeRejectedSetting;
    const Rule wdrShot = &RAWSettingsClass::SetWideDynamicRangeRejectedSetting;
    const Rule oaq = &RAWSettingsClass::SetOAQModeRejectedSetting;
    const Rule crop = &RAWSettingsClass::SetCropModeRejectedSetting;
    const Rule hdr = &RAWSettingsClass::SetHDRRejectedSetting;
    const Rule tele = &RAWSettingsClass::SetDigitalTeleConvRejectedSetting;
    const Rule fileType = &RAWSettingsClass::SetFileTypeRejectedSetting;
    const Rule size = &RAWSettingsClass::SetImageSizeRejectedSetting;
    // Not to be confused with wdrShot. That rule limits the wide dynamic range by the shot's
    // scope; this one takes the record's own wide dynamic range and adjusts the tones and the
    // dynamic range to it.
    const Rule wdr = &RAWSettingsClass::SetWideDRangeRejectedSetting;
    const Rule tone = &RAWSettingsClass::SetToneStyleRejectedSetting;
    return {
        // Dynamic range (shooting condition).
        {"a dynamic range above the scope is replaced and kept", dr, DynamicRange(200),
         [](Record& r) { r.lDynamicRange = 400; },
         [](Record& r) {
             // 400 exceeds the scope of 200, so the setting drops to 200 and 400 moves to the kept
             // field, from which it can be put back later.
             r.lDynamicRange = 200;
             r.lRejectedDynamicRange = 400;
         }},
        {"a dynamic range set again above the scope keeps the first kept value", dr, DynamicRange(200),
         [](Record& r) {
             // The setting still drops from 400 to 200, but 800 stays kept. Replacing it with 400
             // would lose the value that was first rejected.
             r.lDynamicRange = 400;
             r.lRejectedDynamicRange = 800;
         },
         [](Record& r) { r.lDynamicRange = 200; }},
        {"a kept dynamic range equal to the scope is let go", dr, DynamicRange(200),
         [](Record& r) {
             // With 200 kept and 200 now in force there is nothing left to put back, so the kept
             // field returns to -1, the mark for no kept value.
             r.lDynamicRange = 400;
             r.lRejectedDynamicRange = 200;
         },
         [](Record& r) {
             r.lDynamicRange = 200;
             r.lRejectedDynamicRange = -1;
         }},
        {"a dynamic range within the scope stays", dr, DynamicRange(200),
         [](Record& r) {
             // Being within the scope does not bring the kept 400 back. In this table that is done
             // by the wide dynamic range rule for development settings.
             r.lDynamicRange = 200;
             r.lRejectedDynamicRange = 400;
         },
         kNothing},
        // Wide dynamic range (shooting condition).
        {"a wide dynamic range above the scope is replaced and kept", wdrShot, WideDRange(1),
         [](Record& r) { r.lWideDynamicRange = 2; },
         [](Record& r) {
             r.lWideDynamicRange = 1;
             r.lRejectedWideDynamicRange = 2;
         }},
        {"a kept wide dynamic range equal to the scope is let go", wdrShot, WideDRange(0),
         [](Record& r) {
             // A kept 0 is a real value and differs from -1. It is let go here because it equals
             // the new setting, not because it is zero.
             r.lWideDynamicRange = 2;
             r.lRejectedWideDynamicRange = 0;
         },
         [](Record& r) {
             r.lWideDynamicRange = 0;
             r.lRejectedWideDynamicRange = -1;
         }},
        // OpticAcuity.
        {"OpticAcuity that the shot does not allow is turned off", oaq, OpticAcuity(2),
         [](Record& r) { r.lOAQMode = 1; },
         [](Record& r) {
             r.lOAQMode = 2;
             r.lRejectedOAQMode = 1;
         }},
        {"OpticAcuity is turned off after the settings were cleared", oaq, OpticAcuity(kUnrestricted),
         [](Record& r) { r.lOAQMode = 1; },
         [](Record& r) {
             // Same outcome as with scope 2: the setting needs a scope of exactly 1 to stay on,
             // and kUnrestricted does not count as that.
             r.lOAQMode = 2;
             r.lRejectedOAQMode = 1;
         }},
        {"OpticAcuity comes back when the shot allows it", oaq, OpticAcuity(1),
         [](Record& r) {
             r.lOAQMode = 2;
             r.lRejectedOAQMode = 1;
         },
         [](Record& r) {
             // The way back is the mirror image: the kept 1 returns to the setting and the kept
             // field is emptied.
             r.lOAQMode = 1;
             r.lRejectedOAQMode = -1;
         }},
        {"OpticAcuity with a kept value is left alone", oaq, OpticAcuity(2),
         [](Record& r) {
             // The scope forbids the setting, yet it stays at 1 because a value is kept already.
             // The dynamic range rule differs here: it lowers its setting whether or not something
             // is kept.
             r.lOAQMode = 1;
             r.lRejectedOAQMode = 1;
         },
         kNothing},
        // Crop mode.
        {"crop mode 1 fixes L3x2 and keeps the size", crop, Crop(1), [](Record& r) { r.lImageSize = 14; },
         [](Record& r) {
             r.lImageSize = 7;
             r.lRejectedImageSize = 14;
         }},
        {"crop mode 1 keeps nothing for L3x2", crop, Crop(1), [](Record& r) { r.lImageSize = 7; }, kNothing},
        {"crop mode 1 keeps an earlier kept size", crop, Crop(1),
         [](Record& r) {
             // 14 is replaced by 7, but the kept 9 wins over 14, so a later change to no crop
             // would put 9 back.
             r.lImageSize = 14;
             r.lRejectedImageSize = 9;
         },
         [](Record& r) { r.lImageSize = 7; }},
        {"crop mode 3 on L3x2 keeps it and takes M3x2", crop, Crop(3), [](Record& r) { r.lImageSize = 7; },
         [](Record& r) {
             // Bit 1 finds size 7 already in place and keeps nothing. Bit 2 then sees an empty
             // kept field, moves to the medium size 4 and keeps 7.
             r.lImageSize = 4;
             r.lRejectedImageSize = 7;
         }},
        {"crop mode 2 takes M16x9 for S16x9", crop, Crop(2), [](Record& r) { r.lImageSize = 2; },
         [](Record& r) {
             // The replacement holds the aspect ratio where the crop has a medium size for it, so
             // the 16x9 size 2 becomes 5 and not the general fallback 4.
             r.lImageSize = 5;
             r.lRejectedImageSize = 2;
         }},
        {"crop mode 2 takes M1x1 for L1x1", crop, Crop(2), [](Record& r) { r.lImageSize = 9; },
         [](Record& r) {
             r.lImageSize = 6;
             r.lRejectedImageSize = 9;
         }},
        {"crop mode 2 takes M3x2 for M3x4, which is no medium size of the crop", crop, Crop(2),
         [](Record& r) { r.lImageSize = 24; },
         [](Record& r) {
             // 24 is itself a medium size, but not one this rule accepts, so it falls back to 4
             // and 24 is kept.
             r.lImageSize = 4;
             r.lRejectedImageSize = 24;
         }},
        {"crop mode 2 leaves a medium size and the tones", crop, Crop(2),
         [](Record& r) {
             // 18 is accepted as it stands. The highlight tone of 10 is there to show that bit 2
             // alone does not touch the tones; that takes bit 4.
             r.lImageSize = 18;
             r.lHighLightTone = 10;
         },
         kNothing},
        {"crop mode 4 takes M3x2 for L4x3 and zeroes the tones", crop, Crop(4),
         [](Record& r) {
             r.lImageSize = 14;
             r.lHighLightTone = 10;
             r.lShadowTone = -20;
         },
         [](Record& r) {
             // The crop rule turns 14 into 4, although the tele-converter rule below pairs 14 with
             // the medium size 18. The two rules use different size mappings and should not be
             // merged.
             r.lImageSize = 4;
             r.lRejectedImageSize = 14;
             r.lHighLightTone = 0;
             r.lRejectedHighlightTone = 10;
             // Tones may be negative, and the kept field holds the signed value: -20 is stored as
             // it was while the tone becomes 0.
             r.lShadowTone = 0;
             r.lRejectedShadowTone = -20;
         }},
        {"crop mode 4 leaves a tone whose value is kept already", crop, Crop(4),
         [](Record& r) {
             r.lImageSize = 4;
             r.lHighLightTone = 10;
             r.lRejectedHighlightTone = 30;
         },
         [](Record& r) {
             // The highlight tone keeps its 10 because 30 is kept already. The shadow tone has
             // nothing kept, so its 0 is recorded as a kept 0 even though the value does not
             // change.
             r.lShadowTone = 0;
             r.lRejectedShadowTone = 0;
         }},
        {"no crop puts the size back", crop, Crop(0),
         [](Record& r) {
             r.lImageSize = 4;
             r.lRejectedImageSize = 14;
             // The kept tone must survive. This rule puts back only the size when the crop ends;
             // tones return through the wide dynamic range rule.
             r.lRejectedHighlightTone = 10;
         },
         [](Record& r) {
             r.lImageSize = 14;
             r.lRejectedImageSize = -1;
         }},
        // HDR.
        {"an HDR shot gets level 1 for no HDR", hdr, HDR(2), kNothing,
         [](Record& r) {
             // The shot raises the level here instead of lowering it. The former 0 is kept, which
             // is why 0 cannot serve as the empty mark.
             r.lHDR = 1;
             r.lRejectedHDR = 0;
         }},
        {"an HDR level above the shot's is lowered", hdr, HDR(2), [](Record& r) { r.lHDR = 3; },
         [](Record& r) {
             r.lHDR = 2;
             r.lRejectedHDR = 3;
         }},
        {"a shot without HDR has no HDR level", hdr, HDR(0), [](Record& r) { r.lHDR = 2; },
         [](Record& r) {
             r.lHDR = 0;
             r.lRejectedHDR = 2;
         }},
        {"an allowed HDR level stays", hdr, HDR(2),
         [](Record& r) {
             // Level 1 is within the allowed 2, so the kept 3 stays where it is and is not used to
             // raise the setting.
             r.lHDR = 1;
             r.lRejectedHDR = 3;
         },
         kNothing},
        {"a kept HDR level equal to the allowed one is let go", hdr, HDR(2),
         [](Record& r) {
             // 3 is lowered to 2. The kept 2 equals the new level, so the field is emptied and 3
             // is not kept in its place.
             r.lHDR = 3;
             r.lRejectedHDR = 2;
         },
         [](Record& r) {
             r.lHDR = 2;
             r.lRejectedHDR = -1;
         }},
        {"an HDR shot is not made HEIF, over any kept file type", hdr, HDR(1),
         [](Record& r) {
             // File type 18 gives way to 7, and 18 overwrites the kept 9. Unlike the size and
             // dynamic range rules, this one keeps the latest value and not the first.
             r.lFileType = 18;
             r.lRejectedFileType = 9;
             r.lHDR = 1;
         },
         [](Record& r) {
             r.lFileType = 7;
             r.lRejectedFileType = 18;
         }},
        {"a shot without HDR gets its file type back", hdr, HDR(0),
         [](Record& r) { r.lRejectedFileType = 18; },
         [](Record& r) {
             // Without HDR the reason for the replacement is gone, so 18 returns and the kept
             // field is emptied in the same step.
             r.lFileType = 18;
             r.lRejectedFileType = -1;
         }},
        {"an HDR shot keeps a TIFF output", hdr, HDR(3),
         [](Record& r) {
             // Only file type 18 is replaced for an HDR shot. Type 9 passes unchanged, and level 3
             // is within the allowed 3.
             r.lFileType = 9;
             r.lHDR = 3;
         },
         kNothing},
        // Digital tele-converter (the current model has the second kind).
        {"the tele-converter that the shot does not allow is turned off", tele, TeleConverter(2, 2.0f),
         [](Record& r) {
             r.lDigitalTeleConv = 1;
             r.lImageSize = 8;
         },
         [](Record& r) {
             // Size 8 would become 2 at magnification 2.0. It stays because the converter is
             // switched off first and sizes change only while it is on.
             r.lDigitalTeleConv = 2;
             r.lRejectedDigitalTeleConv = 1;
         }},
        {"the tele-converter comes back when the shot allows it", tele, TeleConverter(1, 1.0f),
         [](Record& r) { r.lRejectedDigitalTeleConv = 1; },
         [](Record& r) {
             r.lDigitalTeleConv = 1;
             r.lRejectedDigitalTeleConv = -1;
         }},
        {"at 1.4 an L size becomes its M size", tele, TeleConverter(1, 1.4f),
         [](Record& r) {
             r.lDigitalTeleConv = 1;
             r.lImageSize = 14;
         },
         [](Record& r) {
             // 14 and 18 share the 4x3 ratio, so the size steps down without changing the shape of
             // the image.
             r.lImageSize = 18;
             r.lRejectedImageSize = 14;
         }},
        {"at 1.4 an M size stays", tele, TeleConverter(1, 1.4f),
         [](Record& r) {
             // At 1.4 a medium size is already small enough, so nothing is replaced and nothing is
             // kept.
             r.lDigitalTeleConv = 1;
             r.lImageSize = 4;
         },
         kNothing},
        {"at 2.0 an L size becomes its S size, over a kept size", tele, TeleConverter(1, 2.0f),
         [](Record& r) {
             r.lDigitalTeleConv = 1;
             r.lImageSize = 8;
             r.lRejectedImageSize = 7;
         },
         [](Record& r) {
             // 8 becomes 2 and replaces the kept 7. The crop rule would have left the 7, so the
             // order of the two rules decides which size can be put back.
             r.lImageSize = 2;
             r.lRejectedImageSize = 8;
         }},
        {"at 2.0 an M size becomes its S size", tele, TeleConverter(1, 2.0f),
         [](Record& r) {
             r.lDigitalTeleConv = 1;
             r.lImageSize = 18;
         },
         [](Record& r) {
             // At 2.0 medium sizes shrink as well: 18 becomes 10 and 18 is kept.
             r.lImageSize = 10;
             r.lRejectedImageSize = 18;
         }},
        {"at 2.0 L3x4 stays", tele, TeleConverter(1, 2.0f),
         [](Record& r) {
             // 22 has no small counterpart in this mapping. The rule then leaves both the size and
             // the kept field alone.
             r.lDigitalTeleConv = 1;
             r.lImageSize = 22;
         },
         kNothing},
        {"another magnification changes no size", tele, TeleConverter(1, 1.5f),
         [](Record& r) {
             r.lDigitalTeleConv = 1;
             r.lImageSize = 14;
         },
         kNothing},
        {"a camera of the first kind changes no size", tele, TeleConverter(1, 2.0f),
         [](Record& r) {
             // The condition code in the record itself selects the camera's entry, so two records
             // in the same store can behave differently. The size of 8 would change at 2.0 if the
             // entry were of the second kind.
             std::strcpy(r.strTetherRAWConditonCode, "PX5_0100");
             r.lDigitalTeleConv = 1;
             r.lImageSize = 8;
         },
         kNothing},
        {"a camera without an entry changes no size", tele, TeleConverter(1, 2.0f),
         [](Record& r) {
             // An unknown camera is no error: the rule still returns RCNV_OK and just skips the
             // size change.
             std::strcpy(r.strTetherRAWConditonCode, "NOCAM_0100");
             r.lDigitalTeleConv = 1;
             r.lImageSize = 8;
         },
         kNothing},
        // File type.
        {"TIFF keeps size and quality as they are but marks them kept", fileType, Scopes{},
         [](Record& r) {
             r.lFileType = 9;
             r.lImageSize = 14;
             r.lImageQuality = 6;
             r.lClarity = 0;
             r.lRejectedClarity = 20;
             r.lRejectedColorSpace = 2;
         },
         [](Record& r) {
             // Size and quality are copied to the kept fields while the settings stay, so both can
             // be reported as replaced for this output. Clarity and colour space go the other way
             // and get their kept 20 and 2 back.
             r.lRejectedImageSize = 14;
             r.lRejectedImageQuality = 6;
             r.lClarity = 20;
             r.lRejectedClarity = -1;
             r.lColorSpace = 2;
             r.lRejectedColorSpace = -1;
         }},
        {"16-bit TIFF leaves values kept already", fileType, Scopes{},
         [](Record& r) {
             // The kept 7 and 3 stay, since copying 14 over them would lose the earlier choice.
             // Type 11 therefore fills only empty kept fields.
             r.lFileType = 11;
             r.lImageSize = 14;
             r.lRejectedImageSize = 7;
             r.lRejectedImageQuality = 3;
         },
         kNothing},
        {"HEIF drops kept sizes and qualities and keeps clarity and colour space", fileType, Scopes{},
         [](Record& r) {
             r.lFileType = 18;
             r.lRejectedImageSize = 14;
             r.lRejectedImageQuality = 2;
             r.lClarity = 30;
             r.lRejectedClarity = 10;
             r.lColorSpace = 2;
         },
         [](Record& r) {
             // Kept size and quality are emptied without being put back. Clarity moves from 30 to
             // 0 and 30 overwrites the kept 10; colour space 2 gives way to 1 and is kept.
             r.lRejectedImageSize = -1;
             r.lRejectedImageQuality = -1;
             r.lClarity = 0;
             r.lRejectedClarity = 30;
             r.lColorSpace = 1;
             r.lRejectedColorSpace = 2;
         }},
        {"HEIF with no clarity and sRGB keeps what is kept", fileType, Scopes{},
         [](Record& r) {
             // Clarity and colour space already hold the values this type needs. Keeping them
             // again would overwrite 10 and 2 with neutral values and lose the real settings.
             r.lFileType = 18;
             r.lRejectedImageSize = 14;
             r.lRejectedClarity = 10;
             r.lRejectedColorSpace = 2;
         },
         [](Record& r) { r.lRejectedImageSize = -1; }},
        {"JPEG drops kept sizes and qualities and puts clarity and colour space back", fileType, Scopes{},
         [](Record& r) {
             r.lRejectedImageSize = 14;
             r.lRejectedImageQuality = 2;
             r.lRejectedClarity = 10;
             r.lRejectedColorSpace = 2;
         },
         [](Record& r) {
             // The kept 14 and 2 are thrown away, so size and quality stay as the record has them.
             // Clarity and colour space do take their kept values back.
             r.lRejectedImageSize = -1;
             r.lRejectedImageQuality = -1;
             r.lClarity = 10;
             r.lRejectedClarity = -1;
             r.lColorSpace = 2;
             r.lRejectedColorSpace = -1;
         }},
        // Image size.
        {"an instant-print size makes a JPEG", size, Scopes{},
         [](Record& r) {
             r.lImageSize = 29;
             r.lFileType = 9;
             r.lRejectedImageSize = 29;
             r.lRejectedImageQuality = 2;
             r.lRejectedClarity = 10;
         },
         [](Record& r) {
             // After changing type 9 to 7 the rule has the same effect as the file type rule for a
             // JPEG: kept size and quality are dropped and the kept clarity returns.
             r.lFileType = 7;
             r.lRejectedFileType = 9;
             r.lRejectedImageSize = -1;
             r.lRejectedImageQuality = -1;
             r.lClarity = 10;
             r.lRejectedClarity = -1;
         }},
        {"an instant-print size keeps an earlier kept file type", size, Scopes{},
         [](Record& r) {
             // The type becomes 7 while the kept 18 stays. This rule keeps the first value, in
             // contrast to the HDR rule, which overwrites it.
             r.lImageSize = 30;
             r.lFileType = 9;
             r.lRejectedFileType = 18;
         },
         [](Record& r) { r.lFileType = 7; }},
        {"any other size drops a kept file type without changing the file type", size, Scopes{},
         [](Record& r) {
             // Dropping 18 without putting it back makes the present type final. The test of an
             // HDR shot further down depends on this.
             r.lImageSize = 14;
             r.lFileType = 9;
             r.lRejectedFileType = 18;
         },
         [](Record& r) { r.lRejectedFileType = -1; }},
        // Wide dynamic range (development setting).
        {"a wide dynamic range zeroes the tones and bounds the dynamic range", wdr, DynamicRange(200),
         [](Record& r) {
             r.lWideDynamicRange = 1;
             r.lHighLightTone = 10;
             r.lShadowTone = -10;
             r.lDynamicRange = 400;
         },
         [](Record& r) {
             // Both tones and the dynamic range change in one call, each with its own kept field.
             // The bound of 200 comes from the shot's scope, so this rule needs the slot of its
             // target.
             r.lHighLightTone = 0;
             r.lRejectedHighlightTone = 10;
             r.lShadowTone = 0;
             r.lRejectedShadowTone = -10;
             r.lDynamicRange = 200;
             r.lRejectedDynamicRange = 400;
         }},
        {"without a wide dynamic range the tones and the dynamic range come back", wdr, Scopes{},
         [](Record& r) {
             r.lRejectedHighlightTone = 10;
             r.lRejectedShadowTone = -10;
             r.lRejectedDynamicRange = 400;
         },
         [](Record& r) {
             // The three values return together. 400 can stay because the default scopes set no
             // lower bound for it.
             r.lHighLightTone = 10;
             r.lRejectedHighlightTone = -1;
             r.lShadowTone = -10;
             r.lRejectedShadowTone = -1;
             r.lDynamicRange = 400;
             r.lRejectedDynamicRange = -1;
         }},
        {"the dynamic range that comes back is bounded again", wdr, DynamicRange(200),
         [](Record& r) {
             // 400 first returns to the setting and then exceeds the scope of 200, so it is
             // replaced and kept again. The record ends as it began, though both steps apply.
             r.lDynamicRange = 200;
             r.lRejectedDynamicRange = 400;
         },
         kNothing},
        {"crop mode 4 keeps the tones away", wdr, Crop(4),
         [](Record& r) {
             r.lRejectedHighlightTone = 10;
             r.lRejectedDynamicRange = 400;
         },
         [](Record& r) {
             // The crop still demands zero tones, so the kept highlight tone of 10 waits. The
             // dynamic range does not depend on the crop and returns on its own.
             r.lDynamicRange = 400;
             r.lRejectedDynamicRange = -1;
         }},
        // Tone style.
        {"sepia zeroes colour and monochrome tone", tone, Scopes{},
         [](Record& r) {
             r.lToneStyle = 10;
             r.lColorMode = 20;
             r.lBlackImageTone = 30;
         },
         [](Record& r) {
             // Style 10 allows neither value, so both are zeroed and kept separately; a later
             // style can bring back just the one it uses.
             r.lColorMode = 0;
             r.lRejectedColor = 20;
             r.lBlackImageTone = 0;
             r.lRejectedBlackImageTone = 30;
         }},
        {"a colour style after sepia brings the colour back only", tone, Scopes{},
         [](Record& r) {
             r.lToneStyle = 1;
             r.lRejectedColor = 20;
             r.lRejectedBlackImageTone = 30;
         },
         [](Record& r) {
             // Only the colour applies to style 1. The kept monochrome tone of 30 stays for a
             // later monochrome style.
             r.lColorMode = 20;
             r.lRejectedColor = -1;
         }},
        {"a monochrome style zeroes the colour and brings the monochrome tone back", tone, Scopes{},
         [](Record& r) {
             r.lToneStyle = 13;
             r.lColorMode = 20;
             r.lRejectedBlackImageTone = 30;
         },
         [](Record& r) {
             // Both directions occur in one call: the colour 20 is set aside while the monochrome
             // tone 30 returns and its kept field is emptied.
             r.lColorMode = 0;
             r.lRejectedColor = 20;
             r.lBlackImageTone = 30;
             r.lRejectedBlackImageTone = -1;
         }},
        {"a colour style zeroes the monochrome tone", tone, Scopes{},
         [](Record& r) { r.lBlackImageTone = -30; },
         [](Record& r) {
             r.lBlackImageTone = 0;
             r.lRejectedBlackImageTone = -30;
         }},
    };
}

// Fixture for all tests here. Its base supplies the store, the core and the folder used below; Run
// adds the path from a table row to the resulting record.
class Rules : public CoreWithCapabilities {
protected:
    // Runs the rule on the target's record with the case's scopes in the target's slot; the other
    // slot holds the scopes of cleared settings, which would change the outcome if it were read.
    Record Run(const RuleCase& c, long target, long& result) {
        Record record = SentRecord();
        c.before(record);
        const long slot = target == kTargetCurrent ? 1 : 2;
        // 3 - slot names the other slot: 2 for the current record and 1 for the apply record.
        SetScopes(*core, Cleared(), 3 - slot);
        SetScopes(*core, c.scopes, slot);
        if (target == kTargetCurrent)
            EXPECT_EQ(store->SetRAWSettings(record), RCNV_OK);
        else
            EXPECT_EQ(store->SetApplyRAWSettings(record), RCNV_OK);
        RAWSettingsClass& rules = *store;
        result = (rules.*c.rule)(target);
        Record out;
        // Takes a copy, so the comparison does not depend on the store's record afterwards. The
        // pointer exists because the same target was set just above. EXPECT is used there because
        // ASSERT cannot return from a function with a result.
        std::memcpy(&out, store->GetTargetRAWSettings(target), sizeof out);
        return out;
    }
};

} // namespace

TEST_F(Rules, EachRuleReplacesKeepsAndPutsBack) {
    for (const RuleCase& c : RuleCases()) {
        for (long target : {long{kTargetCurrent}, long{kTargetApply}}) {
            SCOPED_TRACE(std::string(c.name) +
                         (target == kTargetCurrent ? ", current record" : ", apply record"));
            // The expectation starts from the same SentRecord as Run does, so a field the rule
            // must not touch is checked as well.
            Record expected = SentRecord();
            c.before(expected);
            c.after(expected);
            long result = -1;
            const Record actual = Run(c, target, result);
            EXPECT_EQ(result, RCNV_OK);
            EXPECT_EQ(Differences(actual, expected), "");
        }
    }
}

TEST_F(Rules, RulesOnARecordThatDoesNotExist) {
    // The test rests on the copied record being absent; the paste target is expected to be absent
    // too.
    ASSERT_EQ(store->GetTargetRAWSettings(kTargetCopied), nullptr);
    RAWSettingsClass& rules = *store;
    for (const RuleCase& c : RuleCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ((rules.*c.rule)(kTargetCopied), RCNV_ERR_STATE);
    }
    EXPECT_EQ(store->SetShootCondExclusiveRAWSettings(kTargetPaste), RCNV_ERR_STATE);
    EXPECT_EQ(store->SetDevSettingExclusiveRAWSettings(kTargetPaste), RCNV_ERR_STATE);
    EXPECT_EQ(store->ClearRejectedSettings(kTargetCopied), RCNV_ERR_STATE);
    RCNV_RejectedSettings flags;
    EXPECT_EQ(store->GetRejectedSettings(&flags, kTargetPaste), RCNV_ERR_STATE);
    // The target number in the message tells which record was missing; 2 is the copied one passed
    // in the loop.
    EXPECT_TRUE(Logged("SetCropModeRejectedSetting-->,The target record does not exist, target=2"));
}

TEST_F(Rules, ARuleThatFailsInsideIsAnUnknownError) {
    // Set before the core goes away, so the check further down can show that the store's own state
    // outlasts it.
    store->SetOpticAcuity(1);
    // Without the core no rule can read a scope.
    RCNVClass::DeleteInstance();
    EXPECT_EQ(store->SetOAQModeRejectedSetting(kTargetCurrent), RCNV_ERR_UNKNOWN);
    EXPECT_EQ(store->SetShootCondExclusiveRAWSettings(kTargetCurrent), RCNV_ERR_UNKNOWN);
    EXPECT_EQ(store->SetDevSettingExclusiveRAWSettings(kTargetCurrent), RCNV_ERR_UNKNOWN);
    EXPECT_TRUE(Logged("SetOAQModeRejectedSetting-->,Unknown error"));
    // This message comes from the shooting-condition sequence, which begins with the dynamic range
    // rule, and not from a direct call.
    EXPECT_TRUE(Logged("SetDynamicRangeRejectedSetting-->,Unknown error"));
    EXPECT_EQ(store->GetOpticAcuity(), 1);
    // The rules that read no scope still run.
    EXPECT_EQ(store->SetToneStyleRejectedSetting(kTargetCurrent), RCNV_OK);
    // Restores the instance deleted above, so that code running after this test finds one again.
    RCNVClass::CreateInstance();
}

TEST_F(Rules, TheShootingConditionRulesAfterTheSettingsWereCleared) {
    ASSERT_EQ(core->ClearRAWSettings(), RCNV_OK);
    Record record = SentRecord();
    record.lOAQMode = 1;
    // Clearing leaves kUnrestricted in the converter's scope too, so this 1 becomes 2 and is kept,
    // just like the OAQ mode.
    record.lDigitalTeleConv = 1;
    record.lImageSize = 14;
    record.lHighLightTone = 10;
    ASSERT_EQ(store->SetRAWSettings(record), RCNV_OK);
    EXPECT_EQ(store->SetShootCondExclusiveRAWSettings(kTargetCurrent), RCNV_OK);
    const Record after = Current();
    EXPECT_EQ(long{after.lOAQMode}, 2);
    EXPECT_EQ(long{after.lRejectedOAQMode}, 1);
    EXPECT_EQ(long{after.lDigitalTeleConv}, 2);
    EXPECT_EQ(long{after.lRejectedDigitalTeleConv}, 1);
    // Every crop bit is set: L3x2 is fixed first and, with a size kept by then, stays; no tones.
    EXPECT_EQ(long{after.lImageSize}, 7);
    EXPECT_EQ(long{after.lRejectedImageSize}, 14);
    // The bit for zero tones is set as well, so 10 becomes 0 and is kept even though the
    // medium-size step was passed over.
    EXPECT_EQ(long{after.lHighLightTone}, 0);
    EXPECT_EQ(long{after.lRejectedHighlightTone}, 10);
}

TEST_F(Rules, HEIFOfAnHDRShotDoesNotComeBack) {
    Record record = SentRecord();
    record.lFileType = 18;
    ASSERT_EQ(store->SetRAWSettings(record), RCNV_OK);
    SetScopes(*core, HDR(1), 1);
    // The order of the calls is the point of this test: the shooting-condition rules replace 18 by
    // 7 and keep 18, and only then do the development rules run.
    ASSERT_EQ(store->SetShootCondExclusiveRAWSettings(kTargetCurrent), RCNV_OK);
    EXPECT_EQ(long{Current().lRejectedFileType}, 18);
    ASSERT_EQ(store->SetDevSettingExclusiveRAWSettings(kTargetCurrent), RCNV_OK);
    EXPECT_EQ(long{Current().lFileType}, 7);
    EXPECT_EQ(long{Current().lRejectedFileType}, -1) << "the image-size rule drops it";
    RCNV_RejectedSettings flags;
    ASSERT_EQ(store->GetRejectedSettings(&flags, kTargetCurrent), RCNV_OK);
    EXPECT_EQ(long{flags.lFileType}, 0);
    // The shot raised the level from 0 to 1. The kept 0 still counts as a replaced setting.
    EXPECT_EQ(long{flags.lHDR}, 1);
    SetScopes(*core, HDR(0), 1);
    ASSERT_EQ(store->SetShootCondExclusiveRAWSettings(kTargetCurrent), RCNV_OK);
    // Nothing is kept any more, so the rule for a shot without HDR has no type to put back and 7
    // remains.
    EXPECT_EQ(long{Current().lFileType}, 7);
}

TEST_F(Rules, TheSequencesStopAtTheFirstFailure) {
    // Without the copied record the first rule fails and no other runs.
    EXPECT_EQ(store->SetShootCondExclusiveRAWSettings(kTargetCopied), RCNV_ERR_STATE);
    std::size_t lines = 0;
    for (const std::string& message : folder.Messages())
        lines += message.find("The target record does not exist") != std::string::npos ? 1 : 0;
    // Each rule that meets a missing record logs its own line. A single line therefore proves that
    // the sequence ended after its first rule.
    EXPECT_EQ(lines, 1u) << "only the dynamic range rule ran";
}

TEST_F(Rules, ClearingPutsEveryKeptValueBack) {
    // Kept values 100 to 113 in record order.
    Record record = SentRecord();
    Record restored = record;
    long value = 100;
    // Distinct values reveal a mix-up between fields: the file type gets 100, the dynamic range
    // 101, and so on to 113 for the tele-converter. The expected record has the value in the
    // setting and -1 in the kept field.
    for (const auto& [setting, kept] : kKept) {
        Put(record, kept, value);
        Put(restored, setting, value);
        Put(restored, kept, -1);
        ++value;
    }

    // The current record keeps its HDR level and the kept one.
    ASSERT_EQ(store->SetRAWSettings(record), RCNV_OK);
    EXPECT_EQ(store->ClearRejectedSettings(kTargetCurrent), RCNV_OK);
    Record expected = restored;
    // For this target the level stays as sent and its kept 112 remains, while the other thirteen
    // values move back.
    expected.lHDR = record.lHDR;
    expected.lRejectedHDR = record.lRejectedHDR;
    EXPECT_EQ(Differences(Current(), expected), "");

    // Any other target puts the HDR level back too.
    ASSERT_EQ(store->SetApplyRAWSettings(record), RCNV_OK);
    EXPECT_EQ(store->ClearRejectedSettings(kTargetApply), RCNV_OK);
    EXPECT_EQ(Differences(*store->GetTargetRAWSettings(kTargetApply), restored), "");

    // A record given is cleared instead of the target's.
    ASSERT_EQ(store->SetRAWSettings(record), RCNV_OK);
    Record copy = record;
    EXPECT_EQ(store->ClearRejectedSettings(0, &copy), RCNV_OK);
    // The comparison is with restored and not with expected, so a record passed in gets its HDR
    // level of 112 back, unlike the current record.
    EXPECT_EQ(Differences(copy, restored), "");
    EXPECT_EQ(Differences(Current(), record), "") << "the current record is left alone";
}

TEST_F(Rules, TheReportOfReplacedSettings) {
    struct Case {
        const char* name;
        std::function<void(Record&)> edit;
        std::vector<long> flags;
    } const cases[] = {
        {"nothing kept", kNothing, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"everything kept",
         [](Record& r) {
             // Puts 0 and not a large number into every kept field. The report counts that 0 for
             // the first five and the last two flags but not for the seven between them.
             for (const auto& field : kKept)
                 Put(r, field.second, 0);
         },
         {1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
        {"a kept dynamic range under a wide dynamic range",
         [](Record& r) {
             // The kept 400 is not reported while the wide dynamic range is on. The next case,
             // with the same 400 but no wide dynamic range, does set the flag.
             r.lWideDynamicRange = 1;
             r.lRejectedDynamicRange = 400;
         },
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"a kept dynamic range",
         [](Record& r) { r.lRejectedDynamicRange = 400; },
         {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Record record = SentRecord();
        c.edit(record);
        ASSERT_EQ(store->SetApplyRAWSettings(record), RCNV_OK);
        RCNV_RejectedSettings flags;
        // Filling the structure beforehand makes a flag that the call leaves unwritten show up as
        // neither 0 nor 1.
        std::memset(&flags, 0x5A, sizeof flags);
        ASSERT_EQ(store->GetRejectedSettings(&flags, kTargetApply), RCNV_OK);
        // The copy requires RCNV_RejectedSettings to be exactly 14 longs. If a flag is added
        // there, this size and the lists above must grow with it.
        std::vector<long> got(14);
        std::memcpy(got.data(), &flags, sizeof flags);
        EXPECT_EQ(got, c.flags);
    }
    EXPECT_EQ(store->GetRejectedSettings(nullptr, kTargetCurrent), RCNV_ERR_PARAM);
}

TEST_F(Rules, ATIFFOutputReportsItsSizeAsReplaced) {
    Record record = SentRecord();
    record.lFileType = 9;
    ASSERT_EQ(store->SetRAWSettings(record), RCNV_OK);
    ASSERT_EQ(store->SetShootCondExclusiveRAWSettings(kTargetCurrent), RCNV_OK);
    ASSERT_EQ(store->SetDevSettingExclusiveRAWSettings(kTargetCurrent), RCNV_OK);
    RCNV_RejectedSettings flags;
    ASSERT_EQ(store->GetRejectedSettings(&flags, kTargetCurrent), RCNV_OK);
    // The file type rule marks the size as kept without changing it, so the flag is 1 while the
    // size still equals the one sent.
    EXPECT_EQ(long{flags.lImageSize}, 1);
    EXPECT_EQ(long{Current().lImageSize}, record.lImageSize);
}

namespace {

// The shipped file with the current model's tele-converter of the third kind.
class ThirdKindRules : public Rules {
protected:
    void WriteCapabilities() override {
        std::string text = ReadText(folder.built / "ConversionCaps.XML");
        const std::string from = "<DigitalTeleConv type=\"Std2\">";
        const std::size_t at = text.find(from);
        // Stops before the replacement if the text is not found, since replace would throw on
        // npos. Only the first occurrence is changed, so the place of the current model's entry in
        // the XML matters.
        ASSERT_NE(at, std::string::npos);
        text.replace(at, from.size(), "<DigitalTeleConv type=\"Std3\">");
        WriteText(folder.resources.path / "ConversionCaps.XML", text);
    }
};

} // namespace

TEST_F(ThirdKindRules, SmallAndMediumSizesBecomeLarge) {
    struct {
        long size;
        long expected;
        // -1 stands for a size that is left alone, with nothing kept.
        long kept;
    } const cases[] = {{2, 8, 2}, {24, 22, 24}, {27, 23, 27}, {18, 14, 18}, {7, 7, -1}, {28, 28, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        Record record = SentRecord();
        record.lDigitalTeleConv = 1;
        record.lImageSize = c.size;
        ASSERT_EQ(store->SetRAWSettings(record), RCNV_OK);
        ASSERT_EQ(store->SetDigitalTeleConvRejectedSetting(kTargetCurrent), RCNV_OK);
        EXPECT_EQ(long{Current().lImageSize}, c.expected);
        EXPECT_EQ(long{Current().lRejectedImageSize}, c.kept);
    }
}

} // namespace rejectedsettings_test
