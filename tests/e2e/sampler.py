"""Watches the program's top-level windows on the X server from the moment
they are made: their place and size, their frame, whether they can be seen,
and when the program's drawing first shows in them.

Each look at a window (every few milliseconds, and whenever the DAMAGE
extension reports a change in it) reads, while it can be seen, a strip of
it where the program draws an edge (its button's left side) on its own
background colour: the program's drawing shows once the strip has both.
That colour is the one the top window shows at the end. The X server and the
window manager change what a window shows as well (a compositor's new
pixmap, a frame showing through before the program has drawn), but not in
that way.
"""

import threading
import time

from Xlib import X, Xatom, display, error
from Xlib.ext import damage

import xtree


class Track:
    """What was seen of one window: samples of (seconds since the sampler
    started, viewable, framed, client rectangle on the screen, extents or
    None), and the time of its first drawing."""

    def __init__(self, window, created):
        self.window = window
        self.title = None
        self.samples = []
        self.sizes = [created]  # every size the X server gave it, in order
        self.snapshots = []  # (time, background pixel, edge pixels) at each look while viewable
        # The times of the samples at which its frame window stood at the
        # root's origin.
        self.at_origin = set()

        self.background = None  # the program's background colour, once known

    @property
    def drawn(self):
        """When the program first drew in the window, or None."""
        background = self.background
        for when, plain, edge in self.snapshots:
            if plain == background and any(pixel != background for pixel in edge):
                return when
        return None


class Sampler:
    INTERVAL = 0.002

    def __init__(self, edges, extents_from_tree=False):
        """edges: by window title, a point (x, y) in the client area where
        the program's drawing has an edge between x - 1 and x + 2, and none
        from x - 6 to x - 1. extents_from_tree: the window manager publishes
        no frame extents; they are read from the frame window instead."""
        self.edges = edges
        self.display = display.Display()
        self.tree = xtree.Tree(self.display) if extents_from_tree else None
        self.root = self.display.screen().root
        self.extents_atom = self.display.intern_atom("_NET_FRAME_EXTENTS")
        self.name_atom = self.display.intern_atom("_NET_WM_NAME")
        self.utf8 = self.display.intern_atom("UTF8_STRING")
        if not self.display.has_extension("DAMAGE"):
            raise RuntimeError("the X server has no DAMAGE extension")
        self.display.damage_query_version()
        # Errors about windows that went before they were looked at.
        self.display.set_error_handler(lambda *args: None)
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.display.sync()
        self.tracks = {}
        self.gone = []  # tracks of windows destroyed since
        self.fault = None
        self.start = time.monotonic()
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def stop(self, top):
        """Stops watching; the window titled top, on top of the others, gives
        the program's background colour."""
        self._stop.set()
        self._thread.join(10)
        track = self.by_title().get(top)
        if track and top in self.edges:
            x, y = self.edges[top]
            background = self._pixels(track.window, x - 6, y, 1)[0]
            for each in self.tracks.values():
                each.background = background
        self.display.close()
        if self.fault:
            raise RuntimeError(f"the geometry sampler failed: {self.fault!r}") from self.fault
        return self

    def shows_edge(self, title):
        """Whether the window has shown an edge where the program draws one:
        the windows over it may hide it afterwards."""
        track = self.by_title().get(title)
        return bool(track) and any(any(pixel != plain for pixel in edge) for _, plain, edge in list(track.snapshots))

    def by_title(self):
        """The tracks of the windows still there, by title; a title on more
        than one window keeps the first."""
        found = {}
        for track in self.tracks.values():
            if track.title and track.title not in found:
                found[track.title] = track
        return found

    def _now(self):
        return time.monotonic() - self.start

    def _run(self):
        try:
            while not self._stop.is_set():
                while self.display.pending_events():
                    self._event(self.display.next_event())
                for track in list(self.tracks.values()):
                    try:
                        self._sample(track)
                    except error.XError:
                        pass  # gone, or going
                time.sleep(self.INTERVAL)
        except error.ConnectionClosedError:
            pass
        except Exception as fault:  # reported by stop()
            self.fault = fault

    def _event(self, event):
        if event.type == X.CreateNotify and event.parent == self.root and not event.override:
            window = event.window
            track = Track(window, (event.width, event.height))
            self.tracks[window.id] = track
            try:
                window.change_attributes(event_mask=X.StructureNotifyMask | X.PropertyChangeMask)
                window.damage_create(damage.DamageReportRawRectangles)
                self._sample(track)
            except error.XError:
                pass
        elif event.type == X.DestroyNotify and event.window.id in self.tracks:
            self.gone.append(self.tracks.pop(event.window.id))
        elif event.type == X.ConfigureNotify and event.window.id in self.tracks:
            track = self.tracks[event.window.id]
            if track.sizes[-1] != (event.width, event.height):
                track.sizes.append((event.width, event.height))
        elif event.type == X.PropertyNotify and event.window.id in self.tracks and event.atom == self.name_atom:
            self.tracks[event.window.id].title = None  # read again
        elif event.type == self.display.extension_event.DamageNotify:
            track = self.tracks.get(event.drawable.id)
            if track:
                try:
                    self._sample(track)
                except error.XError:
                    pass

    def _snapshot(self, track, now):
        edge = self.edges.get(track.title)
        if edge is None or len(track.snapshots) >= 5000:
            return
        x, y = edge
        track.snapshots.append((now, self._pixels(track.window, x - 6, y, 1)[0],
                                self._pixels(track.window, x - 1, y, 4)))

    @staticmethod
    def _pixels(window, x, y, count):
        """Pixels of a row, their colour alone (a depth-24 window's pad byte
        is anything)."""
        data = window.get_image(x, y, count, 1, X.ZPixmap, 0xffffffff).data
        step = len(data) // count
        return [data[i:i + 3] for i in range(0, step * count, step)]

    def _sample(self, track):
        """Looks at the window: its state, and while it can be seen, what it
        shows and its state once more. What it shows is timed from before it
        is read, and its state from after it is read, so that a drawing seen
        counts against every state read after it, and against none read
        before: the times are kept as the clock gives them, as two taken in
        turn, rounded, may be the same."""
        window = track.window
        if track.title is None:
            name = window.get_full_property(self.name_atom, self.utf8)
            if name and name.value:
                track.title = name.value.decode() if isinstance(name.value, bytes) else str(name.value)
        if self._state(track) and track.title in self.edges:
            self._snapshot(track, self._now())
            self._state(track, again=True)

    def _state(self, track, again=False):
        window = track.window
        # The place and the size as they were at one moment: a window
        # manager may move the frame and resize the client in it between
        # two requests, and the one read before with the other after is a
        # rectangle the window never had.
        geometry = window.get_geometry()
        for _ in range(8):
            origin = self.root.translate_coords(window, 0, 0)
            after = window.get_geometry()
            if (after.width, after.height) == (geometry.width, geometry.height):
                break
            geometry = after
        viewable = window.get_attributes().map_state == X.IsViewable
        framed = window.query_tree().parent.id != self.root.id
        extents = window.get_full_property(self.extents_atom, Xatom.CARDINAL)
        extents = tuple(extents.value) if extents and len(extents.value) == 4 else None
        # In a frame window at the origin, the client stands where it does
        # in that window.
        at_origin = framed and (origin.x, origin.y) == (geometry.x, geometry.y)
        if self.tree and framed:
            extents = self.tree.frame_extents(window.id)
        sample = (self._now(), viewable, framed, (origin.x, origin.y, geometry.width, geometry.height),
                  extents)
        if again or not track.samples or track.samples[-1][1:] != sample[1:]:
            track.samples.append(sample)
            if at_origin:
                track.at_origin.add(sample[0])
        return viewable


def outer(client, extents):
    x, y, width, height = client
    left, right, top, bottom = extents
    return (x - left, y - top, width + left + right, height + top + bottom)
