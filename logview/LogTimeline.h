#pragma once
// A small painted chart of log events per day, each day's bar stacked by event class. A click on
// a bar part (or Enter on the part chosen with the arrow keys) chooses that day and class;
// Escape clears the choice. The chart names itself and its current part for screen readers.

#include <QDate>
#include <QWidget>
#include <array>
#include <vector>

class TLogTimeline : public QWidget {
    Q_OBJECT
public:
    static constexpr int ClassCount = 8;  // the seven event classes and "Other"
    struct Day {
        QDate date;
        std::array<int, ClassCount> counts{};
        int total() const;
    };

    explicit TLogTimeline(QWidget* parent = nullptr);

    // Days in order, each with its counts by class (class index 0..6, 7 for events without class).
    void setDays(std::vector<Day> days);
    const std::vector<Day>& days() const { return m_days; }
    // The chosen day and class, shown highlighted; an invalid date for none.
    void setChosen(const QDate& date, int classIndex);
    QDate chosenDate() const { return m_chosenDate; }
    int chosenClass() const { return m_chosenClass; }
    static QString className(int classIndex);
    static QColor classColor(int classIndex);
    // What the chart reads out as its value: the bar part under the keyboard's position, else
    // how many days and events it shows.
    QString ValueText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A bar part was chosen (date, class) or the choice cleared (invalid date, -1).
    void chosen(const QDate& date, int classIndex);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    QRect plotRect() const;
    double slotWidth() const;
    QRect barRect(int day) const;
    // The class part of day `day` at `y`, or -1.
    int classAt(int day, int y) const;
    int dayAt(int x) const;
    void moveCursor(int day, int classIndex);
    void describeCursor();

    std::vector<Day> m_days;
    int m_maxTotal = 0;
    QDate m_chosenDate;
    int m_chosenClass = -1;
    int m_cursorDay = -1;    // the keyboard's position
    int m_cursorClass = -1;
};
