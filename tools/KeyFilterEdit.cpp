#include "tools/KeyFilterEdit.h"

#include "core/CommFunc.h"
#include "ui/MessageBoxes.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

KeyFilter::KeyFilter(QLineEdit* edit, const QString& allowed) : QObject(edit), m_edit(edit), m_allowed(allowed) {}

KeyFilter* KeyFilter::attach(QLineEdit* edit, const QString& allowed)
{
    auto* filter = new KeyFilter(edit, allowed);
    edit->installEventFilter(filter);
    edit->setAcceptDrops(false);
    return filter;
}

KeyFilter* KeyFilter::of(const QLineEdit* edit)
{
    return edit ? edit->findChild<KeyFilter*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

bool KeyFilter::admit(QChar key)
{
    if (KeyFilterAllows(key, m_allowed, false)) return true;
    AskMsg(KeyFilterMessage(key, m_allowed), MsgButtonsOk | MsgTypeInformation);
    m_edit->setFocus();
    return false;
}

void KeyFilter::paste(const QString& text)
{
    if (m_edit->isReadOnly()) return;
    const qsizetype room = m_edit->maxLength() - m_edit->text().size() + m_edit->selectedText().size();
    QString accepted = text.left(std::max<qsizetype>(room, 0));
    for (qsizetype k = 0; k < accepted.size(); ++k) {
        if (!admit(accepted[k])) {
            accepted.truncate(k);
            break;
        }
    }
    if (!accepted.isEmpty()) m_edit->insert(accepted);
}

void KeyFilter::paste() { paste(QGuiApplication::clipboard()->text()); }

// A typed character is filtered unless the box is full. Editing keys (Delete, Backspace, arrows,
// Home, End) and control characters are no characters to filter, and neither are Ctrl and
// Ctrl+Shift chords, which a line edit never inserts; Alt and Ctrl+Alt (AltGr) chords insert
// their character and are filtered like any other key.
bool KeyFilter::filterKeyPress(const QKeyEvent& key)
{
    if (key.matches(QKeySequence::Paste)) {
        paste();
        return true;
    }
    const QString text = key.text();
    if (text.isEmpty() || text[0].unicode() < 32 || text[0].unicode() == 127) return false;
    const Qt::KeyboardModifiers chord = key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    if (chord == Qt::ControlModifier || chord == (Qt::ControlModifier | Qt::ShiftModifier)) return false;
    // Alt with a letter is a window's key (a label's or a menu's), never typed; AltGr's
    // characters arrive without the Alt modifier, or with Control as well.
    if (chord == Qt::AltModifier || chord == (Qt::AltModifier | Qt::ShiftModifier)) return true;
    const bool full = m_edit->maxLength() > 0 && m_edit->text().size() >= m_edit->maxLength() &&
                      !m_edit->hasSelectedText();
    if (full) return false;
    for (QChar typed : text)
        if (!admit(typed)) return true;
    return false;
}

bool KeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_edit) return false;
    switch (event->type()) {
    case QEvent::KeyPress: return filterKeyPress(*static_cast<QKeyEvent*>(event));
    case QEvent::MouseButtonRelease: {
        // The middle button pastes the selection of the window system.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::MiddleButton || !QGuiApplication::clipboard()->supportsSelection()) return false;
        paste(QGuiApplication::clipboard()->text(QClipboard::Selection));
        return true;
    }
    case QEvent::InputMethod: {
        auto* input = static_cast<QInputMethodEvent*>(event);
        const QString committed = input->commitString();
        if (committed.isEmpty()) return false;
        paste(committed);
        QInputMethodEvent rest(input->preeditString(), input->attributes());  // without the commit
        m_edit->event(&rest);
        return true;
    }
    default: return false;
    }
}
