// The least a program can do on the benchmark's road, on bare XCB: it maps
// a window of the main window's place and size and draws a background, a
// rectangle and a string in it; a click in a window maps the next of the
// three, which draws the same way. It is the floor beneath any toolkit:
// what the X server and the process start cost by themselves.

#include "design.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {

// Each window as its description designs it (design.h, generated from them).
struct Design {
    int16_t Left, Top;
    uint16_t Width, Height;
    const char* Caption;
    int16_t ButtonLeft, ButtonTop;
    uint16_t ButtonWidth, ButtonHeight;
    // Of fills this with the button's caption; Caption above is the window's title.
    const char* Text;
};

// Narrows the design's numbers to the 16-bit types that X requests take, places signed and sizes
// unsigned. The strings stay pointers into the design.
constexpr Design Of(const design::Window& window)
{
    const design::Rect& frame = window.Frame;
    const design::Rect& button = window.Button.Bounds;
    return { int16_t(frame.Left), int16_t(frame.Top), uint16_t(frame.Width), uint16_t(frame.Height),
        window.Caption, int16_t(button.Left), int16_t(button.Top), uint16_t(button.Width),
        uint16_t(button.Height), window.Button.Caption };
}

constexpr std::array<Design, 3> designs
    = { { Of(design::Windows[0]), Of(design::Windows[1]), Of(design::Windows[2]) } };

// The connection and what is drawn with it. A level is an index into both designs and windows, 0
// being the main window. The connection, screen, atoms and graphics contexts must be set before
// the first Open.
struct Floor {
    xcb_connection_t* connection = nullptr;
    xcb_screen_t* screen = nullptr;
    xcb_gcontext_t face = 0; // the background
    xcb_gcontext_t ink = 0; // the rectangle and the text
    xcb_atom_t protocols = 0;
    xcb_atom_t deleteWindow = 0;
    // 0 marks a level that is not open.
    std::array<xcb_window_t, 3> windows {};

    // Waits for the server's answer, and yields 0 if none comes. The server makes the atom if it
    // does not exist yet.
    xcb_atom_t Atom(const char* name)
    {
        auto* reply = xcb_intern_atom_reply(connection,
            xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : 0;
        std::free(reply);
        return atom;
    }

    // No background is set, so the server paints nothing: the first drawing
    // of a window is the program's own, as with the toolkit's windows.
    void Open(size_t level)
    {
        const Design& design = designs[level];
        const xcb_window_t window = xcb_generate_id(connection);
        // The press is selected though main ignores it: the server then grabs the pointer for this
        // window until the release, which is reported here even if the pointer has left.
        const uint32_t events
            = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE;
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, design.Left, design.Top,
            design.Width, design.Height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
            XCB_CW_EVENT_MASK, &events);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
            static_cast<uint32_t>(std::strlen(design.Caption)), design.Caption);
        // Set before mapping, so that a window manager finds it when it takes the window on and
        // asks for a close by message instead of cutting the connection.
        xcb_change_property(
            connection, XCB_PROP_MODE_REPLACE, window, protocols, XCB_ATOM_ATOM, 32, 1, &deleteWindow);
        xcb_map_window(connection, window);
        // Requests wait in XCB's buffer; unflushed, main would wait for events of a window that
        // the server has not heard of.
        xcb_flush(connection);
        windows[level] = window;
    }

    // Closes the level and those above it, last first: with three open, Close(1) destroys 2, then
    // 1, and leaves 0. Clearing each entry lets a click open that level again.
    void Close(size_t level)
    {
        for (size_t i = designs.size(); i-- > level;) {
            if (windows[i]) {
                xcb_destroy_window(connection, windows[i]);
                windows[i] = 0;
            }
        }
        xcb_flush(connection);
    }

    void Draw(size_t level)
    {
        const Design& design = designs[level];
        const xcb_window_t window = windows[level];
        const xcb_rectangle_t all { 0, 0, design.Width, design.Height };
        xcb_poly_fill_rectangle(connection, window, face, 1, &all);
        // An outline covers one pixel more than the size it is given: a width of 75 is asked for
        // as 74.
        const xcb_rectangle_t button { design.ButtonLeft, design.ButtonTop,
            static_cast<uint16_t>(design.ButtonWidth - 1), static_cast<uint16_t>(design.ButtonHeight - 1) };
        xcb_poly_rectangle(connection, window, ink, 1, &button);
        // The length travels in one byte, so a text may have at most 255 characters. The y given
        // is the baseline, not the top.
        xcb_image_text_8(connection, static_cast<uint8_t>(std::strlen(design.Text)), window, ink,
            static_cast<int16_t>(design.ButtonLeft + 4), static_cast<int16_t>(design.ButtonTop + 17),
            design.Text);
        xcb_flush(connection);
    }

    // Gives -1 for a window that is not open, so events still arriving for a destroyed one are
    // ignored.
    int Level(xcb_window_t window) const
    {
        for (size_t i = 0; i < windows.size(); ++i)
            if (windows[i] && windows[i] == window)
                return static_cast<int>(i);
        return -1;
    }
};

} // namespace

int main()
{
    Floor floor;
    floor.connection = xcb_connect(nullptr, nullptr);
    // xcb_connect does not return null on failure; the error has to be asked for.
    if (xcb_connection_has_error(floor.connection)) {
        std::fputs("bench-floor: cannot connect to the X server\n", stderr);
        return 1;
    }
    floor.screen = xcb_setup_roots_iterator(xcb_get_setup(floor.connection)).data;
    floor.protocols = floor.Atom("WM_PROTOCOLS");
    floor.deleteWindow = floor.Atom("WM_DELETE_WINDOW");

    const xcb_font_t font = xcb_generate_id(floor.connection);
    // The checked request waits for the server's verdict here; an unchecked one's error would
    // arrive in the event loop.
    if (xcb_generic_error_t* error
        = xcb_request_check(floor.connection, xcb_open_font_checked(floor.connection, font, 5, "fixed"))) {
        std::free(error);
        std::fputs("bench-floor: the X server has no font \"fixed\"\n", stderr);
        return 1;
    }
    const uint32_t faceValues[] = { 0xefefef, 0 };
    floor.face = xcb_generate_id(floor.connection);
    xcb_create_gc(floor.connection, floor.face, floor.screen->root,
        XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, faceValues);
    const uint32_t inkValues[] = { 0x000000, 0xefefef, 0, font };
    floor.ink = xcb_generate_id(floor.connection);
    xcb_create_gc(floor.connection, floor.ink, floor.screen->root,
        XCB_GC_FOREGROUND | XCB_GC_BACKGROUND | XCB_GC_GRAPHICS_EXPOSURES | XCB_GC_FONT, inkValues);

    floor.Open(0);
    while (xcb_generic_event_t* event = xcb_wait_for_event(floor.connection)) {
        // The top bit marks an event sent by another client, as a window manager's close request
        // is: 0xa1 becomes 33, XCB_CLIENT_MESSAGE.
        switch (event->response_type & 0x7f) {
        case XCB_EXPOSE: {
            const auto* expose = reinterpret_cast<xcb_expose_event_t*>(event);
            // A count above 0 means more exposes follow; Draw repaints the whole window, so once,
            // at the last, is enough.
            if (const int level = floor.Level(expose->window); level >= 0 && expose->count == 0)
                floor.Draw(static_cast<size_t>(level));
            break;
        }
        case XCB_BUTTON_RELEASE: {
            // As a push button does, the click acts on the release.
            const auto* release = reinterpret_cast<xcb_button_release_event_t*>(event);
            const int level = floor.Level(release->event);
            // The third window has no next, as 2 + 1 < 3 fails, and a next window already open is
            // not opened twice.
            if (release->detail == 1 && level >= 0 && level + 1 < static_cast<int>(designs.size())
                && !floor.windows[static_cast<size_t>(level + 1)])
                floor.Open(static_cast<size_t>(level + 1));
            break;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            const int level = floor.Level(message->window);
            if (message->type == floor.protocols && message->data.data32[0] == floor.deleteWindow
                && level >= 0) {
                // Returning here skips the free below the switch, so the event is freed first.
                // Disconnecting makes the server destroy the windows still open.
                if (level == 0) {
                    std::free(event);
                    xcb_disconnect(floor.connection);
                    return 0;
                }
                floor.Close(static_cast<size_t>(level));
            }
            break;
        }
        default:
            break;
        }
        std::free(event);
    }
    xcb_disconnect(floor.connection);
    // Reached when the connection breaks and the wait yields null; closing the main window returns
    // 0 above.
    return 1;
}
