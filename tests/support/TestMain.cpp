#include <QApplication>
#include <gtest/gtest.h>

// Every test program runs inside an application object, so that sockets,
// timers and widgets behave as they do in the programs. Windows go to the
// offscreen platform unless the caller chose another one.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
