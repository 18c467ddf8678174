// What each window manager's frames were in the program's earlier runs, kept in the user's cache.
#include "FrameMemory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <cstring>

namespace forms::platform {

namespace {

    // Indexed by kind, 0 for windows that are not modal and 1 for modal ones, as Remembered's
    // Frames is. Line writes these words and RecallFrom looks for them, so a changed word leaves
    // the lines of earlier runs unread.
    constexpr char FrameWords[2][7] = { "window", "modal" };
    // No frame is wider than this; a larger number is not one this program wrote.
    constexpr int WidestFrame = 1024;

    // A name that fits on its line as it is.
    bool Usable(const QByteArray& Manager)
    {
        // Control characters are refused because a tab or a newline in the name would split its
        // line. The cast keeps UTF-8 bytes from 0x80 up, negative where char is signed, from
        // counting as control characters.
        return !Manager.isEmpty() && Manager.size() <= 256
            && std::none_of(Manager.begin(), Manager.end(), [](char C) { return uchar(C) < 0x20; });
    }

    std::optional<QMargins> ReadFrame(const QByteArray& Value)
    {
        const QList<QByteArray> sides = Value.split(',');
        if (sides.size() != 4)
            return std::nullopt;
        int numbers[4] = {};
        for (int i = 0; i < 4; ++i) {
            bool ok = false;
            numbers[i] = sides[i].toInt(&ok);
            // One bad side drops the whole frame: "1,20,,4" has four parts, but the empty third is
            // no number.
            if (!ok || numbers[i] < 0 || numbers[i] > WidestFrame)
                return std::nullopt;
        }
        // Left, top, right, bottom, the order in which Margins writes them: "1,20,1,4" is a top of
        // 20 and a bottom of 4.
        return QMargins(numbers[0], numbers[1], numbers[2], numbers[3]);
    }

    QByteArray Margins(const QMargins& Frame)
    {
        return QByteArray::number(Frame.left()) + ',' + QByteArray::number(Frame.top()) + ','
            + QByteArray::number(Frame.right()) + ',' + QByteArray::number(Frame.bottom());
    }

    QByteArray Line(const QByteArray& Manager, const Remembered& Memory)
    {
        QByteArray line = Manager;
        for (int kind = 0; kind < 2; ++kind) {
            // A frame not seen gets no word, and so reads back as none rather than as a frame of
            // zeros.
            if (const std::optional<QMargins>& frame = Memory.Frames[kind])
                line += '\t' + QByteArray(FrameWords[kind]) + '=' + Margins(*frame);
        }
        if (Memory.WrongAnswer)
            line += "\twrong-answer=" + Margins(*Memory.WrongAnswer);
        if (Memory.FrameAtRequest)
            line += "\tframe-at-request";
        if (Memory.FrameAtMove)
            line += "\tframe-at-move";
        return line + '\n';
    }

    QString FilePath()
    {
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        return cache.isEmpty() ? QString() : cache + QStringLiteral("/window-frames");
    }

} // namespace

Remembered RecallFrom(const QByteArray& Text, const QByteArray& Manager)
{
    Remembered memory;
    if (!Usable(Manager))
        return memory;
    for (const QByteArray& line : Text.split('\n')) {
        const QList<QByteArray> words = line.split('\t');
        if (words.front() != Manager)
            continue;
        // Where a name has several lines, the last one counts alone; nothing is merged from those
        // before it.
        memory = Remembered();
        for (const QByteArray& word : words.mid(1)) {
            for (int kind = 0; kind < 2; ++kind) {
                const QByteArray key = QByteArray(FrameWords[kind]) + '=';
                if (word.startsWith(key))
                    memory.Frames[kind] = ReadFrame(word.mid(key.size()));
            }
            if (word.startsWith("wrong-answer="))
                memory.WrongAnswer = ReadFrame(word.mid(int(std::strlen("wrong-answer="))));
            memory.FrameAtRequest = memory.FrameAtRequest || word == "frame-at-request";
            memory.FrameAtMove = memory.FrameAtMove || word == "frame-at-move";
        }
    }
    return memory;
}

QByteArray RememberIn(const QByteArray& Text, const QByteArray& Manager, const Remembered& Memory)
{
    QByteArray kept;
    // The text ends in a newline, so the split yields an empty last piece; kept, it would add a
    // blank line at each rewrite.
    for (const QByteArray& line : Text.split('\n'))
        if (!line.isEmpty() && line.split('\t').front() != Manager)
            kept += line + '\n';
    return Usable(Manager) ? kept + Line(Manager, Memory) : kept;
}

Remembered Recall(const QByteArray& Manager)
{
    QFile file(FilePath());
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
        return Remembered();
    // At most 65,536 bytes are read, however large the file is.
    return RecallFrom(file.read(64 * 1024), Manager);
}

void Remember(const QByteArray& Manager, const Remembered& Memory)
{
    const QString path = FilePath();
    if (path.isEmpty() || !Usable(Manager))
        return;
    // Stays empty where there is no file yet, and the new file then holds this manager's line
    // alone.
    QByteArray text;
    if (QFile file(path); file.open(QIODevice::ReadOnly))
        text = file.read(64 * 1024);
    // QSaveFile makes its temporary file in the same directory, which has to exist by then.
    QDir().mkpath(QFileInfo(path).path());
    // Written whole and then put in place, so that another run reads the
    // old memory or the new, never half of one.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(RememberIn(text, Manager, Memory));
        // Only this replaces the old file; if a write failed, it leaves the old one as it was.
        file.commit();
    }
}

} // namespace forms::platform
