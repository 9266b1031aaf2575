#pragma once
// The management window's small dialogs. They run a nested loop on the engine thread: callers
// hold no engine lock while one is open, so the frames and the tray go on meanwhile.
#include <wx/string.h>

#include <string>

class wxWindow;

// Text entry with OK and Cancel; true with the entered text on OK.
bool AskText(wxWindow* parent, const wxString& prompt, const wxString& caption,
             const wxString& initial, std::wstring* text);

// An OK box with the caption "Zelmo", centred on the parent; it closes when the run ends.
void ShowNotice(wxWindow* parent, const wxString& text);
