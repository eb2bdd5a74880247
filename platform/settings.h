// The platform's settings: ORBEL_DRIVES, ORBEL_REGISTRY, ORBEL_WINDIR and the locale
// variables (LC_ALL, LANG), each read from the environment once, the first time a stand-in
// asks for it. A test sets them here instead of in the environment. Internal to platform/,
// lisphost and tests.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The value of a setting, or null when it is not set. The text stays valid until the
// setting is changed.
const char* setting(const char* name);
// Sets a setting for this process (null unsets it); the stand-ins see it from their next call.
void setSetting(const char* name, const char* value);
// Every setting back to what the environment said.
void resetSettings();
// Grows with every change, so a stand-in that derives state from settings (the drive map)
// knows when to derive it again.
unsigned settingsGeneration();

// The places the settings name, as Linux paths; nullopt where neither the setting nor HOME is
// set. The user's data home: XDG_DATA_HOME when it is absolute, else $HOME/.local/share.
std::optional<std::string> dataHome();
// The Windows directory: ORBEL_WINDIR, else orbel/windows in the data home.
std::optional<std::string> windowsDirectory();

} // namespace platform
