// The form's window class in WM_CLASS, by which other programs find it, as
// the X server holds it for the window that is mapped.

#include "ChildTest.h"
#include "XServer.h"
#include "platform/widgets/Forms.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

constexpr const char* ClassChildVariable = "QUILLORY_FORM_CLASS_CHILD";

// The class half of the WM_CLASS of the window Window, as xprop reads it
// from the X server; what xprop said when there is none.
std::string WindowClassOf(TWindowHandle Window)
{
    QProcess P;
    P.start("xprop", {"-id", QString::number(Window), "WM_CLASS"});
    if (!P.waitForFinished(10000) || P.exitCode() != 0)
        return "(xprop failed: " + P.readAllStandardError().toStdString() + ")";
    const std::string Line = P.readAllStandardOutput().trimmed().toStdString();
    const size_t Comma = Line.rfind(", \"");
    return Comma == std::string::npos ? Line : Line.substr(Comma + 2);
}

void Settle()
{
    QElapsedTimer T;
    T.start();
    while (T.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

// Keeping on top changed while the form was hidden, then a plain showing:
// the toolkit makes the native window anew as it shows it, and the window
// that is mapped must still carry the form's class.
TEST(FormMessagesChild, DISABLED_AShowingAfterKeepingOnTopChangedKeepsTheClass)
{
    if (std::getenv(ClassChildVariable) == nullptr)
        GTEST_SKIP() << "runs only as the child of AShowingAfterKeepingOnTopChangedKeepsTheClass";
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    TForm F;
    F.SetBorderStyle(bsNone);
    F.SetWindowClassName("TfmClassTest");
    F.SetBounds(40, 30, 120, 80);
    const std::string Class = "\"TfmClassTest\"";
    F.Show();
    Settle();
    EXPECT_EQ(WindowClassOf(F.Handle()), Class);
    for (const bool OnTop : {true, false}) {
        SCOPED_TRACE(OnTop ? "kept on top" : "no longer on top");
        F.Hide();
        Settle();
        F.SetStayOnTop(OnTop);
        F.Show();
        Settle();
        EXPECT_EQ(WindowClassOf(F.Handle()), Class);
    }
}

TEST(FormMessages, AShowingAfterKeepingOnTopChangedKeepsTheClass)
{
    if (const std::string Missing = TXServer::MissingTools(); !Missing.empty())
        GTEST_SKIP() << Missing;
    TXServer X;
    ASSERT_TRUE(X.Start()) << X.Error();
    ASSERT_TRUE(X.StartWindowManager()) << X.Error();
    std::string Output;
    EXPECT_TRUE(RunChildTestOnDisplay(
        X.Display(), "FormMessagesChild.DISABLED_AShowingAfterKeepingOnTopChangedKeepsTheClass",
        ClassChildVariable, Output))
        << Output;
}
