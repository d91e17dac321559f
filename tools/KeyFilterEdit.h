#pragma once
// The keystroke filter of plain edit boxes, attached to a QLineEdit: a key outside the allowed
// characters is discarded, the message names the key and the allowed text, and the box keeps
// the focus. Every way text gets into the box goes through it: typing (AltGr chords
// included), Ctrl+V and Shift+Insert, the middle button's selection paste, input methods and the
// main window's Edit menu (through Paste); dropping text on the box is switched off.

#include <QObject>
#include <QString>

class QLineEdit;

class KeyFilter : public QObject {
    Q_OBJECT
public:
    // Filters `edit` by `allowed` ("[0-9],[A-F]"); the filter belongs to the edit.
    static KeyFilter* attach(QLineEdit* edit, const QString& allowed);
    // The filter attached to `edit`, if any.
    static KeyFilter* of(const QLineEdit* edit);

    // Pastes `text` in place of the selection: cut to the room the length limit leaves and at the
    // first refused character, which is reported.
    void paste(const QString& text);
    // Pastes the clipboard's text.
    void paste();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyFilter(QLineEdit* edit, const QString& allowed);
    // True when `key` may go in; otherwise reports it and keeps the focus in the box.
    bool admit(QChar key);
    bool filterKeyPress(const class QKeyEvent& key);
    QLineEdit* m_edit;
    QString m_allowed;
};
