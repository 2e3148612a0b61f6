// Renders one skin picture from its SVG source at build time.
//
//   skinrender [--rgb] [--bmp] [--matte #RRGGBB] WIDTH HEIGHT IN.svg OUT
//
// The SVG's view box is drawn onto WIDTH x HEIGHT pixels. Without options the
// result is a PNG with an alpha channel (8 bits per channel). --rgb lays the
// picture over the matte colour (black unless --matte says otherwise) and
// writes a PNG without alpha; --bmp does the same and writes a 24-bit bitmap.
// A picture that does not come out at the size asked for is an error, so that
// a skin can never ship a picture of the wrong size.

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int Fail(const std::string& Text)
{
    std::fprintf(stderr, "skinrender: %s\n", Text.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Fonts are needed for texts in the pictures, a screen is not.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication App(argc, argv);

    bool Rgb = false;
    bool Bmp = false;
    QColor Matte(Qt::black);
    std::string Args[4];
    int Count = 0;
    for (int I = 1; I < argc; ++I) {
        const std::string A = argv[I];
        if (A == "--rgb")
            Rgb = true;
        else if (A == "--bmp")
            Rgb = Bmp = true;
        else if (A == "--matte" && I + 1 < argc) {
            Matte = QColor(QString::fromStdString(argv[++I]));
            if (!Matte.isValid())
                return Fail("no colour: " + std::string(argv[I]));
        } else if (Count < 4)
            Args[Count++] = A;
        else
            return Fail("too many arguments");
    }
    if (Count != 4)
        return Fail("usage: skinrender [--rgb] [--bmp] [--matte #RRGGBB] WIDTH HEIGHT IN.svg OUT");
    const int Width = std::atoi(Args[0].c_str());
    const int Height = std::atoi(Args[1].c_str());
    if (Width <= 0 || Height <= 0 || Width > 4096 || Height > 4096)
        return Fail("bad size " + Args[0] + " x " + Args[1]);

    QSvgRenderer Renderer(QString::fromStdString(Args[2]));
    if (!Renderer.isValid())
        return Fail("cannot read " + Args[2]);

    QImage Image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    Image.fill(Rgb ? Matte : QColor(Qt::transparent));
    {
        QPainter P(&Image);
        P.setRenderHint(QPainter::Antialiasing, true);
        P.setRenderHint(QPainter::TextAntialiasing, true);
        P.setRenderHint(QPainter::SmoothPixmapTransform, true);
        Renderer.render(&P, QRectF(0, 0, Width, Height));
    }
    const QImage Out = Rgb ? Image.convertToFormat(QImage::Format_RGB888)
                           : Image.convertToFormat(QImage::Format_ARGB32);
    if (Out.width() != Width || Out.height() != Height)
        return Fail("wrong size for " + Args[3]);
    if (!Out.save(QString::fromStdString(Args[3]), Bmp ? "BMP" : "PNG"))
        return Fail("cannot write " + Args[3]);
    return 0;
}
