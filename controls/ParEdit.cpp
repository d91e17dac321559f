#include "controls/ParEdit.h"

#include "ui/AccessibleRoles.h"
#include "ui/MessageBoxes.h"
#include "core/MessageTexts.h"
#include "controls/CheckMark.h"
#include "controls/ControlsCommon.h"
#include "controls/HintWin.h"
#include "controls/ParGrid.h"
#include "core/ValueAcceptance.h"
#include "params/Convert.h"
#include "params/DataInfo.h"
#include "params/Parameter.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionFrame>
#include <QTimer>

namespace {

constexpr Qt::KeyboardModifiers kModifierMask = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
constexpr int kListTextPad = 2;  // between a list's text and its frame or arrow
constexpr int kListRowsShown = 7;  // rows of an open list; longer lists scroll
constexpr int kListFrame = 1;      // the open list's plain box frame

bool isArrowKey(int key) { return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right; }

bool imageUsable(const TParameter* parameter)
{
    return parameter && parameter->DataInfo && parameter->DataInfo->hasBuffer();
}

}  // namespace

namespace {

// What a screen reader is told of a value-list box: a combo box whose current choice is both its
// value and its (read-only) text, or a check box that is checked or not. The text interface is what
// the desktop's accessibility bus publishes a combo box's value through. Boxes that take typing
// keep the ordinary line-edit interface.
class ParEditAccessible : public ValueTextAccessible {
public:
    explicit ParEditAccessible(TParEdit* box)
        : ValueTextAccessible(box, box->IsCheckBox() ? QAccessible::CheckBox : QAccessible::ComboBox)
    {
    }
    QString ValueText() const override { return box()->text(); }
    QAccessible::Role role() const override
    {
        return box()->IsCheckBox() ? QAccessible::CheckBox : QAccessible::ComboBox;
    }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (box()->IsCheckBox()) return QAccessibleWidget::interface_cast(t);
        return ValueTextAccessible::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override
    {
        if (box()->IsCheckBox()) return QAccessibleWidget::text(t);
        return ValueTextAccessible::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;  // the value is chosen from the list, never typed
        if (box()->IsCheckBox()) {
            s.checkable = true;
            s.checked = box()->ListIndex != 0;
        } else {
            s.hasPopup = true;
            s.expanded = box()->ListOpen();
        }
        return s;
    }

    // Where each character of the shown choice stands, for a reader's magnifier.
    QRect characterRect(int offset) const override
    {
        const QString shown = box()->text();
        if (offset < 0 || offset >= shown.size()) return {};
        const QFontMetrics metrics = box()->fontMetrics();
        const QRect area = box()->contentsRect();
        const int x = area.left() + 2 + metrics.horizontalAdvance(shown.left(offset));
        const QRect local(x, area.top() + (area.height() - metrics.height()) / 2,
                          metrics.horizontalAdvance(shown.at(offset)), metrics.height());
        return QRect(box()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint local = box()->mapFromGlobal(point);
        if (!box()->rect().contains(local)) return -1;
        return std::min(box()->cursorPositionAt(local), std::max(characterCount() - 1, 0));
    }

private:
    TParEdit* box() const { return static_cast<TParEdit*>(widget()); }
};

QAccessibleInterface* parEditAccessible(const QString& className, QObject* object)
{
    auto* box = className == QLatin1String("TParEdit") ? qobject_cast<TParEdit*>(object) : nullptr;
    return box && box->IsLookup() ? new ParEditAccessible(box) : nullptr;
}

}  // namespace

TParEdit::TParEdit(QWidget* parent) : QLineEdit(parent)
{
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(parEditAccessible);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    setMouseTracking(true);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setAcceptDrops(false);  // dropped text would pass by the character filter
}

TParEdit::~TParEdit()
{
    // The labels stop reporting to this box first: a label being destroyed still sends events.
    for (QLabel* label : {m_label.data(), m_topLabel.data()}) {
        if (!label) continue;
        label->removeEventFilter(this);
        delete label;
    }
}

// ---- Loading

void TParEdit::TakeParameterKind(bool forReading)
{
    if (!Parameter) return;
    m_isLookup = !Parameter->GetLookUpList().isEmpty();
    m_isCheckBox = Parameter->DataType == dtCheckBox;
    // A box bound to a parameter of the other kind (the grid's editor moving between a typed and a
    // list column) is a different control to a screen reader: the interface made for the old kind
    // is dropped so that the next query builds the right one.
    if (forReading || m_accessibleLookup == m_isLookup) return;
    m_accessibleLookup = m_isLookup;
    if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(this))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(face));
}

void TParEdit::Loaded()
{
    if (!Parameter) return;
    TakeParameterKind();

    if (LabelPosition != 0 && !m_label && parentWidget() && !m_grid) {
        m_label = new QLabel(parentWidget());
        m_label->setBuddy(this);  // screen readers name the box by its label
        m_label->setMouseTracking(true);
        m_label->installEventFilter(this);
        m_label->setVisible(isVisibleTo(parentWidget()));
    }
    if (TopLabel && !m_topLabel && parentWidget()) {
        m_topLabel = new QLabel(parentWidget());
        m_topLabel->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        m_topLabel->setVisible(isVisibleTo(parentWidget()));
    }
    placeLabels();

    // A grid's editor is loaded again by every refresh: what is already so is not set again.
    if (!toolTip().isEmpty()) setToolTip({});
    const Qt::CursorShape shape = m_isLookup ? Qt::ArrowCursor : Qt::IBeamCursor;
    if (!testAttribute(Qt::WA_SetCursor) || cursor().shape() != shape) setCursor(shape);
    applyMaxLength(text());
    if (Parameter->DataInfo && Parameter->DataInfo->ReadOnly) setReadOnly(true);
    UpdateHint();
    if (m_label) m_label->setText(Parameter->ParamName);
    if (m_topLabel) m_topLabel->setText(Parameter->ParamName);

    if (Parameter->ItemCount > 1 && !m_generatedBox) {
        if (m_label) m_label->setText(QString::number(ParamIndex));
        if (AutoGenerate) {
            if (m_label) m_label->setText(TopLabel ? QStringLiteral("1") : Parameter->ParamName + QStringLiteral(" 1"));
            generateSiblings();
        }
    }
    CloseCombo();
}

void TParEdit::generateSiblings()
{
    if (!m_generated.empty() || !parentWidget()) return;
    const double s = DpiScale(this);
    TParEdit* previous = this;
    for (int r = 1; r < Parameter->ItemCount; ++r) {
        auto* box = new TParEdit(parentWidget());
        box->m_generatedBox = true;
        box->Parameter = Parameter;
        box->LabelPosition = LabelPosition;
        box->TopLabel = false;
        box->Ctl3D = Ctl3D;
        box->ArrowVisible = ArrowVisible;
        box->OnKeyPress = OnKeyPress;
        box->AutoGenerate = true;
        box->ParamIndex = r + 1;
        box->setReadOnly(isReadOnly());
        const int top = Ctl3D ? y() + ScaledPx(r * 21, s) : y() + (height() - 1) * r;
        box->setGeometry(x(), top, width(), height());
        if (!Ctl3D) box->setFocusPolicy(Qt::ClickFocus);
        box->Loaded();
        box->SetHint(m_hint);
        if (box->m_label) {
            const QString number = QString::number(r + 1);
            box->m_label->setText(TopLabel ? number : Parameter->ParamName + u' ' + number);
        }
        box->setVisible(isVisibleTo(parentWidget()));
        setTabOrder(previous, box);
        previous = box;
        m_generated.push_back(box);
    }
}

void TParEdit::placeLabels()
{
    if (!m_label && !m_topLabel) return;
    const double s = DpiScale(this);
    if (m_label) {
        const int offset = ScaledPx(Ctl3D ? 2 : 3, s);
        const int left = ScaledPx(LabelPosition, s);
        const int top = y() + offset;
        m_label->setGeometry(left, top, std::max(0, x() - left - 1), std::max(height() - 2 * offset, fontMetrics().height()));
        m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (m_topLabel) {
        QPoint origin = pos();
        if (m_generatedBox && parentWidget() && m_topLabel->parentWidget() != parentWidget())
            origin = parentWidget()->mapToParent(origin);
        m_topLabel->setGeometry(origin.x() + 1, origin.y() - height() + 3, std::max(0, width() - 3), height() - 3);
    }
}

void TParEdit::refreshLabels()
{
    if (!Parameter) return;
    if (m_topLabel) m_topLabel->setText(Parameter->ParamName);
    if (!m_label) return;
    if (Parameter->ItemCount == 1)
        m_label->setText(Parameter->ParamName);
    else if (m_generatedBox && Ctl3D)
        m_label->setText(Parameter->ParamName + u' ' + QString::number(ParamIndex));
}

void TParEdit::UpdateHint()
{
    QString hint;
    if (Parameter && !isReadOnly()) {
        const QStringList range = m_limits.Range(*Parameter);
        if (Parameter->DataType == dtInteger)
            hint = QStringLiteral("Value Range: [%1 - %2]").arg(m_limits.MinValue(*Parameter)).arg(m_limits.MaxValue(*Parameter));
        else if (!range.isEmpty())
            hint = QStringLiteral("Character Range: ") + range.first();
    }
    SetHint(hint);
}

void TParEdit::applyMaxLength(const QString& shown)
{
    // Lookup boxes show list names, which the length limit of the stored value must not cut; a
    // stored value longer than the limit is shown whole (the limit would cut it, and the next
    // edit would store the cut value), and the range check refuses it when it is left.
    const int limit = m_limits.MaxLength(*Parameter) > 0 && !m_isLookup ? m_limits.MaxLength(*Parameter) : 32767;
    const int wanted = std::max(limit, int(shown.size()));
    if (maxLength() == wanted) return;
    // QLineEdit sets its text again for a new limit, which clears the modified flag: an entry not
    // yet written (a list choice before the box is left) must stay one.
    const bool modified = isModified();
    setMaxLength(wanted);
    if (modified) setModified(true);
}

void TParEdit::SetLimits(const FieldLimits& limits)
{
    m_limits = limits;
    if (Parameter) applyMaxLength(text());
    UpdateHint();
}

void TParEdit::SetHint(const QString& hint)
{
    m_hint = hint;
    // The range words follow the interface language; the hint itself stays as built.
    setStatusTip(TranslatedRangeHint(hint));
    setAccessibleDescription(TranslatedRangeHint(hint));
}

// ---- Showing and writing

void TParEdit::SetText()
{
    QString text;
    const bool loaded = loadValue(text, true);
    if (m_grid && !m_grid->Busy()) {
        if (loaded && m_grid->Col() == GridColumn && m_grid->Row() == ParamIndex) {
            m_grid->SetCell(GridColumn, ParamIndex, this->text());
            update();
        }
    } else {
        update();
    }
}

QString TParEdit::CellValue()
{
    QString text;
    return loadValue(text, false) ? text : QString();
}

bool TParEdit::loadValue(QString& text, bool show)
{
    CloseCombo();
    if (!MarkMode && Marked) Marked = false;
    applyLook();
    refreshLabels();
    if (!Parameter || !imageUsable(Parameter)) {
        clear();
        if (Parameter) {
            m_disabledForNoImage = true;
            SetEnabled(false);
        }
        return false;
    }
    if (m_disabledForNoImage) {
        // The image has data again: undo only what the missing buffer did.
        m_disabledForNoImage = false;
        SetEnabled(true);
    }

    Parameter->UpdValues(text, ParamIndex, 'R');
    ListIndex = Parameter->LookUpIndex;
    if (BeforeSetText || (m_grid && m_grid->BeforeSetText)) runBeforeSetText(text);
    // The box's own text is what handlers of OnSetText read; a grid filling its cells takes the
    // value directly (handlers do nothing while their grid is busy filling itself).
    const bool handlerReads = OnSetText && !(m_grid && m_grid->Busy());
    if (!m_isCheckBox && (show || handlerReads) && this->text() != text) {
        applyMaxLength(text);
        setText(text);
    }
    if (m_isCheckBox && !this->text().isEmpty()) clear();
    setModified(false);
    notifySetText();
    return true;
}

void TParEdit::runBeforeSetText(QString& text)
{
    if (BeforeSetText)
        BeforeSetText(this, text);
    else if (m_grid && m_grid->BeforeSetText)
        m_grid->BeforeSetText(m_grid, GridColumn - 1, text, ParamIndex);
}

void TParEdit::notifySetText()
{
    if (OnSetText) OnSetText(m_grid ? static_cast<QObject*>(m_grid) : this);
}

void TParEdit::UpdateParamValue()
{
    if (!Parameter) return;
    QString t = text();
    Parameter->LookUpIndex = ListIndex;
    Parameter->UpdValues(t, ParamIndex, 'W');
}

void TParEdit::UpdateListIndex()
{
    if (!imageUsable(Parameter)) return;
    QString unused;
    Parameter->UpdValues(unused, ParamIndex, 'R');
    ListIndex = Parameter->LookUpIndex;
}

bool TParEdit::IsActive() const
{
    if (!MarkMode) return true;
    if (m_grid) return m_grid->IsCellMarked(GridColumn, m_grid->Row());
    return Marked;
}

void TParEdit::showMsg(const QString& text) { AskMsg(text, MsgButtonsOk | MsgTypeInformation); }

QString TParEdit::itemValue(TParameter* parameter, int item) const
{
    QString value;
    if (parameter) parameter->UpdValues(value, item, 'R');
    return value;
}

// The values an entry must differ from: the other rows of a grid column, or the boxes of the
// same group under the same parent; in marking mode only the marked ones.
DifferPeers TParEdit::differPeers() const
{
    DifferPeers peers{DifferIndex & 0xFF, m_grid != nullptr, {}};
    const bool fromImage = DifferIndex & DifferByImage;
    if (m_grid) {
        for (int row = 1; row < m_grid->RowCount(); ++row) {
            if (row == m_grid->Row() || (MarkMode && !m_grid->IsCellMarked(GridColumn, row))) continue;
            peers.values << (fromImage ? itemValue(Parameter, row) : m_grid->Cell(GridColumn, row));
        }
    } else if (QWidget* parent = parentWidget()) {
        for (TParEdit* other : parent->findChildren<TParEdit*>(Qt::FindDirectChildrenOnly)) {
            if (other == this || (other->DifferIndex & 0xFF) != peers.code || (MarkMode && !other->Marked)) continue;
            peers.values << (fromImage ? itemValue(other->Parameter, other->ParamIndex) : other->text());
        }
    }
    return peers;
}

bool TParEdit::ErrorCheck()
{
    if (!Parameter) return false;
    const bool active = IsActive();
    const bool checkDuplicates = active && (DifferIndex & 0xFF) != 0 && !this->text().isEmpty();
    const ValueVerdict verdict = OwnCheck ? ValueVerdict{.text = this->text()}
                                          : AcceptEntry(*Parameter, this->text(), checkDuplicates ? differPeers() : DifferPeers{},
                                                        m_limits);
    QString text = verdict.text;
    if (text != this->text()) {  // an empty integer entry reads as 0
        setText(text);
        setModified(true);
    }
    if (!verdict.accepted() && active) {
        showMsg(VerdictText(verdict, ParEditMsgs));
        return true;
    }
    if (!isModified()) return false;

    if (active) {
        UpdateCancelled = UpdateHandled = false;
        if (BeforeUpdate) BeforeUpdate(m_grid ? static_cast<QObject*>(m_grid) : this, text);
        if (UpdateCancelled) return true;
        Parameter->LookUpIndex = ListIndex;
        try {
            if (!UpdateHandled) Parameter->UpdValues(text, ParamIndex, 'W');
        } catch (const EConvertError&) {
            // A text the parameter cannot store is refused like any invalid entry.
            showMsg(ReplaceMark(ParEditMsg(PemBadEntry), text));
            return true;
        }
    }
    SetText();
    return false;
}

// ---- Keys

bool TParEdit::FilterKey(QChar key)
{
    if (!Parameter) return true;
    const ValueVerdict verdict = AcceptKey(*Parameter, key, m_limits);
    if (!verdict.accepted()) showMsg(VerdictText(verdict, ParEditMsgs));
    return verdict.accepted();
}

namespace {

// Control keys that edit the box's own text (select all, copy, cut, paste, undo, redo, and
// moving or deleting by words). Every other Control or Alt key belongs to the window: the
// platform's text-editing bindings of such keys (Ctrl+U deletes the line, Ctrl+D a character)
// would otherwise take the menu's shortcuts and change the data.
bool isTextEditingKey(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers mods = event.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (!(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) return true;
    if (mods != Qt::ControlModifier) return false;
    switch (event.key()) {
    case Qt::Key_A:
    case Qt::Key_C:
    case Qt::Key_X:
    case Qt::Key_V:
    case Qt::Key_Z:
    case Qt::Key_Y:
    case Qt::Key_Insert:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return true;
    default:
        return false;
    }
}

} // namespace

bool TParEdit::leavesTextAlone(const QKeyEvent& event)
{
    if (event.matches(QKeySequence::Copy) || event.matches(QKeySequence::SelectAll)) return true;
    switch (event.key()) {
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_Home: case Qt::Key_End:
    case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_Tab: case Qt::Key_Backtab: case Qt::Key_Escape:
    case Qt::Key_Return: case Qt::Key_Enter:
        return true;
    default:
        return false;
    }
}

bool TParEdit::ownModifiedKey(const QKeyEvent& event) const
{
    const int key = event.key();
    const Qt::KeyboardModifiers mods = event.modifiers() & kModifierMask;
    if (MarkMode && mods == (Qt::ControlModifier | Qt::ShiftModifier))
        return key == Qt::Key_M || (m_grid && (key == Qt::Key_Up || key == Qt::Key_Down));
    return m_isLookup && mods == Qt::AltModifier && key == Qt::Key_Down;
}

bool TParEdit::event(QEvent* event)
{
    // Not taking the override lets the window's shortcut run.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto& key = *static_cast<QKeyEvent*>(event);
        if (ownModifiedKey(key)) {
            event->accept();
            return true;
        }
        if (!isTextEditingKey(key)) {
            event->ignore();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void TParEdit::keyPressEvent(QKeyEvent* event)
{
    if (handleKeyDown(event)) {
        event->accept();
        return;
    }
    // A Control or Alt key no shortcut took is not typed into the box.
    if (!isTextEditingKey(*event)) {
        event->ignore();
        return;
    }
    // In marking mode an unmarked box takes no typing: its edit could never be stored, and a
    // value that vanishes when the box is left would be lost without a word.
    if (!IsActive() && !leavesTextAlone(*event)) {
        event->accept();
        return;
    }
    if (handleKeyPress(event)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TParEdit::toggleMark()
{
    Marked = !Marked;
    if (Marked) setModified(true);
    applyLook();
    update();
}

bool TParEdit::handleKeyDown(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & kModifierMask;

    if (MarkMode && mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        if (m_grid && (key == Qt::Key_M || key == Qt::Key_Up || key == Qt::Key_Down)) {
            m_grid->ChangeMarked();
            if (key != Qt::Key_M) m_grid->EditorKey(key, Qt::NoModifier);
            if (Parameter && Parameter->DataInfo) Parameter->DataInfo->Modified = true;
            return true;
        }
        if (!m_grid && key == Qt::Key_M) {
            toggleMark();
            if (Parameter && Parameter->DataInfo) Parameter->DataInfo->Modified = true;
            return true;
        }
    }
    if (m_grid) {
        int gridKey = key;
        if (m_grid->OnKeyDown) m_grid->OnKeyDown(m_grid, gridKey, mods);
        if (gridKey == 0) return true;
        if (gridKey == Qt::Key_PageUp || gridKey == Qt::Key_PageDown) {
            m_grid->EditorKey(gridKey, mods);
            return true;
        }
    }
    // Enter commits the entry where it is. A refused one keeps the box; a standalone box then
    // leaves the key to its window (a dialog's default button).
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(mods & ~Qt::KeypadModifier & kModifierMask) && !isReadOnly()) {
        if (ErrorCheck() || m_grid) return true;
        return false;
    }
    if (key == Qt::Key_Space && m_isCheckBox && !isReadOnly()) {
        ChangeCheckBox();
        return true;
    }
    if (!Ctl3D && mods == Qt::NoModifier && isArrowKey(key)) {
        const bool whole = !text().isEmpty() && selectedText().size() == text().size();
        bool moves = key == Qt::Key_Up || key == Qt::Key_Down || whole || m_isLookup;
        if (key == Qt::Key_Left && !hasSelectedText() && cursorPosition() == 0) moves = true;
        if (key == Qt::Key_Right && !hasSelectedText() && cursorPosition() == text().size()) moves = true;
        if (moves) {
            if (m_grid) {
                m_grid->EditorKey(key, mods);
                return true;
            }
            if (moveFocusOutside(key)) return true;
        }
    }
    if (m_isLookup && !isReadOnly()) {
        if (mods == Qt::NoModifier && (key == Qt::Key_Up || key == Qt::Key_Down)) {
            stepListIndex(key == Qt::Key_Up ? -1 : 1);
            return true;
        }
        if (mods == Qt::AltModifier && key == Qt::Key_Down) {
            ViewCombo();
            return true;
        }
    }
    return false;
}

bool TParEdit::handleKeyPress(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        // Esc takes back an entry; with nothing to take back a standalone box leaves it to its
        // window, so that a dialog closes from any of its boxes.
        const QString before = text();
        CloseCombo();
        SetText();
        return m_grid || text() != before;
    }
    if (event->matches(QKeySequence::Cut)) {
        CutChecked();
        return true;
    }
    if (event->matches(QKeySequence::Paste)) {
        PasteFiltered();
        return true;
    }
    const QString typed = event->text();
    const bool printable = !typed.isEmpty() && typed[0].unicode() >= 32 && typed[0] != QChar(127);
    if (printable || key == Qt::Key_Backspace) {
        const QChar original = key == Qt::Key_Backspace ? QChar(8) : typed[0];
        QChar k = original;
        if (m_grid && m_grid->OnKeyPress)
            m_grid->OnKeyPress(m_grid, k);
        else if (OnKeyPress)
            OnKeyPress(this, k);
        if (k.isNull() || m_isLookup || isReadOnly()) return true;
        const bool full = text().size() == maxLength() && !hasSelectedText();
        if (k.unicode() >= 32 && !full && !FilterKey(k)) return true;
        if (k != original) {
            if (k.unicode() >= 32) insert(QString(k));
            return true;
        }
        return false;
    }
    // Enter that reaches this point belongs to the window (a dialog's default button): a value
    // list takes it only while its list is open, and the list handles it then.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return false;
    if (m_isLookup) return true;
    if (isReadOnly()) return !event->matches(QKeySequence::Copy) && !event->matches(QKeySequence::SelectAll);
    return false;
}

void TParEdit::CutChecked()
{
    if (m_isLookup || isReadOnly()) return;
    if (maxLength() + selectedText().size() - text().size() > 0) cut();
}

void TParEdit::PasteFiltered() { PasteFiltered(QGuiApplication::clipboard()->text()); }

void TParEdit::PasteFiltered(const QString& text)
{
    if (m_isLookup || isReadOnly()) return;
    const int room = maxLength() + int(selectedText().size()) - int(this->text().size());
    if (room <= 0) return;
    QString pasted = text.left(room);
    for (qsizetype k = 0; k < pasted.size(); ++k) {
        if (pasted[k].unicode() >= 32 && !FilterKey(pasted[k])) {
            pasted.truncate(k);
            break;
        }
    }
    if (!pasted.isEmpty()) insert(pasted);
}

// The nearest control that takes the focus straight above or below the box (overlapping its
// columns), however wide the gap a layout leaves.
QWidget* TParEdit::controlAboveOrBelow(bool below) const
{
    QWidget* top = window();
    const QRect me(mapTo(top, QPoint(0, 0)), size());
    QWidget* best = nullptr;
    long bestScore = 0;
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (w == this || w->isAncestorOf(this) || w->focusPolicy() == Qt::NoFocus || !w->isVisible() ||
            !w->isEnabled() || w->focusProxy())
            continue;
        const QRect r(w->mapTo(top, QPoint(0, 0)), w->size());
        if (r.right() < me.left() || r.left() > me.right()) continue;
        const int gap = below ? r.top() - me.bottom() : me.top() - r.bottom();
        if (gap <= 0) continue;
        const long score = long(gap) * 10000 + std::abs(r.left() - me.left());
        if (!best || score < bestScore) {
            best = w;
            bestScore = score;
        }
    }
    return best;
}

// Arrow keys leave a flat box for its neighbour. Left and Right go to the control found just
// beside the box; Up and Down to the nearest control above or below, or else to the previous or
// next control in tab order, and are always consumed. False when the key is left to the box.
bool TParEdit::moveFocusOutside(int key)
{
    QWidget* parent = parentWidget();
    if (!parent) return false;
    const bool vertical = key == Qt::Key_Up || key == Qt::Key_Down;
    QWidget* target = nullptr;
    if (vertical) {
        target = controlAboveOrBelow(key == Qt::Key_Down);
    } else {
        const QRect g = geometry();
        const QPoint point = key == Qt::Key_Left ? QPoint(g.left() - 5, g.top()) : QPoint(g.right() + 5, g.top());
        target = parent->childAt(point);
        while (target && target != parent && target->focusPolicy() == Qt::NoFocus) target = target->parentWidget();
        if (!target || target == parent || target == this) return false;
    }
    if (ErrorCheck()) return true;
    m_skipExitCheck = true;
    if (target)
        target->setFocus(Qt::OtherFocusReason);
    else
        focusNextPrevChild(key == Qt::Key_Down);
    m_skipExitCheck = false;
    return true;
}

void TParEdit::stepListIndex(int delta)
{
    if (!Parameter || !IsActive()) return;
    const int count = int(Parameter->GetLookUpList().size());
    const int next = std::clamp(ListIndex + delta, 0, std::max(count - 1, 0));
    if (count == 0 || next == ListIndex) return;
    ListIndex = next;
    setText(Parameter->GetLookUpName(next));
    setModified(true);
    update();
    announceValue();
    notifySetText();
}

void TParEdit::ChangeCheckBox()
{
    if (!IsActive()) return;  // an unmarked box in marking mode keeps its value
    ListIndex = ListIndex == 0 ? 1 : 0;
    setModified(true);
    update();
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void TParEdit::announceValue()
{
    QAccessibleValueChangeEvent event(this, text());
    QAccessible::updateAccessibility(&event);
}

// ---- Drop-down list

bool TParEdit::ListOpen() const { return m_list && m_list->isVisible(); }

void TParEdit::ViewCombo()
{
    if (!m_isLookup || m_isCheckBox || !Parameter || isReadOnly() || !IsActive()) return;
    const double s = DpiScale(this);
    const QStringList& lines = Parameter->GetLookUpList();
    QWidget* host = window();
    if (!m_list) {
        // The list is a child of the window, laid over the form below the box.
        m_list = new QListWidget(host);
        m_list->setFocusPolicy(Qt::StrongFocus);
        m_list->setFrameShape(QFrame::Box);
        m_list->setLineWidth(kListFrame);
        m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Scrolled to its end, the list shows its last line at the bottom, not an empty row.
        m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        m_list->setFont(font());
        QPalette palette = m_list->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::ToolTipBase));
        palette.setColor(QPalette::Text, palette.color(QPalette::ToolTipText));
        m_list->setPalette(palette);
        const int itemHeight = listRowHeight();
        int widest = 0;
        for (int k = 0; k < lines.size(); ++k) {
            auto* item = new QListWidgetItem(Parameter->GetLookUpName(k), m_list);
            item->setSizeHint(QSize(0, itemHeight));
            widest = std::max(widest, fontMetrics().horizontalAdvance(item->text()));
        }
        const int wanted = widest + ScaledPx(10, s) + (lines.size() > kListRowsShown ? ScaledPx(30, s) : 0) +
                           2 * m_list->frameWidth();
        m_listWidth = std::max(width(), wanted);
        m_list->resize(m_listWidth, OpenListHeight(lines.size()));
        m_list->installEventFilter(this);
        connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
            if (m_list) chooseListItem(m_list->row(item));
        });
    }
    // A list taller than the room below the box and above it shows fewer rows and scrolls, rather
    // than running past the window's edge.
    const int roomBelow = host->height() - mapTo(host, QPoint(0, height())).y();
    const int room = std::max(roomBelow, mapTo(host, QPoint(0, 0)).y());
    if (m_list->height() > room) {
        const int frame = 2 * m_list->frameWidth();
        const int rowHeight = std::max(1, m_list->sizeHintForRow(0));
        const bool hadScrollBar = lines.size() > kListRowsShown;
        m_list->resize(m_list->width() + (hadScrollBar ? 0 : style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list)),
                       std::max(1, (room - frame) / rowHeight) * rowHeight + frame);
    }
    // Below the box (above it when there is no room), shifted left to stay inside the window or
    // the scroll area the box is shown in.
    QPoint at = mapTo(host, QPoint(0, height()));
    QWidget* area = host;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (qobject_cast<QAbstractScrollArea*>(w)) {
            area = w;
            break;
        }
    }
    const int right = area->mapTo(host, QPoint(area->width(), 0)).x();
    if (at.x() + m_list->width() > right) at.setX(std::max(right - m_list->width(), area->mapTo(host, QPoint(0, 0)).x()));
    if (at.y() + m_list->height() > host->height()) at.setY(std::max(0, mapTo(host, QPoint(0, 0)).y() - m_list->height()));
    m_list->move(at);
    if (ListIndex >= 0 && ListIndex < m_list->count())
        m_list->setCurrentRow(ListIndex);
    else {
        m_list->clearSelection();
        m_list->setCurrentRow(-1);
    }
    m_list->show();
    m_list->raise();
    m_list->setFocus(Qt::PopupFocusReason);
    update();
}

int TParEdit::listRowHeight() const { return fontMetrics().height() + ScaledPx(5, DpiScale(this)); }

int TParEdit::OpenListHeight(qsizetype lines) const
{
    return int(std::min<qsizetype>(lines, kListRowsShown)) * listRowHeight() + 2 * kListFrame;
}

void TParEdit::CloseCombo()
{
    if (!m_list) return;
    QListWidget* list = m_list;
    m_list = nullptr;
    list->hide();
    list->deleteLater();
}

void TParEdit::takeFocusFromList()
{
    m_closingList = true;
    setFocus(Qt::PopupFocusReason);
    if (m_list) m_list->hide();
    m_closingList = false;
}

void TParEdit::chooseListItem(int row)
{
    if (!Parameter || row < 0) return;
    const bool changed = row != ListIndex;
    setText(Parameter->GetLookUpName(row));
    if (changed) setModified(true);
    ListIndex = row;
    takeFocusFromList();
    if (changed) announceValue();
    notifySetText();
    update();
}

bool TParEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (m_list && watched == m_list && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & kModifierMask;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            chooseListItem(m_list->currentRow());
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            takeFocusFromList();
            update();
            return true;
        }
        if (mods == Qt::AltModifier && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            m_list->setCurrentRow(ListIndex);
            return true;
        }
    }
    if (m_list && watched == m_list && event->type() == QEvent::FocusOut && !m_closingList) {
        // Leaving the list for another control closes it and leaves the box.
        m_list->hide();
        if (QApplication::focusWidget() != this) exitBox();
    }
    if (watched == m_label) {
        if (event->type() == QEvent::MouseButtonPress && isEnabled()) {
            if (m_isCheckBox && !isReadOnly()) ChangeCheckBox();
            setFocus(Qt::MouseFocusReason);
        } else if (event->type() == QEvent::MouseMove && HintWin) {
            HintWin->LblMouseMove(m_label, static_cast<QMouseEvent*>(event)->position().toPoint());
        }
    }
    return QLineEdit::eventFilter(watched, event);
}

// ---- Focus and mouse

bool CommitFocusedEntry()
{
    auto* box = qobject_cast<TParEdit*>(QApplication::focusWidget());
    if (!box || !box->Parameter || box->isReadOnly() || box->ErrorPending()) return !(box && box->ErrorPending());
    return !box->ErrorCheck();
}

void TParEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    const bool clicked = m_clickPending;
    m_clickPending = false;
    if (m_isLookup && Parameter && Parameter->DataInfo && !Parameter->DataInfo->ReadOnly) {
        if (clicked) {
            if (m_isCheckBox)
                ChangeCheckBox();
            else
                ViewCombo();
        }
        deselect();
    }
    if (HintWin) HintWin->HideHintWin();
    if (m_isCheckBox) showFocusOnLabel(true);
    update();
}

void TParEdit::showFocusOnLabel(bool on)
{
    if (m_label) m_label->setFrameShape(on ? QFrame::Box : QFrame::NoFrame);
}

void TParEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (m_isCheckBox) showFocusOnLabel(false);
    // Leaving for another window or our own list is no exit from the box.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || ListOpen() || m_checkingExit)
        return;
    exitBox();
}

void TParEdit::exitBox()
{
    if (m_skipExitCheck || (m_grid && m_grid->Busy()) || isReadOnly() || !isVisible()) return;
    m_checkingExit = true;
    const bool error = ErrorCheck();
    m_checkingExit = false;
    if (error) {
        refocusAfterError();
        return;
    }
    setCursorPosition(0);
    if (m_grid) m_grid->EditorExited();
    if (m_list && !m_list->isVisible()) CloseCombo();
    update();
}

void TParEdit::refocusAfterError()
{
    m_errorPending = true;
    QTimer::singleShot(0, this, [this] {
        m_errorPending = false;
        if (m_grid)
            m_grid->ShowPEditor(true);
        else
            setFocus(Qt::OtherFocusReason);
    });
}

void TParEdit::mousePressEvent(QMouseEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & kModifierMask;
    if (m_grid && MarkMode && event->button() == Qt::LeftButton && mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        // The editor covers the current cell: this is the grid's mark click.
        m_grid->ChangeMarked();
        if (Parameter && Parameter->DataInfo) Parameter->DataInfo->Modified = true;
        return;
    }
    if (!m_isLookup) {
        QLineEdit::mousePressEvent(event);
        return;
    }
    // The press has already focused the box: open the list or toggle at once.
    if (event->button() != Qt::LeftButton || isReadOnly() || !Parameter) return;
    if (m_isCheckBox)
        ChangeCheckBox();
    else if (!ListOpen())
        ViewCombo();
}

void TParEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!m_isLookup) QLineEdit::mouseDoubleClickEvent(event);
}

void TParEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // The middle button pastes the window system's selection: through the filter, as any paste.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        PasteFiltered(QGuiApplication::clipboard()->text(QClipboard::Selection));
        return;
    }
    if (!m_isLookup) QLineEdit::mouseReleaseEvent(event);
}

void TParEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // Text an input method commits is filtered like pasted text.
    if (event->commitString().isEmpty()) return QLineEdit::inputMethodEvent(event);
    const QString committed = event->commitString();
    QInputMethodEvent rest(event->preeditString(), event->attributes());
    QLineEdit::inputMethodEvent(&rest);
    PasteFiltered(committed);
}

void TParEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_isLookup) QLineEdit::mouseMoveEvent(event);
    if (HintWin) HintWin->ParEditMouseMove(this, event->position().toPoint());
}

void TParEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // The standard menu edits the text (paste, delete): not for a box that takes no edits.
    if (!m_isLookup && IsActive()) QLineEdit::contextMenuEvent(event);
}

void TParEdit::moveEvent(QMoveEvent* event)
{
    QLineEdit::moveEvent(event);
    placeLabels();
}

void TParEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    placeLabels();
}

void TParEdit::SetVisible(bool visible)
{
    setVisible(visible);
    if (m_label) m_label->setVisible(visible);
    if (m_topLabel) m_topLabel->setVisible(visible);
}

void TParEdit::SetEnabled(bool enabled)
{
    setEnabled(enabled);
    if (m_label) m_label->setEnabled(enabled);
    if (m_topLabel) m_topLabel->setEnabled(enabled);
    if (enabled) update();
}

// ---- Appearance

bool TParEdit::ArrowDrawn() const
{
    return m_isLookup && !m_isCheckBox && (hasFocus() || ListOpen() || ArrowVisible || MarkMode);
}

int TParEdit::ArrowWidth() const { return ScaledPx(DropDownArrow(true, logicalDpiY() <= 96).width(), DpiScale(this)); }

int TParEdit::TextAreaWidth() const { return contentsRect().width() - (ArrowDrawn() ? ArrowWidth() : 0); }

int TParEdit::ListFrameRoom() const
{
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect inner = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    // The text area is the smaller of the frame's contents and the style's text rectangle; in a
    // grid the cell is one pixel narrower than its column (the grid line).
    const int frame = width() - std::min(inner.width(), contentsRect().width());
    return frame + ArrowWidth() + 2 * kListTextPad + 1;
}

void TParEdit::applyLook()
{
    const bool lime = MarkMode && Marked && isEnabled();
    if (lime == m_lime) return;
    m_lime = lime;
    QPalette p = palette();
    p.setColor(QPalette::Base, lime ? QColor(Qt::green) : QApplication::palette(this).color(QPalette::Base));
    setPalette(p);
}

void TParEdit::paintEvent(QPaintEvent* event)
{
    applyLook();
    if (!m_isLookup) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    const QRect inner = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);

    if (m_isCheckBox) {
        const int side = std::min(inner.width(), inner.height());
        const QRect square(inner.left() + (inner.width() - side) / 2, inner.top() + (inner.height() - side) / 2, side, side);
        painter.setBrush(palette().color(QPalette::Base));
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
        DrawCheckMark(painter, square, nullptr, 0, ListIndex != 0);
        painter.setBrush(Qt::NoBrush);  // the square's outline: an unticked box still looks like one
        painter.drawRect(square.adjusted(1, 1, -2, -2));
        return;
    }

    QRect textArea = inner;
    if (ArrowDrawn()) {
        const QPixmap& arrow = DropDownArrow(isEnabled(), logicalDpiY() <= 96);
        const int arrowWidth = ArrowWidth();
        const QRect arrowRect(inner.right() - arrowWidth + 1, inner.top(), arrowWidth, inner.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawPixmap(arrowRect, arrow);
        textArea.setRight(arrowRect.left() - 1);
    }
    const int pad = kListTextPad;
    QRect textRect = textArea.adjusted(pad, 0, -pad, 0);
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    QColor pen = palette().color(group, QPalette::Text);
    if (hasFocus() && !ListOpen()) {
        const int w = std::min(textRect.width(), fontMetrics().horizontalAdvance(text()) + 2 * pad);
        const QRect highlight(textArea.left() + 1, textArea.top() + 1, w, textArea.height() - 2);
        painter.fillRect(highlight, palette().color(QPalette::Highlight));
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = highlight;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        pen = palette().color(QPalette::HighlightedText);
    }
    painter.setPen(pen);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), Qt::ElideNone, textRect.width()));
}
