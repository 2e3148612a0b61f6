#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Byte streams as the link reads and writes them: a position, reads that may
// come up short, writes that grow the stream.
class TStream
{
public:
    virtual ~TStream() = default;
    // Reads up to Count bytes at the position; returns how many were read.
    virtual int64_t Read(void* Buffer, int64_t Count) = 0;
    virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
    virtual int64_t Size() const = 0;
    virtual int64_t Position() const = 0;
    virtual void SetPosition(int64_t Pos) = 0;
};

class TMemoryStream : public TStream
{
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string Bytes) : FData(std::move(Bytes)) {}

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Size() const override { return static_cast<int64_t>(FData.size()); }
    int64_t Position() const override { return FPosition; }
    void SetPosition(int64_t Pos) override;

    void Clear();
    const std::string& Bytes() const { return FData; }

private:
    std::string FData;
    int64_t FPosition = 0;
};

// An ordered list of texts; SetText splits at CR LF, CR or LF, and a final
// line break does not add an empty line.
class TStringList
{
public:
    void Add(std::string S) { FItems.push_back(std::move(S)); }
    void Clear() { FItems.clear(); }
    int Count() const { return static_cast<int>(FItems.size()); }
    const std::string& operator[](int Index) const { return FItems.at(static_cast<size_t>(Index)); }
    const std::vector<std::string>& Items() const { return FItems; }

    void SetText(const std::string& Text);
    void LoadFromStream(TStream& Stream);

private:
    std::vector<std::string> FItems;
};

// An ordered list that owns its objects: freeing the list or clearing it
// frees them, last first. Items gives none for a position out of range, so
// that a caller's "is it there" and "get it" are one test.
template <class T> class TObjectList
{
public:
    TObjectList() = default;
    virtual ~TObjectList() { Clear(); }
    TObjectList(const TObjectList&) = delete;
    TObjectList& operator=(const TObjectList&) = delete;

    // Takes ownership; returns the new entry's position.
    int Add(std::unique_ptr<T> Item)
    {
        FItems.push_back(std::move(Item));
        return Count() - 1;
    }
    int Count() const { return static_cast<int>(FItems.size()); }
    T* Items(int Index) const
    {
        if (Index < 0 || Index >= Count())
            return nullptr;
        return FItems[static_cast<size_t>(Index)].get();
    }
    void Clear()
    {
        while (!FItems.empty())
            FItems.pop_back();
    }

private:
    std::vector<std::unique_ptr<T>> FItems;
};
