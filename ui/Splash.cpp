/*
 * Shows the startup splash. BuiltInPicture paints the title card into a pixmap in three layers:
 * background, emblem and texts. The widget's constructor uses LogoImg.jpg instead when that file
 * loads, sizes and places itself after the picture, and paintEvent only copies the pixmap.
 * ShowSplash creates the widget and forces a first paint. WaitAndCloseSplash keeps processing
 * events until the deadline set at construction has passed, then destroys the widget.
 */
#include "ui/Splash.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScreen>
#include <QThread>
#include <algorithm>

#ifndef VANTOR_VERSION_TEXT
// Without a version text from the build, the left side of the bottom band stays empty.
#define VANTOR_VERSION_TEXT ""
#endif

namespace {

const QColor Accent(79, 209, 197);
const QColor Ink(0xF4, 0xF8, 0xFC);
const QColor SoftInk(0xA9, 0xC1, 0xD9);
const QColor DimInk(0x7F, 0x98, 0xB2);

// Sizes are in pixels, so the text keeps its place in the fixed 600×401 card whatever the screen's
// DPI. A spacing of 0 keeps the font's own spacing.
QFont cardFont(int pixelSize, QFont::Weight weight = QFont::Normal, qreal letterSpacing = 0)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    if (letterSpacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

void paintBackground(QPainter& p, const QRectF& r)
{
    QLinearGradient base(r.topLeft(), r.bottomRight());
    base.setColorAt(0, QColor(0x0A, 0x1A, 0x30));
    base.setColorAt(1, QColor(0x12, 0x3B, 0x5E));
    p.fillRect(r, base);

    // For the 600×401 card the centre is at about (522, 297), and the glow fades out over a radius
    // of 330.
    const QPointF centre(r.width() * 0.87, r.height() * 0.74);
    QRadialGradient glow(centre, r.width() * 0.55);
    glow.setColorAt(0, QColor(Accent.red(), Accent.green(), Accent.blue(), 70));
    glow.setColorAt(1, QColor(Accent.red(), Accent.green(), Accent.blue(), 0));
    p.fillRect(r, glow);

    // Rings of a radio signal spreading from the lower right.
    p.setBrush(Qt::NoBrush);
    // Seven rings 46 apart, radius 46 to 322, fade outward: alpha max(10, 48 − 5i) gives 43 for
    // the first ring and 13 for the seventh.
    for (int i = 1; i <= 7; ++i) {
        QColor ring = Accent;
        ring.setAlpha(std::max(10, 48 - i * 5));
        p.setPen(QPen(ring, 1.6));
        const qreal radius = 46.0 * i;
        p.drawEllipse(centre, radius, radius);
    }
}

// A rounded tile with a shield carrying a signal sign.
void paintEmblem(QPainter& p, const QPointF& at)
{
    // Every coordinate is an offset from `at`; the tile is 56 square with corners of radius 14.
    const QRectF tile(at, QSizeF(56, 56));
    QLinearGradient fill(tile.topLeft(), tile.bottomRight());
    fill.setColorAt(0, QColor(0x2B, 0xB3, 0xA9));
    fill.setColorAt(1, QColor(0x1E, 0x7F, 0xB8));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(tile, 14, 14);

    // The shield spans x 14 to 42 and y 10 to 47 in the tile and is symmetric about x = 28.
    QPainterPath shield;
    shield.moveTo(at + QPointF(28, 10));
    shield.lineTo(at + QPointF(42, 15));
    shield.lineTo(at + QPointF(42, 27));
    shield.cubicTo(at + QPointF(42, 37), at + QPointF(36, 43), at + QPointF(28, 47));
    shield.cubicTo(at + QPointF(20, 43), at + QPointF(14, 37), at + QPointF(14, 27));
    shield.lineTo(at + QPointF(14, 15));
    shield.closeSubpath();
    p.setBrush(Ink);
    p.drawPath(shield);

    const QPointF source = at + QPointF(28, 35);
    p.setBrush(QColor(0x1E, 0x7F, 0xB8));
    p.drawEllipse(source, 2.6, 2.6);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x1E, 0x7F, 0xB8), 2.2, Qt::SolidLine, Qt::RoundCap));
    // Angles are in sixteenths of a degree, so each arc starts at 50° and spans 80°, reaching 130°
    // and facing upward from the dot.
    for (qreal radius : {7.0, 12.0})
        p.drawArc(QRectF(source.x() - radius, source.y() - radius, 2 * radius, 2 * radius), 50 * 16, 80 * 16);
}

void paintTexts(QPainter& p, const QRectF& r)
{
    // The left margin equals the emblem's x. The brand lines start at 120, past the emblem's right
    // edge at 104, with baselines inside its height of 56 to 112.
    const qreal left = 48;
    p.setPen(Accent);
    p.setFont(cardFont(15, QFont::Bold, 4));
    p.drawText(QPointF(left + 72, 82), QStringLiteral("VANTOR"));
    p.setPen(DimInk);
    p.setFont(cardFont(12));
    p.drawText(QPointF(left + 72, 101), QStringLiteral("Panel configuration suite"));

    p.setPen(Ink);
    p.setFont(cardFont(38, QFont::Bold));
    p.drawText(QPointF(left, 200), QStringLiteral("Vovavu Dorezevire"));
    p.setPen(SoftInk);
    p.setFont(cardFont(15));
    p.drawText(QPointF(left, 232), QStringLiteral("Remote configuration for wireless intruder-alarm panels"));
    p.fillRect(QRectF(left, 252, 44, 3), Accent);

    // On the 401-high card the band covers y 349 to 401, with a faint one-pixel line along its
    // top.
    const QRectF band(0, r.height() - 52, r.width(), 52);
    p.fillRect(band, QColor(0, 0, 0, 70));
    p.fillRect(QRectF(0, band.top(), r.width(), 1), QColor(255, 255, 255, 22));
    p.setFont(cardFont(12));
    p.setPen(DimInk);
    const QRectF text = band.adjusted(left, 0, -left, 0);
    const QString version = QStringLiteral(VANTOR_VERSION_TEXT);
    if (!version.isEmpty())
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Version ") + version);
    // The status text is right-aligned and is drawn whether or not there is a version.
    p.drawText(text, Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("Starting\u2026"));
}

} // namespace

QPixmap TspeLogoBMap::BuiltInPicture(qreal devicePixelRatio)
{
    // The pixmap holds physical pixels: at ratio 2 it is 1200×802, yet it paints as 600×401.
    QPixmap picture(QSize(PictureWidth, PictureHeight) * devicePixelRatio);
    picture.setDevicePixelRatio(devicePixelRatio);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF r(0, 0, PictureWidth, PictureHeight);
    // Later layers paint over earlier ones, so this order keeps the texts above the glow and
    // rings.
    paintBackground(p, r);
    paintEmblem(p, QPointF(48, 56));
    paintTexts(p, r);
    return picture;
}

TspeLogoBMap::TspeLogoBMap(int minimumMs, const QString& folder)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint), m_closeAt(minimumMs)
{
    setObjectName(QStringLiteral("speLogoBMap"));
    setWindowTitle(QStringLiteral("HV Vovavu Dorezevire"));
    // The splash does not take activation from other windows when it appears.
    setAttribute(Qt::WA_ShowWithoutActivating);

    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the area is just the card size, so a larger file picture is reduced
    // to fit that.
    const QRect area = screen ? screen->geometry() : QRect(0, 0, PictureWidth, PictureHeight);
    // An empty folder means the current directory.
    const QString file = QDir(folder.isEmpty() ? QDir::currentPath() : folder).filePath(QStringLiteral("LogoImg.jpg"));
    if (QFileInfo::exists(file)) {
        QPixmap own(file);
        if (!own.isNull()) {
            // A picture larger than the screen is shown reduced so that the window fits.
            if (own.width() > area.width() || own.height() > area.height())
                own = own.scaled(area.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
            m_picture = own;
            m_fromFile = true;
        }
    }
    // The card is drawn at the primary screen's ratio so it stays sharp on high-DPI screens.
    if (!m_fromFile) m_picture = BuiltInPicture(screen ? screen->devicePixelRatio() : 1.0);

    // The device-independent size divides out the ratio. A loaded file has ratio 1, so its pixel
    // size is used; the built-in card always comes to 600×401.
    const QSize size = m_picture.deviceIndependentSize().toSize();
    setFixedSize(size);
    QRect frame(QPoint(0, 0), size);
    frame.moveCenter(area.center());
    // A file picture stays vertically centred but sits 20 from the screen's left edge.
    if (m_fromFile) frame.moveLeft(20);
    move(frame.topLeft());
}

void TspeLogoBMap::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, m_picture);
}

std::unique_ptr<TspeLogoBMap> ShowSplash(int minimumMs, const QString& folder)
{
    auto splash = std::make_unique<TspeLogoBMap>(minimumMs, folder);
    // repaint paints at once instead of waiting for the event loop, and processEvents lets the
    // window system map the window before startup work blocks.
    splash->show();
    splash->repaint();
    QCoreApplication::processEvents();
    return splash;
}

void WaitAndCloseSplash(std::unique_ptr<TspeLogoBMap>& splash)
{
    if (!splash) return;
    // The splash waits in steps of up to 5 ms, processing events so it still repaints. With 12 ms
    // left the thread sleeps 5 ms; with 3 left, 3; once the deadline has passed, 0.
    while (!splash->mayClose()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(std::clamp<qint64>(splash->remainingMs(), 0, 5));
    }
    // Resetting destroys the widget, which closes the window.
    splash.reset();
}
