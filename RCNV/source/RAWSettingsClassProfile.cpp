// The profile file: one settings record as XML, written and read element by element.
#include "RAWSettingsClass.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sstream>
#include <sys/stat.h>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include "CDebugLogMac.h"
#include "FileContents.h"
#include "RCNVClass.h"
#include "RCNVMapping.h"
#include "SafeFileWrite.h"
#include "XmlTreeReader.h"

namespace {

using boost::property_tree::ptree;
namespace map = RCNVMapping;

constexpr const char* kApplication = "RCNV";
// Goes into the version attribute of the root element. SetXmlToRAWSettings does not look at it, so
// a new number here does not by itself keep a file from being read.
constexpr const char* kFormatVersion = "1.12.0.0";
// A property_tree path, split at each ".", so "ConversionProfile.PropertyGroup.HDR" walks down
// three levels. No element name in the tables may therefore contain a dot.
constexpr const char* kGroupPath = "ConversionProfile.PropertyGroup";
// Fallback text for a kept value that its table cannot name. Ordinary settings pass an empty text
// in that place.
constexpr const char* kNoKeptValue = "REJECTED_NONE";

// Chooses the conversion in both Written and Read, so a new kind has to be added to both. Read
// treats whatever is not Text, Name or Number as ColorTemp.
enum class Kind {
    Text,      // the field's text as is
    Name,      // the value's name in its table
    Number,    // decimal
    ColorTemp, // decimal followed by "K"
};

// One element of "PropertyGroup": its field, how it is written and whether a file must carry it.
struct Element {
    const char* name;
    // Byte position inside RCNV_RAWSettings. For every kind but Text the field there must be a
    // long, because GetNumber and PutNumber copy sizeof(long) bytes whatever the field is.
    size_t offset;
    size_t width; // a text field's width
    Kind kind;
    // From name to value, used when reading. Null for Text and Number, which have no table.
    const map::NameMap* names;
    const map::ReverseMap* reverse;
    // For the number kinds, a required element is looked up with kXmlRequired as its fallback, and
    // an optional one with the value the record already holds. Read does not consult the flag for
    // Text, where the fallback is an empty text.
    bool required;
};

// The width comes from sizeof, so the field has to be a char array inside the record; a pointer
// would give the size of the pointer.
#define TEXT(element, field)                                                                                 \
    Element {                                                                                                \
        element, offsetof(RCNV_RAWSettings, field), sizeof(RCNV_RAWSettings::field), Kind::Text, nullptr,    \
            nullptr, true                                                                                    \
    }
// The table name is pasted into two identifiers: ShootingCond gives ShootingCondMap for reading
// and ShootingCondReverseMap for writing. It is passed separately because element, field and table
// names often differ.
#define NAME(element, field, table, required)                                                                \
    Element {                                                                                                \
        element, offsetof(RCNV_RAWSettings, field), 0, Kind::Name, &map::table##Map,                         \
            &map::table##ReverseMap, required                                                                \
    }
// For plain decimal values without a name table, so both table pointers are null.
#define NUMBER(element, field, required)                                                                     \
    Element {                                                                                                \
        element, offsetof(RCNV_RAWSettings, field), 0, Kind::Number, nullptr, nullptr, required              \
    }

// In file order. The misspelt names are the format's own.
const Element kElements[] = {
    TEXT("SerialNumber", strSerialNumber),
    TEXT("TetherRAWConditonCode", strTetherRAWConditonCode),
    NAME("Editable", lEditable, Editable, true),
    TEXT("SourceFileName", strSourceFilename),
    NAME("Fileerror", lFileerror, Fileerror, true),
    NAME("RotationAngle", lRotationAngle, RotationAngle, false),
    NUMBER("StructVer", lStructVer, true),
    TEXT("IOPCode", strIOPCode),
    NAME("ShootingCondition", lShootCondition, ShootingCond, false),
    NAME("FileType", lFileType, FileType, false),
    NAME("ImageSize", lImageSize, ImageSize, false),
    NAME("ImageQuality", lImageQuality, ImageQuality, false),
    NAME("ExposureBias", lExposureBias, ExposureBias, false),
    NAME("DynamicRange", lDynamicRange, DynamicRange, false),
    NAME("WideDRange", lWideDynamicRange, WideDynamicRange, false),
    NAME("ToneStyle", lToneStyle, ToneStyle, false),
    NAME("BlackImageTone", lBlackImageTone, BlackImageTone, false),
    NAME("MonochromaticColor_RG", lMonochromaticColor_RG, MonochromaticColorRG, false),
    NAME("GrainEffect", lGrainEffect, GrainEffect, false),
    NAME("GrainEffectSize", lGrainEffectSize, GrainEffectSize, false),
    NAME("LustreEffect", lColorLustreEffect, ColorLustreEffect, false),
    NAME("ColorLustreBlue", lColorLustreBlue, ColorLustreBlue, false),
    NAME("SmoothSkinEffect", lSmoothSkinEffect, SmoothSkinEffect, false),
    NAME("WBShootCond", lWBShootCond, WBShootCond, false),
    NAME("WhiteBalance", lWhiteBalance, WhiteBalance, false),
    NUMBER("WBShiftR", lWBShift_R, false),
    NUMBER("WBShiftB", lWBShift_B, false),
    Element{"WBColorTemp", offsetof(RCNV_RAWSettings, lWBColorTemp), 0, Kind::ColorTemp, &map::WBColorTempMap,
            &map::WBColorTempReverseMap, false},
    NAME("HighlightTone", lHighLightTone, HighLightTone, false),
    NAME("ShadowTone", lShadowTone, ShadowTone, false),
    NAME("Color", lColorMode, Color, false),
    NAME("Sharpness", lSharpness, Sharpness, false),
    NAME("NoisReduction", lNoiseReduction, NoiseReduction, false),
    NAME("Clarity", lClarity, Clarity, false),
    NAME("OpticAcuityOpt", lOAQMode, OAQMode, false),
    NAME("ColorSpace", lColorSpace, ColorSpace, false),
    NAME("HDR", lHDR, HDR, false),
    NAME("DigitalTeleConv", lDigitalTeleConv, DigitalTeleConv, false),
    NAME("PortraitEnhancer", lPortraitEnhancer, PortraitEnhancer, false),
};
// Adding or dropping a row stops the build until the count is changed too, so an element cannot
// vanish from the format unnoticed.
static_assert(sizeof(kElements) / sizeof(kElements[0]) == 39);

// The kept values of "RejectedValue", each named and written like its setting.
#define KEPT(element, field, table)                                                                          \
    Element {                                                                                                \
        element, offsetof(RCNV_RAWSettings, field), 0, Kind::Name, &map::table##Map,                         \
            &map::table##ReverseMap, false                                                                   \
    }
// The element names repeat those of kElements but lie one level deeper, under "RejectedValue", and
// lead to the lRejected fields. "HDR" in the group fills lHDR, while "RejectedValue.HDR" fills
// lRejectedHDR.
const Element kKeptValues[] = {
    KEPT("FileType", lRejectedFileType, FileType),
    KEPT("DynamicRange", lRejectedDynamicRange, DynamicRange),
    KEPT("OpticAcuityOpt", lRejectedOAQMode, OAQMode),
    KEPT("WideDRange", lRejectedWideDynamicRange, WideDynamicRange),
    KEPT("ImageSize", lRejectedImageSize, ImageSize),
    KEPT("ImageQuality", lRejectedImageQuality, ImageQuality),
    KEPT("Color", lRejectedColor, Color),
    KEPT("HighlightTone", lRejectedHighlightTone, HighLightTone),
    KEPT("ShadowTone", lRejectedShadowTone, ShadowTone),
    KEPT("BlackImageTone", lRejectedBlackImageTone, BlackImageTone),
    KEPT("Clarity", lRejectedClarity, Clarity),
    KEPT("ColorSpace", lRejectedColorSpace, ColorSpace),
    KEPT("HDR", lRejectedHDR, HDR),
    KEPT("DigitalTeleConv", lRejectedDigitalTeleConv, DigitalTeleConv),
};
static_assert(sizeof(kKeptValues) / sizeof(kKeptValues[0]) == 14);

#undef TEXT
#undef NAME
#undef NUMBER
#undef KEPT

// Marks a field without a kept value. Such a field is left out of the file, and an element missing
// from the file reads back as -1, so the absence survives a save and a read. Zero is an ordinary
// kept value and is written.
constexpr long kNotKept = -1;

// Copies the bytes instead of casting to a long pointer, which keeps access by offset within the
// language's aliasing rules.
long GetNumber(const RCNV_RAWSettings& record, size_t offset) {
    long value = 0;
    memcpy(&value, reinterpret_cast<const char*>(&record) + offset, sizeof value);
    return value;
}

// Writes a full long at the offset. A narrower field there would have its neighbour overwritten.
void PutNumber(RCNV_RAWSettings& record, size_t offset, long value) {
    memcpy(reinterpret_cast<char*>(&record) + offset, &value, sizeof value);
}

std::string GetText(const RCNV_RAWSettings& record, size_t offset, size_t width) {
    const char* field = reinterpret_cast<const char*>(&record) + offset;
    // The width bounds the search for the terminator, so a field filled to its last byte is still
    // read correctly: "ABCD" in a field of 4 yields four characters and nothing beyond.
    return std::string(field, strnlen(field, width));
}

// A text from a file: cut to the field, terminated.
void PutText(RCNV_RAWSettings& record, size_t offset, size_t width, const std::string& text) {
    char* field = reinterpret_cast<char*>(&record) + offset;
    // One byte is held back for the terminator, and a null character inside the text ends it
    // early. Ten characters for a field of 8 give min(10, 7) = 7 copied and one zero. The width
    // must be at least 1, since width - 1 is unsigned and would wrap.
    const size_t length = strnlen(text.c_str(), std::min(text.size(), width - 1));
    memcpy(field, text.data(), length);
    // Clears the whole remainder, not just one byte, so nothing of a longer earlier text stays in
    // the record.
    memset(field + length, 0, width - length);
}

// Children are appended as nodes, never through paths, so a "." in a text is no path separator.
void AddChild(ptree& parent, const std::string& name, const std::string& text) {
    parent.push_back(ptree::value_type(name, ptree(text)));
}

// The counterpart of Read: what is written here for a kind must be understood there under the same
// element name.
std::string Written(const RCNV_RAWSettings& record, const Element& element) {
    switch (element.kind) {
    case Kind::Text:
        return GetText(record, element.offset, element.width);
    case Kind::Number:
        return std::to_string(GetNumber(record, element.offset));
    case Kind::ColorTemp:
        return RCNVClass::GetXmlColorTempFromParam(GetNumber(record, element.offset));
    case Kind::Name:
        break;
    }
    // Name is handled after the switch, so the function returns a value on every path. The empty
    // text is the fallback for a number without a name.
    return RCNVClass::GetXmlValueFromParam(GetNumber(record, element.offset), *element.reverse, "");
}

// Converts one element into its field. The lookups may throw; the caller's CatchProfileErrors
// turns that into a code, and fields set by earlier elements keep their new values.
void Read(const ptree& tree, const std::string& path, const Element& element, RCNV_RAWSettings& record) {
    if (element.kind == Kind::Text) {
        PutText(record, element.offset, element.width, RCNVClass::GetXmlStringValue(tree, path, ""));
        return;
    }
    // An optional element that is missing leaves the field as it was. That is a sensible default
    // because SetXmlToRAWSettings clears the record before the first call.
    const long fallback = element.required ? RCNVClass::kXmlRequired : GetNumber(record, element.offset);
    long value = fallback;
    if (element.kind == Kind::Name)
        value = RCNVClass::GetXmlParamValue(tree, path, *element.names, fallback);
    else if (element.kind == Kind::Number)
        value = RCNVClass::GetXmlLongValue(tree, path, fallback);
    else
        value = RCNVClass::GetXmlColorTempValue(tree, path, *element.names, fallback);
    PutNumber(record, element.offset, value);
}

void LogExceptions(const char* name, const char* heading, const char* description) {
    DEBUG_LOG("%s-->,%s", name, heading);
    DEBUG_LOG("%s-->,Exceptions:%s", name, description);
}

// Not even a link or an entry that cannot be searched lies at the path.
bool NothingAt(const std::string& path) {
    struct stat status {};
    // lstat looks at a link itself, so a dangling link counts as something present. Other errors,
    // such as a denied search, leave the question open and answer false. An empty path fails with
    // ENOENT and so counts as nothing there.
    return lstat(path.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

bool CanOpenFolder(const std::string& folder) {
    // Opening is a stricter test than existence: a plain file, or a folder that may not be listed,
    // also answers false.
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr)
        return false;
    closedir(listing);
    return true;
}

// The folder, and its parent when that is missing too; one level of parent only.
bool CreateProfileFolder(const std::string& folder) {
    if (CanOpenFolder(folder))
        return true;
    const size_t slash = folder.rfind('/');
    if (slash != std::string::npos) {
        // The slash is kept so that the parent of "/x" is "/" and not an empty path. For
        // "/F/RZ150C/RZ150C_0100" the parent is "/F/RZ150C/"; "/F" itself has to exist already, or
        // the first mkdir fails.
        const std::string parent = folder.substr(0, slash + 1);
        if (!CanOpenFolder(parent) && mkdir(parent.c_str(), 0700) != 0)
            return false;
    }
    // Also fails when something that cannot be opened as a folder already has the name, since
    // mkdir does not accept an existing entry.
    return mkdir(folder.c_str(), 0700) == 0;
}

// The errors of reading and writing a profile, each with its lines and code; an XML reader or
// writer error answers parserError.
template <typename Method>
long CatchProfileErrors(const char* name, long parserError, Method&& method) noexcept {
    try {
        // The method's returns must all have one type for its lambda to compile, so the codes and
        // the results it returns are all long.
        return method();
    } catch (const RCNVClass::XmlValueError& error) {
        DEBUG_LOG("%s-->,rcnvClass->GetXmlParamValue() call error,message=%s", name, error.what());
        return RCNV_ERR_PROFILE;
    } catch (const boost::property_tree::xml_parser_error& error) {
        // This handler has to come before the one for ptree_error, its base class; the other way
        // round parserError would never be returned.
        LogExceptions(name, "XmlParser error", error.what());
        return parserError;
    } catch (const boost::property_tree::ptree_error& error) {
        LogExceptions(name, "Ptree error", error.what());
        return RCNV_ERR_PROFILE;
    } catch (...) {
        DEBUG_LOG("%s-->,Unknown error", name);
        return RCNV_ERR_UNKNOWN;
    }
}

} // namespace

// Builds the document from the inside out in local trees and hangs it on the caller's tree as the
// last step, so a failed conversion leaves that tree unchanged. The tree should come in empty,
// because the root is appended to whatever it holds.
long RAWSettingsClass::SetRAWSettingsToXml(const RCNV_RAWSettings& record, ptree& tree,
                                           const std::string& application, const std::string& device,
                                           const std::string& label) {
    static const char* const kName = "SetRAWSettingsToXml";
    return CatchProfileErrors(kName, RCNV_ERR_PROFILE, [&] {
        ptree root;
        ptree rootAttributes;
        AddChild(rootAttributes, "application", application);
        AddChild(rootAttributes, "version", kFormatVersion);
        // "<xmlattr>" is property_tree's reserved key: its children are written as attributes of
        // the enclosing element.
        root.push_back(ptree::value_type("<xmlattr>", rootAttributes));

        ptree group;
        ptree groupAttributes;
        AddChild(groupAttributes, "device", device);
        // This version is the record's compatibility code, not the format version on the root.
        // SetXmlToRAWSettings reads it back into the same field.
        AddChild(groupAttributes, "version",
                 GetText(record, offsetof(RCNV_RAWSettings, strTetherRAWCompatibilityCode),
                         sizeof record.strTetherRAWCompatibilityCode));
        AddChild(groupAttributes, "label", label);
        group.push_back(ptree::value_type("<xmlattr>", groupAttributes));
        for (const Element& element : kElements)
            AddChild(group, element.name, Written(record, element));
        ptree kept;
        for (const Element& element : kKeptValues) {
            const long value = GetNumber(record, element.offset);
            if (value != kNotKept)
                AddChild(kept, element.name,
                         RCNVClass::GetXmlValueFromParam(value, *element.reverse, kNoKeptValue));
        }
        // A record with nothing kept gets no "RejectedValue" element at all.
        if (!kept.empty())
            group.push_back(ptree::value_type("RejectedValue", kept));
        // Appending copies the subtree, so the group must be complete here; a later change to it
        // would not reach the document.
        root.push_back(ptree::value_type("PropertyGroup", group));
        tree.push_back(ptree::value_type("ConversionProfile", root));
        return RCNV_OK;
    });
}

// Converts the record, creates the folder, formats the text in memory and replaces the file last,
// so an error in an earlier step does not touch an existing profile. beforeReplace is handed on to
// ReplaceFileAtomically.
long RAWSettingsClass::SaveProfile(const RCNV_RAWSettings& record, const std::string& folder,
                                   const std::string& path, const std::string& device,
                                   const std::string& label, const std::function<bool()>& beforeReplace) {
    static const char* const kName = "SaveProfile";
    // The conversion reports its own errors as RCNV_ERR_PROFILE, so RCNV_ERR_WRITE here stands for
    // an XML writer error.
    return CatchProfileErrors(kName, RCNV_ERR_WRITE, [&] {
        ptree tree;
        long result = SetRAWSettingsToXml(record, tree, kApplication, device, label);
        if (result != RCNV_OK)
            return result;
        // An empty folder means that none is to be created, as for attached profiles and renames.
        if (!folder.empty() && !CreateProfileFolder(folder)) {
            DEBUG_LOG("%s-->,create directories error, directory=%s", kName, folder.c_str());
            return RCNV_ERR_WRITE;
        }
        if (path.empty()) {
            LogExceptions(kName, "XmlParser error", "cannot open file");
            return RCNV_ERR_FILE_OPEN;
        }
        std::ostringstream text;
        boost::property_tree::write_xml(
            text, tree, boost::property_tree::xml_writer_make_settings<std::string>(' ', 4, "utf-8"));
        const std::string bytes = text.str();
        switch (ReplaceFileAtomically(path, bytes.data(), bytes.size(), beforeReplace)) {
        case FileWriteResult::Ok:
            return RCNV_OK;
        case FileWriteResult::OpenFailed:
        case FileWriteResult::NotAFile:
        case FileWriteResult::Exists:
            LogExceptions(kName, "XmlParser error", "cannot open file");
            return RCNV_ERR_FILE_OPEN;
        case FileWriteResult::WriteFailed:
            break;
        }
        LogExceptions(kName, "XmlParser error", "write error");
        return RCNV_ERR_WRITE;
    });
}

// Reads the whole file, parses it, then fills the record. An error while reading or parsing leaves
// the record untouched, but an error in a value comes after the record has been cleared and partly
// filled.
long RAWSettingsClass::ReadProfile(RCNV_RAWSettings* record, const std::string& path) {
    static const char* const kName = "ReadProfile";
    // Whatever lies at the path and is no profile that can be read answers RCNV_ERR_PROFILE, so that
    // only a missing profile reads as none.
    return CatchProfileErrors(kName, RCNV_ERR_PROFILE, [&] {
        if (record == nullptr)
            return RCNV_ERR_PARAM;
        std::string text;
        switch (ReadFileContents(path, kMaxProfileFileSize, text)) {
        case FileContentsResult::Ok:
            break;
        case FileContentsResult::OpenFailed:
            // SaveAttachedProfile depends on this distinction: RCNV_ERR_PROFILE makes it preserve
            // the old file, RCNV_ERR_FILE_OPEN does not.
            if (NothingAt(path))
                return RCNV_ERR_FILE_OPEN;
            LogExceptions(kName, "XmlParser error", "cannot open file");
            return RCNV_ERR_PROFILE;
        case FileContentsResult::TooLarge:
            LogExceptions(kName, "XmlParser error", "the file is too large for a profile");
            return RCNV_ERR_PROFILE;
        case FileContentsResult::ReadFailed:
            LogExceptions(kName, "XmlParser error", "read error");
            return RCNV_ERR_PROFILE;
        }
        ptree tree;
        ReadXmlText(text, tree);
        return SetXmlToRAWSettings(record, tree);
    });
}

// Fills the record from a parsed tree. On failure the record is neither the old one nor a complete
// new one, so a caller that needs the old values must copy them first.
long RAWSettingsClass::SetXmlToRAWSettings(RCNV_RAWSettings* record, const ptree& tree) {
    static const char* const kName = "SetXmlToRAWSettings";
    return CatchProfileErrors(kName, RCNV_ERR_PROFILE, [&] {
        if (record == nullptr)
            return RCNV_ERR_PARAM;
        // Must come before the elements are read, since optional ones that are missing keep the
        // cleared value.
        ClearRAWSettings(record);
        const std::string group = kGroupPath;
        // The label attribute lands in strRegProfileName; a profile saved without a label gives an
        // empty name.
        PutText(*record, offsetof(RCNV_RAWSettings, strRegProfileName), sizeof record->strRegProfileName,
                RCNVClass::GetXmlStringValue(tree, group + ".<xmlattr>.label", ""));
        for (const Element& element : kElements) {
            Read(tree, group + "." + element.name, element, *record);
            // The compatibility code follows the condition code, as the attribute of the group.
            if (element.offset == offsetof(RCNV_RAWSettings, strTetherRAWConditonCode))
                PutText(*record, offsetof(RCNV_RAWSettings, strTetherRAWCompatibilityCode),
                        sizeof record->strTetherRAWCompatibilityCode,
                        RCNVClass::GetXmlStringValue(tree, group + ".<xmlattr>.version", ""));
        }
        // These bypass Read because their fallback is kNotKept, whatever the cleared record holds.
        // Files without a "RejectedValue" element therefore read as having no kept values.
        for (const Element& element : kKeptValues)
            PutNumber(*record, element.offset,
                      RCNVClass::GetXmlParamValue(tree, group + ".RejectedValue." + element.name,
                                                  *element.names, kNotKept));
        return RCNV_OK;
    });
}
