// The scripted dialog service that logic tests use in place of real dialogs.
#include <gtest/gtest.h>

#include "FakeDialogService.h"

namespace DialogService_test {

namespace {

DialogRequest Request(const std::string& kind, const std::string& messageKey = "") {
    DialogRequest request;
    request.kind = kind;
    request.messageKey = messageKey;
    return request;
}

} // namespace

// The script holds one answer and one path, fewer than the calls made, so the test covers both the
// scripted replies and the fallbacks. Requests are recorded even when the script has run out.
TEST(FakeDialogServiceTest, AnswersFromTheScriptAndRecordsTheRequests) {
    uitest::FakeDialogService dialogs;
    dialogs.answers.push_back({DialogResultOK, {{"name", "Portrait"}}});
    dialogs.paths.push_back("/tmp/copies");

    const DialogAnswer first = dialogs.runDialog(Request("PLRAlertWindowController", "IMAGE_DELETE_MSG"));
    EXPECT_EQ(first.result, DialogResultOK);
    EXPECT_EQ(first.values.at("name"), "Portrait");
    // Past the script: Cancel, and no folder.
    EXPECT_EQ(dialogs.runDialog(Request("ConfirmAlertWindowController")).result, DialogResultCancel);
    PathRequest folder;
    folder.titleKey = "TITLE_SELECT_IMAGE_COPY_FOLDER";
    EXPECT_EQ(dialogs.chooseFolder(folder), std::optional<std::string>("/tmp/copies"));
    // Folder and save-path questions draw on the same list of paths. chooseFolder has used up the
    // only entry, so this call gets nullopt, yet it still counts as the second recorded path
    // request.
    EXPECT_EQ(dialogs.chooseSavePath(PathRequest()), std::nullopt);

    ASSERT_EQ(dialogs.ran.size(), 2U);
    EXPECT_EQ(dialogs.ran[0].messageKey, "IMAGE_DELETE_MSG");
    EXPECT_EQ(dialogs.ran[1].kind, "ConfirmAlertWindowController");
    EXPECT_EQ(dialogs.pathRequests.size(), 2U);

    ProgressRequest job;
    job.kind = "ProgressGenericWindowController";
    job.total = 3;
    // The progress window reports into the log of the service that opened it, so its calls can be
    // checked there in order: setProgress(1, 3) becomes "progress 1/3".
    std::unique_ptr<IProgressWindow> progress = dialogs.openProgress(job);
    progress->setProgress(1, 3);
    progress->close();
    EXPECT_EQ(dialogs.progressLog, (std::vector<std::string>{"progress 1/3", "close"}));
    EXPECT_EQ(dialogs.progressRequests.at(0).total, 3);
}

} // namespace DialogService_test
