#include "tools/KeyFilterEdit.h"

#include "core/CommFunc.h"
#include "ui/MessageBoxes.h"

#include <QKeyEvent>
#include <QLineEdit>

KeyFilter::KeyFilter(QLineEdit* edit, const QString& allowed) : QObject(edit), m_edit(edit), m_allowed(allowed) {}

KeyFilter* KeyFilter::attach(QLineEdit* edit, const QString& allowed)
{
    auto* filter = new KeyFilter(edit, allowed);
    edit->installEventFilter(filter);
    return filter;
}

bool KeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Shortcuts and keys without text (arrows, Home, Delete...) are not characters to filter.
    if (key->text().isEmpty() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) return false;
    const QChar typed = key->text().at(0);
    const bool full = m_edit->maxLength() > 0 && m_edit->text().size() >= m_edit->maxLength() &&
                      !m_edit->hasSelectedText();
    if (KeyFilterAllows(typed, m_allowed, full)) return false;
    AskMsg(KeyFilterMessage(typed, m_allowed), MsgButtonsOk | MsgTypeInformation);
    m_edit->setFocus();
    return true;
}
