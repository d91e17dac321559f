#pragma once
// Painting of check-box parameters: a tick when the item's value is at list position 1 or more.

#include <QRect>

class QPainter;
class TParameter;

// Fills `rect` with the painter's brush and, for a set item, draws the tick in the pen colour.
// With a parameter (it must be a check-box parameter, else nothing is drawn) the state is read
// from its item; without one `checked` decides.
void DrawCheckMark(QPainter& painter, QRect rect, TParameter* parameter, int item, bool checked = false);
