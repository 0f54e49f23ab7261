// Before any Qt header: GIO uses "signals" as a name.
#include <gio/gio.h>

#include "OpenWithApplications.h"

#include <QAction>
#include <QCoreApplication>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>

#include "Common/Localizer.h"
#include "DebugLog.h"
#include "Dispatcher.h"
#include "FileController.h"
#include "MainController.h"
#include "MainControllerRef.h"
#include "PLRFileInfo.h"

namespace {

// The file types the lists tell apart, numbered 1 to this count; createApplicationURLs sizes its
// table of seen kinds by it, so a new type needs this number raised.
constexpr int kFileKindCount = 4;
// Enough of the file's start for the content sniffers.
constexpr std::streamsize kSniffBytes = 4096;

// Lets a unique_ptr hold one GObject reference and drop it on every return path. Only references
// the caller owns belong in a GRef; borrowed pointers, such as the icon in IconName, must stay out
// of it.
struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using GRef = std::unique_ptr<T, GObjectUnref>;

// Gives either a theme name or an absolute path in the same string; OpenWithActions tells them
// apart by the leading slash. Other kinds of icon give an empty string, and the action then gets
// no icon.
std::string IconName(GAppInfo* info) {
    GIcon* icon = g_app_info_get_icon(info);
    if (!icon)
        return {};
    if (G_IS_THEMED_ICON(icon)) {
        // The names array belongs to the icon. A themed icon lists its names in order of
        // preference, so the first is the one to use.
        const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
        return names && names[0] ? names[0] : "";
    }
    if (G_IS_FILE_ICON(icon)) {
        // The path is a new string that must be freed here, and it is null when the icon's file
        // has no local path.
        gchar* path = g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon)));
        std::string result = path ? path : "";
        g_free(path);
        return result;
    }
    return {};
}

// Copies everything out of the GAppInfo, whose strings are only borrowed, so the entry stays valid
// after the info is released. Null fields become empty strings, except that a missing display name
// falls back to the id so that the menu item still has a text.
AppRegistryEntry EntryOf(GAppInfo* info) {
    AppRegistryEntry entry;
    const char* id = g_app_info_get_id(info);
    entry.id = id ? id : "";
    const char* name = g_app_info_get_display_name(info);
    entry.displayName = name ? name : entry.id;
    const char* executable = g_app_info_get_executable(info);
    entry.executable = executable ? executable : "";
    entry.iconName = IconName(info);
    return entry;
}

// "viewer.desktop" becomes "viewer". The strict size comparison keeps an id that is nothing but
// the suffix, so the result is empty only for an empty id.
std::string StripDesktop(const std::string& id) {
    constexpr std::string_view suffix = ".desktop";
    if (id.size() > suffix.size() && id.compare(id.size() - suffix.size(), suffix.size(), suffix) == 0)
        return id.substr(0, id.size() - suffix.size());
    return id;
}

// Entries compare by id alone, so two applications with the same name but different ids count as
// different here.
bool Contains(const std::vector<AppRegistryEntry>& list, const AppRegistryEntry& app) {
    return std::find(list.begin(), list.end(), app) != list.end();
}

} // namespace

// ---- GIO

std::string GioAppRegistry::contentTypeOf(const std::string& path) {
    std::string head(static_cast<size_t>(kSniffBytes), '\0');
    std::ifstream in(path, std::ios::binary);
    in.read(head.data(), kSniffBytes);
    // Cuts the buffer to the bytes really read, so that the zero padding is not sniffed as
    // content: a 100-byte file passes 100 bytes, not 4096. A file that cannot be opened leaves the
    // buffer empty, and only its name is left to guess from.
    head.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    gboolean uncertain = FALSE;
    gchar* type = g_content_type_guess(path.c_str(), reinterpret_cast<const guchar*>(head.data()),
                                       head.size(), &uncertain);
    std::string result = type ? type : "";
    g_free(type);
    return result;
}

std::vector<AppRegistryEntry> GioAppRegistry::applicationsForType(const std::string& contentType) {
    std::vector<AppRegistryEntry> result;
    GList* list = g_app_info_get_all_for_type(contentType.c_str());
    for (GList* node = list; node; node = node->next)
        result.push_back(EntryOf(G_APP_INFO(node->data)));
    // Each node carries its own reference, so nodes and objects are released together; the entries
    // already hold copies.
    g_list_free_full(list, g_object_unref);
    return result;
}

std::optional<AppRegistryEntry> GioAppRegistry::defaultForType(const std::string& contentType) {
    // The call hands over a reference, which GRef releases after EntryOf has copied the fields.
    // FALSE also admits applications that take paths rather than URIs.
    GRef<GAppInfo> info(g_app_info_get_default_for_type(contentType.c_str(), FALSE));
    if (!info)
        return std::nullopt;
    return EntryOf(info.get());
}

// Looks the id up again among all installed applications, since the menu entries keep only the id
// and the application may have been removed since the menu was built. True means the start was
// requested; a later failure reaches only the log.
bool GioAppRegistry::launch(const std::string& appId, const std::vector<std::string>& uris) {
    GRef<GAppInfo> chosen;
    GList* all = g_app_info_get_all();
    for (GList* node = all; node && !chosen; node = node->next) {
        const char* id = g_app_info_get_id(G_APP_INFO(node->data));
        // Takes a reference of its own, because the list's references are dropped right after the
        // loop. An info without an id can never match.
        if (id && appId == id)
            chosen.reset(G_APP_INFO(g_object_ref(node->data)));
    }
    g_list_free_full(all, g_object_unref);
    if (!chosen) {
        PLR_TRACE_LOG("open with: no application %s", appId.c_str());
        return false;
    }
    GList* list = nullptr;
    // The nodes point into the strings of uris without copying them, which is why the list is
    // later freed without freeing its elements.
    for (const auto& uri : uris)
        list = g_list_append(list, const_cast<char*>(uri.c_str()));
    g_app_info_launch_uris_async(
        chosen.get(), list, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer) {
            GError* error = nullptr;
            if (!g_app_info_launch_uris_finish(G_APP_INFO(source), result, &error)) {
                PLR_TRACE_LOG("open with failed: %s", error ? error->message : "");
                g_clear_error(&error);
            }
        },
        nullptr);
    g_list_free(list);
    return true;
}

// ---- lists

std::optional<OpenWithFile> OpenWithApplications::RegisteredFile(const std::string& fileID) {
    FileController* registry = MainController::GetInstance().GetFileController();
    if (registry == nullptr)
        return std::nullopt;
    HeldRef<PLRFileInfo> info(registry->GetFileInfo(fileID));
    if (!info)
        return std::nullopt;
    return OpenWithFile{info->getFilePath(), info->m_fileType};
}

std::shared_ptr<OpenWithApplications> OpenWithApplications::Holding(std::unique_ptr<IAppRegistry> registry) {
    if (registry == nullptr)
        return nullptr;
    std::shared_ptr<IAppRegistry> held = std::move(registry);
    // The object holds its registry by reference only, so the deleter keeps a shared pointer to
    // it. The object is deleted first, and the registry can go only once the deleter itself is
    // destroyed.
    return std::shared_ptr<OpenWithApplications>(
        new OpenWithApplications(*held, RegisteredFile, {}, kSelfDesktopId,
                                 QCoreApplication::applicationFilePath().toStdString()),
        [held](OpenWithApplications* openWith) { delete openWith; });
}

OpenWithApplications::OpenWithApplications(IAppRegistry& registry, FileLookup lookup,
                                           SelectionQuery selection, std::string selfDesktopId,
                                           std::string selfExecutable)
    : m_registry(registry), m_lookup(std::move(lookup)), m_selection(std::move(selection)),
      m_selfDesktopId(std::move(selfDesktopId)), m_selfExecutable(std::move(selfExecutable)) {}

std::vector<std::string> OpenWithApplications::selection() const {
    return m_selection ? m_selection() : std::vector<std::string>();
}

std::vector<OpenWithMenuItem> OpenWithApplications::delegateThumbnailPainApplications() {
    return getOtherAppMenuItems(std::nullopt);
}

std::vector<OpenWithMenuItem>
OpenWithApplications::delegatePreviewPainApplications(const std::string& previewFileID) {
    return getOtherAppMenuItems(std::vector<std::string>{previewFileID});
}

std::vector<AppRegistryEntry> OpenWithApplications::getOtherApplicationURLs(const std::string& path) {
    const std::string type = m_registry.contentTypeOf(path);
    return type.empty() ? std::vector<AppRegistryEntry>{} : m_registry.applicationsForType(type);
}

// Intersects the applications of one file per kind. If the first JPEG gives A, B, C and the first
// TIFF gives C, A, the result is C, A; a second JPEG no longer changes it. Files the lookup does
// not know are passed over, and defaults is filled without duplicates.
std::vector<AppRegistryEntry>
OpenWithApplications::createApplicationURLs(std::vector<AppRegistryEntry>& defaults,
                                            const std::optional<std::vector<std::string>>& fileIDs) {
    const std::vector<std::string> files = fileIDs ? *fileIDs : selection();
    std::vector<AppRegistryEntry> result;
    // Once a kind was intersected, an empty result means no application opens them all: it stays empty.
    bool intersected = false;
    // Indexed directly by file type, so slot 0 stays unused and the check below starts at slot 1.
    std::array<bool, kFileKindCount + 1> seen{};
    for (const auto& fileID : files) {
        const std::optional<OpenWithFile> file = m_lookup(fileID);
        if (!file)
            continue;
        PLR_TRACE_LOG("open with: %s", file->path.c_str());
        const bool known = file->fileType >= 1 && file->fileType <= kFileKindCount;
        const bool kindSeen = known && seen[static_cast<size_t>(file->fileType)];
        // With all four kinds taken in, a further file of a known kind can no longer narrow the
        // result, so the loop ends before reading that file's content type or default.
        if (kindSeen && std::all_of(seen.begin() + 1, seen.end(), [](bool s) { return s; }))
            break;
        const std::string type = m_registry.contentTypeOf(file->path);
        if (!type.empty()) {
            if (auto def = m_registry.defaultForType(type); def && !Contains(defaults, *def))
                defaults.push_back(*def);
        }
        // The default was recorded above on purpose before this test: a repeated kind, or a type
        // outside 1 to 4, still contributes its default but does not narrow the list.
        if (!known || kindSeen)
            continue;
        // A file without a content type counts as opened by no application, which empties the
        // intersection for the whole set.
        const std::vector<AppRegistryEntry> apps =
            type.empty() ? std::vector<AppRegistryEntry>{} : m_registry.applicationsForType(type);
        if (intersected) {
            std::vector<AppRegistryEntry> common;
            for (const auto& app : apps)
                if (Contains(result, app))
                    common.push_back(app);
            result = std::move(common);
        } else {
            result = apps;
            intersected = true;
        }
        seen[static_cast<size_t>(file->fileType)] = true;
    }
    return result;
}

// Matches by desktop id first, then by executable, which also finds this application registered
// under another id.
bool OpenWithApplications::isPLR(const AppRegistryEntry& app) const {
    if (!m_selfDesktopId.empty() && app.id == m_selfDesktopId)
        return true;
    if (m_selfExecutable.empty() || app.executable.empty())
        return false;
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path executable(app.executable);
    // An absolute path must name the same file, and equivalent also sees through symbolic links;
    // its error argument turns a missing file into false instead of an exception. A bare command
    // such as "viewer" has no directory to compare, so the file name alone decides.
    if (executable.is_absolute())
        return executable == fs::path(m_selfExecutable) ||
               fs::equivalent(executable, m_selfExecutable, error);
    return executable.filename() == fs::path(m_selfExecutable).filename();
}

// True when another id shares the display name, in which case the title needs the id to tell the
// two apart.
bool OpenWithApplications::isNeedDisplayVersion(const std::vector<AppRegistryEntry>& apps,
                                                const AppRegistryEntry& target) {
    return std::any_of(apps.begin(), apps.end(), [&](const AppRegistryEntry& app) {
        return app.id != target.id && app.displayName == target.displayName;
    });
}

std::vector<OpenWithMenuItem>
OpenWithApplications::getOtherAppMenuItems(const std::optional<std::vector<std::string>>& fileIDs) {
    std::vector<AppRegistryEntry> defaults;
    std::vector<AppRegistryEntry> apps = createApplicationURLs(defaults, fileIDs);
    // Sorts by name without regard to case; being stable, it leaves equal names in the registry's
    // order.
    std::stable_sort(apps.begin(), apps.end(), [](const AppRegistryEntry& a, const AppRegistryEntry& b) {
        return QString::fromStdString(a.displayName)
                   .compare(QString::fromStdString(b.displayName), Qt::CaseInsensitive) < 0;
    });
    // A default is marked only when the files agree on one. If ORW files open in A and JPEG files
    // in B, defaults holds two entries and no item is marked.
    const std::optional<AppRegistryEntry> defaultApp =
        defaults.size() == 1 ? std::optional<AppRegistryEntry>(defaults.front()) : std::nullopt;
    std::vector<OpenWithMenuItem> items;
    // Stays empty when no list was given, which makes selectApplication ask for the selection when
    // the item is chosen.
    const std::vector<std::string> list = fileIDs ? *fileIDs : std::vector<std::string>{};
    for (const auto& app : apps) {
        if (isPLR(app))
            continue;
        OpenWithMenuItem item;
        item.appId = app.id;
        item.iconName = app.iconName;
        item.fileIDList = list;
        item.title = QString::fromStdString(app.displayName);
        const bool isDefault = defaultApp && *defaultApp == app;
        if (isDefault)
            item.title += " " + Localizer::text("MENU_OPEN_FILES_DEFAULT");
        // Compares against the full list, including this application's own entry, so a namesake of
        // it also gets its id: "Viewer （viewer）".
        if (isNeedDisplayVersion(apps, app))
            item.title += QString::fromUtf8(" （%1）").arg(QString::fromStdString(StripDesktop(app.id)));
        if (isDefault) {
            // Puts the default and a separator, the item with an empty id, in front of whatever is
            // already there. Sorted A, B, C with B as the default become B, separator, A, C.
            items.insert(items.begin(), {item, OpenWithMenuItem{}});
        } else {
            items.push_back(std::move(item));
        }
    }
    return items;
}

bool OpenWithApplications::selectApplication(const std::string& appId,
                                             const std::vector<std::string>& fileIDList) {
    const std::vector<std::string> files = fileIDList.empty() ? selection() : fileIDList;
    std::vector<std::string> uris;
    for (const auto& fileID : files) {
        if (const std::optional<OpenWithFile> file = m_lookup(fileID))
            uris.push_back(QUrl::fromLocalFile(QString::fromStdString(file->path)).toEncoded().toStdString());
    }
    if (uris.empty())
        return false;
    if (!m_registry.launch(appId, uris)) {
        PLR_TRACE_LOG("open with %s: not launched", appId.c_str());
        return false;
    }
    return true;
}

QList<QAction*> OpenWithActions(const std::vector<OpenWithMenuItem>& entries, QObject* parent,
                                OpenWithChoice choose) {
    QList<QAction*> actions;
    for (const OpenWithMenuItem& entry : entries) {
        auto* action = new QAction(parent);
        actions.push_back(action);
        if (entry.appId.empty()) {
            action->setSeparator(true);
            continue;
        }
        action->setText(entry.title);
        if (!entry.iconName.empty()) {
            const QString name = QString::fromStdString(entry.iconName);
            action->setIcon(name.startsWith('/') ? QIcon(name) : QIcon::fromTheme(name));
        }
        // The id and files are captured by value, since the entries may be gone when the user
        // chooses. With the action as context, the connection ends when the action is deleted.
        QObject::connect(action, &QAction::triggered, action,
                         [choose, appId = entry.appId, files = entry.fileIDList] { choose(appId, files); });
    }
    return actions;
}

void FillOpenWithMenuLater(Dispatcher* dispatcher, QAction* openWith, OpenWithSource source) {
    if (!source.find)
        return;
    // The action may be deleted while the lookup runs. The worker only carries this guarded
    // pointer along; it is tested and used in the fill step, on the main thread.
    QPointer<QAction> target(openWith);
    auto gather = [dispatcher, target, source = std::move(source)] {
        std::vector<OpenWithMenuItem> entries = source.find();
        auto fill = [target, choose = source.choose, entries = std::move(entries)] {
            if (target == nullptr)
                return;
            // Widgets may be created only on the main thread, so this waits for the fill step. If
            // the action's parent is not a widget, the menu has no parent. The new actions belong
            // to the menu and go with it.
            auto* menu = new QMenu(qobject_cast<QWidget*>(target->parent()));
            menu->addActions(OpenWithActions(entries, menu, choose));
            // The old submenu is deleted only after the new one is set, so the action does not
            // point to a deleted menu in between.
            QMenu* previous = target->menu();
            target->setMenu(menu);
            delete previous;
        };
        if (dispatcher != nullptr)
            dispatcher->PostToMain(std::move(fill));
        else
            fill();
    };
    if (dispatcher != nullptr)
        dispatcher->PostToBackground(std::move(gather));
    else
        gather();
}

OpenWithSource OpenWithSourceFor(const std::shared_ptr<OpenWithApplications>& openWith,
                                 std::vector<std::string> fileIDs) {
    if (openWith == nullptr || fileIDs.empty())
        return {};
    OpenWithSource source;
    // The shared pointer keeps the lists alive until the lookup is done, even if their owner lets
    // go meanwhile. The files are named here, so the worker never asks for the selection.
    source.find = [openWith, fileIDs = std::move(fileIDs)] {
        return openWith->getOtherAppMenuItems(fileIDs);
    };
    // The actions hold this choice as long as the menu exists, so a weak pointer keeps the menu
    // from prolonging the lists' life. Once they are gone, choosing an item does nothing.
    source.choose = [weak = std::weak_ptr<OpenWithApplications>(openWith)](
                        const std::string& appId, const std::vector<std::string>& files) {
        if (std::shared_ptr<OpenWithApplications> current = weak.lock())
            current->selectApplication(appId, files);
    };
    return source;
}
