// A window built from its stored layout: the black layout in the program's
// resources, and the window's refusal of a layout that does not fit it.

#include "Contains.h"
#include "PanelFixture.h"

#include "platform/widgets/LayoutLoader.h"
#include "platform/widgets/LayoutParser.h"

#include <QFile>

#include <string>

namespace {

// The first component is the window itself, so its class names the form. A resource name that is
// not among the program's resources throws ELayoutError.
TEST(FormLayout, TheBlackLayoutTravelsWithTheProgram)
{
    const TLayout L = TLayout::LoadFromResource("TFMMAINBLACK");
    EXPECT_EQ(L.Components().front().ClassName, "TfmMainBlack");
    EXPECT_THROW(TLayout::LoadFromResource("TFMMAINNONE"), ELayoutError);
}

// A window made from a layout that the test gives.
class TLayoutWindow : public TfmMainBlack
{
public:
    // Passes the layout straight to TfmMainBlack's constructor, which throws ELayoutError for a
    // layout that does not fit the window, as the tests below expect.
    explicit TLayoutWindow(const TLayout& Layout) : TfmMainBlack(Layout) {}
};

// The same resource as raw text. Returns an empty string when it cannot be opened, which each
// caller asserts against.
std::string BlackLayoutText()
{
    QFile F(":/TFMMAINBLACK");
    if (!F.open(QIODevice::ReadOnly))
        return {};
    return F.readAll().toStdString();
}

// Replaces only the first occurrence. When From is absent, the text comes back unchanged.
std::string Replace(std::string Text, const std::string& From, const std::string& To)
{
    const size_t At = Text.find(From);
    if (At != std::string::npos)
        Text.replace(At, From.size(), To);
    return Text;
}

TEST(FormLayout, TheWindowRefusesALayoutThatDoesNotFitIt)
{
    TTestRegistry Registry;
    const std::string Black = BlackLayoutText();
    ASSERT_FALSE(Black.empty());
    const size_t DownAt = Black.find("\nbtnDown TvylPNGButton ");
    ASSERT_NE(DownAt, std::string::npos);
    // Cuts out btnDown's line together with its trailing newline. The substring starts after the
    // newline that begins it and runs up to and including the next newline, so replacing it keeps
    // every other line whole.
    const std::string DownLine = Black.substr(DownAt + 1, Black.find('\n', DownAt + 1) - DownAt);
    struct TCase
    {
        std::string Text;
        const char* Says;
    };
    // Each case changes the black layout in one place. The error must name the resource and say
    // what is wrong.
    const TCase Cases[] = {
        {Replace(Black, DownLine, ""), "needs the component btnDown"},
        {Replace(Black, DownLine, "btnDown TLabel Left=490 Top=128\n"),
         "needs the component btnDown"},
        {Replace(Black, "btnDown TvylPNGButton", "btnDown TBevel"), "unknown class TBevel"},
        {Replace(Black, "Left=490 Top=128", "Left=490 Top=128 Colour=clRed"),
         "has no property Colour"},
        {Replace(Black, "Top=128", "Top=12.8"), "no whole number"},
        {Replace(Black, "Cursor=crHandPoint", "Cursor=crCross"), "unknown cursor"},
        {Replace(Black, "Font.Color=clMedGray", "Font.Color=clPurple"), "unknown colour"},
        {Black + "btnExtra TvylPNGButton\n", "has no component btnExtra"},
        {Black + "timOther TTimer Interval=5\n", "has no timer timOther"},
        {Replace(Black, "Interval=100 Enabled=false", "Interval=100 Enabled=0"),
         "neither true nor false"},
        {Replace(Black, "BorderStyle=bsNone", "BorderStyle=bsToolWindow"), "unknown border style"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Says);
        try {
            // Building the window must throw; reaching the next line means the layout was taken.
            TLayoutWindow W(TLayout::Parse(C.Text, "TFMMAINBLACK"));
            ADD_FAILURE() << "no error";
        } catch (const ELayoutError& E) {
            EXPECT_TRUE(Contains(E.what(), "TFMMAINBLACK")) << E.what();
            EXPECT_TRUE(Contains(E.what(), C.Says)) << E.what();
        }
    }
}

TEST(FormLayout, PicturesAndTheRegionComeFromTheProgramsResources)
{
    TTestRegistry Registry;
    TLayoutWindow W(TLayout::LoadFromResource("TFMMAINBLACK"));
    EXPECT_FALSE(W.CoolForm1->Picture().Empty());
    EXPECT_FALSE(W.CoolForm1->Picture().HasAlpha());
    EXPECT_FALSE(W.WindowRegion().empty());
    // The region block is 4 + 32 bytes plus 16 per rectangle; for example, a region of 3
    // rectangles needs 84 bytes.
    EXPECT_EQ(W.CoolForm1->Mask2().size(), 4 + 32 + 16 * W.WindowRegion().size());
    // The stored mask replaced the one that the normal picture reset: its
    // key is white, not the reset's grey.
    EXPECT_EQ(W.btnPower->Mask().Pixels(0, W.btnPower->Height() - 1), clWhite);
    EXPECT_TRUE(W.btnPower->ImgNormal().HasAlpha());
    EXPECT_EQ(W.btnPower->Width(), W.btnPower->ImgNormal().Width());
}

TEST(FormLayout, APictureOrRegionThatCannotBeTakenIsRefused)
{
    TTestRegistry Registry;
    const std::string Black = BlackLayoutText();
    ASSERT_FALSE(Black.empty());
    struct TCase
    {
        const char* From;
        const char* To;
        const char* Says;
    };
    const TCase Cases[] = {
        {"Picture=BLACK_BACKGROUND", "Picture=BLACK_NONE", "BLACK_NONE, which is not among"},
        {"Picture=BLACK_BACKGROUND", "Picture=\"BLACK_BACKGROUND\"", "takes a name, not a text"},
        // A layout text is no picture; a PNG with alpha is no bitmap.
        {"Picture=BLACK_BACKGROUND", "Picture=TFMMAINBLACK", "TFMMAINBLACK is no picture"},
        {"Picture=BLACK_BACKGROUND", "Picture=BLACK_LARGE_NORMAL", "has an alpha channel"},
        {"Mask=BLACK_LARGE_MASK", "Mask=BLACK_LARGE_NORMAL", "has an alpha channel"},
        {"ImgHover=BLACK_LARGE_HOVER", "ImgHover=TFMMAINBLACK", "TFMMAINBLACK is no picture"},
        {"ImgNormal=BLACK_LARGE_NORMAL", "ImgNormal=BLACK_GONE", "BLACK_GONE, which is not among"},
        // A block whose lengths disagree with its size.
        {"Mask2=BLACK_REGION", "Mask2=BLACK_BACKGROUND", "no well-formed window region"},
        {"Mask2=BLACK_REGION", "Mask2=TFMMAINBLACK", "no well-formed window region"},
        {"Mask2=BLACK_REGION", "Mask2=BLACK_NOWHERE", "BLACK_NOWHERE, which is not among"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.To);
        const std::string Text = Replace(Black, C.From, C.To);
        // Makes sure From was found, so no case can pass on the unchanged black layout.
        ASSERT_NE(Text, Black);
        try {
            TLayoutWindow W(TLayout::Parse(Text, "TFMMAINBLACK"));
            ADD_FAILURE() << "no error";
        } catch (const ELayoutError& E) {
            // Picture and region errors also give the line of the layout they come from.
            EXPECT_TRUE(Contains(E.what(), "TFMMAINBLACK, line ")) << E.what();
            EXPECT_TRUE(Contains(E.what(), C.Says)) << E.what();
        }
    }
}

TEST(FormLayout, APlacementAsDesignedIsTaken)
{
    TTestRegistry Registry;
    // With poDesigned, the window must take the Left and Top written next to it.
    const std::string Text =
        Replace(BlackLayoutText(), "Position=poDefault", "Position=poDesigned Left=274 Top=163");
    TLayoutWindow W(TLayout::Parse(Text, "TFMMAINBLACK"));
    EXPECT_EQ(W.Left(), 274);
    EXPECT_EQ(W.Top(), 163);
}

} // namespace
