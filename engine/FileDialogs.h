#pragma once
// Open and save dialogs for content packs and playlist files. They are modal and run on the
// engine thread, which hosts the widget toolkit.
#include <string>
#include <vector>

class wxWindow;

struct FileDialogFilter {
    std::wstring description;  // "Gear pack (*.zcp)"
    std::wstring pattern;      // "*.zcp"
};

// The chosen full path, or "" when the user cancels or the dialog fails. The save dialog
// asks before an existing file is replaced. `defaultExtension` (without the dot, may be "")
// is appended to a name typed without one. Starts in the current folder.
std::wstring ShowFileDialog(const std::wstring& title, bool open, wxWindow* owner,
                            const std::vector<FileDialogFilter>& filter,
                            const std::wstring& defaultExtension);

// Pack kinds: 3 a gear pack (".zcp"), 4 an emo pack (".emo"), anything else any file.
inline constexpr int kPackKindGear = 3;
inline constexpr int kPackKindEmo = 4;

struct PackFileDialogSpec {
    std::wstring title;  // "Open gear pack", "Save emo pack", "Open file"...
    std::vector<FileDialogFilter> filter;
    std::wstring defaultExtension;
};
PackFileDialogSpec PackFileDialogSpecFor(int kind, bool open);

std::wstring ShowPackFileDialog(int kind, bool open, wxWindow* owner);
