/*
 * Builds the help window and runs its search. The constructor puts a row of Back, Forward and a
 * search box above a text browser; the browser's history signals enable the two buttons, and Enter
 * in the search box runs a forward Find. Open points the browser at a local HTML file and its
 * folder. Find searches from the cursor and, on a miss, moves the cursor to the opposite end and
 * tries once more, showing "Not found" beside the box. keyPressEvent closes the window on a plain
 * Esc and turns Shift+Enter in the search box into a backward search.
 */
#include "ui/HelpWindow.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

THelpWindow::THelpWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("Help"));
    auto* back = new QPushButton(QStringLiteral("&Back"), this);
    auto* forward = new QPushButton(QStringLiteral("&Forward"), this);
    auto* searchLabel = new QLabel(QStringLiteral("&Search:"), this);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("HelpSearch"));
    m_search->setAccessibleName(QStringLiteral("Search"));
    searchLabel->setBuddy(m_search);
    m_found = new QLabel(this);
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("HelpText"));
    m_browser->setAccessibleName(QStringLiteral("User guide"));
    // Links are followed inside the browser itself; none is handed to the desktop's browser.
    m_browser->setOpenLinks(true);
    m_browser->setOpenExternalLinks(false);

    auto* bar = new QHBoxLayout;
    bar->addWidget(back);
    bar->addWidget(forward);
    bar->addSpacing(12);
    bar->addWidget(searchLabel);
    bar->addWidget(m_search, 1);
    bar->addWidget(m_found);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_browser, 1);
    // Only the starting size; the layouts place and size every child.
    resize(760, 560);

    // Both start disabled and are then kept in step by the browser's backwardAvailable and
    // forwardAvailable signals.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
    connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_search, &QLineEdit::returnPressed, this, [this] { Find(m_search->text()); });
}

bool THelpWindow::Open(const QString& file)
{
    const QFileInfo info(file);
    // A missing path, a directory or an unreadable file returns false and leaves the page that is
    // shown.
    if (!info.isFile() || !info.isReadable()) return false;
    // Relative links and images in the guide resolve against the guide's own folder.
    m_browser->setSearchPaths({info.absolutePath()});
    m_browser->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    return true;
}

bool THelpWindow::Find(const QString& text, bool backward)
{
    // Empty text returns false without touching the label.
    if (text.isEmpty()) return false;
    // The empty flag set searches forward from the cursor.
    const QTextDocument::FindFlags flags = backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    bool found = m_browser->find(text, flags);
    if (!found) {
        // Once round from the other end of the guide.
        QTextCursor cursor = m_browser->textCursor();
        cursor.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
        m_browser->setTextCursor(cursor);
        found = m_browser->find(text, flags);
    }
    // A hit clears any earlier "Not found".
    m_found->setText(found ? QString() : QStringLiteral("Not found"));
    return found;
}

void THelpWindow::keyPressEvent(QKeyEvent* event)
{
    // Esc with any modifier held goes on to the base handler.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // A bit test, so Shift held together with other modifiers also searches backward.
    if (enter && m_search->hasFocus() && (event->modifiers() & Qt::ShiftModifier)) {
        Find(m_search->text(), true);
        return;
    }
    QWidget::keyPressEvent(event);
}
