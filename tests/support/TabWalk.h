#pragma once
// The controls the Tab key visits in a window, as a keyboard user meets them: from the control
// that has the focus, Tab (or Shift+Tab) is pressed until the focus comes back round or stops.
#include <QApplication>
#include <QList>
#include <QPointer>
#include <QTest>
#include <QWidget>

inline QList<QWidget*> TabWalk(int maxSteps = 200, bool backward = false)
{
    QList<QWidget*> visited;
    QWidget* start = QApplication::focusWidget();
    if (!start) return visited;
    for (int step = 0; step < maxSteps; ++step) {
        QWidget* from = QApplication::focusWidget();
        if (!from) break;
        QTest::keyClick(from, backward ? Qt::Key_Backtab : Qt::Key_Tab, backward ? Qt::ShiftModifier : Qt::NoModifier);
        QWidget* now = QApplication::focusWidget();
        if (!now || now == start) break;
        visited << now;
    }
    return visited;
}

// The object names of `widgets`, their class where they have none.
inline QStringList NamesOf(const QList<QWidget*>& widgets)
{
    QStringList names;
    for (const QWidget* w : widgets)
        names << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    return names;
}
