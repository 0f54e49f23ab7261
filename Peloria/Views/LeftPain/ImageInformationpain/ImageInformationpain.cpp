/*
 * Supplies a table of titles and values describing one image file. initializeProperty builds the
 * titles with blank values; viewExifInfo then reads the file in the background and posts the
 * values to the main thread. They are installed only while their request number still equals the
 * generation counter, which each new request or clear raises. The table pulls its cells through
 * numberOfRowsInTableView and objectValue after the reload callback.
 */
#include "ImageInformationpain.h"

#include <QStringDecoder>

#include <array>
#include <utility>

#include "DebugLog.h"
#include "Common/UIUtility.h"
#include "Dispatcher.h"
#include "FileController.h"
#include "MainController.h"
#include "PLRFileInfo.h"
#include "PLRImageExifInfo.h"

namespace {

constexpr const char* kTitleColumn = "TITLE";

// A traced scope under the name the trace log has always shown for it.
#define PANE_TRACE(name)                                                                                     \
    TraceScope paneTraceScope(__FILE__, name, __LINE__,                                                      \
                              DebugLogWrite(__FILE__, name, __LINE__, GetTickCount(), ">>>\t"))

} // namespace

// One bad byte blanks the whole text. The stateless decoder also counts a sequence cut off at the
// end as an error: the bytes 41 E9 give an empty string, as E9 opens a sequence that never
// finishes.
std::string ValidUtf8OrEmpty(const std::string& text) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    return decoder.hasError() ? std::string() : text;
}

// Jobs hold this weakly, but a background read locks it while it runs, so it can outlive the pane
// for a while. That is why owner is checked besides the lock.
struct ImageInformationpain::State {
    Services services;
    std::unique_ptr<Dispatcher> ownDispatcher;
    std::function<void()> reload;
    ImageInformationpain* owner = nullptr; // null once the pane is gone; main thread only
    // Counts the requests and clears, on the main thread; a result installs only while its
    // request is the latest.
    uint64_t generation = 0;
};

namespace {

// The 55 values of the file, "" each where they cannot be shown; empty when it is not registered.
std::vector<std::string> BuildValues(const ImageInformationpain::Services& services,
                                     const std::string& fileID) {
    FileController* registry = services.registry ? services.registry() : nullptr;
    PLRFileInfo* info = registry != nullptr ? registry->GetFileInfo(fileID) : nullptr;
    if (info == nullptr)
        return {};
    // Zeroed because the model is built from this record even when the read returns an error.
    _RCNV_EXIF_INFO exif{};
    const std::string path = info->getFilePath();
    const RCNVResultCode result = services.getImageFileInfo(path.c_str(), &exif);
    PLRImageExifInfo model;
    const _RCNV_OBJECT_INFO objectInfo = info->m_objectInfo.toRecord();
    model.BuildViewerData(&objectInfo, &exif);
    std::vector<std::string> values;
    values.reserve(model.GetViewerRows().size());
    for (const ExifViewerRow* row : model.GetViewerRows()) {
        // Without the library's record only the file's own rows have something to show.
        const bool shown = result == 0 || PLRImageExifInfo::ReadsObjectInfo(row->id);
        // A hidden row still adds a blank, so that value i keeps belonging to title i.
        values.push_back(shown ? ValidUtf8OrEmpty(row->value) : std::string());
    }
    // Each path that got a non-null info has to reach this call; the values are copies and do not
    // need it afterwards.
    info->Release();
    return values;
}

} // namespace

ImageInformationpain::ImageInformationpain(Services services) : m_state(std::make_shared<State>()) {
    State& s = *m_state;
    s.owner = this;
    s.services = std::move(services);
    // A dispatcher passed in is not owned. Background jobs still post their result through it, so
    // it must outlive them.
    if (s.services.dispatcher == nullptr) {
        s.ownDispatcher = std::make_unique<QtDispatcher>(2);
        s.services.dispatcher = s.ownDispatcher.get();
    }
    if (!s.services.registry)
        s.services.registry = [] { return MainController::GetInstance().GetFileController(); };
    if (!s.services.getImageFileInfo)
        s.services.getImageFileInfo = [](const char* path, _RCNV_EXIF_INFO* exif) {
            return RCNV_GetImageFileInfo(path, exif);
        };
}

// Belongs on the main thread, where posted results read owner without a lock.
ImageInformationpain::~ImageInformationpain() {
    m_state->owner = nullptr;
    m_state->reload = nullptr;
}

void ImageInformationpain::setReload(std::function<void()> reload) {
    m_state->reload = std::move(reload);
}

void ImageInformationpain::initializeProperty() {
    m_titles.clear();
    m_values.clear();
    // The first model of the process fills the label tables, here on the main thread.
    PLRImageExifInfo model;
    // Zeroed records are enough here, since only the titles are kept and each value starts blank.
    const std::array<uint8_t, sizeof(_RCNV_OBJECT_INFO)> object{};
    const std::array<uint8_t, sizeof(_RCNV_EXIF_INFO)> exif{};
    model.BuildViewerData(reinterpret_cast<const _RCNV_OBJECT_INFO*>(object.data()),
                          reinterpret_cast<const _RCNV_EXIF_INFO*>(exif.data()));
    for (const ExifViewerRow* row : model.GetViewerRows()) {
        m_titles.push_back(row->title);
        m_values.emplace_back();
    }
    reloadTableView();
}

void ImageInformationpain::viewExifInfo(const std::string& fileID, const PLRImageInfo* /*imageInfo*/) {
    PANE_TRACE("-[ImageInformationpain viewExifInfo:imageInfo:]");
    State& s = *m_state;
    // Until the result arrives objectValue answers with blanks, while the row count, taken from
    // the titles, stays the same.
    m_values.clear();
    m_fileID = fileID;
    // If two quick calls take 1 and 2, the result of 1 finds the counter at 2 and is dropped,
    // whichever read finishes first.
    const uint64_t request = ++s.generation;
    std::weak_ptr<State> weak = m_state;
    s.services.dispatcher->PostToBackground([weak, fileID, request] {
        const auto state = weak.lock();
        if (!state)
            return;
        std::vector<std::string> values = BuildValues(state->services, fileID);
        state->services.dispatcher->PostToMain([weak, request, values = std::move(values)]() mutable {
            const auto current = weak.lock();
            if (!current || current->owner == nullptr || current->generation != request)
                return; // a later request or a clear came meanwhile
            current->owner->m_values = std::move(values);
            current->owner->reloadTableView();
        });
    });
}

void ImageInformationpain::clearExifInfo() {
    PANE_TRACE("-[ImageInformationpain clearExifInfo]");
    // Without this step a read still under way would fill the table again after the clear.
    ++m_state->generation;
    m_values.clear();
    m_fileID.clear();
    reloadTableView();
}

// The callback is looked up when the block runs, so one replaced or removed in the meantime is
// respected.
void ImageInformationpain::reloadTableView() {
    std::weak_ptr<State> weak = m_state;
    UIUtility::performBlockOnMainThread(
        [weak] {
            if (auto state = weak.lock(); state && state->reload)
                state->reload();
        },
        false);
}

// A null value gives a blank cell without prefix or unit, and still takes up its row.
void ImageInformationpain::registTableValue(const char* value, const std::string& pre,
                                            const std::string& unit) {
    m_values.push_back(value == nullptr ? std::string() : pre + value + unit);
}

size_t ImageInformationpain::numberOfRowsInTableView() const {
    return m_titles.size();
}

// Any identifier other than the title column's reads the values. The bounds check is needed in
// normal use: after a clear, or for an unregistered file, there are titles but no values.
std::string ImageInformationpain::objectValue(const std::string& columnIdentifier, size_t row) const {
    const std::vector<std::string>& list = columnIdentifier == kTitleColumn ? m_titles : m_values;
    return row < list.size() ? list[row] : std::string();
}
