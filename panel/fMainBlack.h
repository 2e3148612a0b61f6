#pragma once

// The panel's main window: the skinned form that owns the controller link,
// the allocation list and the room variable table, runs the connection state
// machine and the polling on its update timer, switches the room from its
// buttons and keys, reports presence, and keeps its settings in the
// registry. The white and the compact window derive from it and replace the
// routines that depend on their layout and table; those routines are
// virtual.

#include "link/uCommunication.h"
#include "link/uTavixVars.h"
#include "panel/uGadgetVars.h"
#include "panel/vylPNGButton.h"
#include "platform/core/ActnList.h"
#include "platform/core/Timers.h"
#include "platform/core/Variants.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/LayoutParser.h"
#include "platform/widgets/Menus.h"
#include "platform/widgets/ShellApi.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

// The window's own messages: a refused second instance posts
// WM_SHOWMAINFORM to the one that runs; the tray icon calls back with
// WM_TRAYICON.
inline constexpr uint32_t WM_SHOWMAINFORM = WM_USER + 1;
inline constexpr uint32_t WM_TRAYICON = WM_USER + 2;

// The connection states of the window (TfmMainBlack::State). The walk visits
// them in the order 1, 2, 3, 4, 5, 6, 8, 7, 10: the check that the controller
// runs comes before the password.
inline constexpr uint8_t csCreated = 0;      // the update timer not yet running
inline constexpr uint8_t csRestart = 1;      // start or restart of the walk
inline constexpr uint8_t csSettings = 2;     // read the registry settings
inline constexpr uint8_t csNetwork = 3;      // open the UDP socket on the chosen adapter
inline constexpr uint8_t csConnect = 4;      // find the controller
inline constexpr uint8_t csProgram = 5;      // the controller holds a program
inline constexpr uint8_t csAllocation = 6;   // download, parse and bind the allocation list
inline constexpr uint8_t csPassword = 7;     // prove the right to write
inline constexpr uint8_t csRunning = 8;      // the controller runs
inline constexpr uint8_t csOptions = 9;      // options from the dialog wait to be written
inline constexpr uint8_t csPolling = 10;     // polling
inline constexpr uint8_t csHealthCheck = 11; // the controller still runs the same program
inline constexpr uint8_t csFailed = 12;      // a step failed; holding before the restart

// The key that all three programs share.
inline constexpr const char* SettingsKey = "\\Software\\Marnovex\\Sorvane Gadgets\\Quillory\\";

// The maker's home page, which the link label opens; a build setting.
extern const char* const HomePageAddress;

// Where the display is set into the skin; the check list covers the same
// area.
inline constexpr int DisplayLeft = 82;
inline constexpr int DisplayTop = 69;

// What LastTrayTemp holds while the tray shows the application's icon: no
// whole-degree temperature of a 32-bit value in tenths is this low, so the
// next refresh always draws its temperature, 0 degrees included.
inline constexpr int32_t NoTrayTemperature = INT32_MIN;

class TfmMainBlack;
class TfmOptions;
class TRegistry;

// Texts of the check list and of the display, shared by every window.
//
// Sets the font's size from the nominal points it holds to what gives the
// same pixel height at the screen's pixels per inch as at 96.
void NormalizeFontSize(TFont& Font);
// The display font: "Arial" at Size nominal points, normalised, then Style.
void SetDisplayFont(TCanvas& Canvas, int Size, TFontStyles Style);
// A value in tenths of a degree: the integer part and its point in 22 bold
// ending at X with its top at Y, then the tenths digit in DigitSize bold
// beginning at X, its cell's bottom 2 pixels above the large one's.
void DrawTenths(TCanvas& Canvas, int32_t Value, int X, int Y, int DigitSize = 16);
// The remaining time Preset - Elapsed as minutes:seconds in Size bold, the
// colon ending at Anchor, top at Y.
void DrawCountdownText(TCanvas& Canvas, int32_t Preset, int32_t Elapsed, int Anchor, int Y,
                       int Size);
// The countdown bar between Left and Right (exclusive): every second row,
// shrinking from the top as Elapsed reaches Preset.
void DrawCountdownBar(TCanvas& Canvas, int32_t Preset, int32_t Elapsed, int Left, int Right);
// Picture at (X, Y); one that is not loaded draws nothing.
void DrawPicture(TCanvas& Canvas, int X, int Y, const std::unique_ptr<TPNGObject>& Picture);
// The day bar's now marker: a solid triangle pointing down, its tip at
// (A - 1, B).
void DrawMarker(int A, int B, TCanvas& Canvas);

// A main window is made in two steps and ended in two, so that its creation
// and destruction routines run while the whole object stands and a derived
// window's versions of them take part.
struct TMainWindowDeleter
{
    void operator()(TfmMainBlack* Window) const;
};
template <class TWindow> using TMainWindowPtr = std::unique_ptr<TWindow, TMainWindowDeleter>;

class TfmMainBlack : public TForm
{
public:
    // Constructs the window of class TWindow and runs its creation.
    template <class TWindow = TfmMainBlack, class... TArgs>
    static TMainWindowPtr<TWindow> New(TArgs&&... Args)
    {
        TMainWindowPtr<TWindow> Window(
            std::make_unique<TWindow>(std::forward<TArgs>(Args)...).release());
        Window->Create();
        return Window;
    }

    // Builds the components from the layout resource "TFMMAINBLACK"; raises
    // ELayoutError when it is missing or does not fit the window.
    TfmMainBlack();
    ~TfmMainBlack() override;

    // Raises OnCreate (FormCreate); once. An error inside it leaves the
    // window uncreated and reaches the caller.
    void Create();
    // Raises OnDestroy (FormDestroy) when the creation ended; once.
    void Destroy();

    // Components, in the layout's declaration order. The form owns the
    // controls; the window owns its timers, its actions and its menu.
    TCoolForm* CoolForm1 = nullptr;
    std::unique_ptr<TActionList> ActionList1;
    TAction* acExit = nullptr;
    TAction* acSetup = nullptr;
    std::unique_ptr<TTimer> timStartup;
    std::unique_ptr<TTimer> timUpdate;
    TLabel* lblUser = nullptr;
    TvylPNGButton* btnPower = nullptr;
    TvylPNGButton* btnMax = nullptr;
    TvylPNGButton* btnLights3 = nullptr;
    TvylPNGButton* btnLights2 = nullptr;
    TvylPNGButton* btnLights1 = nullptr;
    TvylPNGButton* btnLights0 = nullptr;
    TvylPNGButton* btnSetup = nullptr;
    TvylPNGButton* btnExit = nullptr;
    TvylPNGButton* btnUp = nullptr;
    TvylPNGButton* btnDown = nullptr;
    std::unique_ptr<TTimer> timPresence;
    // The tray icon's menu; the window itself has none.
    std::unique_ptr<TPopupMenu> PopupMenu1;
    TMenuItem* pmClose = nullptr;
    TMenuItem* pmRestore = nullptr;
    TMenuItem* pmSettings = nullptr;
    TLabel* lblLink = nullptr;

    // Fields. Zero, false, empty or none until FormCreate and InitDefaults.
    NOTIFYICONDATA TrayIconData;
    int32_t CursorX = 0;
    int32_t CursorY = 0;
    int32_t LastCursorX = 0;
    int32_t LastCursorY = 0;
    std::unique_ptr<TPNGObject> picBlind;
    std::unique_ptr<TPNGObject> picPresence;
    std::unique_ptr<TPNGObject> picBioOffset;
    std::unique_ptr<TPNGObject> picFanCool;
    std::unique_ptr<TPNGObject> picFanHeat;
    std::unique_ptr<TPNGObject> picFanOff;
    std::unique_ptr<TPNGObject> picFanMax;
    std::unique_ptr<TPNGObject> picLight;
    std::unique_ptr<TPNGObject> picValveOpen;
    std::unique_ptr<TPNGObject> picValveClose;
    std::unique_ptr<TPNGObject> picMark;
    std::unique_ptr<TPNGObject> picFill;
    std::unique_ptr<TPNGObject> picLightOff;
    std::unique_ptr<TPNGObject> picOff;
    std::unique_ptr<TPNGObject> picNoVars;
    std::unique_ptr<TTavixVarList> AllocationVars;
    std::unique_ptr<TGadgetVarList> GadgetVars;
    int32_t RoomIndex = 0;
    int32_t Nad = 0;
    std::string UserName;
    int32_t LightCount = 0;
    // Kept only to be turned into the checksum that requests carry; never
    // written, shown or logged.
    std::string Password;
    std::string EthernetAdapterID;
    int32_t PresenceTime = 0;
    int32_t MaxFanTime = 0;
    int32_t FanSpeedLimit = 0;
    bool BioOffsetEnable = false;
    bool AlwaysOnTop = false;
    bool TrayIconOn = false;
    int32_t LCDColor = 0;
    uint8_t State = 0;
    bool Busy = false;
    uint32_t LastCheckTick = 0;
    int32_t FailCount = 0;
    uint32_t LastStepTick = 0;
    bool WritePending = false;
    int32_t LastTrayTemp = NoTrayTemperature;
    std::unique_ptr<TCommunicator> Communicator;

    // Life of the window.
    virtual void FormCreate(TObject* Sender);
    virtual void InitDefaults();
    void Shutdown();
    void FormDestroy(TObject* Sender);
    void WndProc(TMessage& Message) override;

    // The room variable table.
    virtual void RegisterGadgetVars();

    // The connection state machine and the polling.
    void timStartupTimer(TObject* Sender);
    void timUpdateTimer(TObject* Sender);
    void ReportError();
    static int StateToStep(uint8_t AState);
    bool LoadAllocation();
    bool ReadValues();
    bool WriteValues();
    void WriteVar(TGadgetVar* GadgetVar, const TVariant& Value);
    virtual bool WriteOptions();
    virtual void ReadOptions();
    virtual void EnableLinkedButtons();

    // The check list: with Error set, the failure is shown and State becomes
    // 12, the hold before the walk starts over.
    virtual void DrawStatus(bool Error);
    // The refresh after every successful read: the options taken back, and
    // the buttons by the room's power.
    virtual void UpdateDisplay();

    // The display pictures, loaded from the program's resources: those of
    // DisplayPictures, made and loaded in its order, freed in it.
    virtual void LoadPictures();
    virtual void FreePictures();
    // Loads the background of display colour Value when it changed.
    void SetLCDColor(int32_t Value);
    // One row of the check list, on the window's own surface.
    void DrawStep(int X, int Y, const std::string& Text);

    // The tray icon. SetTrayIcon(true) adds it; WMTrayIcon takes its
    // presses; CreateTrayIcon makes an icon of the small bitmap given, with
    // the colour of its bottom-left pixel transparent.
    void SetTrayIcon(bool Value);
    void WMTrayIcon(TMessage& Message);
    std::unique_ptr<TIcon> CreateTrayIcon(TBitmap& Bitmap);

    // The display painters, each on the canvas of the display bitmap; an
    // unbound variable leaves its part undrawn. The compact window has its
    // own variants of the virtual ones; the others have no compact
    // counterpart.
    void DrawClock(TCanvas& Canvas);
    virtual void DrawTemperatures(TCanvas& Canvas);
    void DrawDayBar(TCanvas& Canvas);
    void DrawPresence(TCanvas& Canvas);
    void DrawBioOffset(TCanvas& Canvas);
    virtual void DrawHvacMode(TCanvas& Canvas);
    virtual void DrawFanMaxTimer(TCanvas& Canvas);
    virtual void DrawLights(TCanvas& Canvas);
    virtual void DrawValve(TCanvas& Canvas);
    virtual void DrawFanSpeed(TCanvas& Canvas);

    // Buttons, keys and presence.
    void DisableButtons();
    void EnableButtons();
    void SetAlwaysOnTop(bool Value);
    void FormKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
    virtual void btnUpmousedown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X,
                                int Y);
    virtual void btnDownmousedown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X,
                                  int Y);
    virtual void btnLights0mousedown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X,
                                     int Y);
    virtual void btnMaxmousedown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X,
                                 int Y);
    virtual void btnPowermousedown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X,
                                   int Y);
    virtual void timPresenceTimer(TObject* Sender);
    void acExitExecute(TObject* Sender);
    // Runs the options dialog; what the user confirms there takes effect.
    void acSetupExecute(TObject* Sender);
    // "v" major "." minor of the program's version; empty when it has none.
    std::string GetProgramVersion() const;
    // The options dialog that the program made after this window; the
    // window only uses it. Without one the setup action does nothing.
    TfmOptions* fmOptions = nullptr;
    void pmCloseClick(TObject* Sender);
    void pmRestoreClick(TObject* Sender);
    void lblLinkClick(TObject* Sender);
    void lblUserMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

    // The settings store.
    bool ReadSystemSettings();
    void LoadSettings();
    void SaveSettings();
    void SetUserName(const std::string& Text);
    void SetPassword(const std::string& Text);
    void SetLightCount(int32_t Count);
    void SetStaticIP(const std::string& Text);
    void SetEthernetAdapterID(const std::string& Text);

protected:
    // Builds the components from the layout given, a derived window's own.
    explicit TfmMainBlack(const TLayout& Layout);

    // Where the display is set into the skin; the check list covers the same
    // area. The compact skin has it elsewhere.
    virtual TPoint DisplayOrigin() const { return {DisplayLeft, DisplayTop}; }
    // The window's room variable table, which RegisterGadgetVars fills and
    // the buttons, keys, presence report, options and button enabling
    // address; the compact window has its own.
    virtual const TGadgetTable& GadgetTable() const { return FullGadgetTable; }

    // A display picture: the window's field and the resource it comes from.
    struct TDisplayPicture
    {
        std::unique_ptr<TPNGObject> TfmMainBlack::*Field;
        const char* Resource;
    };
    // The window's display pictures, the background last; the compact
    // window has fewer.
    virtual std::span<const TDisplayPicture> DisplayPictures() const;

    // The entry at Position when it exists and is bound, else null.
    TGadgetVar* BoundGadgetVar(int Position) const;
    // WriteVar of 1 when the bound variable holds 0, else of 0.
    void ToggleVar(int Position);
    // WriteVar of the set point moved by Delta tenths of a degree.
    void StepVar(int Position, int32_t Delta);
    // The presence tick, reporting to the entry at Position.
    void ReportPresence(int Position);

    // Where and in which font a window draws its check list: the display's
    // place (the list's background), the first row's X and the rows'
    // spacing below ListY, and the place of "Ok, starting...".
    struct TCheckListLayout
    {
        int FontSize;
        TFontStyles FontStyle;
        TPoint Display;
        int ListX;
        int ListY;
        int RowHeight;
        TPoint Starting;
    };
    void DrawCheckList(const TCheckListLayout& Layout, bool Error);
    // The display refresh's steps before its painters, the same in every
    // window: the options taken back (not while they wait in csOptions), the tray's
    // temperature from TemperaturePosition, the buttons by the room's power
    // at PowerPosition (whether the room is on, in PowerOn), and Display made
    // from the background with the fixed layer at NoVarsAt. False, with
    // Display left empty, when the display would be drawn from the very
    // inputs of the one the skin shows (every value of the table, every
    // picture, the room's power, no check list or other drawing over it
    // since): it then stays as it is, and neither the painters nor a repaint
    // of the window are needed. The steps after the painters: the room off
    // dimmed, and the display into the skin at DisplayOrigin and on the
    // screen.
    bool BeginDisplay(int PowerPosition, int TemperaturePosition, TPoint NoVarsAt, TBitmap& Display,
                      bool& PowerOn);
    void EndDisplay(bool PowerOn, TBitmap& Display);
    // The tray back to the application's icon at a new walk.
    void ResetTrayIcon();
    // The tray's temperature from the entry at Position, renewed only when
    // its whole degrees changed.
    void RefreshTrayTemperature(int Position);

private:
    void LoadLayout(const TLayout& Layout);
    void BindEvents();
    // The action list and the tray's menu, with their handlers.
    void CreateMenus();
    void FillTrayIconData();
    void RunStep(uint32_t Now);
    void PollingBlock();

    // False with the reason when the key is missing or cannot be read.
    bool OpenSettingsKey(TRegistry& Reg, std::string& Reason);
    // Applies the value Name when it exists; false when it is missing or of
    // another type, which counts as missing and is reported.
    template <class TApply> bool ReadSetting(TRegistry& Reg, const char* Name, TApply Apply);
    // Standard error, each distinct text once per run: a panel that retries
    // every few seconds must not repeat itself.
    void ReportOnce(const std::string& Text);
    // A failed step of the walk: its reason on standard error, once until the
    // reason changes or the walk reaches polling, then ReportError.
    void FailStep(const char* Row, const std::string& Reason);
    // The communicator's reason of its last failure, or Otherwise.
    std::string LinkReason(const char* Otherwise) const;

    // The four room options as the user confirmed them in the dialog.
    struct TRoomOptions
    {
        int32_t PresenceTime;
        int32_t MaxFanTime;
        int32_t FanSpeedLimit;
        bool BioOffsetEnable;
    };
    // Options confirmed during the health check, or while polling and cut
    // off by a new adapter's walk: written once the window polls again (the
    // new walk, or the one after a failed check), replaced by a later OK,
    // dropped by a walk that fails before polling.
    std::optional<TRoomOptions> FKeptOptions;
    // At the new walk's first refresh: the kept options become the window's
    // and wait in csOptions to be written where they differ from the values
    // just read.
    void TakeKeptOptions();

    // What a display is drawn from: the reading of every position of the
    // table (none where unbound), the content of every display picture, the
    // room's power and the fixed layer's place. Every field is compared: a
    // field added here for a painter counts at once. The painters read a
    // value only as its whole number, whether it is above 0 and whether it
    // equals a whole number: values alike in these three draw alike (a real
    // temperature that moves by a hundredth).
    struct TReading
    {
        std::optional<int32_t> Whole;
        bool AboveZero = false;
        bool Exact = false;
        bool operator==(const TReading&) const = default;
    };
    struct TDisplayInputs
    {
        std::vector<std::optional<TReading>> Values;
        std::vector<int64_t> Pictures;
        bool PowerOn = false;
        TPoint NoVarsAt;
        bool operator==(const TDisplayInputs&) const = default;
    };
    TDisplayInputs DisplayInputs(bool PowerOn, TPoint NoVarsAt) const;
    // The display the skin shows: its inputs, and what the skin's picture
    // held once it was drawn, so that anything else drawn there since shows.
    // The skin is no input of the painters: it is known only once the
    // display is in it.
    struct TShownDisplay
    {
        TDisplayInputs Inputs;
        int64_t Skin = 0;
    };
    // None when the skin shows no display (or a check list covered it); the
    // inputs of the display being drawn.
    std::optional<TShownDisplay> FShownDisplay;
    TDisplayInputs FDrawnInputs;

    // The background with the fixed layer over it, which change only with
    // the display colour: composed once, and again when one of the two
    // pictures or the fixed layer's place changed.
    const TBitmap& DisplayBase(TPoint NoVarsAt);
    TBitmap FDisplayBase;
    int64_t FBaseBlind = 0;
    int64_t FBaseNoVars = 0;
    TPoint FBaseAt;

    bool FCreated = false;
    std::string FLastStepReport;
    // Why the last ReadSystemSettings answered false.
    std::string FSettingsProblem;
    // A run of writes that the controller did not answer is reported once.
    bool FWritesUnanswered = false;
    bool FDestroyed = false;
    std::set<std::string> FReported;
};
