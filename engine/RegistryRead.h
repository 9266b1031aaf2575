#pragma once
// Reads one configuration value that an installer left for the game, for example where a
// companion tool lives. A key "Software\Maker\Tool" is the file "Maker/Tool.conf" in the
// user's configuration folder ($XDG_CONFIG_HOME, else ~/.config), else in /etc/xdg; its
// lines are "Name=value" ('#' starts a comment line).
#include <string>

// True and the value's text when the key file exists and holds the value with at most 511
// characters; false otherwise, and `value` is left as it was.
bool ReadRegistryString(const std::wstring& keyPath, const std::wstring& valueName,
                        std::wstring& value);
