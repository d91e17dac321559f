#include "directory/Directory.h"

#include "core/DataModule.h"
#include "core/DynForms.h"
#include "directory/AddPanelDialog.h"
#include "directory/FindDialog.h"
#include "directory/LogOnDialog.h"
#include "directory/Notify.h"
#include "service/AccountRequests.h"
#include "ui/FormScaling.h"

#include <QApplication>
#include <QThread>

namespace {
// Runs `call` on the interface thread: at once when already there, otherwise queued.
void onInterfaceThread(QObject* context, std::function<void()> call)
{
    if (QThread::currentThread() == context->thread()) call();
    else QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
}
} // namespace

TDirectory::TDirectory(TData1& data, TAccountService& service, QObject* parent)
    : QObject(parent), Data(data), Service(service), Notify(new TspeNotify), Enter(nullptr), Find(nullptr)
{
    Enter = new TfrmEnter(*this);
    Find = new TfrmFind(*this);
    // Failures of requests on the interface thread are shown here; whoever waits for a request on
    // the worker shows its failure itself once the request has ended.
    Service.AccountFailureShown = [this](const QString& failure) {
        if (QThread::currentThread() == thread()) showFailure(failure);
    };
    Service.AccountStatusChanged = [this](const QString& status, const QString& error) {
        onInterfaceThread(this, [this, status, error] { showStatus(status, error); });
    };
}

TDirectory::~TDirectory()
{
    Service.AccountFailureShown = nullptr;
    Service.AccountStatusChanged = nullptr;
    delete Find;
    delete Enter;
    delete Notify;
}

QString TDirectory::MainCaption() const
{
    const QWidget* main = MainWindow();
    return main ? main->windowTitle() : Data.AppTitle;
}

bool TDirectory::AccountRequestWait(int kind, QByteArray& data, QByteArray& buf)
{
    // The CP list and count read the find dialog's choices.
    Service.FindChoices = Find->Choices();
    // The request runs here, on the interface thread, until the command engine's worker takes it.
    return Service.RunAccountRequest(kind, data, buf);
}

void TDirectory::showFailure(const QString& text)
{
    if (!Notify->NotifyActive()) return;
    TspeNotify::Pause(1000);
    if (Notify->NotifyActive()) Notify->NotifyMessage(text, !(DistributionRunning && DistributionRunning()));
}

void TDirectory::showStatus(const QString& status, const QString& error)
{
    if (ShowStatus) ShowStatus(error.isEmpty() ? status : status + QStringLiteral(": ") + error);
}

bool TDirectory::LogOn(bool startUp)
{
    Enter->StartUp = startUp;
    return Enter->exec() == QDialog::Accepted;
}

void TDirectory::RegisterForms(DynFormService& forms)
{
    forms.registerForm(QStringLiteral("frmAddCPID"), [this] { return new TfrmAddCPID(Service); });
}

void TDirectory::AddPanelByID()
{
    Data.ShowDynForm(QStringLiteral("frmAddCPID"), 2);
    auto* dialog = qobject_cast<TfrmAddCPID*>(Data.DynFormServ().form(QStringLiteral("frmAddCPID")));
    if (!dialog) return;
    CentreOver(MainWindow(), dialog);
    dialog->exec();
    Data.ShowDynForm(QStringLiteral("frmAddCPID"), 3);
}
