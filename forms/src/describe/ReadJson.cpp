// JSON read through RapidJSON's SAX reader, keeping the line of every value and every key.

#include "Json.h"

#include <algorithm>
#include <cmath>
#include <forms/Exceptions.h>
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace forms::detail::json {

namespace {

    // The text, counting lines as the reader takes its characters.
    class LineStream {
    public:
        using Ch = char;

        explicit LineStream(std::string_view Text)
            : text_(Text)
        {
        }

        Ch Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
        Ch Take()
        {
            const Ch c = Peek();
            if (at_ < text_.size())
                line_ += text_[at_++] == '\n';
            return c;
        }
        size_t Tell() const { return at_; }
        int Line() const { return line_; }

        // A reader that only reads writes nothing.
        Ch* PutBegin() { return nullptr; }
        void Put(Ch) {}
        void Flush() {}
        size_t PutEnd(Ch*) { return 0; }

    private:
        std::string_view text_;
        size_t at_ = 0;
        int line_ = 1;
    };

    // Builds the values as the reader hands them on, each with its line: a
    // key, a number, a word and a string stand on the line where they end,
    // an object and an array on that of their opening mark.
    class Builder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Builder> {
    public:
        explicit Builder(const LineStream& Stream)
            : stream_(Stream)
        {
        }

        Value Root;
        bool TooDeep = false;

        bool Null()
        {
            Scalar(Type::Null);
            return true;
        }
        bool Bool(bool Boolean)
        {
            Scalar(Type::Boolean).Boolean = Boolean;
            return true;
        }
        bool Int(int Number) { return Double(Number); }
        bool Uint(unsigned Number) { return Double(Number); }
        bool Int64(int64_t Number) { return Double(double(Number)); }
        bool Uint64(uint64_t Number) { return Double(double(Number)); }
        bool Double(double Number)
        {
            Scalar(Type::Number).Number = Number;
            return true;
        }
        bool String(const char* Text, rapidjson::SizeType Length, bool)
        {
            Scalar(Type::String).Text.assign(Text, Length);
            return true;
        }
        bool StartObject() { return Open(Type::Object); }
        bool Key(const char* Text, rapidjson::SizeType Length, bool)
        {
            Value& object = *open_.back();
            object.Members.push_back({ std::string(Text, Length), stream_.Line(), {} });
            return true;
        }
        bool EndObject(rapidjson::SizeType)
        {
            // In the order of their keys, the last of one key standing.
            std::vector<Member>& members = open_.back()->Members;
            std::stable_sort(members.begin(), members.end(),
                [](const Member& a, const Member& b) { return a.Key < b.Key; });
            const auto last = std::unique(members.rbegin(), members.rend(),
                [](const Member& a, const Member& b) { return a.Key == b.Key; });
            members.erase(members.begin(), last.base());
            open_.pop_back();
            return true;
        }
        bool StartArray() { return Open(Type::Array); }
        bool EndArray(rapidjson::SizeType)
        {
            open_.pop_back();
            return true;
        }

    private:
        // Where the next value goes: the root, an array's next element or
        // the value of the key just read.
        Value& Next()
        {
            if (open_.empty())
                return Root;
            Value& container = *open_.back();
            if (container.Is(Type::Array))
                return container.Elements.emplace_back();
            return container.Members.back().Value;
        }

        Value& Scalar(Type Kind)
        {
            Value& value = Next();
            value.Kind = Kind;
            value.Line = stream_.Line();
            return value;
        }

        bool Open(Type Kind)
        {
            if (open_.size() >= 1024) {
                TooDeep = true;
                return false;
            }
            Value& value = Scalar(Kind);
            open_.push_back(&value);
            return true;
        }

        const LineStream& stream_;
        // The objects and arrays being read, outermost first; a value's
        // place stays put while it is open, for only the innermost grows.
        std::vector<Value*> open_;
    };

    void Write(rapidjson::Writer<rapidjson::StringBuffer>& Out, const Value& Value)
    {
        switch (Value.Kind) {
        case Type::Null:
            Out.Null();
            break;
        case Type::Boolean:
            Out.Bool(Value.Boolean);
            break;
        case Type::Number:
            // Whole numbers as they are written, without a fraction.
            if (Value.Number == std::trunc(Value.Number) && std::fabs(Value.Number) < 9007199254740992.0)
                Out.Int64(static_cast<int64_t>(Value.Number));
            else
                Out.Double(Value.Number);
            break;
        case Type::String:
            Out.String(Value.Text.data(), rapidjson::SizeType(Value.Text.size()));
            break;
        case Type::Array:
            Out.StartArray();
            for (const json::Value& element : Value.Elements)
                Write(Out, element);
            Out.EndArray();
            break;
        case Type::Object:
            Out.StartObject();
            for (const Member& member : Value.Members) {
                Out.Key(member.Key.data(), rapidjson::SizeType(member.Key.size()));
                Write(Out, member.Value);
            }
            Out.EndObject();
            break;
        }
    }

} // namespace

const Member* Value::Find(std::string_view Key) const
{
    const auto found = std::lower_bound(Members.begin(), Members.end(), Key,
        [](const Member& member, std::string_view key) { return member.Key < key; });
    return found != Members.end() && found->Key == Key ? &*found : nullptr;
}

int Value::LineOf(std::string_view Key) const
{
    const Member* member = Find(Key);
    return member ? member->Line : Line;
}

std::string Value::Compact() const
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    Write(writer, *this);
    return std::string(buffer.GetString(), buffer.GetSize());
}

Value Read(std::string_view Text, const std::string& Source)
{
    // A byte order mark is no part of the text.
    if (Text.substr(0, 3) == "\xEF\xBB\xBF")
        Text.remove_prefix(3);
    LineStream stream(Text);
    Builder builder(stream);
    rapidjson::Reader reader;
    const rapidjson::ParseResult read = reader.Parse<rapidjson::kParseValidateEncodingFlag>(stream, builder);
    std::string fault;
    size_t at = read.Offset();
    if (!read) {
        fault = builder.TooDeep ? "Nested more than 1024 deep." : rapidjson::GetParseError_En(read.Code());
    } else if (stream.Tell() < Text.size()) {
        // The reader takes a NUL for the end of the text.
        fault = rapidjson::GetParseError_En(rapidjson::kParseErrorDocumentRootNotSingular);
        at = stream.Tell();
    }
    if (!fault.empty()) {
        const int line = 1 + int(std::count(Text.begin(), Text.begin() + std::min(at, Text.size()), '\n'));
        throw EParserError(Source + ":" + std::to_string(line) + ": " + fault);
    }
    return std::move(builder.Root);
}

} // namespace forms::detail::json
