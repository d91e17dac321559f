// One field edit on real 4096-byte images of type 10 panels: which items the form shows, and what
// an edit stores, refuses and leaves alone.
#include "core/FieldEdit.h"
#include "tests/core/LoadedWLe10Panel.h"

#include "core/DataModule.h"
#include "core/FormFieldWalk.h"
#include "core/ProgramMaps.h"
#include "core/WLe10Derived.h"
#include "core/WLe10Layout.h"
#include "params/DataInfo.h"
#include "params/Parameter.h"

#include <gtest/gtest.h>

namespace {

struct Panel : LoadedWLe10Panel {
    explicit Panel(const char* version, bool internalMode = false, unsigned type = 10)
        : LoadedWLe10Panel(type, version, internalMode)
    {
    }
    FieldEditResult edit(const char* name, int item, const QString& t)
    {
        return ApplyFieldEdit(&ctx, row(name), item, FieldEdit{.text = t});
    }
};

} // namespace

// A grid whose row count loading sets shows that many rows with its heading: the module
// supervision grid shows as many modules as the panel packs into its supervision byte.
TEST(FieldEdit, TheFormShowsOnlyTheItemsLoadingLeftVisible)
{
    const struct {
        const char* version;
        const char* row;
        int item;
        bool shown;
    } cases[] = {
        {"S3.00.05", "FaMod_SV", 6, true},   {"S3.00.05", "FaMod_SV", 7, false}, {"S3.00.05", "FaMod_SV", 8, false},
        {"S5.04.04", "FaMod_SV", 7, true},   {"S5.04.04", "FaMod_SV", 8, false}, {"S5.04.04", "FaMod_SV", 10, false},
        {"S3.00.05", "GeNMTiOut", 1, true},  {"S3.00.05", "GeNMTiOut_HH", 1, false},
        {"S5.04.04", "GeNMTiOut", 1, false}, {"S5.04.04", "GeNMTiOut_HH", 1, true},
        {"S5.04.04", "ZoType", 34, true},    {"S5.04.04", "UserName", 0, false},
    };
    for (const auto& c : cases) {
        Panel panel(c.version, true);
        const QList<FormField> walk = HostedFormFieldWalk(panel.maps, panel.data, panel.state);
        EXPECT_EQ(FieldShown(walk, panel.row(c.row), c.item), c.shown) << c.version << ' ' << c.row << '[' << c.item << ']';
    }
    // Without the internal mode the factory page and its grids are not shown at all.
    Panel plain("S5.04.04");
    EXPECT_FALSE(FieldShown(HostedFormFieldWalk(plain.maps, plain.data, plain.state), plain.row("FaMod_SV"), 1));
}

TEST(FieldEdit, StoresPacksRefusesAndKeepsTheRowsLimits)
{
    // A value the form shows apart is packed into its panel bytes; the bits beside it stay.
    Panel gen5("S5.04.04");
    const QString camera = gen5.text("SyCamByp"), guard = gen5.text("SyGardCdCo");
    const FieldEditResult hours = gen5.edit("GeNMTiOut_HH", 1, "5");
    ASSERT_TRUE(hours.written) << hours.message.toStdString();
    EXPECT_EQ(gen5.data.ParData->Buffer()[683] | gen5.data.ParData->Buffer()[684] << 8, 300);
    EXPECT_EQ(gen5.text("SyCamByp"), camera);
    EXPECT_EQ(gen5.text("SyGardCdCo"), guard);

    // Refusals write nothing and say why; the limits of the cell come back with the result.
    const struct {
        const char* row;
        int item;
        QString text, message;
    } refusals[] = {
        {"SySCOTimeS", 1, "5", "'5' is not a valid value! Enter a value from 10 to 59."},  // minutes are 0
        {"UserCode", 4, "12", "Only 4 digit Access Codes are acceptable."},
        {"InPrIPAddr", 1, "256.1.1.1", "Incorrect IP address."},
        {"ZoType", 3, "Volcano", "'Volcano' is not one of the values: "},
    };
    const int rowMin = gen5.row("SySCOTimeS").MinValue, rowMax = gen5.row("SySCOTimeS").MaxValue;
    for (const auto& c : refusals) {
        const QByteArray before = gen5.image();
        const FieldEditResult result = gen5.edit(c.row, c.item, c.text);
        EXPECT_FALSE(result.written) << c.row;
        EXPECT_TRUE(result.message.startsWith(c.message)) << result.message.toStdString();
        EXPECT_EQ(gen5.image(), before) << c.row;
    }
    const FieldEditResult seconds = gen5.edit("SySCOTimeS", 1, "30");
    EXPECT_TRUE(seconds.written);
    EXPECT_EQ(seconds.setup.limits.minValue, 10);
    EXPECT_EQ(gen5.row("SySCOTimeS").MinValue, rowMin);
    EXPECT_EQ(gen5.row("SySCOTimeS").MaxValue, rowMax);

    // A rule that adjusts the edited value: 72 hours and 30 minutes become 72:00.
    ASSERT_TRUE(gen5.edit("GeNMTiOut_HH", 1, "72").written);
    ASSERT_TRUE(gen5.edit("GeNMTiOut_MM", 1, "30").written);
    EXPECT_EQ(gen5.text("GeNMTiOut_MM"), "0");
    EXPECT_EQ(gen5.data.ParData->Buffer()[683] | gen5.data.ParData->Buffer()[684] << 8, 4320);
}

// Edits of the type 10/15 form, as rows of steps on real images of each panel kind: each step
// an edit and what it must store, refuse with, or leave enabled.
TEST(FieldEdit, FormRulesOnEachPanelKind)
{
    struct Step {
        const char* row;
        int item;
        QString text;
        QString message;  // empty: written
        std::vector<std::pair<const char*, QString>> stored;  // row[1 or item] -> text read back
        std::vector<std::pair<const char*, bool>> enabled;    // control -> enabled after the step
    };
    const struct {
        const char* name;
        unsigned type;
        const char* version;
        std::vector<Step> steps;
    } cases[] = {
        // The interface comes from the list of the protocol just chosen: row 1 with the IP
        // protocol offers GPRS, LAN and WiFi (line 1 with the second module supervised), the
        // simple protocols GSM and PSTN.
        {"protocol change, row 1", 10, "S5.04.04",
         {{"CoProt", 1, "IP Protocol", {}, {{"CoInterf", "LAN"}}, {}},
          {"CoProt", 1, "SMS SIA", {}, {{"CoInterf", "GSM"}}, {}},
          {"CoProt", 1, "IP Protocol", {}, {{"CoInterf", "LAN"}}, {}},
          {"CoProt", 1, "Contact ID", {}, {{"CoInterf", "GSM"}}, {}}}},
        {"protocol change, row 2", 10, "S5.04.04",
         {{"CoProt", 2, "Voice Report", {}, {{"CoInterf", "PSTN"}}, {}},
          {"CoProt", 2, "SMS SIA", {}, {{"CoInterf", "GSM"}}, {}}}},
        // Supervision hours: the least hours by panel kind, and hours 0 raise the minutes to 12.
        {"supervision, Gen5", 10, "S5.04.04",
         {{"SyWIATimeH", 1, "0", {}, {{"SyWIATimeH", "0"}, {"SyWIATimeM", "12"}}, {}},
          {"SyWIAFirTimeH", 1, "0", {}, {{"SyWIAFirTimeH", "0"}, {"SyWIAFirTimeM", "12"}}, {}},
          {"SyWIATimeM", 1, "5", "'5' is not a valid value! Enter a value from 12 to 59.", {}, {}}}},
        {"supervision, type 15", 15, "S4.01.46",
         {{"SyWIATimeH", 1, "1", "'1' is not a valid value! Enter a value from 2 to 23.", {}, {}},
          {"SyWIATimeH", 1, "2", {}, {{"SyWIATimeH", "2"}}, {}},
          {"SyWIAFirTimeH", 1, "2", {}, {{"SyWIAFirTimeH", "2"}}, {}}}},
        {"supervision, early type 10", 10, "S3.01.00",
         {{"SyWIAFirTimeH", 1, "2", "'2' is not a valid value! Enter a value from 4 to 23.", {}, {}},
          {"SyWIAFirTimeH", 1, "4", {}, {{"SyWIAFirTimeH", "4"}}, {}}}},
        // The BS8243 standard by its value, in a list that puts NON GRADED before it.
        {"BS8243 on type 15 A", 15, "S4.01.46",
         {{"SyStanTy", 1, "BS8243 2010", {}, {}, {{"BS8243Grp", true}, {"SyDisByCode", true}}},
          {"SyStanTy", 1, "NON GRADED", {}, {}, {{"BS8243Grp", false}, {"SyDisByCode", false}}},
          {"SyStanTy", 1, "BS8243 2010", {}, {}, {{"BS8243Grp", true}, {"SyDisByCode", true}}}}},
        // Lengths refused with the form's own texts.
        {"registered number and access code lengths", 10, "S5.04.04",
         {{"RNZone", 1, "3000001", "Only 8 digit Reg. Numbers are acceptable.", {}, {}},
          {"RNKFob", 2, "1000001", "Only 8 digit Reg. Numbers are acceptable.", {}, {}},
          {"AccCodeRP", 1, "123", "Only 6 digit RP Access Code is acceptable.", {}, {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Panel panel(c.version, false, c.type);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(QStringLiteral("%1[%2]=%3").arg(step.row).arg(step.item).arg(step.text).toStdString());
            const QByteArray before = panel.image();
            const FieldEditResult result = panel.edit(step.row, step.item, step.text);
            if (step.message.isEmpty()) {
                EXPECT_TRUE(result.written) << result.message.toStdString();
            } else {
                EXPECT_FALSE(result.written);
                EXPECT_EQ(result.message, step.message);
                EXPECT_EQ(panel.image(), before);
            }
            for (const auto& [row, text] : step.stored)
                EXPECT_EQ(panel.text(row, panel.row(row).ItemCount > 1 ? step.item : 1), text) << row;
            for (const auto& [control, on] : step.enabled) EXPECT_EQ(panel.state.IsEnabled(control), on) << control;
        }
    }
}

// The communication timeout boxes are enabled only on panels that have them, by the boxes' names;
// disabled they show nothing.
TEST(FieldEdit, CommunicationTimeoutBoxesByPanel)
{
    for (const auto& [version, on] : {std::pair{"S3.00.05", false}, {"S3.04.07", true}, {"S5.04.04", true}}) {
        SCOPED_TRACE(version);
        Panel panel(version);
        EXPECT_EQ(panel.state.IsEnabled("SDC_TOutMM"), on);
        EXPECT_EQ(panel.state.IsEnabled("SDC_TOutSS"), on);
        EXPECT_EQ(DisplayText(panel.ctx, "CoSDC_TOutS", 1, "5").isEmpty(), !on);
    }
}
