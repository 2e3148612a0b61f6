// The text form of the stored window layouts.

#include "platform/widgets/LayoutParser.h"

#include "Contains.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Layout, ReadsComponentsWithTheirPropertiesInOrder)
{
    const TLayout L = TLayout::Parse("# a window\r\n"
                                     "fmX TfmX Caption=\"A \\\"quoted\\\" \\\\ text\"\r\n"
                                     "\r\n"
                                     "   # indented comment\n"
                                     "lbl TLabel Left=-3 Font.Name=\"Arial\" Caption=\"\"\n"
                                     "btn TvylPNGButton",
                                     "TEST");
    const auto& C = L.Components();
    ASSERT_EQ(C.size(), 3u);
    EXPECT_EQ(C[0].Name, "fmX");
    EXPECT_EQ(C[0].ClassName, "TfmX");
    EXPECT_EQ(C[0].Line, 2);
    ASSERT_EQ(C[0].Properties.size(), 1u);
    EXPECT_EQ(L.Text(C[0], C[0].Properties[0]), "A \"quoted\" \\ text");

    EXPECT_EQ(C[1].Line, 5);
    ASSERT_EQ(C[1].Properties.size(), 3u);
    EXPECT_EQ(C[1].Properties[0].Name, "Left");
    EXPECT_EQ(L.Integer(C[1], C[1].Properties[0]), -3);
    // The dot belongs to the property's name; Font.Name stays one property, as the count of three
    // shows.
    EXPECT_EQ(C[1].Properties[1].Name, "Font.Name");
    // Two quotes with nothing between them read as an empty text, unlike Left= with no value at
    // all, which the next test refuses.
    EXPECT_EQ(L.Text(C[1], C[1].Properties[2]), "");
    // A line holding only a name and a class gives a component with no properties.
    EXPECT_TRUE(C[2].Properties.empty());
}

// Each error must name the source given as Parse's second argument and say what went wrong. Where
// one line breaks a rule, the message names it by number.
TEST(Layout, RejectsWhatItCannotReadNamingTheLine)
{
    struct TCase
    {
        const char* Text;
        // A phrase that the error's message must contain.
        const char* Says;
    };
    // A layout with no component line, whether empty or only comments, fails as a whole rather
    // than at a line.
    const TCase Cases[] = {
        {"", "holds no window"},
        {"# only a comment\n", "holds no window"},
        {"fm TfmX\nlbl\n", "line 2"},
        {"fm TfmX\nlbl TLabel Caption=\"open\n", "no closing quote"},
        {"fm TfmX\nlbl TLabel Caption=\"a\"b\n", "space must follow"},
        {"fm TfmX\nlbl TLabel Caption=\"a\\n\"\n", "backslash"},
        {"fm TfmX\nlbl TLabel Left=1 Left=2\n", "sets Left twice"},
        {"fm TfmX\nlbl TLabel\nlbl TLabel\n", "used twice"},
        {"fm TfmX\nlbl TLabel Left=\n", "no value"},
        {"fm TfmX\nlbl TLabel Left=4 stray\n", "stands where a property belongs"},
        {"fm TfmX\n=3 TLabel\n", "line 2"},
        {"fm TfmX\nlbl TLabel Left=a\"b\n", "quote inside"},
        {"fm TfmX\n9lbl TLabel\n", "neither a name"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Text);
        try {
            TLayout::Parse(C.Text, "SKIN");
            // Reaching this line means Parse took a layout it should refuse.
            ADD_FAILURE() << "no error";
        } catch (const ELayoutError& E) {
            EXPECT_TRUE(Contains(E.what(), "SKIN")) << E.what();
            EXPECT_TRUE(Contains(E.what(), C.Says)) << E.what();
        }
    }
}

// Every value here parses. Its form is checked only when a typed reading is asked for, and the
// wrong form throws ELayoutError there.
TEST(Layout, TypedReadingsRefuseOtherForms)
{
    const TLayout L = TLayout::Parse("fm TfmX A=12x B=yes C=word D=\"7\" E=99999999999\n", "SKIN");
    const TLayoutComponent& C = L.Components()[0];
    EXPECT_THROW(L.Integer(C, C.Properties[0]), ELayoutError);
    EXPECT_THROW(L.Boolean(C, C.Properties[1]), ELayoutError);
    EXPECT_THROW(L.Text(C, C.Properties[2]), ELayoutError);
    EXPECT_THROW(L.Integer(C, C.Properties[3]), ELayoutError);
    EXPECT_THROW(L.Word(C, C.Properties[3]), ELayoutError);
    // The value is too large for Integer to return.
    EXPECT_THROW(L.Integer(C, C.Properties[4]), ELayoutError);
    // A bare word reads through Word, while Text takes only a quoted value.
    EXPECT_EQ(L.Word(C, C.Properties[2]), "word");
}

} // namespace
