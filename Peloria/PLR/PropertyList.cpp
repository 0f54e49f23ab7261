/*
 * Loads property-list dictionaries from disk, gives typed access to their values and writes them
 * back. ReadPlistStore goes through ReadPlistDictionary, which bounds the size and nesting of the
 * text before the library parses it; a path that exists but yields no dictionary is renamed aside
 * and queued until TakeKeptStores collects it. That queue is the only state kept between calls and
 * has its own mutex. The look-ups return copies that outlive the tree, while the setters hand new
 * nodes over to the dictionary.
 */
#include "PropertyList.h"

#include "DebugLog.h"
#include "FileContents.h"
#include "SafeFileWrite.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <utility>

namespace {

// Our files are a few kilobytes; these bounds only keep a damaged file from costing much.
constexpr std::size_t kMaxPlistFileSize = 16 * 1024 * 1024;
// The property-list parser descends one call per nested container; our files nest two deep.
constexpr int kMaxNesting = 64;
// Kept copies of a store looked for before one is given up (each needs a free name).
constexpr int kMaxKeptNames = 1000;

// Skips to the end marker; false when the text ends first.
bool SkipPast(std::string_view text, std::size_t& pos, std::string_view end) {
    const std::size_t found = text.find(end, pos);
    if (found == std::string_view::npos)
        return false;
    // Scanning resumes behind the marker; when the marker is not found, pos stays where it was.
    pos = found + end.size();
    return true;
}

// True when no container of the XML text nests deeper than the limit. Comments, CDATA sections
// and declarations are skipped, as the parser skips them.
bool NestingWithinLimit(std::string_view text, int limit) {
    // For a plist element holding a dict that holds a self-closed array, depth goes 1, 2, stays 2,
    // then 1 and 0. Leaf elements such as keys count too while they are open.
    int depth = 0;
    std::size_t pos = 0;
    while ((pos = text.find('<', pos)) != std::string_view::npos) {
        const std::string_view rest = text.substr(pos);
        if (rest.starts_with("<!--")) {
            // Text that ends inside a comment, section or tag opens no further container, so the
            // check passes and the malformed text is left to the parser.
            if (!SkipPast(text, pos, "-->"))
                return true;
            continue;
        }
        if (rest.starts_with("<![CDATA[")) {
            if (!SkipPast(text, pos, "]]>"))
                return true;
            continue;
        }
        // Tested after comments and CDATA, which also begin with these characters: ending those at
        // the first '>' would count tags that are mere text inside them.
        if (rest.starts_with("<?") || rest.starts_with("<!")) {
            if (!SkipPast(text, pos, ">"))
                return true;
            continue;
        }
        std::size_t close = text.find('>', pos);
        if (close == std::string_view::npos)
            return true;
        const std::string_view tag = text.substr(pos + 1, close - pos - 1);
        pos = close + 1;
        if (tag.starts_with('/')) {
            // A surplus closing tag must not take depth below zero, or later containers could nest
            // deeper than the limit unnoticed.
            if (depth > 0)
                --depth;
        } else if (!tag.ends_with('/')) {
            if (++depth > limit)
                return false;
        }
    }
    return true;
}

// Checks the node first, so the typed look-ups accept a null or non-dictionary node and answer
// with no value. The returned node still belongs to the dictionary.
plist_t Item(plist_t dict, const char* key) {
    if (dict == nullptr || plist_get_node_type(dict) != PLIST_DICT)
        return nullptr;
    return plist_dict_get_item(dict, key);
}

} // namespace

PlistPtr ReadPlistDictionary(const std::string& path) {
    std::string text;
    if (ReadFileContents(path, kMaxPlistFileSize, text) != FileContentsResult::Ok || text.empty())
        return nullptr;
    // Has to come before the parse, since it is the parser's recursion that it bounds.
    if (!NestingWithinLimit(text, kMaxNesting))
        return nullptr;
    plist_t root = nullptr;
    plist_from_xml(text.data(), static_cast<uint32_t>(text.size()), &root);
    // Owned before the type check, so that a root of another type is freed on the early return.
    PlistPtr owned(root);
    if (root == nullptr || plist_get_node_type(root) != PLIST_DICT)
        return nullptr;
    return owned;
}

std::string KeepDamagedFile(const std::string& path) {
    for (int n = 1; n <= kMaxKeptNames; ++n) {
        const std::string kept = path + (n == 1 ? ".damaged" : ".damaged-" + std::to_string(n));
        if (RenameNoReplace(path, kept)) {
            PLR_TRACE_LOG("%s could not be read; kept as %s", path.c_str(), kept.c_str());
            return kept;
        }
        // Only a taken name is worth another try; any other error ends the search.
        if (errno != EEXIST)
            break;
    }
    PLR_TRACE_LOG("%s could not be read, nor kept aside", path.c_str());
    return {};
}

namespace {

std::mutex g_keptLock;
std::vector<KeptStore> g_kept;

} // namespace

PlistPtr ReadPlistStore(const std::string& path, const char* what) {
    PlistPtr dict = ReadPlistDictionary(path);
    struct stat status {};
    // Tells a missing file, which is no damage, from one that exists but gave no dictionary. lstat
    // also sees a symbolic link whose target is gone, and that is moved aside too.
    if (dict == nullptr && lstat(path.c_str(), &status) == 0) {
        std::string kept = KeepDamagedFile(path);
        // A file that could not be moved is not queued; the caller gets null in either case.
        if (!kept.empty()) {
            std::lock_guard lock(g_keptLock);
            g_kept.push_back({what, std::move(kept)});
        }
    }
    return dict;
}

std::vector<KeptStore> TakeKeptStores() {
    std::lock_guard lock(g_keptLock);
    // Taking and emptying the list under one lock means that no entry is lost or handed out twice.
    return std::exchange(g_kept, {});
}

bool WritePlistFile(const std::string& path, plist_t root) {
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    if (xml == nullptr)
        return false;
    // The outcome is held in a variable so that the library's buffer is freed on failure as well.
    const bool written = ReplaceFileAtomically(path, xml, length) == FileWriteResult::Ok;
    plist_to_xml_free(xml);
    return written;
}

std::optional<int64_t> PlistInteger(plist_t dict, const char* key) {
    plist_t item = Item(dict, key);
    if (item == nullptr || plist_get_node_type(item) != PLIST_UINT)
        return std::nullopt;
    uint64_t value = 0;
    plist_get_uint_val(item, &value);
    // The cast keeps the bit pattern, so a value of 2^64 - 1 is returned as -1.
    return static_cast<int64_t>(value);
}

std::optional<bool> PlistBoolean(plist_t dict, const char* key) {
    plist_t item = Item(dict, key);
    if (item == nullptr || plist_get_node_type(item) != PLIST_BOOLEAN)
        return std::nullopt;
    uint8_t value = 0;
    plist_get_bool_val(item, &value);
    return value != 0;
}

std::optional<std::string> PlistString(plist_t dict, const char* key) {
    plist_t item = Item(dict, key);
    if (item == nullptr || plist_get_node_type(item) != PLIST_STRING)
        return std::nullopt;
    uint64_t length = 0;
    // The pointer leads into the node's own memory, hence the copy below. A string node without
    // text counts as present but empty.
    const char* text = plist_get_string_ptr(item, &length);
    if (text == nullptr)
        return std::string();
    return std::string(text, static_cast<std::size_t>(length));
}

void PlistSetInteger(plist_t dict, const char* key, int64_t value) {
    plist_dict_set_item(dict, key, plist_new_uint(static_cast<uint64_t>(value)));
}

// The dictionary takes over the new node, so nothing is freed here.
void PlistSetBoolean(plist_t dict, const char* key, bool value) {
    plist_dict_set_item(dict, key, plist_new_bool(value ? 1 : 0));
}

void PlistSetString(plist_t dict, const char* key, const std::string& value) {
    plist_dict_set_item(dict, key, plist_new_string(value.c_str()));
}

void PlistForEach(plist_t dict, const std::function<void(const char* key, plist_t value)>& visit) {
    if (dict == nullptr || plist_get_node_type(dict) != PLIST_DICT)
        return;
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(dict, &iter);
    if (iter == nullptr)
        return;
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(dict, iter, &key, &value);
        // A null key or value marks the end of the dictionary.
        if (key == nullptr || value == nullptr) {
            free(key);
            break;
        }
        // The key is freed right after the call, so a visitor that keeps it must copy it; the
        // value stays with the dictionary.
        visit(key, value);
        free(key);
    }
    free(iter);
}

// Parses the key and prints the number back, which admits one spelling per index. With "%03d",
// "007" gives 7, but "7" prints as "007" and is refused; with "%d" it is the other way round, and
// "-0" fails with both.
std::optional<int32_t> PlistIndexKey(const char* key, const char* format) {
    const std::size_t length = strlen(key);
    // INT32_MAX has ten digits, so longer keys cannot be an index, and what passes fits the print
    // buffer below.
    if (length == 0 || length > 10)
        return std::nullopt;
    int64_t index = 0;
    const auto [end, error] = std::from_chars(key, key + length, index);
    // The end check refuses keys with trailing characters, such as "12a".
    if (error != std::errc() || end != key + length || index < 0 || index > INT32_MAX)
        return std::nullopt;
    char printed[16];
    snprintf(printed, sizeof printed, format, static_cast<int>(index));
    if (strcmp(printed, key) != 0)
        return std::nullopt;
    return static_cast<int32_t>(index);
}
