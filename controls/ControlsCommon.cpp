/*
 * Defines the shared marking mode, the two message-text lists, the dpi scale helpers and the
 * drop-down arrow pictures. Both message lists start from the same default texts.
 */
#include "controls/ControlsCommon.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

bool MarkMode = false;

QStringList ParEditMsgs = DefaultParEditMsgs();
QStringList LanguageParEditMsgs = DefaultParEditMsgs();

// A negative index, or one past a list that was replaced by a shorter one, gives an empty string
// rather than failing.
QString ParEditMsg(int index) { return index >= 0 && index < ParEditMsgs.size() ? ParEditMsgs[index] : QString(); }

double DpiScale(double dpi)
{
    // 120 dpi screens keep the factor the forms were laid out with (not 1.25).
    if (dpi == 120.0) return 1.2317708333333333;
    return dpi / 96.0;
}

double DpiScale(const QWidget* widget)
{
    if (widget) return DpiScale(widget->logicalDpiY());
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a widget the primary screen's dpi is used; with no screen either, 96 dpi gives a
    // factor of 1.
    return DpiScale(screen ? screen->logicalDotsPerInch() : 96.0);
}

int ScaledPx(int value, double scale) { return int(std::lround(value * scale)); }

const QPixmap& DropDownArrow(bool enabled, bool small)
{
    static const QPixmap pictures[4] = {
        QPixmap(QStringLiteral(":/controls/DnArrowBmp.xpm")),
        QPixmap(QStringLiteral(":/controls/DnArrowBmpD.xpm")),
        QPixmap(QStringLiteral(":/controls/DnArrowSBmp.xpm")),
        QPixmap(QStringLiteral(":/controls/DnArrowSBmpD.xpm")),
    };
    // Small adds 2 and disabled adds 1, so a small, disabled arrow is picture 3.
    return pictures[(small ? 2 : 0) + (enabled ? 0 : 1)];
}
