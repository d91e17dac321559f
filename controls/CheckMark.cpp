/*
 * Paints a check-box cell. With a parameter, the item is read through UpdValues with 'R', a
 * LookUpIndex above 0 means checked, and the rect loses a pixel at top and bottom. The rect is
 * filled with the brush, then a three-point tick in the pen colour is scaled to the height. For a
 * height of 30, g is 20 and the tick is 32 wide and 20 high; a height of 10 or less draws no tick.
 */
#include "controls/CheckMark.h"

#include "params/Parameter.h"

#include <QPainter>
#include <QPolygon>

void DrawCheckMark(QPainter& painter, QRect rect, TParameter* parameter, int item, bool checked)
{
    if (parameter) {
        if (parameter->DataType != dtCheckBox) return;
        QString unused;
        parameter->UpdValues(unused, item, 'R');
        checked = parameter->LookUpIndex > 0;
        rect.adjust(0, 1, 0, -1);
    }
    painter.fillRect(rect, painter.brush());
    if (!checked) return;

    // A tick of three points scaled to the height: down-right stroke, then up to the top.
    const int g = rect.height() - 10;
    if (g <= 0) return;
    const int cx = rect.left() + rect.width() / 2;
    const int top = rect.top() + rect.height() / 2 - g / 2;
    const int x1 = cx - (8 * g / 5) / 2;
    const int y1 = top + 2 * g / 5;
    const int x2 = x1 + 3 * g / 5;
    const int y2 = y1 + 3 * g / 5;
    const int x3 = x2 + (y2 - top);
    const QPolygon tick({QPoint(x1, y1), QPoint(x2, y2), QPoint(x3, top)});

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(painter.pen().color(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.drawPolyline(tick);
    pen.setWidth(1);
    painter.setPen(pen);
    painter.drawLine(QPoint(x2, y2), QPoint(x2, y2 + 1));
    painter.restore();
}
