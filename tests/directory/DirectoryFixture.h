#pragma once
// Shared set-up of the directory window tests: a data module with its own configuration file,
// the account service and the directory windows over it, message boxes recorded instead of
// shown, and a watcher that answers the notification window's OK like a user.

#include "core/DataModule.h"

#include <functional>
#include "core/IniFile.h"
#include "directory/Directory.h"
#include "directory/Notify.h"
#include "service/AccountRequests.h"
#include "service/CommandEngine.h"
#include "tests/e2e/SimProcess.h"
#include "tests/support/QtPrinters.h"
#include "ui/MessageBoxes.h"

#include <QPushButton>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

// The simulated service with its demo data, started once for the test program.
SimProcess& Sim();

class DirectoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DataModuleFolders folders;
        folders.openSettings = false;
        data = std::make_unique<TData1>(nullptr, folders);
        data->Settings = std::make_unique<IniFile>(dir.filePath(QStringLiteral("Vantor.ini")));
        service = std::make_unique<TAccountService>(DataModuleHost(*data));
        engine = std::make_unique<TCommandEngine>(*service, *data);
        directory = std::make_unique<TDirectory>(*data, *service);
        directory->SetEngine(engine.get());
        boxes.clear();
        SetMessageBoxHook([this](const QString& text, int) {
            boxes << text;
            return 1;
        });
        // The user reads every notice that offers OK and presses it.
        okPresser.setInterval(20);
        QObject::connect(&okPresser, &QTimer::timeout, [this] {
            TspeNotify* notify = directory->Notify;
            if (notify->NotifyActive() && notify->stdCancelBtn->isVisible() &&
                notify->stdCancelBtn->text() == MessageText(TextOk)) {
                notices << notify->Message->text();
                // A real press reaches the window only when nothing blocks it; after some tries
                // the button is pressed directly, so that a blocked notice fails the test
                // instead of hanging it.
                if (pressOk && ++pressTries < 20) {
                    pressOk(*notify);
                    if (!notify->NotifyActive()) pressTries = 0;
                    else notices.removeLast();
                    return;
                }
                if (pressOk) blockedNotices << notify->Message->text();
                pressTries = 0;
                notify->stdCancelBtn->click();
            }
        });
        okPresser.start();
    }
    void TearDown() override
    {
        okPresser.stop();
        SetMessageBoxHook({});
        directory.reset();
        engine.reset();
    }

    // Logs on directly, without the dialog.
    bool connectAs(const QString& user)
    {
        service->Connection.OrvaURL = Sim().url();
        service->Connection.OrvaUserName = user;
        service->Connection.OrvaPassword = QStringLiteral("demo");
        QByteArray none, one = "1";
        return service->RunAccountRequest(akGetCPList, none, one);
    }

    QTemporaryDir dir;
    std::unique_ptr<TData1> data;
    std::unique_ptr<TAccountService> service;
    std::unique_ptr<TCommandEngine> engine;  // its worker runs the requests the user may cancel
    std::unique_ptr<TDirectory> directory;
    QStringList boxes;
    QStringList notices;
    // How the user presses a notice's OK (unset: the button is clicked directly), and the notices
    // that did not take that press.
    std::function<void(TspeNotify&)> pressOk;
    int pressTries = 0;
    QStringList blockedNotices;
    QTimer okPresser;
};
