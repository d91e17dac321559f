#pragma once
// What the panel form tests share: the data module and its maps, the messages the form shows
// (answered No), a form of kind `Form` shown offscreen as the main window hosts it, and the
// user's ways of reaching its fields.
#include "core/DataModule.h"
#include "core/ProgramMaps.h"
#include "params/DataInfo.h"
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

template <class Form>
class PanelFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMessageBoxHook([this](const QString& text, int) {
            shown << text;
            return int(AnswerNo);
        });
        data = std::make_unique<TData1>(nullptr, DataModuleFolders{.openSettings = false});
        maps = CreateParamMaps(&owner, *data);
    }
    void TearDown() override
    {
        // Every effect a rule names is one the form carries out.
        if (form) EXPECT_TRUE(form->UnknownEffects().isEmpty()) << form->UnknownEffects().join(", ").toStdString();
        form.reset();
        InternalMode = false;
        SetMessageBoxHook({});
    }
    // The data module's images for a panel of `type` and `version`, the parameters zeroed.
    void prepareImages(unsigned type, const char* version)
    {
        data->PanelType = type;
        data->PanelVersion = QLatin1String(version);
        data->SetUpImagesForType();
        data->ParData->allocateBuffer(4096);
        data->Temp->allocateBuffer();
    }
    // Shows the form as the main window hosts it.
    void showForm()
    {
        form->SetUp(1);
        form->resize(1000, 700);
        form->show();
        QApplication::setActiveWindow(form.get());
    }
    // Loads the data module's parameters into the shown form, as the main window does.
    void loadForm()
    {
        form->LoadData(data->PanelVersion);
        form->RefreshControls();
        data->ParData->Modified = false;
    }
    void showPageOf(QWidget* w)
    {
        for (int page = 0; page < form->Panes->count(); ++page)
            if (form->Panes->widget(page)->isAncestorOf(w)) form->Panes->setCurrentIndex(page);
    }
    bool pageShown(const char* caption) const
    {
        for (int page = 0; page < form->Panes->count(); ++page)
            if (form->Panes->tabText(page) == QLatin1String(caption)) return form->Panes->isTabVisible(page);
        ADD_FAILURE() << "no page " << caption;
        return false;
    }
    // Shows the page of `name`, types `text` over the box's text and leaves it with Tab.
    TParEdit* enter(const char* name, const QString& text)
    {
        TParEdit* box = form->Box(QLatin1String(name));
        EXPECT_NE(box, nullptr) << name;
        if (!box) return nullptr;
        showPageOf(box);
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Tab);
        QTest::qWait(5);
        return box;
    }
    QByteArray bytes(int address, int count) const
    {
        return QByteArray(reinterpret_cast<const char*>(data->ParData->Buffer()) + address, count);
    }

    QObject owner;
    std::unique_ptr<TData1> data;
    ParamMapSet maps{};
    std::unique_ptr<Form> form;
    QStringList shown;
};
