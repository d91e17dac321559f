/*
 * Draws a stacked bar chart of event counts per day, with a legend of the classes that occur and
 * date labels under the axis, and turns clicks and keys into a chosen day and class. setDays
 * stores the days and their largest total, which scales every bar. plotRect, slotWidth and barRect
 * give the geometry that paintEvent draws with, and dayAt and classAt invert that geometry for the
 * mouse. A keyboard cursor (day, class) is moved by moveCursor, which refreshes the tooltip and
 * accessible description; Enter, Space or a click copies the cursor into the choice and emits
 * chosen. A factory installed once per process gives the widget a read-only chart accessible whose
 * value is ValueText.
 */
#include "logview/LogTimeline.h"

#include "core/CommFunc.h"
#include "core/EventLog.h"
#include "ui/AccessibleRoles.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
// Extra room for the legend row, added on top of the text lines in both size hints.
constexpr int kLegendHeight = 18;
constexpr int kAxisHeight = 16;

// Screen-reader interface for the chart: its value is the chart's ValueText, and its state is the
// base state with read-only added.
class TimelineAccessible : public ValueTextAccessible {
public:
    explicit TimelineAccessible(TLogTimeline* chart) : ValueTextAccessible(chart, QAccessible::Chart) {}
    QString ValueText() const override { return static_cast<TLogTimeline*>(widget())->ValueText(); }
    QAccessible::State state() const override
    {
        QAccessible::State s = ValueTextAccessible::state();
        s.readOnly = true;
        return s;
    }
};

// Answers only for objects whose class name is TLogTimeline and that cast to one; for anything
// else it returns null, so Qt tries its other factories.
QAccessibleInterface* timelineAccessible(const QString& className, QObject* object)
{
    auto* chart = className == QLatin1String("TLogTimeline") ? qobject_cast<TLogTimeline*>(object) : nullptr;
    return chart ? new TimelineAccessible(chart) : nullptr;
}
} // namespace

// Sum of the day's counts over all classes; setDays takes the largest of these sums as the bar
// scale.
int TLogTimeline::Day::total() const
{
    int sum = 0;
    for (int count : counts) sum += count;
    return sum;
}

TLogTimeline::TLogTimeline(QWidget* parent) : QWidget(parent)
{
    // The static lambda runs on the first construction only, so the factory is installed once
    // however many charts are made.
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(timelineAccessible);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    setObjectName(QStringLiteral("LogTimeline"));
    // StrongFocus lets Tab and clicks give the chart focus, which the arrow-key cursor needs.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Events per day"));
    setAccessibleDescription(QStringLiteral("Bars of events per day by class. Arrow keys choose a bar, Enter filters the "
                                            "table to it, Escape clears the filter."));
    setToolTip(QStringLiteral("Events per day by class: click a bar to show only that day and class; Escape clears"));
}

QString TLogTimeline::className(int classIndex)
{
    static const char* const names[ClassCount] = {"Zone", "User", "Device", "Jamming", "Watchdog", "Signal",
                                                  "Radio watchdog", "Other"};
    // Out-of-range indexes, including -1 for no class, give an empty string.
    return classIndex >= 0 && classIndex < ClassCount ? QLatin1String(names[classIndex]) : QString();
}

QColor TLogTimeline::classColor(int classIndex)
{
    static const QColor colors[ClassCount] = {QColor(0xC6, 0x28, 0x28), QColor(0x15, 0x65, 0xC0), QColor(0xEF, 0x8F, 0x00),
                                              QColor(0x6A, 0x1B, 0x9A), QColor(0x45, 0x5A, 0x64), QColor(0x2E, 0x7D, 0x32),
                                              QColor(0x00, 0x83, 0x8F), QColor(0x9E, 0x9E, 0x9E)};
    // Out-of-range indexes draw gray.
    return classIndex >= 0 && classIndex < ClassCount ? colors[classIndex] : Qt::gray;
}

void TLogTimeline::setDays(std::vector<Day> days)
{
    // Recomputes the scale and keeps the keyboard cursor on an existing day: with 4 days a cursor
    // at 9 becomes 3, and an empty list sets it to -1. The cursor's class is left as it was.
    m_days = std::move(days);
    m_maxTotal = 0;
    for (const Day& day : m_days) m_maxTotal = std::max(m_maxTotal, day.total());
    m_cursorDay = m_days.empty() ? -1 : std::clamp(m_cursorDay, 0, int(m_days.size()) - 1);
    update();
}

void TLogTimeline::setChosen(const QDate& date, int classIndex)
{
    m_chosenDate = date;
    m_chosenClass = date.isValid() ? classIndex : -1;
    update();
}

QSize TLogTimeline::sizeHint() const
{
    // Seven text lines plus the legend allowance; the minimum hint uses five.
    return {480, fontMetrics().height() * 7 + kLegendHeight};
}

QSize TLogTimeline::minimumSizeHint() const
{
    return {160, fontMetrics().height() * 5 + kLegendHeight};
}

QRect TLogTimeline::plotRect() const
{
    // The legend strip takes a text line plus 4 pixels and a 2 pixel gap, and the date axis takes
    // a text line plus 2; the plot keeps 4 pixels free at each side.
    const int legend = fontMetrics().height() + 4;
    const int axis = fontMetrics().height() + 2;
    return rect().adjusted(4, legend + 2, -4, -axis);
}

double TLogTimeline::slotWidth() const
{
    // A few days do not turn into blocks: a bar is at most about four text lines wide.
    const double even = double(plotRect().width()) / std::max(int(m_days.size()), 1);
    // With a 400 pixel plot, 5 days and a 16 pixel font, even is 80 and the cap is 64, so each
    // slot is 64 wide; with no days the division uses 1.
    return std::min(even, double(fontMetrics().height() * 4));
}

QRect TLogTimeline::barRect(int day) const
{
    const QRect plot = plotRect();
    const double slot = slotWidth();
    // Slots are placed from the plot's left edge by the fractional slot width, so rounding does
    // not add up: day 3 with slot 10.5 starts 31 pixels in.
    const int left = plot.left() + int(day * slot);
    // Bars get a 2 pixel gap once slots are at least 4 wide, and they never drop below 1 pixel:
    // slot 64 gives 62, slot 3 gives 3, and slot 0.5 gives 1.
    const int width = std::max(1, int(slot) - (slot >= 4 ? 2 : 0));
    return {left, plot.top(), width, plot.height()};
}

int TLogTimeline::dayAt(int x) const
{
    const QRect plot = plotRect();
    if (m_days.empty() || x < plot.left()) return -1;
    // Inverts barRect's placement: with slot 64, an x 130 pixels right of the plot edge is day 2.
    // A point in the gap after a bar counts for that bar, and a point past the last day gives -1.
    const int day = int((x - plot.left()) / slotWidth());
    return day < int(m_days.size()) ? day : -1;
}

int TLogTimeline::classAt(int day, int y) const
{
    if (day < 0 || m_maxTotal == 0) return -1;
    const QRect bar = barRect(day);
    // Walks the stack upward from the bar bottom in class order, as paintEvent draws it. A bar 100
    // high with a maximum total of 50 gives 2 pixels per event, so 10 events of class 0 fill the
    // 20 pixels above the bottom.
    const double unit = double(bar.height()) / m_maxTotal;
    double bottom = bar.bottom() + 1;
    for (int c = 0; c < ClassCount; ++c) {
        const int count = m_days[size_t(day)].counts[size_t(c)];
        if (count == 0) continue;
        const double top = bottom - count * unit;
        // A hit is also accepted one pixel above each part, so the one-pixel parts that paintEvent
        // widens can still be clicked; a y above every part gives -1.
        if (y >= top - 1 && y < bottom) return c;
        bottom = top;
    }
    return -1;
}

void TLogTimeline::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    const QFontMetrics metrics = fontMetrics();

    // Legend: the classes that occur.
    std::array<bool, ClassCount> used{};
    // Only classes with a count on some day get a legend entry, laid out left to right as a color
    // box followed by the name.
    for (const Day& day : m_days)
        for (int c = 0; c < ClassCount; ++c) used[size_t(c)] = used[size_t(c)] || day.counts[size_t(c)] > 0;
    int x = 6;
    const int box = metrics.height() - 6;
    for (int c = 0; c < ClassCount; ++c) {
        if (!used[size_t(c)]) continue;
        painter.fillRect(QRect(x, 5, box, box), classColor(c));
        x += box + 4;
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(QPoint(x, 2 + metrics.ascent()), className(c));
        x += metrics.horizontalAdvance(className(c)) + 12;
    }

    const QRect plot = plotRect();
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    // Without days, or with only zero counts, there is nothing to scale, so the placeholder text
    // is drawn after the axis line.
    if (m_days.empty() || m_maxTotal == 0) {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(plot, Qt::AlignCenter, QStringLiteral("No events"));
        return;
    }
    for (int d = 0; d < int(m_days.size()); ++d) {
        const Day& day = m_days[size_t(d)];
        const QRect bar = barRect(d);
        // Uses the same scale and bottom-up class order as classAt, so clicks land on what is
        // drawn.
        const double unit = double(bar.height()) / m_maxTotal;
        double bottom = bar.bottom() + 1;
        for (int c = 0; c < ClassCount; ++c) {
            const int count = day.counts[size_t(c)];
            if (count == 0) continue;
            const double top = bottom - count * unit;
            // Top and bottom are truncated separately and each part is at least 1 pixel high, so
            // every nonzero class stays visible.
            const QRect part(bar.left(), int(top), bar.width(), std::max(1, int(bottom) - int(top)));
            QColor color = classColor(c);
            const bool chosen = m_chosenDate.isValid() && (day.date != m_chosenDate || c != m_chosenClass);
            if (chosen) color.setAlpha(90);  // the parts outside the choice fade
            painter.fillRect(part, color);
            // The focus frame marks the keyboard cursor only while the chart has focus.
            if (hasFocus() && d == m_cursorDay && c == m_cursorClass) {
                painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
                painter.drawRect(part.adjusted(0, 0, -1, -1));
            }
            bottom = top;
        }
    }
    // Dates under the axis: first and last, and as many between as fit.
    painter.setPen(palette().color(QPalette::Text));
    // Day and month as the rows write them.
    const LogDateFormat dates(SystemShortDatePattern());
    // A sample date sets the width reserved for every label.
    const QString sample = dates.dayMonth(QDate(2026, 12, 30));
    const int labelWidth = metrics.horizontalAdvance(sample) + 12;
    // Labels go on every step-th day so that each label has room within its step of slots: a 60
    // pixel label over 20 pixel slots puts a label on every third day.
    const int step = std::max(1, int(std::ceil(labelWidth / std::max(slotWidth(), 1.0))));
    int lastRight = -1000;
    for (int d = 0; d < int(m_days.size()); d += step) {
        const QString text = dates.dayMonth(m_days[size_t(d)].date);
        // A label near the right edge is pulled left to stay inside the widget, and it is skipped
        // if it would then overlap the previous label plus its 8 pixel gap.
        const int left = std::min(barRect(d).left(), width() - metrics.horizontalAdvance(text) - 2);
        if (left < lastRight) continue;
        painter.drawText(QPoint(left, height() - metrics.descent() - 1), text);
        lastRight = left + metrics.horizontalAdvance(text) + 8;
    }
}

void TLogTimeline::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const int day = dayAt(at.x());
    const int classIndex = classAt(day, at.y());
    // A click outside the plot, or on a slot above its stack, does nothing.
    if (day < 0 || classIndex < 0) return;
    // The cursor follows the click, so keyboard use continues from the clicked part; the choice is
    // then set and emitted.
    moveCursor(day, classIndex);
    setChosen(m_days[size_t(day)].date, classIndex);
    emit chosen(m_chosenDate, m_chosenClass);
}

void TLogTimeline::moveCursor(int day, int classIndex)
{
    // Callers pass a day inside m_days; the class may be -1 when nextClass finds no events.
    m_cursorDay = day;
    m_cursorClass = classIndex;
    describeCursor();
    update();
}

QString TLogTimeline::ValueText() const
{
    // Without a cursor on an existing day, the summary counts all days and all their events.
    if (m_cursorDay < 0 || m_cursorDay >= int(m_days.size())) {
        int events = 0;
        for (const Day& day : m_days) events += day.total();
        return QStringLiteral("%1 days, %2 events").arg(m_days.size()).arg(events);
    }
    const Day& day = m_days[size_t(m_cursorDay)];
    return QStringLiteral("%1: %2 %3 events of %4")
        .arg(QLocale().toString(day.date, QLocale::LongFormat))
        .arg(m_cursorClass >= 0 ? day.counts[size_t(m_cursorClass)] : day.total())
        .arg(className(m_cursorClass).toLower())
        .arg(day.total());
}

void TLogTimeline::describeCursor()
{
    // Nothing is announced while the cursor is off the days, so the last description stays.
    if (m_cursorDay < 0 || m_cursorDay >= int(m_days.size())) return;
    const QString text = ValueText();
    setAccessibleDescription(text);
    setToolTip(text);
    // Both a description change and a value change are sent, so screen readers that follow either
    // one hear the new part.
    QAccessibleEvent event(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
    QAccessibleValueChangeEvent changed(this, text);
    QAccessible::updateAccessibility(&changed);
}

// The first (or next/previous) class with events on a day, from `from` in direction `step`.
static int nextClass(const TLogTimeline::Day& day, int from, int step)
{
    // Returns -1 at once when from is outside 0..ClassCount-1, which is how Up and Down stop at
    // the top and bottom of a stack.
    for (int c = from; c >= 0 && c < TLogTimeline::ClassCount; c += step)
        if (day.counts[size_t(c)] > 0) return c;
    return -1;
}

void TLogTimeline::focusInEvent(QFocusEvent* event)
{
    // The first focus puts the cursor on day 0's lowest class with events, or on class -1 if that
    // day has none.
    if (m_cursorDay < 0 && !m_days.empty()) moveCursor(0, nextClass(m_days[0], 0, 1));
    QWidget::focusInEvent(event);
    update();
}

void TLogTimeline::keyPressEvent(QKeyEvent* event)
{
    // Without days, every key goes on to QWidget, so Escape and other keys still reach the parent
    // widgets.
    if (m_days.empty()) return QWidget::keyPressEvent(event);
    const int last = int(m_days.size()) - 1;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // With no cursor (-1), both Right and Left land on day 0; at either end the cursor stays
        // where it is. Each move goes to the lowest class with events.
        const int day = std::clamp(m_cursorDay + (event->key() == Qt::Key_Left ? -1 : 1), 0, last);
        moveCursor(day, nextClass(m_days[size_t(day)], 0, 1));
        return;
    }
    case Qt::Key_Home:
    case Qt::Key_End: {
        const int day = event->key() == Qt::Key_Home ? 0 : last;
        moveCursor(day, nextClass(m_days[size_t(day)], 0, 1));
        return;
    }
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (m_cursorDay < 0) return;
        const Day& day = m_days[size_t(m_cursorDay)];
        // Up goes to higher class indexes, which are stacked higher. It skips classes with no
        // events and stays put at the end of the stack.
        const int step = event->key() == Qt::Key_Up ? 1 : -1;
        const int next = nextClass(day, m_cursorClass + step, step);
        if (next >= 0) moveCursor(m_cursorDay, next);
        return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Choosing needs a cursor class, so a day without class events cannot be chosen from the
        // keyboard.
        if (m_cursorDay < 0 || m_cursorClass < 0) return;
        setChosen(m_days[size_t(m_cursorDay)].date, m_cursorClass);
        emit chosen(m_chosenDate, m_chosenClass);
        return;
    case Qt::Key_Escape:
        // With no choice, Escape goes on to QWidget, so the window's own Escape handling can run.
        if (!m_chosenDate.isValid()) return QWidget::keyPressEvent(event);
        setChosen({}, -1);
        emit chosen({}, -1);
        return;
    default: QWidget::keyPressEvent(event);
    }
}
