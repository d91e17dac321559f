#include "directory/Notify.h"

#include "core/MessageTexts.h"
#include "ui/FormScaling.h"
#include "ui/MessageBoxes.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// To a screen reader the window is an alert: shown or changed, its message is read at once
// wherever the user is. Its name is the caption, its description the message.
class NotifyAccessible : public QAccessibleWidget {
public:
    explicit NotifyAccessible(TspeNotify* notify) : QAccessibleWidget(notify, QAccessible::AlertMessage) {}
    QString text(QAccessible::Text t) const override
    {
        auto* notify = static_cast<TspeNotify*>(widget());
        if (t == QAccessible::Name) return notify->windowTitle();
        if (t == QAccessible::Description) return notify->Message->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* notifyAccessible(const QString& className, QObject* object)
{
    auto* notify = className == QLatin1String("TspeNotify") ? qobject_cast<TspeNotify*>(object) : nullptr;
    return notify ? new NotifyAccessible(notify) : nullptr;
}

void announce(TspeNotify* notify)
{
    QAccessibleEvent event(notify, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

}  // namespace

TspeNotify::TspeNotify(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(notifyAccessible);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    setObjectName(QStringLiteral("speNotify"));
    setWindowTitle(QStringLiteral("Vovavu Dorezevire Notification"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);
    Panel1->setLineWidth(2);
    outer->addWidget(Panel1);

    auto* layout = new QVBoxLayout(Panel1);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(12);
    Message = new QLabel(Panel1);
    Message->setObjectName(QStringLiteral("Message"));
    Message->setAlignment(Qt::AlignCenter);
    Message->setWordWrap(true);
    QFont bold = Message->font();
    bold.setBold(true);
    Message->setFont(bold);
    // Room for two or three lines of a service's failure text at any font size.
    const int em = Message->fontMetrics().horizontalAdvance(u'M');
    Message->setMinimumWidth(em * 22);
    Message->setMinimumHeight(Message->fontMetrics().lineSpacing() * 3);
    layout->addWidget(Message, 1);
    stdCancelBtn = new QPushButton(MessageText(TextCancel), Panel1);
    stdCancelBtn->setObjectName(QStringLiteral("stdCancelBtn"));
    stdCancelBtn->setMinimumWidth(em * 7);
    layout->addWidget(stdCancelBtn, 0, Qt::AlignHCenter);
    connect(stdCancelBtn, &QPushButton::clicked, this, [this] {
        cancelClick();
        emit cancelled();
    });
    setFocusPolicy(Qt::StrongFocus);
    Panel1->installEventFilter(this);
    Message->installEventFilter(this);
}

void TspeNotify::ShowNotify(const QString& caption, const QString& message, bool cancellable)
{
    while (m_closing) QApplication::processEvents(QEventLoop::AllEvents, 50);
    QWidget* active = QApplication::activeWindow();
    if (!m_disabledWindow && active && active != this) {
        m_disabledWindow = active;
        m_focusBefore = active->focusWidget();
        active->setEnabled(false);
    }
    // Over a modal dialog (the log-on's) the window is modal itself: the dialog's modality would
    // otherwise block its button and keys. Modality can only change while it is hidden.
    if (!isVisible()) {
        QWidget* modal = QApplication::activeModalWidget();
        setWindowModality(modal && modal != this ? Qt::ApplicationModal : Qt::NonModal);
    }
    setWindowTitle(caption);
    Message->setText(shownText(message));
    stdCancelBtn->setText(MessageText(TextCancel));
    stdCancelBtn->setVisible(cancellable);
    stdCancelBtn->setEnabled(cancellable);
    adjustSize();
    CentreOver(nullptr, this);
    show();
    raise();
    activateWindow();
    // The keys go to this window, not to the disabled one behind it.
    if (cancellable) stdCancelBtn->setFocus();
    else setFocus();
    announce(this);
    QApplication::processEvents();
}

// A service error and the sentence that explains it are kept apart by a line break ('\r' in the
// message texts), which a label would run together.
QString TspeNotify::shownText(const QString& text) { return QString(text).replace(u'\r', u'\n'); }

void TspeNotify::HideNotify()
{
    cancelClick();
    QApplication::processEvents();
}

bool TspeNotify::NotifyActive() const { return (isVisible() && !m_cancelled) || m_closing; }

void TspeNotify::NotifyMessage(const QString& text, bool isError)
{
    if (!NotifyActive()) return;
    Message->setText(shownText(text));
    if (stdCancelBtn->isVisible()) {
        stdCancelBtn->setText(MessageText(isError ? TextOk : TextCancel));
        if (isError) QApplication::beep();
        stdCancelBtn->setFocus();
    }
    announce(this);
    QApplication::processEvents();
}

void TspeNotify::NotifyReport(const QString& text, bool isError, bool modal)
{
    if (!NotifyActive()) return;
    if (!modal) return NotifyMessage(text, isError);
    setEnabled(false);
    ShowMsg(text, MsgKind::Warning);
    setEnabled(true);
}

void TspeNotify::Pause(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, int(std::max<qint64>(1, ms - clock.elapsed())));
}

void TspeNotify::WaitClosed()
{
    while (NotifyActive()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

void TspeNotify::cancelClick()
{
    // The window stays up a moment so that it never merely flashes.
    while (isVisible() && m_shown.isValid() && m_shown.elapsed() < MinimumShownMs) QThread::msleep(100);
    m_closing = true;
    m_cancelled = true;
    stdCancelBtn->hide();
    m_dragging = false;
    close();
    m_closing = false;
}

void TspeNotify::showEvent(QShowEvent* event)
{
    m_cancelled = false;
    m_shown.start();
    QWidget::showEvent(event);
}

void TspeNotify::closeEvent(QCloseEvent* event)
{
    if (!m_cancelled) {
        event->ignore();
        return;
    }
    if (m_closing) {
        if (m_disabledWindow) {
            m_disabledWindow->setEnabled(true);
            GiveKeyboardBack(m_disabledWindow, m_focusBefore);
            m_focusBefore = nullptr;
            m_disabledWindow = nullptr;
        } else if (QWidget* main = MainWindow(); main && main->isMinimized()) {
            main->showNormal();
        }
    }
    event->accept();
}

void TspeNotify::keyPressEvent(QKeyEvent* event)
{
    // Esc, Enter and Space press the button (Cancel or OK) wherever the focus is in the window.
    const int key = event->key();
    const bool pressesButton = key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    if (pressesButton && stdCancelBtn->isVisible() && stdCancelBtn->isEnabled()) {
        stdCancelBtn->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TspeNotify::changeEvent(QEvent* event)
{
    // While it runs, the window keeps the focus.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && !m_cancelled && isEnabled())
        QTimer::singleShot(0, this, [this] {
            if (!m_cancelled && isVisible() && isEnabled() && !QApplication::activeModalWidget()) activateWindow();
        });
    QWidget::changeEvent(event);
}

bool TspeNotify::eventFilter(QObject* watched, QEvent* event)
{
    // Dragging the panel or the message moves the window.
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        m_dragging = mouse->button() == Qt::LeftButton;
        m_dragStart = mouse->globalPosition().toPoint();
    } else if (event->type() == QEvent::MouseMove) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!(mouse->buttons() & Qt::LeftButton)) {
            m_dragging = false;
        } else if (m_dragging) {
            const QPoint now = mouse->globalPosition().toPoint();
            const QPoint delta = now - m_dragStart;
            if (std::abs(delta.x()) > 1 || std::abs(delta.y()) > 1) {
                move(pos() + delta);
                m_dragStart = now;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
