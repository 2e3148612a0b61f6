// The single-instance guard in one process, each guard standing for one
// start of a program; with no X server to show windows on. What it does to
// the running window is tested with real programs under Xvfb.

#include "panel/CheckPrevious.h"
#include "platform/core/InstanceMapping.h"
#include "platform/core/SysUtils.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

constexpr const char* PreviousClass = "TfmMainBlack";
constexpr const char* PreviousCaption = "Quillory Gadget Black";
constexpr const char* PreviousProgram = "/opt/panels/QuilloryBlack";

class CheckPrevious : public ::testing::Test
{
protected:
    CheckPrevious()
    {
        for (const char* Name : {"XDG_RUNTIME_DIR", "DISPLAY"})
            if (const char* Old = std::getenv(Name))
                FOld.emplace_back(Name, Old);
        ::chmod(Runtime.path().toLocal8Bit().constData(), 0700);
        ::setenv("XDG_RUNTIME_DIR", Runtime.path().toLocal8Bit().constData(), 1);
        ::unsetenv("DISPLAY");
    }
    ~CheckPrevious() override
    {
        ::unsetenv("XDG_RUNTIME_DIR");
        for (const auto& [Name, Value] : FOld)
            ::setenv(Name.c_str(), Value.c_str(), 1);
    }

    // A start of Name: false when it may run.
    std::unique_ptr<TCheckPrevious> Start(const std::string& Name, bool& Refused)
    {
        auto Guard = std::make_unique<TCheckPrevious>(Name);
        Refused = Guard->CheckPreviousInstance(PreviousClass, PreviousCaption, 0, 1);
        return Guard;
    }

    QTemporaryDir Runtime;
    std::vector<std::pair<std::string, std::string>> FOld;
};

TEST_F(CheckPrevious, OneInstanceRunsAndItsSlotIsFreeOnceItEnds)
{
    bool Refused = true;
    auto First = Start(PreviousProgram, Refused);
    ASSERT_FALSE(Refused);
    EXPECT_TRUE(First->HoldsSlot());
    First->SetApplicationHandle(0x2A00007);

    auto Second = Start(PreviousProgram, Refused);
    EXPECT_TRUE(Refused);
    EXPECT_FALSE(Second->HoldsSlot());
    // The refused start changed nothing in the record.
    TInstanceRecord Record = TInstanceMapping(PreviousProgram).Read();
    EXPECT_EQ(Record.Handle, 0x2A00007u);
    EXPECT_EQ(Record.Count, 1);

    First.reset();
    // Another refused one still has the record open; the slot is free all
    // the same.
    EXPECT_EQ(TInstanceMapping(PreviousProgram).Read().Count, 0);
    auto Third = Start(PreviousProgram, Refused);
    EXPECT_FALSE(Refused);
    Second.reset();
    EXPECT_EQ(TInstanceMapping(PreviousProgram).Read().Count, 1);
}

TEST_F(CheckPrevious, DifferentExecutablesRunSideBySide)
{
    bool Refused = true;
    const char* Names[] = {"/opt/a/QuilloryBlack", "/opt/b/QuilloryBlack", "/opt/a/QuilloryWhite",
                           "/oa/pt/QuilloryBlack"};
    std::vector<std::unique_ptr<TCheckPrevious>> Running;
    for (const char* Name : Names) {
        SCOPED_TRACE(Name);
        Running.push_back(Start(Name, Refused));
        EXPECT_FALSE(Refused);
    }
}

// Another user's file: the superuser opens anything, so the owner tells.
void MakeForeign(const std::string& File)
{
    std::fclose(std::fopen(File.c_str(), "w"));
    if (::geteuid() == 0)
        ASSERT_EQ(::chown(File.c_str(), 65534, 65534), 0);
    else
        ASSERT_EQ(::chmod(File.c_str(), 0), 0);
}

TEST_F(CheckPrevious, ARecordOrSlotThatCannotBeOpenedIsAnErrorWithItsReason)
{
    const std::string Record =
        TInstanceMapping::Folder() + "/" + TInstanceMapping::FileNameFor(PreviousProgram);
    struct TCase
    {
        const char* Name;
        std::string File;
        std::function<void(const std::string&)> Make;
        // What the message says is wrong with the file.
        const char* Reason;
    };
    const auto Fifo = [](const std::string& F) { ASSERT_EQ(::mkfifo(F.c_str(), 0600), 0); };
    // The superuser opens another user's file and learns whose it is; any
    // other user is refused at the opening.
    const char* Foreign = ::geteuid() == 0 ? "is not the user's own file" : "cannot be opened";
    const TCase Cases[] = {
        {"another user's record", Record, MakeForeign, Foreign},
        {"a FIFO for the record", Record, Fifo, "is not a plain file"},
        {"a link for the record", Record,
         [](const std::string& F) { ASSERT_EQ(::symlink("/dev/null", F.c_str()), 0); },
         "cannot be opened"},
        {"another user's slot", Record + ".0", MakeForeign, Foreign},
        {"a FIFO for the slot", Record + ".0", Fifo, "is not a plain file"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        ::unlink((Record + ".0").c_str());
        ::unlink(Record.c_str());
        if (C.File != Record)
            TInstanceMapping{PreviousProgram};
        C.Make(C.File);
        TCheckPrevious Guard(PreviousProgram);
        try {
            Guard.CheckPreviousInstance(PreviousClass, PreviousCaption, 0, 1);
            ADD_FAILURE() << "the start was answered, not refused with a reason";
        } catch (const EOSError& E) {
            EXPECT_NE(std::string(E.what()).find(C.File + " " + C.Reason), std::string::npos)
                << E.what();
        }
        EXPECT_FALSE(Guard.HoldsSlot());
    }
}

TEST_F(CheckPrevious, ARecordThatCannotBeMadeIsTheSystemsError)
{
    ::setenv("XDG_RUNTIME_DIR", "/proc/no-such-folder", 1);
    TCheckPrevious Guard(PreviousProgram);
    EXPECT_THROW(Guard.CheckPreviousInstance(PreviousClass, PreviousCaption, 0, 1), EOSError);
    EXPECT_FALSE(Guard.HoldsSlot());
}

TEST_F(CheckPrevious, TheNameIsTheRunningExecutablesFullPath)
{
    const std::string Name = TCheckPrevious::ExecutableFileName();
    ASSERT_FALSE(Name.empty());
    EXPECT_EQ(Name.front(), '/');
    EXPECT_EQ(::access(Name.c_str(), X_OK), 0) << Name;
    EXPECT_EQ(TCheckPrevious().MappingName(), Name);
}

} // namespace
