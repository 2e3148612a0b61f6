#pragma once

#include <memory>
#include <string>
#include <vector>

class TForm;

// The application object: the toolkit's own application, the program's
// title and icon, its main window and its message loop. One lives while the
// program runs; Application() finds it.
//
// SIGTERM, SIGINT and SIGHUP, and the session manager's request to quit at
// the end of a desktop session, close the main window as its own close
// would and end the run, so that a program ended from outside goes through
// the same orderly end as one closed by the user.
class TApplication
{
public:
    // Makes the toolkit's application on the window system Platform ("xcb";
    // empty: the toolkit's choice), unless one exists already. Of Argv only
    // the program's name is used: the toolkit's own options are not taken.
    TApplication(int& Argc, char** Argv, const std::string& Platform = {});
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value);

    // The program's icon from the picture resources named, one per size. A
    // missing or unreadable one is left out; false when none could be read,
    // which leaves the icon as it was.
    bool LoadIcon(const std::vector<std::string>& ResourceNames);

    TForm* MainForm() const { return FMainForm; }
    void SetMainForm(TForm* Form) { FMainForm = Form; }

    // Shows the main window and runs the message loop until Terminate.
    void Run();
    // Ends the message loop; before Run, Run returns at once.
    void Terminate();
    bool Terminated() const { return FTerminated; }

private:
    struct TImpl;
    // A request from outside to end: the main window's close, then the end
    // of the run.
    void CloseRequested();

    std::unique_ptr<TImpl> FImpl;
    std::string FTitle;
    TForm* FMainForm = nullptr;
    bool FTerminated = false;
};

// The application object that lives now; null when none does.
TApplication* Application();
