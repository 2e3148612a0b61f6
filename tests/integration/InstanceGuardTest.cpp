// The programs as they really start and end, on an X display of the test's
// own: one instance per executable, a second start that shows the first
// one's window and ends, a slot that a killed panel gives back, programs
// that run side by side, and signals that end a panel through its close.

#include "PanelFixture.h"

#include "ChildTest.h"
#include "XServer.h"
#include "XWindows.h"
#include "panel/ProgramEntry.h"
#include "platform/core/InstanceMapping.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* EntryChildVariable = "QUILLORY_ENTRY_CHILD";
constexpr const char* BlackClass = "TfmMainBlack";
constexpr const char* BlackCaption = "Quillory Gadget Black";

QString BlackProgram()
{
    return QStringLiteral(QUILLORY_PROGRAM_BLACK);
}
QString WhiteProgram()
{
    return QStringLiteral(QUILLORY_PROGRAM_WHITE);
}

// Carries out one line of the child's standard input on its window: "hide",
// "show" (the tray menu's restore), "minimize" (the exit button while no
// tray shows the icon), "trayclick" (a left press on the tray icon),
// "ontop 1" or "ontop 0" (as the options dialog's OK sets it), "setup" (the
// setup button) and "quit".
void Obey(TfmMainBlack& W, const std::string& Line)
{
    if (Line == "hide")
        W.Hide();
    else if (Line == "show")
        W.pmRestoreClick(&W);
    else if (Line == "minimize")
        W.Minimize();
    else if (Line == "trayclick")
        W.Perform(WM_TRAYICON, 0, WM_LBUTTONDOWN);
    else if (Line.rfind("ontop ", 0) == 0)
        W.SetAlwaysOnTop(Line == "ontop 1");
    else if (Line == "setup")
        // From the loop, as a press on the button comes: the dialog runs a
        // loop of its own while the input goes on being read.
        QTimer::singleShot(0, W.Widget(), [&W] { W.acSetupExecute(&W); });
    else if (Line == "quit")
        W.Close();
}

// The program entry with the black window, in this test program, which obeys
// the lines of its standard input (Obey) and closes when the input ends: a
// panel in the tray, without needing the tray.
TEST(EntryChild, DISABLED_RunsTheBlackProgram)
{
    if (std::getenv(EntryChildVariable) == nullptr)
        GTEST_SKIP() << "runs only as the child of the instance guard tests";
    std::unique_ptr<QSocketNotifier> Input;
    std::string Pending;
    char Arg0[] = "QuilloryBlack";
    char* Argv[] = {Arg0, nullptr};
    const int Result = ProgramEntry(
        1, Argv,
        TProgram{BlackClass, BlackCaption, [&Input, &Pending] {
                     auto W = TfmMainBlack::New();
                     TfmMainBlack* Raw = W.get();
                     Input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
                     QObject::connect(
                         Input.get(), &QSocketNotifier::activated, [Raw, &Input, &Pending] {
                             char Buf[256];
                             const ssize_t N = ::read(STDIN_FILENO, Buf, sizeof Buf);
                             if (N <= 0) {
                                 Input->setEnabled(false);
                                 Raw->Close();
                                 return;
                             }
                             Pending.append(Buf, static_cast<size_t>(N));
                             for (size_t End; (End = Pending.find('\n')) != std::string::npos;) {
                                 const std::string Line = Pending.substr(0, End);
                                 Pending.erase(0, End + 1);
                                 Obey(*Raw, Line);
                             }
                         });
                     return W;
                 }});
    Input.reset();
    EXPECT_EQ(Result, 0);
}

// A plain window of another program, titled "Other", for a test to raise
// over the panel; it closes when its input ends.
TEST(OtherWindowChild, DISABLED_ShowsAWindow)
{
    if (std::getenv(EntryChildVariable) == nullptr)
        GTEST_SKIP() << "runs only as the child of the instance guard tests";
    // As large as the screen, so that it covers the panel wherever that is.
    QWidget W;
    W.setWindowTitle("Other");
    W.setGeometry(0, 0, 1280, 800);
    W.show();
    QSocketNotifier Input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&Input, &QSocketNotifier::activated, [&Input] {
        char Buf[256];
        if (::read(STDIN_FILENO, Buf, sizeof Buf) <= 0) {
            Input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

class InstanceGuard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const std::string Missing = TXServer::MissingTools(); !Missing.empty())
            GTEST_SKIP() << Missing;
        ASSERT_TRUE(X.Start()) << X.Error();
        ::chmod(Runtime.path().toLocal8Bit().constData(), 0700);
        Registry.Write(ProvisionedValues() + "\"TavixStaticIP\"=\"127.0.0.1:9\"\r\n");
    }

    void TearDown() override
    {
        for (auto& P : Programs) {
            if (P->state() == QProcess::NotRunning)
                continue;
            P->kill();
            P->waitForFinished(5000);
        }
        X.Stop();
    }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
        Env.insert("DISPLAY", X.Display());
        Env.insert("QT_QPA_PLATFORM", "xcb");
        Env.insert("XDG_RUNTIME_DIR", Runtime.path());
        Env.insert("XDG_CONFIG_HOME", QString::fromStdString(Registry.Folder()));
        Env.remove("SESSION_MANAGER");
        return Env;
    }

    QProcess& Start(const QString& Program, const QStringList& Args = {},
                    const QProcessEnvironment* Env = nullptr)
    {
        auto P = std::make_unique<QProcess>();
        P->setProcessEnvironment(Env ? *Env : Environment());
        P->start(Program, Args);
        Programs.push_back(std::move(P));
        return *Programs.back();
    }

    QProcess& StartChild(const char* Child = "EntryChild.DISABLED_RunsTheBlackProgram")
    {
        QProcessEnvironment Env = Environment();
        Env.insert(EntryChildVariable, "1");
        auto P = std::make_unique<QProcess>();
        P->setProcessEnvironment(Env);
        StartChildTest(*P, Child);
        Programs.push_back(std::move(P));
        return *Programs.back();
    }

    // The windows of the class, hidden ones included, as X window numbers.
    QStringList Windows(const QString& Class) const
    {
        return SearchWindows(X, {"--class", "^" + Class + "$"});
    }

    // Waits until exactly Count windows of the class exist (none, for a
    // program that has ended); their numbers.
    QStringList WaitForWindows(const QString& Class, int Count, int TimeoutMs = 30000) const
    {
        QDeadlineTimer Deadline(TimeoutMs);
        const QStringList Search = {"--class", "^" + Class + "$"};
        bool Ok = true;
        QStringList Found = SearchWindows(X, Search, &Ok);
        while (Ok && Found.size() != Count && !Deadline.hasExpired()) {
            QThread::msleep(50);
            Found = SearchWindows(X, Search, &Ok);
        }
        return Found;
    }

    QString MapState(const QString& Window, bool* Ok = nullptr) const
    {
        return WindowInfo(X, Window, Ok).MapState;
    }

    // A window that is gone is not mapped either: the toolkit destroys the
    // native window when the stay-on-top flag changes.
    bool WaitForMapState(const QString& Window, const QString& State) const
    {
        QDeadlineTimer Deadline(20000);
        bool Ok = true;
        for (QString Now; (Now = MapState(Window, &Ok)) != State;) {
            if (Now.isEmpty() && Ok && State == "IsUnMapped")
                return true;
            if (Deadline.hasExpired() || !Ok)
                return false;
            QThread::msleep(50);
        }
        return true;
    }

    QString Property(const QString& Window, const QString& Name) const
    {
        return X.Run("xprop", {"-id", Window, Name}).trimmed();
    }

    // A refused start ends by itself, at once, with status 0.
    static void ExpectEndsAtOnce(QProcess& P)
    {
        ASSERT_TRUE(P.waitForFinished(20000)) << "a second start kept running";
        EXPECT_EQ(P.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(P.exitCode(), 0) << P.readAllStandardError().toStdString();
    }

    static bool StillRuns(QProcess& P) { return !P.waitForFinished(1500); }

    // Why a window was not found: the window manager's list of clients, the
    // windows named as the panels are with their properties, and what the
    // program First said.
    std::string WhatTheDisplayHolds(QProcess& First) const
    {
        std::string Text = X.Run("xprop", {"-root", "_NET_CLIENT_LIST"}).toStdString();
        const QString Named = X.Run("xdotool", {"search", "--name", "Quillory"});
        Text += Named.toStdString();
        for (const QString& Window : Named.split('\n', Qt::SkipEmptyParts))
            Text += X.Run("xprop", {"-id", Window.trimmed()}).toStdString();
        First.waitForReadyRead(1000);
        return Text + First.readAllStandardError().toStdString();
    }

    TXServer X;
    QTemporaryDir Runtime;
    TTestRegistry Registry;
    std::vector<std::unique_ptr<QProcess>> Programs;
};

TEST_F(InstanceGuard, TheWindowCarriesTheClassAndCaptionItIsFoundBy)
{
    Start(BlackProgram());
    const QStringList W = WaitForWindows(BlackClass, 1);
    ASSERT_EQ(W.size(), 1);
    EXPECT_EQ(Property(W[0], "WM_CLASS"), "WM_CLASS(STRING) = \"QuilloryBlack\", \"TfmMainBlack\"");
    EXPECT_NE(Property(W[0], "_NET_WM_NAME").indexOf("\"Quillory Gadget Black\""), -1)
        << Property(W[0], "_NET_WM_NAME").toStdString();
}

TEST_F(InstanceGuard, TheToolkitsOwnOptionsAreNotTaken)
{
    // An invisible panel would hold the slot, and every later start would
    // end with nothing to show.
    QProcess& P = Start(BlackProgram(), {"-platform", "offscreen"});
    const QStringList W = WaitForWindows(BlackClass, 1);
    ASSERT_EQ(W.size(), 1) << P.readAllStandardError().toStdString();
    EXPECT_TRUE(WaitForMapState(W[0], "IsViewable"));
}

TEST_F(InstanceGuard, ASecondStartEndsAtOnceAndTheFirstRunsOn)
{
    QProcess& First = Start(BlackProgram());
    const QStringList W = WaitForWindows(BlackClass, 1);
    ASSERT_EQ(W.size(), 1) << WhatTheDisplayHolds(First);

    QProcess& Second = Start(BlackProgram());
    ExpectEndsAtOnce(Second);
    EXPECT_EQ(Windows(BlackClass), W);
    EXPECT_EQ(MapState(W[0]), "IsViewable");
    EXPECT_TRUE(StillRuns(First));
}

TEST_F(InstanceGuard, ASecondStartShowsTheFirstOnesHiddenWindow)
{
    QProcess& First = StartChild();
    const QStringList W = WaitForWindows(BlackClass, 1);
    ASSERT_EQ(W.size(), 1) << WhatTheDisplayHolds(First);
    ASSERT_TRUE(WaitForMapState(W[0], "IsViewable"));
    First.write("hide\n");
    ASSERT_TRUE(First.waitForBytesWritten(5000));
    ASSERT_TRUE(WaitForMapState(W[0], "IsUnMapped"));

    ExpectEndsAtOnce(StartChild());
    EXPECT_TRUE(WaitForMapState(W[0], "IsViewable")) << "the hidden window was not shown";
    EXPECT_TRUE(StillRuns(First));

    First.write("quit\n");
    First.waitForBytesWritten(5000);
    ASSERT_TRUE(First.waitForFinished(20000));
    EXPECT_EQ(First.exitCode(), 0) << First.readAllStandardOutput().toStdString();
}

TEST_F(InstanceGuard, AfterTheFirstEndsOrIsKilledTheNextStartRuns)
{
    struct TCase
    {
        const char* Name;
        void (*End)(QProcess& P);
    };
    const TCase Cases[] = {
        {"closed by SIGTERM", [](QProcess& P) { P.terminate(); }},
        {"killed by SIGKILL", [](QProcess& P) { P.kill(); }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        QProcess& First = Start(BlackProgram());
        ASSERT_EQ(WaitForWindows(BlackClass, 1).size(), 1);
        C.End(First);
        ASSERT_TRUE(First.waitForFinished(20000));
        ASSERT_EQ(WaitForWindows(BlackClass, 0).size(), 0);

        QProcess& Next = Start(BlackProgram());
        EXPECT_EQ(WaitForWindows(BlackClass, 1).size(), 1)
            << Next.readAllStandardError().toStdString();
        EXPECT_TRUE(StillRuns(Next));
        Next.kill();
        Next.waitForFinished(5000);
    }
}

TEST_F(InstanceGuard, OneProgramFromTwoFoldersRunsTwiceSideBySide)
{
    QTemporaryDir Folders;
    QStringList Copies;
    for (const char* Sub : {"a", "b"}) {
        const QString Dir = Folders.path() + "/" + Sub;
        ASSERT_TRUE(QDir().mkpath(Dir));
        Copies << Dir + "/QuilloryBlack";
        ASSERT_TRUE(QFile::copy(BlackProgram(), Copies.back()));
        QFile::setPermissions(Copies.back(), QFile::permissions(BlackProgram()));
    }
    QProcess& A = Start(Copies[0]);
    ASSERT_EQ(WaitForWindows(BlackClass, 1).size(), 1);
    QProcess& B = Start(Copies[1]);
    EXPECT_EQ(WaitForWindows(BlackClass, 2).size(), 2) << B.readAllStandardError().toStdString();
    // Each copy still keeps to one instance of its own.
    ExpectEndsAtOnce(Start(Copies[0]));
    EXPECT_EQ(Windows(BlackClass).size(), 2);
    EXPECT_TRUE(StillRuns(A));
    EXPECT_TRUE(StillRuns(B));
}

TEST_F(InstanceGuard, TheBlackAndTheWhiteProgramRunSideBySide)
{
    if (WhiteProgram().isEmpty())
        GTEST_SKIP() << "QuilloryWhite is not configured in this build";
    ASSERT_TRUE(QFileInfo(WhiteProgram()).isExecutable())
        << "no program " << WhiteProgram().toStdString();
    QProcess& Black = Start(BlackProgram());
    ASSERT_EQ(WaitForWindows(BlackClass, 1).size(), 1);
    QProcess& White = Start(WhiteProgram());
    EXPECT_EQ(WaitForWindows("TfmMainWhite", 1).size(), 1)
        << White.readAllStandardError().toStdString();
    EXPECT_TRUE(StillRuns(Black));
    EXPECT_TRUE(StillRuns(White));
}

TEST_F(InstanceGuard, ASignalEndsThePanelThroughItsCloseAndItsSettingsAreSaved)
{
    struct TCase
    {
        int Signal;
        const char* Name;
    };
    const TCase Cases[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Registry.Write(ProvisionedValues() + "\"TavixStaticIP\"=\"127.0.0.1:9\"\r\n");
        ASSERT_EQ(Registry.Read().find("\"Left\""), std::string::npos);
        QProcess& P = Start(BlackProgram());
        ASSERT_EQ(WaitForWindows(BlackClass, 1).size(), 1);
        ASSERT_EQ(::kill(static_cast<pid_t>(P.processId()), C.Signal), 0);
        ASSERT_TRUE(P.waitForFinished(20000));
        EXPECT_EQ(P.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(P.exitCode(), 0) << P.readAllStandardError().toStdString();
        const std::string Saved = Registry.Read();
        EXPECT_NE(Saved.find("\"Left\"=dword:"), std::string::npos) << Saved;
        EXPECT_NE(Saved.find("\"AlwaysOnTop\"=dword:"), std::string::npos) << Saved;
        // The slot is free again.
        EXPECT_EQ(WaitForWindows(BlackClass, 0).size(), 0);
    }
}

TEST_F(InstanceGuard, ARecordThatCannotBeOpenedEndsTheStartWithItsReasonAndAFailure)
{
    const QString Folder = Runtime.path() + "/quillory";
    ASSERT_TRUE(QDir().mkpath(Folder));
    QFile::setPermissions(Folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const std::string Record =
        Folder.toStdString() + "/" +
        TInstanceMapping::FileNameFor(QFileInfo(BlackProgram()).canonicalFilePath().toStdString());
    ASSERT_EQ(::mkfifo(Record.c_str(), 0600), 0);
    QProcess& P = Start(BlackProgram());
    ASSERT_TRUE(P.waitForFinished(20000)) << "the start kept running";
    const std::string Err = P.readAllStandardError().toStdString();
    EXPECT_NE(P.exitCode(), 0) << Err;
    EXPECT_NE(Err.find(Record + " is not a plain file"), std::string::npos) << Err;
    EXPECT_TRUE(Windows(BlackClass).isEmpty());
}

// The same programs under a window manager, as on a user's desktop: the
// manager frames, places and stacks the windows, and moves them when asked.
// Each case runs under each manager of TWindowManager.
class OnADesktop : public InstanceGuard, public ::testing::WithParamInterface<TWindowManager>
{
protected:
    void SetUp() override
    {
        InstanceGuard::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!X.StartWindowManager(GetParam()))
            GTEST_SKIP() << X.Error();
    }

    static void Say(QProcess& P, const char* Line)
    {
        P.write(QByteArray(Line) + '\n');
        ASSERT_TRUE(P.waitForBytesWritten(5000));
    }

    // The one window of the class, once it is on the screen; a window that
    // is shown again may be a new one.
    QString ShownWindow(const QString& Class) const
    {
        QDeadlineTimer Deadline(20000);
        do {
            const QStringList W = Windows(Class);
            if (W.size() == 1 && MapState(W[0]) == "IsViewable")
                return W[0];
            QThread::msleep(50);
        } while (!Deadline.hasExpired());
        return {};
    }

    // The panel started (as the child) and its options dialog opened, each
    // once it is on the screen.
    void StartWithItsDialog(QString& Main, QString& Dialog)
    {
        QProcess& First = StartChild();
        Main = ShownWindow(BlackClass);
        ASSERT_FALSE(Main.isEmpty()) << First.readAllStandardError().toStdString();
        Say(First, "setup");
        Dialog = ShownWindow("TfmOptions");
        ASSERT_FALSE(Dialog.isEmpty());
        QThread::msleep(300);
    }

    // The top-left corner of the window's client area on the screen.
    QPoint Position(const QString& Window) const
    {
        return WindowInfo(X, Window).Geometry.topLeft();
    }

    // The managed windows from the bottom of the stack to its top, as the
    // decimal numbers that xdotool gives.
    QStringList Stacking() const
    {
        const QString Out = X.Run("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
        QStringList Result;
        const QRegularExpression Id("0x[0-9a-fA-F]+");
        for (auto It = Id.globalMatch(Out); It.hasNext();)
            Result << QString::number(It.next().captured(0).toULongLong(nullptr, 16));
        return Result;
    }

    // Whether Upper lies over Lower where both are: the pointer at the
    // middle of Upper meets Upper, or the frame its manager put around it
    // (one or two levels up). The stacking list does not say it alike under
    // every manager: jwm gives it top first.
    bool Above(const QString& Upper, const QString& Lower) const
    {
        const QPoint Middle = WindowInfo(X, Upper).Geometry.center();
        if (!WindowInfo(X, Lower).Geometry.contains(Middle))
            return false;
        const QString Met = WindowAt(X, Middle.x(), Middle.y());
        const QString Root = RootWindow(X);
        QString W = Upper;
        for (int Level = 0; Level < 4 && !W.isEmpty() && W != Root; ++Level) {
            if (W == Met)
                return true;
            W = WindowInfo(X, W).Parent;
        }
        return false;
    }
};

// "Left" and "Top" as the settings file holds them.
static std::string StoredPosition(int Left, int Top)
{
    char Text[96];
    std::snprintf(Text, sizeof Text, "\"Left\"=dword:%08x\r\n\"Top\"=dword:%08x\r\n",
                  static_cast<unsigned>(Left), static_cast<unsigned>(Top));
    return Text;
}

TEST_P(OnADesktop, AfterAlwaysOnTopChangedASecondStartStillFindsTheHiddenWindow)
{
    QProcess& First = StartChild();
    ASSERT_FALSE(ShownWindow(BlackClass).isEmpty()) << First.readAllStandardError().toStdString();
    // As the options dialog's OK sets it, and the panel hidden to the tray
    // and shown from there.
    Say(First, "ontop 1");
    Say(First, "hide");
    ASSERT_TRUE(WaitForMapState(WaitForWindows(BlackClass, 1).value(0), "IsUnMapped"));
    Say(First, "show");
    const QString W = ShownWindow(BlackClass);
    ASSERT_FALSE(W.isEmpty()) << "no window of the class after a hide and show";
    EXPECT_NE(Property(W, "WM_CLASS").indexOf(", \"TfmMainBlack\""), -1)
        << Property(W, "WM_CLASS").toStdString();

    Say(First, "ontop 0");
    Say(First, "hide");
    ASSERT_TRUE(WaitForMapState(W, "IsUnMapped"));
    ExpectEndsAtOnce(StartChild());
    EXPECT_FALSE(ShownWindow(BlackClass).isEmpty()) << "a second start did not show the window";
}

// Minimised to the task bar while no tray showed the icon, brought back by a
// second start, then hidden to the tray and shown from there: it comes back
// shown, not minimised by a "start iconic" left in its hints.
TEST_P(OnADesktop, AMinimisedPanelBroughtBackByASecondStartComesBackShownFromTheTray)
{
    QProcess& First = StartChild();
    const QString W = ShownWindow(BlackClass);
    ASSERT_FALSE(W.isEmpty()) << First.readAllStandardError().toStdString();
    Say(First, "minimize");
    QDeadlineTimer Deadline(20000);
    while (!Property(W, "WM_STATE").contains("Iconic") && !Deadline.hasExpired())
        QThread::msleep(50);
    ASSERT_TRUE(Property(W, "WM_STATE").contains("Iconic"))
        << Property(W, "WM_STATE").toStdString();

    ExpectEndsAtOnce(StartChild());
    ASSERT_EQ(ShownWindow(BlackClass), W);
    // The panel takes the hint back as it hears that it is shown again.
    for (QDeadlineTimer Hints(10000);
         Property(W, "WM_HINTS").contains("Iconic") && !Hints.hasExpired();)
        QThread::msleep(50);
    EXPECT_FALSE(Property(W, "WM_HINTS").contains("Iconic"))
        << Property(W, "WM_HINTS").toStdString();

    Say(First, "hide");
    ASSERT_TRUE(WaitForMapState(W, "IsUnMapped"));
    Say(First, "trayclick");
    const QString Shown = ShownWindow(BlackClass);
    ASSERT_FALSE(Shown.isEmpty()) << "the tray click did not show the panel: "
                                  << Property(W, "WM_STATE").toStdString();
    // Mapped, a window the manager minimises at once is unmapped again.
    QThread::msleep(500);
    EXPECT_EQ(MapState(Shown), "IsViewable");
    EXPECT_TRUE(Property(Shown, "WM_STATE").contains("Normal"))
        << Property(Shown, "WM_STATE").toStdString();
    EXPECT_FALSE(Property(Shown, "_NET_WM_STATE").contains("_NET_WM_STATE_HIDDEN"))
        << Property(Shown, "_NET_WM_STATE").toStdString();
}

TEST_P(OnADesktop, TheOptionsDialogStaysAboveItsWindowAlsoOnASecondStart)
{
    for (const char* OnTop : {"00000001", "00000000"}) {
        SCOPED_TRACE(std::string("AlwaysOnTop ") + OnTop);
        Registry.Write(ProvisionedValues() + "\"TavixStaticIP\"=\"127.0.0.1:9\"\r\n" +
                       "\"AlwaysOnTop\"=dword:" + OnTop + "\r\n");
        QProcess& First = StartChild();
        const QString Main = ShownWindow(BlackClass);
        ASSERT_FALSE(Main.isEmpty())
            << X.Run("xprop", {"-root", "_NET_CLIENT_LIST"}).toStdString()
            << (First.waitForReadyRead(1000), First.readAllStandardError().toStdString());
        Say(First, "setup");
        const QString Dialog = ShownWindow("TfmOptions");
        ASSERT_FALSE(Dialog.isEmpty());
        EXPECT_NE(Property(Dialog, "WM_TRANSIENT_FOR")
                      .indexOf(QString("0x%1").arg(Main.toULongLong(), 0, 16)),
                  -1)
            << Property(Dialog, "WM_TRANSIENT_FOR").toStdString();
        EXPECT_TRUE(Above(Dialog, Main)) << Stacking().join(' ').toStdString();

        // A second start brings the panel forward, its dialog with it.
        ExpectEndsAtOnce(StartChild());
        QThread::msleep(500);
        EXPECT_TRUE(Above(Dialog, Main)) << Stacking().join(' ').toStdString();
        First.kill();
        First.waitForFinished(5000);
    }
}

// The numbers of a property as xprop writes them ("NAME(CARDINAL) = 0, 24,
// 1280, 776").
static QList<int> PropertyNumbers(const QString& Text)
{
    QList<int> Numbers;
    const QRegularExpression Number("-?\\d+");
    for (auto It = Number.globalMatch(Text.mid(Text.indexOf('=') + 1)); It.hasNext();)
        Numbers << It.next().captured(0).toInt();
    return Numbers;
}

// The compact panel at the top-left corner, under a bar at the top of the
// screen (icewm's task bar, fluxbox's toolbar, a tray host's strip; jwm's
// bar is at the bottom): its options dialog, centred on it and taller than
// it, lies in the work area with its whole frame, the title bar (the close
// box and the only grip to move it by) not under the bar.
TEST_P(OnADesktop, TheCompactPanelsOptionsDialogLiesInsideTheWorkAreaWithItsFrame)
{
    if (GetParam() == TWindowManager::Openbox && !X.StartTray())
        GTEST_SKIP() << "needs trayer for a top panel; scripts/setup installs it";
    Registry.Write(ProvisionedValues() + "\"TavixStaticIP\"=\"127.0.0.1:9\"\r\n" +
                   StoredPosition(0, 0));
    QProcess& Compact = Start(QStringLiteral(QUILLORY_PROGRAM_SMALL));
    const QString Main = ShownWindow("TfmMainSmall");
    ASSERT_FALSE(Main.isEmpty()) << Compact.readAllStandardError().toStdString();
    // The setup button, at 20, 21 and 43 x 28 in the compact skin.
    X.Run("xdotool", {"mousemove", "--window", Main, "41", "35", "sleep", "0.3", "mousedown", "1",
                      "sleep", "0.2", "mouseup", "1"});
    const QString Dialog = ShownWindow("TfmOptions");
    ASSERT_FALSE(Dialog.isEmpty()) << "the setup button did not open the dialog";
    // The frame and the work area as the manager tells them; a manager that
    // tells the frame only once it manages the window has the dialog moved
    // in a moment after it shows.
    QRect Frame, WorkArea;
    QList<int> Extents;
    for (QDeadlineTimer Deadline(5000);;) {
        const QRect Client = WindowInfo(X, Dialog).Geometry;
        Extents = PropertyNumbers(Property(Dialog, "_NET_FRAME_EXTENTS"));
        const QList<int> Area = PropertyNumbers(X.Run("xprop", {"-root", "_NET_WORKAREA"}));
        ASSERT_GE(Area.size(), 4);
        WorkArea = QRect(Area[0], Area[1], Area[2], Area[3]);
        // Left, right, top, bottom.
        if (Extents.size() == 4)
            Frame = Client.adjusted(-Extents[0], -Extents[2], Extents[1], Extents[3]);
        if ((Extents.size() == 4 && WorkArea.contains(Frame)) || Deadline.hasExpired())
            break;
        QThread::msleep(50);
    }
    ASSERT_EQ(Extents.size(), 4) << Property(Dialog, "_NET_FRAME_EXTENTS").toStdString();
    EXPECT_GT(Extents[2], 0) << "the dialog has a title bar";
    EXPECT_TRUE(WorkArea.contains(Frame))
        << "frame " << Frame.x() << ", " << Frame.y() << ", " << Frame.width() << " x "
        << Frame.height() << "; work area " << WorkArea.x() << ", " << WorkArea.y() << ", "
        << WorkArea.width() << " x " << WorkArea.height() << "; panel at " << Position(Main).x()
        << ", " << Position(Main).y();
}

TEST_P(OnADesktop, ADraggedWindowIsShownAgainWhereItWasAndSavedThere)
{
    // No stored position: the window manager places the window first.
    QProcess& First = StartChild();
    const QString W = ShownWindow(BlackClass);
    ASSERT_FALSE(W.isEmpty()) << WhatTheDisplayHolds(First);
    // A press on each grip of the skin, and two moves with the button held;
    // each drag goes back part of the way the one before went, the window
    // staying on the screen (a place partly left of it fluxbox would not
    // give back at the next showing).
    struct TDragGrip
    {
        const char* Name;
        int X, Y, Dx, Dy;
    };
    const TDragGrip Grips[] = {
        {"the display", 300, 200, 40, 30},
        {"the strip under the display", 300, 440, -30, 20},
        {"the user label", 330, 50, 20, -30},
    };
    QPoint Dragged = Position(W);
    for (const TDragGrip& G : Grips) {
        SCOPED_TRACE(G.Name);
        const QPoint Before = Dragged;
        QStringList Drag = {"mousemove",          "--window",  W,  QString::number(G.X),
                            QString::number(G.Y), "mousedown", "1"};
        for (int Step = 0; Step < 2; ++Step)
            Drag += QStringList{"sleep",
                                "0.3",
                                "mousemove_relative",
                                "--",
                                QString::number(G.Dx),
                                QString::number(G.Dy)};
        Drag += QStringList{"sleep", "0.3", "mouseup", "1", "sleep", "0.3"};
        X.Run("xdotool", Drag);
        Dragged = Position(W);
        ASSERT_NE(Dragged, Before) << "the drag did not move the window";
    }

    Say(First, "hide");
    ASSERT_TRUE(WaitForMapState(W, "IsUnMapped"));
    Say(First, "show");
    ASSERT_TRUE(WaitForMapState(W, "IsViewable"));
    QThread::msleep(300);
    EXPECT_EQ(Position(W), Dragged);

    Say(First, "quit");
    ASSERT_TRUE(First.waitForFinished(20000));
    const std::string Saved = Registry.Read();
    EXPECT_NE(Saved.find(StoredPosition(Dragged.x(), Dragged.y())), std::string::npos) << Saved;
}

TEST_P(OnADesktop, AStoredPositionIsKeptWhileEnoughOfTheSkinIsOnTheScreen)
{
    // A panel at the top of the screen: icewm's own task bar, else a tray
    // host that reserves its strip.
    if (GetParam() == TWindowManager::Openbox && !X.StartTray())
        GTEST_SKIP() << "needs trayer for a top panel; scripts/setup installs it";
    struct TCase
    {
        int Left, Top;
        bool Kept;
    };
    // The screen is 1280 x 800; the window 638 x 469, its skin about 16
    // pixels inside, the margin around it transparent.
    const TCase Cases[] = {
        {1270, 100, false},                   // only the margin on the screen
        {-630, 100, false},                   // the same on the left
        {2000, 100, false},                   // on a second monitor that is gone
        {-300, 100, true},                    // mostly on the screen
        {100, 5, true},                       // under the top panel, on the screen
        {0, 0, true},                         // the place of a window never moved
        {100, 50, true},    {700, 400, true}, // partly off, enough on
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Left) + ", " + std::to_string(C.Top));
        Registry.Write(ProvisionedValues() + "\"TavixStaticIP\"=\"127.0.0.1:9\"\r\n" +
                       StoredPosition(C.Left, C.Top));
        QProcess& P = Start(BlackProgram());
        const QString W = ShownWindow(BlackClass);
        ASSERT_FALSE(W.isEmpty()) << P.readAllStandardError().toStdString();
        QThread::msleep(300);
        const QPoint At = this->Position(W);
        // fluxbox places a window asked for partly left of or above the
        // screen itself.
        const bool ManagersOwn = GetParam() == TWindowManager::Fluxbox && (C.Left < 0 || C.Top < 0);
        if (C.Kept && !ManagersOwn) {
            // jwm keeps a window whole inside the work area (its bar at the
            // bottom is 24 high): a place partly off it is pulled in.
            const QPoint Expected = GetParam() == TWindowManager::Jwm
                                        ? QPoint(std::clamp(C.Left, 0, 1280 - 638),
                                                 std::clamp(C.Top, 0, 800 - 24 - 469))
                                        : QPoint(C.Left, C.Top);
            EXPECT_EQ(At, Expected);
        } else {
            EXPECT_GE(At.x(), 0);
            EXPECT_GE(At.y(), 0);
            EXPECT_LE(At.x() + 638, 1280);
            EXPECT_LE(At.y() + 469, 800);
        }
        P.kill();
        P.waitForFinished(5000);
    }
}

TEST_P(OnADesktop, AlwaysOnTopTurnsOnAndOffAlsoAfterTheWindowWasHiddenAndShown)
{
    // Started with the switch on, as from a stored "AlwaysOnTop" of 1.
    Registry.Write(ProvisionedValues() + "\"TavixStaticIP\"=\"127.0.0.1:9\"\r\n" +
                   "\"AlwaysOnTop\"=dword:00000001\r\n");
    QProcess& Panel = StartChild();
    ASSERT_FALSE(ShownWindow(BlackClass).isEmpty()) << Panel.readAllStandardError().toStdString();
    StartChild("OtherWindowChild.DISABLED_ShowsAWindow");
    QString Other;
    for (QDeadlineTimer Deadline(20000); Other.isEmpty() && !Deadline.hasExpired();
         QThread::msleep(50))
        Other = SearchWindows(X, {"--onlyvisible", "--name", "^Other$"}).value(0);
    ASSERT_FALSE(Other.isEmpty()) << "the other window did not show";

    // What the window manager holds for the panel, once the other window is
    // brought forward: its state, and whether the panel is what the pointer
    // meets at the middle of its skin (the list of the stacking is not the
    // same order under every manager).
    const auto Holds = [&](bool OnTop) {
        QDeadlineTimer Deadline(10000);
        QString W, State, Met;
        do {
            X.Run("xdotool", {"windowactivate", Other});
            QThread::msleep(200);
            W = ShownWindow(BlackClass);
            State = Property(W, "_NET_WM_STATE");
            const TWindowInfo Info = WindowInfo(X, W);
            const QPoint Middle = Info.Geometry.center();
            Met = WindowAt(X, Middle.x(), Middle.y());
            // The panel, or the frame that its manager put around it.
            const bool MetPanel = Met == W || Met == Info.Parent;
            if (State.contains("_NET_WM_STATE_ABOVE") == OnTop && MetPanel == OnTop)
                return ::testing::AssertionSuccess();
        } while (!Deadline.hasExpired());
        return ::testing::AssertionFailure()
               << (OnTop ? "not kept on top: " : "still on top: ") << State.toStdString()
               << "; the pointer meets " << Met.toStdString() << ", panel " << W.toStdString()
               << ", other " << Other.toStdString();
    };
    const auto HideAndShow = [&] {
        const QString W = ShownWindow(BlackClass);
        Say(Panel, "hide");
        ASSERT_TRUE(WaitForMapState(W, "IsUnMapped"));
        Say(Panel, "show");
        ASSERT_FALSE(ShownWindow(BlackClass).isEmpty());
    };
    EXPECT_TRUE(Holds(true));
    Say(Panel, "ontop 0");
    EXPECT_TRUE(Holds(false));
    HideAndShow();
    EXPECT_TRUE(Holds(false));
    Say(Panel, "ontop 1");
    EXPECT_TRUE(Holds(true));
    HideAndShow();
    EXPECT_TRUE(Holds(true));
    Say(Panel, "ontop 0");
    EXPECT_TRUE(Holds(false));
}

TEST_P(OnADesktop, TheWindowAndTheDialogTellTheirSizeIsFixed)
{
    Registry.Write(ProvisionedValues() + "\"TavixStaticIP\"=\"127.0.0.1:9\"\r\n");
    QString Main, Dialog;
    ASSERT_NO_FATAL_FAILURE(StartWithItsDialog(Main, Dialog));

    for (const QString& W : {Main, Dialog}) {
        SCOPED_TRACE(W == Main ? "the panel" : "the dialog");
        const QString Hints = Property(W, "WM_NORMAL_HINTS");
        const QRegularExpressionMatch Min =
            QRegularExpression("minimum size: (\\d+ by \\d+)").match(Hints);
        const QRegularExpressionMatch Max =
            QRegularExpression("maximum size: (\\d+ by \\d+)").match(Hints);
        ASSERT_TRUE(Min.hasMatch() && Max.hasMatch()) << Hints.toStdString();
        EXPECT_EQ(Min.captured(1), Max.captured(1));
        // What the window manager makes of it. icewm offers resizing a
        // framed window by the toolkit's frame hints alone, which offer it
        // for every dialog; it still keeps to the fixed size.
        const QString Allowed = Property(W, "_NET_WM_ALLOWED_ACTIONS");
        std::vector<const char*> Refused = {"_NET_WM_ACTION_MAXIMIZE_HORZ"};
        if (W == Main || GetParam() != TWindowManager::IceWM)
            Refused.push_back("_NET_WM_ACTION_RESIZE");
        for (const char* Action : Refused)
            EXPECT_EQ(Allowed.indexOf(Action), -1)
                << Allowed.toStdString() << "; " << Property(W, "_MOTIF_WM_HINTS").toStdString();
    }
    // The dialog's frame offers neither minimising nor maximising: the
    // functions word of its frame hints has neither bit (0x08, 0x10).
    const QRegularExpressionMatch Motif = QRegularExpression("= 0x[0-9a-f]+, (0x[0-9a-f]+)")
                                              .match(Property(Dialog, "_MOTIF_WM_HINTS"));
    ASSERT_TRUE(Motif.hasMatch()) << Property(Dialog, "_MOTIF_WM_HINTS").toStdString();
    EXPECT_EQ(Motif.captured(1).toUInt(nullptr, 16) & 0x18u, 0u);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, OnADesktop,
                         ::testing::Values(TWindowManager::Openbox, TWindowManager::IceWM,
                                           TWindowManager::Jwm, TWindowManager::Fluxbox),
                         [](const ::testing::TestParamInfo<TWindowManager>& Info) {
                             return std::string(WindowManagerName(Info.param));
                         });

} // namespace
