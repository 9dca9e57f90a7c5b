// The map-server settings shipped with the program, added to the user's settings at start-up.
#include "shell/SolvantricApp.h"
#include "win/SettingsStore.h"
#include "win/WinError.h"

#include <cstring>

extern const char kShippedMapServerSettings[];

bool MergeDefaultMapServerSettings()
{
    return SettingsStore::Instance().MergeDefaults(
               std::string_view(kShippedMapServerSettings, std::strlen(kShippedMapServerSettings))) == ERROR_SUCCESS;
}
