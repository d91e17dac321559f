#pragma once
// Shared set-up of the widget tests: the data module with the parameter maps over a 4096-byte
// parameter image, a named test window, and message boxes captured instead of shown.

#include "core/DataModule.h"
#include "ui/MessageBoxes.h"
#include "controls/ControlsCommon.h"
#include "controls/ParEdit.h"
#include "core/ProgramMaps.h"
#include "tests/support/QtPrinters.h"

#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MarkMode = false;
        ParEditMsgs = DefaultParEditMsgs();
        DataModuleFolders folders;
        folders.openSettings = false;
        data = std::make_unique<TData1>(nullptr, folders);
        maps = std::make_unique<QObject>();
        set = CreateParamMaps(maps.get(), *data);
        data->ParData->allocateBuffer(4096);
        messages.clear();
        SetMessageBoxHook([this](const QString& text, int flags) {
            messages << text;
            lastFlags = flags;
            return 1;
        });
        window = std::make_unique<QWidget>();
        window->setObjectName(QStringLiteral("frmTest"));
        window->setGeometry(50, 50, 640, 480);
        // A box the focus can move to when the box under test is left.
        other = new QLineEdit(window.get());
        other->setGeometry(500, 440, 100, 22);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void TearDown() override
    {
        SetMessageBoxHook({});
        window.reset();
        maps.reset();
        data.reset();
        MarkMode = false;
    }

    TParameter& row(const char* name) { return set.wle10->Row(QLatin1String(name)); }
    uint8_t& at(int address) { return data->ParData->Buffer()[address]; }
    QString read(TParameter& p, int item)
    {
        QString text;
        p.UpdValues(text, item, 'R');
        return text;
    }
    void write(TParameter& p, int item, const QString& text)
    {
        QString t = text;
        p.UpdValues(t, item, 'W');
    }

    // A box on `parameter` item `item`, loaded, shown and filled.
    TParEdit* box(TParameter& parameter, int item = 1, QRect geometry = QRect(160, 20, 120, 22))
    {
        auto* b = new TParEdit(window.get());
        b->Parameter = &parameter;
        b->ParamIndex = item;
        b->setGeometry(geometry);
        b->Loaded();
        b->show();
        b->SetText();
        return b;
    }

    // A string parameter of the test's own over ParData (for character ranges the maps lack).
    TParameter& ownParameter(int address, int length, const QStringList& range, TDataType type = dtString)
    {
        auto* p = new TParameter(maps.get(), QStringLiteral("TestPar"));
        p->ParamName = QStringLiteral("Test");
        p->DataInfo = data->ParData;
        p->Address = address;
        p->MaxLength = length;
        p->DataType = type;
        p->Range = range;
        return *p;
    }

    void focus(QWidget* w)
    {
        w->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
    }
    // Leaves the box by moving the focus elsewhere, as a click on another box does.
    void leave()
    {
        other->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<TData1> data;
    std::unique_ptr<QObject> maps;
    ParamMapSet set{};
    std::unique_ptr<QWidget> window;
    QLineEdit* other = nullptr;
    QStringList messages;
    int lastFlags = -1;
};
