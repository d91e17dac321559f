// The type 10/15 form's commands to the panel: the product buttons and the R and W keys of the
// key grids, sent through a stand-in for the monitor's command entry that records what it gets.
#include "controls/ParEdit.h"
#include "controls/ParGrid.h"
#include "core/DataModule.h"
#include "core/ProgramMaps.h"
#include "panelforms/WLess10Commands.h"
#include "panelforms/WLess10Form.h"
#include "tests/panelforms/PanelFormTest.h"
#include "params/DataInfo.h"
#include "service/CommandEngine.h"
#include "tests/support/QtPrinters.h"
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class WLess10Commands : public PanelFormTest<TpanWLess_10> {
protected:
    // A panel loaded into a new form whose commands go to `sent`; `monitor` says whether a
    // monitor exists when the form loads.
    void load(unsigned type, const char* version)
    {
        prepareImages(type, version);
        data->ReferenceImage = QByteArray(4096, 0);
        data->DataLoaded = 1;
        form = std::make_unique<TpanWLess_10>(maps, *data);
        commands = form->Commands();
        commands->MonitorExists = [this] { return monitor; };
        commands->Ask = [this](const QString& question) {
            asked << question;
            return answer;
        };
        commands->SendCommand = [this](const QString& sender, const TPanelCommand& command) {
            senders << sender;
            sent.push_back(command);
            return TCommandOutcome{.sent = true, .succeeded = panelAccepts};
        };
        showForm();
        loadForm();
    }
    uint8_t* image() { return data->ParData->Buffer(); }

    TWLess10Commands* commands = nullptr;
    bool monitor = true, answer = true, panelAccepts = true;
    QStringList asked, senders;
    std::vector<TPanelCommand> sent;
};

// Each product button sends its range through the monitor's entry; what the panel took is the
// reference's afterwards, and nothing changes when it refuses.
TEST_F(WLess10Commands, ProductButtonsSendTheirRangesAndTheReferenceTakesWhatWent)
{
    InternalMode = true;  // the factory page
    load(10, "S3.04.07");
    for (const char* name : {"UplProd", "DnlProd", "DnlSMSCe", "DnlLangDef"}) {
        auto* button = form->findChild<QPushButton*>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        commands->UpdateEnabling(true);
        EXPECT_TRUE(button->isEnabled()) << name;
        commands->UpdateEnabling(false);
        EXPECT_FALSE(button->isEnabled()) << name;
    }
    monitor = false;
    commands->UpdateEnabling(true);
    EXPECT_FALSE(form->findChild<QPushButton*>("DnlProd")->isEnabled()) << "no monitor, no command";
    EXPECT_FALSE(commands->ProductClick("DnlProd").sent);
    EXPECT_TRUE(sent.empty());
    monitor = true;

    image()[4078] = 1;  // language
    image()[4079] = 2;  // default set
    image()[3248] = '5';
    struct Case {
        const char* button;
        int kind;
        QStringList lines;  // download items, or the upload's range
    };
    const Case cases[] = {
        {"UplProd", rcUploadData, {"4063=33"}},
        {"DnlProd", rcDownloadChgs, {"4063=33"}},
        {"DnlSMSCe", rcDownloadChgs, {"3248=16"}},
        {"DnlLangDef", rcDownloadChgs, {"4078=1,255", "4079=2,255"}},
    };
    for (const Case& c : cases) {
        sent.clear();
        ASSERT_TRUE(commands->ProductClick(QLatin1String(c.button)).succeeded) << c.button;
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(senders.last(), QLatin1String(c.button));
        EXPECT_EQ(sent[0].kind, c.kind) << c.button;
        EXPECT_EQ(sent[0].downloadItems ? LinesOf(*sent[0].downloadItems) : sent[0].rangeList.value_or(QStringList()), c.lines)
            << c.button;
    }
    EXPECT_TRUE(data->ParData->Modified) << "uploaded production data counts as a change to save";
    EXPECT_EQ(data->ReferenceImage.mid(3248, 16), bytes(3248, 16));
    EXPECT_EQ(data->ReferenceImage.mid(4078, 2), bytes(4078, 2));

    panelAccepts = false;
    image()[3249] = '7';
    EXPECT_FALSE(commands->ProductClick("DnlSMSCe").succeeded);
    EXPECT_NE(data->ReferenceImage[3249], '7') << "the panel refused it: not the panel's";
}

// R and W on a keyfob of an older panel remove or write its number at the panel; the image keeps
// its old bytes when the panel refuses; without a monitor, or on a panel of the newer
// registration, the keys do nothing.
TEST_F(WLess10Commands, RegistrationKeysRemoveAndWriteOneNumberAtThePanel)
{
    load(10, "S3.04.07");
    ASSERT_TRUE(commands->RegistrationKeysActive());
    TParamGrid* keyfobs = form->GridNamed("KFobRN");
    ASSERT_NE(keyfobs, nullptr);
    EXPECT_FALSE(keyfobs->IsReadOnlyColumn(1)) << "a live monitor makes the numbers editable";
    constexpr int slot2 = 2944 + 4;
    for (int page = 0; page < form->Panes->count(); ++page)
        if (form->Panes->widget(page)->isAncestorOf(keyfobs)) form->Panes->setCurrentIndex(page);
    keyfobs->setFocus();
    ASSERT_TRUE(keyfobs->MoveTo(1, 2));

    // W with a typed number: refused when it is no keyfob's, sent when it is.
    keyfobs->ShowPEditor(true);
    keyfobs->ParamEditor->setText(QStringLiteral("05500001"));
    EXPECT_FALSE(commands->RegistrationKey("KFobRN", u'W').sent);
    EXPECT_TRUE(sent.empty());
    keyfobs->ShowPEditor(true);
    keyfobs->ParamEditor->setText(QStringLiteral("01100001"));
    ASSERT_TRUE(commands->RegistrationKey("KFobRN", u'W').succeeded) << shown.join(" | ").toStdString();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(senders.last(), QStringLiteral("KFobRN"));
    EXPECT_EQ(sent[0].kind, rcUpdRegistrNum);
    EXPECT_EQ(sent[0].rangeList, QStringList{QStringLiteral("%1=4").arg(slot2)});
    EXPECT_EQ(bytes(slot2, 4), QByteArray("\x01\x00\x10\x01", 4));
    EXPECT_EQ(data->ReferenceImage.mid(slot2, 4), bytes(slot2, 4));
    EXPECT_EQ(keyfobs->Cell(1, 2), QStringLiteral("01100001"));

    // R refused by the panel: the number stays.
    panelAccepts = false;
    QTest::keyClick(keyfobs, Qt::Key_R);  // the key itself, on the grid
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(bytes(slot2, 4), QByteArray("\x01\x00\x10\x01", 4));
    // R accepted: gone from image and reference.
    panelAccepts = true;
    ASSERT_TRUE(commands->RegistrationKey("KFobRN", u'R').succeeded);
    EXPECT_EQ(bytes(slot2, 4), QByteArray(4, 0));
    EXPECT_EQ(data->ReferenceImage.mid(slot2, 4), QByteArray(4, 0));
    // No to the question: nothing goes.
    answer = false;
    EXPECT_FALSE(commands->RegistrationKey("KFobRN", u'R').sent);
    EXPECT_EQ(sent.size(), 3u);
    EXPECT_TRUE(asked.last().startsWith(QStringLiteral("Remove reg. number."))) << asked.last().toStdString();

    answer = true;
    monitor = false;
    EXPECT_FALSE(commands->RegistrationKeysActive());
    commands->UpdateEnabling(false);
    EXPECT_TRUE(keyfobs->IsReadOnlyColumn(1)) << "the monitor is gone";
    monitor = true;
    commands->UpdateEnabling(false);
    EXPECT_FALSE(keyfobs->IsReadOnlyColumn(1)) << "a monitor made after the load";
    monitor = false;
    EXPECT_FALSE(commands->RegistrationKey("KFobRN", u'R').sent);
    monitor = true;
    load(10, "S5.04.04");  // the newer registration sends its numbers with DNloadRN
    EXPECT_FALSE(commands->RegistrationKeysActive());
    EXPECT_FALSE(commands->RegistrationKey("KFobRN", u'R').sent);
}

// An empty keyfob slot reads "Not Registered" only while the monitor is hidden; the grid is named
// after its device kind.
TEST_F(WLess10Commands, EmptyKeyfobsAreNotRegisteredOnlyWhileTheMonitorIsHidden)
{
    load(10, "S3.04.07");
    TParamGrid* keyfobs = form->GridNamed("KFobRN");
    ASSERT_NE(keyfobs, nullptr);
    EXPECT_EQ(keyfobs->Cell(0, 0), QStringLiteral("Keyfob"));
    EXPECT_EQ(form->GridNamed("WZExpRN")->Cell(0, 0), QStringLiteral("Zone Expander"));
    const struct {
        bool shown;
        const char* keyfob;
    } cases[] = {{false, "Not Registered"}, {true, ""}, {false, "Not Registered"}};
    for (const auto& c : cases) {
        form->SetMonitorTimeForm(c.shown);
        EXPECT_EQ(keyfobs->Cell(1, 3), QLatin1String(c.keyfob)) << "monitor shown " << c.shown;
        EXPECT_EQ(form->GridNamed("SKeyRN")->Cell(1, 1), QStringLiteral("Not Registered"));
    }
}

} // namespace
