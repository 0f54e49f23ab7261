#include "SettingListSeparator.h"
