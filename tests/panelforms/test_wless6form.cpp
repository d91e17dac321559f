// The type 6/11 panel form on the simulator's demo panels, edited with keys as a user does: what
// its load and rules decide reaches the widgets, and the rules' refusals keep the stored bytes.
#include "controls/ParEdit.h"
#include "controls/ParGrid.h"
#include "core/DataModule.h"
#include "core/FormLayout.h"
#include "core/MessageTexts.h"
#include "core/ProgramMaps.h"
#include "core/ReportWalk.h"
#include "core/WLe10Lists.h"
#include "panelforms/WLess6Form.h"
#include "service/CommandEngine.h"
#include "tests/panelforms/PanelFormTest.h"
#include "params/DataInfo.h"
#include "params/PanelTypes.h"
#include "params/Parameter.h"
#include "tests/core/LoadedWLe6Panel.h"
#include "tests/support/QtPrinters.h"
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class WLess6Form : public PanelFormTest<TpanWLess_6> {
protected:
    void SetUp() override
    {
        PanelFormTest::SetUp();
        form = std::make_unique<TpanWLess_6>(maps, *data);
        showForm();
    }
    // Loads `memory` as a panel of `type` and `version` into the form, as the main window does.
    void load(unsigned type, const char* version, const QByteArray& memory, bool cp01)
    {
        ASSERT_EQ(memory.size(), 4096);
        prepareImages(type, version);
        data->ParData->setBuffer(reinterpret_cast<const uint8_t*>(memory.constData()), 4096);
        form->State.CP01Panel = cp01;
        loadForm();
        shown.clear();
    }
    // Chooses the line `name` of a list box as from its list and leaves it with Tab.
    TParEdit* choose(const char* box, const QString& name)
    {
        TParEdit* edit = form->Box(QLatin1String(box));
        EXPECT_NE(edit, nullptr) << box;
        if (!edit) return nullptr;
        const QStringList lines = edit->Parameter->GetLookUpList();
        int line = -1;
        for (int k = 0; k < lines.size() && line < 0; ++k)
            if (lines[k].startsWith(name + u'=')) line = k;
        EXPECT_GE(line, 0) << box << " has no line " << name.toStdString() << " in " << lines.join(", ").toStdString();
        showPageOf(edit);
        edit->setFocus();
        edit->ListIndex = line;
        edit->setText(name);
        edit->setModified(true);
        QTest::keyClick(edit, Qt::Key_Tab);
        QTest::qWait(5);
        return edit;
    }
    uint8_t par(int address) const { return data->ParData->Buffer()[address]; }
    QByteArray image() const { return bytes(0, 4096); }
};

} // namespace

// The pages, groups and bindings follow the panel's kind; a kind loaded after another shows
// nothing of the one before.
TEST_F(WLess6Form, EachPanelKindShowsItsOwnLayout)
{
    const QByteArray type11 = DemoPanelMemory(), type6 = DemoType6Memory();
    ASSERT_FALSE(type11.isEmpty());
    ASSERT_FALSE(type6.isEmpty()) << "the demo installation of a type-6 panel is refused";
    const struct {
        unsigned type;
        const char* version;
        bool cp01;
        bool batteryOnSystemPage, alarmWords;
    } kinds[] = {
        {ptWLess6, "S0.40.07", false, false, false},
        {ptWLess11, "S0.70.11", true, true, true},
        {ptWLess11, "S0.40.10", true, true, false},
        {ptWLess6, "S0.40.07", false, false, false},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.version);
        load(k.type, k.version, k.type == ptWLess6 ? type6 : type11, k.cp01);
        EXPECT_EQ(form->Panes->count(), FormLayout::WLe6().pages.size());
        EXPECT_FALSE(pageShown("Factory")) << "outside internal mode";
        EXPECT_TRUE(pageShown("Internet"));
        EXPECT_EQ(!form->Control("SyBatTypeLine")->isHidden(), k.batteryOnSystemPage);
        EXPECT_EQ(!form->Control("AlWordsGrp")->isHidden(), k.alarmWords);
        EXPECT_EQ(!form->Control("CP01Grp")->isHidden(), k.cp01);
        EXPECT_EQ(!form->Control("KPadToGrp")->isHidden(), k.cp01);
        EXPECT_TRUE(form->Control("SMSCeGrp")->isHidden());
        // The battery box on the system page is bound to the battery row at its moved address.
        EXPECT_EQ(form->Box("SyBatType")->Parameter, &maps.wless->Row("FaBatType"));
        EXPECT_EQ(maps.wless->Row("FaBatType").Address, k.batteryOnSystemPage ? 1547 : 4077);
        // The CP-01 battery line is offered only on a CP-01 panel.
        EXPECT_EQ(form->Box("SyBatType")->Parameter->GetLookUpList().size(), k.cp01 ? 6 : 5);
        EXPECT_EQ(form->GridNamed("Users")->Cell(0, 29), "29 User two-way audio");
        // Every field shows what its row reads from the image.
        QString stored;
        maps.wless->Row("SiteHead").UpdValues(stored, 1, 'R');
        EXPECT_EQ(form->Box("SiteHead")->text(), stored);
        EXPECT_TRUE(static_cast<QLabel*>(form->Control("CurURL"))->text().contains(form->ServiceAddress().toHtmlEscaped()));
    }
}

// The keypad tones: switching off the last one is refused with its message, the byte unchanged.
TEST_F(WLess6Form, TheLastKeypadToneStaysOn)
{
    QByteArray memory = DemoPanelMemory();
    memory[4064] = char((uint8_t(memory[4064]) & 0x0F) | 0x10);  // only tone 1 on
    load(ptWLess11, "S0.70.11", memory, true);
    const uint8_t before = par(4064);
    TParEdit* tone = choose("SyKPadTo1", "Disabled");
    ASSERT_NE(tone, nullptr);
    EXPECT_EQ(shown, QStringList{MessageText(84)});
    EXPECT_EQ(par(4064), before);
    EXPECT_FALSE(data->ParData->Modified);
    // With a second tone on, the first goes off.
    choose("SyKPadTo3", "Enabled");
    choose("SyKPadTo1", "Disabled");
    EXPECT_EQ(par(4064) & 0xF0, 0x40);
}

// The SSL/port reminder comes once per visit of the boxes: the first change is cancelled, the
// second stored; leaving the box makes the next visit remind again. The link follows.
TEST_F(WLess6Form, TheSslAndPortReminderAndTheServiceAddress)
{
    load(ptWLess11, "S0.70.11", DemoPanelMemory(), true);
    auto* link = static_cast<QLabel*>(form->Control("CurURL"));
    enter("SiteHead", "PANELS.");
    enter("SiteTail", "EXAMPLE.TEST");
    EXPECT_TRUE(shown.isEmpty()) << shown.join(" | ").toStdString();
    EXPECT_TRUE(link->text().startsWith("<a href=\"https://PANELS.EXAMPLE.TEST")) << link->text().toStdString();
    TParEdit* port = form->Box("HTTPPo");
    ASSERT_NE(port, nullptr);
    showPageOf(port);
    port->setFocus();
    port->selectAll();
    QTest::keyClicks(port, "8080");
    QTest::keyClick(port, Qt::Key_Return);
    QTest::qWait(5);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(maps.wless->Row("InHTTPPort").ParamName)) << shown[0].toStdString();
    EXPECT_FALSE(form->ServiceAddress().contains(":8080"));
    // A second attempt in the same visit is stored, and the link shows the port.
    port->selectAll();
    QTest::keyClicks(port, "8080");
    QTest::keyClick(port, Qt::Key_Tab);
    QTest::qWait(5);
    EXPECT_EQ(shown.size(), 1) << shown.join(" | ").toStdString();
    EXPECT_TRUE(form->ServiceAddress().contains(":8080")) << form->ServiceAddress().toStdString();
    EXPECT_TRUE(static_cast<QLabel*>(form->Control("CurURL"))->text().contains(":8080"));
    // The visit ended with Tab: the next change reminds again.
    enter("HTTPPo", "8081");
    EXPECT_EQ(shown.size(), 2);
    EXPECT_TRUE(form->ServiceAddress().contains(":8080"));

    // Clicking the link opens the address it shows, but not while a command runs.
    QStringList opened;
    form->OpenAddress = [&](const QString& address) { opened << address; };
    emit link->linkActivated(form->ServiceAddress());
    bool busy = true;
    form->MainBusy = [&] { return busy; };
    emit link->linkActivated(form->ServiceAddress());
    EXPECT_EQ(opened, QStringList{form->ServiceAddress()});
}

// IP fields take the four-part form and store it padded; other texts are refused with text 88.
// The identity and address boxes tell the main window.
TEST_F(WLess6Form, IpAddressesAndIdentity)
{
    load(ptWLess11, "S0.70.11", DemoPanelMemory(), true);
    QList<bool> identity;
    int addressChanges = 0;
    form->IdentityChanged = [&](bool address) { identity << address; };
    form->AddressChanged = [&] { ++addressChanges; };
    enter("IPAddr", "10.1.2.3");
    EXPECT_EQ(form->Box("IPAddr")->text(), "010.001.002.003");
    EXPECT_TRUE(shown.isEmpty()) << shown.join(" | ").toStdString();
    EXPECT_GE(addressChanges, 1) << "the address edit reaches the main window";
    EXPECT_TRUE(identity.isEmpty()) << "the address is not identity";
    const QByteArray before = image();
    enter("IPMask", "255.255.0");
    EXPECT_EQ(shown, QStringList{MessageText(88)});
    EXPECT_EQ(image(), before);
    form->Box("IPMask")->setText("255.255.255.0");  // leave the box with a valid entry
    QTest::keyClick(form->Box("IPMask"), Qt::Key_Tab);
    enter("InPass", "SECRET1");
    EXPECT_EQ(identity, (QList<bool>{false})) << "the password is identity, not address";
    enter("InUName", "PANEL.7");
    EXPECT_EQ(identity, (QList<bool>{false, true})) << "the panel's ID is identity and address";

    // Shown anew outside a load, the address box marks the address changed; a load does not.
    addressChanges = 0;
    form->RefreshControls();
    EXPECT_EQ(addressChanges, 1);
    addressChanges = 0;
    loadForm();
    EXPECT_EQ(addressChanges, 0);
}

// After a load the editors stand ready where the grids stand: the production grid's first cell
// takes decimals, the registered keyfobs' editor hints at the range registration editing gave
// them, and the page shown is entered once.
TEST_F(WLess6Form, ALoadSetsUpTheEditorsWhereTheGridsStand)
{
    InternalMode = true;  // the factory page with the production grid
    QStringList entered;
    form->PageEntered = [&](const QString& page) { entered << page; };
    form->State.monitorTimeForm = true;
    QByteArray memory = DemoPanelMemory();
    memory[4081 + 1] = char(0xC8);  // production row 2
    load(ptWLess11, "S0.70.11", memory, true);
    EXPECT_EQ(entered, QStringList{"General"});

    TParamGrid* production = form->GridNamed("ProdGrd");
    ASSERT_NE(production, nullptr);
    EXPECT_EQ(production->Cell(1, 2), "200");
    EXPECT_EQ(production->ParamEditor->Hint(), "Value Range: [0 - 255]");
    TParamGrid* keyfobs = form->GridNamed("KFobRN");
    ASSERT_NE(keyfobs, nullptr);
    EXPECT_EQ(keyfobs->ParamEditor->Hint(), "Character Range: [0-9],[a-f],[A-F]");

    // Typed like a user: decimal in row 3, stored as hexadecimal.
    showPageOf(production);
    production->setFocus();
    ASSERT_TRUE(production->MoveTo(1, 3));
    production->ParamEditor->setFocus();
    production->ParamEditor->selectAll();
    QTest::keyClicks(production->ParamEditor, "171");
    QTest::keyClick(production->ParamEditor, Qt::Key_Return);
    QTest::qWait(5);
    EXPECT_EQ(par(4083), 0xAB);
    EXPECT_EQ(production->Cell(1, 3), "171");
    EXPECT_EQ(entered.last(), "Factory");
    InternalMode = false;
}

// The CP-01 rules: in force (option 0) the exit time takes no less than 45; the option on lifts
// the limit and enables the cancel-alarm box.
// The type column of every registration grid names the device of its own row's number, not the
// zone of the same row; the parameter list says the same.
TEST_F(WLess6Form, EachRegistrationGridShowsItsOwnDeviceTypes)
{
    QByteArray memory = DemoPanelMemory();
    const auto enrol = [&](const char* row, int item, uint32_t number) {
        const TParameter& p = maps.wless->Row(QLatin1String(row));
        for (int b = 0; b < 4; ++b) memory[p.Address + (item - 1) * p.ItemOffset + b] = char(number >> (8 * b));
    };
    enrol("RNZone", 1, 0x08100001);  // type code 0x81: a motion detector
    enrol("RNKFob", 1, 0x01100001);  // 0x11: a one-button keyfob
    enrol("RNKPad", 1, 0x04100001);  // 0x41: a keypad
    load(ptWLess11, "S0.70.11", memory, true);
    const auto typeOf = [&](const char* grid) {
        TParamGrid* g = form->GridNamed(QLatin1String(grid));
        return g ? g->Cell(2, 1) : QStringLiteral("no grid");
    };
    EXPECT_EQ(typeOf("ZoneNum"), "PIR");
    EXPECT_EQ(typeOf("KFobRN"), "1BTM");
    EXPECT_EQ(typeOf("KPadRN"), "KYPD");

    WLe10State& state = form->State;
    QStringList types, rows;
    for (const ReportLine& line : ParameterListLines(HostedReportForm(maps, *data, state))) {
        if (line.item.trimmed() == QLatin1String("Type") && !line.a.isEmpty()) types << line.a;
        rows << line.item.trimmed();
    }
    for (const char* name : {"PIR", "1BTM", "KYPD"}) EXPECT_TRUE(types.contains(QLatin1String(name))) << name << " in " << types.join(", ").toStdString();
    EXPECT_TRUE(rows.contains("Keyfob 1")) << "the rows are named as the grid heads them";
}

// A product button sends its range through the monitor's command entry while a monitor exists;
// after a download the panel holds the range, so the reference takes it.
TEST_F(WLess6Form, ProductButtonsSendThroughTheMonitor)
{
    InternalMode = true;  // the factory page with the production buttons
    load(ptWLess11, "S0.70.11", DemoPanelMemory(), false);
    data->DataLoaded = 1;
    data->ReferenceImage = QByteArray(4096, '\0');
    bool monitor = false;
    std::vector<std::pair<QString, TPanelCommand>> sent;
    form->MonitorExists = [&] { return monitor; };
    form->CommandsAllowed = [] { return true; };
    form->SendFormCommand = [&](const QString& sender, const TPanelCommand& command) {
        sent.emplace_back(sender, command);
        return TCommandOutcome{.sent = true, .succeeded = true};
    };
    form->UpdateCommandButtons();
    auto* download = qobject_cast<QPushButton*>(form->Control(QStringLiteral("DnlProd")));
    ASSERT_NE(download, nullptr);
    EXPECT_FALSE(download->isEnabled()) << "nothing carries it without a monitor";
    monitor = true;
    form->UpdateCommandButtons();
    ASSERT_TRUE(download->isEnabled());
    download->click();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, "DnlProd");
    EXPECT_EQ(sent[0].second.kind, rcDownloadChgs);
    const int from = maps.wless->Row("FaBatType").Address;
    EXPECT_EQ(data->ReferenceImage.mid(from), image().mid(from)) << "the panel holds the area now";
    EXPECT_EQ(data->ReferenceImage.left(from), QByteArray(from, '\0'));
    InternalMode = false;
}

TEST_F(WLess6Form, CP01LimitsReachTheFields)
{
    QByteArray memory = DemoPanelMemory();
    load(ptWLess11, "S0.70.11", memory, true);
    const bool inForce = maps.wless->Row("FaCP01").GetIntValue(1) == 0;
    ASSERT_TRUE(inForce) << "the demo type-11 panel keeps the CP-01 option at 0";
    EXPECT_FALSE(form->Box("CanAlarm")->isEnabled());
    EXPECT_FALSE(form->Box("SyBpEnID")->isEnabled());
    TParamGrid* times = form->GridNamed("ExEnTimeGrd");
    ASSERT_NE(times, nullptr);
    EXPECT_EQ(maps.wless->Row("GeExTime").MinValue, 45);
    EXPECT_EQ(maps.wless->Row("SySDelay").MaxValue, 45);
    EXPECT_EQ(form->Box("SySwing")->Parameter->GetLookUpList(), maps.wless->Row("SySwing").GetLookUpList());

    // A type-6 panel has none of it.
    load(ptWLess6, "S0.40.07", DemoType6Memory(), false);
    EXPECT_EQ(maps.wless->Row("GeExTime").MinValue, 0);
    EXPECT_EQ(maps.wless->Row("SySDelay").MaxValue, 63);
    EXPECT_TRUE(form->Box("SyBpEnID")->isEnabled());
}

// The same value in two boxes (the battery type on the system and the factory pages) shows in
// both after an edit of one.
TEST_F(WLess6Form, TwinBoxesShowTheSameValue)
{
    InternalMode = true;
    load(ptWLess6, "S0.40.07", DemoType6Memory(), false);
    InternalMode = false;
    TParEdit* factory = form->Box("FaBatType");
    TParEdit* system = form->Box("SyBatType");
    ASSERT_TRUE(factory && system);
    EXPECT_TRUE(system->isHidden()) << "type 6 before feature 1 sets the battery on the factory page";
    const QStringList lines = factory->Parameter->GetLookUpList();
    ASSERT_GE(lines.size(), 2);
    const QString other = WLe10Lists::LineName(lines.value(factory->ListIndex == 0 ? 1 : 0));
    choose("FaBatType", other);
    EXPECT_EQ(factory->text(), other);
    EXPECT_EQ(system->text(), other);
    EXPECT_TRUE(data->ParData->Modified);
}

// Registered zones take entries only on panels with feature 4: a reload that makes the focused
// zone grid read-only hands the focus to the keypads' numbers.
TEST_F(WLess6Form, AGridThatStopsTakingEntriesGivesUpTheFocus)
{
    const QByteArray memory = DemoPanelMemory();
    load(ptWLess11, "S0.70.11", memory, true);
    TParamGrid* zones = form->GridNamed("ZoneNum");
    ASSERT_NE(zones, nullptr);
    EXPECT_FALSE(zones->IsReadOnlyColumn(1));
    showPageOf(zones);
    zones->setFocus();
    QTest::qWait(5);
    ASSERT_TRUE(zones->hasFocus() || zones->ParamEditor->hasFocus()) << QApplication::focusWidget();
    load(ptWLess11, "S0.40.10", memory, true);
    EXPECT_TRUE(zones->IsReadOnlyColumn(1));
    TParamGrid* keypads = form->GridNamed("KPadRN");
    EXPECT_TRUE(keypads->hasFocus() || keypads->ParamEditor->hasFocus());
}

// The key grids and the monitor: R and W act while a monitor exists, the keyfob numbers take
// entries only while it is shown, and the registration grids name their device kind.
TEST_F(WLess6Form, KeyGridsFollowTheMonitor)
{
    load(ptWLess11, "S0.70.11", DemoPanelMemory(), false);
    data->DataLoaded = 1;
    data->ReferenceImage = QByteArray(reinterpret_cast<const char*>(data->ParData->Buffer()), 4096);
    bool monitor = false;
    std::vector<std::pair<QString, TPanelCommand>> sent;
    form->MonitorExists = [&] { return monitor; };
    form->Ask = [](const QString&) { return true; };
    form->SendFormCommand = [&](const QString& sender, const TPanelCommand& command) {
        sent.emplace_back(sender, command);
        return TCommandOutcome{.sent = true, .succeeded = true};
    };
    form->CommandsAllowed = [] { return true; };
    form->ReadRegisteredNumbers = [](const QList<TRegistrationGridSlots>&) { return TRegisteredNumbersRead{}; };

    const struct {
        const char* grid;
        const char* heading;
    } headings[] = {{"ZoneNum", "Zone"}, {"KFobRN", "Keyfob"}, {"SKeyRN", "Smartkey"}, {"KPadRN", "Keypad"}, {"ReptRN", "Repeater"}};
    for (const auto& h : headings) EXPECT_EQ(form->GridNamed(QLatin1String(h.grid))->Cell(0, 0), QLatin1String(h.heading));

    TParamGrid* keyfobs = form->GridNamed("KFobRN");
    auto* uploadRN = form->Control(QStringLiteral("UploadRN"));
    ASSERT_NE(uploadRN, nullptr);
    form->UpdateCommandButtons();
    EXPECT_FALSE(uploadRN->isEnabled()) << "no monitor to read through";
    EXPECT_TRUE(keyfobs->IsReadOnlyColumn(1));
    showPageOf(keyfobs);
    keyfobs->setFocus();
    ASSERT_TRUE(keyfobs->MoveTo(1, 2));

    // An empty slot of a grid that takes entries reads empty and is entered from nothing.
    TParamGrid* zones = form->GridNamed("ZoneNum");
    std::fill_n(data->ParData->Buffer() + maps.wless->Row(QStringLiteral("RNZone")).Address + 31 * 16, 4, 0);
    zones->SetText();
    ASSERT_FALSE(zones->IsReadOnlyColumn(1));
    EXPECT_EQ(zones->Cell(1, 32), QString());
    showPageOf(zones);
    zones->setFocus();
    ASSERT_TRUE(zones->MoveTo(1, 32));
    zones->ShowPEditor(true);
    EXPECT_EQ(zones->ParamEditor->text(), QString());
    zones->EditorExited();
    showPageOf(keyfobs);
    keyfobs->setFocus();
    QTest::keyClick(keyfobs, Qt::Key_R);
    EXPECT_TRUE(sent.empty()) << "R does nothing without a monitor";

    monitor = true;
    form->UpdateCommandButtons();
    EXPECT_TRUE(uploadRN->isEnabled());
    const int emptyRow = 8;
    const int emptySlot = maps.wless->Row(QStringLiteral("RNKFob")).Address + (emptyRow - 1) * 16;
    std::fill_n(data->ParData->Buffer() + emptySlot, 4, 0);
    keyfobs->SetText();
    EXPECT_EQ(keyfobs->Cell(1, emptyRow), QStringLiteral("Not Registered"));
    form->SetMonitorTimeForm(true);
    EXPECT_FALSE(keyfobs->IsReadOnlyColumn(1)) << "the shown monitor opens the keyfob numbers";
    EXPECT_EQ(keyfobs->Cell(1, emptyRow), QString());
    ASSERT_TRUE(keyfobs->MoveTo(1, emptyRow));
    keyfobs->ShowPEditor(true);
    EXPECT_EQ(keyfobs->ParamEditor->text(), QString()) << "an empty slot is entered from nothing";
    keyfobs->EditorExited();
    form->SetMonitorTimeForm(false);
    EXPECT_TRUE(keyfobs->IsReadOnlyColumn(1));
    EXPECT_EQ(keyfobs->Cell(1, emptyRow), QStringLiteral("Not Registered"));
    ASSERT_TRUE(keyfobs->MoveTo(1, 2));

    keyfobs->setFocus();
    QTest::keyClick(keyfobs, Qt::Key_R);
    const int slot2 = maps.wless->Row(QStringLiteral("RNKFob")).Address + 16;
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, QStringLiteral("KFobRN"));
    EXPECT_EQ(sent[0].second.kind, rcUpdRegistrNum);
    EXPECT_EQ(sent[0].second.rangeList, QStringList{QStringLiteral("%1=4").arg(slot2)});
    EXPECT_EQ(bytes(slot2, 4), QByteArray(4, 0));
    EXPECT_EQ(data->ReferenceImage.mid(slot2, 4), QByteArray(4, 0)) << "the panel holds the removal";
}
