/*
 * Drives the progress window of a copy, delete or convert batch. The constructor takes the
 * starting counters from the request; attachView fills the view and posts the start of the batch.
 * After that the batch reports files and counts, which are stored and then drawn by blocks posted
 * to the main thread. The blocks reach this object through a weak reference to m_self and do
 * nothing once it is gone. close and the two remaining-time methods are different: they touch the
 * view directly, on the caller's thread.
 */
#include "ProgressStatusCore.h"

#include <cmath>
#include <limits>

#include "Common/Localizer.h"
#include "Common/UIUtility.h"
#include "Dispatcher.h"

namespace {

// Reads an optional number from the request. std::stol accepts trailing text, so "7x" gives 7;
// text without a leading number, or beyond the range of long, throws and gives the fallback, as a
// missing key does.
int32_t ValueOf(const ProgressRequest& request, const char* key, int32_t fallback) {
    const auto found = request.values.find(key);
    if (found == request.values.end())
        return fallback;
    try {
        return static_cast<int32_t>(std::stol(found->second));
    } catch (const std::exception&) {
        return fallback;
    }
}

const char* TitleKey(ProgressBatch batch) {
    switch (batch) {
    case ProgressBatch::Copy:
        return "TITLE_IMAGE_COPY";
    case ProgressBatch::Delete:
        return "TITLE_IMAGE_DELETE";
    case ProgressBatch::Convert:
        break;
    }
    return "MENU_CONVERSION";
}

// The radio that shows a preview mode: 0 low, 2 high, any other value middle.
int32_t RadioOf(int32_t mode) {
    return mode == 0 || mode == 2 ? mode : 1;
}

} // namespace

// Picks a text key by the singular and plural forms needed. 125 gives two minutes form {2, 5}, 121
// the one-second form {2}, 90 gives {30} under the 1M key, and 45 gives {45} under the plain
// seconds key. Infinity saturates and gives {35791394, 7}.
RemainingTimeText RemainingTimeFor(double seconds) {
    // Truncated toward zero into 32 bits; out-of-range values saturate.
    const double truncated = std::trunc(seconds);
    int32_t s = 0;
    // Tested first, because NaN fails both comparisons below and would reach the cast, which is
    // undefined for it and for values out of range.
    if (std::isnan(truncated))
        s = 0;
    else if (truncated >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        s = std::numeric_limits<int32_t>::max();
    else if (truncated <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        s = std::numeric_limits<int32_t>::min();
    else
        s = static_cast<int32_t>(truncated);
    const int32_t m = s / 60;
    const int32_t r = s - 60 * m;
    if (s >= 120)
        return r != 1 ? RemainingTimeText{"REMAINING_TIME", {m, r}}
                      : RemainingTimeText{"REMAINING_TIME_M_1S", {m}};
    // 60 to 119 seconds except 61: a full minute gives {0}. This leaves 61 alone for the next
    // test.
    if (s >= 60 && r != 1)
        return {"REMAINING_TIME_1M", {r}};
    if (s == 61)
        return {"REMAINING_TIME_1M_1S", {1, 1}};
    if (s == 1)
        return {"REMAINING_TIME_1S", {1}};
    // Reached by 0, by 2 to 59 and by negative values. Division truncates toward zero, so -5 gives
    // {-5}.
    return {"REMAINING_TIME_S", {r}};
}

QString RemainingTimeLine(double seconds) {
    const RemainingTimeText text = RemainingTimeFor(seconds);
    std::vector<QString> args;
    for (int32_t value : text.args)
        args.push_back(QString::number(value));
    return Localizer::substitute(Localizer::text(text.key.c_str()), args);
}

ProgressStatusCore::ProgressStatusCore(ProgressBatch batch, const ProgressRequest& request,
                                       IDialogService& dialogs, Dispatcher& dispatcher)
    : m_batch(batch), m_dialogs(dialogs), m_dispatcher(dispatcher), m_delegate(request.delegate),
      m_total(request.total), m_self(std::make_shared<ProgressStatusCore*>(this)) {
    m_currentIndex.store(ValueOf(request, "currentIndex", 0));
    m_previewMode.store(ValueOf(request, "previewMode", 1));
    m_errorCount.store(ValueOf(request, "errorCount", 0));
    m_skipCount.store(ValueOf(request, "skipCount", 0));
    const auto folder = request.values.find("copyFolderPath");
    if (folder != request.values.end())
        m_copyFolderPath = folder->second;
}

// Empties the slot, so that blocks still queued find nothing to draw on.
ProgressStatusCore::~ProgressStatusCore() {
    *m_self = nullptr;
}

// Copy and delete have a text without numbers for a single file; a total of 0 still takes the
// counted form. Convert shows index and total even for one file.
QString ProgressStatusCore::statusLine(ProgressBatch batch, int32_t index, int32_t total) {
    switch (batch) {
    case ProgressBatch::Copy:
        return total != 1 ? Localizer::format(LocFormat::STATUS_IMAGE_COPY, index, total)
                          : Localizer::text("STATUS_IMAGE_COPY_1");
    case ProgressBatch::Delete:
        return total != 1 ? Localizer::format(LocFormat::STATUS_IMAGE_DELETE, index, total)
                          : Localizer::text("STATUS_IMAGE_DELETE_1");
    case ProgressBatch::Convert:
        break;
    }
    return Localizer::format(LocFormat::STATUS_ALERT_TITLE_MSG, index, total);
}

// Delete reports skipped files, the other batches errors. Only a count of 1 takes the singular
// key, so 0 uses the plural.
QString ProgressStatusCore::countLine(ProgressBatch batch, int32_t count) {
    if (batch == ProgressBatch::Delete)
        return count == 1 ? Localizer::format(LocFormat::SKIP_COUNT_1, count)
                          : Localizer::format(LocFormat::SKIP_COUNT, count);
    return count == 1 ? Localizer::format(LocFormat::ERROR_COUNT_1, count)
                      : Localizer::format(LocFormat::ERROR_COUNT, count);
}

// Takes ownership of the view, which must not be null, and fills it on the calling thread before
// the batch is started.
void ProgressStatusCore::attachView(std::unique_ptr<IProgressStatusView> view) {
    m_view = std::move(view);
    IProgressStatusView& shown = *m_view;
    shown.setWindowTitle(Localizer::text(TitleKey(m_batch)));
    shown.setBar(m_currentIndex.load(), m_total);
    switch (m_batch) {
    case ProgressBatch::Convert:
        shown.setPreviewModeChoice(RadioOf(m_previewMode.load()));
        shown.setRemainingLine(QString(), false);
        // Only the conversion shows a starting count taken from the request. With errorCount 3 its
        // line appears at once, whereas a copy keeps the line hidden until the next
        // updateErrorCount.
        showCountLine();
        break;
    case ProgressBatch::Copy:
        shown.setFolderLine(Localizer::text("IMAGE_SAVE_FOLDER"),
                            QString::fromStdString(UIUtility::createDisplayPathString(m_copyFolderPath)));
        shown.setCountLine(countLine(m_batch, m_errorCount.load()), false);
        break;
    case ProgressBatch::Delete:
        shown.setCountLine(countLine(m_batch, m_skipCount.load()), false);
        break;
    }
    if (m_delegate != nullptr) {
        // After the opener holds the window, so that the batch finds it.
        IProgressWindowDelegate* delegate = m_delegate;
        const ProgressBatch batch = m_batch;
        m_dispatcher.PostToMain([self = std::weak_ptr<ProgressStatusCore*>(m_self), delegate, batch] {
            if (auto alive = self.lock(); alive && *alive != nullptr)
                delegate->delegateProgressStatusStart(batch);
        });
    }
}

// Runs a block on the main thread if this object and its view still exist by then. That check is
// why callers may capture this in the block. It holds only if the object is also destroyed on the
// main thread, so that it cannot go between the check and the call.
void ProgressStatusCore::postToView(std::function<void(IProgressStatusView&)> block) {
    m_dispatcher.PostToMain([self = std::weak_ptr<ProgressStatusCore*>(m_self), block = std::move(block)] {
        if (auto alive = self.lock(); alive && *alive != nullptr && (*alive)->m_view)
            block(*(*alive)->m_view);
    });
}

void ProgressStatusCore::showCountLine() {
    // The conversion hides its error line again at 0; copy and delete never hide it once shown.
    const bool skip = m_batch == ProgressBatch::Delete;
    postToView([this, skip](IProgressStatusView& view) {
        // Read when the block runs, so several quick updates all draw the latest count.
        const int32_t count = skip ? m_skipCount.load() : m_errorCount.load();
        if (m_batch == ProgressBatch::Convert)
            view.setCountLine(countLine(m_batch, count), count != 0);
        else if (count > 0)
            view.setCountLine(countLine(m_batch, count), true);
    });
}

// Asks whether to stop the batch. The delegate hears of the question before it opens and gets
// either Continue or Stop after it. Once a stop is confirmed m_stopping stays set, so further
// pushes do nothing.
void ProgressStatusCore::didPushStop() {
    if (m_delegate == nullptr || m_stopping.load())
        return;
    // For a conversion the delegate may settle the push itself: true ends it here without the
    // question.
    if (m_batch == ProgressBatch::Convert && m_delegate->delegateAlertWindowControllerConfirmConvertCancel())
        return;
    m_delegate->delegateAlertWindowControllerConfirmStop(m_batch);
    DialogRequest request;
    request.kind = kConfirmStopKind;
    request.values = {{"isCopyProcess", m_batch == ProgressBatch::Copy ? "1" : "0"},
                      {"isDeleteProcess", m_batch == ProgressBatch::Delete ? "1" : "0"}};
    const DialogAnswer answer = m_dialogs.runDialog(request);
    // Anything but OK, such as a dismissed dialog, means the batch goes on.
    if (answer.result != DialogResultOK) {
        m_delegate->delegateAlertWindowControllerContinue(m_batch);
        return;
    }
    m_stopping.store(true);
    if (m_batch == ProgressBatch::Convert && m_view)
        m_view->setCancelEnabled(false);
    // The stop winds the batch down off the main thread.
    IProgressWindowDelegate* delegate = m_delegate;
    const ProgressBatch batch = m_batch;
    // Captures the delegate and the batch instead of this, so the block does not depend on the
    // window's life; the delegate must still exist when it runs.
    m_dispatcher.PostToBackground([delegate, batch] { delegate->delegateAlertWindowControllerStop(batch); });
}

void ProgressStatusCore::onPreviewDisplayMode(int32_t tag) {
    // Here an unknown tag counts as 2, while RadioOf shows an unknown mode as 1.
    const int32_t mode = tag == 0 || tag == 1 ? tag : 2;
    m_previewMode.store(mode);
    if (m_delegate != nullptr)
        m_delegate->delegateAlertWindowControllerSetPreviewMode(mode);
}

// Moves only the bar. m_currentIndex is left alone, so the next setProgressStatus sets the bar
// back to its own count.
void ProgressStatusCore::setProgress(int32_t index, int32_t total) {
    postToView([index, total](IProgressStatusView& view) { view.setBar(index, total); });
}

void ProgressStatusCore::setText(const std::string& role, const std::string& text) {
    const QString shown = QString::fromStdString(text);
    postToView([role, shown](IProgressStatusView& view) {
        // Any role other than "status" writes to the file line.
        if (role == "status")
            view.setStatusLine(shown);
        else
            view.setFileLine(shown);
    });
}

// The view is closed but kept, so blocks still queued go on reaching it while this object lives.
void ProgressStatusCore::close() {
    if (m_view)
        m_view->closeWindow();
}

// Called once per file, as each call advances the index. Starting from 0, the first call shows 1;
// if two calls come before the first block runs, both blocks show 2.
void ProgressStatusCore::setProgressStatus(const std::string& fileName) {
    m_currentIndex.fetch_add(1);
    const QString name = QString::fromStdString(fileName);
    postToView([this, name](IProgressStatusView& view) {
        // The index is read when the block runs, so quick updates show the latest.
        const int32_t index = m_currentIndex.load();
        view.setStatusLine(statusLine(m_batch, index, m_total));
        view.setFileLine(Localizer::format(LocFormat::STATUS_ALERT_MESSSAGE_MSG, name));
        view.setBar(index, m_total);
    });
}

// In a delete batch the line is drawn from the skip count, so a new error count is stored but not
// shown. In the same way updateSkipCount changes no text in a copy or a conversion.
void ProgressStatusCore::updateErrorCount(int32_t count) {
    m_errorCount.store(count);
    showCountLine();
}

void ProgressStatusCore::updateSkipCount(int32_t count) {
    m_skipCount.store(count);
    showCountLine();
}

// Not posted, so it has to be called on the thread that owns the view.
void ProgressStatusCore::setProgressRemainingTime(double seconds) {
    if (m_view)
        m_view->setRemainingLine(RemainingTimeLine(seconds), true);
}

void ProgressStatusCore::hideRemainingTime() {
    if (m_view)
        m_view->setRemainingLine(QString(), false);
}
