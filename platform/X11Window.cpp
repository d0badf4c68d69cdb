// X11 window queries through an xcb connection of their own.
#include "platform/X11Window.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform
{

namespace
{
// The deleter disconnects on every return path, including the failed connection that connect drops
// by returning null.
struct ConnectionCloser
{
    void operator()(xcb_connection_t* pConnection) const { xcb_disconnect(pConnection); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionCloser>;

// A connection to $DISPLAY, or null. xcb_connect never returns null: a failed one only says so.
Connection connect()
{
    const char* pszDisplay = std::getenv("DISPLAY");
    if (pszDisplay == nullptr || *pszDisplay == '\0')
        return nullptr;
    Connection connection(xcb_connect(pszDisplay, nullptr));
    if (xcb_connection_has_error(connection.get()) != 0)
        return nullptr;
    return connection;
}

bool fitsXid(std::uint64_t windowId)
{
    // Window ids are 32 bits: 0x100000001 would otherwise be cast to window 1, so larger values
    // and 0 are refused.
    return windowId != 0 && windowId <= 0xFFFFFFFFu;
}

bool exists(xcb_connection_t* pConnection, xcb_window_t window)
{
    xcb_generic_error_t* pError = nullptr;
    // Only whether an error came back matters: the reply is freed unread, and an error such as a
    // bad window means the window is gone.
    std::free(xcb_get_window_attributes_reply(pConnection, xcb_get_window_attributes(pConnection, window),
                                              &pError));
    const bool bExists = pError == nullptr;
    std::free(pError);
    return bExists;
}

// Parent and root of a window; false when the window is gone.
bool parentOf(xcb_connection_t* pConnection, xcb_window_t window, xcb_window_t& parent, xcb_window_t& root)
{
    xcb_query_tree_reply_t* pTree =
        xcb_query_tree_reply(pConnection, xcb_query_tree(pConnection, window), nullptr);
    if (pTree == nullptr)
        return false;
    parent = pTree->parent;
    root = pTree->root;
    std::free(pTree);
    return true;
}

bool hasWmState(xcb_connection_t* pConnection, xcb_window_t window)
{
    static const char kName[] = "WM_STATE";
    // With only-if-exists set the atom is never created: when no client has interned WM_STATE the
    // answer is XCB_ATOM_NONE and no window can carry it.
    xcb_intern_atom_reply_t* pAtom = xcb_intern_atom_reply(
        pConnection, xcb_intern_atom(pConnection, 1, std::strlen(kName), kName), nullptr);
    if (pAtom == nullptr)
        return false;
    const xcb_atom_t atom = pAtom->atom;
    std::free(pAtom);
    if (atom == XCB_ATOM_NONE)
        return false;
    // A length of 0 asks for no data; the reply's type alone tells whether the property is there,
    // XCB_ATOM_NONE meaning absent.
    xcb_get_property_reply_t* pProperty = xcb_get_property_reply(
        pConnection, xcb_get_property(pConnection, 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 0),
        nullptr);
    const bool bHas = pProperty != nullptr && pProperty->type != XCB_ATOM_NONE;
    std::free(pProperty);
    return bHas;
}
} // namespace

bool X11WindowExists(std::uint64_t windowId)
{
    if (!fitsXid(windowId))
        return false;
    Connection connection = connect();
    return connection != nullptr && exists(connection.get(), static_cast<xcb_window_t>(windowId));
}

std::uint64_t X11TopLevelOf(std::uint64_t windowId)
{
    if (!fitsXid(windowId))
        return 0;
    Connection connection = connect();
    if (connection == nullptr)
        return 0;
    xcb_window_t window = static_cast<xcb_window_t>(windowId);
    // Each window with WM_STATE met on the way up overwrites this, so the highest one found wins.
    xcb_window_t managed = 0;
    // A window tree is shallow; the bound only guards against a server that answers nonsense.
    for (int depth = 0; depth < 256; ++depth)
    {
        xcb_window_t parent = 0;
        xcb_window_t root = 0;
        if (!parentOf(connection.get(), window, parent, root))
            return 0;
        if (hasWmState(connection.get(), window))
            managed = window;
        // The walk stops at a child of the root. For a client C with WM_STATE inside a frame F
        // under the root, managed is C, and C is returned; with no WM_STATE anywhere, F is.
        if (parent == root || parent == XCB_WINDOW_NONE)
            return managed != 0 ? managed : window;
        window = parent;
    }
    // After 256 steps the last window reached stands in for the top, unless a managed one was
    // found.
    return managed != 0 ? managed : window;
}

} // namespace platform
