// The field rules of the type 10/15 form on real 4096-byte images of each panel kind: value in,
// message or bytes out.
#include "core/WLe10Rules.h"
#include "core/WLe10Layout.h"
#include "core/FieldAccess.h"
#include "core/FieldEdit.h"
#include "core/FormFieldWalk.h"
#include "tests/core/LoadedWLe10Panel.h"

#include "core/DataModule.h"
#include "core/ProgramMaps.h"
#include "core/ValueAcceptance.h"
#include "params/DataInfo.h"
#include "params/Parameter.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Type 10 before feature 17, type 10 with feature 17 (and every later one), type 15 A and B.
constexpr const char* kOld10 = "S3.04.07";
// The panel kind is told apart by pointer: `version == kGen5` further down compares addresses, so
// loops must pass these constants and not equal string literals.
constexpr const char* kGen5 = "S5.04.04";
constexpr const char* kType15A = "S4.01.45";
constexpr const char* kType15B = "S4.10.02";

// Adds two kinds of helpers to the loaded panel: writes that go through a row or straight into the
// ParData buffer, and an edit that runs the form's hooks in order. `put` and `setRaw` skip every
// rule, so tests use them to arrange a state before the edit under test.
struct Panel : LoadedWLe10Panel {
    Panel(unsigned type, const char* version) : LoadedWLe10Panel(type, version) {}

    // Writes the text through the row's own UpdValues with code 'W'. Neither BeforeUpdate nor
    // AfterUpdate runs, so no check, question or side effect happens.
    void put(const char* name, int item, QString t) { row(name).UpdValues(t, item, 'W'); }
    // Writes a raw value into the bits of an item, whatever its value list holds.
    void setRaw(const char* name, int item, int value)
    {
        // The mask comes back as a string of '0' and '1' characters, with the first character as
        // the highest bit.
        QByteArray mask;
        const int address = row(name).GetAddress(item, mask);
        uint8_t bits = 0;
        // Each character shifts the byte left and adds 1 for '1'. For example, "00111000" gives
        // 0x38.
        for (char c : mask) bits = uint8_t(bits << 1 | (c == '1'));
        // With no mask the item owns the whole byte, so every bit may be written.
        if (mask.isEmpty()) bits = 0xFF;
        // The shift is the position of the lowest set mask bit, so `value` is placed from there
        // up. With 0x38 the shift is 3, and value 5 writes (5 << 3) & 0x38 = 0x28.
        int shift = 0;
        while (!(bits >> shift & 1)) ++shift;
        // The byte is changed in place in the image. Bits outside the mask keep what they held, so
        // fields that share the byte stay intact.
        uint8_t& b = data.ParData->Buffer()[address];
        b = uint8_t((b & ~bits) | ((value << shift) & bits));
    }
    // Reads the image byte directly, with no row and no conversion.
    uint8_t byte(int address) const { return data.ParData->Buffer()[address]; }
    // Reads four image bytes as one little-endian number. Bytes 01 02 03 04 give 0x04030201.
    uint32_t dword(int address) const
    {
        const uint8_t* b = data.ParData->Buffer() + address;
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }

    // An edit as the form commits it: BeforeUpdate, the write unless refused or stored by the
    // rule, AfterUpdate. Returns the verdict.
    WLe10Verdict edit(const char* name, int item, QString t, bool answer = false, QStringList* asked = nullptr)
    {
        // Whatever BeforeUpdate records here is handed on to AfterUpdate for the same edit.
        WLe10Effects effects;
        // Every question a rule asks is recorded when `asked` is given, and gets the same fixed
        // `answer`. A false answer lets a test see the refusal path that follows a "no".
        const auto ask = [&](const QString& q) {
            if (asked) *asked << q;
            return answer;
        };
        // The rule sees the typed text before anything is written.
        WLe10Verdict v = BeforeUpdate(ctx, QLatin1String(name), item, t, ask, effects);
        // A refused edit returns at once: nothing is written and AfterUpdate does not run. This is
        // why the tests can compare the whole image with a copy taken before the edit.
        if (v.cancelled) return v;
        // When the rule has written the bytes itself, writing the typed text again would overwrite
        // its result, so the write is skipped.
        if (!v.storedByRule) {
            TParameter& p = row(name);
            // For rows with a value list, the line whose name equals the typed text is looked up.
            // Text that matches no line gives -1.
            const int line = p.GetLookUpList().isEmpty() ? -1 : [&] {
                for (int l = 0; l < p.GetLookUpList().size(); ++l)
                    if (p.GetLookUpName(l) == t) return l;
                return -1;
            }();
            // LookUpIndex is set only on a match, before `put`, so the list line chosen is the one
            // the form would have chosen. Without a match it keeps its earlier value.
            if (line >= 0) p.LookUpIndex = line;
            put(name, item, t);
        }
        // Runs after a normal write and also after a write the rule did itself.
        AfterUpdate(ctx, QLatin1String(name), item, effects);
        return v;
    }
};

// The one message shared by every refused address below.
const QString kBadIp = QStringLiteral("Incorrect IP address.");

} // namespace

TEST(WLe10Rules, IpAddressesArePaddedOrRefused)
{
    struct Case {
        const char* row;
        QString typed, stored, message;
    } cases[] = {
        {"InPrIPAddr", "10.0.0.1", "010.000.000.001", {}},
        {"InLanIP", "192.168.1.2", "192.168.001.002", {}},
        {"InGateway", "255.255.255.255", "255.255.255.255", {}},
        {"InPrIPAddr", "1.2.3.4.5", {}, kBadIp},
        {"InLanMask", "256.1.1.1", {}, kBadIp},
        {"InPrIPAddr", "1..2.3", {}, kBadIp},
        {"InPrIPAddr", "1.2.3.1000", {}, kBadIp},
    };
    for (const char* version : {kOld10, kGen5}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(version, c.row, c.typed).toStdString());
            // A fresh panel per case, so one case's writes cannot affect the next.
            Panel panel(10, version);
            // The copy taken before the edit proves that a refused address writes no byte at all.
            const QByteArray before = panel.image();
            const WLe10Verdict v = panel.edit(c.row, 1, c.typed);
            EXPECT_EQ(v.message, c.message);
            if (c.message.isEmpty()) {
                EXPECT_EQ(panel.text(c.row), c.stored);
            } else {
                EXPECT_TRUE(v.cancelled);
                EXPECT_EQ(panel.image(), before);
            }
        }
    }
}

// Each case gives a row whose allowed values are not one plain range. The refusal message lists
// the set, for example "[0 - 16],30,31" on Gen5 and "[0 - 16],30" on the older type 10. CoGSMML
// refuses exactly 1 and 2.
TEST(WLe10Rules, ValuesWithTheirOwnAllowedSets)
{
    struct Case {
        unsigned type;
        const char* version;
        const char* row;
        QString typed, message;
    } cases[] = {
        // Keyfob buttons with the zone-expander PGM grid: 0..16 and 30, 31 only for Gen5.
        {10, kGen5, "DeKFB1", "16", {}},
        {10, kGen5, "DeKFB1", "30", {}},
        {10, kGen5, "DeKFB2", "31", {}},
        {10, kGen5, "DeKFB1", "17", "'17' is not a valid value. The allowed range is [0 - 16],30,31."},
        {10, kGen5, "DeKFB1", "29", "'29' is not a valid value. The allowed range is [0 - 16],30,31."},
        {10, kOld10, "DeKFB1", "31", "'31' is not a valid value. The allowed range is [0 - 16],30."},
        {10, kOld10, "DeKFB2", "30", {}},
        {10, kOld10, "DeKFB2", "17", "'17' is not a valid value. The allowed range is [0 - 16],30."},
        {10, kGen5, "CoGSMML", "1", "Values '1' and '2' are not acceptable."},
        {10, kGen5, "CoGSMML", "2", "Values '1' and '2' are not acceptable."},
        {10, kGen5, "CoGSMML", "3", {}},
        {15, kType15A, "SyHdaConf", "0", {}},
        {15, kType15A, "SyHdaConf", "7", "'7' is not a valid value. The allowed range is 0,[8-20]."},
        {15, kType15A, "SyHdaConf", "8", {}},
        {15, kType15A, "SyHdaConf", "20", {}},
        {15, kType15A, "SyHdaConf", "21", "'21' is not a valid value. The allowed range is 0,[8-20]."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.version, c.row, c.typed).toStdString());
        Panel panel(c.type, c.version);
        const QByteArray before = panel.image();
        const WLe10Verdict v = panel.edit(c.row, 1, c.typed);
        EXPECT_EQ(v.message, c.message);
        // An edit is cancelled exactly when a message is expected. No accepted case carries a
        // warning.
        EXPECT_EQ(v.cancelled, !c.message.isEmpty());
        if (v.cancelled) {
            EXPECT_EQ(panel.image(), before);
        } else {
            // An accepted value is stored as the text typed.
            EXPECT_EQ(panel.text(c.row), c.typed);
        }
    }
}

TEST(WLe10Rules, CameraAssignmentStoresTheValidPart)
{
    // One panel is shared by every case, so the assignments build on each other.
    Panel panel(10, kGen5);
    // Zone 6 holds a camera detector with camera 2: camera 2 may not be assigned zone 6.
    panel.put("RNZone", 6, "32000001");
    // Narrows ZoCamNu to the byte's top three bits, which hold the camera. The value is one less
    // than the camera number, so "1" means camera 2.
    panel.row("ZoCamNu").SetBoolinMask("11100000");
    panel.put("ZoCamNu", 6, "1");
    // Gives back the mask of the low six bits, so later reads of ZoCamNu see the other field
    // again.
    panel.row("ZoCamNu").SetBoolinMask("00111111");
    // Rebuilds the camera table from the image. Index 2 now holds zone 6, the zone of camera 2's
    // detector.
    RebuildCameraBytes(panel.ctx);
    EXPECT_EQ(panel.state.cameraBytes[2], 6);

    // `packed` is the four zone bytes kept for the camera, lowest byte first. `adjusted` means
    // part of the typed list was dropped and message 102 explains it.
    struct Case {
        int camera;
        QString typed;
        uint32_t packed;
        bool adjusted;
        QString shown;
    } cases[] = {
        {1, "3,3,40", 0x03, true, "3"},
        {1, "1,2,33,34", 0x22210201, false, "1,2,33,34"},
        {1, "1,2,3,4,5", 0x04030201, true, "1,2,3,4"},
        {2, "6,7", 0x07, true, "7"},
        {3, "6,7", 0x0706, false, "6,7"},
        {4, "", 0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const WLe10Verdict v = panel.edit("ZoCaZoAsn", c.camera, c.typed);
        EXPECT_FALSE(v.cancelled);
        EXPECT_EQ(v.message, c.adjusted ? MessageText(102) : QString());
        // Camera n's four bytes start at 3392 + 4 * (n - 1), so camera 2's bytes start at 3396.
        EXPECT_EQ(panel.dword(3392 + 4 * (c.camera - 1)), c.packed);
        // The cell shows the list as it was kept, not as it was typed.
        EXPECT_EQ(DisplayText(panel.ctx, "ZoCaZoAsn", c.camera, panel.text("ZoCaZoAsn", c.camera)), c.shown);
    }
    // A list separated by ';' is refused whole, with no partial store.
    EXPECT_TRUE(panel.edit("ZoCaZoAsn", 1, "1;2").cancelled);
}

TEST(WLe10Rules, TimersKeepTheirLimits)
{
    // No-motion timeout: 72 hours and 30 minutes become 72:00; minutes past the limit clamp.
    Panel panel(10, kGen5);
    // The hour and minute split rules below are checked only with NewTimers set.
    ASSERT_TRUE(panel.state.NewTimers);
    // 30 minutes are put first, so the hour edit must act on them. 72:30 would exceed the 72-hour
    // limit, so the minutes drop to 0.
    panel.put("GeNMTiOut_MM", 1, "30");
    panel.edit("GeNMTiOut_HH", 1, "72");
    EXPECT_EQ(panel.text("GeNMTiOut_HH"), "72");
    EXPECT_EQ(panel.text("GeNMTiOut_MM"), "0");
    // Minutes are shown as two digits.
    EXPECT_EQ(DisplayText(panel.ctx, "GeNMTiOut_MM", 1, "0"), "00");
    panel.put("GeNMTiOut_HH", 1, "71");
    panel.edit("GeNMTiOut_MM", 1, "59");
    // 71 hours and 59 minutes is 4319 minutes, still below the 4320-minute limit of 72:00.
    EXPECT_EQ(panel.text("GeNMTiOut_MM"), "59");  // 4319 minutes
    panel.put("GeNMTiOut_HH", 1, "72");
    // At 72 hours any minutes clamp to 0, 5 included.
    panel.edit("GeNMTiOut_MM", 1, "5");
    EXPECT_EQ(panel.text("GeNMTiOut_HH"), "72");
    EXPECT_EQ(panel.text("GeNMTiOut_MM"), "0");

    // Siren cut-off: minutes 0 allow seconds 10..59, minutes 20 only 0.
    struct Cut {
        QString minutes, secondsBefore, secondsAfter;
        int low, high;
    } cuts[] = {{"0", "5", "10", 10, 59}, {"20", "45", "0", 0, 0}, {"7", "5", "5", 0, 59}, {"0", "30", "30", 10, 59}};
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.minutes.toStdString());
        panel.put("SySCOTimeS", 1, c.secondsBefore);
        panel.edit("SySCOTimeM", 1, c.minutes);
        EXPECT_EQ(panel.text("SySCOTimeS"), c.secondsAfter);
        // The row's own limits are captured before SelectCell, to prove that a cell's limits never
        // leak into the shared row.
        const int rowMin = panel.row("SySCOTimeS").MinValue, rowMax = panel.row("SySCOTimeS").MaxValue;
        const FieldLimits limits = SelectCell(panel.ctx, "SySCOTimeS", 1).limits;
        EXPECT_EQ(limits.MinValue(panel.row("SySCOTimeS")), c.low);
        EXPECT_EQ(limits.MaxValue(panel.row("SySCOTimeS")), c.high);
        // The cell's limits are returned; the shared row keeps its own.
        EXPECT_EQ(panel.row("SySCOTimeS").MinValue, rowMin);
        EXPECT_EQ(panel.row("SySCOTimeS").MaxValue, rowMax);
    }
    // The last case left 0 minutes and 30 seconds. The seconds byte holds 3 and 0 as its two hex
    // digits, so 30 reads as 0x30.
    EXPECT_EQ(panel.byte(697), 0x00);
    EXPECT_EQ(panel.byte(696), 0x30);  // seconds as two decimal digits

    // Supervision: 0 hours raise the minutes to 12.
    panel.put("SyWIATimeM", 1, "5");
    // With 0 hours, 5 minutes are raised to 12, and the cell's hint shows the narrowed range.
    panel.edit("SyWIATimeH", 1, "0");
    EXPECT_EQ(panel.text("SyWIATimeM"), "12");
    EXPECT_EQ(SelectCell(panel.ctx, "SyWIATimeM", 1).hint, "Value Range: [12 - 59]");

    // Communication timeout: the seconds stay within the total and above the minimum.
    panel.row("CoSDC_TOut").MaxValue = 1200;
    panel.put("CoSDC_TOutS", 1, "30");
    // 20 minutes already make 1200 seconds, so the 30 seconds are cut to 0. At 19 minutes, 1170
    // seconds fit and the 30 stay.
    panel.edit("CoSDC_TOutM", 1, "20");
    EXPECT_EQ(panel.text("CoSDC_TOutS"), "0");  // 1200 seconds at most
    panel.put("CoSDC_TOutS", 1, "30");
    panel.edit("CoSDC_TOutM", 1, "19");
    EXPECT_EQ(panel.text("CoSDC_TOutS"), "30");
    panel.put("CoSDC_TOutS", 1, "3");
    // With 0 minutes, 3 seconds are raised to the combined row's minimum.
    panel.edit("CoSDC_TOutM", 1, "0");
    EXPECT_EQ(panel.text("CoSDC_TOutS"), QString::number(panel.row("CoSDC_TOut").MinValue));
}

TEST(WLe10Rules, RegisteredNumbersByGridAndPanel)
{
    const QString wrong = QStringLiteral("Reg. Number '%1' is wrong.");
    struct Case {
        unsigned type;
        const char* version;
        const char* row;
        QString number;
        bool valid;
    } cases[] = {
        {10, kGen5, "RNZone", "30000001", true},
        {10, kGen5, "RNZone", "34000001", false},
        {10, kGen5, "RNZone", "3A000001", true},   // Farlook without camera with feature 39
        {10, kGen5, "RNZone", "4C000001", true},   // 76 with feature 36
        {10, kGen5, "RNZone", "4D000001", false},
        {10, kGen5, "RNKFob", "13000001", true},
        {10, kGen5, "RNKFob", "14000001", false},
        {10, kGen5, "RNWSir", "02000001", true},
        {10, kGen5, "RNWLRep", "FE000001", true},
        {10, kGen5, "RNWZExp", "60000001", true},
        {15, kType15A, "RNZone", "08100000", true},   // code 0x81
        {15, kType15A, "RNZone", "10100000", false},  // top byte 0x10: always wrong
        {15, kType15B, "RNZone", "F8100000", false},
        {15, kType15A, "RNZone", "09000000", false},  // code 0x90
        {15, kType15B, "RNKFob", "01100000", true},   // code 0x11
        {15, kType15B, "RNKPad", "04100000", true},   // code 0x41
        {15, kType15B, "RNWSir", "06700000", true},   // code 0x67
        {15, kType15B, "RNWSir", "06600000", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.version, c.row, c.number).toStdString());
        Panel panel(c.type, c.version);
        const WLe10Verdict v = panel.edit(c.row, 1, c.number);
        EXPECT_EQ(v.cancelled, !c.valid);
        // Each refusal message quotes the number as typed.
        EXPECT_EQ(v.message, c.valid ? QString() : wrong.arg(c.number));
        // An accepted number is stored as typed. A refused one leaves the slot empty.
        EXPECT_EQ(panel.text(c.row), c.valid ? c.number : QString());
    }

    // Older panels change their numbers at the panel only, and a type 10 before feature 27 too.
    for (const char* version : {kOld10, "S5.01.11"}) {
        // On the older type 10, and on a type 10 before feature 27, every number typed at the form
        // is refused.
        Panel panel(10, version);
        EXPECT_TRUE(panel.edit("RNZone", 1, "30000001").cancelled);
        EXPECT_EQ(panel.text("RNZone"), "");
    }
}

TEST(WLe10Rules, ReplacingARegisteredNumberAsksFirst)
{
    // Replacing a number that is already registered asks first, and only a "yes" stores the new
    // one.
    Panel panel(10, kGen5);
    panel.put("RNKFob", 2, "10000001");
    QStringList asked;
    // With a "no" the edit is cancelled, the old number stays, and the question is asked exactly
    // once.
    EXPECT_TRUE(panel.edit("RNKFob", 2, "10000002", false, &asked).cancelled);
    EXPECT_EQ(panel.text("RNKFob", 2), "10000001");
    EXPECT_EQ(asked, QStringList{"You intend to modify Registered Device number. Are you sure?"});
    EXPECT_FALSE(panel.edit("RNKFob", 2, "10000002", true).cancelled);
    EXPECT_EQ(panel.text("RNKFob", 2), "10000002");

    // The zone expander needs its eight zones free.
    panel.put("RNZone", 10, "30000001");
    EXPECT_TRUE(panel.edit("RNWZExp", 2, "60000001").cancelled);
    EXPECT_FALSE(panel.edit("RNWZExp", 1, "60000001").cancelled);
}

TEST(WLe10Rules, CameraDetectorsTakeAndGiveBackCameraBytes)
{
    // Registering a camera detector assigns the next camera byte: eight detectors in zones 1 to 8
    // get cameras 1 to 8.
    Panel panel(10, kGen5);
    for (int zone = 1; zone <= 8; ++zone) ASSERT_FALSE(panel.edit("RNZone", zone, "32000001").cancelled);
    for (int c = 1; c <= 8; ++c) EXPECT_EQ(panel.state.cameraBytes[c], c);
    // The camera bits hold the number less one, so zone 5's camera 5 reads "4".
    panel.row("ZoCamNu").SetBoolinMask("11100000");
    EXPECT_EQ(panel.text("ZoCamNu", 5), "4");
    panel.row("ZoCamNu").SetBoolinMask("00111111");

    // A ninth camera detector finds no free camera and is refused with the message below. Nothing
    // is stored.
    const WLe10Verdict ninth = panel.edit("RNZone", 9, "39000001");
    EXPECT_TRUE(ninth.cancelled);
    EXPECT_EQ(ninth.message, "More than 8 RIR Camera Detectors are not allowed.");
    EXPECT_EQ(panel.text("RNZone", 9), "");

    // Removing a detector frees its camera for the next one.
    ASSERT_FALSE(panel.edit("RNZone", 3, "", true).cancelled);
    EXPECT_EQ(panel.state.cameraBytes[3], 0xFF);
    // The next detector takes the freed camera 3.
    ASSERT_FALSE(panel.edit("RNZone", 9, "39000001").cancelled);
    EXPECT_EQ(panel.state.cameraBytes[3], 9);
}

TEST(WLe10Rules, DualSensorOwnsItsAdditionalZone)
{
    Panel panel(10, kGen5);
    // The dialog chooses a two-input type and zone 7.
    QList<int> offered;
    // The stub records the zones offered and sets bits 0..2 of zone 5's first byte to 2, the
    // two-input type. Zone n's two bytes start at 864 + 2 * (n - 1), so zone 5's start at 872. The
    // stub then picks zone 7.
    panel.ctx.chooseDualZone = [&](const QList<int>& zones, int) {
        offered = zones;
        panel.data.ParData->Buffer()[864 + 8] = uint8_t((panel.byte(864 + 8) & ~7) | 2);
        return 7;
    };
    panel.put("RNZone", 2, "30000001");
    ASSERT_FALSE(panel.edit("RNZone", 5, "4A000001").cancelled);
    // Zone 2 holds a number and is not offered. The sensor's own zone 5 is offered.
    EXPECT_FALSE(offered.contains(2));
    EXPECT_TRUE(offered.contains(5));
    EXPECT_EQ(panel.text("RNZone", 7), "FC000005");
    EXPECT_EQ(panel.text("ZoPCouNu", 5), "1");
    // The low six bits of zone 5's second byte, at 873, hold the additional zone.
    EXPECT_EQ(panel.byte(865 + 8) & 0x3F, 7);  // ZoCamNu of zone 5 names zone 7

    // Opened again with the number unchanged: the entry is cleared and written once more.
    int preselected = -1;
    // The second dialog returns the zone it was preselected with, so the pick is recorded and
    // kept.
    panel.ctx.chooseDualZone = [&](const QList<int>&, int pre) { return preselected = pre; };
    ASSERT_FALSE(panel.edit("RNZone", 5, "4A000001").cancelled);
    EXPECT_EQ(preselected, 7);
    int entries = 0;
    // Counting the entry over all 32 zones shows that the old entry was removed before the new one
    // was written, so no duplicate is left.
    for (int zone = 1; zone <= 32; ++zone) entries += panel.text("RNZone", zone) == "FC000005";
    EXPECT_EQ(entries, 1);
    // The additional zone itself is not edited.
    EXPECT_TRUE(panel.edit("RNZone", 7, "30000001", true).cancelled);
}

TEST(WLe10Rules, FarlookSensorsStartWithDefaults)
{
    Panel panel(10, kGen5);
    // A 39000001 detector gets its default sensitivity, sensitivity level and alarm delay written
    // at registration.
    ASSERT_FALSE(panel.edit("RNZone", 4, "39000001").cancelled);
    EXPECT_EQ(panel.text("ZoMwSens", 4), "0.65");
    EXPECT_EQ(panel.text("ZoSensLH", 4), "High");
    EXPECT_EQ(panel.text("ZoAlDelNF", 4), "Normal");
}

TEST(WLe10Rules, CommunicationsChecks)
{
    Panel panel(10, kGen5);
    // The protocol list as loading builds it.
    panel.row("CoProt").LookUpGet = nullptr;
    panel.row("CoProt").SetLookUpList({"SMS SIA=0", "SIA=1", "SMS Follow Me=2", "Contact ID=3", "TWA Follow Me=4",
                                       "IP Protocol=5", "Voice Report=6", "SMS Contact ID=7"});
    // The stored account holds 'A', which Contact ID does not allow.
    panel.put("CoAccount", 2, "12A4");
    QStringList asked;
    // With a "no" the protocol edit is cancelled. The account stays and reads back padded to eight
    // characters, "000012A4".
    EXPECT_TRUE(panel.edit("CoProt", 2, "Contact ID", false, &asked).cancelled);
    EXPECT_EQ(asked.value(0), "Protocol does not allow 'A' in the account number. The number will be cleared ?");
    EXPECT_EQ(panel.text("CoAccount", 2), "000012A4");
    // With a "yes" the account is cleared and the protocol stored as raw value 3.
    EXPECT_FALSE(panel.edit("CoProt", 2, "Contact ID", true).cancelled);
    EXPECT_EQ(panel.text("CoAccount", 2), "");
    EXPECT_EQ(panel.row("CoProt").GetIntValue(2), 3);

    const QString noPrimary = "You have not active foregoing primary account. Setting current account to backup is not acceptable.";
    // A row may be a backup only when an earlier row holds an account. Row 1 is empty, so row 2 is
    // refused until row 1 gets one. Row 1 has no earlier row, so it is always refused.
    EXPECT_EQ(panel.edit("CoAccType", 2, "Backup").message, noPrimary);
    panel.put("CoAccount", 1, "1234");
    EXPECT_FALSE(panel.edit("CoAccType", 2, "Backup").cancelled);
    EXPECT_EQ(panel.edit("CoAccType", 1, "Backup").message, noPrimary);

    EXPECT_EQ(panel.edit("CoTel", 1, "12**3").message, "'**' is not allowed in the telephone number.");
    // Typed letters in a telephone number are made upper case before the check.
    EXPECT_EQ(ConvertTyped(panel.ctx, "CoTel", "12p3t"), "12P3T");
    // The callback number keeps only what comes before the space. The stored text may carry
    // padding, hence trimmed().
    panel.edit("CoCBTel", 1, "555 1234");
    EXPECT_EQ(panel.text("CoCBTel").trimmed(), "555");
}

TEST(WLe10Rules, ZoneTypeDuplicatesAndUserCodes)
{
    Panel panel(10, kGen5);
    // A 24HR-X zone type may appear once, while Fire may repeat.
    EXPECT_FALSE(panel.edit("ZoType", 3, "24HR-X").cancelled);
    EXPECT_EQ(panel.edit("ZoType", 4, "24HR-X").message, "'24HR-X' Zone already exists. Enter a different Zone Type.");
    EXPECT_FALSE(panel.edit("ZoType", 4, "Fire").cancelled);
    EXPECT_FALSE(panel.edit("ZoType", 5, "Fire").cancelled);

    // Passcodes: prefix duplicates among the stored codes, 9999 at most for users 1 and 32.
    panel.put("UserCode", 3, "1234");
    const int rowMax = panel.row("UserCode").MaxValue;
    const WLe10EditSetup setup = SelectCell(panel.ctx, "UserCode", 5);
    EXPECT_EQ(setup.differCode, 'e');
    // For user 5 the cell sets no maximum of its own.
    EXPECT_EQ(setup.limits.maxValue, 0);
    DifferPeers peers{setup.differCode, true, {}};
    for (int i = 1; i <= 32; ++i)
        if (i != 5) peers.values << panel.text("UserCode", i);
    QStringList msgs = DefaultParEditMsgs();
    // Only the duplicate message is taken from the cell. The other messages keep their defaults.
    msgs[PemDuplicate] = setup.parEditMsgs.value(PemDuplicate);
    EXPECT_EQ(VerdictText(AcceptValue(panel.row("UserCode"), "1234", peers, setup.limits), msgs),
              "Passcode '1234' already exists. Enter a different passcode.");
    const FieldLimits master = SelectCell(panel.ctx, "UserCode", 32).limits;
    // User 32 is limited to 9999, and 9999 itself passes.
    EXPECT_EQ(master.maxValue, 9999);
    EXPECT_EQ(VerdictText(AcceptValue(panel.row("UserCode"), "9999", {}, master), msgs), "");
    EXPECT_EQ(panel.row("UserCode").MaxValue, rowMax) << "the shared row keeps the limit loading gave it";
}

TEST(WLe10Rules, FactoryAndScheduleEntries)
{
    Panel panel(10, kGen5);
    // RF channel by band and serial-number parity.
    struct Channel {
        int band;
        bool odd;
        QString typed;
        int stored;  // -1: refused
    } channels[] = {
        {0, false, "1", 4}, {0, false, "6", 5}, {0, true, "4", 3},  {0, false, "7", -1},
        {1, false, "7", 6}, {1, true, "14", 7}, {2, false, "15", 4}, {2, true, "15", 5},
        {2, false, "7", -1}, {3, false, "3", 0}, {3, false, "4", -1},
    };
    for (const Channel& c : channels) {
        SCOPED_TRACE(QStringLiteral("band %1 %2").arg(c.band).arg(c.typed).toStdString());
        panel.setRaw("FaFreq", 1, c.band);
        TParameter& sn = panel.row("FaProdSN");
        // Writes the serial's last character straight into the image.
        panel.data.ParData->Buffer()[sn.Address + sn.MaxLength - 1] = c.odd ? '1' : '2';
        // 0xEE marks the channel byte, so a refused edit is seen to leave it alone.
        panel.data.ParData->Buffer()[4094] = 0xEE;
        const WLe10Verdict v = panel.edit("FaRfFr", 1, c.typed);
        EXPECT_EQ(v.cancelled, c.stored < 0);
        if (c.stored >= 0) {
            EXPECT_EQ(panel.byte(4094), c.stored);
            // The display turns the stored byte back into the channel typed, given the same band
            // and parity.
            EXPECT_EQ(DisplayText(panel.ctx, "FaRfFr", 1, {}), c.typed);
        } else {
            EXPECT_TRUE(v.message.startsWith(QStringLiteral("'%1' is not a valid value. The allowed range is [").arg(c.typed)));
            EXPECT_EQ(panel.byte(4094), 0xEE);
        }
    }

    // Production rows 1..6 are typed in decimal and kept as two hexadecimal digits.
    EXPECT_FALSE(panel.edit("PrRTON", 2, "200").cancelled);
    EXPECT_EQ(panel.byte(4066), 200);
    EXPECT_EQ(DisplayText(panel.ctx, "PrRTON", 2, panel.text("PrRTON", 2)), "200");
    EXPECT_TRUE(panel.edit("PrRTON", 2, "256").cancelled);
    EXPECT_FALSE(panel.edit("PrRTON", 8, "a").cancelled);
    EXPECT_EQ(panel.byte(4072), 0x0A);
    EXPECT_TRUE(panel.edit("PrRTON", 8, "G1").cancelled);

    // Home automation schedule: weekday digits to a bit mask and back, an empty schedule is 0.
    QByteArray mask;
    // Finds the byte of schedule entry 3.
    const int address = panel.row("DeHASch").GetAddress(3, mask);
    // Weekday digit d sets bit d - 1. "137" gives 0x01 + 0x04 + 0x40 = 0x45, and an empty text
    // gives 0. 8 names no day and is refused.
    EXPECT_FALSE(panel.edit("DeHASch", 3, "137").cancelled);
    EXPECT_EQ(panel.byte(address), 0x45);
    EXPECT_EQ(DisplayText(panel.ctx, "DeHASch", 3, {}), "137");
    EXPECT_FALSE(panel.edit("DeHASch", 3, "").cancelled);
    EXPECT_EQ(panel.byte(address), 0);
    EXPECT_TRUE(panel.edit("DeHASch", 3, "8").cancelled);
}

TEST(WLe10Rules, TemperatureRangeInCelsiusAndFahrenheit)
{
    Panel panel(10, kGen5);
    // Celsius is stored as a sign bit and a magnitude: -10 becomes 0x80 | 10 = 0x8A. The maximum
    // is kept at 1132 and the minimum at 1133.
    EXPECT_FALSE(panel.edit("SyTeRaMin", 1, "-10").cancelled);
    EXPECT_EQ(panel.byte(1133), 0x8A);
    EXPECT_FALSE(panel.edit("SyTeRaMax", 1, "30").cancelled);
    EXPECT_EQ(panel.byte(1132), 30);
    // A maximum below the stored minimum of -10 is refused, and 61 is refused as beyond the limit.
    EXPECT_EQ(panel.edit("SyTeRaMax", 1, "-20").message, "'Range min.' should not be greater then 'Range max.'.");
    EXPECT_TRUE(panel.edit("SyTeRaMax", 1, "61").cancelled);

    // Bit 7 of byte 1134 switches entry and display to Fahrenheit. The stored -10 C shows as 14
    // and 30 C as 86.
    panel.data.ParData->Buffer()[1134] |= 0x80;  // Fahrenheit
    EXPECT_EQ(DisplayText(panel.ctx, "SyTeRaMin", 1, {}), "14");
    EXPECT_EQ(DisplayText(panel.ctx, "SyTeRaMax", 1, {}), "86");
    // (100 - 32) * 5 / 9 is about 37.78 C, stored as 38. 140 F is exactly 60 C and passes. 141 F
    // is about 60.56 C, which rounds to 61 and is refused like 61 C.
    EXPECT_FALSE(panel.edit("SyTeRaMax", 1, "100").cancelled);  // 37.8 C: rounded away from zero
    EXPECT_EQ(panel.byte(1132), 38);
    EXPECT_FALSE(panel.edit("SyTeRaMax", 1, "140").cancelled);
    EXPECT_TRUE(panel.edit("SyTeRaMax", 1, "141").cancelled);
}

TEST(WLe10Rules, DisplayTexts)
{
    struct Case {
        unsigned type;
        const char* version;
        const char* row;
        int item;
        QString stored, shown;
        // monitorShown sets state.monitorTimeForm before the display is asked for. On the older
        // type 10 it blanks an empty keyfob while RNSkey still shows "Not Registered".
        bool monitorShown = false;
    } cases[] = {
        {10, kGen5, "RNWLSyren", 1, "", "Not Registered"},
        {10, kGen5, "RNWLSyren", 1, "F0000001", "Not Registered"},
        {10, kGen5, "RNWLSyren", 1, "01000001", "01000001"},
        {10, kOld10, "RNKFob", 1, "", "Not Registered"},
        {10, kOld10, "RNKFob", 1, "", "", true},  // the monitor is shown
        {10, kOld10, "RNSkey", 1, "", "Not Registered", true},
        {10, kOld10, "RNKFob", 1, "F1100001", "01100001", true},
        {10, kOld10, "RNKFob", 1, "F1100001", "01100001"},
        {15, kType15A, "RNZone", 1, "F8100001", "08100001"},
        {10, kGen5, "RNZone", 1, "", ""},
        {10, kGen5, "FaSN", 1, "", "000000"},
        {10, kGen5, "FaRfFrOff", 1, "", "00"},
        {10, kGen5, "PrRTON", 8, "", "00"},
        {10, kGen5, "SySCOTimeS", 1, "5", "05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.version, c.row, c.stored).toStdString());
        Panel panel(c.type, c.version);
        panel.state.monitorTimeForm = c.monitorShown;
        EXPECT_EQ(DisplayText(panel.ctx, c.row, c.item, c.stored), c.shown);
    }

    // Keyswitch zones show loop and keyswitch types; Gen5 swaps the keyswitch values.
    for (const char* version : {kOld10, kGen5}) {
        Panel panel(10, version);
        // Zone n's two bytes start at 592 + 2 * (n - 1). The first byte, set to 13, makes zone 12
        // a keyswitch. Bits 2 and 3 of 0x0C are the swinger and forced-arm bits.
        panel.data.ParData->Buffer()[592 + 2 * 11] = 13;    // zone 12: keyswitch
        panel.data.ParData->Buffer()[593 + 2 * 11] = 0x0C;  // swinger 1, forced arm 1
        EXPECT_EQ(DisplayText(panel.ctx, "ZoSwing", 12, {}), "NO");
        // The same raw 1 names opposite keyswitch types on the two kinds, matching the lists in
        // the test below.
        EXPECT_EQ(DisplayText(panel.ctx, "ZoFArm", 12, {}), version == kGen5 ? "Latching" : "Momentary");
        // A zone that is not a keyswitch keeps the stored text.
        EXPECT_EQ(DisplayText(panel.ctx, "ZoSwing", 4, "Enabled"), "Enabled");
    }
}

// The grid reads every keyfob's type through the value list of the last cell entered; the shown
// name must come from each keyfob's own list.
TEST(WLe10Rules, EachKeyfobTypeIsNamedFromItsOwnList)
{
    // Both keyfobs get raw type 1, yet their lists name it differently. The last cell selected is
    // keyfob 1's, so keyfob 2's name would come out wrong if the shared row's list were used.
    Panel panel(10, kGen5);
    panel.put("RNKFob", 1, "12000001");  // a one-button keyfob: Medical or Panic
    panel.put("RNKFob", 2, "10000001");  // a four-button keyfob: Controlled or Uncontrolled
    TParameter& type = panel.row("DeKFType");
    // Selecting the cell loads that keyfob's own list before the index and the text are set.
    SelectCell(panel.ctx, "DeKFType", 2);
    type.LookUpIndex = 1;
    panel.put("DeKFType", 2, "Uncontrolled");
    SelectCell(panel.ctx, "DeKFType", 1);
    type.LookUpIndex = 1;
    panel.put("DeKFType", 1, "Panic");
    ASSERT_EQ(type.GetIntValue(1), 1);
    ASSERT_EQ(type.GetIntValue(2), 1);
    for (int keyfob : {1, 2}) {
        SCOPED_TRACE(keyfob);
        const QString shown = DisplayText(panel.ctx, "DeKFType", keyfob, panel.text("DeKFType", keyfob));
        EXPECT_EQ(shown, keyfob == 1 ? "Panic" : "Uncontrolled");
    }
}

TEST(WLe10Rules, DoubleByteAlignment)
{
    // Letters become upper case. A lead byte 0xB0 with its pair is moved to an even offset by a
    // space, so offset 1 becomes 2 and offset 15 becomes 16. A pair at offset 0 or 14 is left
    // alone. A lone lead byte at the end becomes a space.
    struct Case {
        QByteArray in, out;
    } cases[] = {
        {"abc", "ABC"},
        {"\xB0\xA1x", "\xB0\xA1X"},
        {"a\xB0\xA1", "A \xB0\xA1"},
        {"abcdefghijklmno\xB0\xA1", "ABCDEFGHIJKLMNO \xB0\xA1"},  // past the limit nothing changes
        {"abcdefghijklmn\xB0\xA1", "ABCDEFGHIJKLMN\xB0\xA1"},
        {"abcdefghijklmnop", "ABCDEFGHIJKLMNOP"},
        {"\xB0", " "},  // a lead byte without its pair
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(AlignDoubleByte(c.in, 16), c.out);
    }
}

TEST(WLe10Rules, EnablingAndFlags)
{
    Panel panel(10, kGen5);
    WLe10Effects effects;
    // CoVM_Rep_Tamp is enabled exactly when EvVDGR1 holds raw 0.
    panel.edit("EvVDGR1", 1, "Disabled");
    EXPECT_EQ(panel.state.IsEnabled("CoVM_Rep_Tamp"), panel.row("EvVDGR1").GetIntValue(1) == 0);
    // An InCPID update reports both an identity change and an address change.
    AfterUpdate(panel.ctx, "InCPID", 1, effects);
    EXPECT_TRUE(effects.identityChanged && effects.addressChanged);

    // Ctrl-click on an account's row enables all its groups.
    QByteArray mask;
    // Finds account 3's two group bytes and fills them with a pattern. Modified is reset, so its
    // rise below can only come from the clearing.
    const int address = panel.row("EvAccG1").GetAddress(3, mask);
    panel.data.ParData->Buffer()[address] = 0x5A;
    panel.data.ParData->Buffer()[address + 1] = 0xA5;
    panel.data.ParData->Modified = false;
    ClearAccountGroups(panel.ctx, 3, effects);
    EXPECT_EQ(panel.byte(address), 0);
    EXPECT_EQ(panel.byte(address + 1), 0);
    EXPECT_TRUE(panel.data.ParData->Modified);

    // Nothing happens while the form loads.
    panel.state.Loading = true;
    QString text = "1.2.3";
    EXPECT_FALSE(BeforeUpdate(panel.ctx, "InPrIPAddr", 1, text, {}, effects).cancelled);
}

// The enabling that field values decide is in force right after a load, from the image alone:
// the edits of an earlier load leave no trace, and the protocol of each communication row decides
// its cells (channel 1's telephone number stays disabled whatever its protocol).
TEST(WLe10Rules, EnablingAtLoadFollowsTheImageAlone)
{
    Panel panel(10, kGen5);
    // Both load steps run in this order, just as a real load of the image runs them.
    const auto reload = [&] {
        LoadWLe10(panel.maps, panel.data, panel.state, {});
        AfterLoadWLe10(panel.maps, panel.data, panel.state);
    };
    // Computes a cell's access from the field walk of the current state.
    const auto access = [&](const char* row, int item = 1) {
        return FieldAccessOf(WLe10FieldWalk(*panel.maps.wle10, panel.state), panel.state, panel.row(row), item);
    };
    const struct {
        const char* driver;
        int off;  // the driver's raw value that disables ("Disabled")
        const char* driven;
    } rules[] = {{"SyTrbTones", 1, "SyTeTrTo"}, {"DeHACon", 1, "DeHaTone"}, {"EvTWARep", 1, "EvTWATime"}};
    for (const auto& r : rules) {
        SCOPED_TRACE(r.driver);
        // The driver is written into the image, not edited. After the reload, the driven cell must
        // be disabled by the image alone.
        panel.setRaw(r.driver, 1, r.off);
        reload();
        const FieldAccess off = access(r.driven);
        ASSERT_TRUE(off.shown);
        EXPECT_FALSE(off.enabled);
        EXPECT_EQ(off.disabledBy, QLatin1String(r.driver));
        panel.setRaw(r.driver, 1, 0);
        reload();
        EXPECT_TRUE(access(r.driven).takesEntry());
        // An edit that disabled it is gone after a load of an image that has it enabled.
        const FieldEditResult edited =
            ApplyFieldEdit(&panel.ctx, panel.row(r.driver), 1,
                           FieldEdit{.text = QStringLiteral("Disabled")});
        ASSERT_TRUE(edited.written) << edited.message.toStdString();
        EXPECT_EQ(panel.row(r.driver).GetIntValue(1), r.off);
        EXPECT_FALSE(access(r.driven).enabled);
        panel.setRaw(r.driver, 1, 0);
        reload();
        EXPECT_TRUE(access(r.driven).takesEntry());
    }

    // The communication rows: protocol 5 (IP) disables a row's telephone number, protocol 6 its account.
    panel.setRaw("CoProt", 2, 5);
    panel.setRaw("CoProt", 3, 6);
    reload();
    EXPECT_EQ(access("CoTel", 1).disabledBy, kDisabledOnThisPanel);
    EXPECT_EQ(access("CoTel", 2).disabledBy, QStringLiteral("CoProt[2]"));
    EXPECT_TRUE(access("CoTel", 3).takesEntry());
    EXPECT_EQ(access("CoAccount", 3).disabledBy, QStringLiteral("CoProt[3]"));
    EXPECT_TRUE(access("CoAccount", 2).takesEntry());
    // The first protocol in the list is picked for row 1, and the telephone still stays locked.
    panel.edit("CoProt", 1, panel.row("CoProt").GetLookUpName(0));
    EXPECT_FALSE(access("CoTel", 1).enabled) << "a protocol edit of row 1 leaves its telephone number locked";
}

TEST(WLe10Rules, KeyswitchZonesOfferTheirOwnLists)
{
    for (const char* version : {kOld10, kGen5}) {
        SCOPED_TRACE(version);
        Panel panel(10, version);
        // Zone 12 becomes a keyswitch, and FaMod_SV set to 1 lets zones 1..8 take keyswitch lists
        // too.
        panel.setRaw("ZoType", 12, 13);
        panel.setRaw("FaMod_SV", 1, 1);  // zones 1..8 follow the module: here they may choose too
        // Selecting the ZoFArm cell also sets ZoSwing's list for that zone.
        SelectCell(panel.ctx, "ZoFArm", 12);
        EXPECT_EQ(panel.row("ZoSwing").GetLookUpList(), (QStringList{"NC=0", "NO=1"}));
        const QStringList keyswitchTypes =
            version == kGen5 ? QStringList{"Momentary=0", "Latching=1"} : QStringList{"Latching=0", "Momentary=1"};
        EXPECT_EQ(panel.row("ZoFArm").GetLookUpList(), keyswitchTypes);
        // "Momentary" is stored as 0 on Gen5 and as 1 on the older type 10.
        EXPECT_EQ(panel.edit("ZoFArm", 12, "Momentary").cancelled, false);
        EXPECT_EQ(panel.row("ZoFArm").GetIntValue(12), version == kGen5 ? 0 : 1);
        EXPECT_EQ(DisplayText(panel.ctx, "ZoFArm", 12, {}), "Momentary");

        // An ordinary zone gets the shared Enabled/Disabled list back.
        SelectCell(panel.ctx, "ZoSwing", 11);  // an ordinary zone: the shared list again
        EXPECT_EQ(panel.row("ZoSwing").GetLookUpList(), (QStringList{"Enabled=0", "Disabled=1"}));

        // Zones 1..8 keep their loop type while the first module is not set to 1.
        panel.setRaw("FaMod_SV", 1, 0);
        panel.setRaw("ZoType", 2, 13);
        SelectCell(panel.ctx, "ZoSwing", 2);
        EXPECT_EQ(panel.row("ZoSwing").GetLookUpList(), (QStringList{"Enabled=0", "Disabled=1"}));
        EXPECT_EQ(DisplayText(panel.ctx, "ZoSwing", 2, "Enabled"), "Enabled");

        WLe10Effects effects;
        // After a zone type edit, the Zones.ZoSwing label reads as the row's name followed by
        // "/Loop Type".
        AfterUpdate(panel.ctx, "ZoType", 12, effects);
        EXPECT_EQ(panel.state.labelText.value("Zones.ZoSwing"), panel.row("ZoSwing").ParamName + "/Loop Type");
    }
}

TEST(WLe10Rules, WirelessZoneCellsBySensorType)
{
    // Each case gives a number in zone 5 and the zone's low three bits. The row is shown as "N/A",
    // as a fixed text, or as the stored text.
    Panel panel(10, kGen5);
    struct Case {
        const char* number;
        int ledBits;  // bits 0..2 of the zone's first byte
        const char* row;
        QString shown;  // empty: the stored text stands
    } cases[] = {
        {"30000001", 0, "ZoLED", {}},         // PIR: the Enabled/Disabled text
        {"36000001", 0, "ZoLED", "N/A"},      // vibration sensor
        {"40000001", 0, "ZoLED", "N/A"},      // magnetic switch: optionless
        {"4A000001", 3, "ZoLED", "Roller Shutter"},
        {"4B000001", 2, "ZoLED", "Smoke and Heat"},
        {"4A000001", 1, "ZoSens", "N/A"},
        {"4A000001", 4, "ZoSens", "1"},       // two-input dual sensor: its pulse count
        {"40000001", 0, "ZoSens", "N/A"},
        {"39000001", 0, "ZoAlDe", "Normal"},
        {"30000001", 0, "ZoMwSens", "N/A"},
        {"39000001", 0, "ZoMwSens", {}},
        {"32000001", 0, "ZoCamNu", "Camera #3"},
        {"4C000001", 0, "ZoCamNu", "Zone #1"},
        {"30000001", 0, "ZoCamNu", "N/A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.number, c.row).toStdString());
        panel.put("RNZone", 5, c.number);
        // Zone 5's two bytes start at 864 + 8. Bit 3 of the first byte gives pulse count 1.
        uint8_t* b = panel.data.ParData->Buffer() + 864 + 8;
        b[0] = uint8_t((0x08 /*pulse count 1*/) | c.ledBits);
        // The camera bits hold 2, that is camera 3. The low bits hold 1, read as zone 1 or as
        // alarm delay 1 depending on the sensor.
        b[1] = uint8_t(2 << 5 | 1);  // camera 3; zone 1 and alarm delay 1 share the low bits
        EXPECT_EQ(DisplayText(panel.ctx, c.row, 5, "stored"), c.shown.isEmpty() ? QString("stored") : c.shown);
    }
}

TEST(WLe10Rules, ProtocolChangeSetsTheRowsCells)
{
    Panel panel(10, kGen5);
    panel.row("CoProt").LookUpGet = nullptr;
    panel.row("CoProt").SetLookUpList({"SMS SIA=0", "SIA=1", "SMS Follow Me=2", "Contact ID=3", "TWA Follow Me=4",
                                       "IP Protocol=5", "Voice Report=6", "SMS Contact ID=7"});
    panel.row("CoInterf").SetLookUpList({"GSM=0", "PSTN=1", "GPRS=2", "LAN=3"});
    panel.state.Show("GPRSPan", true);
    // Scans the recorded cell states from the newest, so the latest setting of a cell wins. A cell
    // never recorded counts as enabled.
    const auto cell = [&](int col, int row) {
        for (auto it = panel.state.cellEnabled.rbegin(); it != panel.state.cellEnabled.rend(); ++it)
            if (it->first == WLe10Cell{"Commun", col, row}) return it->second;
        return true;
    };
    // Row 2 starts with interface 1, PSTN.
    panel.setRaw("CoInterf", 2, 1);
    // Voice Report disables columns 4 and 5 of row 2 but keeps column 3 and the interface.
    panel.edit("CoProt", 2, "Voice Report");
    EXPECT_FALSE(cell(4, 2));
    EXPECT_FALSE(cell(5, 2));
    EXPECT_TRUE(cell(3, 2));
    EXPECT_EQ(panel.row("CoInterf").GetIntValue(2), 1);  // a protocol that is not simple keeps it
    // IP Protocol disables column 1 and leaves the interface at 1.
    panel.edit("CoProt", 2, "IP Protocol");
    EXPECT_FALSE(cell(1, 2));
    EXPECT_EQ(panel.row("CoInterf").GetIntValue(2), 1);  // the LAN module of an unsupervised second slot
    // Leaving protocol 5 resets the interface to 0 and enables the columns again.
    panel.edit("CoProt", 2, "Contact ID");
    EXPECT_EQ(panel.row("CoInterf").GetIntValue(2), 0);  // leaving protocol 5
    EXPECT_TRUE(cell(4, 2) && cell(5, 2) && cell(1, 2));
}

TEST(WLe10Rules, FixedUsersShowTheirPartitions)
{
    Panel panel(10, kGen5);
    // User 29 shows "No", user 32 "F+P1+P2", and other users their stored partitions.
    EXPECT_EQ(DisplayText(panel.ctx, "UserPart", 29, "F"), "No");
    EXPECT_EQ(DisplayText(panel.ctx, "UserPart", 32, "F"), "F+P1+P2");
    EXPECT_EQ(DisplayText(panel.ctx, "UserPart", 5, "F"), "F");
    // USEdition is a global. It is reset at the end because EXPECT failures do not return early.
    USEdition = true;
    // With column 2 of user 4 disabled, that user's code shows masked.
    panel.state.SetCell("Users", 2, 4, false);
    EXPECT_EQ(DisplayText(panel.ctx, "UserCode", 4, "1234"), "****");
    EXPECT_EQ(DisplayText(panel.ctx, "UserCode", 5, "1234"), "1234");
    USEdition = false;
}

TEST(WLe10Rules, RegistrationMarksFollowChangesAndPendingSlots)
{
    Panel gen5(10, kGen5);
    // Byte 998's bit 3 marks zone 4 as pending, and the changed range 2948..2949 marks keyfob 2.
    gen5.data.ParData->Buffer()[998] = 0x08;  // zone 4 still pending at the panel
    auto marks = RegistrationMarks(gen5.ctx, {{2948, 2949}});
    EXPECT_EQ(marks.value("ZoneNum"), QList<int>{4});
    EXPECT_EQ(marks.value("KFobRN"), QList<int>{2});  // slot 33
    // The marks are copied into registrationCopy.
    EXPECT_EQ(gen5.state.registrationCopy[1], 0x08);
    EXPECT_EQ(gen5.state.registrationCopy[5], 0x02);

    Panel type15(15, kType15B);
    // The all-zero reference differs only at 2823, the last byte of zone 2's four (zone n starts
    // at 2816 + 4 * (n - 1)).
    QByteArray reference(4096, '\0');
    reference[2816 + 4 + 3] = 0x10;  // zone 2: a number the panel has not taken yet
    type15.data.ReferenceImage = reference;
    // Byte 998 is set, yet zone 2 is the only zone marked, so type 15 does not take marks from it.
    type15.data.ParData->Buffer()[998] = 0xFF;  // not read for type 15
    type15.put("RNKPad", 3, "F4100001");
    marks = RegistrationMarks(type15.ctx, {});
    EXPECT_EQ(marks.value("ZoneNum"), QList<int>{2});
    EXPECT_EQ(marks.value("KPadRN"), QList<int>{3});
    // Exactly two rows carry marks: zone 2 and keypad 3.
    EXPECT_EQ(marks.size(), 2);

    Panel old(10, kOld10);
    // The older type 10 gives no marks even with a changed range.
    EXPECT_TRUE(RegistrationMarks(old.ctx, {{2816, 2819}}).isEmpty());
}

// The marks follow the bytes that differ from the reference, only in the areas they compare,
// and never past the end of either image.
TEST(WLe10Rules, RegistrationChangedRanges)
{
    using Ranges = QList<std::pair<int, int>>;
    // Each pair is an inclusive run of adjacent changed addresses. For type 15 the runs cut at the
    // area ends: 2814, 2815, 2816, 3127 and 3128 give 2814..2815 and 3128 only. A short reference
    // limits the comparison to its own length: 2950 bytes reach 2949, and an empty one gives
    // nothing.
    const struct Case {
        const char* name;
        unsigned type;
        const char* version;
        int referenceSize;
        QList<int> changed;  // addresses whose ParData byte differs from the reference
        Ranges expected;
    } cases[] = {
        {"no change", 10, kGen5, 4096, {}, {}},
        {"registered numbers with Gen5", 10, kGen5, 4096, {2948, 2949, 2950, 2960}, {{2948, 2950}, {2960, 2960}}},
        {"Gen5 compares every area", 10, kGen5, 4096, {900, 901, 3440, 3471}, {{900, 901}, {3440, 3440}, {3471, 3471}}},
        {"registered numbers without Gen5", 15, kType15B, 4096, {2948, 2949}, {}},
        {"runs stop at the areas' ends", 15, kType15B, 4096, {2814, 2815, 2816, 3127, 3128}, {{2814, 2815}, {3128, 3128}}},
        {"last byte of the image", 10, kGen5, 4096, {4094, 4095}, {{4094, 4095}}},
        {"short reference", 10, kGen5, 2950, {10, 2948, 2949, 2950, 2951}, {{10, 10}, {2948, 2949}}},
        {"empty reference", 10, kGen5, 0, {10, 2948}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Panel panel(c.type, c.version);
        panel.data.ReferenceImage = QByteArray(c.referenceSize, '\0');
        // Changed bytes are made by writing 0x5A over the zero reference.
        for (int address : c.changed) panel.data.ParData->Buffer()[address] = 0x5A;
        EXPECT_EQ(RegistrationChangedRanges(panel.ctx), c.expected);
    }
}

// One line per marked slot, by address, with the slot's byte length; a slot two rows share
// (the last wireless siren and the single siren field) is sent once.
TEST(WLe10Rules, PeripheralSerialLinesOfMarkedSlots)
{
    Panel gen5(10, kGen5);
    // Lines read "address=length" and come sorted by address. Zones 1 and 4 start at 2816 and
    // 2828, and keyfob 2 at 2948. The siren slot that WSirRN 4 and WLSyren 1 share is sent once,
    // at 3100.
    const QHash<QString, QList<int>> marks{{"WSirRN", {4}}, {"ZoneNum", {4, 1}}, {"KFobRN", {2}}, {"WLSyren", {1}}};
    EXPECT_EQ(LinesOf(PeripheralSerialLines(gen5.ctx, marks)), (QStringList{"2816=4", "2828=4", "2948=4", "3100=4"}));
    EXPECT_TRUE(PeripheralSerialLines(gen5.ctx, {}).isEmpty());
}

TEST(WLe10Rules, CommunicationListsByRowAndPanel)
{
    struct Case {
        bool gprs;
        int item, protocol;
        QStringList interfaces, protocols;
    } cases[] = {
        {true, 2, 3, {"GSM=0", "PSTN=1"},
         {"SMS SIA=0", "SIA=1", "SMS Follow Me=2", "Contact ID=3", "TWA Follow Me=4", "Voice Report=5", "SMS Contact ID=7"}},
        {false, 1, 5, {"GPRS=2", "LAN=3", "WiFi=4"}, {"SIA=1", "Contact ID=3", "TWA Follow Me=4", "IP Protocol=5", "SMS Contact ID=7"}},
        {false, 1, 3, {"PSTN=1"}, {"SIA=1", "Contact ID=3", "TWA Follow Me=4", "IP Protocol=5", "SMS Contact ID=7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Panel panel(10, kGen5);
        panel.state.Show("GPRSPan", c.gprs);
        panel.setRaw("CoProt", c.item, c.protocol);
        SelectCell(panel.ctx, "CoInterf", c.item);
        EXPECT_EQ(panel.row("CoInterf").GetLookUpList(), c.interfaces);
        EXPECT_EQ(panel.row("CoProt").GetLookUpList(), c.protocols);
    }
    Panel panel(10, kGen5);
    panel.state.Show("GPRSPan", true);
    // With WiFi hidden, the report interface offers four entries and the other interface only GSM
    // and PSTN.
    panel.state.Show("WiFiPan", false);
    SelectCell(panel.ctx, "CoRPInterf", 1);
    EXPECT_EQ(panel.row("CoRPInterf").GetLookUpList(), (QStringList{"GSM=0", "PSTN=1", "GPRS=2", "LAN=3"}));
    SelectCell(panel.ctx, "CoSTInterf", 1);
    EXPECT_EQ(panel.row("CoSTInterf").GetLookUpList(), (QStringList{"GSM=0", "PSTN=1"}));
}

TEST(WLe10Rules, PgmTriggersOfThePanel)
{
    struct Case {
        unsigned type;
        const char* version;
        // The PGM trigger list after "Siren=13" depends on the panel kind and feature:
        // Telecontrol, a third siren line, or neither.
        QStringList last;  // the lines after "Siren=13"
    } cases[] = {
        {10, kGen5, {"Wireless Siren=14", "Telecontrol=15"}},
        {10, kOld10, {"Wireless Siren=14", "Telecontrol=15", "WL Tolvex Siren=16"}},
        {15, kType15B, {"Wireless Siren=14", "Telecontrol=15", "Siren Module=16"}},
        {15, "S4.01.34", {"Wireless Siren=14", "Telecontrol=15"}},  // type 15 without feature 29
        {10, "S3.01.00", {"Wireless Siren=14"}},                     // no zone-expander PGM grid
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Panel panel(c.type, c.version);
        SelectCell(panel.ctx, "SyPGM_TO", 1);
        // Selecting the cell a second time gives the same list with no repeated lines.
        SelectCell(panel.ctx, "SyPGM_TO", 1);  // selecting again gives the same list
        const QStringList lines = panel.row("SyPGM_TO").GetLookUpList();
        EXPECT_EQ(lines.mid(lines.indexOf("Siren=13") + 1), c.last);
    }
}
