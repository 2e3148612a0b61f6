#pragma once

// Inside the layer: the X11 plumbing the window modules share. The
// toolkit's connection to the X server, atoms each asked of the server once,
// replies that free themselves, a window's properties, and the client
// messages that ask the window manager for something.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A reply of the server, freed with the holder.
struct TXFree
{
    void operator()(void* P) const { std::free(P); }
};
template <class T> using TXReply = std::unique_ptr<T, TXFree>;

// The atoms of one connection: each name is asked of the server the first
// time only, as an atom never changes while the connection lasts.
class TXAtoms
{
public:
    explicit TXAtoms(xcb_connection_t* AConn = nullptr) : FConn(AConn) {}
    // XCB_ATOM_NONE where the server did not answer.
    xcb_atom_t operator()(const char* Name);
    xcb_connection_t* Connection() const { return FConn; }

private:
    xcb_connection_t* FConn;
    std::map<std::string, xcb_atom_t> FAtoms;
};

// The connection the toolkit's windows live on; null where they go to
// another window system (or before there is an application object).
xcb_connection_t* ToolkitConnection();
// An atom of that connection; XCB_ATOM_NONE without one.
xcb_atom_t ToolkitAtom(const char* Name);

// The root window of the connection's first screen; 0 when it has none.
xcb_window_t RootWindowOf(xcb_connection_t* Conn);

// A property of a window, of the type asked for (XCB_GET_PROPERTY_TYPE_ANY
// for any), its first MaxWords 32-bit words; null when the window is gone.
TXReply<xcb_get_property_reply_t> GetProperty(xcb_connection_t* Conn, xcb_window_t Window,
                                              xcb_atom_t Name, xcb_atom_t Type,
                                              uint32_t MaxWords = 1024);
// An 8-bit property's bytes; empty for any other.
std::string PropertyText(const xcb_get_property_reply_t* R);
// A 32-bit property's words (atoms, window numbers, cardinals); empty for
// any other.
std::vector<uint32_t> PropertyWords(const xcb_get_property_reply_t* R);

// A client message about Window, of type Type with up to five words, sent
// to the root window the way the window-manager standard asks: the manager
// selects those events there. Not flushed.
void SendToWindowManager(xcb_connection_t* Conn, xcb_window_t Root, xcb_window_t Window,
                         xcb_atom_t Type, std::initializer_list<uint32_t> Data);

class TForm;

// The native window that stands for the form now, 0 while there is none:
// the toolkit may make it anew beneath the same window object, so the
// widget's own number can be an old one.
xcb_window_t NativeWindowOf(const TForm& Form);
