/*
 * Watches a set of folders and reports changes in them to a delegate in batches.
 * setMonitoringFolders only stores the list; startMonitoring builds the watcher from it, so a
 * running watcher keeps its old folders until it is stopped and started again. Each change signal
 * adds a path to m_batch, and when the latency timer fires, the paths that match the stored list
 * are delivered.
 */
#include "FolderMonitor.h"

#include <QFileSystemWatcher>

#include "DebugLog.h"
#include "PathFunctions.h"

FolderMonitor::FolderMonitor() {
    m_latency.setSingleShot(true);
    m_latency.setInterval(kLatencyMsec);
    connect(&m_latency, &QTimer::timeout, this, &FolderMonitor::deliverBatch);
}

FolderMonitor::~FolderMonitor() {
    stopMonitoring();
}

void FolderMonitor::setMonitoringFolders(const std::vector<std::string>& folders) {
    std::vector<std::string> kept;
    for (const std::string& folder : folders) {
        // The root is never watched. A list holding only "/" is stored as empty, and starting with
        // it creates no lasting watcher.
        if (folder != "/")
            kept.push_back(folder);
    }
    m_checkFolders = std::move(kept);
}

void FolderMonitor::startMonitoring() {
    if (m_watcher || !m_checkFolders)
        return;
    PLR_TRACE_LOG("---> startMonitoring");
    auto watcher = std::make_unique<QFileSystemWatcher>();
    int watched = 0;
    for (const std::string& folder : *m_checkFolders) {
        const QString path = QString::fromStdString(folder);
        // addPath returns false for a path already watched, so without this check a repeated
        // folder would be logged as a failure.
        if (watcher->directories().contains(path)) {
            ++watched;
            continue;
        }
        if (watcher->addPath(path))
            ++watched;
        else
            PLR_TRACE_LOG("cannot watch folder[%s]", folder.c_str());
    }
    // When nothing could be watched, m_watcher stays empty and a later start tries again.
    if (watched > 0) {
        connect(watcher.get(), &QFileSystemWatcher::directoryChanged, this, &FolderMonitor::directoryChanged);
        m_watcher = std::move(watcher);
    }
    PLR_TRACE_LOG("<--- startMonitoring");
}

void FolderMonitor::stopMonitoring() {
    if (!m_watcher)
        return;
    PLR_TRACE_LOG("---> stopMonitoring");
    m_watcher->disconnect(this);
    m_watcher.reset();
    // Stopping the timer and dropping the batch keeps changes gathered before the stop from being
    // delivered after it.
    m_latency.stop();
    m_batch.clear();
    PLR_TRACE_LOG("<--- stopMonitoring");
}

void FolderMonitor::directoryChanged(const QString& path) {
    m_batch.push_back(path.toStdString());
    // The timer is not restarted by later events, so the wait runs from the first one and a steady
    // stream of changes cannot postpone delivery.
    if (!m_latency.isActive())
        m_latency.start();
}

std::vector<std::string> FolderMonitor::matchEvents(const std::vector<std::string>& eventPaths) const {
    std::vector<std::string> changed;
    if (!m_checkFolders)
        return changed;
    for (const std::string& event : eventPaths) {
        const std::string standard = StandardizePath(event);
        for (const std::string& folder : *m_checkFolders) {
            if (StandardizePath(folder) == standard) {
                // The path is returned as it was reported, not in standardized form, and a folder
                // that changed twice in one batch appears twice.
                changed.push_back(event);
                break;
            }
        }
    }
    return changed;
}

void FolderMonitor::deliverBatch() {
    std::vector<std::string> batch;
    // Emptied before the delegate is called, so anything it triggers, including a stop, works on a
    // fresh batch and not on the one being delivered.
    batch.swap(m_batch);
    std::vector<std::string> changed = matchEvents(batch);
    if (!changed.empty() && m_delegate != nullptr)
        m_delegate->folderMonitorDidChangeFolder(this, changed);
}
