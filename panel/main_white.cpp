// The white-skinned panel program.

#include "panel/fMainWhite.h"

#include <QApplication>

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    QApplication App(argc, argv);
    App.setApplicationName("Quillory");
    // The program ends when its main window is closed, not when the last
    // window disappears: an exit to the tray only hides it.
    App.setQuitOnLastWindowClosed(false);
    try {
        auto Window = TfmMainBlack::New<TfmMainWhite>();
        Window->OnClose = [](TObject*) { QApplication::quit(); };
        Window->Show();
        const int Result = App.exec();
        // Shutdown saves the settings while the window still stands.
        Window.reset();
        return Result;
    } catch (const std::exception& E) {
        std::cerr << "Quillory: " << E.what() << '\n';
        return 1;
    }
}
