#include "panel/ProgramEntry.h"

#include "panel/CheckPrevious.h"
#include "panel/fOptions.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/WindowSystem.h"

#include <exception>
#include <iostream>
#include <memory>

namespace {

// The shared record's limit: one instance of each executable.
constexpr int InstanceLimit = 1;

} // namespace

int ProgramEntry(int Argc, char** Argv, const TProgram& Program)
{
    try {
        // Before the guard: its lookup and the window's shape and keeping on
        // top need X11, which a Wayland session may offer beside its own.
        const std::string WindowSystem = ChooseWindowSystem();
        TCheckPrevious Guard;
        if (Guard.CheckPreviousInstance(Program.WindowClassName, Program.Caption, 0, InstanceLimit))
            return 0;

        TApplication App(Argc, Argv, WindowSystem);
        App.SetTitle("Quillory");
        // The tray icon starts with the application's icon; a program built
        // without one still runs.
        App.LoadIcon({"MAINICON_16", "MAINICON_32", "MAINICON_48", "MAINICON_256"});

        auto Window = Program.CreateMainWindow();
        // The one options dialog, made after the main window; it stays
        // hidden until the setup action shows it.
        auto Options = std::make_unique<TfmOptions>();
        Window->fmOptions = Options.get();
        Window->OnClose = [](TObject*) {
            if (TApplication* A = Application())
                A->Terminate();
        };
        App.SetMainForm(Window.get());
        Guard.SetApplicationHandle(Window->Handle());
        // A second start looks for the window by the number in the shared
        // record, so the record follows the window when it is made anew.
        Window->OnHandleChange = [&Guard](TObject* Sender) {
            Guard.SetApplicationHandle(static_cast<TForm*>(Sender)->Handle());
        };

        App.Run();
        App.SetMainForm(nullptr);
        // Shutdown saves the settings while the application still stands.
        Window.reset();
        return 0;
    } catch (const std::exception& E) {
        std::cerr << "Quillory: " << E.what() << '\n';
        return 1;
    }
}
