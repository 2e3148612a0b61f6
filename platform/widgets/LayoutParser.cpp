/*
 * Reads layout text into a list of components, one per line, and offers checked conversions of
 * their property values. Parse splits the text into lines and passes each through SplitLine, which
 * returns names and key=value words. Parse then enforces the line shape: the first word is the
 * name, the second the class, and the rest are properties. Names must be unique across the layout
 * and keys unique on a line. The typed readers (Integer, Boolean, Text, Word, Resource) and Fail
 * report problems as ELayoutError, naming the source and the line the component came from.
 */
#include "platform/widgets/LayoutParser.h"

#include <QFile>

#include <charconv>
#include <set>

namespace {

// The '.' lets a key such as Font.Color count as one name.
bool IsNameChar(char C)
{
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '_' ||
           C == '.';
}

// A leading digit is refused, so "2nd" is not a name, while "x2" and "Font.Name" are.
bool IsName(const std::string& S)
{
    if (S.empty() || (S[0] >= '0' && S[0] <= '9'))
        return false;
    for (char C : S)
        if (!IsNameChar(C))
            return false;
    return true;
}

// Only spaces and tabs separate words; a '\r' has been removed from the line by Parse.
bool IsSpace(char C)
{
    return C == ' ' || C == '\t';
}

// Splits one line into its words; a quoted word keeps its quotes' content
// with the escapes resolved. Answers false with the reason for a line that
// cannot be split.
struct TWord
{
    // For a property this is its value: quotes removed and escapes resolved for a quoted one, the
    // raw run of characters for a bare one.
    std::string Text;
    // The part before '=' when the word is a property, else empty.
    std::string Key;
    bool Quoted = false;
    bool IsProperty = false;
};

// Words are appended to Words in their order on the line. On failure, Error holds the reason and
// Words may already hold the words read before it.
bool SplitLine(const std::string& Line, std::vector<TWord>& Words, std::string& Error)
{
    size_t I = 0;
    while (I < Line.size()) {
        if (IsSpace(Line[I])) {
            ++I;
            continue;
        }
        TWord W;
        size_t Start = I;
        while (I < Line.size() && IsNameChar(Line[I]))
            ++I;
        // A run of name characters directly followed by '=' makes a property; in "Left = 5" the
        // space breaks this, and "Left" is read as a plain name.
        if (I < Line.size() && Line[I] == '=') {
            W.IsProperty = true;
            W.Key = Line.substr(Start, I - Start);
            if (!IsName(W.Key)) {
                Error = "a property without a usable name";
                return false;
            }
            ++I;
            // Caption="Say \"hi\"" gives Key Caption and Text Say "hi", with Quoted set.
            if (I < Line.size() && Line[I] == '"') {
                W.Quoted = true;
                ++I;
                bool Closed = false;
                while (I < Line.size()) {
                    const char C = Line[I++];
                    if (C == '"') {
                        Closed = true;
                        break;
                    }
                    if (C == '\\') {
                        if (I >= Line.size() || (Line[I] != '"' && Line[I] != '\\')) {
                            Error = "a backslash in a text stands only before \" or \\";
                            return false;
                        }
                        W.Text += Line[I++];
                        continue;
                    }
                    W.Text += C;
                }
                if (!Closed) {
                    Error = "the text of " + W.Key + " has no closing quote";
                    return false;
                }
                // A word glued to the closing quote, as in "a"b, is refused.
                if (I < Line.size() && !IsSpace(Line[I])) {
                    Error = "a space must follow the text of " + W.Key;
                    return false;
                }
            } else {
                // A bare value runs to the next space; an empty one, as in "Width=" followed by a
                // space, fails below.
                Start = I;
                while (I < Line.size() && !IsSpace(Line[I]) && Line[I] != '"')
                    ++I;
                if (I < Line.size() && Line[I] == '"') {
                    Error = "a quote inside the value of " + W.Key;
                    return false;
                }
                W.Text = Line.substr(Start, I - Start);
                if (W.Text.empty()) {
                    Error = W.Key + " has no value";
                    return false;
                }
            }
        } else {
            // A non-property word runs to the next space and must then pass IsName as a whole, so
            // "-x=1" fails here.
            while (I < Line.size() && !IsSpace(Line[I]))
                ++I;
            W.Text = Line.substr(Start, I - Start);
            if (!IsName(W.Text)) {
                Error = "\"" + W.Text + "\" is neither a name nor a property";
                return false;
            }
        }
        Words.push_back(std::move(W));
    }
    return true;
}

} // namespace

// Source appears only in error messages.
TLayout TLayout::Parse(const std::string& Text, const std::string& Source)
{
    TLayout Result;
    Result.FSource = Source;
    std::set<std::string> Names;
    int LineNo = 0;
    size_t Pos = 0;
    // Using <= processes a last line that has no newline. Text ending in '\n' yields one last
    // empty line, which is skipped.
    while (Pos <= Text.size()) {
        size_t End = Text.find('\n', Pos);
        if (End == std::string::npos)
            End = Text.size();
        std::string Line = Text.substr(Pos, End - Pos);
        Pos = End + 1;
        // Every line is counted, including skipped and blank ones, so reported numbers match the
        // text.
        ++LineNo;
        if (!Line.empty() && Line.back() == '\r')
            Line.pop_back();

        size_t First = 0;
        while (First < Line.size() && IsSpace(Line[First]))
            ++First;
        // A line that is blank or whose first non-space character is '#' is skipped; a '#' later
        // on a line is not treated as a comment.
        if (First == Line.size() || Line[First] == '#')
            continue;

        const auto Fail = [&](const std::string& What) {
            throw ELayoutError(Source + ", line " + std::to_string(LineNo) + ": " + What);
        };
        std::vector<TWord> Words;
        std::string Error;
        if (!SplitLine(Line, Words, Error))
            Fail(Error);
        // Each line needs at least a name and a class, neither of them a property.
        if (Words.size() < 2 || Words[0].IsProperty || Words[1].IsProperty)
            Fail("a line begins with the component's name and class");

        TLayoutComponent C;
        C.Name = Words[0].Text;
        C.ClassName = Words[1].Text;
        C.Line = LineNo;
        // Names are unique across the whole layout, so a lookup by name finds one control.
        if (!Names.insert(C.Name).second)
            Fail("the name " + C.Name + " is used twice");
        std::set<std::string> Keys;
        for (size_t I = 2; I < Words.size(); ++I) {
            if (!Words[I].IsProperty)
                Fail("\"" + Words[I].Text + "\" stands where a property belongs");
            // A key repeated on one line fails; the same key on different lines is allowed.
            if (!Keys.insert(Words[I].Key).second)
                Fail(C.Name + " sets " + Words[I].Key + " twice");
            C.Properties.push_back({Words[I].Key, Words[I].Text, Words[I].Quoted});
        }
        Result.FComponents.push_back(std::move(C));
    }
    // A text with only comments or blank lines is refused, which guarantees the window's line for
    // the loader.
    if (Result.FComponents.empty())
        throw ELayoutError(Source + ": the layout holds no window");
    return Result;
}

// The ":/" prefix looks the name up among Qt resources.
TLayout TLayout::LoadFromResource(const std::string& Name)
{
    QFile File(QString::fromStdString(":/" + Name));
    if (!File.open(QIODevice::ReadOnly))
        throw ELayoutError("the layout " + Name + " is not among the program's resources");
    const QByteArray Bytes = File.readAll();
    return Parse(Bytes.toStdString(), Name);
}

// Throws and never returns, so code after a call runs only when the check passed.
void TLayout::Fail(const TLayoutComponent& Component, const std::string& What) const
{
    throw ELayoutError(FSource + ", line " + std::to_string(Component.Line) + ": " + What);
}

void TLayout::Fail(const std::string& What) const
{
    throw ELayoutError(FSource + ": " + What);
}

// from_chars takes an optional '-' and decimal digits only, so "+5", " 5" and "5px" fail. A value
// past the int32_t range, such as 2147483648, fails as out of range.
int32_t TLayout::Integer(const TLayoutComponent& Component, const TLayoutProperty& Property) const
{
    const std::string& V = Property.Value;
    int32_t Result = 0;
    const char* Begin = V.data();
    const char* End = V.data() + V.size();
    const auto [Ptr, Ec] = std::from_chars(Begin, End, Result);
    // A quoted number such as "12" is refused even when its digits are valid.
    if (Property.Quoted || V.empty() || Ec != std::errc() || Ptr != End)
        Fail(Component, Property.Name + " of " + Component.Name + " is no whole number: " + V);
    return Result;
}

// Only the bare words true and false are accepted; "True" or "1" fails.
bool TLayout::Boolean(const TLayoutComponent& Component, const TLayoutProperty& Property) const
{
    if (!Property.Quoted && Property.Value == "true")
        return true;
    if (!Property.Quoted && Property.Value == "false")
        return false;
    Fail(Component, Property.Name + " of " + Component.Name + " is neither true nor false");
}

const std::string& TLayout::Text(const TLayoutComponent& Component,
                                 const TLayoutProperty& Property) const
{
    // Text needs quotes; Word needs the opposite, so each property is read one way only.
    if (!Property.Quoted)
        Fail(Component, Property.Name + " of " + Component.Name + " is a text in quotes");
    return Property.Value;
}

const std::string& TLayout::Word(const TLayoutComponent& Component,
                                 const TLayoutProperty& Property) const
{
    if (Property.Quoted)
        Fail(Component, Property.Name + " of " + Component.Name + " takes a name, not a text");
    return Property.Value;
}

// The resource name is read with Word, so a quoted name fails before any file is opened.
std::string TLayout::Resource(const TLayoutComponent& Component,
                              const TLayoutProperty& Property) const
{
    const std::string& Name = Word(Component, Property);
    QFile File(QString::fromStdString(":/" + Name));
    if (!File.open(QIODevice::ReadOnly))
        Fail(Component, Property.Name + " of " + Component.Name + " names " + Name +
                            ", which is not among the program's resources");
    return File.readAll().toStdString();
}
