// Where a value stands in a description, as a failure names it: the file, the line, the path.

#include "Where.h"

#include <forms/Exceptions.h>

namespace forms::detail {

Where::Where(const std::string& Source, std::string_view Root, int Line)
    : source_(&Source)
    , key_(Root)
    , line_(Line)
{
}

Where::Where(const Where& Outer, std::string_view Key, int Line)
    : source_(Outer.source_)
    , outer_(&Outer)
    , key_(Key)
    , line_(Line)
{
}

std::string Where::Path() const
{
    std::string path = outer_ ? outer_->Path() + '.' : std::string();
    path += key_;
    return path;
}

void Where::Fail(const std::string& Problem) const
{
    throw EDescriptionError(*source_ + ":" + std::to_string(line_) + ": " + Path() + ": " + Problem);
}

} // namespace forms::detail
