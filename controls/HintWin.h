#pragma once
// THintWin: shows the full text of a truncated cell, box or label in place, over the control.
// One window is shared by every form; controls call it from their mouse moves.

#include <QLabel>
#include <QPoint>
#include <QPointer>

class QAbstractItemView;
class QTreeWidget;
class QListWidget;
class TParEdit;
class TParamGrid;

class THintWin : public QLabel {
    Q_OBJECT
public:
    explicit THintWin(QWidget* parent = nullptr);
    ~THintWin() override;

    // Shows `text` at the control's point (x, y) when it is wider than `width`; true when the
    // window is shown or stays shown.
    bool ShowHintWin(QWidget* control, int x, int width, const QString& text, int y);
    void HideHintWin();
    QWidget* Control() const { return m_control; }

    // Mouse-move handlers of the kinds of controls (positions in the control's coordinates).
    void LViewMouseMove(QTreeWidget* view, QPoint pos);
    void ColLViewMouseMove(QTreeWidget* view, QPoint pos);
    void ListBoxMouseMove(QListWidget* list, QPoint pos);
    void StringGridMouseMove(TParamGrid* grid, QPoint pos);
    void ParEditMouseMove(TParEdit* box, QPoint pos);
    void LblMouseMove(QLabel* label, QPoint pos);
    // Feeds LblMouseMove from every label of `form` (labels with word wrap never show hints).
    void HookLabels(QWidget* form);

    // Whether the hint shows at all: tests turn off the checks that need a real pointer and an
    // active window (the offscreen platform has neither).
    static inline bool RequireActivePointer = true;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool controlUnderMouse(QWidget* control) const;
    int visibleWidth(QWidget* control, int x, int width) const;

    QPointer<QWidget> m_control;
    QPoint m_lastPos;
};

// The program's hint window; null until the main window (or a test) creates one.
extern QPointer<THintWin> HintWin;
