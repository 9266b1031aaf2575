#include "manager/ManagerDialogs.h"

#include <wx/msgdlg.h>
// The generic box needs the declarations of the toolkit's own box first.
#include <wx/generic/msgdlgg.h>
#include <wx/textdlg.h>

bool AskText(wxWindow* parent, const wxString& prompt, const wxString& caption,
             const wxString& initial, std::wstring* text) {
    wxTextEntryDialog dialog(parent, prompt, caption, initial, wxOK | wxCANCEL);
    if (dialog.ShowModal() != wxID_OK) return false;
    *text = dialog.GetValue().ToStdWstring();
    return true;
}

void ShowNotice(wxWindow* parent, const wxString& text) {
    // The toolkit's own message box runs a loop of its own that cannot be ended from outside;
    // this one is a plain dialog, which a run that ends can close.
    wxGenericMessageDialog box(parent, text, "Zelmo", wxOK | wxCENTRE);
    box.ShowModal();
}
