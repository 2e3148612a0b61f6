#include "FontPrecondition.h"

#include <QFont>
#include <QFontInfo>
#include <QString>

#include <gtest/gtest.h>

namespace {

struct TRequiredFace
{
    const char* Family;
    const char* Serves;
    const char* Package;
};

// The families that really draw the faces the layouts and the painters name,
// as the layer resolves them: Arial (the user label, the display, the check
// list) and the dialogs' MS Sans Serif by Liberation Sans, which has Arial's
// metrics; Tahoma (the tray icon's figures) by Liberation Sans Narrow.
constexpr TRequiredFace RequiredFaces[] = {
    {"Liberation Sans", "Arial and MS Sans Serif", "fonts-liberation"},
    {"Liberation Sans Narrow", "Tahoma", "fonts-liberation"},
};

class TFontPrecondition : public testing::Environment
{
public:
    void SetUp() override
    {
        for (const TRequiredFace& F : RequiredFaces) {
            // The family the font system really draws with: a missing face
            // falls back to another one without a word.
            const QString Used = QFontInfo(QFont(QString::fromLatin1(F.Family))).family();
            EXPECT_EQ(Used.toStdString(), F.Family)
                << "the texts in " << F.Serves << " are measured in " << F.Family
                << ", which this machine lacks: install " << F.Package
                << " (scripts/setup installs it)";
        }
        // Fatal, so that no test runs to fail for the same cause.
        if (testing::Test::HasFailure())
            FAIL() << "no test runs without the faces above";
    }
};

} // namespace

void AddFontPrecondition()
{
    // The test framework takes the environment over and frees it at the end.
    testing::AddGlobalTestEnvironment(new TFontPrecondition);
}
