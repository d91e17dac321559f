// The type 6/11 form without widgets: its layout table, its load, its scratch values and its
// field rules, on the simulator's demo memory of a type-11 panel.

#include "tests/core/LoadedWLe6Panel.h"

#include "core/ChangeTracking.h"
#include "core/DownloadItem.h"
#include "core/FieldAccess.h"
#include "core/FieldEdit.h"
#include "core/FormFieldWalk.h"
#include "core/FormLayout.h"
#include "core/MessageTexts.h"
#include "core/ReportWalk.h"
#include "core/WLe6Derived.h"
#include "core/WLe10Lists.h"
#include "core/WLe6Lists.h"
#include "params/PanelTypes.h"
#include "tests/support/QtPrinters.h"

#include <QSet>
#include <random>

namespace {

FieldEditResult set(LoadedWLe6Panel& p, const char* row, const QString& text, int item = 1)
{
    return ApplyFieldEdit(&p.ctx, p.row(row), item, FieldEdit{.text = text});
}

// What a load may change on a row of the map.
QString rowPrint(TParameter& row)
{
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
        .arg(row.Address)
        .arg(QString::fromLatin1(row.BoolinMask()))
        .arg(row.MinValue)
        .arg(row.MaxValue)
        .arg(row.LookUpList().join(u';'))
        .arg(row.LookUpGet ? row.LookUpGet->objectName() : QString())
        .arg(row.Range.join(u';'))
        .arg(row.ItemCount);
}

QStringList mapPrint(const TParamMap& map)
{
    QStringList out;
    for (TParameter* row : map.Rows()) out << row->objectName() + u'=' + rowPrint(*row);
    return out;
}

} // namespace

TEST(WLe6Form, TheLayoutTableBindsEveryControlToARowOfParamWLess)
{
    LoadedWLe6Panel p(ptWLess11, "S0.70.11", true);
    EXPECT_EQ(WLe6Pages(), (QStringList{"General", "Zones", "Communications", "Event Groups Options", "Devices",
                                        "Registered Devices", "System", "Arm/Disarm", "Internet", "HA", "Factory"}));
    QSet<QString> names;
    for (const FormLayoutItem* item : FormLayout::WLe6().Controls()) {
        EXPECT_NE(p.maps.wless->Param(item->row), nullptr) << item->name.toStdString() << " -> " << item->row.toStdString();
        EXPECT_FALSE(names.contains(item->name)) << "twice: " << item->name.toStdString();
        names.insert(item->name);
    }
    ASSERT_FALSE(DemoPanelMemory().isEmpty()) << "the demo type-11 panel is missing";
}

TEST(WLe6Form, LoadingLaysOutTheMapByVersion)
{
    const struct {
        unsigned type;
        const char* version;
        int battery, exitRestart;
        const char* exitMask;
        bool batteryOnSystemPage, alarmWords;
        int modelClass;
    } kinds[] = {
        {ptWLess6, "S0.40.07", 4077, 4065, "00000001", false, false, 0},
        {ptWLess11, "S0.40.10", 1547, 3694, "01000000", true, false, 2},
        {ptWLess11, "S0.70.11", 1547, 3694, "01000000", true, true, 3},
    };
    for (const auto& k : kinds) {
        LoadedWLe6Panel p(k.type, k.version, k.type == ptWLess11);
        const std::string name = k.version;
        EXPECT_EQ(p.row("FaBatType").Address, k.battery) << name;
        EXPECT_EQ(p.row("GeExitRestart").Address, k.exitRestart) << name;
        EXPECT_EQ(p.row("GeExitRestart").BoolinMask(), QByteArray(k.exitMask)) << name;
        EXPECT_EQ(p.state.IsVisible("SyBatType"), k.batteryOnSystemPage) << name;
        EXPECT_EQ(p.state.IsVisible("FaBatType"), !k.batteryOnSystemPage) << name;
        EXPECT_EQ(p.state.IsVisible("AlWordsGrp"), k.alarmWords) << name;
        EXPECT_EQ(p.state.modelClass, k.modelClass) << name;
        EXPECT_FALSE(p.state.Loading) << name;
        // Fixed parts of every load.
        EXPECT_FALSE(p.state.IsVisible("SMSCeGrp"));
        EXPECT_FALSE(p.state.IsVisible("SKeyGrp"));
        EXPECT_EQ(p.row("CoProt").GetLookUpList(), WLe6Lists::CoProt());
        EXPECT_EQ(p.row("DeX10").GetLookUpName(15), "P");
        EXPECT_EQ(p.row("CoSMSCe").Range, p.row("CoTel").Range);
        EXPECT_EQ(p.state.fixedColText.value("Users").value(29), "29 User two-way audio");
    }
}

TEST(WLe6Form, LoadingKindsOneAfterAnotherLeavesNoTrace)
{
    const struct Kind {
        unsigned type;
        const char* version;
        bool cp01;
    } kinds[] = {{ptWLess6, "S0.40.07", false}, {ptWLess11, "S0.40.10", true}, {ptWLess11, "S0.70.11", true}};
    for (const Kind& start : kinds) {
        SCOPED_TRACE(start.version);
        LoadedWLe6Panel p(start.type, start.version, start.cp01);
        const QStringList first = mapPrint(*p.maps.wless);
        const auto reload = [&](const Kind& k) {
            p.data.PanelType = k.type;
            p.data.PanelVersion = QLatin1String(k.version);
            p.state.CP01Panel = k.cp01;
            p.load();
        };
        QSet<QString> layouts;  // the kinds do lay the map out differently
        for (const Kind& other : kinds) {
            reload(other);
            layouts.insert(mapPrint(*p.maps.wless).join(u'\n'));
        }
        EXPECT_EQ(layouts.size(), 3);
        reload(start);
        EXPECT_EQ(mapPrint(*p.maps.wless), first);
    }
}

TEST(WLe6Form, CP01LimitsWithAndWithoutTheOption)
{
    for (const bool option : {false, true}) {
        LoadedWLe6Panel p(ptWLess11, "S0.70.11", true);
        set(p, "FaCP01", option ? "Disabled" : "Enabled");  // option 0 (the first line) puts CP-01 in force
        const bool inForce = !option;
        SCOPED_TRACE(inForce ? "CP-01 in force" : "CP-01 option set");
        EXPECT_EQ(set(p, "GeExTime", "44").written, !inForce);
        EXPECT_TRUE(set(p, "GeExTime", "45").written);
        EXPECT_EQ(set(p, "GeEnTime", "29", 1).written, !inForce);
        EXPECT_TRUE(set(p, "GeEnTime", "30").written);
        EXPECT_EQ(set(p, "SySDelay", "50").written, !inForce);
        EXPECT_EQ(set(p, "SySDelay", "10").written, !inForce);
        EXPECT_EQ(p.row("SySwing").GetLookUpList(), inForce ? WLe6Lists::SwingerCP01() : WLe6Lists::Swinger());
        EXPECT_EQ(p.state.IsEnabled("SyBpEnID"), !inForce);
        EXPECT_EQ(p.state.IsEnabled("CanAlarm"), !inForce);
        if (inForce) EXPECT_EQ(p.text("SyBpEnID"), "Continuous Tones");
    }
    // Without the CP-01 panel flag nothing of it applies, and its boxes are hidden.
    LoadedWLe6Panel plain(ptWLess11, "S0.70.11", false);
    set(plain, "FaCP01", "Enabled");
    EXPECT_TRUE(set(plain, "GeExTime", "10").written);
    EXPECT_FALSE(plain.state.IsVisible("KPadToGrp"));
    EXPECT_FALSE(plain.state.IsVisible("CanAlarm"));
    EXPECT_EQ(plain.row("FaBatType").GetLookUpList().size(), 5);
    LoadedWLe6Panel cp01(ptWLess11, "S0.70.11", true);
    EXPECT_EQ(cp01.row("FaBatType").GetLookUpList().value(5), "Extern=5");
    EXPECT_EQ(cp01.row("SyPGM_TO").GetLookUpList().value(14), "Tone Follower=14");
}

TEST(WLe6Form, TheLastKeypadToneCannotBeSwitchedOff)
{
    LoadedWLe6Panel p(ptWLess11, "S0.70.11", true);
    p.par(4064) = uint8_t((p.par(4064) & 0x0F) | 0x30);  // tones 1 and 2 on
    EXPECT_TRUE(set(p, "SyKPadTo1", "Disabled").written);
    const FieldEditResult last = set(p, "SyKPadTo2", "Disabled");
    EXPECT_FALSE(last.written);
    EXPECT_EQ(last.message, MessageText(84));
    EXPECT_EQ(p.par(4064) & 0xF0, 0x20);
    EXPECT_TRUE(set(p, "SyKPadTo4", "Enabled").written);
    EXPECT_TRUE(set(p, "SyKPadTo2", "Disabled").written);
}

TEST(WLe6Form, IpFieldsArePaddedOrRefused)
{
    LoadedWLe6Panel p(ptWLess11, "S0.70.11", true);
    const struct {
        const char* row;
        const char* typed;
        const char* stored;  // null: refused with text 88
    } cases[] = {
        {"IPAddr", "192.168.1.5", "192.168.001.005"}, {"NETMask", "255.255.255.0", "255.255.255.000"},
        {"Gateway", "10.0.0.1", "010.000.000.001"},   {"DNSServ", "8.8.8.8", "008.008.008.008"},
        {"DHCPSer", "1.2.3", nullptr},                {"IPAddr", "256.1.1.1", nullptr},
        {"IPAddr", "1.2.3.x", nullptr},
    };
    for (const auto& c : cases) {
        const QString before = p.text(c.row);
        const FieldEditResult result = set(p, c.row, QLatin1String(c.typed));
        EXPECT_EQ(result.written, c.stored != nullptr) << c.typed;
        EXPECT_EQ(p.text(c.row), c.stored ? QLatin1String(c.stored) : before) << c.typed;
        if (!c.stored) EXPECT_EQ(result.message, MessageText(88)) << c.typed;
    }
    EXPECT_TRUE(set(p, "IPAddr", "1.1.1.1").effects.addressChanged);
}

TEST(WLe6Form, TheSslAndPortReminderComesOncePerVisit)
{
    LoadedWLe6Panel p(ptWLess11, "S0.70.11", true);
    const FieldEditResult first = set(p, "InHTTPPort", "8080");
    EXPECT_FALSE(first.written);
    EXPECT_EQ(first.message, FillMarks(MessageText(92), {p.row("InSSLEna").ParamName, p.row("InHTTPPort").ParamName}));
    EXPECT_TRUE(set(p, "InHTTPPort", "8080").written);
    EXPECT_TRUE(set(p, "InSSLEna", "Disabled").written);  // the same visit, the other box
    LeaveSslOrPortBox(p.state);
    EXPECT_FALSE(set(p, "InSSLEna", "Enabled").written);
    EXPECT_TRUE(set(p, "InSSLEna", "Enabled").written);
}

TEST(WLe6Form, TheServiceAddressLinkFollowsItsParts)
{
    LoadedWLe6Panel p(ptWLess11, "S0.70.11", true);
    p.state.sslReminderShown = true;  // past the reminder
    ASSERT_TRUE(set(p, "InSSLEna", "Disabled").written);
    ASSERT_TRUE(set(p, "SiteHead", "PANELS.").written);
    ASSERT_TRUE(set(p, "SiteTail", "EXAMPLE.TEST").written);
    ASSERT_TRUE(set(p, "ORVAPath", "/ORVA/").written);
    ASSERT_TRUE(set(p, "InHTTPPort", "8080").written);
    ASSERT_TRUE(set(p, "ORVAFile", "INDEX").written);
    EXPECT_EQ(p.text("ORVAFile"), "INDEXS");  // without SSL the stored name ends in one S
    EXPECT_EQ(p.state.labelText.value("CurURL"), "URL: http://PANELS.EXAMPLE.TEST:8080/ORVA/INDEX");
    ASSERT_TRUE(set(p, "InSSLEna", "Enabled").written);
    EXPECT_EQ(p.text("ORVAFile"), "INDEX");
    EXPECT_EQ(ServiceAddressTarget(p.state), "https://PANELS.EXAMPLE.TEST:8080/ORVA/INDEX");
    ASSERT_TRUE(set(p, "InHTTPPort", "").written);
    EXPECT_EQ(p.state.labelText.value("CurURL"), "URL: https://PANELS.EXAMPLE.TEST/ORVA/INDEX");
}

TEST(WLe6Form, AlarmWordsTroubleTonesAndZoneTypes)
{
    LoadedWLe6Panel p(ptWLess11, "S0.70.11", true);
    set(p, "SyAW_Gl", "Disabled");
    EXPECT_FALSE(p.state.IsEnabled("SyAW_Me"));
    set(p, "SyAW_Gl", "Enabled");
    EXPECT_TRUE(p.state.IsEnabled("SyAW_Me"));
    set(p, "SyTrbTones", "Disabled");
    EXPECT_FALSE(p.state.IsEnabled("SyTeTrTo"));
    set(p, "SyTrbTones", "Enabled");
    EXPECT_TRUE(p.state.IsEnabled("SyFireTrTo"));

    TParameter& types = p.row("ZoType");
    const QString once = types.GetLookUpName(types.FindLookUpValue(8));
    ASSERT_TRUE(set(p, "ZoType", "Normal", 2).written);
    ASSERT_TRUE(set(p, "ZoType", once, 1).written);
    const FieldEditResult twice = set(p, "ZoType", once, 2);
    EXPECT_FALSE(twice.written);
    EXPECT_EQ(twice.message, ReplaceMark(MessageText(98), once));
}

TEST(WLe6Form, RegisteredNumbersFollowTheRegistrationEditingRule)
{
    LoadedWLe6Panel p(ptWLess11, "S0.70.11", true);  // feature 4: registered zones are editable
    EXPECT_TRUE(set(p, "RNZone", "01234567", 1).written);
    const FieldEditResult duplicate = set(p, "RNZone", "01234567", 2);
    EXPECT_FALSE(duplicate.written);
    EXPECT_EQ(duplicate.message, ReplaceMark(MessageText(95), "01234567"));
    EXPECT_FALSE(set(p, "RNKFob", "01100001", 1).written);  // no monitor time form
    p.state.monitorTimeForm = true;
    SetRegistrationEditing(p.maps, p.state);
    EXPECT_TRUE(set(p, "RNKFob", "01100001", 1).written);
    const FieldEditResult wrong = set(p, "RNKFob", "0F000001", 2);
    EXPECT_EQ(wrong.message, ReplaceMark(MessageText(96), "0F000001"));

    LoadedWLe6Panel older(ptWLess11, "S0.40.10", true);
    EXPECT_FALSE(set(older, "RNZone", "01234567", 1).written);
}

// Which key numbers take entries: smart keys with a keypad of the newer kind among keypads 1..4 or
// while the monitor is shown, keyfobs only while the monitor is shown (then with the smart keys'
// characters).
TEST(WLe6Form, KeyNumbersTakeEntriesWhileTheMonitorIsShown)
{
    const struct {
        bool monitorShown;
        uint32_t keypad3;
        bool smartKeys, keyfobs;
    } cases[] = {
        {false, 0, false, false},
        {true, 0, true, true},
        {false, 0x4500000, true, false},
        {false, 0x4CFFFFF, true, false},
        {false, 0x4D00000, false, false},
        {true, 0x4D00000, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "monitor " << c.monitorShown << " keypad " << std::hex << c.keypad3);
        LoadedWLe6Panel p(ptWLess11, "S0.70.11", false, QByteArray(4096, '\0'));
        const int keypad3 = p.row("RNKPad").Address + 2 * p.row("RNKPad").ItemOffset;
        for (int b = 0; b < 4; ++b) p.data.ParData->Buffer()[keypad3 + b] = uint8_t(c.keypad3 >> (8 * b));
        p.state.monitorTimeForm = c.monitorShown;
        SetRegistrationEditing(p.maps, p.state);
        EXPECT_EQ(p.state.readOnlyCol.value("SKeyRN").value(0), c.smartKeys ? "0" : "1");
        EXPECT_EQ(p.state.readOnlyCol.value("KFobRN").value(0), c.keyfobs ? "0" : "1");
        EXPECT_EQ(p.row("RNKFob").Range.isEmpty(), !c.keyfobs);
    }
}

// An empty number reads "Not Registered" where its grid takes no entries; a leading F reads 0.
TEST(WLe6Form, RegisteredNumbersShown)
{
    const struct {
        const char* row;
        const char* stored;
        bool monitorShown;
        const char* shown;
    } cases[] = {
        {"RNKFob", "", false, "Not Registered"}, {"RNKFob", "", true, ""},
        {"RNSkey", "", false, "Not Registered"}, {"RNSkey", "", true, ""},
        {"RNZone", "", false, ""},  // feature 4: zones take entries
        {"RNKPad", "", true, "Not Registered"},  {"RNKFob", "F1100001", true, "01100001"},
        {"RNKPad", "04500001", false, "04500001"}, {"ZoLCD", "", false, ""}, {"RNSiren", "", false, ""},
    };
    LoadedWLe6Panel p(ptWLess11, "S0.70.11", false, QByteArray(4096, '\0'));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << " '" << c.stored << "' monitor " << c.monitorShown);
        p.state.monitorTimeForm = c.monitorShown;
        SetRegistrationEditing(p.maps, p.state);
        EXPECT_EQ(DisplayText(p.ctx, QLatin1String(c.row), 1, QLatin1String(c.stored)), QLatin1String(c.shown));
    }
}

// Spreading the packed panel bytes and packing each scratch row back gives the same bytes, on
// the demo memory and on memories of random bytes.
TEST(WLe6Derived, SpreadThenPackGivesBackTheBytesPerRow)
{
    std::mt19937 random(6011);
    QList<QByteArray> memories{DemoPanelMemory()};
    for (int k = 0; k < 4; ++k) {
        QByteArray bytes(4096, '\0');
        for (char& b : bytes) b = char(random());
        memories << bytes;
    }
    for (const QByteArray& memory : memories) {
        for (const QString& row : WLe6DerivedRows()) {
            LoadedWLe6Panel p(ptWLess11, "S0.70.11", true, memory);
            const QByteArray before = p.image();
            ASSERT_TRUE(PackDerivedWLe6(row, p.data)) << row.toStdString();
            EXPECT_EQ(p.image(), before) << row.toStdString();
        }
    }
    // An edit of a scratch value lands in its own packed bits only.
    LoadedWLe6Panel p(ptWLess11, "S0.70.11", true, memories[1]);
    const QByteArray before = p.image();
    ASSERT_TRUE(set(p, "CoAcRet", "9", 3).written);
    ASSERT_TRUE(set(p, "FaKPadSV", p.row("FaKPadSV").GetLookUpName(p.row("FaKPadSV").GetIntValue(2) ? 0 : 1), 2).written);
    QByteArray expected = before;
    expected[89] = char((uint8_t(before[89]) & 0x0F) | 0x90);
    expected[4090] = char(uint8_t(before[4090]) ^ 0x02);
    EXPECT_EQ(p.image(), expected);
}

// Change tracking turns marks on scratch values into the packed bytes of the reference; read
// back, exactly the marked items show as changed.
TEST(WLe6Derived, MarksOnScratchValuesRoundTripThroughTheReference)
{
    LoadedWLe6Panel p(ptWLess11, "S0.70.11", true);
    p.par(88) = 0x12;
    p.par(89) = uint8_t((p.par(89) & 0x0F) | 0x30);
    SpreadDerivedWLe6(p.data);
    p.data.ReferenceImage = p.image();
    const QList<FormField> walk = WLe6FieldWalk(*p.maps.wless, p.state);
    TChangeTracker tracker(p.data, p.maps.wless, WalkParameters(walk));
    tracker.DeriveTemp = WLe6DeriveStep();
    for (int marked = 1; marked <= 3; ++marked) {
        SCOPED_TRACE(marked);
        p.data.ReferenceImage = p.image();
        tracker.TempRef() = QByteArray(reinterpret_cast<const char*>(p.data.Temp->Buffer()), p.data.Temp->bufferSize());
        tracker.MarkItem(p.row("CoAcRet"), marked);
        tracker.EncodeDerivedIntoReference();
        tracker.EvaluateReferenceTemp();
        for (int item = 1; item <= 3; ++item) EXPECT_EQ(tracker.ItemMarked(p.row("CoAcRet"), item), item == marked) << item;
    }
}

TEST(WLe6Walk, TheWalkFollowsWhatLoadingHid)
{
    LoadedWLe6Panel cp01(ptWLess11, "S0.70.11", true);
    LoadedWLe6Panel plain(ptWLess6, "S0.40.07", false);
    auto controls = [](const LoadedWLe6Panel& p) {
        QStringList out;
        for (const FormField& f : WLe6FieldWalk(*p.maps.wless, p.state)) out << f.control;
        return out;
    };
    EXPECT_TRUE(controls(cp01).contains("SyKPadTo1"));
    EXPECT_FALSE(controls(plain).contains("SyKPadTo1"));
    EXPECT_FALSE(controls(cp01).contains("CoSMSCe"));
    EXPECT_TRUE(controls(plain).contains("FaBatType"));
    EXPECT_FALSE(controls(plain).contains("SyBatType"));
}

TEST(WLe6Form, PasscodesAreFourDigitsThatDifferFromEveryOtherUsers)
{
    LoadedWLe6Panel p(ptWLess11, "S0.70.11", true);
    EXPECT_TRUE(set(p, "UserCode", "4711", 2).written);
    const FieldEditResult twice = set(p, "UserCode", "4711", 3);
    EXPECT_FALSE(twice.written);
    EXPECT_EQ(twice.message, ReplaceMark(WLe10Lists::LineName(WLe6Lists::Msges().at(3)), "4711"));
    const FieldEditResult shortCode = set(p, "UserCode", "47", 4);
    EXPECT_FALSE(shortCode.written);
    EXPECT_EQ(shortCode.message, WLe10Lists::LineName(WLe6Lists::Msges().at(1)));
}

// The display texts take the character range of the panel's language: the form's own default
// range ('$' allowed, '@' not), every character with the double-byte language.
TEST(WLe6Form, DisplayTextsFollowThePanelsLanguage)
{
    LoadedWLe6Panel p(ptWLess11, "S0.70.11", true);
    EXPECT_TRUE(set(p, "ZoLCD", "HALL $1", 1).written);
    EXPECT_EQ(p.text("ZoLCD", 1), "HALL $1");
    EXPECT_FALSE(set(p, "ZoLCD", "HALL@1", 1).written);
    EXPECT_TRUE(set(p, "SyBaner", "front", 1).written);  // typed in small letters, shown in capitals
    EXPECT_EQ(p.text("SyBaner"), "FRONT");

    // Language slot 0 holds the double-byte language: no range of its own.
    if (!p.data.Names->hasBuffer()) p.data.Names->allocateBuffer(1024);
    p.data.Names->Buffer()[5] = 20;
    p.par(p.row("SyLang").Address) &= uint8_t(~0x3F);
    p.load();
    EXPECT_EQ(WLe6LanguageClass(p.data, p.maps), 20);
    for (const char* row : {"ZoLCD", "UserName", "DeKFDesc", "SyBaner"}) EXPECT_EQ(p.row(row).Range, QStringList{QString()}) << row;
}

// The production grid on both kinds: rows 1 to 6 typed in decimal and stored as two hexadecimal
// digits, the other rows taken as hexadecimal; the grid shows the decimal rows in decimal.
TEST(WLe6Form, TheProductionGridTakesDecimalAndHexadecimalRows)
{
    const struct {
        unsigned type;
        const char* version;
        QByteArray memory;
    } kinds[] = {
        {ptWLess6, "S0.40.07", DemoType6Memory()},
        {ptWLess11, "S0.70.11", DemoPanelMemory()},
    };
    const struct {
        int item;
        const char* typed;
        const char* stored;  // null: refused
        const char* shown;
    } entries[] = {
        {2, "200", "C8", "200"}, {6, "7", "07", "7"},       {3, "256", nullptr, nullptr},
        {4, "1F", nullptr, nullptr}, {8, "1f", "1F", "1F"}, {9, "a", "0A", "0A"},
        {7, "G1", nullptr, nullptr},
    };
    for (const auto& k : kinds) {
        ASSERT_EQ(k.memory.size(), 4096);
        LoadedWLe6Panel p(k.type, k.version, k.type == ptWLess11, k.memory);
        EXPECT_EQ(SelectCell(p.ctx, "PrRTON", 1).hint, "Value Range: [0 - 255]");
        EXPECT_EQ(SelectCell(p.ctx, "PrRTON", 7).hint, "Character Range: [0-9],[A-F],[a-f]");
        for (const auto& e : entries) {
            SCOPED_TRACE(std::string(k.version) + " item " + std::to_string(e.item) + " " + e.typed);
            const QByteArray before = p.image();
            const FieldEditResult result = set(p, "PrRTON", QLatin1String(e.typed), e.item);
            if (!e.stored) {
                EXPECT_FALSE(result.written);
                EXPECT_FALSE(result.message.isEmpty());
                EXPECT_EQ(p.image(), before);
                continue;
            }
            ASSERT_TRUE(result.written) << result.message.toStdString();
            EXPECT_EQ(p.text("PrRTON", e.item), QLatin1String(e.stored));
            EXPECT_EQ(DisplayText(p.ctx, "PrRTON", e.item, p.text("PrRTON", e.item)), QLatin1String(e.shown));
        }
        // Empty numbers of the factory page show their zeros.
        EXPECT_EQ(DisplayText(p.ctx, "PrRTON", 8, ""), "00");
        EXPECT_EQ(DisplayText(p.ctx, "FaPin", 1, ""), "0000");
        EXPECT_EQ(DisplayText(p.ctx, "FaSN", 1, ""), "000000");
    }
}

// The communication grid: an account typed in a Contact ID row takes no 'A'; selecting a protocol
// cell offers the panel's own protocols again, whatever the list held before.
TEST(WLe6Form, AccountsAndProtocolsFollowTheRowsProtocol)
{
    LoadedWLe6Panel p(ptWLess11, "S0.70.11", true);
    ASSERT_TRUE(set(p, "CoProt", "Contact ID", 2).written);
    ASSERT_TRUE(set(p, "CoProt", "SIA", 3).written);
    const WLe10EditSetup contactId = SelectCell(p.ctx, "CoAccount", 2);
    EXPECT_EQ(contactId.hint, "Character Range: [0-9],[B-F]");
    EXPECT_EQ(contactId.parEditMsgs.value(PemTooShort), WLe10Lists::LineName(WLe6Lists::Msges().at(2)));
    EXPECT_EQ(SelectCell(p.ctx, "CoAccount", 3).hint, "Character Range: [0-9],[A-F]");
    const QByteArray before = p.image();
    EXPECT_FALSE(set(p, "CoAccount", "1234A678", 2).written);
    EXPECT_EQ(p.image(), before);
    EXPECT_TRUE(set(p, "CoAccount", "1234A678", 3).written);
    EXPECT_TRUE(set(p, "CoAccount", "1234B678", 2).written);

    TParameter& protocol = p.row("CoProt");
    protocol.SetLookUpList({"SMS SIA=0"});
    SelectCell(p.ctx, "CoProt", 1);
    EXPECT_EQ(protocol.GetLookUpList(), WLe6Lists::CoProt());
    EXPECT_EQ(p.row("CoInterf").GetLookUpList(), (QStringList{"PSTN=1", "LAN=2"}));
}

// The registered keyfobs' editor hint follows the registration editing rule; showing the panel's
// address box anew outside a load marks the address changed, during a load it does not.
TEST(WLe6Form, KeyfobHintAndTheAddressShownAnew)
{
    LoadedWLe6Panel p(ptWLess11, "S0.70.11", true);
    EXPECT_EQ(RegisteredKeyfobHint(p.ctx), "");
    p.state.monitorTimeForm = true;
    p.load();
    EXPECT_EQ(RegisteredKeyfobHint(p.ctx), "Character Range: [0-9],[a-f],[A-F]");

    EXPECT_TRUE(RefreshedField(p.ctx, "IPAddr").addressChanged);
    EXPECT_FALSE(RefreshedField(p.ctx, "IPAddr").identityChanged);
    EXPECT_FALSE(RefreshedField(p.ctx, "Gateway").addressChanged);
    p.state.Loading = true;
    EXPECT_FALSE(RefreshedField(p.ctx, "IPAddr").addressChanged);
}

namespace {

FieldAccess accessOf(LoadedWLe6Panel& p, const char* row, int item = 1)
{
    return FieldAccessOf(WLe6FieldWalk(*p.maps.wless, p.state), p.state, p.row(row), item);
}

} // namespace

// What the fields' values enable is decided at every load from the image alone: an edit made
// before a load leaves no trace, and a value saved in the image is in force without an edit.
TEST(WLe6Form, EnablingAtLoadFollowsTheImageAlone)
{
    LoadedWLe6Panel p(ptWLess11, "S0.70.11", true);
    const struct {
        const char* driver;
        const char* driven;
        int item;  // of the driven row
    } rules[] = {
        {"SyAW_Gl", "SyAW_No", 1},
        {"SyAW_Gl", "SyAW_Ho", 1},
        {"SyTrbTones", "SyTeTrTo", 1},
        {"SyTrbTones", "SyFireTrTo", 1},
        {"DeHACon", "DeHaTone", 1},
        {"DeHACon", "DeHADesc", 3},  // the HA grid
    };
    for (const auto& r : rules) {
        SCOPED_TRACE(std::string(r.driver) + " -> " + r.driven);
        ASSERT_TRUE(set(p, r.driver, "Enabled").written);
        ASSERT_TRUE(accessOf(p, r.driven, r.item).takesEntry());
        // Saved disabled: a fresh load has the driven field disabled, naming its driver.
        ASSERT_TRUE(set(p, r.driver, "Disabled").written);
        p.load();
        const FieldAccess off = accessOf(p, r.driven, r.item);
        EXPECT_TRUE(off.shown);
        EXPECT_FALSE(off.enabled);
        EXPECT_EQ(off.disabledBy, QLatin1String(r.driver));
        EXPECT_EQ(FieldDisabledText(off, QLatin1String(r.driven), *p.maps.wless),
                  QStringLiteral("%1 is disabled while %2 is Disabled").arg(QLatin1String(r.driven), QLatin1String(r.driver)));
        // Another panel's image with the driver on: nothing of the first remains.
        QByteArray mask;
        const int address = p.row(r.driver).GetAddress(1, mask);
        p.par(address) = 0;
        p.load();
        EXPECT_TRUE(accessOf(p, r.driven, r.item).takesEntry());
    }

    // The CP-01 option disables the cancel-alarm box and the indoor entry beeps; the regional
    // telephone cells and channel 1's are disabled for good.
    ASSERT_TRUE(set(p, "FaCP01", "Enabled").written);  // option 0: CP-01 in force
    EXPECT_EQ(accessOf(p, "SyCanAlarm").disabledBy, QStringLiteral("FaCP01"));
    EXPECT_EQ(accessOf(p, "SyBpEnID").disabledBy, QStringLiteral("FaCP01"));
    for (int item : {1, 2, 3}) {
        const FieldAccess tel = accessOf(p, "CoTel", item);
        EXPECT_FALSE(tel.enabled) << item;
        EXPECT_EQ(tel.disabledBy, kDisabledOnThisPanel) << item;
    }
    EXPECT_EQ(FieldDisabledText(accessOf(p, "CoTel", 1), QStringLiteral("CoTel[1]"), *p.maps.wless),
              QStringLiteral("CoTel[1] is disabled on the form (always, on this panel)"));
    EXPECT_FALSE(accessOf(p, "CoAccount", 1).enabled);
    EXPECT_TRUE(accessOf(p, "CoAccount", 2).takesEntry());
    EXPECT_FALSE(accessOf(p, "CoSMSCe").shown);
}

// The rules of the type 10/15 form that the type 6/11 form takes by row name.
TEST(WLe6Form, RulesInheritedByRowName)
{
    LoadedWLe6Panel p(ptWLess11, "S0.70.11", true);
    QByteArray mask;
    const int schedule = p.row("DeHASch").GetAddress(1, mask);
    // The HA schedule: weekday digits typed and shown, stored as the bits of the mask.
    const struct {
        const char* typed;
        bool written;
        uint8_t stored;
        const char* shown;
    } days[] = {
        {"1", true, 0x01, "1"},       {"135", true, 0x15, "135"}, {"1234567", true, 0x7F, "1234567"},
        {"", true, 0x00, ""},         {"8", false, 0x00, ""},     {"12345678", false, 0x00, ""},
        {"1a", false, 0x00, ""},
    };
    for (const auto& d : days) {
        SCOPED_TRACE(d.typed);
        p.par(schedule) = 0;
        const FieldEditResult result = set(p, "DeHASch", QLatin1String(d.typed));
        EXPECT_EQ(result.written, d.written) << result.message.toStdString();
        EXPECT_EQ(p.par(schedule), d.stored);
        EXPECT_EQ(DisplayText(p.ctx, "DeHASch", 1, p.text("DeHASch")), QLatin1String(d.shown));
    }

    // Empty texts shown as the form names them: an account, an event group's report.
    EXPECT_EQ(DisplayText(p.ctx, "CoAccount", 2, QString()), QStringLiteral("00000000"));
    EXPECT_EQ(DisplayText(p.ctx, "CoAccount", 2, QStringLiteral("1234ABCD")), QStringLiteral("1234ABCD"));
    EXPECT_EQ(DisplayText(p.ctx, "CoEvGO2", 1, QString()), QStringLiteral("Disabled"));

    // US edition: disabled pass-code cells show "****"; the others their code.
    const bool usEdition = USEdition;
    USEdition = true;
    LoadWLe6(p.maps, p.data, p.state, {.internalMode = true, .usEdition = true});
    AfterLoadWLe6(p.maps, p.data, p.state);
    EXPECT_EQ(DisplayText(p.ctx, "UserCode", 1, QStringLiteral("1234")), QStringLiteral("****"));
    EXPECT_FALSE(accessOf(p, "UserCode", 1).enabled);
    EXPECT_EQ(DisplayText(p.ctx, "UserCode", 32, QStringLiteral("1234")), QStringLiteral("1234"));
    USEdition = false;
    EXPECT_EQ(DisplayText(p.ctx, "UserCode", 1, QStringLiteral("1234")), QStringLiteral("1234"));
    USEdition = usEdition;
    p.load();
}

// The parameter list names the beeps group's boxes by their line and column, as the type 10/15
// form's tone group does.
TEST(WLe6Form, ReportNamesTheBeepsByLineAndColumn)
{
    LoadedWLe6Panel p(ptWLess11, "S0.70.11", true);
    const QList<ReportLine> lines = ParameterListLines(HostedReportForm(p.maps, p.data, p.state));
    const qsizetype beeps = lines.indexOf(ReportLine{"Beeps", {}, {}, true});
    ASSERT_GE(beeps, 0);
    QStringList items;
    for (qsizetype k = beeps + 1; k < lines.size() && !lines[k].heading; ++k) items << lines[k].item.trimmed();
    const QStringList expected{"Exit Outdoor",   "Exit Indoor",   "Entry Outdoor", "Entry Indoor",
                               "Arm Outdoor",    "Arm Indoor",    "Disarm Outdoor", "Disarm Indoor",
                               p.row("SyTonOutp").ParamName, p.row("SySpeakVol").ParamName};
    EXPECT_EQ(items, expected);
}

// Seeded random edits through the one edit path, as the form and the command line make them:
// each field item the form takes gets the value the same item holds in another random image.
// What is written reads back, the download of the changes turns the panel's memory into the
// edited image byte for byte (outside the areas the panel keeps), and no bit changes that no
// shown field holds.
TEST(WLe6Form, RandomFieldEditsReachTheImageAndTheDownloadOnlyWhereTheFormTakesThem)
{
    const struct {
        unsigned type;
        const char* version;
        bool cp01;
    } kinds[] = {{ptWLess6, "S0.40.07", false}, {ptWLess11, "S0.40.10", true}, {ptWLess11, "S0.70.11", true}};
    for (const auto& kind : kinds) {
        for (unsigned seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE(testing::Message() << kind.version << " seed " << seed);
            std::mt19937 random(seed * 7919u + kind.type);
            QByteArray memory(4096, '\0'), donorMemory(4096, '\0');
            for (char& b : memory) b = char(random());
            for (char& b : donorMemory) b = char(random());
            LoadedWLe6Panel p(kind.type, kind.version, kind.cp01, memory);
            LoadedWLe6Panel donor(kind.type, kind.version, kind.cp01, donorMemory);
            p.data.ReferenceImage = p.image();
            const QList<FormField> walk = WLe6FieldWalk(*p.maps.wless, p.state);

            // The shown items of the parameter image, and the bits they hold.
            std::vector<std::pair<TParameter*, int>> items;
            std::vector<uint8_t> shownBits(4096, 0);
            for (TParameter* row : p.maps.wless->Rows()) {
                if (row->DataInfo != p.data.ParData) continue;
                for (int item = 1; item <= std::max(1, int(row->ItemCount)); ++item) {
                    if (!FieldAccessOf(walk, p.state, *row, item).shown) continue;
                    items.push_back({row, item});
                    QByteArray mask;
                    const int address = row->GetAddress(item, mask);
                    uint8_t bits = 0xFF;
                    if (mask.size() == 8) {
                        bits = 0;
                        for (int k = 0; k < 8; ++k)
                            if (mask[k] == '1') bits |= uint8_t(0x80 >> k);
                    }
                    const int length = std::max(1, int(row->GetByteLength()));
                    for (int k = 0; k < length && address + k < 4096; ++k)
                        if (address + k >= 0) shownBits[size_t(address + k)] |= length == 1 ? bits : 0xFF;
                }
            }
            // The panel bytes behind the form's scratch values (call attempts, keyfob and smart key
            // types, event group reports, keypad supervision, call continue).
            for (int address : {88, 89, 93, 97, 1550, 1551, 1552, 1555, 4090}) shownBits[size_t(address)] = 0xFF;
            ASSERT_GT(items.size(), 100u);

            std::uniform_int_distribution<size_t> pick(0, items.size() - 1);
            int written = 0;
            for (int edit = 0; edit < 60; ++edit) {
                auto [row, item] = items[pick(random)];
                if (!FieldAccessOf(WLe6FieldWalk(*p.maps.wless, p.state), p.state, *row, item).takesEntry()) continue;
                TParameter& donorRow = donor.row(row->objectName().toLatin1().constData());
                QString text;
                donorRow.UpdValues(text, item, 'R');
                const FieldEditResult result =
                    ApplyFieldEdit(&p.ctx, *row, item, FieldEdit{.text = text}, [](const QString&) { return true; });
                if (!result.written) continue;
                ++written;
                // A field whose typed form differs from its stored one (the HA schedule's digits)
                // is read back as the form shows it; leading blanks of a text are not stored.
                QString now;
                row->UpdValues(now, item, 'R');
                QString typed = ConvertTyped(p.ctx, row->objectName(), text);
                if (result.setup.ownCheck) now = DisplayText(p.ctx, row->objectName(), item, now);
                while (typed.startsWith(u' ')) typed.remove(0, 1);
                EXPECT_EQ(now, typed) << FieldItemName(*row, item).toStdString() << ": " << result.message.toStdString();
            }
            EXPECT_GT(written, 0);

            const QByteArray edited = p.image();
            for (int a = 0; a < 4096; ++a) {
                const uint8_t changed = uint8_t(edited[a] ^ p.data.ReferenceImage[a]);
                EXPECT_EQ(changed & ~shownBits[size_t(a)], 0) << "byte " << a << " changed outside the shown fields";
            }

            TChangeTracker tracker(p.data, p.maps.wless, WalkParameters(walk));
            tracker.DeriveTemp = WLe6DeriveStep();
            tracker.CollectChanges(0);
            const QStringList holes = p.data.RangesFor(p.data.PanelVersion, 1);
            EXPECT_FALSE(ItemInHoles(tracker.Items, holes));
            QByteArray panel = p.data.ReferenceImage;
            for (const TDownloadItem& item : tracker.Items) ApplyDownloadItem(item, edited, panel);
            for (int a = 0; a < 4096; ++a) {
                const char expected = AddressInAreas(a, holes) ? p.data.ReferenceImage[a] : edited[a];
                if (panel[a] != expected) {
                    ADD_FAILURE() << "byte " << a << " is " << int(uint8_t(panel[a])) << ", expected "
                                  << int(uint8_t(expected)) << "; items " << tracker.ChangeList.join(u' ').toStdString();
                    break;
                }
            }
        }
    }
}
