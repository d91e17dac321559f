#pragma once
// TParEdit: a single-line box that shows and edits one item of one parameter. It reads the item
// from the memory image, filters keystrokes against the parameter's allowed characters, turns
// value-list parameters into a read-only text with a drop-down list (or a check box), validates
// the entry when the user leaves the box and writes it back. The parameter grid uses one box as
// its in-place editor, so every rule here also holds for grid cells.

#include "core/ValueAcceptance.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QListWidget;
class TParameter;
class TParamGrid;


class TParEdit : public QLineEdit {
    Q_OBJECT
public:
    // (Sender, text): may change the text; BeforeUpdate may also set UpdateCancelled.
    using TextEvent = std::function<void(QObject* sender, QString& text)>;
    using NotifyEvent = std::function<void(QObject* sender)>;
    // (Sender, key): setting the key to 0 consumes it.
    using KeyPressEvent = std::function<void(QObject* sender, QChar& key)>;

    explicit TParEdit(QWidget* parent = nullptr);
    ~TParEdit() override;

    // ---- Settings
    TParameter* Parameter = nullptr;
    TextEvent BeforeSetText;
    TextEvent BeforeUpdate;
    NotifyEvent OnSetText;
    KeyPressEvent OnKeyPress;
    int LabelPosition = 50;  // left edge of the label in 96-dpi units; 0 = no label
    int ParamIndex = 1;      // item shown, 1-based
    // Low byte: duplicate group (0 none; 'e', 'f', 'g' prefix rules; other codes equal texts).
    // DifferByImage: compare with the other items' stored values instead of shown texts.
    int DifferIndex = 0;
    static constexpr int DifferByImage = 0x100;
    bool AutoGenerate = false;
    // The form's rules check the entry themselves (its typed form differs from the stored one):
    // the generic value check is skipped and BeforeUpdate decides.
    bool OwnCheck = false;
    bool ArrowVisible = true;
    bool TopLabel = false;
    bool Ctl3D = false;

    // ---- Run-time state
    int ListIndex = -1;
    bool Marked = false;
    bool UpdateCancelled = false;
    // Set by BeforeUpdate when the handler stored the value itself: the box writes nothing.
    bool UpdateHandled = false;

    // ---- Operations
    // Completes the box once its parameter and place are set: labels, limits, hint, siblings.
    void Loaded();
    // What reading values needs of a newly bound parameter (list or check box), without the
    // box's looks: a grid reading its cells through its editor binds it column by column.
    // `forReading`: the box only reads values and is not shown meanwhile, so what a screen reader
    // is told of its kind waits for the next binding that shows it.
    void TakeParameterKind(bool forReading = false);
    // Shows the stored value of item ParamIndex.
    void SetText();
    // The value of item ParamIndex for a grid cell, through the same events as SetText; the
    // box's own text changes only when an OnSetText handler may read it.
    QString CellValue();
    // Validates the typed text and writes it when modified; true = an error was reported.
    bool ErrorCheck();
    // Writes the text without validation and without events.
    void UpdateParamValue();
    void UpdateListIndex();
    void UpdateHint();
    // The limits of the item being edited that its field rules computed (the parameter row keeps
    // its own): the key filter, the length, the checks on leaving and the hint follow them.
    void SetLimits(const FieldLimits& limits);
    const FieldLimits& Limits() const { return m_limits; }
    void ViewCombo();
    void CloseCombo();
    void ChangeCheckBox();
    void SetVisible(bool visible);
    void SetEnabled(bool enabled);

    bool IsLookup() const { return m_isLookup; }
    bool IsCheckBox() const { return m_isCheckBox; }
    bool ListOpen() const;
    QString Hint() const { return m_hint; }
    // Shows the parameter's name again in the box's labels (after a translation changed it).
    void RefreshLabels() { refreshLabels(); }
    void SetHint(const QString& hint);
    QLabel* Label() const { return m_label; }
    QLabel* TopLabelControl() const { return m_topLabel; }
    const std::vector<TParEdit*>& GeneratedBoxes() const { return m_generated; }
    // The drop-down list while it exists (for tests and the hint window).
    QListWidget* DropDownList() const { return m_list; }

    // ---- Grid editor binding (set by the grid)
    TParamGrid* Grid() const { return m_grid; }
    void BindToGrid(TParamGrid* grid) { m_grid = grid; }
    int GridColumn = 0;  // grid column the editor is bound to

    // Passes `key` through the character filter; on refusal shows the message and returns false.
    bool FilterKey(QChar key);
    // Paste and cut as Ctrl+V and Ctrl+X do them, for every way of asking (keys, menus, tool bar):
    // the pasted text is cut to the room the length limit leaves and at the first character the
    // filter refuses; lookup and read-only boxes take nothing.
    void PasteFiltered();
    void PasteFiltered(const QString& text);
    void CutChecked();
    // A mouse press on the grid asks the editor to open its list (or toggle) when it is entered.
    void SetClickPending(bool pending) { m_clickPending = pending; }
    // An error was reported on leaving and the box is about to take the focus back.
    bool ErrorPending() const { return m_errorPending; }
    // True when the box takes part in checks and writes (not marking, or the box/cell is marked).
    bool IsActive() const;
    // Keys that move, select, copy or leave without changing the text.
    static bool leavesTextAlone(const QKeyEvent& event);
    // Width of the text area (less the arrow while it is drawn).
    int TextAreaWidth() const;
    bool ArrowDrawn() const;
    // Width of the drop-down arrow drawn beside a list's text.
    int ArrowWidth() const;
    // Room a list box needs beyond its text: the arrow, the text's padding and the frame.
    int ListFrameRoom() const;
    // Height of the open list of `lines` lines where there is room (a longer list scrolls).
    int OpenListHeight(qsizetype lines) const;

protected:
    bool event(QEvent* event) override;
    // A key with Control or Alt that the box uses itself (marking, opening its list).
    bool ownModifiedKey(const QKeyEvent& event) const;
    void applyMaxLength(const QString& shown);
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    int listRowHeight() const;
    bool handleKeyDown(QKeyEvent* event);
    bool handleKeyPress(QKeyEvent* event);
    bool moveFocusOutside(int key);
    QWidget* controlAboveOrBelow(bool below) const;
    void toggleMark();
    void stepListIndex(int delta);
    void chooseListItem(int row);
    void takeFocusFromList();
    void placeLabels();
    void refreshLabels();
    void generateSiblings();
    void notifySetText();
    // Tells a screen reader that a list box's choice changed.
    void announceValue();
    void runBeforeSetText(QString& text);
    DifferPeers differPeers() const;
    void showMsg(const QString& text);
    void exitBox();
    void refocusAfterError();
    void applyLook();
    bool loadValue(QString& text, bool show);
    void showFocusOnLabel(bool on);
    QString itemValue(TParameter* parameter, int item) const;

    QPointer<QLabel> m_label;
    QPointer<QLabel> m_topLabel;
    QListWidget* m_list = nullptr;
    TParamGrid* m_grid = nullptr;  // the grid owns its editor
    std::vector<TParEdit*> m_generated;
    QString m_hint;
    FieldLimits m_limits;
    int m_listWidth = 0;
    bool m_isLookup = false;
    bool m_accessibleLookup = false;  // the kind the box's accessible interface was made for
    bool m_isCheckBox = false;
    bool m_clickPending = false;
    bool m_generatedBox = false;
    bool m_disabledForNoImage = false;
    bool m_checkingExit = false;
    bool m_skipExitCheck = false;
    bool m_errorPending = false;
    bool m_closingList = false;
    bool m_lime = false;
};

// Checks and writes the entry of the focused parameter box, as leaving it would. False when the
// entry was refused (the message was shown and the box keeps the focus); true when there was
// nothing to commit or it was written. Called before a page hides and before every command that
// reads the data.
bool CommitFocusedEntry();
