// Opening files in another application: the applications the system registers for every kind of
// file in a set, with the common default first and this application left out, and the launch of the
// chosen one. The registry is reached through IAppRegistry (GIO in the application, a fake in tests).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QList>

#include "MenuModel.h"

class Dispatcher;
class QAction;
class QObject;

struct AppRegistryEntry {
    std::string id; // the desktop-file id, "viewer.desktop"
    std::string displayName;
    std::string executable;
    std::string iconName; // a theme icon name or an absolute file path; may be empty
    bool operator==(const AppRegistryEntry& other) const { return id == other.id; }
};

class IAppRegistry {
public:
    virtual ~IAppRegistry() = default;
    // From the file's name and first bytes; empty when nothing is known.
    virtual std::string contentTypeOf(const std::string& path) = 0;
    virtual std::vector<AppRegistryEntry> applicationsForType(const std::string& contentType) = 0;
    virtual std::optional<AppRegistryEntry> defaultForType(const std::string& contentType) = 0;
    // Starts the application with the URIs without waiting for it; false when it could not start.
    virtual bool launch(const std::string& appId, const std::vector<std::string>& uris) = 0;
};

// The system's registry through GIO.
class GioAppRegistry : public IAppRegistry {
public:
    std::string contentTypeOf(const std::string& path) override;
    std::vector<AppRegistryEntry> applicationsForType(const std::string& contentType) override;
    std::optional<AppRegistryEntry> defaultForType(const std::string& contentType) override;
    bool launch(const std::string& appId, const std::vector<std::string>& uris) override;
};

// A registered file as the open-with lists need it.
struct OpenWithFile {
    std::string path;
    int32_t fileType = 0; // 1 ORW, 2 JPEG, 3 TIFF, 4 HEIF
};

class OpenWithApplications {
public:
    using FileLookup = std::function<std::optional<OpenWithFile>(const std::string& fileID)>;
    using SelectionQuery = std::function<std::vector<std::string>()>;
    // This application's desktop-file id.
    static constexpr const char* kSelfDesktopId = "peloria.desktop";
    // The file as the application core's registry knows it; nothing for an unknown ID.
    static std::optional<OpenWithFile> RegisteredFile(const std::string& fileID);
    // Lists over the core's registry of files that keep the application registry with them, so that
    // a lookup on another thread may outlive whoever made them. No selection query: every lookup and
    // launch names its files. Null without a registry.
    static std::shared_ptr<OpenWithApplications> Holding(std::unique_ptr<IAppRegistry> registry);

    // selfDesktopId and selfExecutable identify this application among the registered ones. Without
    // a selection query the selection is empty.
    OpenWithApplications(IAppRegistry& registry, FileLookup lookup, SelectionQuery selection,
                         std::string selfDesktopId, std::string selfExecutable);

    // Items for the thumbnail selection, and for the file of the active preview pane.
    std::vector<OpenWithMenuItem> delegateThumbnailPainApplications();
    std::vector<OpenWithMenuItem> delegatePreviewPainApplications(const std::string& previewFileID);

    // No list: the selection at the moment of asking.
    std::vector<OpenWithMenuItem>
    getOtherAppMenuItems(const std::optional<std::vector<std::string>>& fileIDs);
    // The applications that open every kind in the list; defaults receives each file's default.
    std::vector<AppRegistryEntry>
    createApplicationURLs(std::vector<AppRegistryEntry>& defaults,
                          const std::optional<std::vector<std::string>>& fileIDs);
    std::vector<AppRegistryEntry> getOtherApplicationURLs(const std::string& path);
    bool isPLR(const AppRegistryEntry& app) const;
    static bool isNeedDisplayVersion(const std::vector<AppRegistryEntry>& apps,
                                     const AppRegistryEntry& target);
    // An empty list opens the selection at the moment of choosing. False when nothing was launched.
    bool selectApplication(const std::string& appId, const std::vector<std::string>& fileIDList);

private:
    std::vector<std::string> selection() const;

    IAppRegistry& m_registry;
    FileLookup m_lookup;
    SelectionQuery m_selection;
    std::string m_selfDesktopId;
    std::string m_selfExecutable;
};

// Someone chose an application of the open-with entries for these files (empty: the selection).
using OpenWithChoice =
    std::function<void(const std::string& appId, const std::vector<std::string>& fileIDList)>;
// The entries as actions owned by parent (may be null), in order; an entry without application is a
// separator.
QList<QAction*> OpenWithActions(const std::vector<OpenWithMenuItem>& entries, QObject* parent,
                                OpenWithChoice choose);

// Where an open-with submenu's entries come from. The lookup runs off the main thread and touches no
// view; the choice runs on the main thread. Without a lookup the submenu stays empty.
struct OpenWithSource {
    std::function<std::vector<OpenWithMenuItem>()> find;
    OpenWithChoice choose;
};
// Fills the item's submenu once its entries are known, so that the menu opens without waiting for
// the registry: the lookup runs on the dispatcher's background pool, and on the main thread the
// entries become actions in a new submenu that replaces the item's one. An item deleted by then (its
// menu closed and gone) is left alone. Without a dispatcher all of it runs at once.
void FillOpenWithMenuLater(Dispatcher* dispatcher, QAction* openWith, OpenWithSource source);
// The entries for these files, taken on the main thread: the lookup keeps the lists alive, the
// choice reaches them only while they live. Empty without lists or files.
OpenWithSource OpenWithSourceFor(const std::shared_ptr<OpenWithApplications>& openWith,
                                 std::vector<std::string> fileIDs);
