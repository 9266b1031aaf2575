/*
 * Runs the toolkit's modal file dialog and turns its answer into a full path, or an empty string
 * when there is none. ShowPackFileDialog picks title, filters and extension by pack kind and hands
 * them to ShowFileDialog, which completes the typed name and may ask about replacement itself.
 * Saving loops until a path is accepted or the user cancels.
 */
#include "engine/FileDialogs.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>

#include "engine/DebugLog.h"
#include "engine/FileDialogPath.h"
#include "engine/ToolkitHost.h"

namespace {

wxString WildcardOf(const std::vector<FileDialogFilter>& filter) {
    wxString wildcard;
    for (const FileDialogFilter& entry : filter) {
        // wxWidgets takes description and pattern pairs in one string, all parted by bars: "Gear
        // pack (*.zcp)|*.zcp|All Files (*.*)|*.*".
        if (!wildcard.empty()) wildcard += "|";
        wildcard += wxString(entry.description) + "|" + wxString(entry.pattern);
    }
    return wildcard;
}

bool ConfirmReplace(wxWindow* owner, const std::wstring& path) {
    // Only the file name goes into the question, without its folder.
    wxString question = wxString::Format("%s already exists.\nDo you want to replace it?",
                                         wxFileName(path).GetFullName());
    return wxMessageBox(question, "Confirm Save As", wxYES_NO | wxICON_WARNING, owner) == wxYES;
}

}  // namespace

std::wstring ShowFileDialog(const std::wstring& title, bool open, wxWindow* owner,
                            const std::vector<FileDialogFilter>& filter,
                            const std::wstring& defaultExtension) {
    // The toolkit lives on the engine thread; a dialog anywhere else would touch it from a
    // second thread.
    if (!ToolkitHost::StartOnHostThread()) {
        LogText("file dialog requested outside the engine thread");
        return L"";
    }
    long style = open ? wxFD_OPEN : (wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    // Folder and name outlive each dialog, so one shown again after a "No" starts where the user
    // left it.
    wxString folder = wxGetCwd();
    wxString name;
    for (;;) {
        wxFileDialog dialog(owner, title, folder, name, WildcardOf(filter), style);
        dialog.SetFilterIndex(0);
        if (dialog.ShowModal() != wxID_OK) return L"";
        std::wstring chosen = dialog.GetPath().ToStdWstring();
        // Typing "hat" when saving a gear pack gives "hat.zcp" here, which differs from the name
        // the dialog returned.
        std::wstring path = WithDefaultExtension(chosen, defaultExtension, open);
        // The dialog asked about the name as typed; a name that only now became an existing
        // file is asked about here, and "No" goes back to the dialog.
        if (open || path == chosen || !wxFileName::Exists(path) || ConfirmReplace(owner, path)) {
            return path;
        }
        folder = dialog.GetDirectory();
        name = dialog.GetFilename();
    }
}

PackFileDialogSpec PackFileDialogSpecFor(int kind, bool open) {
    std::wstring verb = open ? L"Open " : L"Save ";
    switch (kind) {
        case kPackKindGear:
            return {verb + L"gear pack",
                    {{L"Gear pack (*.zcp)", L"*.zcp"}, {L"All Files (*.*)", L"*.*"}},
                    L"zcp"};
        case kPackKindEmo:
            return {verb + L"emo pack",
                    {{L"Emo pack (*.emo)", L"*.emo"}, {L"All Files (*.*)", L"*.*"}},
                    L"emo"};
        default:
            // With no default extension the chosen path comes back unchanged, so no second
            // question follows.
            return {verb + L"file", {{L"All files (*.*)", L"*.*"}}, L""};
    }
}

std::wstring ShowPackFileDialog(int kind, bool open, wxWindow* owner) {
    PackFileDialogSpec spec = PackFileDialogSpecFor(kind, open);
    return ShowFileDialog(spec.title, open, owner, spec.filter, spec.defaultExtension);
}
