#include "engine/ToolkitHost.h"

#include <dlfcn.h>
#include <glib.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/thread.h>
#include <wx/toplevel.h>

#include <cstdio>
#include <thread>
#include <utility>
#include <vector>

#include "engine/DebugLog.h"

namespace {

// Every dialog the toolkit shows modally, file dialogs included (not all of them are
// top-level windows the toolkit lists), from the start of its modal run to its end.
class OpenModals : public wxModalDialogHook {
  public:
    const std::vector<wxDialog*>& Dialogs() const { return dialogs_; }

  protected:
    int Enter(wxDialog* dialog) override {
        dialogs_.push_back(dialog);
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override { std::erase(dialogs_, dialog); }

  private:
    std::vector<wxDialog*> dialogs_;
};

// The toolkit's popup menus from their opening to their closing. A popup menu runs a loop of
// its own until its native menu is hidden.
class OpenMenus : public wxEventFilter {
  public:
    std::vector<wxMenu*> Menus() const { return menus_; }
    int FilterEvent(wxEvent& event) override {
        if (event.GetEventType() == wxEVT_MENU_OPEN || event.GetEventType() == wxEVT_MENU_CLOSE) {
            wxMenu* menu = static_cast<wxMenuEvent&>(event).GetMenu();
            std::erase(menus_, menu);
            if (menu != nullptr && event.GetEventType() == wxEVT_MENU_OPEN) menus_.push_back(menu);
        }
        return Event_Skip;
    }

  private:
    std::vector<wxMenu*> menus_;
};

// Hides a native menu shown as a popup, which ends the toolkit's loop for it. Looked up in
// the process: the native toolkit is loaded with the widget toolkit, which has no call for it.
void HideNativeMenu(wxMenu& menu) {
    using Popdown = void (*)(void*);
    static const auto popdown = reinterpret_cast<Popdown>(dlsym(RTLD_DEFAULT, "gtk_menu_popdown"));
    if (popdown != nullptr && menu.m_menu != nullptr && menu.m_popupShown) popdown(menu.m_menu);
}

// The toolkit's application object; the host deletes a destroyed window without waiting for
// the idle time that would otherwise do it.
class HostApp : public wxApp {
  public:
    using wxAppConsoleBase::DeletePendingObjects;
};

enum class HostState { NotStarted, Started, Failed, CleanedUp };
HostApp* app = nullptr;
OpenModals* openModals = nullptr;
OpenMenus* openMenus = nullptr;
HostState state = HostState::NotStarted;
wxGUIEventLoop* activeLoop = nullptr;
std::thread::id hostThread;
std::function<void()> afterHostStart;

void LogToolkitAssert(const wxString& file, int line, const wxString& function,
                      const wxString& condition, const wxString& message) {
    std::string text = "Toolkit assert: " + std::string(file.utf8_str()) + ":" +
                       std::to_string(line) + " " + std::string(function.utf8_str()) + ": " +
                       std::string(condition.utf8_str()) + " " + std::string(message.utf8_str());
    LogText(text);
    std::fprintf(stderr, "%s\n", text.c_str());
}

gboolean EndModalsOnEngineThread(gpointer) {
    ToolkitHost::EndModals();
    return G_SOURCE_REMOVE;
}

}  // namespace

namespace ToolkitHost {

bool Start() {
    if (state != HostState::NotStarted) return state == HostState::Started;
    app = new HostApp;
    wxApp::SetInstance(app);
    int argc = 0;
    wxChar* argv[] = {nullptr};
    if (!wxEntryStart(argc, argv)) {
        LogText("The widget toolkit could not be started");
        app = nullptr;  // deleted by the failed start
        state = HostState::Failed;
        return false;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxSetAssertHandler(LogToolkitAssert);
    // The management window comes and goes with each run; its end is not the program's.
    wxTheApp->SetExitOnFrameDelete(false);
    activeLoop = new wxGUIEventLoop;
    wxEventLoopBase::SetActive(activeLoop);
    openModals = new OpenModals;
    openModals->Register();
    openMenus = new OpenMenus;
    wxEvtHandler::AddFilter(openMenus);
    state = HostState::Started;
    return true;
}

bool IsStarted() { return state == HostState::Started; }

void SetHostThread(std::function<void()> afterStart) {
    hostThread = std::this_thread::get_id();
    afterHostStart = std::move(afterStart);
}

bool StartOnHostThread() {
    if (state == HostState::Started) return wxIsMainThread();
    if (state != HostState::NotStarted || std::this_thread::get_id() != hostThread) return false;
    if (!Start()) return false;
    if (afterHostStart) afterHostStart();
    return true;
}

void EndModals() {
    if (state != HostState::Started) return;
    // Ending one may end others: work on a copy.
    const std::vector<wxDialog*> dialogs = openModals->Dialogs();
    for (wxDialog* dialog : dialogs)
        if (dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
    for (wxMenu* menu : openMenus->Menus()) HideNativeMenu(*menu);
}

bool Pump() { return g_main_context_iteration(nullptr, FALSE); }

void WaitForWork(int timeoutMs) {
    // One iteration of the context by hand, so that its poll waits at most timeoutMs (a
    // timer source would wake the context each time it is re-armed).
    GMainContext* context = g_main_context_default();
    if (!g_main_context_acquire(context)) return;
    static std::vector<GPollFD> fds(8);
    gint priority = 0;
    g_main_context_prepare(context, &priority);
    gint timeout = -1;
    gint count = 0;
    while ((count = g_main_context_query(context, priority, &timeout, fds.data(),
                                         gint(fds.size()))) > gint(fds.size())) {
        fds.resize(size_t(count));
    }
    if (timeout < 0 || timeout > timeoutMs) timeout = timeoutMs;
    g_main_context_get_poll_func(context)(fds.data(), guint(count), timeout);
    if (g_main_context_check(context, priority, fds.data(), count))
        g_main_context_dispatch(context);
    g_main_context_release(context);
}

void RequestEndModals() {
    // An idle source, not g_main_context_invoke: that would run the call on this thread
    // whenever the engine thread is between two iterations.
    GSource* source = g_idle_source_new();
    g_source_set_callback(source, EndModalsOnEngineThread, nullptr, nullptr);
    g_source_attach(source, nullptr);
    g_source_unref(source);
}

void CleanUp() {
    if (state != HostState::Started) return;
    state = HostState::CleanedUp;
    delete openModals;
    openModals = nullptr;
    wxEvtHandler::RemoveFilter(openMenus);
    delete openMenus;
    openMenus = nullptr;
    wxTheApp->OnExit();
    wxEventLoopBase::SetActive(nullptr);
    delete activeLoop;
    activeLoop = nullptr;
    wxEntryCleanup();
    app = nullptr;
}

void DestroyTopLevelWindow(wxTopLevelWindow* window) {
    if (window == nullptr) return;
    window->Destroy();
    if (app != nullptr) app->DeletePendingObjects();
}

}  // namespace ToolkitHost
