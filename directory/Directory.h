#pragma once
// TDirectory: the windows of the panel directory and what they share: the account service of
// the program, the notification window, the log-on dialog and the find dialog (both live for the
// whole run), and the add-panel dialog made for each showing. The main window creates one and
// gives it the hooks below. Interface thread only.

#include "service/Notifier.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class DynFormService;
class TAccountService;
class TCommandEngine;
class TData1;
class TfrmEnter;
class TfrmFind;
class TspeNotify;
class QWidget;

class TDirectory : public QObject {
    Q_OBJECT
public:
    TDirectory(TData1& data, TAccountService& service, QObject* parent = nullptr);
    ~TDirectory() override;

    TData1& Data;
    TAccountService& Service;
    TspeNotify* Notify;
    TfrmEnter* Enter;
    TfrmFind* Find;

    // The command engine whose worker runs the requests the user may cancel; its notifications
    // go to the notification window. Without one, requests run on the interface thread.
    void SetEngine(TCommandEngine* engine);
    TCommandEngine* Engine() const { return m_engine; }

    // Runs one account request while the notification window waits and offers Cancel. Every
    // request of these windows that the user may cancel goes through here.
    bool AccountRequestWait(int kind, QByteArray& data, QByteArray& buf);

    // The caption the notification window takes (the main window's).
    QString MainCaption() const;

    // ---- What the main window does for the dialogs; unset, nothing happens.
    std::function<void()> Disconnect;                          // ends the panel session
    std::function<void(const QString& text)> SetConnectionText;  // "Logged On", "Logged Off"
    std::function<void()> LeaveLoggedOn;                       // the window's logged-on state ends
    std::function<void(const QString& text)> ShowStatus;       // the status line
    // True while a download to several panels runs: failures then do not stop for the user.
    std::function<bool()> DistributionRunning;

    // Shows the log-on dialog modally; true when the user logged on.
    bool LogOn(bool startUp);
    // Shows the add-panel dialog modally (created for the showing and destroyed afterwards).
    void AddPanelByID();
    // Makes frmAddCPID known to the dynamic form service.
    void RegisterForms(DynFormService& forms);

private:
    TCommandEngine* m_engine = nullptr;
    std::unique_ptr<TNotifier> m_notifier;  // the engine's view of the notification window
    void showFailure(const QString& text);
    void showStatus(const QString& status, const QString& error);
};
