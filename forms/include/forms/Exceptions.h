#pragma once
// The failures the layer raises, by kind.

#include <stdexcept>
#include <string>

namespace forms {

// The base of every failure the layer raises. Its message is what the
// application object shows the user when the failure escapes a handler.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& Message)
        : std::runtime_error(Message)
    {
    }
    std::string Message() const { return what(); }
};

// A window description could not be found or read.
class EResNotFound : public Exception {
    using Exception::Exception;
};

// A window description is not well-formed text of its format.
class EParserError : public Exception {
    using Exception::Exception;
};

// A window description is well-formed but does not fit the class it
// describes: an unknown class, component, property, value or handler, or a
// published name that it leaves unbound.
class EDescriptionError : public Exception {
    using Exception::Exception;
};

// An operation that the object's present state does not allow.
class EInvalidOperation : public Exception {
    using Exception::Exception;
};

} // namespace forms
