// The XML property-list files of the application's stores. Reading is bounded in size and nesting;
// writing goes to a temporary file beside the target that is flushed and renamed over it.
#pragma once

#include <plist/plist.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// The root dictionary of the property list at path; null when the file is missing, too large,
// not an XML property list, or its root is not a dictionary.
PlistPtr ReadPlistDictionary(const std::string& path);

// ReadPlistDictionary for a store about to be loaded: whatever lies at path but cannot be read is
// first kept beside it under a free name ("NAME.damaged", "NAME.damaged-2", ...), so that the
// defaults written later replace nothing the user had. `what` names the store to the user (a text
// key); the stores kept aside are remembered until taken.
PlistPtr ReadPlistStore(const std::string& path, const char* what);

struct KeptStore {
    std::string what; // the text key naming the store
    std::string kept; // where the unreadable file lies now
};
// The stores kept aside since the last call, in the order they were read.
std::vector<KeptStore> TakeKeptStores();

// The name a damaged store was kept under; empty when it could not be moved.
std::string KeepDamagedFile(const std::string& path);

// Replaces (or creates) the file at path with the node as an XML property list. On failure the
// previous file is left as it was and nothing is left behind.
bool WritePlistFile(const std::string& path, plist_t root);

// Typed look-ups in a dictionary: a missing key, and a value of another type, give no value.
std::optional<int64_t> PlistInteger(plist_t dict, const char* key);
std::optional<bool> PlistBoolean(plist_t dict, const char* key);
std::optional<std::string> PlistString(plist_t dict, const char* key);

// Setters that replace the value of the key. Integers are stored signed.
void PlistSetInteger(plist_t dict, const char* key, int64_t value);
void PlistSetBoolean(plist_t dict, const char* key, bool value);
void PlistSetString(plist_t dict, const char* key, const std::string& value);

// Calls visit for every key of the dictionary, in the file's order.
void PlistForEach(plist_t dict, const std::function<void(const char* key, plist_t value)>& visit);

// The index that a numbered key stands for, when the key is exactly the index printed with
// format ("%03d" or "%d"); no value for any other key.
std::optional<int32_t> PlistIndexKey(const char* key, const char* format);
