// Makes a skin's window region and cuts its background picture to it, both
// from one shape description, so that the window's outline, its region and
// its picture can never disagree.
//
//   skinregion SHAPE REGION.bin [ART.png BACKGROUND.bmp]
//
// SHAPE is a text, one statement a line; a line that begins with '#' is a
// comment:
//
//   size W H                 the picture's size
//   rect L T R B             a rectangle of the shape (right, bottom exclusive)
//   path M x y L x y C x1 y1 x2 y2 x y Q x1 y1 x y Z ...
//                            an outline in absolute coordinates; a pixel lies
//                            in it when its centre does
//   row Y[-Y2] L R [L R ...] the spans of row Y (or of rows Y to Y2), replacing
//                            what came before; such rows are kept as given
//   merge T [Y-Y2]           rows that are not kept as given join the band
//                            above while each edge stays within T pixels of
//                            the band's first row (for bands that begin in
//                            rows Y to Y2, or in any row); the band takes the
//                            widest spans of its rows
//   key #RRGGBB              the colour outside the shape (default #B8B8B8)
//   bevel R #LIGHT A #DARK A the edge lit from the top left: within R pixels
//                            of the outline the picture is blended towards
//                            LIGHT where the edge faces up or left and towards
//                            DARK where it faces down or right, at most A/255
//   rim #RRGGBB A            the outermost pixels of the shape blended
//                            towards the colour by A/255
//
// The rows of the shape become horizontal bands: consecutive rows with the
// same spans (or, with merge, close enough spans) make one band, each span one rectangle, top to
// bottom and left to right. REGION.bin is the little-endian region block the window loads: N, then
// a 32-byte header (size 32, kind 1, count, list size, bounding rectangle), then the rectangles.
//
// With ART (the rendered art, any size-matching picture) the tool writes
// BACKGROUND.bmp, a 24-bit bitmap: the art inside the shape with the bevel and
// the rim, the key colour outside. A pixel inside that comes out as the key
// colour is moved one step off it, since the window leaves key-coloured
// pixels undrawn.

#include "platform/core/ByteOrder.h"

#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct TSpan
{
    int Left;
    int Right;
    bool operator==(const TSpan&) const = default;
};

using TRow = std::vector<TSpan>;

struct TBevel
{
    int Radius = 0;
    QColor Light;
    int LightAlpha = 0;
    QColor Dark;
    int DarkAlpha = 0;
};

struct TShape
{
    int Width = 0;
    int Height = 0;
    QColor Key = QColor(0xB8, 0xB8, 0xB8);
    std::vector<uint8_t> Inside; // Width * Height
    std::vector<uint8_t> Pinned; // per row: kept as given
    std::vector<int> Merge;      // per row
    TBevel Bevel;
    QColor Rim;
    int RimAlpha = 0;
};

int Fail(const std::string& Text)
{
    std::fprintf(stderr, "skinregion: %s\n", Text.c_str());
    return 1;
}

bool ToInt(const QString& S, int& V)
{
    bool Ok = false;
    V = S.toInt(&Ok);
    return Ok;
}

bool ToColor(const QString& S, QColor& C)
{
    C = QColor(S);
    return C.isValid() && S.startsWith('#');
}

// Parses the path statement's words into a painter path; false with Error
// set when a command or a number is wrong.
bool ParsePath(const QStringList& Words, QPainterPath& Path, std::string& Error)
{
    int I = 1;
    std::vector<double> N;
    const auto Take = [&](int Count) {
        N.clear();
        for (int K = 0; K < Count; ++K) {
            bool Ok = false;
            if (I >= Words.size())
                return false;
            N.push_back(Words[I++].toDouble(&Ok));
            if (!Ok)
                return false;
        }
        return true;
    };
    while (I < Words.size()) {
        const QString Cmd = Words[I++];
        const int Count = Cmd == "M" || Cmd == "L" ? 2 : Cmd == "Q" ? 4 : Cmd == "C" ? 6 : 0;
        if (Count == 0 && Cmd != "Z") {
            Error = "unknown path command " + Cmd.toStdString();
            return false;
        }
        if (!Take(Count)) {
            Error = "the path command " + Cmd.toStdString() + " lacks its numbers";
            return false;
        }
        if (Cmd == "M")
            Path.moveTo(N[0], N[1]);
        else if (Cmd == "L")
            Path.lineTo(N[0], N[1]);
        else if (Cmd == "Q")
            Path.quadTo(N[0], N[1], N[2], N[3]);
        else if (Cmd == "C")
            Path.cubicTo(N[0], N[1], N[2], N[3], N[4], N[5]);
        else
            Path.closeSubpath();
    }
    return true;
}

// Marks the pixels whose centres the path holds, row by row from the
// crossings of the flattened outline with the row's centre line.
void FillPath(const QPainterPath& Path, TShape& S)
{
    const QList<QPolygonF> Polygons = Path.toSubpathPolygons();
    for (int Y = 0; Y < S.Height; ++Y) {
        const double Cy = Y + 0.5;
        std::vector<std::pair<double, int>> Cross; // x, winding direction
        for (const QPolygonF& P : Polygons) {
            for (int K = 0; K < P.size(); ++K) {
                const QPointF A = P[K];
                const QPointF B = P[(K + 1) % P.size()];
                if ((A.y() <= Cy) == (B.y() <= Cy))
                    continue;
                const double X = A.x() + (Cy - A.y()) * (B.x() - A.x()) / (B.y() - A.y());
                Cross.emplace_back(X, B.y() > A.y() ? 1 : -1);
            }
        }
        std::sort(Cross.begin(), Cross.end());
        int Winding = 0;
        for (size_t K = 0; K + 1 < Cross.size(); ++K) {
            Winding += Cross[K].second;
            if (Winding == 0)
                continue;
            const int From = std::max(0, static_cast<int>(std::ceil(Cross[K].first - 0.5)));
            const int To = std::min(S.Width, static_cast<int>(std::ceil(Cross[K + 1].first - 0.5)));
            for (int X = From; X < To; ++X)
                S.Inside[static_cast<size_t>(Y * S.Width + X)] = 1;
        }
    }
}

bool ReadShape(const QString& FileName, TShape& S, std::string& Error)
{
    QFile F(FileName);
    if (!F.open(QIODevice::ReadOnly | QIODevice::Text)) {
        Error = "cannot read " + FileName.toStdString();
        return false;
    }
    int LineNo = 0;
    while (!F.atEnd()) {
        ++LineNo;
        const QString Line = QString::fromUtf8(F.readLine());
        if (Line.trimmed().startsWith('#'))
            continue;
        const QStringList W = Line.simplified().split(' ', Qt::SkipEmptyParts);
        if (W.isEmpty())
            continue;
        const std::string Where = FileName.toStdString() + ":" + std::to_string(LineNo) + ": ";
        const QString& Kind = W[0];
        if (Kind == "size") {
            if (W.size() != 3 || !ToInt(W[1], S.Width) || !ToInt(W[2], S.Height) || S.Width <= 0 ||
                S.Height <= 0 || S.Width > 4096 || S.Height > 4096) {
                Error = Where + "size takes a width and a height";
                return false;
            }
            S.Inside.assign(static_cast<size_t>(S.Width * S.Height), 0);
            S.Pinned.assign(static_cast<size_t>(S.Height), 0);
            S.Merge.assign(static_cast<size_t>(S.Height), 0);
            continue;
        }
        if (S.Inside.empty()) {
            Error = Where + "the size comes first";
            return false;
        }
        if (Kind == "rect") {
            int L = 0, T = 0, R = 0, B = 0;
            if (W.size() != 5 || !ToInt(W[1], L) || !ToInt(W[2], T) || !ToInt(W[3], R) ||
                !ToInt(W[4], B) || L < 0 || T < 0 || R > S.Width || B > S.Height || L >= R ||
                T >= B) {
                Error = Where + "rect takes left, top, right, bottom inside the picture";
                return false;
            }
            for (int Y = T; Y < B; ++Y)
                for (int X = L; X < R; ++X)
                    S.Inside[static_cast<size_t>(Y * S.Width + X)] = 1;
        } else if (Kind == "path") {
            QPainterPath Path;
            if (!ParsePath(W, Path, Error)) {
                Error = Where + Error;
                return false;
            }
            FillPath(Path, S);
        } else if (Kind == "row") {
            int Y = 0, Y2 = 0;
            const QStringList Range = W.size() > 1 ? W[1].split('-') : QStringList();
            const bool RowsOk = (Range.size() == 1 || Range.size() == 2) && ToInt(Range[0], Y) &&
                                ToInt(Range.back(), Y2) && Y >= 0 && Y <= Y2 && Y2 < S.Height;
            if (W.size() < 4 || W.size() % 2 != 0 || !RowsOk) {
                Error = Where + "row takes rows inside the picture and pairs of left, right";
                return false;
            }
            for (int Row = Y; Row <= Y2; ++Row) {
                std::fill_n(S.Inside.begin() + Row * S.Width, S.Width, 0);
                S.Pinned[static_cast<size_t>(Row)] = 1;
                int Last = -1;
                for (int K = 2; K < W.size(); K += 2) {
                    int L = 0, R = 0;
                    if (!ToInt(W[K], L) || !ToInt(W[K + 1], R) || L <= Last || R <= L ||
                        R > S.Width) {
                        Error = Where + "the spans of a row run left to right without touching";
                        return false;
                    }
                    Last = R;
                    for (int X = L; X < R; ++X)
                        S.Inside[static_cast<size_t>(Row * S.Width + X)] = 1;
                }
            }
        } else if (Kind == "merge") {
            int T = 0, Y = 0, Y2 = S.Height - 1;
            const QStringList Range = W.size() == 3 ? W[2].split('-') : QStringList();
            const bool RowsOk =
                W.size() == 2 || (Range.size() == 2 && ToInt(Range[0], Y) && ToInt(Range[1], Y2) &&
                                  Y >= 0 && Y <= Y2 && Y2 < S.Height);
            if (W.size() < 2 || W.size() > 3 || !ToInt(W[1], T) || T < 0 || !RowsOk) {
                Error = Where + "merge takes a number of pixels and maybe rows Y-Y2";
                return false;
            }
            std::fill(S.Merge.begin() + Y, S.Merge.begin() + Y2 + 1, T);
        } else if (Kind == "key") {
            if (W.size() != 2 || !ToColor(W[1], S.Key)) {
                Error = Where + "key takes a colour #RRGGBB";
                return false;
            }
        } else if (Kind == "bevel") {
            TBevel& B = S.Bevel;
            if (W.size() != 6 || !ToInt(W[1], B.Radius) || !ToColor(W[2], B.Light) ||
                !ToInt(W[3], B.LightAlpha) || !ToColor(W[4], B.Dark) || !ToInt(W[5], B.DarkAlpha) ||
                B.Radius < 1 || B.Radius > 32) {
                Error = Where + "bevel takes a radius, a light colour and alpha, a dark colour "
                                "and alpha";
                return false;
            }
        } else if (Kind == "rim") {
            if (W.size() != 3 || !ToColor(W[1], S.Rim) || !ToInt(W[2], S.RimAlpha)) {
                Error = Where + "rim takes a colour and an alpha";
                return false;
            }
        } else {
            Error = Where + "unknown statement " + Kind.toStdString();
            return false;
        }
    }
    if (S.Inside.empty()) {
        Error = FileName.toStdString() + ": no size";
        return false;
    }
    return true;
}

std::vector<TRow> Rows(const TShape& S)
{
    std::vector<TRow> Result(static_cast<size_t>(S.Height));
    for (int Y = 0; Y < S.Height; ++Y) {
        const uint8_t* Line = &S.Inside[static_cast<size_t>(Y * S.Width)];
        for (int X = 0; X < S.Width;) {
            if (!Line[X]) {
                ++X;
                continue;
            }
            const int L = X;
            while (X < S.Width && Line[X])
                ++X;
            Result[static_cast<size_t>(Y)].push_back({L, X});
        }
    }
    return Result;
}

struct TBand
{
    int Top;
    int Bottom;
    TRow Spans;
};

bool Close(const TRow& A, const TRow& B, int Tolerance)
{
    if (A.size() != B.size())
        return false;
    for (size_t K = 0; K < A.size(); ++K)
        if (std::abs(A[K].Left - B[K].Left) > Tolerance ||
            std::abs(A[K].Right - B[K].Right) > Tolerance)
            return false;
    return true;
}

// The shape's rows grouped into bands; the shape then becomes exactly the
// bands, so that the picture is cut to what the region holds.
std::vector<TBand> Bands(TShape& S)
{
    const std::vector<TRow> R = Rows(S);
    std::vector<TBand> Result;
    for (int Y = 0; Y < S.Height;) {
        const TRow& First = R[static_cast<size_t>(Y)];
        const bool Pinned = S.Pinned[static_cast<size_t>(Y)];
        TBand B{Y, Y + 1, First};
        while (B.Bottom < S.Height) {
            const TRow& Next = R[static_cast<size_t>(B.Bottom)];
            const bool NextPinned = S.Pinned[static_cast<size_t>(B.Bottom)];
            const bool Joins = Pinned || NextPinned
                                   ? Pinned && NextPinned && Next == First
                                   : Close(Next, First, S.Merge[static_cast<size_t>(Y)]);
            if (!Joins)
                break;
            for (size_t K = 0; K < Next.size(); ++K) {
                B.Spans[K].Left = std::min(B.Spans[K].Left, Next[K].Left);
                B.Spans[K].Right = std::max(B.Spans[K].Right, Next[K].Right);
            }
            ++B.Bottom;
        }
        Y = B.Bottom;
        if (!Result.empty() && Result.back().Spans == B.Spans && Result.back().Bottom == B.Top)
            Result.back().Bottom = B.Bottom;
        else
            Result.push_back(std::move(B));
    }
    std::fill(S.Inside.begin(), S.Inside.end(), 0);
    for (const TBand& B : Result)
        for (int Y = B.Top; Y < B.Bottom; ++Y)
            for (const TSpan& Sp : B.Spans)
                std::fill_n(S.Inside.begin() + Y * S.Width + Sp.Left, Sp.Right - Sp.Left, 1);
    return Result;
}

std::vector<uint8_t> RegionBlock(TShape& S, int& Count)
{
    struct TRect
    {
        int L, T, R, B;
    };
    std::vector<TRect> Rects;
    for (const TBand& Band : Bands(S))
        for (const TSpan& Sp : Band.Spans)
            Rects.push_back({Sp.Left, Band.Top, Sp.Right, Band.Bottom});
    Count = static_cast<int>(Rects.size());
    std::vector<uint8_t> B;
    if (Rects.empty()) {
        AppendLE32(B, 0);
        return B;
    }
    TRect Box = Rects.front();
    for (const TRect& X : Rects) {
        Box.L = std::min(Box.L, X.L);
        Box.T = std::min(Box.T, X.T);
        Box.R = std::max(Box.R, X.R);
        Box.B = std::max(Box.B, X.B);
    }
    const uint32_t List = static_cast<uint32_t>(16 * Rects.size());
    AppendLE32(B, 32 + List);
    AppendLE32(B, 32);
    AppendLE32(B, 1);
    AppendLE32(B, static_cast<uint32_t>(Rects.size()));
    AppendLE32(B, List);
    for (int V : {Box.L, Box.T, Box.R, Box.B})
        AppendLE32(B, static_cast<uint32_t>(V));
    for (const TRect& X : Rects)
        for (int V : {X.L, X.T, X.R, X.B})
            AppendLE32(B, static_cast<uint32_t>(V));
    return B;
}

QRgb Blend(QRgb P, const QColor& C, double A)
{
    const auto Mix = [A](int From, int To) {
        return static_cast<int>(std::lround(From + (To - From) * A));
    };
    return qRgb(Mix(qRed(P), C.red()), Mix(qGreen(P), C.green()), Mix(qBlue(P), C.blue()));
}

QImage Background(const TShape& S, const QImage& Art)
{
    QImage Out = Art.convertToFormat(QImage::Format_RGB32);
    const auto In = [&S](int X, int Y) {
        return X >= 0 && Y >= 0 && X < S.Width && Y < S.Height &&
               S.Inside[static_cast<size_t>(Y * S.Width + X)];
    };
    const int R = S.Bevel.Radius;
    for (int Y = 0; Y < S.Height; ++Y) {
        for (int X = 0; X < S.Width; ++X) {
            if (!In(X, Y)) {
                Out.setPixel(X, Y, S.Key.rgb());
                continue;
            }
            QRgb P = Out.pixel(X, Y);
            if (R > 0) {
                // The nearest pixel outside gives the distance to the edge and
                // the way the edge faces.
                int Best = R * R + 1;
                int Dx = 0, Dy = 0;
                for (int Oy = -R; Oy <= R; ++Oy)
                    for (int Ox = -R; Ox <= R; ++Ox) {
                        const int D = Ox * Ox + Oy * Oy;
                        if (D < Best && !In(X + Ox, Y + Oy)) {
                            Best = D;
                            Dx = Ox;
                            Dy = Oy;
                        }
                    }
                if (Best <= R * R) {
                    const double Dist = std::sqrt(static_cast<double>(Best));
                    const double Fall = std::pow(1.0 - (Dist - 1.0) / R, 2.0);
                    // Facing: the edge lies up or left of the pixel (light) or
                    // down or right (dark).
                    const double Face = -(Dx + Dy) / (Dist * std::sqrt(2.0));
                    if (Face > 0)
                        P = Blend(P, S.Bevel.Light, Fall * Face * S.Bevel.LightAlpha / 255.0);
                    else
                        P = Blend(P, S.Bevel.Dark, Fall * -Face * S.Bevel.DarkAlpha / 255.0);
                }
            }
            if (S.RimAlpha > 0 &&
                (!In(X - 1, Y) || !In(X + 1, Y) || !In(X, Y - 1) || !In(X, Y + 1)))
                P = Blend(P, S.Rim, S.RimAlpha / 255.0);
            if ((P & 0xFFFFFF) == (S.Key.rgb() & 0xFFFFFF))
                P = qRgb(qRed(P) ^ 1, qGreen(P), qBlue(P));
            Out.setPixel(X, Y, P);
        }
    }
    return Out.convertToFormat(QImage::Format_RGB888);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication App(argc, argv);
    if (argc != 3 && argc != 5)
        return Fail("usage: skinregion SHAPE REGION.bin [ART.png BACKGROUND.bmp]");

    TShape S;
    std::string Error;
    if (!ReadShape(QString::fromLocal8Bit(argv[1]), S, Error))
        return Fail(Error);

    int Count = 0;
    const std::vector<uint8_t> Block = RegionBlock(S, Count);
    QFile Out(QString::fromLocal8Bit(argv[2]));
    if (!Out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        Out.write(reinterpret_cast<const char*>(Block.data()), static_cast<qint64>(Block.size())) !=
            static_cast<qint64>(Block.size()))
        return Fail("cannot write " + std::string(argv[2]));
    Out.close();

    if (argc == 5) {
        const QImage Art(QString::fromLocal8Bit(argv[3]));
        if (Art.isNull())
            return Fail("cannot read " + std::string(argv[3]));
        if (Art.width() != S.Width || Art.height() != S.Height)
            return Fail(std::string(argv[3]) + " is not of the shape's size");
        if (!Background(S, Art).save(QString::fromLocal8Bit(argv[4]), "BMP"))
            return Fail("cannot write " + std::string(argv[4]));
    }
    std::printf("skinregion: %s: %d rectangles, N = %zu\n", argv[2], Count, Block.size() - 4);
    return 0;
}
