#include <gtest/gtest.h>

#ifdef QUILLORY_TEST_WIDGETS
#include "FontPrecondition.h"

#include <QApplication>
using TTestApplication = QApplication;
#else
#include <QCoreApplication>
using TTestApplication = QCoreApplication;
#endif

// Every test program runs inside an application object, so that sockets,
// timers and widgets behave as they do in the programs; the link's and the
// controller's tests get one without widgets, as their programs have none.
// Windows go to the offscreen platform unless the caller chose another one.
#if defined(__SANITIZE_ADDRESS__)
// The desktop's own libraries that the toolkit loads on a real X display keep
// buffers to the end of the process; those are not the tests' leaks. Test
// programs that run themselves as children on a display carry this too.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n"
           "leak:libfontconfig.so\n";
}
#endif

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TTestApplication app(argc, argv);
#ifdef QUILLORY_TEST_WIDGETS
    // Every window test draws or measures text.
    AddFontPrecondition();
#endif
    return RUN_ALL_TESTS();
}
