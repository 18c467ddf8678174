// What each window manager's frames were in the program's earlier runs, kept in the user's cache.
#pragma once

#include <QByteArray>
#include <QMargins>
#include <QString>
#include <array>
#include <optional>

namespace forms::platform {

// What was seen of one window manager, by its name: the first window of a
// run is made for the frame it had last time, where it tells nothing before
// the map, and fitted anew only if that frame has changed.
struct Remembered {
    // Around windows that are not modal, and around modal ones.
    std::array<std::optional<QMargins>, 2> Frames;
    bool FrameAtRequest = false; // as Manager's
    bool FrameAtMove = false;
    // What it answered when asked for the frame of a window that is not
    // modal, where it then framed that window otherwise: an answer not to
    // go by when it comes again.
    std::optional<QMargins> WrongAnswer;

    bool operator==(const Remembered&) const = default;
};

// One line per window manager in Text: its name, a tab, and what was seen,
// in words separated by tabs ("window=1,20,1,4", "modal=...",
// "wrong-answer=...", "frame-at-request", "frame-at-move"). Lines and words that cannot be
// read are no memory.
Remembered RecallFrom(const QByteArray& Text, const QByteArray& Manager);
// Text with Manager's line written anew from Memory, the other lines kept.
QByteArray RememberIn(const QByteArray& Text, const QByteArray& Manager, const Remembered& Memory);

// The same, in the file of the user's cache; a file that cannot be read or
// written is an empty memory.
Remembered Recall(const QByteArray& Manager);
void Remember(const QByteArray& Manager, const Remembered& Memory);

} // namespace forms::platform
