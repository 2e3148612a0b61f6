/*
 * Tests TStringList's splitting of text into lines and TMemoryStream's short reads, clamped seeks
 * and overwriting, growing writes.
 */
#include "platform/core/Classes.h"

#include <gtest/gtest.h>

TEST(StringListTest, SplitsAtEveryKindOfLineEnd)
{
    // A lone CR, a lone LF and CR LF each end one line, and a final break adds no empty line, so
    // "a\n\r\nb\r\rc" gives a, empty, b, empty, c.
    struct Case
    {
        const char* Name;
        std::string Text;
        std::vector<std::string> Lines;
    } Cases[] = {
        {"empty", "", {}},
        {"crlf", "a\r\nb\r\n", {"a", "b"}},
        {"cr", "a\rb", {"a", "b"}},
        {"lf", "a\nb\n", {"a", "b"}},
        {"mixed with blank", "a\n\r\nb\r\rc", {"a", "", "b", "", "c"}},
        {"no final break", "x", {"x"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TStringList L;
        L.SetText(C.Text);
        EXPECT_EQ(L.Items(), C.Lines);
    }
}

TEST(MemoryStreamTest, ShortReadsAndGrowingWrites)
{
    TMemoryStream S;
    EXPECT_EQ(S.Write("abcd", 4), 4);
    S.SetPosition(2);
    char Buf[8] = {};
    // Read answers the bytes actually read: only 2 of the 8 asked for remain from position 2.
    EXPECT_EQ(S.Read(Buf, 8), 2);
    EXPECT_EQ(std::string(Buf, 2), "cd");
    EXPECT_EQ(S.Read(Buf, 8), 0);
    S.SetPosition(100);
    // A position past the end is clamped to the size, 4.
    EXPECT_EQ(S.Position(), 4);
    S.SetPosition(1);
    S.Write("XYZW", 4);
    // Writing four bytes at position 1 overwrites "bcd" and grows the stream by one byte.
    EXPECT_EQ(S.Bytes(), "aXYZW");
}
