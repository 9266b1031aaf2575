// A plain race between a thread of our own and a callback that GLib calls: both write one
// variable, nothing orders them. The thread checker must report it with the project's
// suppressions, whichever GLib library calls the callback.
//   glib_callback_race idle     the callback is an idle source's, run by the main loop (GLib)
//   glib_callback_race closure  the callback is a closure's, invoked by GObject
#include <glib-object.h>

#include <cstring>
#include <thread>

namespace {

int shared = 0;

gboolean WriteFromIdle(gpointer loop) {
    shared = 2;
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

void WriteFromClosure(gpointer, gpointer) { shared = 3; }

}  // namespace

int main(int argc, char** argv) {
    const bool idle = argc > 1 && std::strcmp(argv[1], "idle") == 0;
    const bool closure = argc > 1 && std::strcmp(argv[1], "closure") == 0;
    if (!idle && !closure) return 2;
    std::thread writer([] { shared = 1; });
    if (idle) {
        GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
        g_idle_add(WriteFromIdle, loop);
        g_main_loop_run(loop);
        g_main_loop_unref(loop);
    } else {
        GClosure* call = g_cclosure_new(G_CALLBACK(WriteFromClosure), nullptr, nullptr);
        g_closure_set_marshal(call, g_cclosure_marshal_VOID__VOID);
        GValue instance = G_VALUE_INIT;
        g_value_init(&instance, G_TYPE_POINTER);
        g_closure_invoke(call, nullptr, 1, &instance, nullptr);
        g_closure_unref(call);
    }
    writer.join();
    // Read, so that neither write is dropped as unused.
    return shared > 0 ? 0 : 1;
}
