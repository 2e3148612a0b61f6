// The region tool: a shape description becomes the region block and the
// background cut to it; a description it cannot read fails the build with
// the line named.

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct TRun
{
    int ExitCode = -1;
    std::string Errors;
    QByteArray Block;
    QImage Background;
};

// Writes Shape to a file named "shape" in a fresh temporary folder and runs the tool on it, with
// Art saved beside it when given; the folder goes when this returns, so the block and the picture
// are read in first. On a run that does not finish within 30 seconds, ExitCode stays -1 and Block
// and Background stay empty.
TRun RunTool(const std::string& Shape, const QImage& Art = QImage())
{
    QTemporaryDir Dir;
    const QString ShapeFile = Dir.filePath("shape");
    QFile F(ShapeFile);
    EXPECT_TRUE(F.open(QIODevice::WriteOnly));
    F.write(Shape.data(), static_cast<qint64>(Shape.size()));
    F.close();
    // The tool takes two or four arguments; the art and background pair is added only when there
    // is art.
    QStringList Args = {ShapeFile, Dir.filePath("region.bin")};
    if (!Art.isNull()) {
        Art.save(Dir.filePath("art.png"));
        Args << Dir.filePath("art.png") << Dir.filePath("background.bmp");
    }
    QProcess P;
    P.start(QUILLORY_BINARY_DIR "/tools/skinregion", Args);
    TRun R;
    if (!P.waitForFinished(30000))
        return R;
    R.ExitCode = P.exitCode();
    R.Errors = P.readAllStandardError().toStdString();
    QFile B(Dir.filePath("region.bin"));
    if (B.open(QIODevice::ReadOnly))
        R.Block = B.readAll();
    // A background that was never written leaves this a null picture.
    R.Background = QImage(Dir.filePath("background.bmp"));
    return R;
}

// Reads the block as little-endian 32-bit words, so that the bytes 20 00 00 00 give 32; bytes that
// do not fill a last word are dropped.
std::vector<int32_t> Words(const QByteArray& B)
{
    std::vector<int32_t> W;
    for (qsizetype I = 0; I + 4 <= B.size(); I += 4) {
        uint32_t V = 0;
        for (int K = 3; K >= 0; --K)
            V = (V << 8) | static_cast<uint8_t>(B[I + K]);
        W.push_back(static_cast<int32_t>(V));
    }
    return W;
}

TEST(SkinRegion, RowsWithTheSameSpansMakeOneBandAndSplitRowsTwoRectangles)
{
    // Row 0 and rows 6 and 7 are empty and give no rectangle; rows 2 to 4 share one span and make
    // one band; row 5 is given as two spans.
    const TRun R = RunTool("size 10 8\n"
                           "rect 2 1 8 2\n"
                           "rect 1 2 9 5\n"
                           "row 5 1 4 5 9\n");
    ASSERT_EQ(R.ExitCode, 0) << R.Errors;
    // N is 32 + 4 * 16 = 96: the header and four rectangles of 16 bytes. The bounding box is 1, 1,
    // 9, 6.
    const std::vector<int32_t> Expected = {
        32 + 4 * 16, 32, 1, 4, 4 * 16, 1, 1, 9, 6, // N, header, bounding box
        2,           1,  8, 2, 1,      2, 9, 5, 1, 5, 4, 6, 5, 5, 9, 6,
    };
    EXPECT_EQ(Words(R.Block), Expected);
}

TEST(SkinRegion, MergedRowsTakeTheirWidestSpansAndGivenRowsStayApart)
{
    // Rows 0-2 drift by one pixel and join with a tolerance of one; row 3
    // is given and stays a band of its own although it is as close.
    const TRun R = RunTool("size 10 4\n"
                           "rect 2 0 8 1\n"
                           "rect 1 1 8 2\n"
                           "rect 2 2 9 3\n"
                           "merge 1\n"
                           "row 3 0 9\n");
    ASSERT_EQ(R.ExitCode, 0) << R.Errors;
    // Rows 0 to 2 become one band with the widest spans, 1 to 9, and the given row 3 adds a second
    // rectangle.
    const std::vector<int32_t> Expected = {
        32 + 2 * 16, 32, 1, 2, 2 * 16, 0, 0, 9, 4, 1, 0, 9, 3, 0, 3, 9, 4,
    };
    EXPECT_EQ(Words(R.Block), Expected);
}

TEST(SkinRegion, ThePictureIsKeyGreyOutsideTheShapeAndNeverInside)
{
    QImage Art(6, 4, QImage::Format_RGB32);
    // Inside pixels of the key colour must be moved off it, so inside and outside can be told
    // apart.
    Art.fill(QColor(0xB8, 0xB8, 0xB8)); // art that happens to be the key colour
    const TRun R = RunTool("size 6 4\nrect 1 1 5 3\n", Art);
    ASSERT_EQ(R.ExitCode, 0) << R.Errors;
    ASSERT_EQ(R.Background.size(), QSize(6, 4));
    for (int Y = 0; Y < 4; ++Y)
        for (int X = 0; X < 6; ++X) {
            const bool Inside = X >= 1 && X < 5 && Y >= 1 && Y < 3;
            EXPECT_EQ(R.Background.pixel(X, Y) == qRgb(0xB8, 0xB8, 0xB8), !Inside)
                << X << ", " << Y;
        }
}

TEST(SkinRegion, ADescriptionItCannotReadNamesItsLine)
{
    struct TCase
    {
        const char* Shape;
        const char* Says;
    };
    // The second case's fragment holds the shape file's name, "shape", and the line number 2.
    const TCase Cases[] = {
        {"rect 0 0 1 1\n", "the size comes first"},
        {"size 4 4\nrect 0 0 5 1\n", "shape:2: rect takes"},
        {"size 4 4\nrow 1 3 2\n", "without touching"},
        {"size 4 4\nrow 9 0 1\n", "row takes rows"},
        {"size 4 4\npath M 0 0 L 4\n", "lacks its numbers"},
        {"size 4 4\npath M 0 0 A 1 1\n", "unknown path command A"},
        {"size 4 4\nmerge -1\n", "merge takes"},
        {"size 4 4\ncircle 1 1 1\n", "unknown statement circle"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Shape);
        const TRun R = RunTool(C.Shape);
        EXPECT_EQ(R.ExitCode, 1);
        EXPECT_NE(R.Errors.find(C.Says), std::string::npos) << R.Errors;
    }
}

TEST(SkinRegion, ASizeMismatchedArtIsRefused)
{
    QImage Art(5, 4, QImage::Format_RGB32);
    Art.fill(Qt::white);
    // The art is 5 pixels wide, but the shape says 6.
    const TRun R = RunTool("size 6 4\nrect 1 1 5 3\n", Art);
    EXPECT_EQ(R.ExitCode, 1);
    EXPECT_NE(R.Errors.find("not of the shape's size"), std::string::npos) << R.Errors;
}

} // namespace
