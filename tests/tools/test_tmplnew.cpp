// The New Template dialog: its two parameter boxes over the dialog's own image, the version ranges
// of each model, the choices remembered for the run, and what OK gives.
#include "controls/ControlsCommon.h"
#include "controls/ParEdit.h"
#include "core/DataModule.h"
#include "params/DataInfo.h"
#include "params/Parameter.h"
#include "tools/TmplNew.h"
#include "tests/support/ClippedTexts.h"
#include "ui/MessageBoxes.h"

#include <QDir>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

class TmplNewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        data = std::make_unique<TData1>(nullptr, DataModuleFolders{.openSettings = false});
        SetMessageBoxHook([this](const QString& text, int) {
            shown << text;
            return 1;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHook({});
        MarkMode = false;
    }

    // A dialog of the run, shown as the program shows it.
    std::unique_ptr<TfrmTmplNew> open()
    {
        auto dialog = std::make_unique<TfrmTmplNew>(*data->CPNames, memory);
        dialog->show();
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return dialog;
    }

    // Picks `name` from the box's drop-down list as a user does (Alt+Down, the line, Return).
    static void choose(TParEdit* box, const QString& name)
    {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
        QListWidget* list = box->DropDownList();
        ASSERT_TRUE(list && list->isVisible()) << box->objectName().toStdString();
        const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        list->setCurrentItem(found.first());
        QTest::keyClick(list, Qt::Key_Return);
        ASSERT_EQ(box->text(), name);
    }

    static QStringList versionNames(TfrmTmplNew& dialog)
    {
        QStringList names;
        for (int line = 0; line < dialog.SwVer->GetLookUpList().size(); ++line) names << dialog.SwVer->GetLookUpName(line);
        return names;
    }

    std::unique_ptr<TData1> data;
    TemplateDialogMemory memory;
    QStringList shown;
};

TEST_F(TmplNewTest, ModelsOfferTheirKnownVersionRanges)
{
    auto dialog = open();
    EXPECT_EQ(dialog->CPTypes->text(), QStringLiteral("Brevik"));
    EXPECT_TRUE(dialog->CPVers->isVisible());
    EXPECT_EQ(dialog->CPVers->text(), QStringLiteral("S3.05.00"));
    EXPECT_EQ(dialog->CPVers->Label()->text(), QStringLiteral("Software Version"));
    struct Case {
        const char* model;
        int count;
        const char* first;
        const char* last;
    };
    const Case cases[] = {
        {"Brevik", 11, "S3.00.01 - S3.00.07", "S3.05.00"},
        {"Tarvex", 17, "S5.00.01 - S5.00.99", "S5.04.04"},
        {"Holmvar", 2, "S4.10.01 - S4.10.02", "S4.10.03"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        choose(dialog->CPTypes, QLatin1String(c.model));
        const QStringList names = versionNames(*dialog);
        ASSERT_EQ(names.size(), c.count);
        EXPECT_EQ(names.first(), QLatin1String(c.first));
        EXPECT_EQ(names.last(), QLatin1String(c.last));
        EXPECT_EQ(dialog->CPVers->text(), QLatin1String(c.last)) << "a change of model selects the newest range";
    }
    // The longest range shown whole, every label and button readable.
    choose(dialog->CPTypes, QStringLiteral("Brevik"));
    choose(dialog->CPVers, QStringLiteral("S3.03.05 - S3.04.99"));
    EXPECT_GE(dialog->CPVers->width(), dialog->CPVers->fontMetrics().horizontalAdvance(dialog->CPVers->text()) + 8);
    EXPECT_TRUE(ClippedTexts(dialog.get()).isEmpty()) << ClippedTexts(dialog.get()).join("; ").toStdString();
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    dialog->grab().save(QStringLiteral(SCREENSHOT_DIR "/new-template.png"));

    const QStringList brevik = TemplateVersionChoices(10);
    EXPECT_TRUE(brevik.contains(QStringLiteral("S3.00.08 - S3.01.01")));
    EXPECT_TRUE(brevik.contains(QStringLiteral("S3.03.05 - S3.04.99")));
}

// Both boxes open their lists whole inside the dialog: all the rows a list shows at once, and
// its longest range at full width.
TEST_F(TmplNewTest, OpenListsLieWhollyInsideTheDialog)
{
    auto dialog = open();
    choose(dialog->CPTypes, QStringLiteral("Tarvex"));  // 17 version ranges
    for (TParEdit* box : {dialog->CPTypes, dialog->CPVers}) {
        SCOPED_TRACE(box->objectName().toStdString());
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
        QListWidget* list = box->DropDownList();
        ASSERT_TRUE(list && list->isVisible());
        EXPECT_TRUE(dialog->rect().contains(list->geometry()));
        EXPECT_EQ(list->height(), box->OpenListHeight(list->count()));
        // No empty room under the last line when the list is scrolled to its end.
        EXPECT_TRUE(list->indexAt(QPoint(2, list->viewport()->height() - 2)).isValid());
        for (int row = 0; row < list->count(); ++row)
            EXPECT_LE(list->fontMetrics().horizontalAdvance(list->item(row)->text()), list->viewport()->width());
        QTest::keyClick(list, Qt::Key_Escape);
    }
}

// The choices made are offered by the next dialog of the run (after OK and after Cancel alike);
// the model parameter and the marking display are the program's own again once it closes.
TEST_F(TmplNewTest, ChoicesAreRememberedForTheRun)
{
    MarkMode = true;
    TDataInfo* ownImage = data->CPNames->DataInfo;
    const int ownAddress = data->CPNames->Address;
    {
        auto dialog = open();
        EXPECT_FALSE(MarkMode) << "no marking display inside the dialog";
        EXPECT_EQ(data->CPNames->DataInfo, dialog->DInfo);
        choose(dialog->CPTypes, QStringLiteral("Tarvex"));
        choose(dialog->CPVers, QStringLiteral("S5.02.14 - S5.02.99"));
        dialog->stdOKBtn->click();
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(dialog->PanelType, 10u);
        EXPECT_EQ(dialog->PanelVersion, QStringLiteral("S5.02.14 - S5.02.99"));
        EXPECT_EQ(dialog->DInfo->Buffer()[1], 101);
    }
    EXPECT_TRUE(MarkMode);
    EXPECT_EQ(data->CPNames->DataInfo, ownImage);
    EXPECT_EQ(data->CPNames->Address, ownAddress);
    EXPECT_EQ(memory.modelCode, 101);
    EXPECT_EQ(memory.versionIndex, TemplateVersionChoices(101).indexOf(QStringLiteral("S5.02.14 - S5.02.99")));
    {
        auto dialog = open();
        EXPECT_EQ(dialog->CPTypes->text(), QStringLiteral("Tarvex"));
        EXPECT_EQ(dialog->CPVers->text(), QStringLiteral("S5.02.14 - S5.02.99"));
        choose(dialog->CPTypes, QStringLiteral("Holmvar"));
        EXPECT_EQ(dialog->CPVers->text(), QStringLiteral("S4.10.03"));
        choose(dialog->CPVers, QStringLiteral("S4.10.01 - S4.10.02"));
        dialog->stdCancelBtn->click();
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
    }
    EXPECT_EQ(memory.modelCode, 151);
    EXPECT_EQ(memory.versionIndex, 0);
    auto dialog = open();
    EXPECT_EQ(dialog->CPTypes->text(), QStringLiteral("Holmvar"));
    EXPECT_EQ(dialog->CPVers->text(), QStringLiteral("S4.10.01 - S4.10.02"));
    dialog->stdOKBtn->click();
    EXPECT_EQ(dialog->PanelType, 15u);
    EXPECT_EQ(dialog->PanelVersion, QStringLiteral("S4.10.01 - S4.10.02"));
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
}

// OK needs a version range: a remembered model that has no known versions makes no template.
TEST_F(TmplNewTest, OkNeedsAVersionRange)
{
    memory = {.modelCode = 99, .versionIndex = 0};
    auto dialog = open();
    EXPECT_TRUE(dialog->CPVers->text().isEmpty());
    dialog->stdOKBtn->click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->PanelType, 0u);
    choose(dialog->CPTypes, QStringLiteral("Ondara Zenta Broadband"));
    EXPECT_FALSE(dialog->CPVers->text().isEmpty());
    dialog->stdOKBtn->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->PanelType, 11u);
}

}  // namespace
