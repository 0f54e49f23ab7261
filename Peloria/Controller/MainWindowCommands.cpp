/*
 * Default thumbnail list commands: the registry is searched for the display list, a selection is
 * cut down to what such a list shows, and the restore step does no more than let the camera and
 * folder monitors run again.
 */
#include "MainWindowCommands.h"

#include <algorithm>

#include "FileController.h"
#include "MainController.h"
#include "MainControllerRef.h"
#include "PLRFileInfo.h"
#include "ThreadObserveCamera.h"
#include "ThreadObserveFile.h"

ThumbnailDataSource ThumbnailListCommands::loadThumbnailData(int32_t sortOrder, uint32_t filterCondition) {
    ThumbnailDataSource data;
    FileController* registry = MainController::GetInstance().GetFileController();
    if (registry == nullptr)
        return data;
    // Without a registry or a search result the answer is an empty list, the same as when no file
    // passes the filter.
    HeldRef<PLRFileInfoArray> list(
        registry->SearchFileInfo(static_cast<uint32_t>(sortOrder), filterCondition));
    if (!list)
        return data;
    for (int i = 0; i < list->count(); ++i)
        if (PLRFileInfo* info = list->getAt(i))
            data.push_back(info->m_fileID);
    return data;
}

std::vector<std::string> ThumbnailListCommands::getExistSelectedFileList(const std::vector<std::string>& list,
                                                                         const ThumbnailDataSource& data) {
    std::vector<std::string> kept;
    // The walk follows the selection, not the data: {c, a} against {a, b, c} stays {c, a}.
    for (const std::string& fileID : list)
        if (std::find(data.begin(), data.end(), fileID) != data.end())
            kept.push_back(fileID);
    return kept;
}

void ThumbnailListCommands::restoreActiveThumbnail(const std::string& path) {
    (void)path;
    MainController& core = MainController::GetInstance();
    if (ThreadObserveCamera* camera = core.GetThreadObserveCamera())
        camera->resume();
    if (ThreadObserveFile* observer = core.GetThreadObserveFile())
        observer->ResumeObserve();
}
