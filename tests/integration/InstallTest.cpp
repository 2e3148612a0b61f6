// What `cmake --install` puts in place, installed into a folder of the
// test's own: the programs, desktop entries that the desktop's own checker
// accepts and that match the running window's class, and the icons.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// One program the install may carry: its installed name, which is also its desktop entry's and its
// icon's file name; the skin whose icon folder in the build tree holds its rendered icons; and the
// window class that its desktop entry must name as StartupWMClass.
struct TProgramCase
{
    const char* Program;
    const char* Path; // the built program; empty when not built here
    const char* Skin;
    const char* WindowClass;
};

// A program whose Path is empty must be absent from the install, and its icons are not checked.
const TProgramCase InstalledPrograms[] = {
    {"QuilloryBlack", QUILLORY_PROGRAM_BLACK, "black", "TfmMainBlack"},
    {"QuilloryWhite", QUILLORY_PROGRAM_WHITE, "white", "TfmMainWhite"},
    {"QuillorySmall", QUILLORY_PROGRAM_SMALL, "compact", "TfmMainSmall"},
};
// Sizes in pixels; each is checked in the build tree and again in the installed icon theme, where
// the image must be square at that size.
const int IconSizes[] = {16, 32, 48, 256};

// Installs one component of this build tree into Prefix; the output when it
// failed.
bool Install(const QString& Prefix, const QString& Component, std::string& Output)
{
    QProcess P;
    // Merged channels put both standard output and errors in Output, so a failed install shows
    // everything that cmake said.
    P.setProcessChannelMode(QProcess::MergedChannels);
    P.start(QUILLORY_CMAKE_COMMAND,
            {"--install", QUILLORY_BINARY_DIR, "--prefix", Prefix, "--component", Component});
    // A run that does not finish within 120 seconds, crashes or exits nonzero counts as failed.
    const bool Ok =
        P.waitForFinished(120000) && P.exitStatus() == QProcess::NormalExit && P.exitCode() == 0;
    Output = P.readAll().toStdString();
    return Ok;
}

// Reads every line with an '=' after its first character, splitting at the first '=', so lines
// without one (group headers, blanks) are skipped. Keys from all groups share one map, and a later
// duplicate overwrites an earlier one. A file that cannot be opened gives an empty map, which the
// test reports as no desktop entry.
std::map<std::string, std::string> DesktopEntry(const QString& File)
{
    std::map<std::string, std::string> Keys;
    QFile F(File);
    if (!F.open(QIODevice::ReadOnly | QIODevice::Text))
        return Keys;
    for (const QByteArray& Line : F.readAll().split('\n')) {
        const int Eq = Line.indexOf('=');
        if (Eq > 0)
            Keys[Line.left(Eq).toStdString()] = Line.mid(Eq + 1).toStdString();
    }
    return Keys;
}

TEST(Install, ThePrograms)
{
    QTemporaryDir Prefix;
    std::string Output;
    ASSERT_TRUE(Install(Prefix.path(), "Programs", Output)) << Output;
    EXPECT_TRUE(QFileInfo(Prefix.path() + "/bin/tavix-sim").isExecutable());

    // Without the checker the entries are still checked for their keys, and the test ends skipped
    // instead of passed.
    const QString Validate = QStandardPaths::findExecutable("desktop-file-validate");
    int Built = 0;
    for (const TProgramCase& C : InstalledPrograms) {
        SCOPED_TRACE(C.Program);
        const QString Program = Prefix.path() + "/bin/" + C.Program;
        const QString Entry = Prefix.path() + "/share/applications/" + C.Program + ".desktop";
        if (std::string(C.Path).empty()) {
            EXPECT_FALSE(QFile::exists(Program));
            continue;
        }
        ++Built;
        EXPECT_TRUE(QFileInfo(Program).isExecutable());
        const auto Keys = DesktopEntry(Entry);
        ASSERT_FALSE(Keys.empty()) << "no desktop entry " << Entry.toStdString();
        // at() throws when the entry lacks the key, which fails the test.
        EXPECT_EQ(Keys.at("Exec"), C.Program);
        EXPECT_EQ(Keys.at("Icon"), C.Program);
        EXPECT_EQ(Keys.at("StartupWMClass"), C.WindowClass);
        if (Validate.isEmpty())
            continue;
        QProcess V;
        V.setProcessChannelMode(QProcess::MergedChannels);
        V.start(Validate, {Entry});
        ASSERT_TRUE(V.waitForFinished(20000));
        EXPECT_EQ(V.exitCode(), 0) << V.readAll().toStdString();
        EXPECT_TRUE(V.readAll().trimmed().isEmpty()) << "the checker has remarks";
    }
    // With no program built, nothing above was checked.
    EXPECT_GE(Built, 1);
    if (Validate.isEmpty())
        GTEST_SKIP() << "desktop-file-validate is missing (desktop-file-utils; scripts/setup "
                        "installs it): the entries were not checked";
}

TEST(Install, TheIconsAtTheirSizes)
{
    // Every program that is built carries its skin's icon at every size.
    for (const TProgramCase& C : InstalledPrograms) {
        if (std::string(C.Path).empty())
            continue;
        // The build tree is checked first, so a missing render is blamed on the skin and not on
        // the install.
        for (int Size : IconSizes)
            EXPECT_TRUE(QFile::exists(QString("%1/skins/%2_icon/MAINICON_%3.png")
                                          .arg(QUILLORY_BINARY_DIR, C.Skin)
                                          .arg(Size)))
                << C.Skin << " renders no icon of " << Size << " pixels";
    }

    QTemporaryDir Prefix;
    std::string Output;
    ASSERT_TRUE(Install(Prefix.path(), "Icons", Output)) << Output;
    for (const TProgramCase& C : InstalledPrograms) {
        if (std::string(C.Path).empty())
            continue;
        for (int Size : IconSizes) {
            SCOPED_TRACE(std::string(C.Program) + " " + std::to_string(Size));
            // %2 appears twice: for size 48 and QuilloryBlack the path ends in
            // hicolor/48x48/apps/QuilloryBlack.png.
            const QImage Icon(QString("%1/share/icons/hicolor/%2x%2/apps/%3.png")
                                  .arg(Prefix.path())
                                  .arg(Size)
                                  .arg(C.Program));
            // A null image means the file is missing or unreadable.
            ASSERT_FALSE(Icon.isNull());
            EXPECT_EQ(Icon.width(), Size);
            EXPECT_EQ(Icon.height(), Size);
        }
    }
}

} // namespace
