// The least any room panel on this desktop pays, as the baseline that the
// idle benchmark measures the panel against: a 638 x 469 frameless window
// repainted from a picture once a second with one short text over it (the
// count of its answers, as any panel shows a value), and one UDP round trip
// a second to the controller. Nothing of the panel's own code is in it.
//
//   bench_minimal_panel ADDRESS PORT FRAME
//
// FRAME is the request to send, in hexadecimal digits; the window is
// repainted when its answer came, or when the second is up without one.

#include <QApplication>
#include <QByteArray>
#include <QFont>
#include <QHostAddress>
#include <QImage>
#include <QNetworkDatagram>
#include <QPainter>
#include <QTimer>
#include <QUdpSocket>
#include <QWidget>

#include <cstdio>

namespace {

class TMinimalPanel : public QWidget
{
public:
    TMinimalPanel(const QHostAddress& Address, quint16 Port, QByteArray Request)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
          FPicture(638, 469, QImage::Format_RGB32), FAddress(Address), FPort(Port),
          FRequest(std::move(Request))
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedSize(FPicture.size());
        // A picture of its own: a plain gradient, as large as the window.
        for (int Y = 0; Y < FPicture.height(); ++Y) {
            auto* Line = reinterpret_cast<QRgb*>(FPicture.scanLine(Y));
            for (int X = 0; X < FPicture.width(); ++X)
                Line[X] = qRgb(X * 255 / FPicture.width(), Y * 255 / FPicture.height(), 96);
        }
        FFont.setPixelSize(20);
        FFont.setBold(true);
        FSocket.bind(QHostAddress::LocalHost, 0);
        connect(&FSocket, &QUdpSocket::readyRead, this, &TMinimalPanel::Answered);
        connect(&FTimer, &QTimer::timeout, this, &TMinimalPanel::Poll);
        FTimer.start(1000);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter P(this);
        P.drawImage(0, 0, FPicture);
        P.setFont(FFont);
        P.setPen(Qt::white);
        P.drawText(QPointF(40, 60), QString::number(FAnswers));
    }

private:
    void Poll()
    {
        // A second without an answer repaints all the same.
        if (FWaiting)
            update();
        FWaiting = true;
        FSocket.writeDatagram(FRequest, FAddress, FPort);
    }

    void Answered()
    {
        while (FSocket.hasPendingDatagrams())
            FSocket.receiveDatagram();
        if (!FWaiting)
            return;
        FWaiting = false;
        ++FAnswers;
        update();
    }

    QImage FPicture;
    QFont FFont;
    int FAnswers = 0;
    QUdpSocket FSocket;
    QTimer FTimer;
    QHostAddress FAddress;
    quint16 FPort;
    QByteArray FRequest;
    bool FWaiting = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication App(argc, argv);
    bool PortOk = false;
    const quint16 Port = argc == 4 ? QByteArray(argv[2]).toUShort(&PortOk) : 0;
    const QHostAddress Address(argc == 4 ? QString::fromLocal8Bit(argv[1]) : QString());
    const QByteArray Request = argc == 4 ? QByteArray::fromHex(argv[3]) : QByteArray();
    if (!PortOk || Address.isNull() || Request.isEmpty()) {
        std::fprintf(stderr, "usage: bench_minimal_panel ADDRESS PORT FRAME\n");
        return 2;
    }
    TMinimalPanel Panel(Address, Port, Request);
    Panel.show();
    return App.exec();
}
