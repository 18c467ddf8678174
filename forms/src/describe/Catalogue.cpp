// The window descriptions embedded in the program, found by the class they describe.

#include "Catalogue.h"

#include <QResource>
#include <QStringList>
#include <forms/Component.h>
#include <forms/Exceptions.h>
#include <map>

namespace forms::detail {

namespace {

    // QResource lists a directory's entries without the file engine that
    // QDir would start, which costs more than the rest of the loading.
    struct ResourceDirectory : QResource {
        using QResource::children;
        using QResource::isDir;
        using QResource::QResource;
    };

    // Each description is embedded at :/forms/<class>/<file>.
    Description Embedded(const std::string& ClassName)
    {
        const QString directory = QStringLiteral(":/forms/") + QString::fromStdString(ClassName);
        const ResourceDirectory entries(directory);
        const QStringList files = entries.isValid() && entries.isDir() ? entries.children() : QStringList();
        if (files.isEmpty())
            throw EResNotFound("The program holds no window description of class " + ClassName);
        if (files.size() > 1)
            throw EResNotFound("The program holds more than one window description of class " + ClassName
                + ": " + files.join(QStringLiteral(", ")).toStdString());
        const QByteArray text = QResource(directory + QLatin1Char('/') + files.first()).uncompressedData();
        Description description { ClassName, files.first().toStdString(), {} };
        description.Root
            = ReadDescription(std::string_view(text.constData(), size_t(text.size())), description.Source);
        return description;
    }

} // namespace

json::Value ReadDescription(std::string_view Text, const std::string& Source)
{
    json::Value root = json::Read(Text, Source);
    if (!root.Is(json::Type::Object))
        throw EParserError(Source + ":1: a window description is a JSON object");
    return root;
}

namespace {

    // The descriptions read so far, by class: they are the program's, for
    // its life.
    const Description& EmbeddedByName(const std::string& ClassName)
    {
        static std::map<std::string, Description, std::less<>> read;
        if (const auto found = read.find(ClassName); found != read.end())
            return found->second;
        return read.emplace(ClassName, Embedded(ClassName)).first->second;
    }

} // namespace

const Description& EmbeddedDescription(const std::type_info& Type)
{
    return EmbeddedByName(ClassNameOf(Type));
}

std::vector<const Description*> EmbeddedDescriptions()
{
    std::vector<const Description*> descriptions;
    const ResourceDirectory classes(QStringLiteral(":/forms"));
    for (const QString& className :
        classes.isValid() && classes.isDir() ? classes.children() : QStringList()) {
        try {
            descriptions.push_back(&EmbeddedByName(className.toStdString()));
        } catch (const Exception&) {
        }
    }
    return descriptions;
}

} // namespace forms::detail
