// The descriptions' faces on Linux: a metric stand-in for the Windows face that Linux desktops lack.
#include "Toolkit.h"

#include <map>

namespace forms::detail {

namespace {

    constexpr const char* SansSerifFace = "MS Sans Serif";
    // Metric-compatible with the face the windows are designed in.
    constexpr const char* SansSerifSubstitute = "Liberation Sans";

} // namespace

QStringList Families(const std::string& Face)
{
    // The stand-in is named at once: asked for a face it lacks, the
    // toolkit first goes through the system's fallbacks, which costs a
    // tenth of the start. A window names few faces, each many times.
    static std::map<std::string, QStringList, std::less<>> families;
    auto found = families.find(Face);
    if (found == families.end()) {
        const QString face = QString::fromStdString(Face);
        found = families
                    .emplace(Face,
                        QStringList { face == QLatin1String(SansSerifFace)
                                ? QString::fromLatin1(SansSerifSubstitute)
                                : face })
                    .first;
    }
    return found->second;
}

} // namespace forms::detail
