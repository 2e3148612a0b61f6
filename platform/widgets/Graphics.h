#pragma once

#include "platform/core/SysUtils.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QIcon;
class QImage;

// Colours are kept as 0x00BBGGRR: red in the low byte.
using TColor = uint32_t;

constexpr TColor RGB(uint8_t R, uint8_t G, uint8_t B)
{
    return static_cast<TColor>(R) | (static_cast<TColor>(G) << 8) | (static_cast<TColor>(B) << 16);
}
constexpr uint8_t GetRValue(TColor C)
{
    return static_cast<uint8_t>(C & 0xFF);
}
constexpr uint8_t GetGValue(TColor C)
{
    return static_cast<uint8_t>((C >> 8) & 0xFF);
}
constexpr uint8_t GetBValue(TColor C)
{
    return static_cast<uint8_t>((C >> 16) & 0xFF);
}

inline constexpr TColor clBlack = RGB(0, 0, 0);
inline constexpr TColor clWhite = RGB(255, 255, 255);
inline constexpr TColor clGray = RGB(128, 128, 128);
inline constexpr TColor clMedGray = RGB(160, 160, 164);
inline constexpr TColor clYellow = RGB(255, 255, 0);
inline constexpr TColor clLime = RGB(0, 255, 0);
inline constexpr TColor clRed = RGB(255, 0, 0);
inline constexpr TColor clBlue = RGB(0, 0, 255);
// The system colours a form starts with, fixed to the usual desktop scheme.
inline constexpr TColor clBtnFace = RGB(240, 240, 240);
inline constexpr TColor clWindowText = clBlack;
// What Pixels answers for a point outside the picture.
inline constexpr TColor clInvalid = 0xFFFFFFFFu;

struct TPoint
{
    int X = 0;
    int Y = 0;
    bool operator==(const TPoint&) const = default;
};

// Right and bottom are exclusive.
struct TRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool Contains(int X, int Y) const { return X >= Left && X < Right && Y >= Top && Y < Bottom; }
    bool operator==(const TRect&) const = default;
};

inline TRect Rect(int Left, int Top, int Right, int Bottom)
{
    return {Left, Top, Right, Bottom};
}
inline TRect Bounds(int Left, int Top, int Width, int Height)
{
    return {Left, Top, Left + Width, Top + Height};
}

enum TFontStyle : uint8_t
{
    fsBold = 1,
    fsItalic = 2,
    fsUnderline = 4,
    fsStrikeOut = 8
};
using TFontStyles = uint8_t;

// How a font's glyphs meet the background: smoothed, or every pixel either
// the font's colour or left as it was, as the small fonts of icons are drawn.
enum TFontQuality : uint8_t
{
    fqDefault,
    fqNonAntialiased
};

// A font is kept by its height in pixels, as the screen sees it; its size in
// points follows from the font's own pixels per inch. A negative height, the
// usual way to give it (from a size), is the em, the characters' height: a
// font of S points at 96 pixels per inch has an em of round(S * 96 / 72)
// pixels. A positive height is that of the whole text cell, ascent and
// descent together.
class TFont
{
public:
    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    int Height() const { return FHeight; }
    void SetHeight(int Value) { FHeight = Value; }
    // Points: -Height * 72 / PixelsPerInch, rounded half away from zero.
    int Size() const;
    void SetSize(int Points);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles Value) { FStyle = Value; }
    TColor Color() const { return FColor; }
    void SetColor(TColor Value) { FColor = Value; }
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int Value) { FPixelsPerInch = Value; }
    TFontQuality Quality() const { return FQuality; }
    void SetQuality(TFontQuality Value) { FQuality = Value; }

    bool operator==(const TFont&) const = default;

private:
    std::string FName = "MS Sans Serif";
    int FHeight = -11;
    TFontStyles FStyle = 0;
    TColor FColor = clWindowText;
    int FPixelsPerInch = 96;
    TFontQuality FQuality = fqDefault;
};

enum TPenStyle : uint8_t
{
    psSolid,
    psClear
};

struct TPen
{
    TColor Color = clBlack;
    int Width = 1;
    TPenStyle Style = psSolid;
};

enum TBrushStyle : uint8_t
{
    bsSolid,
    bsClear
};

struct TBrush
{
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
};

class TPicture;

// How CopyRect combines what it copies with what is there.
enum TCopyMode : uint8_t
{
    cmSrcCopy,
    // Exclusive or of the two colours.
    cmSrcInvert
};

// Drawing on an image with the classic pixel rules:
// - a line from P to Q covers P up to Q but not Q itself, never antialiased;
//   a pen wider than one pixel draws with round ends, P and Q included;
// - a text written at (X, Y) has the top-left corner of its cell there; the
//   cell is TextHeight high (the face's ascent and descent together at the
//   font's em) and TextWidth wide, and the glyphs stand on the baseline at
//   the ascent (for Arial, served by Liberation Sans, a 20-pixel em has a
//   22-pixel cell with its baseline at row 18); the faces a Linux desktop
//   lacks (Arial, Tahoma) are served by free ones, decided in one place of
//   the canvas's font resolution;
// - an ellipse fills its bounding box without its right column and bottom
//   row, outlined with the pen and filled with the brush;
// - a clear brush fills nothing: texts have no background box.
// Texts are UTF-8. The canvas only refers to its image; the owner of the
// image keeps it alive for as long as the canvas.
class TCanvas
{
public:
    explicit TCanvas(QImage& Target);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TFont Font;
    TPen Pen;
    TBrush Brush;

    TPoint PenPos() const { return FPenPos; }
    void MoveTo(int X, int Y);
    void LineTo(int X, int Y);

    void TextOut(int X, int Y, const std::string& Text);
    int TextWidth(const std::string& Text) const;
    int TextHeight(const std::string& Text) const;

    void Ellipse(int X1, int Y1, int X2, int Y2);
    void Rectangle(int X1, int Y1, int X2, int Y2);
    // Fills with the brush colour, whatever the brush style.
    void FillRect(const TRect& R);

    TColor Pixels(int X, int Y) const;
    void SetPixel(int X, int Y, TColor Color);

    // The picture at its top-left corner (X, Y), blended by its alpha channel;
    // a picture without one is copied. An empty picture draws nothing.
    void Draw(int X, int Y, const TPicture& Picture);
    // The picture's colour values, its alpha channel ignored.
    void CopyFrom(int X, int Y, const TPicture& Picture);
    // The picture's colour values except the pixels of colour Key, which
    // leave the canvas as it was (alpha ignored).
    void DrawTransparent(int X, int Y, const TPicture& Picture, TColor Key);
    // Copies SourceRect of the picture to Dest (no scaling: the smaller of
    // the two sizes is copied), writing every pixel of colour Color in the
    // brush colour instead (alpha ignored).
    void BrushCopy(const TRect& Dest, const TPicture& Source, const TRect& SourceRect,
                   TColor Color);
    // Copies SourceRect of another canvas's image to Dest (no scaling),
    // combined by CopyMode.
    void CopyRect(const TRect& Dest, const TCanvas& Source, const TRect& SourceRect);
    TCopyMode CopyMode = cmSrcCopy;

    // Used by the window while it paints a control: coordinates are the
    // control's own, drawing is clipped to Clip (in image coordinates).
    void SetOrigin(int X, int Y);
    TPoint Origin() const { return FOrigin; }
    void SetClipRect(const TRect& Clip);

    // Told, in image coordinates, of every area a drawing call may have
    // changed.
    std::function<void(const TRect&)> OnChange;

private:
    enum class TShape
    {
        Ellipse,
        Rectangle
    };
    // Outlines with the pen and fills with the brush the shape whose bounding
    // box runs from (X1, Y1) to (X2, Y2), the right column and bottom row out.
    void DrawShape(TShape Shape, int X1, int Y1, int X2, int Y2);

    QImage& FTarget;
    TPoint FPenPos;
    TPoint FOrigin;
    bool FClipped = false;
    TRect FClip;
};

enum TPixelFormat : uint8_t
{
    pf24bit,
    pf32bit
};

// Raised when picture data cannot be read.
class EInvalidGraphic : public Exception
{
public:
    using Exception::Exception;
};

// A picture: a 24-bit bitmap, a 32-bit bitmap (its fourth byte is not
// treated as alpha) or a PNG picture with an alpha channel. Writing one
// picture into another copies it (Assign); the source stays its caller's.
class TPicture
{
public:
    TPicture();
    virtual ~TPicture();
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    int Width() const;
    int Height() const;
    bool Empty() const;
    // True for a picture with an alpha channel, which Draw blends.
    bool HasAlpha() const;
    TPixelFormat PixelFormat() const;

    void Assign(const TPicture& Source);
    void Clear();
    // A new bitmap of this size, filled with Fill.
    void SetSize(int Width, int Height, TColor Fill = clWhite, TPixelFormat Format = pf24bit);
    // Changes the size keeping every remaining pixel at its place from the
    // top-left corner; the area that grows is filled with Fill.
    void Resize(int Width, int Height, TColor Fill);
    void FillRect(const TRect& R, TColor Color);

    // PNG (with or without alpha) or BMP; raise EInvalidGraphic when the
    // data is no picture.
    void LoadFromFile(const std::string& FileName);
    void LoadFromData(const std::string& Bytes);

    // The 24-bit colour at (X, Y); clInvalid outside the picture.
    TColor Pixels(int X, int Y) const;
    void SetPixel(int X, int Y, TColor Color);
    // 255 for pictures without an alpha channel; 0 outside the picture.
    uint8_t Alpha(int X, int Y) const;

    // A canvas drawing on this picture; it stays valid as long as the picture.
    TCanvas& Canvas();

    // One bit per pixel: every pixel of the colour white stays white, every
    // other one becomes black.
    bool Monochrome() const;
    void SetMonochrome(bool Value);

    // A number that changes whenever the pixels change; two pictures with
    // the same number hold the same pixels. 0 for an empty picture.
    int64_t ContentKey() const;

    // A picture loaded from the program's resources and unchanged since may
    // let go of its decoded pixels: it keeps its size, whether it has alpha
    // and its content key, and decodes them again when anything wants them
    // (drawing, reading, changing). Any other picture keeps its pixels.
    void ReleasePixels();
    // ReleasePixels unless the picture was drawn or its image taken since the
    // last call.
    void ReleaseIfUnused();
    // False while the pixels are let go.
    bool Decoded() const;

    const QImage& Image() const;
    // Takes the image as it is; an image with an alpha channel makes a
    // picture with alpha.
    void SetImage(const QImage& Image);

protected:
    // A picture read from a file or a resource: as SetImage, and kept in as
    // little memory as its pixels allow. Source names the resource it can
    // be decoded from again; empty for none.
    void SetLoadedImage(const QImage& Image, const std::string& Source = {});

private:
    friend class TCanvas;
    // The picture as Draw blends it: the box of its pixels that are not fully
    // transparent (empty when all are), premultiplied; for pictures with
    // alpha.
    const QImage& BlendForm(TRect& Box) const;

    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

// A bitmap: a picture that starts out as an empty 24-bit bitmap.
class TBitmap : public TPicture
{
public:
    TBitmap() = default;
    TBitmap(int Width, int Height, TColor Fill = clWhite) { SetSize(Width, Height, Fill); }
};

// A PNG picture, loadable from the program's resources.
class TPNGObject : public TPicture
{
public:
    // Loads the resource ":/<Name>" of the program's compiled-in resources
    // (so a skin file is listed in its .qrc with the resource name as its
    // alias, for example <file alias="BLIND">blind.png</file>). Raises
    // Exception("The png image could not be loaded from the resource ID.")
    // when there is no such resource or it is no picture.
    void LoadFromResourceName(const std::string& Name);
};

// Icons are held by the system and named by handles, as the shell takes
// them: a handle stays valid until DestroyIcon, and whoever is given an
// icon's handle copies what it needs at once. 0 is no icon.
using HICON = uintptr_t;

// The parts of a new icon: the colour bitmap and a mask of the same size,
// white where the icon is transparent and black where it is opaque. The
// icon copies both.
struct ICONINFO
{
    bool fIcon = true;
    uint32_t xHotspot = 0;
    uint32_t yHotspot = 0;
    const TPicture* hbmMask = nullptr;
    const TPicture* hbmColor = nullptr;
};

// A new icon; 0 when a bitmap is missing or the two differ in size. Where
// the mask is white the icon is fully transparent, elsewhere it has the
// colour bitmap's colour, fully opaque.
HICON CreateIconIndirect(const ICONINFO& Info);
// False for a handle that names no icon (the application's icon is never
// destroyed).
bool DestroyIcon(HICON Icon);
// The icon a handle names; a null icon for one that names none.
QIcon IconOf(HICON Icon);

// The application's own icon, the one its windows carry: what the program
// set for its windows, or a plain stand-in while it set none.
HICON ApplicationIcon();

// An icon object that owns its handle and destroys it with itself.
class TIcon
{
public:
    TIcon() = default;
    ~TIcon();
    TIcon(const TIcon&) = delete;
    TIcon& operator=(const TIcon&) = delete;

    HICON Handle() const { return FHandle; }
    // Takes the icon; the one held before is destroyed.
    void SetHandle(HICON Value);
    bool Empty() const { return FHandle == 0; }

private:
    HICON FHandle = 0;
};
