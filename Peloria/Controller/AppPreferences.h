// The running application's preferences, as the window and application code reach them.
#pragma once

#include "MainController.h"

inline PreferenceController* AppPreferences() {
    return MainController::GetInstance().GetPreferenceController();
}
