// The start-up check list: seven rows over the display area that follow the
// connection walk.

#include "panel/fMainBlack.h"

#include "platform/core/Clock.h"
#include "platform/widgets/Desktop.h"
#include "platform/widgets/ShellApi.h"

#include <array>

namespace {

// In the order of their rows; a row's number is what StateToStep gives.
constexpr std::array<const char*, 7> StepTexts = {
    "Registry settings",     "Network connection", "Tavix connection", "Tavix plc program",
    "Tavix allocation file", "Tavix running",      "Kelnet password",
};

// Long enough to read the finished list before the display replaces it.
constexpr uint32_t FinishedPauseMs = 2000;

} // namespace

void TfmMainBlack::DrawStep(int X, int Y, const std::string& Text)
{
    if (Text.empty())
        return;
    TCanvas& C = Canvas();
    C.TextOut(X + 10, Y, Text);
    // A small ring left of the text, about at the height of its middle.
    C.Ellipse(X - 2, Y + 7, X + 2, Y + 11);
}

void TfmMainBlack::DrawStatus(bool Error)
{
    DrawCheckList({15, 0, {DisplayLeft, DisplayTop}, 110, 70, 25, {110, 295}}, Error);
}

void TfmMainBlack::ResetTrayIcon()
{
    // A new walk: the tray forgets the temperature it showed, and the next
    // refresh draws it again.
    TrayIconData.hIcon = ApplicationIcon();
    Shell_NotifyIcon(NIM_MODIFY, TrayIconData);
    LastTrayTemp = NoTrayTemperature;
}

void TfmMainBlack::DrawCheckList(const TCheckListLayout& Layout, bool Error)
{
    TCanvas& C = Canvas();
    SetDisplayFont(C, Layout.FontSize, Layout.FontStyle);
    C.Brush.Style = bsClear;

    if (State == csRestart)
        ResetTrayIcon();

    // The list covers the display: the next refresh draws it whole again.
    FShownDisplay.reset();
    if (picBlind != nullptr)
        C.Draw(Layout.Display.X, Layout.Display.Y, *picBlind);

    const int Step = StateToStep(State);
    for (int I = 1; I <= static_cast<int>(StepTexts.size()); ++I) {
        TColor Colour = clGray;
        if (Step > I)
            Colour = clLime;
        if (Step == I)
            Colour = clYellow;
        if (Step == I && Error)
            Colour = clRed;
        if (State == csPolling && !Error)
            Colour = clLime;
        C.Font.SetColor(Colour);
        C.Pen.Color = Colour;
        DrawStep(Layout.ListX, Layout.ListY + Layout.RowHeight * I,
                 StepTexts[static_cast<size_t>(I - 1)]);
    }

    if (Error)
        State = csFailed;

    if (State == csPolling && !Error) {
        C.Font.SetColor(clLime);
        C.Pen.Color = clLime;
        C.TextOut(Layout.Starting.X, Layout.Starting.Y, "Ok, starting...");
        Invalidate();
        // The pause handles no messages, so the list must be on the screen
        // before it begins; the invalidation repaints the window afterwards.
        Flush();
        Sleep(FinishedPauseMs);
    }
}
