"""Watches the program's top-level windows on the X server from the moment
they are made: their place and size, their frame, whether they can be seen,
and when the program first draws in them (the DAMAGE extension reports it).
"""

import threading
import time

from Xlib import X, Xatom, display, error
from Xlib.ext import damage


class Track:
    """What was seen of one window: samples of (seconds since the sampler
    started, viewable, framed, client rectangle on the screen, extents or
    None), and the time of its first drawing."""

    def __init__(self, window, created):
        self.window = window
        self.title = None
        self.samples = []
        self.sizes = [created]  # every size the X server gave it, in order
        self.drawn = None


class Sampler:
    INTERVAL = 0.002

    def __init__(self):
        self.display = display.Display()
        self.root = self.display.screen().root
        self.extents_atom = self.display.intern_atom("_NET_FRAME_EXTENTS")
        self.name_atom = self.display.intern_atom("_NET_WM_NAME")
        self.utf8 = self.display.intern_atom("UTF8_STRING")
        if not self.display.has_extension("DAMAGE"):
            raise RuntimeError("the X server has no DAMAGE extension")
        self.display.damage_query_version()
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.display.sync()
        self.tracks = {}
        self.start = time.monotonic()
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def stop(self):
        self._stop.set()
        self._thread.join(10)
        self.display.close()
        return self

    def by_title(self):
        """The tracks of windows that got a title, by title; a title seen on
        more than one window keeps the first."""
        found = {}
        for track in self.tracks.values():
            if track.title and track.title not in found:
                found[track.title] = track
        return found

    def _now(self):
        return time.monotonic() - self.start

    def _run(self):
        while not self._stop.is_set():
            try:
                while self.display.pending_events():
                    self._event(self.display.next_event())
            except error.ConnectionClosedError:
                return
            for track in list(self.tracks.values()):
                try:
                    self._sample(track)
                except error.XError:
                    pass  # gone, or going
                except error.ConnectionClosedError:
                    return
            time.sleep(self.INTERVAL)

    def _event(self, event):
        if event.type == X.CreateNotify and event.parent == self.root and not event.override:
            window = event.window
            track = Track(window, (event.width, event.height))
            self.tracks[window.id] = track
            try:
                window.change_attributes(event_mask=X.StructureNotifyMask | X.PropertyChangeMask)
                window.damage_create(damage.DamageReportNonEmpty)
                self._sample(track)
            except error.XError:
                pass
        elif event.type == X.DestroyNotify and event.window.id in self.tracks:
            if not self.tracks[event.window.id].title:
                del self.tracks[event.window.id]
        elif event.type == X.ConfigureNotify and event.window.id in self.tracks:
            track = self.tracks[event.window.id]
            if track.sizes[-1] != (event.width, event.height):
                track.sizes.append((event.width, event.height))
        elif event.type == self.display.extension_event.DamageNotify:
            track = self.tracks.get(event.drawable.id)
            if track and track.drawn is None:
                track.drawn = self._now()
                try:
                    self._sample(track)
                except error.XError:
                    pass

    def _sample(self, track):
        window = track.window
        if track.title is None:
            name = window.get_full_property(self.name_atom, self.utf8)
            if name and name.value:
                track.title = name.value.decode() if isinstance(name.value, bytes) else str(name.value)
        geometry = window.get_geometry()
        origin = self.root.translate_coords(window, 0, 0)
        viewable = window.get_attributes().map_state == X.IsViewable
        framed = window.query_tree().parent.id != self.root.id
        extents = window.get_full_property(self.extents_atom, Xatom.CARDINAL)
        extents = tuple(extents.value) if extents and len(extents.value) == 4 else None
        sample = (round(self._now(), 4), viewable, framed, (origin.x, origin.y, geometry.width, geometry.height),
                  extents)
        if not track.samples or track.samples[-1][1:] != sample[1:]:
            track.samples.append(sample)


def outer(client, extents):
    x, y, width, height = client
    left, right, top, bottom = extents
    return (x - left, y - top, width + left + right, height + top + bottom)
