// A dialog service for logic tests: answers each request from a script, in order, and records
// what was asked. A request the script has no answer for gets Cancel (or nothing for a chooser).
#pragma once

#include <deque>
#include <functional>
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
        if (duringRun)
            duringRun(request);
        if (answers.empty())
            return DialogAnswer{DialogResultCancel, {}};
        DialogAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // A scripted answer with values reports them as the dialog's action before the run ends.
    DialogAnswer runActionDialog(const DialogRequest& request, DialogAction onAction) override {
        const DialogAnswer answer = FakeDialogService::runDialog(request);
        if (!answer.values.empty() && onAction)
            onAction(answer.values);
        return answer;
    }
    // A scripted answer with values is the dialog's OK: the query's answer is logged, and a non-zero
    // one keeps the dialog open, answered as closed without a button.
    DialogAnswer runQueryDialog(const DialogRequest& request, DialogQuery onQuery) override {
        DialogAnswer answer = FakeDialogService::runDialog(request);
        if (!answer.values.empty() && onQuery) {
            queryResults.push_back(onQuery(answer.values));
            if (queryResults.back() != 0)
                answer.result = DialogResultNone;
        }
        return answer;
    }
    void showDialog(const DialogRequest& request) override { shown.push_back(request); }
    void closeDialog(const std::string& kind) override { closed.push_back(kind); }
    void setDialogEnabled(const std::string& kind, bool enabled) override {
        enabledLog.push_back(kind + (enabled ? " on" : " off"));
    }
    std::optional<std::string> chooseFolder(const PathRequest& request) override { return Choose(request); }
    std::optional<std::string> chooseSavePath(const PathRequest& request) override { return Choose(request); }
    std::unique_ptr<IProgressWindow> openProgress(const ProgressRequest& request) override {
        progressRequests.push_back(request);
        return std::make_unique<FakeProgressWindow>(progressLog);
    }

    // The script.
    std::deque<DialogAnswer> answers;
    std::deque<std::optional<std::string>> paths;
    // Called while a modal dialog runs, before it answers.
    std::function<void(const DialogRequest&)> duringRun;
    // What was asked.
    std::vector<DialogRequest> ran;
    std::vector<DialogRequest> shown;
    std::vector<PathRequest> pathRequests;
    std::vector<ProgressRequest> progressRequests;
    std::vector<std::string> progressLog;
    std::vector<std::string> closed;
    std::vector<std::string> enabledLog;
    std::vector<int64_t> queryResults;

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
