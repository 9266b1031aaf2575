#pragma once
// Points this process's user folders ($XDG_DATA_HOME, $XDG_CONFIG_HOME, $XDG_STATE_HOME), and so
// those of every program it starts, at fresh folders of its own, removed when it exits: what
// the toolkit and the game keep there (the file dialog's recently used files, settings, logs)
// never reaches the user's own. Called first thing in main, before any thread starts.
void UsePrivateUserFolders();
