// A dialog service for logic tests: answers each request from a script, in order, and records
// what was asked. A request the script has no answer for gets Cancel (or nothing for a chooser).
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "Dialogs/DialogService.h"

namespace uitest {

class FakeProgressWindow : public IProgressWindow {
public:
    explicit FakeProgressWindow(std::vector<std::string>& log) : m_log(log) {}
    void setProgress(int32_t index, int32_t total) override {
        m_log.push_back("progress " + std::to_string(index) + "/" + std::to_string(total));
    }
    void setText(const std::string& role, const std::string& text) override {
        m_log.push_back(role + ": " + text);
    }
    void close() override { m_log.push_back("close"); }

private:
    std::vector<std::string>& m_log;
};

class FakeDialogService : public IDialogService {
public:
    DialogAnswer runDialog(const DialogRequest& request) override {
        ran.push_back(request);
        if (answers.empty())
            return DialogAnswer{DialogResultCancel, {}};
        DialogAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void showDialog(const DialogRequest& request) override { shown.push_back(request); }
    std::optional<std::string> chooseFolder(const PathRequest& request) override { return Choose(request); }
    std::optional<std::string> chooseSavePath(const PathRequest& request) override { return Choose(request); }
    std::unique_ptr<IProgressWindow> openProgress(const ProgressRequest& request) override {
        progressRequests.push_back(request);
        return std::make_unique<FakeProgressWindow>(progressLog);
    }

    // The script.
    std::deque<DialogAnswer> answers;
    std::deque<std::optional<std::string>> paths;
    // What was asked.
    std::vector<DialogRequest> ran;
    std::vector<DialogRequest> shown;
    std::vector<PathRequest> pathRequests;
    std::vector<ProgressRequest> progressRequests;
    std::vector<std::string> progressLog;

private:
    std::optional<std::string> Choose(const PathRequest& request) {
        pathRequests.push_back(request);
        if (paths.empty())
            return std::nullopt;
        std::optional<std::string> path = paths.front();
        paths.pop_front();
        return path;
    }
};

} // namespace uitest
