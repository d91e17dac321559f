// The type 10/15 panel form loaded with real panel images and edited with keys, as a user does.
#include "controls/ParEdit.h"
#include "controls/ParGrid.h"
#include "core/DataModule.h"
#include "core/FormFieldWalk.h"
#include "core/ChangeTracking.h"
#include "controls/ControlsCommon.h"
#include "panelforms/FormMarks.h"
#include "core/MessageTexts.h"
#include "core/ProgramMaps.h"
#include "panelforms/WLess10Form.h"
#include "tests/panelforms/PanelFormTest.h"
#include "tools/SensorDialogs.h"
#include "params/DataInfo.h"
#include "tests/support/QtPrinters.h"
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Type 10 before feature 17, type 10 with feature 17, type 15 A and B.
constexpr const char* kOld10 = "S3.04.07";
constexpr const char* kGen5 = "S5.04.04";
constexpr const char* kType15A = "S4.01.45";
constexpr const char* kType15B = "S4.10.02";

class WLess10Form : public PanelFormTest<TpanWLess_10> {
protected:
    // Loads a zeroed image of the panel into a new form, as the main window does.
    void load(unsigned type, const char* version)
    {
        prepareImages(type, version);
        form = std::make_unique<TpanWLess_10>(maps, *data);
        showForm();
        loadForm();
    }
    // Types `text` into cell (col, row) of a grid and enters it with Return.
    void enterCell(const char* gridName, int col, int row, const QString& text)
    {
        TParamGrid* grid = form->GridNamed(QLatin1String(gridName));
        ASSERT_NE(grid, nullptr) << gridName;
        showPageOf(grid);
        grid->setFocus();
        ASSERT_TRUE(grid->MoveTo(col, row)) << gridName;
        grid->ParamEditor->setFocus();
        grid->ParamEditor->selectAll();
        QTest::keyClicks(grid->ParamEditor, text);
        QTest::keyClick(grid->ParamEditor, Qt::Key_Return);
        QTest::qWait(10);
    }
};

} // namespace

// Each panel kind sees its own pages, columns and bindings.
TEST_F(WLess10Form, EachPanelKindLoadsItsOwnLayout)
{
    const struct {
        unsigned type;
        const char* version;
        bool zone2wrf, lan, wifi;
        int zoneColumns;  // data columns of the zone grid
    } cases[] = {
        {10, kOld10, false, true, false, 11},
        {10, kGen5, true, true, false, 13},  // with the burglary report column
        {15, kType15A, false, false, false, 10},
        {15, kType15B, false, false, true, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        load(c.type, c.version);
        EXPECT_EQ(pageShown("Zone 2WRF"), c.zone2wrf);
        EXPECT_FALSE(pageShown("Factory")) << "outside internal mode";
        EXPECT_EQ(!form->Control("LANPan")->isHidden(), c.lan);
        EXPECT_EQ(!form->Control("WiFiPan")->isHidden(), c.wifi);
        EXPECT_EQ(form->GridNamed("Zones")->ColCount() - 1, c.zoneColumns);
        EXPECT_EQ(form->GridNamed("Users")->Cell(0, 1), QStringLiteral("01 Master"));
        // The account groups grid tells how to enable all groups of an account.
        EXPECT_EQ(form->GridNamed("EvAccGrGrd")->toolTip(), QStringLiteral("Use Ctrl+Mouse Click on Account Number to Enable All Groups"));
    }
}

// Fields a panel does not have leave no holes: the shown ones close up, an empty group hides.
// After a load the production grid's editor, where the grid stands, takes decimals.
TEST_F(WLess10Form, ALoadSetsUpTheProductionEditor)
{
    InternalMode = true;  // the factory page with the production grid
    load(10, kOld10);
    TParamGrid* production = form->GridNamed("ProdGrd");
    ASSERT_NE(production, nullptr);
    EXPECT_EQ(production->ParamEditor->Hint(), "Value Range: [0 - 255]");
    InternalMode = false;
}

// The type column of a registration grid names the device of its own row's number.
TEST_F(WLess10Form, RegistrationGridsNameTheirOwnDevices)
{
    load(10, kGen5);
    const auto enrol = [&](const char* row, uint32_t number) {
        const TParameter& p = maps.wle10->Row(QLatin1String(row));
        for (int b = 0; b < 4; ++b) data->ParData->Buffer()[p.Address + b] = uint8_t(number >> (8 * b));
    };
    enrol("RNZone", 0x30000001);  // a PIR detector in zone 1
    enrol("RNKFob", 0x15000001);  // a smart key's code in keyfob slot 1: named as what it is
    form->RefreshControls();
    EXPECT_EQ(form->GridNamed("ZoneNum")->Cell(2, 1), "PIR Detector");
    EXPECT_EQ(form->GridNamed("KFobRN")->Cell(2, 1), "Smart Key");
}

TEST_F(WLess10Form, HiddenFieldsLeaveNoHoles)
{
    load(15, kType15B);
    ASSERT_TRUE(form->Box("SySwing")->isHidden() || form->Control("SySwingLine")->isHidden());
    auto* system = static_cast<QGridLayout*>(form->Control("SysGrp")->layout());
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    system->getItemPosition(system->indexOf(form->Control("SyCLckOutLbl")), &row, &column, &rowSpan, &columnSpan);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(column, 0) << "the first shown field takes the first place";
    EXPECT_TRUE(form->Control("PartGrp")->isHidden()) << "no partition field is shown for this panel";

    load(10, kOld10);  // the same fields shown again take their places back
    EXPECT_FALSE(form->Control("PartGrp")->isHidden());
    system = static_cast<QGridLayout*>(form->Control("SysGrp")->layout());
    system->getItemPosition(system->indexOf(form->Control("SySwingLbl")), &row, &column, &rowSpan, &columnSpan);
    EXPECT_EQ(row, 0);
}

// Entries go through the field rules: the stored form, a refusal that keeps the box and the image.
TEST_F(WLess10Form, IpAddressesAreStoredPaddedAndWrongOnesRefused)
{
    load(10, kGen5);
    TParEdit* ip = enter("InLanIP", QStringLiteral("10.0.0.1"));
    ASSERT_NE(ip, nullptr);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(" / ").toStdString();
    EXPECT_EQ(bytes(943, 15), QByteArray("010.000.000.001"));
    EXPECT_EQ(ip->text(), QStringLiteral("010.000.000.001"));
    EXPECT_TRUE(data->ParData->Modified);

    for (const char* wrong : {"256.1.1.1", "1.2.3.4.5"}) {
        shown.clear();
        enter("InLanIP", QLatin1String(wrong));
        EXPECT_EQ(shown, QStringList{MessageText(88)}) << wrong;
        EXPECT_TRUE(ip->hasFocus()) << wrong;
        EXPECT_EQ(bytes(943, 15), QByteArray("010.000.000.001")) << wrong;
    }
}

// A no-motion time-out in hours and minutes is one packed total in the panel, at most 72 hours.
TEST_F(WLess10Form, NoMotionTimeoutIsPackedAndCapped)
{
    load(10, kGen5);
    ASSERT_FALSE(form->Box("GeNMTiOut_HH")->isHidden());
    enter("GeNMTiOut_HH", QStringLiteral("72"));
    enter("GeNMTiOut_MM", QStringLiteral("30"));
    const int total = uint8_t(bytes(683, 1)[0]) | uint8_t(bytes(684, 1)[0]) << 8;
    EXPECT_EQ(total, 4320);
    EXPECT_EQ(form->Box("GeNMTiOut_MM")->text(), QStringLiteral("00"));
}

// Switching partitions off lays the form out again: the users lose their partition column.
TEST_F(WLess10Form, PartitionsSwitchReshapesTheUsersGrid)
{
    load(10, kOld10);  // a version with partitions
    TParEdit* partitions = form->Box("SyPartEn");
    ASSERT_FALSE(partitions->isHidden());
    ASSERT_EQ(form->GridNamed("Users")->ColCount(), 4) << "name, code and partition with partitions on";
    for (int page = 0; page < form->Panes->count(); ++page)
        if (form->Panes->widget(page)->isAncestorOf(partitions)) form->Panes->setCurrentIndex(page);
    partitions->setFocus();
    partitions->ListIndex = 1;  // "Disabled", as chosen from its list
    partitions->setText(partitions->Parameter->GetLookUpName(1));
    partitions->setModified(true);
    QTest::keyClick(partitions, Qt::Key_Tab);
    QTest::qWait(20);  // the form is laid out again after the edit
    EXPECT_EQ(form->GridNamed("Users")->ColCount(), 3);
    EXPECT_FALSE(form->State.PartitionsOn);
}

// An arming schedule's Disable button clears all its days at once.
TEST_F(WLess10Form, ScheduleDisableClearsTheDays)
{
    load(10, kGen5);
    data->ParData->Buffer()[form->Box("AdSchFMo")->Parameter->Address] = 0x7F;
    form->RefreshControls();
    auto* disable = form->findChild<QPushButton*>(QStringLiteral("AdSchFDis"));
    ASSERT_NE(disable, nullptr);
    ASSERT_FALSE(form->Control("ArmSchGrp")->isHidden()) << "this version has no schedules";
    EXPECT_EQ(form->Box("AdSchFTu")->ListIndex, 1);
    QTest::mouseClick(disable, Qt::LeftButton);
    EXPECT_EQ(data->ParData->Buffer()[form->Box("AdSchFMo")->Parameter->Address], 0);
    EXPECT_EQ(form->Box("AdSchFTu")->ListIndex, 0);
    EXPECT_TRUE(data->ParData->Modified);
}

// A wireless zone without options shows "N/A" and nothing after it can be set; two boxes of one
// setting show the same value.
TEST_F(WLess10Form, NotApplicableCellsAndTwinBoxes)
{
    load(10, kGen5);
    TParamGrid* wireless = form->GridNamed("ZonesWLGrd");
    ASSERT_EQ(wireless->Cell(2, 1), QStringLiteral("N/A")) << "no device registered in zone 1";
    EXPECT_TRUE(wireless->IsCellEnabled(2, 1));
    EXPECT_FALSE(wireless->IsCellEnabled(3, 1));

    TParEdit* system = form->Box("SyBatType");
    TParEdit* factory = form->Box("FaBatType");
    ASSERT_EQ(system->Parameter, factory->Parameter);
    for (int page = 0; page < form->Panes->count(); ++page)
        if (form->Panes->widget(page)->isAncestorOf(system)) form->Panes->setCurrentIndex(page);
    system->setFocus();
    system->ListIndex = 1;  // the second default set, as chosen from the list
    system->setText(system->Parameter->GetLookUpName(1));
    system->setModified(true);
    QTest::keyClick(system, Qt::Key_Tab);
    EXPECT_EQ(factory->text(), system->text());
    EXPECT_EQ(factory->ListIndex, 1);
}

// Registering a dual sensor opens its dialog: the type that takes a second zone, and the chosen
// zone then holds the sensor's additional-zone entry.
TEST_F(WLess10Form, DualSensorTakesAnAdditionalZone)
{
    load(10, kGen5);
    TParamGrid* zones = form->GridNamed("ZoneNum");
    for (int page = 0; page < form->Panes->count(); ++page)
        if (form->Panes->widget(page)->isAncestorOf(zones)) form->Panes->setCurrentIndex(page);
    zones->setFocus();
    ASSERT_TRUE(zones->MoveTo(1, 5));
    QStringList offered;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TfrmMagUniDet*>(QApplication::activeModalWidget());
        if (!dialog) return;
        for (const QString& line : dialog->AddZone->Parameter->GetLookUpList()) offered << line;
        dialog->Type->ListIndex = 2;  // "Magnetic+Universal": two inputs, two zones
        dialog->Type->setText(dialog->Type->Parameter->GetLookUpName(2));
        dialog->Type->setModified(true);
        dialog->Type->ErrorCheck();
        const int six = offered.indexOf(QStringLiteral("Zone 6=6"));
        dialog->AddZone->ListIndex = six;
        dialog->AddZone->setText(dialog->AddZone->Parameter->GetLookUpName(six));
        dialog->AddZone->setModified(true);
        dialog->AddZone->ErrorCheck();
        dialog->done(1);
    });
    TParEdit* editor = zones->ParamEditor;
    editor->setFocus();
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("4C000001"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::qWait(10);
    EXPECT_TRUE(offered.contains(QStringLiteral("Zone 5=5"))) << offered.join(", ").toStdString();
    EXPECT_TRUE(offered.contains(QStringLiteral("Zone 6=6")));
    QString six;
    maps.wle10->Row(QStringLiteral("RNZone")).UpdValues(six, 6, 'R');
    EXPECT_EQ(six, QStringLiteral("FC000005"));
    EXPECT_EQ(zones->Cell(1, 6), QStringLiteral("FC000005"));
}

// A registered number edited on the form waits to be sent: its row is marked, its download line
// is ready, and DNloadRN can send it while log uploads are allowed. Once the panel holds it (the
// reference equals the image) the mark and the button go.
TEST_F(WLess10Form, EditedRegisteredNumberWaitsToBeSent)
{
    EXPECT_FALSE(TpanWLess_10(maps, *data).Has2WRFModule());
    load(15, kType15B);
    EXPECT_FALSE(form->Has2WRFModule());
    load(10, kGen5);
    EXPECT_TRUE(form->Has2WRFModule());
    data->ReferenceImage = bytes(0, 4096);
    bool allowed = false;
    form->LogUploadAllowed = [&] { return allowed; };
    QWidget* send = form->Control("DNloadRN");
    ASSERT_NE(send, nullptr);
    EXPECT_FALSE(send->isHidden());
    EXPECT_FALSE(send->isEnabled());

    TParamGrid* zones = form->GridNamed("ZoneNum");
    for (int page = 0; page < form->Panes->count(); ++page)
        if (form->Panes->widget(page)->isAncestorOf(zones)) form->Panes->setCurrentIndex(page);
    zones->setFocus();
    ASSERT_TRUE(zones->MoveTo(1, 3));
    zones->ParamEditor->setFocus();
    zones->ParamEditor->selectAll();
    QTest::keyClicks(zones->ParamEditor, QStringLiteral("30000001"));
    QTest::keyClick(zones->ParamEditor, Qt::Key_Return);
    QTest::qWait(10);
    ASSERT_EQ(zones->Cell(1, 3), QStringLiteral("30000001")) << shown.join(" | ").toStdString();

    EXPECT_EQ(zones->Cell(0, 3), QStringLiteral("3 *"));
    EXPECT_EQ(zones->Cell(0, 2), QStringLiteral("2"));
    // The fixed column has room for the mark on its widest row, padded as the grids pad their texts.
    QHeaderView* fixed = zones->verticalHeader();
    const QString widest = zones->Cell(0, zones->RowCount() - 1) + QStringLiteral(" *");
    EXPECT_GE(fixed->width(), fixed->fontMetrics().horizontalAdvance(widest) + ScaledPx(12, DpiScale(zones)))
        << widest.toStdString();
    EXPECT_TRUE(form->MarkedPeripherals());
    EXPECT_FALSE(send->isEnabled());
    EXPECT_FALSE(form->RegisteredDeviceChanges());
    EXPECT_EQ(LinesOf(form->PeripheralSerialLines()), QStringList{QStringLiteral("2824=4")});

    allowed = true;
    form->RefreshRegisteredDevices();
    form->RefreshRegisteredDevices();
    EXPECT_EQ(zones->Cell(0, 3), QStringLiteral("3 *"));
    EXPECT_TRUE(send->isEnabled());
    EXPECT_TRUE(form->RegisteredDeviceChanges());

    data->ReferenceImage = bytes(0, 4096);
    form->RefreshRegisteredDevices();
    EXPECT_EQ(zones->Cell(0, 3), QStringLiteral("3"));
    EXPECT_FALSE(form->MarkedPeripherals());
    EXPECT_FALSE(send->isEnabled());
    EXPECT_FALSE(form->RegisteredDeviceChanges());
    EXPECT_TRUE(form->PeripheralSerialLines().isEmpty());

    // A slot the panel reports pending shows marked once the form is loaded.
    data->ParData->Buffer()[998] = 0x01;
    form->AfterLoad();
    EXPECT_EQ(zones->Cell(0, 1), QStringLiteral("1 *"));
    EXPECT_TRUE(send->isEnabled());
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The headless field walk (change tracking, vantor-cli changes) is the shown form's fields in tab
// order: the same boxes and grids, bound to the same rows.
TEST_F(WLess10Form, FieldWalkIsTheShownFormsFields)
{
    for (const auto& [type, version] : {std::pair{10u, kOld10}, {10u, kGen5}, {15u, kType15A}, {15u, kType15B}}) {
        SCOPED_TRACE(version);
        load(type, version);
        QStringList onForm;
        QWidget* w = form.get();
        do {
            w = w->nextInFocusChain();
            if (!form->Panes->isAncestorOf(w)) continue;
            QWidget* page = w;
            while (page && page->parentWidget() && !qobject_cast<QTabWidget*>(page->parentWidget()->parentWidget()))
                page = page->parentWidget();
            const int index = form->Panes->indexOf(page);
            if (index < 0 || !form->Panes->isTabVisible(index) || !w->isVisibleTo(page)) continue;
            const TParameter* p = nullptr;
            if (auto* grid = qobject_cast<TParamGrid*>(w)) {
                p = grid->Parameter;
            } else if (auto* box = qobject_cast<TParEdit*>(w); box && !qobject_cast<TParamGrid*>(box->parentWidget())) {
                p = box->Parameter;
            }
            if (p && p->DataInfo == data->ParData) onForm << w->objectName() + u'=' + p->objectName();
        } while (w != form.get());

        QStringList walked;
        for (const FormField& field : WLe10FieldWalk(*maps.wle10, form->State))
            if (field.parameters.value(0)->DataInfo == data->ParData)
                walked << field.control + u'=' + field.parameters.value(0)->objectName();
        EXPECT_GT(onForm.size(), 40);
        EXPECT_EQ(walked, onForm);
    }
}

// Template mode: marks put on the form are saved into the references, and after the form is
// loaded again they show on the same box and cells; the items they stand for are collected.
TEST_F(WLess10Form, MarksSurviveAReloadOfTheForm)
{
    MarkMode = true;
    const struct MarkModeOff {
        ~MarkModeOff() { MarkMode = false; }
    } markModeOff;
    load(10, kGen5);
    data->ReferenceImage = bytes(0, 4096);
    auto walk = [&] { return WLe10FieldWalk(*maps.wle10, form->State); };
    auto tracker = [&] {
        auto t = std::make_unique<TChangeTracker>(*data, maps.wle10, WalkParameters(walk()));
        t->DeriveTemp = HostedFormDeriveStep(*data, form->State);
        return t;
    };
    form->Box("CoCallTOut")->Marked = true;
    form->GridNamed("Users")->CellSetMarked(1, 3, true, true);
    FormMarks marks = ReadFormMarks(*form, walk());
    ASSERT_TRUE(tracker()->SyncMarks(1, walk(), marks));

    load(10, kGen5);  // a new form: nothing marked until the marks are shown
    EXPECT_FALSE(form->Box("CoCallTOut")->Marked);
    auto again = tracker();
    again->EvaluateReferenceTemp();
    FormMarks shown;
    ASSERT_TRUE(again->SyncMarks(0, walk(), shown));
    ShowFormMarks(*form, walk(), shown);
    EXPECT_TRUE(form->Box("CoCallTOut")->Marked);
    EXPECT_FALSE(form->Box("CoAckTOut")->Marked);
    EXPECT_TRUE(form->GridNamed("Users")->IsCellMarked(1, 3));
    EXPECT_FALSE(form->GridNamed("Users")->IsCellMarked(1, 2));
    const TParameter& callTimeout = maps.wle10->Row("CoCallTOut");
    const TParameter& userName = maps.wle10->Row("UserName");
    QByteArray mask;
    EXPECT_EQ(again->ChangeList, (QStringList{QStringLiteral("%1=16").arg(userName.GetAddress(3, mask)),
                                              QStringLiteral("%1=1").arg(callTimeout.Address)}));
}

// An operator sees the General page alone: no key of the page control, no step of the window's
// page keys and no direct request makes another page current, and the hidden pages' fields take
// no input. A supervisor's steps pass over the hidden Factory page.
TEST_F(WLess10Form, HiddenPagesCannotBeReached)
{
    load(ptWLe10, kGen5);
    form->SetAccessLevel(4);
    QTabWidget* panes = form->Panes;
    int communications = -1;
    for (int page = 0; page < panes->count(); ++page)
        if (panes->tabText(page) == QLatin1String("Communications")) communications = page;
    ASSERT_GT(communications, 0);
    ASSERT_EQ(panes->currentIndex(), 0);
    const std::pair<Qt::Key, Qt::KeyboardModifiers> pageKeys[] = {
        {Qt::Key_Tab, Qt::ControlModifier}, {Qt::Key_PageDown, Qt::ControlModifier},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier}};
    for (const auto& [key, mods] : pageKeys) {
        QTest::keyClick(panes, key, mods);
        EXPECT_EQ(panes->currentIndex(), 0);
    }
    form->StepPage(1);
    EXPECT_EQ(panes->currentIndex(), 0);
    form->StepPage(-3);
    EXPECT_EQ(panes->currentIndex(), 0);
    panes->setCurrentIndex(communications);
    EXPECT_EQ(panes->currentIndex(), 0);
    TParEdit* accessCode = form->Box(QStringLiteral("AccCodeRP"));
    ASSERT_NE(accessCode, nullptr);
    EXPECT_FALSE(accessCode->isEnabled());

    load(ptWLe10, kGen5);
    panes = form->Panes;
    ASSERT_FALSE(pageShown("Factory"));
    for (int step = 0; step < 2 * panes->count(); ++step) {
        form->StepPage(1);
        EXPECT_TRUE(panes->isTabVisible(panes->currentIndex())) << panes->tabText(panes->currentIndex()).toStdString();
    }
}

// In a window too narrow for every tab, with the last page hidden, choosing a page keeps the tabs
// from their start: the chosen tab in view, no blank space before the first tab.
TEST_F(WLess10Form, TabsStayInPlaceWithTheLastPageHidden)
{
    load(ptWLe10, kGen5);
    QTabWidget* panes = form->Panes;
    ASSERT_FALSE(panes->isTabVisible(panes->count() - 1));
    form->resize(600, 500);
    QApplication::processEvents();
    QTabBar* bar = panes->tabBar();
    for (int step = 0; step < panes->count(); ++step) {
        form->StepPage(1);
        QApplication::processEvents();
        const QRect chosen = bar->tabRect(panes->currentIndex());
        EXPECT_LE(bar->tabRect(0).x(), 0) << panes->tabText(panes->currentIndex()).toStdString();
        EXPECT_TRUE(chosen.left() >= 0 && chosen.right() < bar->width()) << panes->tabText(panes->currentIndex()).toStdString();
    }
    form->resize(1000, 700);
}

// What loading and the rules decide reaches the form's widgets, on each panel kind: grids and
// cells enabled, headings, boxes.
TEST_F(WLess10Form, LoadAndRuleEffectsReachTheWidgets)
{
    // Without expanders the zone-expander PGM rows of a 2WRF panel are off, and so is the grid.
    load(10, kGen5);
    TParamGrid* pgm = form->GridNamed("ZE_PGM");
    ASSERT_NE(pgm, nullptr);
    EXPECT_FALSE(pgm->isEnabled());
    // Registering expander 1 enables its PGM rows and the grid, and makes zones 1 to 8 wired.
    TParamGrid* zones = form->GridNamed("Zones");
    const int a = zones->ColCount() < 13 ? 8 : 10;
    EXPECT_TRUE(zones->IsCellEnabled(a, 1));
    enterCell("WZExpRN", 1, 1, "60000001");
    ASSERT_EQ(form->GridNamed("WZExpRN")->Cell(1, 1), "60000001") << shown.join(" | ").toStdString();
    EXPECT_TRUE(pgm->isEnabled());
    EXPECT_TRUE(pgm->IsCellEnabled(1, 1) && pgm->IsCellEnabled(1, 2));
    EXPECT_FALSE(pgm->IsCellEnabled(1, 3));
    EXPECT_FALSE(zones->IsCellEnabled(a, 1));
    EXPECT_TRUE(zones->IsCellEnabled(a + 1, 1));
    EXPECT_TRUE(zones->IsCellEnabled(a, 9));

    // An older panel: every PGM row is free; the grid is enabled with its first row current.
    load(10, kOld10);
    pgm = form->GridNamed("ZE_PGM");
    EXPECT_TRUE(pgm->isEnabled());
    EXPECT_EQ(pgm->Row(), 1);

    // Communication timeout boxes by their names: off on a panel without them.
    for (const auto& [version, on] : {std::pair{"S3.00.05", false}, {kOld10, true}}) {
        load(10, version);
        EXPECT_EQ(form->Box("SDC_TOutMM")->isEnabled(), on) << version;
        EXPECT_EQ(form->Box("SDC_TOutSS")->isEnabled(), on) << version;
    }

    // Loaded with a keyswitch zone and CMS reports on: the headings name the keyswitch columns'
    // second use, and no row takes an account number.
    data->PanelType = 10;
    data->PanelVersion = kGen5;
    data->SetUpImagesForType();
    data->ParData->allocateBuffer(4096);
    data->ParData->Buffer()[592 + 2 * 2] = 13;  // zone 3: Keyswitch
    data->ParData->Buffer()[4064] = 0x20;       // CMS reports
    form->LoadData(data->PanelVersion);
    form->RefreshControls();
    zones = form->GridNamed("Zones");
    QStringList headings;
    for (int col = 1; col < zones->ColCount(); ++col) headings << zones->Cell(col, 0);
    EXPECT_TRUE(headings.contains(maps.wle10->Row("ZoFArm").ParamName + "/Keyswitch type")) << headings.join(", ").toStdString();
    EXPECT_TRUE(headings.contains(maps.wle10->Row("ZoSwing").ParamName + "/Loop Type")) << headings.join(", ").toStdString();
    TParamGrid* commun = form->GridNamed("Commun");
    for (int row = 1; row < commun->RowCount(); ++row) EXPECT_FALSE(commun->IsCellEnabled(4, row)) << row;
    // Zone 3 takes its loop type from the first module: its loop-type cell is off, zone 4's is not.
    int swing = 0;
    for (int col = 1; col < zones->ColCount(); ++col)
        if (zones->ColParams[size_t(col - 1)]->objectName() == "ZoSwing") swing = col;
    ASSERT_GT(swing, 0);
    EXPECT_FALSE(zones->IsCellEnabled(swing, 3));
    EXPECT_TRUE(zones->IsCellEnabled(swing, 4));

    // Disabled zone cells from column 10 on read "N/A", and never before it.
    int notApplicable = 0;
    for (int col = 1; col < zones->ColCount(); ++col)
        for (int row = 1; row < zones->RowCount(); ++row) {
            const QString shown = zones->model()->index(row - 1, col - 1).data().toString();
            const bool expected = col >= 10 && !zones->IsCellEnabled(col, row);
            EXPECT_EQ(shown == "N/A", expected) << col << "," << row;
            notApplicable += expected;
        }
    EXPECT_GT(notApplicable, 0);

    // The first module row of a 2WRF panel is off: the second is the current one.
    TParamGrid* modules = form->GridNamed("ModuSV");
    ASSERT_NE(modules, nullptr);
    EXPECT_FALSE(modules->IsCellEnabled(1, 1));
    EXPECT_EQ(modules->Row(), 2);
}

// The production grid's decimal rows take three digits in the editor, stored as two hexadecimal
// digits; the hexadecimal rows take two.
TEST_F(WLess10Form, ProductionRowsTakeTheirTypedForm)
{
    InternalMode = true;  // the factory page
    load(10, kOld10);
    const int address = maps.wle10->Row("PrRTON").Address;
    enterCell("ProdGrd", 1, 2, "200");
    EXPECT_EQ(uint8_t(bytes(address + 1, 1)[0]), 0xC8);
    EXPECT_EQ(form->GridNamed("ProdGrd")->Cell(1, 2), "200");
    enterCell("ProdGrd", 1, 8, "3f");
    EXPECT_EQ(uint8_t(bytes(address + 7, 1)[0]), 0x3F);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(" | ").toStdString();
}
