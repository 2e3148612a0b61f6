// The instance record shared between processes: slots that a dying holder
// gives back, one winner among starts at the same moment, names that never
// share a file, and a folder of the user's own.

#include "platform/core/InstanceMapping.h"
#include "ChildTest.h"
#include "platform/core/SysUtils.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* ChildVariable = "QUILLORY_INSTANCE_CHILD";
constexpr const char* Name = "/opt/panels/QuilloryBlack";

// Points XDG_RUNTIME_DIR at a new owner-only folder for its lifetime.
class TRuntimeFolder
{
public:
    TRuntimeFolder()
    {
        if (const char* Old = std::getenv("XDG_RUNTIME_DIR"))
            FOld = Old;
        ::chmod(Path().c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", Path().c_str(), 1);
    }
    ~TRuntimeFolder()
    {
        if (FOld)
            ::setenv("XDG_RUNTIME_DIR", FOld->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    std::string Path() const { return FDir.path().toStdString(); }

private:
    QTemporaryDir FDir;
    std::optional<std::string> FOld;
};

// The holder's side: takes a slot of Name under the lock when told "go" on
// standard input, says whether it got it, and holds it until its input
// ends or it is killed.
TEST(InstanceMappingChild, DISABLED_TakesASlot)
{
    if (std::getenv(ChildVariable) == nullptr)
        GTEST_SKIP() << "runs only as the child of the instance mapping tests";
    TInstanceMapping Mapping(Name);
    char Line[16] = {};
    ASSERT_GT(::read(STDIN_FILENO, Line, sizeof Line - 1), 0);
    bool Took = false;
    {
        const auto Lock = Mapping.Lock();
        const TInstanceRecord Record = Mapping.Read();
        Took = Record.Count < 1 && Mapping.TakeSlot(1);
        if (Took)
            Mapping.Write({static_cast<TWindowHandle>(::getpid()), Record.Count + 1});
    }
    std::printf("%s\n", Took ? "TOOK" : "REFUSED");
    std::fflush(stdout);
    while (::read(STDIN_FILENO, Line, sizeof Line) > 0) {
    }
}

class InstanceMapping : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (auto& P : Children) {
            P->closeWriteChannel();
            if (!P->waitForFinished(5000)) {
                P->kill();
                P->waitForFinished(5000);
            }
        }
    }

    QProcess& StartChild()
    {
        auto P = std::make_unique<QProcess>();
        QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
        Env.insert(ChildVariable, "1");
        P->setProcessEnvironment(Env);
        StartChildTest(*P, "InstanceMappingChild.DISABLED_TakesASlot");
        Children.push_back(std::move(P));
        return *Children.back();
    }

    // The child's answer after "go": TOOK or REFUSED; empty when none came.
    static std::string Answer(QProcess& P)
    {
        QDeadlineTimer Deadline(20000);
        while (!Deadline.hasExpired()) {
            while (P.canReadLine()) {
                const std::string Line = P.readLine().trimmed().toStdString();
                if (Line == "TOOK" || Line == "REFUSED")
                    return Line;
            }
            if (P.state() == QProcess::NotRunning)
                return {};
            P.waitForReadyRead(100);
        }
        return {};
    }

    TRuntimeFolder Runtime;
    std::vector<std::unique_ptr<QProcess>> Children;
};

TEST_F(InstanceMapping, ASlotHeldIsRefusedToOthersUntilGivenBack)
{
    TInstanceMapping First(Name);
    EXPECT_TRUE(First.Created());
    ASSERT_TRUE(First.TakeSlot(1));
    First.Write({0x1234, 1});

    TInstanceMapping Second(Name);
    EXPECT_FALSE(Second.Created());
    EXPECT_FALSE(Second.TakeSlot(1));
    const TInstanceRecord Seen = Second.Read();
    EXPECT_EQ(Seen.Handle, 0x1234u);
    EXPECT_EQ(Seen.Count, 1);
    // A higher limit has room for the second.
    EXPECT_TRUE(Second.TakeSlot(2));
    EXPECT_EQ(First.Read().Count, 2);
    Second.ReleaseSlot();

    First.ReleaseSlot();
    EXPECT_EQ(Second.Read().Count, 0);
    EXPECT_TRUE(Second.TakeSlot(1));
}

TEST_F(InstanceMapping, AHolderKilledWithoutWarningGivesItsSlotBack)
{
    QProcess& Holder = StartChild();
    ASSERT_TRUE(Holder.waitForStarted(10000));
    Holder.write("go\n");
    ASSERT_EQ(Answer(Holder), "TOOK") << Holder.readAllStandardError().toStdString();

    TInstanceMapping Mapping(Name);
    EXPECT_FALSE(Mapping.TakeSlot(1));
    EXPECT_EQ(Mapping.Read().Count, 1);

    const auto Pid = static_cast<TWindowHandle>(Holder.processId());
    Holder.kill();
    ASSERT_TRUE(Holder.waitForFinished(10000));
    // What the dead holder wrote last still says 1; the count does not.
    EXPECT_EQ(Mapping.Read().Count, 0);
    EXPECT_EQ(Mapping.Read().Handle, Pid);
    EXPECT_TRUE(Mapping.TakeSlot(1));
}

TEST_F(InstanceMapping, OfStartsAtTheSameMomentExactlyOneTakesTheSlot)
{
    constexpr int Starts = 6;
    for (int I = 0; I < Starts; ++I)
        ASSERT_TRUE(StartChild().waitForStarted(10000));
    // Every child has its mapping open and waits for the word.
    QDeadlineTimer Settle(300);
    while (!Settle.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    for (auto& P : Children)
        P->write("go\n");
    int Took = 0;
    for (auto& P : Children) {
        const std::string A = Answer(*P);
        ASSERT_FALSE(A.empty()) << P->readAllStandardError().toStdString();
        Took += A == "TOOK" ? 1 : 0;
    }
    EXPECT_EQ(Took, 1);
    EXPECT_EQ(TInstanceMapping(Name).Read().Count, 1);
}

TEST_F(InstanceMapping, NamesNeverShareARecord)
{
    const std::string Long = "/" + std::string(3000, 'x') + "/QuilloryBlack";
    const std::vector<std::pair<std::string, std::string>> Pairs = {
        {"/a/bc/QuilloryBlack", "/ab/c/QuilloryBlack"},
        {"/opt/one/QuilloryBlack", "/opt/two/QuilloryBlack"},
        {Long, Long + "x"},
    };
    for (const auto& [A, B] : Pairs) {
        SCOPED_TRACE(A.substr(0, 40) + " / " + B.substr(0, 40));
        EXPECT_NE(TInstanceMapping::FileNameFor(A), TInstanceMapping::FileNameFor(B));
        EXPECT_LE(TInstanceMapping::FileNameFor(A).size(), 255u);
        TInstanceMapping MA(A);
        TInstanceMapping MB(B);
        EXPECT_TRUE(MA.TakeSlot(1));
        EXPECT_TRUE(MB.TakeSlot(1));
    }
    EXPECT_EQ(TInstanceMapping::FileNameFor("/usr/bin/QuilloryBlack").rfind("QuilloryBlack-", 0),
              0u);
}

TEST_F(InstanceMapping, TheRecordIsTheUsersOwn)
{
    TInstanceMapping Mapping(Name);
    ASSERT_TRUE(Mapping.TakeSlot(1));
    const std::string Folder = Runtime.Path() + "/quillory";
    struct stat St
    {
    };
    ASSERT_EQ(::stat(Folder.c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((Folder + "/" + TInstanceMapping::FileNameFor(Name)).c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 0777, 0600u);
}

// A folder of exactly Mode, whatever the process's umask.
void MakeFolder(const std::string& Path, mode_t Mode)
{
    ::mkdir(Path.c_str(), 0700);
    ::chmod(Path.c_str(), Mode);
}

TEST_F(InstanceMapping, AFolderThatIsNotTheUsersOwnIsAnError)
{
    const std::string Folder = Runtime.Path() + "/quillory";
    struct TCase
    {
        const char* Name;
        void (*Make)(const std::string& Path);
    };
    const TCase Cases[] = {
        {"open to the group and others", [](const std::string& P) { MakeFolder(P, 0755); }},
        {"open to the group", [](const std::string& P) { MakeFolder(P, 0750); }},
        {"open to others only", [](const std::string& P) { MakeFolder(P, 0707); }},
        {"others may enter and write", [](const std::string& P) { MakeFolder(P, 0703); }},
        {"a file", [](const std::string& P) { std::fclose(std::fopen(P.c_str(), "w")); }},
        {"a link to a folder",
         [](const std::string& P) {
             ::mkdir((P + "-real").c_str(), 0700);
             [[maybe_unused]] int R = ::symlink((P + "-real").c_str(), P.c_str());
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        C.Make(Folder);
        EXPECT_THROW(TInstanceMapping{Name}, EOSError);
        ::unlink(Folder.c_str());
        ::rmdir(Folder.c_str());
    }
}

// Sets or unsets environment variables for its lifetime.
class TEnvironment
{
public:
    ~TEnvironment()
    {
        for (const auto& [Variable, Old] : FOld)
            if (Old)
                ::setenv(Variable.c_str(), Old->c_str(), 1);
            else
                ::unsetenv(Variable.c_str());
    }
    void Set(const std::string& Variable, const std::optional<std::string>& Value)
    {
        const char* Old = std::getenv(Variable.c_str());
        FOld.emplace_back(Variable, Old ? std::optional<std::string>(Old) : std::nullopt);
        if (Value)
            ::setenv(Variable.c_str(), Value->c_str(), 1);
        else
            ::unsetenv(Variable.c_str());
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> FOld;
};

TEST_F(InstanceMapping, WithoutARuntimeFolderTheRecordLivesInTheUsersStateFolder)
{
    // Nobody else can make a folder in the user's home before the user, as
    // anybody can in /tmp.
    QTemporaryDir Home;
    const std::string H = Home.path().toStdString();
    struct TCase
    {
        const char* Name;
        std::optional<std::string> StateHome;
        std::string Folder;
    };
    const TCase Cases[] = {
        {"XDG_STATE_HOME", H + "/state", H + "/state/quillory"},
        {"a relative XDG_STATE_HOME is not taken", std::string("state"),
         H + "/.local/state/quillory"},
        {"HOME", std::nullopt, H + "/.local/state/quillory"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TEnvironment Env;
        Env.Set("XDG_RUNTIME_DIR", std::nullopt);
        Env.Set("XDG_STATE_HOME", C.StateHome);
        Env.Set("HOME", H);
        if (C.StateHome && C.StateHome->front() == '/')
            ::mkdir(C.StateHome->c_str(), 0755);
        ASSERT_EQ(TInstanceMapping::Folder(), C.Folder);
        TInstanceMapping Mapping(Name);
        EXPECT_TRUE(Mapping.TakeSlot(1));
        struct stat St
        {
        };
        ASSERT_EQ(::stat(C.Folder.c_str(), &St), 0);
        EXPECT_EQ(St.st_mode & 0777, 0700u);
    }
    // The folders made on the way are the user's alone.
    struct stat St
    {
    };
    ASSERT_EQ(::stat((H + "/.local").c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 0777, 0700u);
}

TEST_F(InstanceMapping, TheMissingLevelsAboveTheStateFolderAreMadeTheUsersAlone)
{
    QTemporaryDir Home;
    const std::string H = Home.path().toStdString();
    TEnvironment Env;
    Env.Set("XDG_RUNTIME_DIR", std::nullopt);
    Env.Set("XDG_STATE_HOME", H + "/new/deeper/state");
    ASSERT_EQ(TInstanceMapping::Folder(), H + "/new/deeper/state/quillory");
    TInstanceMapping Mapping(Name);
    EXPECT_TRUE(Mapping.TakeSlot(1));
    for (const char* Level : {"/new", "/new/deeper", "/new/deeper/state"}) {
        SCOPED_TRACE(Level);
        struct stat St
        {
        };
        ASSERT_EQ(::stat((H + Level).c_str(), &St), 0);
        EXPECT_EQ(St.st_mode & 0777, 0700u);
    }
}

TEST_F(InstanceMapping, AStateFolderThatOthersCanWriteToIsAnError)
{
    QTemporaryDir Home;
    const std::string State = Home.path().toStdString() + "/state";
    TEnvironment Env;
    Env.Set("XDG_RUNTIME_DIR", std::nullopt);
    Env.Set("XDG_STATE_HOME", State);
    struct TCase
    {
        const char* Name;
        mode_t Mode;
        bool Taken;
    };
    const TCase Cases[] = {
        {"others may write", 0777, false},
        {"others may write, sticky", 01777, false},
        {"the user's group may write", 0770, true},
        {"others may enter", 0755, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        ::mkdir(State.c_str(), 0700);
        ::chmod(State.c_str(), C.Mode);
        if (C.Taken)
            EXPECT_NO_THROW(TInstanceMapping{Name});
        else
            EXPECT_THROW(TInstanceMapping{Name}, EOSError);
    }
}

// A level on the way to the state folder, met or made: another user's, or
// one that other users can write to and is not sticky, would let that user
// rename what the panel made there and put their own in its place. Each
// case makes its levels under a home of its own and names the state folder
// (or the runtime folder) through them; a refused one gives the reason of
// the first level that fails and makes nothing past it.
struct TInstanceLevelCase
{
    const char* Name;
    // Only the superuser can make a folder or link of another user's.
    bool NeedsRoot;
    // Makes the levels under the home H; answers the folder to name.
    std::function<std::string(const std::string& H)> Make;
    // None: the record is made below the folder named. Else the level that
    // fails, under H, and what its reason says.
    std::string Failing = {};
    const char* Reason = nullptr;
    // Named as XDG_RUNTIME_DIR rather than XDG_STATE_HOME.
    bool Runtime = false;
    // The folder named is there before the walk (a link).
    bool NamedIsThere = false;
};

// A case prints as its name.
void PrintTo(const TInstanceLevelCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

constexpr uid_t InstanceLevelOtherUser = 65534;

// A folder of exactly Mode under H, and, as the superuser, of another user.
std::string MakeInstanceLevel(const std::string& Path, mode_t Mode, bool Foreign = false)
{
    EXPECT_EQ(::mkdir(Path.c_str(), 0700), 0) << Path;
    EXPECT_EQ(::chmod(Path.c_str(), Mode), 0) << Path;
    if (Foreign) {
        EXPECT_EQ(::chown(Path.c_str(), InstanceLevelOtherUser, InstanceLevelOtherUser), 0);
    }
    return Path;
}

std::string MakeInstanceLink(const std::string& Target, const std::string& Link,
                             bool Foreign = false)
{
    EXPECT_EQ(::symlink(Target.c_str(), Link.c_str()), 0) << Link;
    if (Foreign) {
        EXPECT_EQ(::lchown(Link.c_str(), InstanceLevelOtherUser, InstanceLevelOtherUser), 0);
    }
    return Link;
}

// A name in /tmp that no other case or run takes: the home's own.
std::string InstanceLevelInTmp(const std::string& H)
{
    return H.substr(H.find_last_of('/') + 1) + "-state";
}

const TInstanceLevelCase InstanceLevelCases[] = {
    {"MissingLevelsUnderTheHome", false, [](const std::string& H) { return H + "/a/b/state"; }},
    {"ALinkInTheMiddleToTmp", false,
     [](const std::string& H) {
         return MakeInstanceLink("/tmp", H + "/tmp") + "/" + InstanceLevelInTmp(H) + "/state";
     }},
    {"ALinkOfTheUsersOwnToAFolderOfTheUsersOwn", false,
     [](const std::string& H) {
         MakeInstanceLevel(H + "/real", 0755);
         return MakeInstanceLink("real", H + "/link") + "/state";
     }},
    {"AStateFolderThatIsALinkToAFolderOfTheUsersOwn", false,
     [](const std::string& H) {
         MakeInstanceLevel(H + "/real", 0700);
         return MakeInstanceLink(H + "/real", H + "/state");
     }},
    {"AStickyLevelOfTheUsersOwnWritableByAll", false,
     [](const std::string& H) { return MakeInstanceLevel(H + "/shared", 01777) + "/state"; }},
    {"ALevelOfTheUsersOwnWritableByAll", false,
     [](const std::string& H) { return MakeInstanceLevel(H + "/open", 0777) + "/state"; }, "/open",
     "can be written to by other users"},
    {"ALinkToALevelWritableByAll", false,
     [](const std::string& H) {
         MakeInstanceLevel(H + "/open", 0777);
         return MakeInstanceLink(H + "/open", H + "/link") + "/deeper/state";
     },
     "/open", "can be written to by other users"},
    {"ARuntimeFolderBelowALevelWritableByAll", false,
     [](const std::string& H) {
         MakeInstanceLevel(H + "/open", 0777);
         return MakeInstanceLevel(H + "/open/run", 0700);
     },
     "/open", "can be written to by other users", true},
    {"ALinkToAnotherUsersFolderMadeByRoot", true,
     [](const std::string& H) {
         MakeInstanceLevel(H + "/other", 0755, true);
         return MakeInstanceLink(H + "/other", H + "/link") + "/state";
     },
     "/other", "belongs to another user"},
    {"AStateFolderThatIsALinkToAnotherUsersFolder", true,
     [](const std::string& H) {
         MakeInstanceLevel(H + "/other", 0700, true);
         return MakeInstanceLink(H + "/other", H + "/state");
     },
     "/other", "belongs to another user", false, true},
    {"AnotherUsersLinkInAStickyFolder", true,
     [](const std::string& H) {
         MakeInstanceLevel(H + "/shared", 01777);
         MakeInstanceLevel(H + "/real", 0755);
         return MakeInstanceLink(H + "/real", H + "/shared/link", true) + "/state";
     },
     "/shared/link", "belongs to another user"},
    {"AnotherUsersLevelWritableByAll", true,
     [](const std::string& H) { return MakeInstanceLevel(H + "/other", 0777, true) + "/state"; },
     "/other", "belongs to another user"},
    {"AnotherUsersLevelBelowTheUsersOwn", true,
     [](const std::string& H) {
         MakeInstanceLevel(H + "/other", 0755, true);
         // Made as the superuser where another user could not: it is the
         // level above that decides.
         return MakeInstanceLevel(H + "/other/mine", 0700) + "/state";
     },
     "/other", "belongs to another user"},
};

class InstanceMappingLevels : public InstanceMapping,
                              public ::testing::WithParamInterface<TInstanceLevelCase>
{
};

TEST_P(InstanceMappingLevels, OnTheWayToTheRecordNoLevelIsAnotherUsersOrOpenToOthers)
{
    const TInstanceLevelCase& C = GetParam();
    if (C.NeedsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can make a folder or link of another user's";
    QTemporaryDir Home;
    const std::string H = Home.path().toStdString();
    const std::string Named = C.Make(H);
    ASSERT_FALSE(HasFailure());
    TEnvironment Env;
    Env.Set("HOME", H);
    Env.Set("XDG_RUNTIME_DIR", C.Runtime ? std::optional(Named) : std::nullopt);
    Env.Set("XDG_STATE_HOME", C.Runtime ? std::nullopt : std::optional(Named));
    const std::string InTmp = "/tmp/" + InstanceLevelInTmp(H);
    if (C.Reason == nullptr) {
        EXPECT_EQ(TInstanceMapping::Folder(), Named + "/quillory");
        {
            TInstanceMapping Mapping(Name);
            EXPECT_TRUE(Mapping.TakeSlot(1));
        }
        // What was made on the way is the user's alone.
        struct stat St
        {
        };
        for (const std::string& Made : {Named, Named + "/quillory"}) {
            SCOPED_TRACE(Made);
            ASSERT_EQ(::stat(Made.c_str(), &St), 0);
            EXPECT_EQ(St.st_uid, ::getuid());
            EXPECT_EQ(St.st_mode & 0777, 0700u);
        }
        ASSERT_EQ(::stat((Named + "/quillory/" + TInstanceMapping::FileNameFor(Name)).c_str(), &St),
                  0);
        EXPECT_EQ(St.st_mode & 0777, 0600u);
    } else {
        const std::string Failing = H + C.Failing;
        try {
            TInstanceMapping Mapping(Name);
            ADD_FAILURE() << "the record was made below " << Named;
        } catch (const EOSError& E) {
            const std::string What = E.what();
            EXPECT_NE(What.find(Failing + " " + C.Reason), std::string::npos) << What;
            EXPECT_EQ(E.ErrorCode(), EPERM);
        }
        // Nothing past the failing level was made.
        struct stat St
        {
        };
        EXPECT_NE(::lstat((Named + "/quillory").c_str(), &St), 0);
        if (!C.Runtime && !C.NamedIsThere) {
            EXPECT_NE(::lstat(Named.c_str(), &St), 0) << Named;
        }
    }
    std::filesystem::remove_all(InTmp);
}

INSTANTIATE_TEST_SUITE_P(Cases, InstanceMappingLevels, ::testing::ValuesIn(InstanceLevelCases),
                         [](const ::testing::TestParamInfo<TInstanceLevelCase>& Info) {
                             return std::string(Info.param.Name);
                         });

TEST_F(InstanceMapping, ARuntimeFolderThatCannotBeUsedIsAnErrorWithTheSystemsCode)
{
    ::setenv("XDG_RUNTIME_DIR", (Runtime.Path() + "/missing").c_str(), 1);
    try {
        TInstanceMapping Mapping(Name);
        FAIL() << "a mapping in a missing folder";
    } catch (const EOSError& E) {
        EXPECT_EQ(E.ErrorCode(), ENOENT);
        EXPECT_NE(std::string(E.what()).find("No such file"), std::string::npos) << E.what();
    }
}

} // namespace
