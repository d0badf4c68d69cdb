// Calls that the host's main loop makes later: the Linux form of posting to the host's message queue.
#include "platform/HostLoop.h"

#include <dlfcn.h>
#include <glib.h>

namespace platform
{
namespace
{
gboolean callOnce(gpointer pCall)
{
    reinterpret_cast<void (*)()>(pCall)();
    return G_SOURCE_REMOVE;
}

unsigned int attach(unsigned int delayMs, GSourceFunc pfnCall, gpointer pData)
{
    GSource* pSource = g_timeout_source_new(delayMs);
    g_source_set_priority(pSource, G_PRIORITY_DEFAULT);
    g_source_set_callback(pSource, pfnCall, pData, nullptr);
    const unsigned int id = g_source_attach(pSource, nullptr);
    g_source_unref(pSource); // the context holds it until it is made or taken back
    return id;
}
} // namespace

unsigned int CallFromHostLoop(unsigned int delayMs, void (*call)())
{
    return attach(delayMs, &callOnce, reinterpret_cast<gpointer>(call));
}

unsigned int FreeLibraryFromHostLoop(void* library)
{
    // dlclose has the very type of a GLib source's callback, int (void*): it is the callback, so that
    // nothing of the library is on the stack when the loop makes the call. It answers 0 (remove the
    // source) for a library reference, and fails only for a handle that is none.
    GSourceFunc pfnFree = &dlclose;
    return attach(0, pfnFree, library);
}

bool CancelHostLoopCall(unsigned int id)
{
    if (id == 0)
        return false;
    GMainContext* pContext = g_main_context_default();
    // While this thread owns the context, no other thread can be making the call. Where another
    // thread owns it, the call is still kept from being made later, but it may be under way there.
    const bool bOwned = g_main_context_acquire(pContext);
    GSource* pSource = g_main_context_find_source_by_id(pContext, id);
    const bool bPending = pSource != nullptr && !g_source_is_destroyed(pSource);
    if (bPending)
        g_source_destroy(pSource);
    if (!bOwned)
        return false;
    g_main_context_release(pContext);
    return bPending;
}

} // namespace platform
