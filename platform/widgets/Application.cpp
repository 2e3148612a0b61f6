#include "platform/widgets/Application.h"

#include "platform/core/SignalNotifier.h"
#include "platform/widgets/Forms.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <csignal>
#include <optional>

namespace {

TApplication* GApplication = nullptr;

// The session manager ends a program at the end of the desktop session by a
// quit event to the application; it is taken here, before the toolkit closes
// only the windows that happen to be shown.
class TQuitFilter : public QObject
{
public:
    explicit TQuitFilter(std::function<void()> AOnQuit) : FOnQuit(std::move(AOnQuit)) {}

protected:
    bool eventFilter(QObject* Watched, QEvent* E) override
    {
        if (Watched == QCoreApplication::instance() && E->type() == QEvent::Quit) {
            FOnQuit();
            return true;
        }
        return false;
    }

private:
    std::function<void()> FOnQuit;
};

} // namespace

struct TApplication::TImpl
{
    std::vector<QByteArray> Args;
    std::vector<char*> Argv;
    int Argc = 0;
    std::unique_ptr<QApplication> App;
    std::unique_ptr<TQuitFilter> QuitFilter;
    std::unique_ptr<TSignalNotifier> Signals;
    bool Closing = false;
};

TApplication::TApplication(int& Argc, char** Argv, const std::string& Platform)
    : FImpl(std::make_unique<TImpl>())
{
    if (QCoreApplication::instance() == nullptr) {
        // The programs read no command line, and neither does the toolkit:
        // its own options ("-platform", "-display", ...) would let a start
        // run where nobody sees it while it holds the instance slot. It gets
        // the program's name and the window system the caller chose (which
        // leaves a choice made by QT_QPA_PLATFORM standing).
        if (Argc > 0 && Argv != nullptr && Argv[0] != nullptr)
            FImpl->Args.emplace_back(Argv[0]);
        else
            FImpl->Args.emplace_back("Quillory");
        if (!Platform.empty()) {
            FImpl->Args.emplace_back("-platform");
            FImpl->Args.emplace_back(QByteArray::fromStdString(Platform));
        }
        for (QByteArray& A : FImpl->Args)
            FImpl->Argv.push_back(A.data());
        FImpl->Argv.push_back(nullptr);
        FImpl->Argc = static_cast<int>(FImpl->Args.size());
        FImpl->App = std::make_unique<QApplication>(FImpl->Argc, FImpl->Argv.data());
    }
    // The program ends when its main window closes, not when the last window
    // disappears: a window hidden in the tray is still running.
    QApplication::setQuitOnLastWindowClosed(false);
    FImpl->QuitFilter = std::make_unique<TQuitFilter>([this] { CloseRequested(); });
    QCoreApplication::instance()->installEventFilter(FImpl->QuitFilter.get());
    FImpl->Signals = std::make_unique<TSignalNotifier>(std::vector<int>{SIGTERM, SIGINT, SIGHUP},
                                                       [this](int) { CloseRequested(); });
    GApplication = this;
}

TApplication::~TApplication()
{
    GApplication = nullptr;
    FImpl->Signals.reset();
    if (QCoreApplication* App = QCoreApplication::instance())
        App->removeEventFilter(FImpl->QuitFilter.get());
    FImpl->QuitFilter.reset();
    FImpl->App.reset();
}

TApplication* Application()
{
    return GApplication;
}

void TApplication::SetTitle(const std::string& Value)
{
    FTitle = Value;
    // Not the display name: the toolkit would add that to every window's
    // caption, and the captions are how other instances find the window.
    QCoreApplication::setApplicationName(QString::fromStdString(Value));
}

bool TApplication::LoadIcon(const std::vector<std::string>& ResourceNames)
{
    QIcon Icon;
    for (const std::string& Name : ResourceNames) {
        const QImage Image(QString::fromStdString(":/" + Name));
        if (!Image.isNull())
            Icon.addPixmap(QPixmap::fromImage(Image));
    }
    if (Icon.isNull())
        return false;
    QApplication::setWindowIcon(Icon);
    return true;
}

void TApplication::Run()
{
    if (FTerminated)
        return;
    if (FMainForm != nullptr)
        FMainForm->Show();
    QCoreApplication::exec();
}

void TApplication::Terminate()
{
    FTerminated = true;
    // Not quit(): that comes back as a quit event, which closes the main
    // window again.
    QCoreApplication::exit(0);
}

void TApplication::CloseRequested()
{
    if (FImpl->Closing)
        return;
    FImpl->Closing = true;
    if (FMainForm != nullptr)
        FMainForm->Close();
    // Whatever the window's close does, a request from outside ends the run.
    Terminate();
    FImpl->Closing = false;
}
