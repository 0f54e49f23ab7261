/*
 * Turns the conversion capability XML into records, one for each Compatibility element, keyed by a
 * condition code. ReadCapabilityFile obtains the XML text and builds a tree from it;
 * SetCompatibility then adds the entries, and SetCapabilityList fills them from the property
 * groups whose Config equals the entry's configuration name. The SetCap parsers share a few
 * helpers that read an element, set a flag and append the values a level word stands for. Entries
 * stay in m_entries across reads, with m_firstUnfilled marking where the current read begins.
 * GetCapability answers from these entries, so a read has to come first.
 */
#include "CapabilityClass.h"

#include <fstream>
#include <sstream>

#include <boost/property_tree/xml_parser.hpp>

#include "CDebugLogMac.h"
#include "FileContents.h"
#include "RCNVClass.h"
#include "RCNVMapping.h"
#include "RCNVScramble.h"
#include "UtilForMac.h"
#include "XmlTreeReader.h"

namespace pt = boost::property_tree;
using namespace RCNVMapping;

// Null before CreateInstance and again after DeleteInstance, and GetInstance hands out that null
// as it is.
CapabilityClass* CapabilityClass::s_instance = nullptr;

namespace {

// Adds behind what the list already holds, which lets several groups of one configuration
// contribute to the same list. A word that yields no values leaves the list as it was.
void Append(CapabilityClass::ValueList& list, const ParamMap& param, std::string_view word) {
    std::vector<std::int64_t> values = LevelValues(param, word);
    list.insert(list.end(), values.begin(), values.end());
}

// These four characters are exactly what XML counts as white space, and the test does not depend
// on the locale.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// "true" with blanks or line breaks around it.
bool IsPaddedTrue(const std::string& text) {
    // Narrows the range first..last to the part without outer blanks. For a text of one blank,
    // "true" and a line feed, the size is 6, first ends at 1 and last at 5, so the four characters
    // between them are compared.
    std::size_t first = 0;
    std::size_t last = text.size();
    // The bound against last matters for a text made up of blanks: first runs up to the end, the
    // second loop does not start, and an empty range is compared with "true", which gives false.
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    // At least one end must have moved, so a plain "true" does not count as padded.
    return (first != 0 || last != text.size()) && text.compare(first, last - first, "true") == 0;
}

// The element's text (or its default) and whether it offers the setting. A padded "true" does
// not offer it, as the file format has it; the log says so, since it is an easy slip to make.
bool ReadValid(const pt::ptree& group, const char* function, const char* element, const char* textDefault,
               std::string& text) {
    // The caller receives the text even when the setting is not offered. A missing element yields
    // textDefault, so a parser that passes "true" treats an absent element as offered.
    text = RCNVClass::GetXmlStringValue(group, element, textDefault);
    bool valid = CapabilityClass::ConvertValidStringToBool(text);
    if (!valid && IsPaddedTrue(text))
        DEBUG_LOG("%s-->,Text of %s is true with blanks around it and counts as false", function, element);
    return valid;
}

// The element's "type" attribute (or its default).
std::string ReadWord(const pt::ptree& group, const char* element, const char* wordDefault) {
    // The property tree keeps XML attributes under a child named "<xmlattr>", and dots separate
    // the steps of a path. For "FileType" the path is "FileType.<xmlattr>.type".
    return RCNVClass::GetXmlStringValue(group, std::string(element) + ".<xmlattr>.type", wordDefault);
}

// The common form of a parser whose word is the element text itself: the flag, and when it is
// true the values the text stands for.
void ReadTextLevel(const pt::ptree& group, const char* function, const char* element, const char* textDefault,
                   const ParamMap& param, bool& valid, CapabilityClass::ValueList& list) {
    std::string text;
    // The flag is overwritten on each call while the list grows, so after several groups the flag
    // holds the last group's answer.
    valid = ReadValid(group, function, element, textDefault, text);
    // Past this test the text is exactly "true", so that is the word looked up in the table. A
    // table used with this helper needs a level of that name to yield values.
    if (valid)
        Append(list, param, text);
}

// The common form of a parser whose word is the "type" attribute; returns the word. Where the
// setting has a kind, the word "Std2" of an offered setting makes it 2.
std::string ReadTypeLevel(const pt::ptree& group, const char* function, const char* element,
                          const char* textDefault, const char* wordDefault, const ParamMap& param,
                          bool& valid, CapabilityClass::ValueList& list, std::int32_t* std2Kind = nullptr) {
    std::string text;
    valid = ReadValid(group, function, element, textDefault, text);
    // Read before the flag is tested, so the returned word is meaningful for a setting that is not
    // offered too. Callers that act on it must check the flag themselves, as SetCapFileType does.
    std::string word = ReadWord(group, element, wordDefault);
    if (valid) {
        Append(list, param, word);
        // Other words leave the kind untouched rather than resetting it, so it keeps its initial
        // value or what an earlier group set.
        if (std2Kind != nullptr && word == "Std2")
            *std2Kind = 2;
    }
    return word;
}

} // namespace

void CapabilityClass::CreateInstance() {
    // A second call keeps the existing object together with the entries it has read. Nothing here
    // locks, so creation and deletion must not overlap with other use.
    if (s_instance == nullptr)
        s_instance = new CapabilityClass();
}

CapabilityClass* CapabilityClass::GetInstance() {
    return s_instance;
}

void CapabilityClass::DeleteInstance() {
    // Deleting null does nothing, so a repeated call is harmless. Resetting the pointer lets
    // CreateInstance build a fresh object; pointers fetched earlier through GetInstance are no
    // longer valid.
    delete s_instance;
    s_instance = nullptr;
}

// Kind 1 names the scrambled file and other values the plain XML file. An empty result means there
// is no resources folder, and callers test for it before opening anything.
std::string CapabilityClass::GetExecutePath(int kind) {
    std::string folder = UtilForMac::GetURL();
    DEBUG_LOG("%s-->,ResourceURL:%s", "GetExecutePath", folder.c_str());
    // Without a resources folder there is no file to name; never fall back to the root folder.
    std::string path;
    if (!folder.empty())
        path = folder + "/" + (kind == 1 ? "RCNV.DAT" : "ConversionCaps.XML");
    DEBUG_LOG("%s-->,ResourcePath:%s", "GetExecutePath", path.c_str());
    return path;
}

// Tries the scrambled file first and the plain one when the first is absent or cannot be decoded.
// Exceptions do not leave this method; they are logged and become RCNV_ERR_CAPABILITY. A repeated
// call adds the entries of the new read behind the existing ones.
RCNVResultCode CapabilityClass::ReadCapabilityFile() {
    static const char kFunction[] = "ReadCapabilityFile";
    try {
        pt::ptree tree;
        bool parsed = false;

        std::string scrambledPath = GetExecutePath(1);
        // The trial opening tells an absent file, which is skipped without a log line, from one
        // that is there but fails to decode, which is logged. The temporary stream is closed again
        // before decoding starts.
        if (!scrambledPath.empty() && std::ifstream(scrambledPath, std::ios::binary).is_open()) {
            std::ostringstream text;
            if (RCNVClass::FileScramble_Com(scrambledPath, text) == RCNV_OK) {
                // A syntax error in here does not fall back to the plain file.
                ReadXmlText(text.str(), tree);
                parsed = true;
            } else {
                DEBUG_LOG("%s-->,Decode error", kFunction);
            }
        }

        // Also reached after a failed decode; whatever text had been produced by then is dropped
        // with its stream.
        if (!parsed) {
            std::string text;
            std::string plainPath = GetExecutePath(0);
            if (!plainPath.empty() &&
                ReadFileContents(plainPath, RCNVScramble::kMaxFileSize, text) == FileContentsResult::Ok)
                ReadXmlText(text, tree);
            else
                DEBUG_LOG("%s-->,xmlFile Read error", kFunction);
        }

        // If neither file could be read the tree is still empty. SetCompatibility then finds no
        // "ConversionCaps.Compatibilitys" and returns the error, so that case needs no separate
        // exit above.
        RCNVResultCode result = SetCompatibility(tree);
        // The order is fixed: this step fills the entries that SetCompatibility has just added and
        // marked.
        if (result == RCNV_OK)
            result = SetCapabilityList(tree);
        return result;
    } catch (const pt::xml_parser_error& e) {
        // The parser error derives from ptree_error, so its handler has to stand first; behind the
        // general one it would not be reached.
        DEBUG_LOG("%s-->,Boost xml_parser_error exceptions:%s", kFunction, e.what());
    } catch (const pt::ptree_error& e) {
        DEBUG_LOG("%s-->,Boost ptree_error exceptions:%s", kFunction, e.what());
    } catch (...) {
        DEBUG_LOG("%s-->,Unknown error", kFunction);
    }
    return RCNV_ERR_CAPABILITY;
}

// Compares codes exactly and returns the position of the first match, or -1. If a code occurs
// twice, for instance after a second read, the earlier entry is the one found.
std::int64_t CapabilityClass::GetCapIndex(const std::string& code) const {
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].strTetherRAWConditionCode == code)
            return static_cast<std::int64_t>(i);
    }
    return -1;
}

bool CapabilityClass::CheckCapExistence(const std::string& code) const {
    return GetCapIndex(code) >= 0;
}

// Copies the stored values into the caller's record. For an unknown code the record is left
// untouched and a result of its own is returned, so callers can tell that case from a failure
// while copying.
RCNVResultCode CapabilityClass::GetCapability(const std::string& code, Capability& record) {
    try {
        std::int64_t index = GetCapIndex(code);
        if (index < 0) {
            DEBUG_LOG("%s-->,Capability is not exist, tetherRAWConditonCode=%s", "GetCapability",
                      code.c_str());
            return RCNV_ERR_CAPABILITY_NOT_EXIST;
        }
        // The index is known to be zero or more here, so the conversion to an unsigned type keeps
        // its value.
        CopyCapability(m_entries[static_cast<std::size_t>(index)], record);
        return RCNV_OK;
    } catch (...) {
        DEBUG_LOG("%s-->,Unknown error", "GetCapability");
        return RCNV_ERR_CAPABILITY;
    }
}

void CapabilityClass::CopyCapability(const CapabilityFull& entry, Capability& record) {
    // Every flag, kind, limit and list; the destination's lists are replaced, not added to.
    record = entry.capability;
}

// Starts the entry from a default Capability. The parsers append to lists and change kinds only
// for certain words, so they rely on this clean start.
void CapabilityClass::InitCapability(const std::string& code, const std::string& configuration,
                                     CapabilityFull& entry) {
    entry.strTetherRAWConditionCode = code;
    entry.strConfiguration = configuration;
    entry.capability = Capability{};
}

bool CapabilityClass::ConvertValidStringToBool(const std::string& text) {
    // Exact and case-sensitive: "True", "1" and a "true" followed by a blank all give false.
    return text == "true";
}

RCNVResultCode CapabilityClass::SetCompatibility(const pt::ptree& tree) {
    static const char kFunction[] = "SetCompatibility";
    // Set before anything is added, so it points at the first entry of this read. With 3 entries
    // from an earlier read and 2 new ones it is 3, and SetCapabilityList fills positions 3 and 4.
    m_firstUnfilled = m_entries.size();
    try {
        const pt::ptree& list = tree.get_child("ConversionCaps.Compatibilitys");
        std::size_t count = list.count("Compatibility");
        // The limit applies to one read and is checked before the first entry is added, so a file
        // above it adds nothing. A count equal to the limit passes.
        if (count > kMaxCompatibilities) {
            DEBUG_LOG("%s-->,Too many Compatibility elements:%zu", kFunction, count);
            return RCNV_ERR_CAPABILITY;
        }
        for (const auto& [name, element] : list) {
            // The property tree also lists attributes and comments as children, so other names are
            // skipped rather than treated as errors.
            if (name != "Compatibility")
                continue;
            CapabilityFull entry;
            // The Device attribute becomes the lookup code and the element's text the
            // configuration name. A missing attribute throws and ends the read with an error; an
            // empty text is accepted here and rejected later by SetCapabilityList.
            InitCapability(element.get_child("<xmlattr>.Device").data(), element.data(), entry);
            m_entries.push_back(std::move(entry));
        }
        return RCNV_OK;
    } catch (const pt::ptree_bad_path& e) {
        DEBUG_LOG("%s-->,Missing specified element:%s", kFunction, e.what());
    } catch (const pt::ptree_error& e) {
        DEBUG_LOG("%s-->,Boost ptree_error exceptions:%s", kFunction, e.what());
    } catch (...) {
        DEBUG_LOG("%s-->,Unknown error", kFunction);
    }
    return RCNV_ERR_CAPABILITY;
}

RCNVResultCode CapabilityClass::SetCapabilityList(const pt::ptree& tree) {
    try {
        // Maps a configuration name to pointers into the tree, not to copies of the groups, so the
        // tree must outlive the index and stay unchanged while it is used.
        GroupIndex groups;
        std::string failure;
        bool indexed = false;
        // Only the entries of this read: entries of an earlier read already hold their values,
        // and reading them again would add every value a second time.
        for (std::size_t i = m_firstUnfilled; i < m_entries.size(); ++i) {
            CapabilityFull& entry = m_entries[i];
            // One entry without a configuration name fails the whole call; entries after it are
            // not filled.
            if (entry.strConfiguration.empty()) {
                DEBUG_LOG("%s-->,Configration is not exist", "SetCapabilityList");
                return RCNV_ERR_CAPABILITY;
            }
            // The groups are looked up once for all entries. Property groups that cannot be read
            // leave the entry as far as the groups before the fault fill it; the file is still read.
            if (!indexed) {
                // The result is not used on purpose: the failure text carries the outcome, and the
                // groups indexed before the fault are still applied. With no entries to fill, the
                // index is not built at all.
                IndexPropertyGroups(tree, groups, failure);
                indexed = true;
            }
            // The text is kept from the single indexing pass and logged again for each entry
            // handled, since the fault may have left any of them incomplete.
            if (!failure.empty())
                DEBUG_LOG("%s", failure.c_str());
            // A configuration with no group is not an error: the entry stays with its default
            // values and can still be found by its code.
            auto found = groups.find(entry.strConfiguration);
            if (found == groups.end())
                continue;
            RCNVResultCode result = ApplyPropertyGroups(found->second, entry);
            if (result != RCNV_OK)
                return result;
        }
        // Moves the mark past the filled entries, so calling this again without a new
        // SetCompatibility changes nothing. An early return above leaves the mark where it was.
        m_firstUnfilled = m_entries.size();
        return RCNV_OK;
    } catch (...) {
        DEBUG_LOG("%s-->,Unknown error", "SetCapabilityList");
        return RCNV_ERR_CAPABILITY;
    }
}

// Fills a single entry from the tree, building an index for this one call. Unlike
// SetCapabilityList it reports an indexing fault to the caller, though the groups found before the
// fault have been applied to the entry by then.
RCNVResultCode CapabilityClass::SetCapability(const pt::ptree& tree, const std::string& configuration,
                                              CapabilityFull& entry) {
    try {
        GroupIndex groups;
        std::string failure;
        const RCNVResultCode indexResult = IndexPropertyGroups(tree, groups, failure);
        if (!failure.empty())
            DEBUG_LOG("%s", failure.c_str());
        auto found = groups.find(configuration);
        const RCNVResultCode result =
            found == groups.end() ? RCNV_OK : ApplyPropertyGroups(found->second, entry);
        // A failure while applying takes precedence over an indexing fault.
        return result != RCNV_OK ? result : indexResult;
    } catch (...) {
        DEBUG_LOG("%s-->,Unknown error", "SetCapability");
        return RCNV_ERR_CAPABILITY;
    }
}

// Groups the PropertyGroup elements by their Config attribute, keeping document order within a
// name. The fault is returned as text instead of being logged, so the caller decides when and how
// often to write it.
RCNVResultCode CapabilityClass::IndexPropertyGroups(const pt::ptree& tree, GroupIndex& groups,
                                                    std::string& failure) {
    static const std::string kFunction = "SetCapability";
    failure.clear();
    try {
        for (const auto& [name, group] : tree.get_child("ConversionCaps.PropertyGroups")) {
            // A group without Config throws and ends the pass. With groups A, B, one without
            // Config, and C, the index holds A and B but not C. Other child names are passed over.
            if (name == "PropertyGroup")
                groups[group.get_child("<xmlattr>.Config").data()].push_back(&group);
        }
        return RCNV_OK;
    } catch (const pt::ptree_bad_path& e) {
        failure = kFunction + "-->,Missing specified element:" + e.what();
    } catch (const pt::ptree_error& e) {
        failure = kFunction + "-->,Boost ptree_error exceptions:" + e.what();
    } catch (...) {
        failure = kFunction + "-->,Unknown error";
    }
    return RCNV_ERR_CAPABILITY;
}

RCNVResultCode CapabilityClass::ApplyPropertyGroups(const std::vector<const pt::ptree*>& groups,
                                                    CapabilityFull& entry) {
    // Each group appends its values; without a bound, a file of many groups for one
    // configuration named by many cameras would multiply into more memory than there is.
    if (groups.size() > kMaxGroupsPerConfiguration) {
        DEBUG_LOG("%s-->,Too many PropertyGroup elements for one configuration:%zu, Config=%s",
                  "SetCapability", groups.size(), entry.strConfiguration.c_str());
        return RCNV_ERR_CAPABILITY;
    }
    // Every group of the configuration is applied, in document order.
    for (const pt::ptree* group : groups) {
        // The parsers write to separate members, while a later group overwrites flags and adds to
        // lists. Two groups that both offer "Color" therefore put its values into vColor twice.
        SetCapFileType(*group, entry);
        SetCapImageSize(*group, entry);
        SetCapImageQuality(*group, entry);
        SetCapPreviewImage(*group, entry);
        SetCapExposureBias(*group, entry);
        SetCapDynamicRange(*group, entry);
        SetCapWideDRange(*group, entry);
        SetCapToneStyle(*group, entry);
        SetCapBlackImageTone(*group, entry);
        SetCapMonochromaticColor(*group, entry);
        SetCapGrainEffect(*group, entry);
        SetCapLustreEffect(*group, entry);
        SetCapColorLustreBlue(*group, entry);
        SetCapWhiteBalance(*group, entry);
        SetCapWBColorTemp(*group, entry);
        SetCapWBShift_RB(*group, entry);
        SetCapSmoothSkinEffect(*group, entry);
        SetCapHighlightTone(*group, entry);
        SetCapShadowTone(*group, entry);
        SetCapColor(*group, entry);
        SetCapSharpness(*group, entry);
        SetCapNoiseReduction(*group, entry);
        SetCapClarity(*group, entry);
        SetCapOpticAcuityOpt(*group, entry);
        SetCapColorSpace(*group, entry);
        SetCapRating(*group, entry);
        SetCapBatteryType(*group, entry);
        SetCapCustomSetting(*group, entry);
        SetCapHDR(*group, entry);
        SetCapDigitalTeleConv(*group, entry);
        SetCapPortraitEnhancer(*group, entry);
    }
    return RCNV_OK;
}

// ---- Element parsers -----------------------------------------------------------------------

void CapabilityClass::SetCapFileType(const pt::ptree& group, CapabilityFull& entry) {
    Capability& cap = entry.capability;
    std::string word = ReadTypeLevel(group, __func__, "FileType", "false", "Std1", FileTypeParam,
                                     cap.bFileType, cap.vFileType);
    // The helper recognises "Std2" alone, so the two extended words are handled here. The flag is
    // tested again because the word is returned for a setting that is not offered as well.
    if (cap.bFileType && (word == "Ext1" || word == "Ext2"))
        cap.lFileTypeKind = 2;
}

void CapabilityClass::SetCapImageSize(const pt::ptree& group, CapabilityFull& entry) {
    Capability& cap = entry.capability;
    // Passing __func__ makes the helper's log line carry the name of this parser rather than its
    // own.
    ReadTypeLevel(group, __func__, "ImageSize", "false", "Std1", ImageSizeParam, cap.bImageSize,
                  cap.vImageSize);
}

void CapabilityClass::SetCapImageQuality(const pt::ptree& group, CapabilityFull& entry) {
    Capability& cap = entry.capability;
    ReadTypeLevel(group, __func__, "ImageQuality", "false", "Std1", ImageQualityParam, cap.bImageQuality,
                  cap.vImageQuality);
}

void CapabilityClass::SetCapPreviewImage(const pt::ptree& group, CapabilityFull& entry) {
    std::string text;
    bool offered = ReadValid(group, __func__, "PreviewImage", "false", text);
    // The string is one character long in both cases, holding the byte 1 or 0. Its size does not
    // tell whether a preview is offered, and read as a C string the zero case looks empty.
    entry.capability.strPreviewImage = std::string(1, offered ? '\x01' : '\x00');
}

void CapabilityClass::SetCapExposureBias(const pt::ptree& group, CapabilityFull& entry) {
    Capability& cap = entry.capability;
    std::string text;
    // A missing element counts as offered here, since the default is "true".
    cap.bExposureBias = ReadValid(group, __func__, "ExposureBias", "true", text);
    // The range is a sibling element of its own.
    std::string word = RCNVClass::GetXmlStringValue(group, "ExposureBiasRange", "M2P3");
    // The values depend on the range word, not on the element's own text. A group that has neither
    // element therefore offers the setting with the values of "M2P3".
    if (cap.bExposureBias)
        Append(cap.vExposureBias, ExposureBiasParam, word);
}

void CapabilityClass::SetCapDynamicRange(const pt::ptree& group, CapabilityFull& entry) {
    Capability& cap = entry.capability;
    ReadTextLevel(group, __func__, "DynamicRange", "true", DynamicRangeParam, cap.bDynamicRange,
                  cap.vDynamicRange);
}

void CapabilityClass::SetCapWideDRange(const pt::ptree& group, CapabilityFull& entry) {
    Capability& cap = entry.capability;
    ReadTextLevel(group, __func__, "WideDynamicRange", "false", WideDRangeParam, cap.bWideDRange,
                  cap.vWideDRange);
}

void CapabilityClass::SetCapToneStyle(const pt::ptree& group, CapabilityFull& entry) {
    Capability& cap = entry.capability;
    ReadTypeLevel(group, __func__, "ToneStyle", "false", "Std1", ToneStyleParam, cap.bToneStyle,
                  cap.vToneStyle);
}

void CapabilityClass::SetCapBlackImageTone(const pt::ptree& group, CapabilityFull& entry) {
    Capability& cap = entry.capability;
    ReadTextLevel(group, __func__, "BlackImageTone", "false", BlackImageToneParam, cap.bBlackImageTone,
                  cap.vBlackImageTone);
}

void CapabilityClass::SetCapMonochromaticColor(const pt::ptree& group, CapabilityFull& entry) {
    Capability& cap = entry.capability;
    std::string text;
    cap.bMonochromaticColor = ReadValid(group, __func__, "MonochromaticColor", "false", text);
    // One flag covers two lists, each filled from its own table with the same word, "true".
    if (cap.bMonochromaticColor) {
        Append(cap.vMonochromaticColorWC, MonochromaticColorWCParam, text);
        Append(cap.vMonochromaticColorRG, MonochromaticColorRGParam, text);
    }
}

void CapabilityClass::SetCapGrainEffect(const pt::ptree& group, CapabilityFull& entry) {
    Capability& cap = entry.capability;
    std::string text;
    cap.bGrainEffect = ReadValid(group, __func__, "GrainEffect", "true", text);
    std::string word = ReadWord(group, "GrainEffect", "Std1");
    if (!cap.bGrainEffect)
        return;
    // The strengths are looked up by the element's text and the sizes by its type. An offered
    // element of type "Std1" thus fills vGrainEffect and leaves the size list alone, while "Std2"
    // fills both.
    Append(cap.vGrainEffect, GrainEffectParam, text);
    // Only the "Std2" level lets the grain size be chosen.
    cap.bGrainEffectSize = word == "Std2";
    if (cap.bGrainEffectSize)
        Append(cap.vGrainEffectSize, GrainEffectSizeParam, word);
}

void CapabilityClass::SetCapLustreEffect(const pt::ptree& group, CapabilityFull& entry) {
    Capability& cap = entry.capability;
    ReadTextLevel(group, __func__, "LustreEffect", "false", LustreEffectParam, cap.bLustreEffect,
                  cap.vLustreEffect);
}

void CapabilityClass::SetCapColorLustreBlue(const pt::ptree& group, CapabilityFull& entry) {
    Capability& cap = entry.capability;
    ReadTextLevel(group, __func__, "ColorLustreBlue", "false", ColorLustreBlueParam, cap.bColorLustreBlue,
                  cap.vColorLustreBlue);
}

void CapabilityClass::SetCapWhiteBalance(const pt::ptree& group, CapabilityFull& entry) {
    Capability& cap = entry.capability;
    ReadTypeLevel(group, __func__, "WhiteBalance", "true", "Std1", WhiteBalanceParam, cap.bWhiteBalance,
                  cap.vWhiteBalance, &cap.lWhiteBalanceKind);
    // Added after the values of the type, so an offered white balance includes kWBAsShot even if
    // its type word yields nothing.
    if (cap.bWhiteBalance)
        cap.vWhiteBalance.push_back(kWBAsShot);
}

void CapabilityClass::SetCapWBColorTemp(const pt::ptree& group, CapabilityFull& entry) {
    Capability& cap = entry.capability;
    std::string text;
    cap.bWBColorTemp = ReadValid(group, __func__, "WBColorTemp", "true", text);
    std::string word = ReadWord(group, "WBColorTemp", "Std1");
    if (!cap.bWBColorTemp)
        return;
    // The two types are alternatives: a list of values or a pair of limits. bWBColorTempRange
    // tells readers of the record which one applies. Another word leaves the flag, the limits and
    // the list as they were.
    if (word == "Std1") {
        // Set explicitly because an earlier group of the same configuration may have chosen the
        // range.
        cap.bWBColorTempRange = false;
        Append(cap.vWBColorTemp, WBColorTempParam, word);
    } else if (word == "Std2") {
        // "Std2" stands for a range, not a list.
        cap.bWBColorTempRange = true;
        cap.lWBColorTempMax = kWBColorTempRangeMax;
        cap.lWBColorTempMin = kWBColorTempRangeMin;
    }
}

void CapabilityClass::SetCapWBShift_RB(const pt::ptree& group, CapabilityFull& entry) {
    Capability& cap = entry.capability;
    std::string text;
    cap.bWBShiftRB = ReadValid(group, __func__, "WBShift_RB", "true", text);
    if (!cap.bWBShiftRB)
        return;
    // This setting has no table and no level word; when offered, both axes get the same fixed
    // limits. When it is not offered the limits are not written, so they are to be read only
    // together with bWBShiftRB.
    cap.lWBShiftRMin = kWBShiftMin;
    cap.lWBShiftRMax = kWBShiftMax;
    cap.lWBShiftBMin = kWBShiftMin;
    cap.lWBShiftBMax = kWBShiftMax;
}

void CapabilityClass::SetCapSmoothSkinEffect(const pt::ptree& group, CapabilityFull& entry) {
    Capability& cap = entry.capability;
    ReadTextLevel(group, __func__, "SmoothSkinEffect", "false", smoothSkinEffectParam, cap.bSmoothSkinEffect,
                  cap.vSmoothSkinEffect);
}

void CapabilityClass::SetCapHighlightTone(const pt::ptree& group, CapabilityFull& entry) {
    Capability& cap = entry.capability;
    // The type chooses the values, and "Std2" also sets the kind to 2. With no element at all, the
    // defaults offer the setting with the values of "Std1".
    ReadTypeLevel(group, __func__, "HighlightTone", "true", "Std1", HighlightToneParam, cap.bHighlightTone,
                  cap.vHighlightTone, &cap.lHighlightToneKind);
}

void CapabilityClass::SetCapShadowTone(const pt::ptree& group, CapabilityFull& entry) {
    Capability& cap = entry.capability;
    // Follows the same rules as the highlight tone but keeps its own table and kind, so the two
    // can differ in one group.
    ReadTypeLevel(group, __func__, "ShadowTone", "true", "Std1", ShadowToneParam, cap.bShadowTone,
                  cap.vShadowTone, &cap.lShadowToneKind);
}

void CapabilityClass::SetCapColor(const pt::ptree& group, CapabilityFull& entry) {
    Capability& cap = entry.capability;
    // There are no variants by type here: an absent element and one with the text "true" give the
    // same values, and a type attribute would be ignored.
    ReadTextLevel(group, __func__, "Color", "true", ColorParam, cap.bColor, cap.vColor);
}

void CapabilityClass::SetCapSharpness(const pt::ptree& group, CapabilityFull& entry) {
    Capability& cap = entry.capability;
    ReadTextLevel(group, __func__, "Sharpness", "true", SharpnessParam, cap.bSharpness, cap.vSharpness);
}

// An offered setting can end with its flag true and an empty list, so code that uses the record
// must not assume a first value.
void CapabilityClass::SetCapNoiseReduction(const pt::ptree& group, CapabilityFull& entry) {
    Capability& cap = entry.capability;
    // No level carries the default word, so a missing "type" leaves the list empty.
    ReadTypeLevel(group, __func__, "NoiseReduction", "true", "type1", NoiseReductionParam,
                  cap.bNoiseReduction, cap.vNoiseReduction, &cap.lNoiseReductionKind);
}

void CapabilityClass::SetCapClarity(const pt::ptree& group, CapabilityFull& entry) {
    Capability& cap = entry.capability;
    ReadTextLevel(group, __func__, "Clarity", "false", ClarityParam, cap.bClarity, cap.vClarity);
}

void CapabilityClass::SetCapOpticAcuityOpt(const pt::ptree& group, CapabilityFull& entry) {
    Capability& cap = entry.capability;
    // The element name must match the file, although the table and the members go by other names.
    ReadTextLevel(group, __func__, "OpticAcuityOpt", "true", OAQModeParam, cap.bOpticAcuity,
                  cap.vOpticAcuity);
}

void CapabilityClass::SetCapColorSpace(const pt::ptree& group, CapabilityFull& entry) {
    Capability& cap = entry.capability;
    ReadTextLevel(group, __func__, "ColorSpace", "true", ColorSpaceParam, cap.bColorSpace, cap.vColorSpace);
}

void CapabilityClass::SetCapRating(const pt::ptree& group, CapabilityFull& entry) {
    Capability& cap = entry.capability;
    ReadTextLevel(group, __func__, "Rating", "false", RatingParam, cap.bRating, cap.vRating);
}

void CapabilityClass::SetCapBatteryType(const pt::ptree& group, CapabilityFull& entry) {
    Capability& cap = entry.capability;
    // The text is the level word itself; there is no valid flag.
    std::string word = RCNVClass::GetXmlStringValue(group, "Battery", "Type1");
    // The word is not compared with "true". If it stands for several values, all go into the list
    // and lBatteryType keeps the last; a word without values leaves both unchanged.
    for (std::int64_t value : LevelValues(BatteryTypeParam, word)) {
        cap.vBatteryType.push_back(value);
        cap.lBatteryType = static_cast<std::int32_t>(value);
    }
}

void CapabilityClass::SetCapCustomSetting(const pt::ptree& group, CapabilityFull& entry) {
    Capability& cap = entry.capability;
    std::string text;
    cap.bCustomSetting = ReadValid(group, __func__, "CustomSetting", "false", text);
    std::string word = ReadWord(group, "CustomSetting", "Std1");
    if (!cap.bCustomSetting)
        return;
    // Here the values come from the text and the kind from the type. ReadTypeLevel would look the
    // values up by the type instead, which is why this parser does not use it.
    Append(cap.vCustomSetting, CustomSettingParam, text);
    if (word == "Std2")
        cap.lCustomSettingKind = 2;
}

void CapabilityClass::SetCapHDR(const pt::ptree& group, CapabilityFull& entry) {
    Capability& cap = entry.capability;
    ReadTextLevel(group, __func__, "HDR", "false", HDRParam, cap.bHDR, cap.vHDR);
}

void CapabilityClass::SetCapDigitalTeleConv(const pt::ptree& group, CapabilityFull& entry) {
    Capability& cap = entry.capability;
    std::string text;
    cap.bDigitalTeleConv = ReadValid(group, __func__, "DigitalTeleConv", "false", text);
    std::string word = ReadWord(group, "DigitalTeleConv", "Std1");
    if (!cap.bDigitalTeleConv)
        return;
    Append(cap.vDigitalTeleConv, DigitalTeleConvParam, text);
    // "Std2" and "Std3" change only the kind; the values were already taken from the text above.
    // Other words, the default "Std1" among them, leave the kind as it is.
    if (word == "Std2")
        cap.lDigitalTeleConvKind = 2;
    else if (word == "Std3")
        cap.lDigitalTeleConvKind = 3;
}

void CapabilityClass::SetCapPortraitEnhancer(const pt::ptree& group, CapabilityFull& entry) {
    Capability& cap = entry.capability;
    // The default is "false", so a group that does not mention this element clears the flag and
    // adds no values.
    ReadTextLevel(group, __func__, "PortraitEnhancer", "false", PortraitEnhancerParam, cap.bPortraitEnhancer,
                  cap.vPortraitEnhancer);
}
