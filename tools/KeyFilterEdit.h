#pragma once
// The keystroke filter of plain edit boxes, attached to a QLineEdit: a key outside the allowed
// characters is discarded, the message names the key and the allowed text, and the box keeps
// the focus.

#include <QObject>
#include <QString>

class QLineEdit;

class KeyFilter : public QObject {
    Q_OBJECT
public:
    // Filters `edit` by `allowed` ("[0-9],[A-F]"); the filter belongs to the edit.
    static KeyFilter* attach(QLineEdit* edit, const QString& allowed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyFilter(QLineEdit* edit, const QString& allowed);
    QLineEdit* m_edit;
    QString m_allowed;
};
