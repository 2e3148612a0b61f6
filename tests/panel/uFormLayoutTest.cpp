// A window built from its stored layout: the black layout in the program's
// resources, and the window's refusal of a layout that does not fit it.

#include "PanelFixture.h"

#include "panel/uFormLayout.h"
#include "panel/uLayout.h"

#include <QFile>

#include <string>

namespace {

// True when Part occurs anywhere in Text; the tests use it to look for a phrase inside an error
// message.
bool Contains(const std::string& Text, const std::string& Part)
{
    return Text.find(Part) != std::string::npos;
}

TEST(FormLayout, TheBlackLayoutTravelsWithTheProgram)
{
    // The first component of a stored layout names the window's own class.
    const TLayout L = TLayout::LoadFromResource("TFMMAINBLACK");
    EXPECT_EQ(L.Components().front().ClassName, "TfmMainBlack");
    // A name with no resource behind it throws ELayoutError rather than giving an empty layout.
    EXPECT_THROW(TLayout::LoadFromResource("TFMMAINNONE"), ELayoutError);
}

// A window made from a layout that the test gives.
class TLayoutWindow : public TfmMainBlack
{
public:
    // Hands the layout to TfmMainBlack's constructor, which the tests expect to throw ELayoutError
    // when the layout does not fit.
    explicit TLayoutWindow(const TLayout& Layout) : TfmMainBlack(Layout) {}
};

std::string BlackLayoutText()
{
    // A ":/" path opens Qt's compiled-in resources; if the open fails the result is an empty
    // string, which the callers reject with ASSERT_FALSE.
    QFile F(":/TFMMAINBLACK");
    if (!F.open(QIODevice::ReadOnly))
        return {};
    return F.readAll().toStdString();
}

// Only the first occurrence of From is replaced; if From is absent, Text comes back unchanged, and
// a case built from it would then fail with "no error".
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
    const std::string DownLine =
        "btnDown TvylPNGButton Left=490 Top=128 Width=100 Height=50 Cursor=crHandPoint "
        "ShowHint=true Hint=\"Decrease setpoint by 0,5 degress\"\n";
    // The exact line must be present so that removing it in the first case really removes btnDown.
    ASSERT_TRUE(Contains(Black, DownLine));
    struct TCase
    {
        std::string Text;
        const char* Says;
    };
    // Each case changes one thing in the black layout and gives a phrase its error must contain;
    // the two appended lines add a component or timer the window lacks.
    const TCase Cases[] = {
        {Replace(Black, DownLine, ""), "needs the component btnDown"},
        {Replace(Black, "btnDown TvylPNGButton", "btnDown TLabel"), "needs the component btnDown"},
        {Replace(Black, "btnDown TvylPNGButton", "btnDown TButton"), "unknown class TButton"},
        {Replace(Black, "Left=490 Top=128", "Left=490 Top=128 Colour=clRed"),
         "has no property Colour"},
        {Replace(Black, "Top=128", "Top=12.8"), "no whole number"},
        {Replace(Black, "Cursor=crHandPoint", "Cursor=crCross"), "unknown cursor"},
        {Replace(Black, "Font.Color=clMedGray", "Font.Color=clPurple"), "unknown colour"},
        {Black + "btnExtra TvylPNGButton\n", "has no component btnExtra"},
        {Black + "timOther TTimer Interval=5\n", "has no timer timOther"},
        {Replace(Black, "Interval=100 Enabled=false", "Interval=100 Enabled=0"),
         "neither true nor false"},
        {Replace(Black, "BorderStyle=bsNone", "BorderStyle=bsDialog"), "unknown border style"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Says);
        try {
            // If construction succeeds, ADD_FAILURE records that the bad layout was accepted.
            TLayoutWindow W(TLayout::Parse(C.Text, "TFMMAINBLACK"));
            ADD_FAILURE() << "no error";
        } catch (const ELayoutError& E) {
            // Every message must also name the layout, which is the second argument to Parse.
            EXPECT_TRUE(Contains(E.what(), "TFMMAINBLACK")) << E.what();
            EXPECT_TRUE(Contains(E.what(), C.Says)) << E.what();
        }
    }
}

TEST(FormLayout, APlacementAsDesignedIsTaken)
{
    TTestRegistry Registry;
    const std::string Text =
        Replace(BlackLayoutText(), "Position=poDefault", "Position=poDesigned Left=274 Top=163");
    TLayoutWindow W(TLayout::Parse(Text, "TFMMAINBLACK"));
    EXPECT_EQ(W.Left(), 274);
    EXPECT_EQ(W.Top(), 163);
}

} // namespace
