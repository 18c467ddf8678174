// The descriptions' faces where the layer knows no stand-ins: as named, for the toolkit to match.
#include "Toolkit.h"

namespace forms::detail {

QStringList Families(const std::string& Face)
{
    return { QString::fromStdString(Face) };
}

} // namespace forms::detail
