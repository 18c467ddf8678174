"""What the X server itself tells of managed windows, for a window manager that publishes nothing about them (twm, weston's).

Such a window manager keeps no client list, no active window and no frame
extents on the root window. What it does is on the server all the same: it
reparents each client into a frame window, a child of the root, and marks
the client with WM_STATE (ICCCM 4.1.3.1); the keyboard focus is the active
window; a close is WM_DELETE_WINDOW sent to the client, as its own close
does (ICCCM 4.2.8.1).
"""

import time

from Xlib import X, Xatom, Xutil, error
from Xlib.protocol import event

NORMAL, ICONIC = 1, 3
# What a frame window shows while its window manager draws it.
_ON_ITS_WAY = object()


class Tree:
    def __init__(self, connection):
        self.connection = connection
        self.root = connection.screen().root
        self.atoms = {name: connection.intern_atom(name) for name in (
            "WM_STATE", "_NET_WM_PID", "_NET_WM_NAME", "UTF8_STRING", "WM_PROTOCOLS", "WM_DELETE_WINDOW",
            "_XWAYLAND_ALLOW_COMMITS")}

    def _state(self, window):
        found = window.get_full_property(self.atoms["WM_STATE"], self.atoms["WM_STATE"])
        return found.value[0] if found and len(found.value) else None

    def _client_in(self, window, depth=0):
        """The managed client at or below window, or None."""
        if self._state(window) in (NORMAL, ICONIC):
            return window
        if depth < 3:
            for child in window.query_tree().children:
                found = self._client_in(child, depth + 1)
                if found:
                    return found
        return None

    def clients(self):
        """The managed windows, from the bottom of the stack up: (id, pid, title)."""
        found = []
        for top in self.root.query_tree().children:
            try:
                client = self._client_in(top)
                if client is None:
                    continue
                pid = client.get_full_property(self.atoms["_NET_WM_PID"], Xatom.CARDINAL)
                name = client.get_full_property(self.atoms["_NET_WM_NAME"], self.atoms["UTF8_STRING"])
                title = name.value.decode() if name and isinstance(name.value, bytes) else client.get_wm_name()
                found.append((client.id, pid.value[0] if pid else 0, title or ""))
            except error.XError:
                continue  # gone while it was read
        return found

    def focus(self):
        """The managed window that has the keyboard, or 0."""
        window = self.connection.get_input_focus().focus
        if not hasattr(window, "query_tree"):
            return 0  # None or PointerRoot
        try:
            while window.id != self.root.id:
                if self._state(window) in (NORMAL, ICONIC):
                    return window.id
                window = window.query_tree().parent
        except error.XError:
            pass
        return 0

    def _frame_window(self, window_id):
        """The root's child that holds the client, or None while the client
        is not reparented."""
        window = self.connection.create_resource_object("window", window_id)
        top = window
        while True:
            parent = top.query_tree().parent
            if parent.id == self.root.id:
                break
            top = parent
        return None if top.id == window_id else top

    def frame_extents(self, window_id, attempts=20):
        """left, right, top, bottom of the frame around the client: from the
        client's place in its frame window, the root's child that holds it,
        border included. None while the client is not reparented, or while
        the frame is not drawn. A frame window that its window manager holds
        back from the screen while it sizes or draws it (weston's, with
        _XWAYLAND_ALLOW_COMMITS), or that it is drawing one side after
        another, is read again a moment later."""
        for attempt in range(attempts):
            if attempt:
                time.sleep(0.001)
            found = self._frame_extents(window_id)
            if found is not _ON_ITS_WAY:
                return found
        return None

    def _held(self, frame):
        held = frame.get_full_property(self.atoms["_XWAYLAND_ALLOW_COMMITS"], Xatom.CARDINAL)
        return bool(held and len(held.value) and held.value[0] == 0)

    def _frame_extents(self, window_id):
        window = self.connection.create_resource_object("window", window_id)
        try:
            top = self._frame_window(window_id)
            if top is None:
                return None
            held = self._held(top)
            frame = top.get_geometry()
            client = window.get_geometry()
            origin = self.root.translate_coords(window, 0, 0)
        except error.XError:
            return None
        # A root child's x, y is its border's outer corner.
        width, height = frame.width + 2 * frame.border_width, frame.height + 2 * frame.border_width
        left, top_edge = origin.x - frame.x, origin.y - frame.y
        extents = (left, width - left - client.width, top_edge, height - top_edge - client.height)
        if frame.depth != 32:
            return extents
        if held:
            return _ON_ITS_WAY
        shadow = self._shadow(top, frame.width, frame.height, extents)
        try:
            if self._held(top):
                return _ON_ITS_WAY
        except error.XError:
            return None
        return tuple(e - s for e, s in zip(extents, shadow)) if shadow else _ON_ITS_WAY

    def _shadow(self, frame, width, height, extents):
        """How far in from each side (left, right, top, bottom) a frame window
        with an alpha channel is not opaque yet, along the middle of that
        side: a shadow drawn around the frame (weston's), which is no part of
        the frame a person sees. A side without a margin (each of a
        fullscreen window's) has none. None while nothing of it has been
        drawn."""
        left, right, top, bottom = extents
        if min(extents) < 0:
            return None  # the frame window not around the client yet
        # Each side's strip, its length, and whether its pixels run towards
        # the frame's edge.
        strips = [((0, height // 2, left, 1), left, False), ((width - right, height // 2, right, 1), right, True),
                  ((width // 2, 0, 1, top), top, False), ((width // 2, height - bottom, 1, bottom), bottom, True)]
        lsb = self.connection.display.info.image_byte_order == X.LSBFirst
        found = []
        for (x, y, w, h), length, outward in strips:
            if length == 0:
                found.append(0)
                continue
            try:
                data = frame.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF).data
            except error.XError:
                return None
            alphas = [data[4 * i + (3 if lsb else 0)] for i in range(min(length, len(data) // 4))]
            if outward:
                alphas.reverse()
            opaque = next((i for i, alpha in enumerate(alphas) if alpha == 0xFF), None)
            if opaque is None:
                return None
            found.append(opaque)
        return tuple(found)

    def close(self, window_id):
        window = self.connection.create_resource_object("window", window_id)
        message = event.ClientMessage(window=window, client_type=self.atoms["WM_PROTOCOLS"],
                                      data=(32, [self.atoms["WM_DELETE_WINDOW"], X.CurrentTime, 0, 0, 0]))
        window.send_event(message, event_mask=X.NoEventMask)
        self.connection.sync()

    def sync(self, size, timeout_probe):
        """Returns once the window manager has handled everything asked of it
        before: a small window mapped in the screen's far corner must have
        been put into a frame, which it does in turn. timeout_probe(what,
        probe) waits for probe."""
        width, height = size
        probe = self.root.create_window(width - 4, height - 4, 1, 1, 0, X.CopyFromParent, X.InputOutput,
                                        X.CopyFromParent)
        try:
            probe.set_wm_name("handoff-e2e sync")
            probe.set_wm_normal_hints(flags=Xutil.USPosition | Xutil.PPosition)
            # Nothing to type into: a window manager that focuses new
            # windows leaves it unfocused.
            probe.set_wm_hints(flags=Xutil.InputHint, input=0)
            probe.map()
            self.connection.sync()
            timeout_probe("the window manager to frame a window mapped after the last request",
                          lambda: probe.query_tree().parent.id != self.root.id)
        finally:
            probe.destroy()
            self.connection.sync()
