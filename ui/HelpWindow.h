#pragma once
// The program's own window for an HTML user guide, for a machine without a desktop browser: the
// guide with its links followed inside the window, Back and Forward, and a search box (Enter finds
// the next place, Shift+Enter the previous one). Esc closes it.

#include <QString>
#include <QWidget>

class QLineEdit;
class QLabel;
class QTextBrowser;

class THelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit THelpWindow(QWidget* parent = nullptr);

    // Shows `file` (an HTML file); false when it cannot be read.
    bool Open(const QString& file);
    // Finds `text` after (or before) the cursor, wrapping once; false when it is nowhere.
    bool Find(const QString& text, bool backward = false);

    QTextBrowser* Browser() const { return m_browser; }
    QLineEdit* SearchBox() const { return m_search; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTextBrowser* m_browser;
    QLineEdit* m_search;
    QLabel* m_found;
};
