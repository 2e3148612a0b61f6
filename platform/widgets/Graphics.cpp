#include "platform/widgets/Graphics.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRegion>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <unordered_map>

namespace {

QColor ToQColor(TColor C)
{
    return QColor(GetRValue(C), GetGValue(C), GetBValue(C));
}

QRgb ToRgb(TColor C)
{
    return qRgb(GetRValue(C), GetGValue(C), GetBValue(C));
}

TColor FromRgb(QRgb P)
{
    return RGB(qRed(P), qGreen(P), qBlue(P));
}

// Rounds half away from zero, as integer scaling of font heights does.
int MulDiv(int Number, int Numerator, int Denominator)
{
    if (Denominator == 0)
        return -1;
    const long long Product = static_cast<long long>(Number) * Numerator;
    const long long Half = std::llabs(static_cast<long long>(Denominator)) / 2;
    const long long Sign = ((Product < 0) != (Denominator < 0)) ? -1 : 1;
    return static_cast<int>(Sign * ((std::llabs(Product) + Half) / std::llabs(Denominator)));
}

// Pictures are kept in one of two forms: opaque colour values, or colour
// values with a separate (not premultiplied) alpha, so that Pixels answers the
// colour a file holds even where it is fully transparent.
QImage Normalised(const QImage& Image)
{
    if (Image.isNull())
        return QImage();
    return Image.hasAlphaChannel() ? Image.convertToFormat(QImage::Format_ARGB32)
                                   : Image.convertToFormat(QImage::Format_RGB32);
}

bool IsPaintable32(QImage::Format F)
{
    return F == QImage::Format_RGB32 || F == QImage::Format_ARGB32 ||
           F == QImage::Format_ARGB32_Premultiplied;
}

double DpiOf(const QImage& Image)
{
    const double Dpi = Image.isNull() ? 0.0 : Image.dotsPerMeterY() * 0.0254;
    return Dpi > 1.0 ? Dpi : 96.0;
}

TRect Intersect(const TRect& A, const TRect& B)
{
    return Rect(std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
                std::min(A.Bottom, B.Bottom));
}

// Writes N pixels of To from what Op makes of the source pixel and the one
// there. The pixels go in blocks of a fixed count, which the compiler turns
// into vector instructions at any optimisation level that vectorises at all;
// the display's layers are some hundred thousand pixels a refresh.
template <class TOp>
void ForEachPixel(QRgb* __restrict To, const QRgb* __restrict From, int N, TOp Op)
{
    constexpr int Block = 8;
    int I = 0;
    for (; I + Block <= N; I += Block)
        for (int K = 0; K < Block; ++K)
            To[I + K] = Op(From[I + K], To[I + K]);
    for (; I < N; ++I)
        To[I] = Op(From[I], To[I]);
}

void FillPixels(QRgb* To, int N, QRgb Colour)
{
    constexpr int Block = 8;
    int I = 0;
    for (; I + Block <= N; I += Block)
        for (int K = 0; K < Block; ++K)
            To[I + K] = Colour;
    for (; I < N; ++I)
        To[I] = Colour;
}

// A negative height is the font's em, its characters' height, in pixels (a
// size gives it so); a positive one is the height of the whole cell, ascent
// and descent together. The cell is what a text occupies and what TextHeight
// measures.
struct TCellFont
{
    QFont Font;
    int CellHeight = 0;
    int Baseline = 0;
};

// The faces that the windows and the display name are not part of a Linux
// desktop; each is served by a free face in its place. Arial by Liberation
// Sans, which has its metrics, so that texts laid out against the pictures
// keep their widths; Tahoma, the tray icon's small figures, by Liberation
// Sans Narrow, whose figures at the tray's em are as narrow as Tahoma's
// own, so that a temperature with its degree sign still fits a 16-pixel
// icon (the condensed DejaVu face is two pixels too wide there). Names are matched without regard
// to case, as the desktop the names come from does; any other name goes to the font system as it
// stands.
struct TFaceSubstitute
{
    const char* Name;
    const char* Family;
};
constexpr TFaceSubstitute FaceSubstitutes[] = {
    {"Arial", "Liberation Sans"},
    {"Tahoma", "Liberation Sans Narrow"},
};

QString ResolveFamily(const std::string& Name)
{
    const QString Asked = QString::fromStdString(Name);
    for (const TFaceSubstitute& S : FaceSubstitutes)
        if (Asked.compare(QLatin1String(S.Name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(S.Family);
    return Asked;
}

TCellFont MakeCellFont(const TFont& F, const QImage& Device)
{
    TCellFont Result;
    QFont Q(ResolveFamily(F.Name()));
    Q.setBold((F.Style() & fsBold) != 0);
    Q.setItalic((F.Style() & fsItalic) != 0);
    Q.setUnderline((F.Style() & fsUnderline) != 0);
    Q.setStrikeOut((F.Style() & fsStrikeOut) != 0);
    if (F.Quality() == fqNonAntialiased)
        Q.setStyleStrategy(QFont::NoAntialias);

    QFont Reference = Q;
    Reference.setPixelSize(1000);
    const QFontMetricsF RM(Reference);
    // Ascent and descent of an em of 1000 pixels.
    const double Line = RM.ascent() + RM.descent();
    const double Em =
        F.Height() < 0 || Line <= 0 ? std::abs(F.Height()) : F.Height() * 1000.0 / Line;
    Q.setPointSizeF(std::max(Em, 0.5) * 72.0 / DpiOf(Device));
    Result.Font = Q;
    Result.CellHeight = F.Height() < 0 && Line > 0
                            ? static_cast<int>(std::lround(Em * Line / 1000.0))
                            : std::abs(F.Height());
    Result.Baseline = Line > 0 ? static_cast<int>(std::lround(Em * RM.ascent() / 1000.0)) : 0;
    return Result;
}

// A font as the canvas resolved it for one resolution, with the widths of
// the texts written in it. The display writes the same few fonts and texts
// every second; resolving a font and shaping a text cost far more than
// drawing it.
class TLaidOutFont
{
public:
    TLaidOutFont(const TFont& F, const QImage& Device)
        : Cell(MakeCellFont(F, Device)), FMetrics(Cell.Font, &Device)
    {
    }

    int Width(const std::string& Text)
    {
        const auto It = FWidths.find(Text);
        if (It != FWidths.end())
            return It->second;
        // Numbers change all day: the table is started afresh rather than
        // let grow.
        if (FWidths.size() >= MaxTexts)
            FWidths.clear();
        const int W =
            static_cast<int>(std::lround(FMetrics.horizontalAdvance(QString::fromStdString(Text))));
        FWidths.emplace(Text, W);
        return W;
    }

    const TCellFont Cell;

private:
    static constexpr size_t MaxTexts = 256;
    QFontMetricsF FMetrics;
    std::unordered_map<std::string, int> FWidths;
};

// What a font is resolved from: everything of it but its colour, and the
// resolution of the image it is written on.
struct TFontKey
{
    std::string Name;
    int Height = 0;
    TFontStyles Style = 0;
    int PixelsPerInch = 0;
    int DotsPerMeter = 0;
    TFontQuality Quality = fqDefault;
    auto operator<=>(const TFontKey&) const = default;
};

TLaidOutFont& LaidOutFont(const TFont& F, const QImage& Target)
{
    // An empty picture has no resolution to measure at; any 32-bit image
    // stands in for it.
    static const QImage Probe(1, 1, QImage::Format_RGB32);
    const QImage& Device = Target.isNull() ? Probe : Target;
    static std::map<TFontKey, std::unique_ptr<TLaidOutFont>> Fonts;
    const TFontKey Key{F.Name(),   F.Height(), F.Style(), F.PixelsPerInch(), Device.dotsPerMeterY(),
                       F.Quality()};
    auto It = Fonts.find(Key);
    if (It == Fonts.end()) {
        // A program writes a handful of fonts; a caller that asks for ever
        // new ones does not make the table grow without end.
        if (Fonts.size() >= 64)
            Fonts.clear();
        It = Fonts.emplace(Key, std::make_unique<TLaidOutFont>(F, Device)).first;
    }
    return *It->second;
}

} // namespace

// ---- TFont ----

int TFont::Size() const
{
    return -MulDiv(FHeight, 72, FPixelsPerInch);
}

void TFont::SetSize(int Points)
{
    FHeight = -MulDiv(Points, FPixelsPerInch, 72);
}

// ---- TCanvas ----

TCanvas::TCanvas(QImage& Target) : FTarget(Target)
{
    if (!FTarget.isNull() && !IsPaintable32(FTarget.format()))
        FTarget = Normalised(FTarget);
}

TCanvas::~TCanvas() = default;

void TCanvas::SetOrigin(int X, int Y)
{
    FOrigin = {X, Y};
}

void TCanvas::SetClipRect(const TRect& Clip)
{
    FClipped = true;
    FClip = Clip;
}

namespace {

// The area a canvas may change, in image coordinates.
TRect Limits(const QImage& Target, bool Clipped, const TRect& Clip)
{
    TRect R = Rect(0, 0, Target.width(), Target.height());
    return Clipped ? Intersect(R, Clip) : R;
}

void PreparePainter(QPainter& P, const QImage& Target, bool Clipped, const TRect& Clip)
{
    const TRect L = Limits(Target, Clipped, Clip);
    P.setClipRect(QRect(L.Left, L.Top, std::max(0, L.Width()), std::max(0, L.Height())));
    P.setRenderHint(QPainter::Antialiasing, false);
}

} // namespace

void TCanvas::MoveTo(int X, int Y)
{
    FPenPos = {X, Y};
}

void TCanvas::LineTo(int X, int Y)
{
    const TPoint From = FPenPos;
    FPenPos = {X, Y};
    if (FTarget.isNull() || Pen.Style == psClear)
        return;
    const int X0 = From.X + FOrigin.X, Y0 = From.Y + FOrigin.Y;
    const int X1 = X + FOrigin.X, Y1 = Y + FOrigin.Y;
    const TRect L = Limits(FTarget, FClipped, FClip);
    const int Reach = std::max(1, Pen.Width);
    if (Pen.Width <= 1) {
        // Bresenham from the start up to, but not including, the end point,
        // so that a chain of LineTo calls draws every joint exactly once.
        const QRgb Colour = ToRgb(Pen.Color);
        // Straight into the pixels: the image is made writable once, not for
        // every pixel.
        auto* Bits = reinterpret_cast<QRgb*>(FTarget.bits());
        const qsizetype Stride = FTarget.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
        const int Dx = std::abs(X1 - X0), Dy = -std::abs(Y1 - Y0);
        const int Sx = X0 < X1 ? 1 : -1, Sy = Y0 < Y1 ? 1 : -1;
        int Err = Dx + Dy;
        int Px = X0, Py = Y0;
        while (Px != X1 || Py != Y1) {
            if (L.Contains(Px, Py))
                Bits[Py * Stride + Px] = Colour;
            const int E2 = 2 * Err;
            if (E2 >= Dy) {
                Err += Dy;
                Px += Sx;
            }
            if (E2 <= Dx) {
                Err += Dx;
                Py += Sy;
            }
        }
    } else {
        QPainter P(&FTarget);
        PreparePainter(P, FTarget, FClipped, FClip);
        P.setPen(QPen(ToQColor(Pen.Color), Pen.Width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        P.drawLine(X0, Y0, X1, Y1);
    }
    if (OnChange)
        OnChange(Intersect(L, Rect(std::min(X0, X1) - Reach, std::min(Y0, Y1) - Reach,
                                   std::max(X0, X1) + Reach + 1, std::max(Y0, Y1) + Reach + 1)));
}

int TCanvas::TextWidth(const std::string& Text) const
{
    return LaidOutFont(Font, FTarget).Width(Text);
}

int TCanvas::TextHeight(const std::string&) const
{
    const QImage Probe = FTarget.isNull() ? QImage(1, 1, QImage::Format_RGB32) : QImage();
    return MakeCellFont(Font, FTarget.isNull() ? Probe : FTarget).CellHeight;
}

void TCanvas::TextOut(int X, int Y, const std::string& Text)
{
    TLaidOutFont& F = LaidOutFont(Font, FTarget);
    const int W = F.Width(Text);
    FPenPos = {X + W, Y};
    if (FTarget.isNull() || Text.empty())
        return;
    const TRect Cell = Bounds(X + FOrigin.X, Y + FOrigin.Y, W, F.Cell.CellHeight);
    QPainter P(&FTarget);
    PreparePainter(P, FTarget, FClipped, FClip);
    if (Brush.Style == bsSolid)
        P.fillRect(QRect(Cell.Left, Cell.Top, Cell.Width(), Cell.Height()), ToQColor(Brush.Color));
    P.setFont(F.Cell.Font);
    P.setPen(ToQColor(Font.Color()));
    P.drawText(QPointF(Cell.Left, Cell.Top + F.Cell.Baseline), QString::fromStdString(Text));
    P.end();
    if (OnChange) {
        // Glyphs may reach a little beyond their advance (italics, overhangs).
        const int Slack = F.Cell.CellHeight / 2 + 1;
        OnChange(Intersect(
            Limits(FTarget, FClipped, FClip),
            Rect(Cell.Left - Slack, Cell.Top - Slack, Cell.Right + Slack, Cell.Bottom + Slack)));
    }
}

void TCanvas::Ellipse(int X1, int Y1, int X2, int Y2)
{
    DrawShape(TShape::Ellipse, X1, Y1, X2, Y2);
}

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2)
{
    DrawShape(TShape::Rectangle, X1, Y1, X2, Y2);
}

void TCanvas::DrawShape(TShape Shape, int X1, int Y1, int X2, int Y2)
{
    if (FTarget.isNull())
        return;
    const TRect B = Rect(std::min(X1, X2) + FOrigin.X, std::min(Y1, Y2) + FOrigin.Y,
                         std::max(X1, X2) + FOrigin.X, std::max(Y1, Y2) + FOrigin.Y);
    if (B.IsEmpty())
        return;
    QPainter P(&FTarget);
    PreparePainter(P, FTarget, FClipped, FClip);
    // A cosmetic pen covers the rectangle's edges inclusively, so the box is
    // shrunk by one to leave out the right column and the bottom row.
    P.setPen(Pen.Style == psClear ? QPen(Qt::NoPen)
                                  : QPen(ToQColor(Pen.Color), Pen.Width <= 1 ? 0 : Pen.Width));
    P.setBrush(Brush.Style == bsClear ? QBrush(Qt::NoBrush) : QBrush(ToQColor(Brush.Color)));
    const QRectF Box(B.Left, B.Top, B.Width() - 1, B.Height() - 1);
    if (Shape == TShape::Ellipse) {
        // An ellipse never reaches the corners of its box; drawn this small
        // (a check-list bullet of 4 by 4) the rasteriser would set them and
        // make a square of the ring.
        QRegion Inside(B.Left, B.Top, B.Width(), B.Height());
        for (const QPoint Corner :
             {QPoint(B.Left, B.Top), QPoint(B.Right - 1, B.Top), QPoint(B.Left, B.Bottom - 1),
              QPoint(B.Right - 1, B.Bottom - 1)})
            Inside -= QRegion(Corner.x(), Corner.y(), 1, 1);
        P.setClipRegion(Inside, Qt::IntersectClip);
        P.drawEllipse(Box);
    } else
        P.drawRect(Box);
    P.end();
    if (OnChange)
        OnChange(Intersect(Limits(FTarget, FClipped, FClip),
                           Rect(B.Left - Pen.Width, B.Top - Pen.Width, B.Right + Pen.Width,
                                B.Bottom + Pen.Width)));
}

void TCanvas::FillRect(const TRect& R)
{
    if (FTarget.isNull())
        return;
    const TRect A = Intersect(
        Limits(FTarget, FClipped, FClip),
        Rect(std::min(R.Left, R.Right) + FOrigin.X, std::min(R.Top, R.Bottom) + FOrigin.Y,
             std::max(R.Left, R.Right) + FOrigin.X, std::max(R.Top, R.Bottom) + FOrigin.Y));
    if (A.IsEmpty())
        return;
    const QRgb Colour = ToRgb(Brush.Color);
    for (int Y = A.Top; Y < A.Bottom; ++Y) {
        QRgb* Line = reinterpret_cast<QRgb*>(FTarget.scanLine(Y)) + A.Left;
        FillPixels(Line, A.Width(), Colour);
    }
    if (OnChange)
        OnChange(A);
}

TColor TCanvas::Pixels(int X, int Y) const
{
    const int Px = X + FOrigin.X, Py = Y + FOrigin.Y;
    if (FTarget.isNull() || !FTarget.valid(Px, Py))
        return clInvalid;
    return FromRgb(FTarget.pixel(Px, Py));
}

void TCanvas::SetPixel(int X, int Y, TColor Color)
{
    const int Px = X + FOrigin.X, Py = Y + FOrigin.Y;
    if (FTarget.isNull() || !Limits(FTarget, FClipped, FClip).Contains(Px, Py))
        return;
    FTarget.setPixel(Px, Py, ToRgb(Color));
    if (OnChange)
        OnChange(Bounds(Px, Py, 1, 1));
}

namespace {

// Copies colour values; Keep decides which source pixels are taken. Returns
// the area written to.
template <class TKeep>
TRect CopyPixels(QImage& Target, const TRect& Limit, int X, int Y, const QImage& Source, TKeep Keep)
{
    const TRect A = Intersect(Limit, Bounds(X, Y, Source.width(), Source.height()));
    if (A.IsEmpty())
        return A;
    const QImage S =
        Source.format() == QImage::Format_ARGB32 || Source.format() == QImage::Format_RGB32
            ? Source
            : Normalised(Source);
    const int Width = A.Width();
    for (int Ty = A.Top; Ty < A.Bottom; ++Ty) {
        ForEachPixel(reinterpret_cast<QRgb*>(Target.scanLine(Ty)) + A.Left,
                     reinterpret_cast<const QRgb*>(S.constScanLine(Ty - Y)) + (A.Left - X), Width,
                     [Keep](QRgb P, QRgb Was) { return Keep(P) ? (P | 0xFF000000u) : Was; });
    }
    return A;
}

// Copies every colour value of an opaque picture, row by row.
TRect CopyOpaque(QImage& Target, const TRect& Limit, int X, int Y, const QImage& Source)
{
    if (Source.format() != QImage::Format_RGB32)
        return CopyPixels(Target, Limit, X, Y, Source, [](QRgb) { return true; });
    const TRect A = Intersect(Limit, Bounds(X, Y, Source.width(), Source.height()));
    if (A.IsEmpty())
        return A;
    for (int Ty = A.Top; Ty < A.Bottom; ++Ty)
        std::copy_n(reinterpret_cast<const QRgb*>(Source.constScanLine(Ty - Y)) + (A.Left - X),
                    A.Width(), reinterpret_cast<QRgb*>(Target.scanLine(Ty)) + A.Left);
    return A;
}

} // namespace

void TCanvas::Draw(int X, int Y, const TPicture& Picture)
{
    if (FTarget.isNull() || Picture.Empty())
        return;
    const int Px = X + FOrigin.X, Py = Y + FOrigin.Y;
    const TRect L = Limits(FTarget, FClipped, FClip);
    TRect Changed;
    if (Picture.HasAlpha()) {
        // Only the part that is not fully transparent, already premultiplied:
        // the raster engine blends that straight, on this thread.
        TRect Box;
        const QImage& Blend = Picture.BlendForm(Box);
        if (Box.IsEmpty())
            return;
        QPainter P(&FTarget);
        PreparePainter(P, FTarget, FClipped, FClip);
        P.setCompositionMode(QPainter::CompositionMode_SourceOver);
        P.drawImage(Px + Box.Left, Py + Box.Top, Blend);
        P.end();
        Changed = Intersect(L, Bounds(Px + Box.Left, Py + Box.Top, Box.Width(), Box.Height()));
    } else {
        Changed = CopyOpaque(FTarget, L, Px, Py, Picture.Image());
    }
    if (OnChange && !Changed.IsEmpty())
        OnChange(Changed);
}

void TCanvas::CopyFrom(int X, int Y, const TPicture& Picture)
{
    if (FTarget.isNull() || Picture.Empty())
        return;
    const TRect Changed = CopyOpaque(FTarget, Limits(FTarget, FClipped, FClip), X + FOrigin.X,
                                     Y + FOrigin.Y, Picture.Image());
    if (OnChange && !Changed.IsEmpty())
        OnChange(Changed);
}

void TCanvas::DrawTransparent(int X, int Y, const TPicture& Picture, TColor Key)
{
    if (FTarget.isNull() || Picture.Empty())
        return;
    const QRgb KeyRgb = ToRgb(Key) & 0x00FFFFFFu;
    const TRect Changed =
        CopyPixels(FTarget, Limits(FTarget, FClipped, FClip), X + FOrigin.X, Y + FOrigin.Y,
                   Picture.Image(), [KeyRgb](QRgb P) { return (P & 0x00FFFFFFu) != KeyRgb; });
    if (OnChange && !Changed.IsEmpty())
        OnChange(Changed);
}

namespace {

// The rectangle that a copy without scaling covers in the target: Dest
// shrunk to the source's size, then clipped; Offset maps it to the source.
TRect CopyArea(const TRect& Limit, const TRect& Dest, const TRect& SourceRect, const QImage& Source,
               TPoint& Offset)
{
    const TRect S = Intersect(SourceRect, Rect(0, 0, Source.width(), Source.height()));
    const int W = std::min(Dest.Width(), SourceRect.Width());
    const int H = std::min(Dest.Height(), SourceRect.Height());
    Offset = {SourceRect.Left - Dest.Left, SourceRect.Top - Dest.Top};
    // Only pixels that exist in the source are copied.
    const TRect FromSource =
        Rect(S.Left - Offset.X, S.Top - Offset.Y, S.Right - Offset.X, S.Bottom - Offset.Y);
    return Intersect(Intersect(Limit, Bounds(Dest.Left, Dest.Top, W, H)), FromSource);
}

} // namespace

void TCanvas::BrushCopy(const TRect& Dest, const TPicture& Source, const TRect& SourceRect,
                        TColor Color)
{
    if (FTarget.isNull() || Source.Empty())
        return;
    const QImage S = Normalised(Source.Image());
    const TRect D = Rect(Dest.Left + FOrigin.X, Dest.Top + FOrigin.Y, Dest.Right + FOrigin.X,
                         Dest.Bottom + FOrigin.Y);
    TPoint Offset;
    const TRect A = CopyArea(Limits(FTarget, FClipped, FClip), D, SourceRect, S, Offset);
    if (A.IsEmpty())
        return;
    const QRgb Key = ToRgb(Color) & 0x00FFFFFFu;
    const QRgb Replacement = ToRgb(Brush.Color);
    for (int Y = A.Top; Y < A.Bottom; ++Y) {
        const auto* From = reinterpret_cast<const QRgb*>(S.constScanLine(Y + Offset.Y));
        auto* To = reinterpret_cast<QRgb*>(FTarget.scanLine(Y));
        for (int X = A.Left; X < A.Right; ++X) {
            const QRgb P = From[X + Offset.X] & 0x00FFFFFFu;
            To[X] = P == Key ? Replacement : (P | 0xFF000000u);
        }
    }
    if (OnChange)
        OnChange(A);
}

void TCanvas::CopyRect(const TRect& Dest, const TCanvas& Source, const TRect& SourceRect)
{
    if (FTarget.isNull() || Source.FTarget.isNull())
        return;
    // A copy of the image itself keeps an overlapping copy onto itself sound.
    const QImage S = Normalised(Source.FTarget);
    const TRect D = Rect(Dest.Left + FOrigin.X, Dest.Top + FOrigin.Y, Dest.Right + FOrigin.X,
                         Dest.Bottom + FOrigin.Y);
    const TRect SR =
        Rect(SourceRect.Left + Source.FOrigin.X, SourceRect.Top + Source.FOrigin.Y,
             SourceRect.Right + Source.FOrigin.X, SourceRect.Bottom + Source.FOrigin.Y);
    TPoint Offset;
    const TRect A = CopyArea(Limits(FTarget, FClipped, FClip), D, SR, S, Offset);
    if (A.IsEmpty())
        return;
    for (int Y = A.Top; Y < A.Bottom; ++Y) {
        const auto* From = reinterpret_cast<const QRgb*>(S.constScanLine(Y + Offset.Y));
        auto* To = reinterpret_cast<QRgb*>(FTarget.scanLine(Y));
        for (int X = A.Left; X < A.Right; ++X) {
            const QRgb P = From[X + Offset.X] & 0x00FFFFFFu;
            To[X] = (CopyMode == cmSrcInvert ? (To[X] ^ P) & 0x00FFFFFFu : P) | 0xFF000000u;
        }
    }
    if (OnChange)
        OnChange(A);
}

// ---- TPicture ----

namespace {

// The smallest rectangle that holds every pixel Ink is true of; empty when
// there is none.
template <class TInk> TRect BoxOf(const QImage& Image, TInk Ink)
{
    TRect Box = Rect(Image.width(), Image.height(), 0, 0);
    for (int Y = 0; Y < Image.height(); ++Y) {
        const auto* Line = reinterpret_cast<const QRgb*>(Image.constScanLine(Y));
        int Left = 0;
        while (Left < Image.width() && !Ink(Line[Left]))
            ++Left;
        if (Left == Image.width())
            continue;
        int Right = Image.width();
        while (!Ink(Line[Right - 1]))
            --Right;
        Box =
            Rect(std::min(Box.Left, Left), std::min(Box.Top, Y), std::max(Box.Right, Right), Y + 1);
    }
    return Box.IsEmpty() ? TRect{} : Box;
}

// The box of the pixels that are not fully transparent.
TRect OpaqueBox(const QImage& Image)
{
    return BoxOf(Image, [](QRgb P) { return qAlpha(P) != 0; });
}

} // namespace

struct TPicture::TImpl
{
    QImage Image;
    TPixelFormat Format = pf24bit;
    bool Monochrome = false;
    std::unique_ptr<TCanvas> Canvas;
    // What Draw blends, made from Image when it is first drawn and made
    // again once Image changed (its key tells).
    QImage Blend;
    TRect BlendBox;
    qint64 BlendOf = 0;
    // A loaded picture with alpha whose pixels around some box are all one
    // fully transparent value (the display's overlays: a small symbol on a
    // large clear sheet) keeps only that box: Image is then the box, at
    // Offset in a picture of Whole's size, and every pixel outside it is
    // Outside. Anything that writes to the picture, or wants it as one
    // image, has it whole again first.
    bool Trimmed = false;
    TPoint Offset;
    QSize Whole;
    QRgb Outside = 0;
    // A picture loaded from a resource keeps its name, and the cache key
    // its pixels had when they were decoded: while they are unchanged they
    // can be let go (Released, with the size and whether it has alpha kept)
    // and decoded again when next wanted. Its content key is then the one
    // of its first decoding, whether the pixels are decoded or not.
    std::string Source;
    qint64 SourceKey = 0;
    qint64 DecodedAs = 0;
    bool Released = false;
    QSize ReleasedSize;
    bool ReleasedAlpha = false;
    // Drawn or its image taken since ReleaseIfUnused last asked.
    bool Used = false;

    void Trim();
    void Untrim();
    // The pixels back, when they were let go.
    void Decode();
    // A picture whose pixels are set anew has no source to decode again.
    void Forget()
    {
        Source.clear();
        Released = false;
    }
    int Width() const
    {
        return Released ? ReleasedSize.width() : Trimmed ? Whole.width() : Image.width();
    }
    int Height() const
    {
        return Released ? ReleasedSize.height() : Trimmed ? Whole.height() : Image.height();
    }
    // The pixel at (X, Y) of the whole picture, which must lie in it.
    QRgb Pixel(int X, int Y) const;
    bool Valid(int X, int Y) const { return X >= 0 && Y >= 0 && X < Width() && Y < Height(); }
};

void TPicture::TImpl::Trim()
{
    if (Trimmed || Canvas != nullptr || Image.format() != QImage::Format_ARGB32)
        return;
    const QRgb Corner = Image.pixel(0, 0);
    if (qAlpha(Corner) != 0)
        return;
    const TRect Box = BoxOf(Image, [Corner](QRgb P) { return P != Corner; });
    // Nothing to gain from a box that is most of the picture.
    if (Box.IsEmpty() || static_cast<qint64>(Box.Width()) * Box.Height() * 2 >
                             static_cast<qint64>(Image.width()) * Image.height())
        return;
    Trimmed = true;
    Whole = Image.size();
    Offset = {Box.Left, Box.Top};
    Outside = Corner;
    Image = Image.copy(Box.Left, Box.Top, Box.Width(), Box.Height());
}

void TPicture::TImpl::Untrim()
{
    if (!Trimmed)
        return;
    QImage Full(Whole, QImage::Format_ARGB32);
    Full.fill(Outside);
    for (int Y = 0; Y < Image.height(); ++Y)
        std::copy_n(reinterpret_cast<const QRgb*>(Image.constScanLine(Y)), Image.width(),
                    reinterpret_cast<QRgb*>(Full.scanLine(Y + Offset.Y)) + Offset.X);
    Trimmed = false;
    // The same pixels, laid out whole.
    const bool AsDecoded = Image.cacheKey() == DecodedAs;
    Image = Full;
    if (AsDecoded)
        DecodedAs = Image.cacheKey();
}

void TPicture::TImpl::Decode()
{
    if (!Released)
        return;
    QImage Loaded;
    if (!Loaded.load(QStringLiteral(":/") + QString::fromStdString(Source)))
        throw Exception("The png image could not be loaded from the resource ID.");
    Released = false;
    Image = Normalised(Loaded);
    Trim();
    DecodedAs = Image.cacheKey();
}

QRgb TPicture::TImpl::Pixel(int X, int Y) const
{
    if (!Trimmed)
        return Image.pixel(X, Y);
    const int Bx = X - Offset.X, By = Y - Offset.Y;
    return Image.valid(Bx, By) ? Image.pixel(Bx, By) : Outside;
}

TPicture::TPicture() : FImpl(std::make_unique<TImpl>()) {}

TPicture::~TPicture() = default;

int TPicture::Width() const
{
    return FImpl->Width();
}

int TPicture::Height() const
{
    return FImpl->Height();
}

bool TPicture::Empty() const
{
    return !FImpl->Released && FImpl->Image.isNull();
}

bool TPicture::HasAlpha() const
{
    return FImpl->Released ? FImpl->ReleasedAlpha : FImpl->Image.format() == QImage::Format_ARGB32;
}

TPixelFormat TPicture::PixelFormat() const
{
    return FImpl->Format;
}

void TPicture::Assign(const TPicture& Source)
{
    if (&Source == this)
        return;
    Source.FImpl->Decode();
    FImpl->Forget();
    FImpl->Image = Source.FImpl->Image;
    FImpl->Format = Source.FImpl->Format;
    FImpl->Monochrome = Source.FImpl->Monochrome;
    FImpl->Blend = Source.FImpl->Blend;
    FImpl->BlendBox = Source.FImpl->BlendBox;
    FImpl->BlendOf = Source.FImpl->BlendOf;
    FImpl->Trimmed = Source.FImpl->Trimmed;
    FImpl->Offset = Source.FImpl->Offset;
    FImpl->Whole = Source.FImpl->Whole;
    FImpl->Outside = Source.FImpl->Outside;
    // A canvas draws on the whole picture.
    if (FImpl->Canvas != nullptr)
        FImpl->Untrim();
}

void TPicture::Clear()
{
    FImpl->Forget();
    FImpl->Trimmed = false;
    FImpl->Image = QImage();
    FImpl->Format = pf24bit;
}

void TPicture::SetSize(int Width, int Height, TColor Fill, TPixelFormat Format)
{
    FImpl->Format = Format;
    FImpl->Forget();
    FImpl->Trimmed = false;
    if (Width <= 0 || Height <= 0) {
        FImpl->Image = QImage();
        return;
    }
    FImpl->Image = QImage(Width, Height, QImage::Format_RGB32);
    FImpl->Image.fill(ToRgb(Fill));
}

void TPicture::Resize(int Width, int Height, TColor Fill)
{
    FImpl->Decode();
    FImpl->Untrim();
    if (Width <= 0 || Height <= 0) {
        FImpl->Image = QImage();
        return;
    }
    const QImage Old = FImpl->Image;
    const QImage::Format F = Old.isNull() ? QImage::Format_RGB32 : Old.format();
    QImage New(Width, Height, F);
    New.fill(ToRgb(Fill));
    const int W = std::min(Width, Old.width()), H = std::min(Height, Old.height());
    for (int Y = 0; Y < H; ++Y)
        std::copy_n(reinterpret_cast<const QRgb*>(Old.constScanLine(Y)), W,
                    reinterpret_cast<QRgb*>(New.scanLine(Y)));
    FImpl->Image = New;
}

void TPicture::FillRect(const TRect& R, TColor Color)
{
    if (Empty())
        return;
    FImpl->Decode();
    FImpl->Untrim();
    const TRect A = Intersect(Rect(0, 0, Width(), Height()), R);
    const QRgb P = ToRgb(Color);
    for (int Y = A.Top; Y < A.Bottom; ++Y) {
        auto* Line = reinterpret_cast<QRgb*>(FImpl->Image.scanLine(Y));
        std::fill(Line + A.Left, Line + A.Right, P);
    }
}

void TPicture::LoadFromFile(const std::string& FileName)
{
    QImage Image;
    if (!Image.load(QString::fromStdString(FileName)))
        throw EInvalidGraphic("The picture could not be read from \"" + FileName + "\".");
    SetLoadedImage(Image);
}

void TPicture::LoadFromData(const std::string& Bytes)
{
    QImage Image;
    if (!Image.loadFromData(reinterpret_cast<const uchar*>(Bytes.data()),
                            static_cast<int>(Bytes.size())))
        throw EInvalidGraphic("The data is no picture.");
    SetLoadedImage(Image);
}

TColor TPicture::Pixels(int X, int Y) const
{
    if (!FImpl->Valid(X, Y))
        return clInvalid;
    FImpl->Decode();
    return FromRgb(FImpl->Pixel(X, Y));
}

void TPicture::SetPixel(int X, int Y, TColor Color)
{
    if (!FImpl->Valid(X, Y))
        return;
    FImpl->Decode();
    FImpl->Untrim();
    FImpl->Image.setPixel(X, Y, ToRgb(Color));
}

uint8_t TPicture::Alpha(int X, int Y) const
{
    if (!FImpl->Valid(X, Y))
        return 0;
    FImpl->Decode();
    return static_cast<uint8_t>(qAlpha(FImpl->Pixel(X, Y)));
}

TCanvas& TPicture::Canvas()
{
    if (!FImpl->Canvas) {
        FImpl->Decode();
        FImpl->Untrim();
        FImpl->Canvas = std::make_unique<TCanvas>(FImpl->Image);
    }
    return *FImpl->Canvas;
}

bool TPicture::Monochrome() const
{
    return FImpl->Monochrome;
}

void TPicture::SetMonochrome(bool Value)
{
    FImpl->Monochrome = Value;
    if (!Value || Empty())
        return;
    FImpl->Decode();
    FImpl->Untrim();
    QImage& I = FImpl->Image;
    if (!IsPaintable32(I.format()))
        I = Normalised(I);
    for (int Y = 0; Y < I.height(); ++Y) {
        auto* Line = reinterpret_cast<QRgb*>(I.scanLine(Y));
        for (int X = 0; X < I.width(); ++X)
            Line[X] = (Line[X] & 0x00FFFFFFu) == 0x00FFFFFFu ? 0xFFFFFFFFu : 0xFF000000u;
    }
}

const QImage& TPicture::Image() const
{
    // Whole from here on: whoever takes the image may keep it.
    FImpl->Decode();
    FImpl->Untrim();
    FImpl->Used = true;
    return FImpl->Image;
}

int64_t TPicture::ContentKey() const
{
    const TImpl& I = *FImpl;
    if (I.Released || (!I.Source.empty() && I.Image.cacheKey() == I.DecodedAs))
        return I.SourceKey;
    return I.Image.cacheKey();
}

void TPicture::ReleasePixels()
{
    TImpl& I = *FImpl;
    if (I.Released || I.Source.empty() || I.Canvas != nullptr || I.Image.cacheKey() != I.DecodedAs)
        return;
    I.ReleasedSize = QSize(I.Width(), I.Height());
    I.ReleasedAlpha = HasAlpha();
    I.Released = true;
    I.Trimmed = false;
    I.Image = QImage();
    I.Blend = QImage();
    I.BlendOf = 0;
    // Pixels of some hundred kilobytes lie amid the heap, whose free pages
    // the allocator keeps for itself unless asked to give them back.
    ::malloc_trim(0);
}

bool TPicture::Decoded() const
{
    return !FImpl->Released;
}

void TPicture::ReleaseIfUnused()
{
    if (!FImpl->Used)
        ReleasePixels();
    FImpl->Used = false;
}

const QImage& TPicture::BlendForm(TRect& Box) const
{
    TImpl& I = *FImpl;
    I.Decode();
    I.Used = true;
    if (I.BlendOf != I.Image.cacheKey()) {
        I.BlendOf = I.Image.cacheKey();
        const TRect InImage = OpaqueBox(I.Image);
        I.Blend = InImage.IsEmpty()
                      ? QImage()
                      : I.Image.copy(InImage.Left, InImage.Top, InImage.Width(), InImage.Height())
                            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // In the whole picture's coordinates.
        const TPoint At = I.Trimmed ? I.Offset : TPoint{};
        I.BlendBox = InImage.IsEmpty() ? TRect{}
                                       : Bounds(InImage.Left + At.X, InImage.Top + At.Y,
                                                InImage.Width(), InImage.Height());
    }
    Box = I.BlendBox;
    return I.Blend;
}

void TPicture::SetImage(const QImage& Image)
{
    FImpl->Forget();
    FImpl->Trimmed = false;
    FImpl->Image = Normalised(Image);
    FImpl->Format = pf24bit;
}

void TPicture::SetLoadedImage(const QImage& Image, const std::string& Source)
{
    SetImage(Image);
    FImpl->Trim();
    FImpl->Source = Source;
    FImpl->DecodedAs = FImpl->Image.cacheKey();
    FImpl->SourceKey = FImpl->DecodedAs;
}

// ---- TPNGObject ----

void TPNGObject::LoadFromResourceName(const std::string& Name)
{
    QImage Image;
    if (Name.empty() || !Image.load(QStringLiteral(":/") + QString::fromStdString(Name)))
        throw Exception("The png image could not be loaded from the resource ID.");
    SetLoadedImage(Image, Name);
}

// ---- icons ----

namespace {

constexpr HICON ApplicationIconHandle = 1;

std::map<HICON, QIcon>& Icons()
{
    static std::map<HICON, QIcon> Table;
    return Table;
}

HICON NextIconHandle = ApplicationIconHandle + 1;

// A plain disc, for a program that set no icon of its own.
QIcon StandInIcon()
{
    QIcon Icon;
    for (int Size : {16, 32}) {
        QImage Image(Size, Size, QImage::Format_ARGB32);
        Image.fill(Qt::transparent);
        QPainter P(&Image);
        P.setRenderHint(QPainter::Antialiasing);
        P.setPen(QPen(QColor(255, 255, 255), Size / 8.0));
        P.setBrush(QColor(40, 90, 200));
        const double Inset = Size / 16.0 + Size / 16.0;
        P.drawEllipse(QRectF(Inset, Inset, Size - 2 * Inset, Size - 2 * Inset));
        P.end();
        Icon.addPixmap(QPixmap::fromImage(Image));
    }
    return Icon;
}

} // namespace

HICON CreateIconIndirect(const ICONINFO& Info)
{
    if (Info.hbmMask == nullptr || Info.hbmColor == nullptr || Info.hbmColor->Empty() ||
        Info.hbmMask->Width() != Info.hbmColor->Width() ||
        Info.hbmMask->Height() != Info.hbmColor->Height())
        return 0;
    QImage Image(Info.hbmColor->Width(), Info.hbmColor->Height(), QImage::Format_ARGB32);
    for (int Y = 0; Y < Image.height(); ++Y) {
        auto* Line = reinterpret_cast<QRgb*>(Image.scanLine(Y));
        for (int X = 0; X < Image.width(); ++X) {
            const bool Transparent = Info.hbmMask->Pixels(X, Y) == clWhite;
            const TColor C = Info.hbmColor->Pixels(X, Y);
            Line[X] = qRgba(GetRValue(C), GetGValue(C), GetBValue(C), Transparent ? 0 : 255);
        }
    }
    const HICON Handle = NextIconHandle++;
    Icons()[Handle] = QIcon(QPixmap::fromImage(Image));
    return Handle;
}

bool DestroyIcon(HICON Icon)
{
    return Icons().erase(Icon) > 0;
}

QIcon IconOf(HICON Icon)
{
    if (Icon == ApplicationIconHandle) {
        // Read each time: the program may set its icon after the first use.
        const QIcon Own = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
                              ? QGuiApplication::windowIcon()
                              : QIcon();
        if (!Own.isNull())
            return Own;
        static const QIcon StandIn = StandInIcon();
        return StandIn;
    }
    const auto It = Icons().find(Icon);
    return It != Icons().end() ? It->second : QIcon();
}

HICON ApplicationIcon()
{
    return ApplicationIconHandle;
}

TIcon::~TIcon()
{
    if (FHandle != 0)
        DestroyIcon(FHandle);
}

void TIcon::SetHandle(HICON Value)
{
    if (Value == FHandle)
        return;
    if (FHandle != 0)
        DestroyIcon(FHandle);
    FHandle = Value;
}
