// Watches a list of folders (one inotify watch each) and tells its delegate which of them changed,
// in batches collected for 0.1 s. Only a change of a watched folder's own entries is reported.
// Lives on the main thread; reports arrive there.
#pragma once

#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QFileSystemWatcher;
class FolderMonitor;

class FolderMonitorDelegate {
public:
    virtual ~FolderMonitorDelegate() = default;
    // The changed folders as the watcher named them, in event order, repeats kept. The delegate may
    // stop, refill and restart the monitor from inside.
    virtual void folderMonitorDidChangeFolder(FolderMonitor* monitor,
                                              const std::vector<std::string>& folders) = 0;
};

class FolderMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr int kLatencyMsec = 100;

    FolderMonitor();
    ~FolderMonitor() override;

    // Stores the list without "/". A running monitor keeps watching what it was started with.
    void setMonitoringFolders(const std::vector<std::string>& folders);
    const std::optional<std::vector<std::string>>& checkFolders() const { return m_checkFolders; }
    void setCheckFolders(const std::optional<std::vector<std::string>>& folders) { m_checkFolders = folders; }
    void startMonitoring();
    void stopMonitoring();
    bool isRunning() const { return m_watcher != nullptr; }
    FolderMonitorDelegate* delegate() const { return m_delegate; }
    void setDelegate(FolderMonitorDelegate* delegate) { m_delegate = delegate; }
    // The event paths of one batch that name a watched folder (compared in standard form).
    std::vector<std::string> matchEvents(const std::vector<std::string>& eventPaths) const;

private:
    void directoryChanged(const QString& path);
    void deliverBatch();

    std::unique_ptr<QFileSystemWatcher> m_watcher;
    std::optional<std::vector<std::string>> m_checkFolders;
    FolderMonitorDelegate* m_delegate = nullptr;
    std::vector<std::string> m_batch;
    QTimer m_latency;
};
