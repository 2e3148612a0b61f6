/*
 * A memory stream over a byte vector whose position is kept within 0..Size, and a string list that
 * splits text into lines; LoadFromStream reads from the current position to the end and splits
 * that.
 */
#include "platform/core/Classes.h"

#include <algorithm>
#include <cstring>

int64_t TMemoryStream::Read(void* Buffer, int64_t Count)
{
    if (Count <= 0 || FPosition >= Size())
        return 0;
    // Copies only what is left: at position 7 of 10 bytes, a Count of 5 gives 3.
    const int64_t N = std::min(Count, Size() - FPosition);
    std::memcpy(Buffer, FData.data() + FPosition, static_cast<size_t>(N));
    FPosition += N;
    return N;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count)
{
    if (Count <= 0)
        return 0;
    // Writing past the end grows the buffer to hold the last byte written.
    const auto End = static_cast<size_t>(FPosition + Count);
    if (End > FData.size())
        FData.resize(End);
    std::memcpy(FData.data() + FPosition, Buffer, static_cast<size_t>(Count));
    FPosition += Count;
    return Count;
}

void TMemoryStream::SetPosition(int64_t Pos)
{
    FPosition = std::clamp<int64_t>(Pos, 0, Size());
}

void TMemoryStream::Clear()
{
    FData.clear();
    FPosition = 0;
}

void TStringList::SetText(const std::string& Text)
{
    FItems.clear();
    size_t Start = 0;
    size_t I = 0;
    while (I < Text.size()) {
        const char C = Text[I];
        // CR, LF and CRLF each end one line, so "a\r\nb" gives two lines and "a\n\nb" keeps an
        // empty one between them.
        if (C == '\r' || C == '\n') {
            FItems.push_back(Text.substr(Start, I - Start));
            if (C == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n')
                ++I;
            Start = I + 1;
        }
        ++I;
    }
    // Text after the last break is its own line; a break at the very end adds no empty line.
    if (Start < Text.size())
        FItems.push_back(Text.substr(Start));
}

void TStringList::LoadFromStream(TStream& Stream)
{
    std::string Text(static_cast<size_t>(Stream.Size() - Stream.Position()), '\0');
    const int64_t N = Stream.Read(Text.data(), static_cast<int64_t>(Text.size()));
    Text.resize(static_cast<size_t>(N));
    SetText(Text);
}
