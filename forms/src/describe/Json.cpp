// A JSON reader that keeps the line of every value and every key.

// It follows the toolkit's own parser in what it accepts and in which fault
// it names where a text is not JSON, and words the faults as the toolkit
// does, so that messages read the same as before it kept lines.

#include "Json.h"

#include <QJsonParseError>
#include <QLocale>
#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <forms/Exceptions.h>

namespace forms::detail::json {

namespace {

    using Fault = QJsonParseError::ParseError;

    // A recursive-descent reader with one character of lookahead at most. Document starts it, Any
    // picks the method for a value by its first character, and Object and Array call Any again for
    // what they hold. The methods share the position at_ and the line line_, and the first fault
    // makes each return false up to Document, so line_ stays where reading stopped. A Reader
    // serves for one text, which must outlive it, since text_ is a view.
    class Reader {
    public:
        explicit Reader(std::string_view Text)
            : text_(Text)
        {
        }

        // Fills Root, or gives the fault and where it was found.
        bool Document(Value& Root)
        {
            // A byte order mark is no part of the text.
            if (text_.substr(0, 3) == "\xEF\xBB\xBF")
                at_ = 3;
            const char token = NextToken();
            Root.Line = line_;
            if (token == '[') {
                if (!Array(Root))
                    return false;
            } else if (token == '{') {
                if (!Object(Root))
                    return false;
            } else {
                return Failed(QJsonParseError::IllegalValue);
            }
            if (Space())
                return Failed(QJsonParseError::GarbageAtEnd);
            return true;
        }

        Fault fault = QJsonParseError::NoError;
        int FaultLine() const { return line_; }

    private:
        // Returns false so that a caller can record the fault and leave in one statement.
        bool Failed(Fault Kind)
        {
            fault = Kind;
            return false;
        }

        // Past blanks; whether anything is left.
        bool Space()
        {
            for (; at_ < text_.size(); ++at_) {
                const char c = text_[at_];
                // Only the line feed counts, so a CR LF pair is one line.
                if (c == '\n')
                    ++line_;
                else if (c != ' ' && c != '\t' && c != '\r')
                    break;
            }
            return at_ < text_.size();
        }

        // Past blanks and the next character; that character where it is
        // one of JSON's marks, else 0.
        char NextToken()
        {
            if (!Space())
                return 0;
            // The character is consumed even when 0 is returned for it. Callers that must leave it
            // for Any use Space and look at text_[at_] instead.
            const char token = text_[at_++];
            return std::string_view("[{]}:,\"").find(token) != std::string_view::npos ? token : 0;
        }

        bool Object(Value& Object)
        {
            // Arrays and objects share one count, which bounds the recursion through Any: 1024
            // levels are read and the next is refused. The fault paths leave depth_ raised, which
            // does no harm as reading ends there.
            if (++depth_ > 1024)
                return Failed(QJsonParseError::DeepNesting);
            Object.Kind = Type::Object;
            char token = NextToken();
            // Each turn starts with the key's opening quote already consumed, as String expects.
            // An empty object skips the loop with } in token.
            while (token == '"') {
                // The key's line is taken before String runs, as a line break inside the key would
                // move line_ on.
                Member member { {}, line_, {} };
                if (!String(member.Key))
                    return false;
                if (NextToken() != ':')
                    return Failed(QJsonParseError::MissingNameSeparator);
                // Any reads a character without checking for the end, so this must come first. It
                // also passes the blanks, so that Any notes the line where the value itself
                // starts.
                if (!Space())
                    return Failed(QJsonParseError::UnterminatedObject);
                if (!Any(member.Value))
                    return false;
                Object.Members.push_back(std::move(member));
                token = NextToken();
                if (token != ',')
                    break;
                // After a comma another key must follow. A } here is a trailing comma and gets its
                // own fault; anything else but a quote ends the loop and is reported as an
                // unterminated object.
                token = NextToken();
                if (token == '}')
                    return Failed(QJsonParseError::MissingObject);
            }
            if (token != '}')
                return Failed(QJsonParseError::UnterminatedObject);
            // In the order of their keys, the last of one key standing.
            std::stable_sort(Object.Members.begin(), Object.Members.end(),
                [](const Member& a, const Member& b) { return a.Key < b.Key; });
            // kept is one past the last member retained. The stable sort leaves equal keys in the
            // order of the text, so a later one overwrites the slot before kept. With a:1, a:2,
            // b:3, the second a replaces slot 0, b moves to slot 1, and the erase drops slot 2.
            // The test against member avoids moving a member onto itself.
            auto kept = Object.Members.begin();
            for (auto member = Object.Members.begin(); member != Object.Members.end(); ++member) {
                if (member != Object.Members.begin() && member->Key == (kept - 1)->Key)
                    *(kept - 1) = std::move(*member);
                else if (kept++ != member)
                    *(kept - 1) = std::move(*member);
            }
            Object.Members.erase(kept, Object.Members.end());
            --depth_;
            return true;
        }

        bool Array(Value& Array)
        {
            if (++depth_ > 1024)
                return Failed(QJsonParseError::DeepNesting);
            Array.Kind = Type::Array;
            if (!Space())
                return Failed(QJsonParseError::UnterminatedArray);
            // Looked at without being consumed, because any other character is the start of the
            // first value and belongs to Any.
            if (text_[at_] == ']') {
                NextToken();
            } else {
                while (true) {
                    if (!Space())
                        return Failed(QJsonParseError::UnterminatedArray);
                    // The element is made first and filled in place. The reference stays good
                    // during the nested call, which adds to that element's own lists and not to
                    // this one.
                    Array.Elements.emplace_back();
                    if (!Any(Array.Elements.back()))
                        return false;
                    const char token = NextToken();
                    if (token == ']')
                        break;
                    // NextToken has already consumed the wrong character, so Space tells whether
                    // more follows it: [1 2] lacks a separator, while [1 2 with nothing after it
                    // counts as unterminated.
                    if (token != ',')
                        return Failed(Space() ? QJsonParseError::MissingValueSeparator
                                              : QJsonParseError::UnterminatedArray);
                }
            }
            --depth_;
            return true;
        }

        // A value; the text is known to go on.
        bool Any(Value& Value)
        {
            // Noted before the value is read, so a value that spans several lines carries the line
            // it starts on.
            Value.Line = line_;
            const char first = text_[at_++];
            switch (first) {
            case 'n':
                return Word("ull", Value, Type::Null, false);
            case 't':
                return Word("rue", Value, Type::Boolean, true);
            case 'f':
                return Word("alse", Value, Type::Boolean, false);
            case '"':
                Value.Kind = Type::String;
                return String(Value.Text);
            case '[':
                return Array(Value);
            case '{':
                return Object(Value);
            case ',': // a value missing after a colon
                return Failed(QJsonParseError::IllegalValue);
            // Reached by a trailing comma in an array, as in [1,], or by a member without a value,
            // as in {"a":}.
            case ']':
            case '}':
                return Failed(QJsonParseError::MissingObject);
            default:
                // Number needs the first character too, to see a sign or a leading zero. A
                // character that starts no value also lands here and fails there as an illegal
                // number.
                --at_;
                return Number(Value);
            }
        }

        // Any has consumed the word's first letter, so Rest is what must still follow. For null
        // the Boolean passed is just false.
        bool Word(std::string_view Rest, Value& Value, Type Kind, bool Boolean)
        {
            // The toolkit wants a character after the word, as any document has.
            if (text_.size() - at_ <= Rest.size() || text_.substr(at_, Rest.size()) != Rest)
                return Failed(QJsonParseError::IllegalValue);
            at_ += Rest.size();
            Value.Kind = Kind;
            Value.Boolean = Boolean;
            return true;
        }

        static bool Digit(char c) { return c >= '0' && c <= '9'; }

        bool Number(Value& Value)
        {
            const size_t start = at_;
            const auto digits = [this] {
                while (at_ < text_.size() && Digit(text_[at_]))
                    ++at_;
            };
            if (at_ < text_.size() && text_[at_] == '-')
                ++at_;
            // A leading zero stands alone: in [01] the number ends after 0, and Array then finds
            // the 1 where a comma or ] should be.
            if (at_ < text_.size() && text_[at_] == '0')
                ++at_;
            else
                digits();
            if (at_ < text_.size() && text_[at_] == '.') {
                ++at_;
                digits();
            }
            if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
                ++at_;
                if (at_ < text_.size() && (text_[at_] == '-' || text_[at_] == '+'))
                    ++at_;
                digits();
            }
            // The root is an array or an object, so a number that runs to the end of the text
            // means that a closing mark is absent.
            if (at_ >= text_.size())
                return Failed(QJsonParseError::TerminationByNumber);
            const char* first = text_.data() + start;
            const char* last = text_.data() + at_;
            double number = 0;
            // The scan above only finds how far the number reaches; from_chars converts it,
            // whatever the locale, and must use up exactly that stretch. For 1e it stops after the
            // 1, so end differs from last and the number is refused; 1e999 fails as out of range.
            const auto [end, error] = std::from_chars(first, last, number);
            if (at_ == start || error != std::errc() || end != last || !std::isfinite(number))
                return Failed(QJsonParseError::IllegalNumber);
            Value.Kind = Type::Number;
            Value.Number = number;
            return true;
        }

        // The rest of a string whose opening quote has been read.
        bool String(std::string& Text)
        {
            while (at_ < text_.size() && text_[at_] != '"') {
                const char c = text_[at_];
                if (c == '\\') {
                    if (const Fault fault = Escape(Text); fault != QJsonParseError::NoError)
                        return Failed(fault);
                } else if (static_cast<unsigned char>(c) < 0x80) {
                    // A raw line break is accepted as part of the string, and counted so that the
                    // lines of what follows stay right.
                    line_ += c == '\n';
                    Text.push_back(c);
                    ++at_;
                } else if (!Utf8(Text)) {
                    return Failed(QJsonParseError::IllegalUTF8String);
                }
            }
            if (at_ >= text_.size())
                return Failed(QJsonParseError::UnterminatedString);
            ++at_;
            return true;
        }

        // One character of more than one byte, which must be well-formed.
        bool Utf8(std::string& Text)
        {
            const auto lead = static_cast<unsigned char>(text_[at_]);
            // Bytes 0x80 to 0xC1 cannot start a character: they are continuation bytes, or leads
            // that could only spell ASCII in two bytes. The size test keeps the loop below inside
            // the text.
            const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
            if (length == 0 || lead > 0xF4 || text_.size() - at_ < size_t(length))
                return false;
            // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for two, three or four
            // bytes. E2 82 AC gives 2, then 0x82, then 0x20AC.
            char32_t code = lead & (0x7F >> length);
            for (int i = 1; i < length; ++i) {
                const auto next = static_cast<unsigned char>(text_[at_ + i]);
                if ((next & 0xC0) != 0x80)
                    return false;
                code = (code << 6) | (next & 0x3F);
            }
            // The smallest code that needs each length, indexed by that length. It refuses
            // overlong forms: E0 80 80 decodes to 0, below the 0x800 that three bytes require.
            const char32_t least[] = { 0, 0, 0x80, 0x800, 0x10000 };
            if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                return false;
            Text.append(text_.substr(at_, length));
            at_ += length;
            return true;
        }

        Fault Escape(std::string& Text)
        {
            // at_ is on the backslash, and at least one character must follow it.
            if (text_.size() - at_ < 2)
                return QJsonParseError::IllegalEscapeSequence;
            const char kind = text_[at_ + 1];
            at_ += 2;
            // Pairs of the character after the backslash and the one it stands for, walked two at
            // a time up to the terminator.
            const char* plain = "\"\"\\\\//b\bf\fn\nr\rt\t";
            for (const char* pair = plain; *pair; pair += 2) {
                if (pair[0] == kind) {
                    Text.push_back(pair[1]);
                    return QJsonParseError::NoError;
                }
            }
            // Any other character stands for itself, as the toolkit takes it,
            // but for one of more than a byte.
            if (kind != 'u') {
                if (static_cast<unsigned char>(kind) >= 0x80)
                    return QJsonParseError::IllegalUTF8String;
                Text.push_back(kind);
                return QJsonParseError::NoError;
            }
            char32_t code = 0;
            if (!Hex(code))
                return QJsonParseError::IllegalEscapeSequence;
            // A pair of surrogates is one character; one alone stands for none.
            if (code >= 0xD800 && code <= 0xDBFF && text_.substr(at_, 2) == "\\u") {
                const size_t back = at_;
                char32_t low = 0;
                at_ += 2;
                if (Hex(low) && low >= 0xDC00 && low <= 0xDFFF)
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                else
                    at_ = back;
            }
            // Surrogates have no valid UTF-8 form, so the replacement character takes the place of
            // one left unpaired, high or low.
            if (code >= 0xD800 && code <= 0xDFFF)
                code = 0xFFFD;
            AppendUtf8(Text, code);
            return QJsonParseError::NoError;
        }

        // Reads exactly four digits of either case into Code, which must be 0 on entry. A failure
        // can leave at_ and Code partly advanced, so the caller has to give up or restore the
        // position.
        bool Hex(char32_t& Code)
        {
            if (text_.size() - at_ < 4)
                return false;
            for (int i = 0; i < 4; ++i) {
                const char c = text_[at_++];
                const int digit = Digit(c) ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
                if (digit < 0)
                    return false;
                Code = Code << 4 | char32_t(digit);
            }
            return true;
        }

        // Spreads the code over one to four bytes, six bits in each byte after the first: 0xE9
        // becomes C3 A9. The caller has already replaced surrogates.
        static void AppendUtf8(std::string& Text, char32_t Code)
        {
            if (Code < 0x80) {
                Text.push_back(char(Code));
            } else if (Code < 0x800) {
                Text.push_back(char(0xC0 | Code >> 6));
                Text.push_back(char(0x80 | (Code & 0x3F)));
            } else if (Code < 0x10000) {
                Text.push_back(char(0xE0 | Code >> 12));
                Text.push_back(char(0x80 | (Code >> 6 & 0x3F)));
                Text.push_back(char(0x80 | (Code & 0x3F)));
            } else {
                Text.push_back(char(0xF0 | Code >> 18));
                Text.push_back(char(0x80 | (Code >> 12 & 0x3F)));
                Text.push_back(char(0x80 | (Code >> 6 & 0x3F)));
                Text.push_back(char(0x80 | (Code & 0x3F)));
            }
        }

        std::string_view text_;
        // The next character to read; it never passes the end of text_, which keeps the
        // subtractions from text_.size() from wrapping round.
        size_t at_ = 0;
        int line_ = 1;
        // Arrays and objects open at the moment.
        int depth_ = 0;
    };

    // Escapes what JSON forbids inside quotes and copies the rest, so UTF-8 characters go out as
    // they are and a slash stays bare.
    void WriteString(std::string& Out, const std::string& Text)
    {
        Out.push_back('"');
        for (const char c : Text) {
            const char* escaped = c == '"' ? "\\\""
                : c == '\\'                ? "\\\\"
                : c == '\b'                ? "\\b"
                : c == '\f'                ? "\\f"
                : c == '\n'                ? "\\n"
                : c == '\r'                ? "\\r"
                : c == '\t'                ? "\\t"
                                           : nullptr;
            if (escaped) {
                // The cast matters where char is signed: bytes of UTF-8 characters would be
                // negative there and pass for control characters.
                Out += escaped;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                char code[7];
                std::snprintf(code, sizeof code, "\\u%04x", c);
                Out += code;
            } else {
                Out.push_back(c);
            }
        }
        Out.push_back('"');
    }

    // Writes without blanks, calling itself for nested values. Members go out in their stored
    // order, which for a value that was read is the order of keys, so texts differing only in
    // blanks or key order come out alike.
    void Write(std::string& Out, const Value& Value)
    {
        switch (Value.Kind) {
        case Type::Null:
            Out += "null";
            break;
        case Type::Boolean:
            Out += Value.Boolean ? "true" : "false";
            break;
        // Below 2 to the 53rd a double holds whole numbers exactly and the cast fits a long long:
        // 3.0 gives 3. Larger numbers and fractions take the shortest form that reads back the
        // same.
        case Type::Number:
            // Whole numbers as the toolkit writes them, without a fraction.
            if (Value.Number == std::trunc(Value.Number) && std::fabs(Value.Number) < 9007199254740992.0)
                Out += std::to_string(static_cast<long long>(Value.Number));
            else
                Out += QString::number(Value.Number, 'g', QLocale::FloatingPointShortest).toStdString();
            break;
        case Type::String:
            WriteString(Out, Value.Text);
            break;
        case Type::Array:
            Out.push_back('[');
            // The type is spelled json::Value because the parameter hides the plain name.
            for (const json::Value& element : Value.Elements) {
                // Comparing addresses finds the first element, which takes no comma before it.
                if (&element != &Value.Elements.front())
                    Out.push_back(',');
                Write(Out, element);
            }
            Out.push_back(']');
            break;
        case Type::Object:
            Out.push_back('{');
            for (const Member& member : Value.Members) {
                if (&member != &Value.Members.front())
                    Out.push_back(',');
                WriteString(Out, member.Key);
                Out.push_back(':');
                Write(Out, member.Value);
            }
            Out.push_back('}');
            break;
        }
    }

} // namespace

// A binary search, so Members must be sorted by key without repeats, as the reader's Object leaves
// them; members added by other means have to keep that order. Gives null for an absent key, and
// otherwise a pointer into Members that lasts only while they are unchanged.
const Member* Value::Find(std::string_view Key) const
{
    const auto found = std::lower_bound(Members.begin(), Members.end(), Key,
        [](const Member& member, std::string_view key) { return member.Key < key; });
    return found != Members.end() && found->Key == Key ? &*found : nullptr;
}

// For an absent key this falls back to the line of the value itself, so there is always a line to
// name.
int Value::LineOf(std::string_view Key) const
{
    const Member* member = Find(Key);
    return member ? member->Line : Line;
}

std::string Value::Compact() const
{
    std::string out;
    Write(out, *this);
    return out;
}

// Returns a tree that holds its own copies of the strings, so Text need not outlive the call. A
// fault is thrown as EParserError, worded as source, line and reason.
Value Read(std::string_view Text, const std::string& Source)
{
    Reader reader(Text);
    Value root;
    if (!reader.Document(root)) {
        // Qt's error object serves only to turn the fault's code into the toolkit's wording; the
        // line comes from the reader.
        QJsonParseError error;
        error.error = reader.fault;
        throw EParserError(
            Source + ":" + std::to_string(reader.FaultLine()) + ": " + error.errorString().toStdString());
    }
    return root;
}

} // namespace forms::detail::json
