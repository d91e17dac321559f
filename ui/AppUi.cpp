/*
 * Ties the program's dynamic forms and windows to Qt. WidgetFormHost gives each form the program
 * font, then fits and centres it before showing it modally or modelessly. ActiveFormTracker
 * filters the application's events for window activations: it captions standard buttons and
 * records the reference form that message boxes and dialog placing use later. TApplication catches
 * exceptions that escape event delivery and hands them to ShowExceptionText, which shows nothing
 * while the application is closing. The open-file helpers force Qt's own dialog so that its boxes
 * can be named, its buttons captioned and the dialog placed; PageStepKeys lists the page-stepping
 * shortcuts.
 */
#include "ui/AppUi.h"
#include "ui/AccessibleRoles.h"

#include "core/DataModule.h"
#include "ui/FormScaling.h"
#include "ui/MessageBoxes.h"
#include "core/MessageTexts.h"

#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QPointer>
#include <QPushButton>

namespace {

const char* const KeepCaptionProperty = "keepCaption";
const QLatin1String NotifyWindowName("speNotify");
const QLatin1String ClosingSuffix(" - Closing Files...");

// Holds the one installed tracker, so that a new tracker can remove the filter of the one before
// it.
ActiveFormTracker*& trackerSlot()
{
    static ActiveFormTracker* tracker = nullptr;
    return tracker;
}

// The message text a standard button of this name is captioned with, or -1.
int captionIndexOf(const QString& name)
{
    static const struct {
        const char* name;
        int text;
    } buttons[] = {{"stdOKBtn", TextOk}, {"stdCancelBtn", TextCancel}, {"stdCloseBtn", TextClose}, {"Ok", TextOk},
                   {"Cancel", TextCancel}, {"Yes", TextYes},          {"No", TextNo}};
    // Case is ignored, so a button named "OK" matches the "Ok" entry and gets TextOk; a name with
    // no match gives -1 and the button keeps its caption.
    for (const auto& button : buttons)
        if (name.compare(QLatin1String(button.name), Qt::CaseInsensitive) == 0) return button.text;
    return -1;
}

// Runs a modal loop for a form that is not a dialog, until it is hidden or destroyed.
void execPlainWidget(QWidget* form)
{
    // The guard turns null if the form is destroyed while the loop runs, so the loop ends instead
    // of reading a deleted widget.
    QPointer<QWidget> guard(form);
    form->setWindowModality(Qt::ApplicationModal);
    form->show();
    // The loop is never exec'd; processEvents with WaitForMoreEvents blocks until events come, so
    // the while loop does not spin.
    QEventLoop loop;
    while (guard && guard->isVisible()) loop.processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

// ---- WidgetFormHost

void WidgetFormHost::setMainWindow(QWidget* window) { SetMainWindow(window); }

void WidgetFormHost::setHelpContext(QObject* form, int context) { form->setProperty("helpContext", context); }

// The font is set before fitting because the scaling reads the form's font height. Non-widgets and
// plain widgets return 0; only a QDialog returns its exec result.
int WidgetFormHost::showModal(QObject* form)
{
    auto* window = qobject_cast<QWidget*>(form);
    if (!window) return 0;
    ApplyProgramFont(window);
    FitForm(window, true);
    if (auto* dialog = qobject_cast<QDialog*>(window)) return dialog->exec();
    execPlainWidget(window);
    return 0;
}

void WidgetFormHost::showModeless(QObject* form)
{
    auto* window = qobject_cast<QWidget*>(form);
    if (!window) return;
    ApplyProgramFont(window);
    FitForm(window, true);
    window->show();
    window->raise();
    window->activateWindow();
}

void WidgetFormHost::applyProgramFont(QObject* form) { ApplyProgramFont(qobject_cast<QWidget*>(form)); }

void WidgetFormHost::processEvents() { QCoreApplication::processEvents(); }

void WidgetFormHost::showError(const std::exception& error) { ShowException(error); }

// ---- Active form tracking

void CaptionStandardButtons(QWidget* window)
{
    if (!window) return;
    // The search is recursive; buttons that belong to a nested window are skipped, as they are
    // captioned when that window is activated.
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (button->window() != window || button->property(KeepCaptionProperty).toBool()) continue;
        const int text = captionIndexOf(button->objectName());
        if (text >= 0) button->setText(MessageText(text));
    }
}

ActiveFormTracker::ActiveFormTracker(QObject* parent) : QObject(parent)
{
    // Only the newest tracker watches; the earlier object stays alive but no longer filters
    // events.
    if (trackerSlot()) qApp->removeEventFilter(trackerSlot());
    trackerSlot() = this;
    qApp->installEventFilter(this);
}

ActiveFormTracker::~ActiveFormTracker()
{
    // The slot is cleared only if this tracker is still current, so destroying a replaced tracker
    // leaves the newer one registered.
    if (trackerSlot() == this) trackerSlot() = nullptr;
    if (qApp) qApp->removeEventFilter(this);
}

bool ActiveFormTracker::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && watched->isWidgetType()) {
        auto* window = static_cast<QWidget*>(watched);
        // Qt sends the event to the activated window and then to each of its widgets.
        if (window->isWindow()) activated(window);
    }
    // Always false, so every event still reaches its receiver.
    return false;
}

void ActiveFormTracker::activated(QWidget* window)
{
    if (!window || window->objectName() == NotifyWindowName) return;
    CaptionStandardButtons(window);
    // A named window becomes the reference form and is neither moved nor retitled.
    if (!window->objectName().isEmpty()) {
        SetReferenceForm(window);
        return;
    }
    QWidget* reference = ReferenceForm();
    if (!reference || reference == window) return;
    // Windows marked by the program, such as the dialog of ExecuteOpenDialog, keep their position
    // but still take the caption.
    if (!PlacedByProgram(window)) CentreOver(reference, window);
    window->setWindowTitle(reference->windowTitle());
}

// ---- Unhandled exceptions

bool ApplicationClosing()
{
    if (QGuiApplication::applicationDisplayName().endsWith(ClosingSuffix)) return true;
    const QWidget* main = MainWindow();
    return main && main->windowTitle().endsWith(ClosingSuffix);
}

void ShowException(const std::exception& error) { ShowExceptionText(QString::fromUtf8(error.what())); }

void ShowExceptionText(const QString& text)
{
    // The debug record is written before the closing check, so it is kept even during closing.
    if (Data1) Data1->WriteDebug(QStringLiteral("ExepHandler"));
    if (ApplicationClosing()) return;
    // The box is placed over the main window when one is set, but its caption comes from the
    // reference form.
    QWidget* over = MainWindow() ? MainWindow() : ReferenceForm();
    QWidget* reference = ReferenceForm();
    const QString caption = reference ? reference->windowTitle() : QGuiApplication::applicationDisplayName();
    AskMsgOver(text, MsgButtonsOk | MsgTypeError, over, caption);
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    ExposeChoiceValues();  // before any window asks for a box's interface
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        ShowExceptionText(QStringLiteral("Unknown error."));
    }
    // After a caught exception the event is reported as not handled.
    return false;
}

// ---- Open-file dialog

namespace {

class FileDialogNamer : public QObject {
public:
    // The namer is a child of the dialog and is destroyed with it.
    explicit FileDialogNamer(QFileDialog* dialog) : QObject(dialog), m_dialog(dialog) { dialog->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_dialog && event->type() == QEvent::Show) {
            // This runs on every show, but a box that already has a name is skipped.
            name("lookInCombo", QFileDialog::LookIn);
            name("fileTypeCombo", QFileDialog::FileType);
        }
        return false;
    }

private:
    void name(const char* box, QFileDialog::DialogLabel label)
    {
        QWidget* widget = m_dialog->findChild<QWidget*>(QLatin1String(box));
        if (!widget || !widget->accessibleName().isEmpty()) return;
        // For a label "Look &in:" the accessible name becomes "Look in".
        QString text = m_dialog->labelText(label).remove(u'&').trimmed();
        if (text.endsWith(u':')) text.chop(1);
        widget->setAccessibleName(text);
    }

    QFileDialog* m_dialog;
};

}  // namespace

void NameFileDialogBoxes(QFileDialog& dialog)
{
    static const char* const Named = "vantorNamedBoxes";
    // The property ensures that a second call adds no second namer.
    if (dialog.property(Named).toBool()) return;
    dialog.setProperty(Named, true);
    new FileDialogNamer(&dialog);
}

bool ExecuteOpenDialog(QFileDialog& dialog)
{
    // Only Qt's own dialog has widgets that can be named and a window that can be placed.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    NameFileDialogBoxes(dialog);
    dialog.setLabelText(QFileDialog::Accept, MessageText(TextOk));
    dialog.setLabelText(QFileDialog::Reject, MessageText(TextCancel));
    // The mark keeps the tracker from moving the dialog when it is activated.
    MarkPlacedByProgram(&dialog);
    // Placing waits for the show, when the frame size is final.
    PlaceWhenShown(&dialog, [](QSize frame) { return PlaceDialogOverReference(frame); });
    return dialog.exec() == QDialog::Accepted;
}

const std::vector<std::pair<QKeySequence, int>>& PageStepKeys()
{
    // Ctrl+Backtab appears both with and without Shift, so either form of the key event matches.
    static const std::vector<std::pair<QKeySequence, int>> keys{
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1}, {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1},  {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
        {QKeySequence(Qt::CTRL | Qt::Key_Backtab), -1}};
    return keys;
}

