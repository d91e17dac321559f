/*
 * Paints the tool bar pictures with QPainter calls on a 32 by 32 logical grid. ToolIcon makes a
 * transparent pixmap sized for the application's device pixel ratio and hands its painter to draw,
 * which picks the picture by name. arrow and sheet are shapes shared by several pictures. A name
 * draw does not recognise leaves the pixmap empty, so the icon is fully transparent.
 */
#include "mainwindow/ToolIcons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QtMath>
#include <QPainterPath>
#include <QPixmap>
#include <QTransform>

namespace {

const QColor kInk(0x33, 0x44, 0x55);
const QColor kAccent(0x1E, 0x6F, 0xC8);
const QColor kPaper(0xFA, 0xFA, 0xF7);

// The path is an upward arrow from its tip at y 4 down to its base at y 24.
void arrow(QPainter& p, bool up)
{
    QPainterPath path;
    path.moveTo(16, 4);
    path.lineTo(26, 15);
    path.lineTo(20, 15);
    path.lineTo(20, 24);
    path.lineTo(12, 24);
    path.lineTo(12, 15);
    path.lineTo(6, 15);
    path.closeSubpath();
    // The matrix maps y to 28 - y, so the tip (16, 4) lands at (16, 24). The line drawn below at y
    // 28 is not transformed and stays under both arrows.
    if (!up) path = QTransform(1, 0, 0, -1, 0, 28).map(path);  // the same arrow, pointing down
    p.fillPath(path, kAccent);
    p.setPen(QPen(kInk, 1.5));
    p.drawLine(5, 28, 27, 28);
}

// Rule lines start 6 below the top, repeat every 4 and stop 3 above the bottom. For QRectF(9, 3,
// 14, 10) that gives a single line at y 9, since 13 is not below 10. The painter keeps the faint
// pen and the paper brush afterwards, so callers set their own before drawing more.
void sheet(QPainter& p, QRectF r)
{
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(kPaper);
    p.drawRoundedRect(r, 1.5, 1.5);
    p.setPen(QPen(kInk.lighter(180), 1.2));
    for (qreal y = r.top() + 6; y < r.bottom() - 3; y += 4) p.drawLine(QPointF(r.left() + 4, y), QPointF(r.right() - 4, y));
}

// The names are compared one by one; an unknown name paints nothing.
void draw(QPainter& p, const QString& name)
{
    p.setRenderHint(QPainter::Antialiasing);
    if (name == QLatin1String("open")) {
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(QColor(0xF2, 0xC1, 0x4E));
        p.drawRoundedRect(QRectF(4, 8, 24, 18), 2, 2);
        p.setBrush(QColor(0xF7, 0xD7, 0x7F));
        QPainterPath flap;
        flap.moveTo(4, 26);
        flap.lineTo(9, 13);
        flap.lineTo(30, 13);
        flap.lineTo(26, 26);
        flap.closeSubpath();
        p.drawPath(flap);
    } else if (name == QLatin1String("save")) {
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(kAccent);
        p.drawRoundedRect(QRectF(5, 5, 22, 22), 2.5, 2.5);
        p.setBrush(kPaper);
        p.drawRect(QRectF(9, 5, 14, 8));
        p.drawRect(QRectF(10, 18, 12, 9));
    } else if (name == QLatin1String("upload") || name == QLatin1String("download")) {
        // The name alone picks the direction: upload points up, download points down.
        arrow(p, name == QLatin1String("upload"));
    } else if (name == QLatin1String("print")) {
        // Order matters: the body covers the lower part of the first sheet, and the output sheet
        // is painted over the body.
        sheet(p, QRectF(9, 3, 14, 10));
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(QColor(0xB8, 0xC2, 0xCC));
        p.drawRoundedRect(QRectF(4, 12, 24, 11), 2, 2);
        sheet(p, QRectF(9, 19, 14, 10));
    } else if (name == QLatin1String("preview")) {
        sheet(p, QRectF(5, 3, 17, 23));
        p.setPen(QPen(kAccent, 2.5));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(19, 18), 6, 6);
        p.drawLine(QPointF(23.5, 22.5), QPointF(29, 28));
    } else if (name == QLatin1String("cut")) {
        p.setPen(QPen(kInk, 2));
        p.drawLine(QPointF(10, 4), QPointF(21, 21));
        p.drawLine(QPointF(22, 4), QPointF(11, 21));
        p.setPen(QPen(kAccent, 2.2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(9, 24), 4.5, 4.5);
        p.drawEllipse(QPointF(23, 24), 4.5, 4.5);
    } else if (name == QLatin1String("copy")) {
        // The second sheet is painted last and covers the overlap, so it sits on top.
        sheet(p, QRectF(4, 3, 16, 20));
        sheet(p, QRectF(12, 9, 16, 20));
    } else if (name == QLatin1String("paste")) {
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(QColor(0xC8, 0x9A, 0x5A));
        p.drawRoundedRect(QRectF(5, 5, 20, 24), 2, 2);
        p.setBrush(QColor(0xB8, 0xC2, 0xCC));
        p.drawRoundedRect(QRectF(10, 2, 10, 6), 1.5, 1.5);
        sheet(p, QRectF(13, 12, 15, 17));
    } else if (name == QLatin1String("connect")) {
        p.setPen(QPen(kInk, 2));
        p.setBrush(kAccent);
        p.drawRoundedRect(QRectF(4, 12, 10, 9), 2, 2);
        p.drawRoundedRect(QRectF(18, 12, 10, 9), 2, 2);
        p.drawLine(QPointF(14, 16.5), QPointF(18, 16.5));
        p.drawLine(QPointF(1, 16.5), QPointF(4, 16.5));
        p.drawLine(QPointF(28, 16.5), QPointF(31, 16.5));
    } else if (name == QLatin1String("monitor")) {
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(QColor(0x22, 0x2B, 0x33));
        p.drawRoundedRect(QRectF(3, 5, 26, 18), 2, 2);
        p.setPen(QPen(QColor(0x4C, 0xD9, 0x64), 2));
        QPainterPath pulse;
        pulse.moveTo(6, 15);
        pulse.lineTo(11, 15);
        pulse.lineTo(14, 9);
        pulse.lineTo(18, 20);
        pulse.lineTo(21, 14);
        pulse.lineTo(26, 14);
        // With no brush the open pulse path is only stroked, not filled.
        p.setBrush(Qt::NoBrush);
        p.drawPath(pulse);
        p.setPen(QPen(kInk, 2));
        p.drawLine(QPointF(16, 23), QPointF(16, 27));
        p.drawLine(QPointF(10, 28), QPointF(22, 28));
    }
}

} // namespace

QIcon ToolIcon(const QString& name)
{
    // Drawn once, at the screen's pixel ratio.
    const qreal scale = std::max<qreal>(1.0, qApp->devicePixelRatio());
    // qCeil keeps fractional ratios from cutting pixels: a ratio of 1.25 gives a 40 by 40 pixmap.
    // setDevicePixelRatio then keeps the drawing coordinates in 32 logical units.
    QPixmap pixmap(qCeil(32 * scale), qCeil(32 * scale));
    pixmap.setDevicePixelRatio(scale);
    // The pixmap's initial pixels are undefined, so it is cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    draw(painter, name);
    // Painting is ended before the pixmap is handed to the icon.
    painter.end();
    return QIcon(pixmap);
}
