/*
 * TDirectory owns the notification window and the log-on and find dialogs, together with a
 * TNotifyWindow adapter that passes the command engine's notifier calls on to that window.
 * AccountRequestWait hands a request to the engine when one is set, and otherwise runs it on the
 * service on the calling thread. The constructor sets the service's failure and status callbacks
 * and the destructor clears them. Status changes from any thread are moved to the interface
 * thread, while failures are shown only when they are reported on it.
 */
#include "directory/Directory.h"

#include "core/DataModule.h"
#include "core/DynForms.h"
#include "directory/AddPanelDialog.h"
#include "directory/FindDialog.h"
#include "directory/LogOnDialog.h"
#include "directory/Notify.h"
#include "service/AccountRequests.h"
#include "service/CommandEngine.h"
#include "ui/MessageBoxes.h"
#include "ui/FormScaling.h"

#include <QApplication>
#include <QThread>

namespace {
// Runs `call` on the interface thread: at once when already there, otherwise queued.
void onInterfaceThread(QObject* context, std::function<void()> call)
{
    // On the context's own thread the call runs at once; from any other thread it is queued to the
    // context's event loop and runs later.
    if (QThread::currentThread() == context->thread()) call();
    else QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
}
// The notification window as the command engine sees it.
class TNotifyWindow : public TNotifier {
public:
    explicit TNotifyWindow(TspeNotify& window) : m_window(window) {}
    void ShowNotify(const QString& caption, const QString& message, bool cancellable) override
    {
        // The base notifier's state is updated first, then the window is shown.
        TNotifier::ShowNotify(caption, message, cancellable);
        m_window.ShowNotify(caption, message, cancellable);
    }
    void HideNotify() override
    {
        TNotifier::HideNotify();
        m_window.HideNotify();
    }
    bool NotifyActive() const override { return m_window.NotifyActive(); }
    void NotifyMessage(const QString& text, bool isError) override
    {
        // The base keeps the text only while the window is active; the window receives it in every
        // case.
        if (NotifyActive()) setMessage(text, isError);
        m_window.NotifyMessage(text, isError);
    }
    void NotifyReport(const QString& text, bool isError, bool modal) override { m_window.NotifyReport(text, isError, modal); }
    void ShowMessageBox(const QString& text) override { ShowMsg(text, MsgKind::Warning); }
    void WaitUntilClosed() override { m_window.WaitClosed(); }
    void Pause(int milliseconds) override { TspeNotify::Pause(milliseconds); }

private:
    TspeNotify& m_window;
};

} // namespace

TDirectory::TDirectory(TData1& data, TAccountService& service, QObject* parent)
    : QObject(parent), Data(data), Service(service), Notify(new TspeNotify), Enter(nullptr), Find(nullptr),
      m_notifier(std::make_unique<TNotifyWindow>(*Notify))
{
    Enter = new TfrmEnter(*this);
    Find = new TfrmFind(*this);
    // Failures of requests on the interface thread are shown here; whoever waits for a request on
    // the worker shows its failure itself once the request has ended.
    Service.AccountFailureShown = [this](const QString& failure) {
        // Failures reported from other threads are left to whoever waits for them.
        if (QThread::currentThread() == thread()) showFailure(failure);
    };
    Service.AccountStatusChanged = [this](const QString& status, const QString& error) {
        // The strings are captured by value, so a queued call keeps its own copies.
        onInterfaceThread(this, [this, status, error] { showStatus(status, error); });
    };
}

TDirectory::~TDirectory()
{
    // The engine is detached first, so it cannot call the notifier that m_notifier is about to
    // destroy.
    if (m_engine) m_engine->SetNotifier(nullptr);
    Service.AccountFailureShown = nullptr;
    Service.AccountStatusChanged = nullptr;
    delete Find;
    delete Enter;
    delete Notify;
}

QString TDirectory::MainCaption() const
{
    const QWidget* main = MainWindow();
    // Before a main window exists, the application title is used.
    return main ? main->windowTitle() : Data.AppTitle;
}

bool TDirectory::AccountRequestWait(int kind, QByteArray& data, QByteArray& buf)
{
    // The CP list and count read the find dialog's choices.
    Service.FindChoices = Find->Choices();
    if (m_engine) {
        // The caption is set again for each request, so it follows the main window's current
        // title.
        m_engine->Caption = MainCaption();
        return m_engine->AccountRequestWait(kind, data, buf);
    }
    return Service.RunAccountRequest(kind, data, buf);
}

void TDirectory::SetEngine(TCommandEngine* engine)
{
    // The previous engine stops notifying this window before it is replaced.
    if (m_engine) m_engine->SetNotifier(nullptr);
    m_engine = engine;
    if (!engine) return;
    engine->SetNotifier(m_notifier.get());
    // A hook that the main window has already set is kept; otherwise the hook reads the engine's
    // own flag.
    if (!DistributionRunning) DistributionRunning = [engine] { return engine->DistributionRunning; };
}

void TDirectory::showFailure(const QString& text)
{
    if (!Notify->NotifyActive()) return;
    TspeNotify::Pause(1000);
    // Checked again after the pause, since the window may have closed meanwhile. While a
    // distribution runs, the message is not marked as an error.
    if (Notify->NotifyActive())
        Notify->NotifyMessage(FailureForUser(text, Service.AccountErrorCode), !(DistributionRunning && DistributionRunning()));
}

void TDirectory::showStatus(const QString& status, const QString& error)
{
    // For example, status "Logged Off" with error "timeout" shows as "Logged Off: timeout".
    if (ShowStatus) ShowStatus(error.isEmpty() ? status : status + QStringLiteral(": ") + error);
}

bool TDirectory::LogOn(bool startUp)
{
    Enter->StartUp = startUp;
    return Enter->exec() == QDialog::Accepted;
}

void TDirectory::RegisterForms(DynFormService& forms)
{
    // The factory builds a new dialog each time the form service asks for one.
    forms.registerForm(QStringLiteral("frmAddCPID"), [this] { return new TfrmAddCPID(Service); });
}

void TDirectory::AddPanelByID()
{
    Data.ShowDynForm(QStringLiteral("frmAddCPID"), 2);
    auto* dialog = qobject_cast<TfrmAddCPID*>(Data.DynFormServ().form(QStringLiteral("frmAddCPID")));
    // When the form service yields no such form, nothing is shown.
    if (!dialog) return;
    CentreOver(MainWindow(), dialog);
    dialog->exec();
    Data.ShowDynForm(QStringLiteral("frmAddCPID"), 3);
}
