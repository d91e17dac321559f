// The name image's device registration records and the registered-devices rows read from it,
// on a type 10 panel of the newer layout (features 17, 20, 23, 27) loaded as its form loads it.
#include "core/FormFieldWalk.h"
#include "core/PanelInfoImage.h"
#include "core/RegisteredDevices.h"
#include "tests/core/LoadedWLe10Panel.h"
#include "tests/support/QtPrinters.h"

#include <QMap>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

const char* const kNewerLayout = "S5.02.06";

struct Enrolled {
    const char* row;  // registration row
    int item;
    quint32 number;
    const char* descriptorRow;
    const char* descriptor;
    const char* title;  // the row the page lists
};

// One device of every kind, in the last slot of its category where that is where a layout fault
// would show first (the twelfth smartkey, the fourth siren and repeater, the second expander).
const Enrolled kEnrolled[] = {
    {"RNZone", 1, 0x40000101, "ZoLCD", "FRONT DOOR", "Zone 1"},
    {"RNKFob", 19, 0x10000102, "DeKFDesc", "KEYFOB LAST", "Keyfob 19"},
    {"RNKPad", 4, 0x20000103, "DeKPad", "KEYPAD 4", "Keypad 4"},
    {"RNSkey", 12, 0x15000104, "DeSmKey", "SMARTKEY 12", "Smartkey 12"},
    {"RNWSir", 1, 0x01000105, "DeWSir", "SIREN ONE", "Siren 1"},
    {"RNWSir", 4, 0x02000106, "DeWSir", "SIREN FOUR", "Siren 4"},
    {"RNWLRep", 4, 0xFE000107, "DeWLRep", "REPEATER 4", "Repeater 4"},
    {"RNWZExp", 2, 0x60000108, "DeWZExp", "EXPANDER 2", "Zone Expander 2"},
};

class NewerLayoutPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(panel.row("DeSmKey").ItemCount, 12) << "the form keeps 12 smartkeys in this layout";
        for (const Enrolled& device : kEnrolled) {
            QString number = QStringLiteral("%1").arg(device.number, 8, 16, QLatin1Char('0')).toUpper();
            panel.row(device.row).UpdValues(number, device.item, 'W');
            QString name = QLatin1String(device.descriptor);
            panel.row(device.descriptorRow).UpdValues(name, device.item, 'W');
        }
        panel.data.DataLoaded = 1;
        BuildPanelInfo(panel.data, panel.maps, 10, QLatin1String(kNewerLayout));
    }

    TRegisteredDevicesInput layout()
    {
        TRegisteredDevicesInput in = RegisteredDevicesLayout(panel.maps, 10, QLatin1String(kNewerLayout));
        in.names = {"Zone", "Keyfob", "Keypad", "Smartkey", "Siren", "Repeater", "Zone Expander"};
        return in;
    }

    // Title -> descriptor of every listed row.
    QMap<QString, QString> listed(const TRegisteredDevicesInput& in)
    {
        QMap<QString, QString> rows;
        TParameter& names = panel.maps.wless->Row(QStringLiteral("StaZLCD"));
        for (const TRegisteredDeviceRow& row : RegisteredDeviceRows(in)) {
            QString text;
            if (row.showDescriptor) names.UpdValues(text, row.descriptorItem, 'R');
            rows[row.title] = text.trimmed();
        }
        return rows;
    }

    LoadedWLe10Panel panel{10, kNewerLayout};
};

// Every kind is listed under its own category, with the running number of its slot and the
// descriptor of that slot: the siren records are moved to follow the smartkeys as their
// descriptors do, without overwriting the last smartkey.
TEST_F(NewerLayoutPanel, EveryKindIsListedWithItsOwnSlotAndName)
{
    QMap<QString, QString> expected;
    for (const Enrolled& device : kEnrolled) expected[QLatin1String(device.title)] = QLatin1String(device.descriptor);
    EXPECT_EQ(listed(layout()), expected);
}

// The form uses 12 smartkey slots and four siren slots; a fifth siren slot of the records is
// not in use, and a record found there is left out when the form is asked.
TEST_F(NewerLayoutPanel, SlotsTheFormDoesNotShowAreNotInUse)
{
    const QList<FormField> walk = WLe10FieldWalk(*panel.maps.wle10, panel.state);
    const struct {
        TDeviceCategory category;
        int number;
        bool inUse;
    } cases[] = {
        {TDeviceCategory::Zone, 32, true},     {TDeviceCategory::Zone, 33, false},    {TDeviceCategory::Keyfob, 19, true},
        {TDeviceCategory::Smartkey, 12, true}, {TDeviceCategory::Smartkey, 13, false}, {TDeviceCategory::Siren, 4, true},
        {TDeviceCategory::Siren, 5, false},    {TDeviceCategory::Repeater, 4, true},  {TDeviceCategory::Expander, 2, true},
        {TDeviceCategory::Expander, 3, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RegistrationSlotInUse(walk, *panel.maps.wle10, c.category, c.number), c.inUse) << int(c.category) << " " << c.number;

    TRegisteredDevicesInput in = layout();
    const int fifthSiren = 32 + 19 + 4 + 12 + 4;  // record j of the siren category's fifth slot
    qToLittleEndian<quint32>(0x01000109, in.records.data() + 4 * fifthSiren);
    ASSERT_TRUE(listed(in).contains("Siren")) << "listed, unnumbered, without the question";
    in.slotInUse = [&](TDeviceCategory category, int number) { return RegistrationSlotInUse(walk, *panel.maps.wle10, category, number); };
    EXPECT_FALSE(listed(in).contains("Siren"));
    EXPECT_EQ(listed(in).size(), int(std::size(kEnrolled)));
}

} // namespace
