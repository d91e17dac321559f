#include "sim/SimDemoMemory.h"

#include "core/WLe10Flags.h"

#include "sim/SimPanel.h"

#include "core/DataModule.h"
#include "core/FieldEdit.h"
#include "core/FormFieldWalk.h"
#include "core/ProgramMaps.h"
#include "core/ValidImage.h"
#include "core/WLe10Rules.h"
#include "core/WLe10State.h"
#include "core/WLe6Layout.h"
#include "core/WLe6Rules.h"
#include "params/DataInfo.h"
#include "params/Parameter.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>

#include <array>
#include <map>
#include <memory>
#include <cstring>

namespace sim {

namespace {

bool hasForm10(int type) { return type == 10 || type == 15; }
bool hasForm6(int type) { return type == 6 || type == 11; }

const QString kNotShown = QStringLiteral("not shown on this panel's form");

// The panel's form loaded over an image of its type and version, without widgets.
class DemoForm {
public:
    DemoForm(int type, const QString& version)
        : data_(nullptr, DataModuleFolders{.openSettings = false}), maps_(CreateParamMaps(&owner_, data_))
    {
        data_.PanelType = unsigned(type);
        data_.PanelVersion = version;
        data_.SetUpImagesForType();
        data_.ParData->allocateBuffer(kMemorySize);
    }

    // Loads the form afresh over the image, as opening a panel's data does.
    void load(const QByteArray& image)
    {
        std::memcpy(data_.ParData->Buffer(), image.constData(), size_t(qMin<qsizetype>(image.size(), kMemorySize)));
        if (data_.Temp->hasBuffer()) data_.Temp->allocateBuffer();
        state_ = WLe10State{};
        LoadFormForValidity(maps_, data_, state_);
        if (hasForm6(int(data_.PanelType))) {
            // The type 6/11 form as the program loads it (a type 11 panel is a CP-01 panel); the
            // values are written as answered past the SSL and port reminder.
            if (!data_.Temp->hasBuffer()) data_.Temp->allocateBuffer();
            state6_ = WLe6State{};
            state6_.CP01Panel = data_.PanelType == 11;
            LoadWLe6(maps_, data_, state6_, {.internalMode = true});
            AfterLoadWLe6(maps_, data_, state6_);
            state6_.sslReminderShown = true;
            walk_ = HostedFormFieldWalk(maps_, data_, state6_);
            return;
        }
        walk_ = HostedFormFieldWalk(maps_, data_, state_);
    }

    void writeLowestValidImage() { WriteLowestValidImage(maps_, data_, state_); }

    // What a load leaves behind: the images, the form's state and its fields. Loading the same
    // image again leaves the same, so putting a snapshot back stands for loading its image again
    // (and takes a fraction of the time, which counts when hundreds of panels are made at start).
    struct Snapshot {
        QByteArray image, temp;
        WLe10State state;
        WLe6State state6;
        QList<FormField> walk;
    };
    Snapshot snapshot() const { return {image(), bytesOf(*data_.Temp), state_, state6_, walk_}; }
    void restore(const Snapshot& loaded)
    {
        std::memcpy(data_.ParData->Buffer(), loaded.image.constData(), size_t(kMemorySize));
        if (!loaded.temp.isEmpty()) std::memcpy(data_.Temp->Buffer(), loaded.temp.constData(), size_t(loaded.temp.size()));
        state_ = loaded.state;
        state6_ = loaded.state6;
        walk_ = loaded.walk;
    }

    // Writes the value as the form's field takes it from outside; the reason when it is refused.
    QString write(const FieldValue& value)
    {
        TParameter* param = maps_.forType(data_.PanelType).Param(value.row);
        if (!param || param->DataInfo != data_.ParData) return QStringLiteral("no such field");
        if (!FieldShown(walk_, *param, value.item))
            return kNotShown;
        if (value.enrolled) {
            QString text = value.text;
            param->UpdValues(text, value.item, 'W');
            return {};
        }
        FieldEdit edit;
        edit.text = value.text;
        FieldEditResult result;
        if (hasForm6(int(data_.PanelType))) {
            const WLe6Context rules{maps_, data_, state6_};
            result = ApplyFieldEdit(&rules, *param, value.item, edit);
        } else {
            const WLe10Context rules{maps_, data_, state_};
            result = ApplyFieldEdit(hasForm10(int(data_.PanelType)) ? &rules : nullptr, *param, value.item, edit);
        }
        return result.written ? QString() : (result.message.isEmpty() ? QStringLiteral("refused") : result.message);
    }

    QByteArray image() const
    {
        return QByteArray(reinterpret_cast<const char*>(data_.ParData->Buffer()), kMemorySize);
    }

private:
    static QByteArray bytesOf(const TDataInfo& image)
    {
        return image.hasBuffer() ? QByteArray(reinterpret_cast<const char*>(image.Buffer()), image.bufferSize()) : QByteArray();
    }

    QObject owner_;
    TData1 data_;
    ParamMapSet maps_;
    WLe10State state_;
    WLe6State state6_;  // the type 6/11 form's, for those types
    QList<FormField> walk_;  // the fields the form shows, as loading decided
};

// The loaded form of each type and version, with the image of its lowest valid values: made
// once per run for each (loading the maps and laying out the form is what takes the time), then
// put back to that image for each panel.
struct DemoFamily {
    std::unique_ptr<DemoForm> form;
    DemoForm::Snapshot lowestValid;  // the form loaded over the image of the lowest valid values
};

template <typename Use>
auto withFamily(int type, const QString& version, Use use)
{
    static QMutex mutex;
    static std::map<QString, DemoFamily> families;
    const QMutexLocker lock(&mutex);
    DemoFamily& family = families[QStringLiteral("%1 %2").arg(type).arg(version)];
    if (!family.form) {
        family.form = std::make_unique<DemoForm>(type, version);
        family.form->load(QByteArray(kMemorySize, '\0'));
        family.form->writeLowestValidImage();
        family.form->load(family.form->image());
        family.lowestValid = family.form->snapshot();
    }
    return use(*family.form, family.lowestValid);
}

QStringList writeThrough(DemoForm& form, const QList<FieldValue>& values)
{
    QStringList refused;
    for (const FieldValue& value : values)
        if (const QString why = form.write(value); !why.isEmpty() && !(value.ifShown && why == kNotShown))
            refused << QStringLiteral("%1[%2]=%3: %4").arg(value.row).arg(value.item).arg(value.text, why);
    return refused;
}

struct DemoZone {
    const char* name;
    const char* type;  // a line of the zone type list
};

// Zone 1 and 2 are the doors people come in by; the others are drawn from the rest.
constexpr std::array<DemoZone, 2> kDoors{{{"FRONT DOOR", "Entry/Exit"}, {"BACK DOOR", "Entry/Exit"}}};
constexpr std::array<DemoZone, 14> kRooms{{{"HALL PIR", "Follower"},
                                           {"LIVING ROOM", "Normal"},
                                           {"KITCHEN", "Normal"},
                                           {"BEDROOM", "Normal"},
                                           {"KIDS ROOM", "Normal"},
                                           {"GARAGE DOOR", "Normal"},
                                           {"OFFICE", "Normal"},
                                           {"PATIO DOOR", "Normal"},
                                           {"STAIRS PIR", "Follower"},
                                           {"DINING ROOM", "Normal"},
                                           {"SMOKE HALL", "Fire"},
                                           {"PANIC BUTTON", "Panic Zone"},
                                           {"FLOOD BATHROOM", "Flood"},
                                           {"GAS KITCHEN", "Gas"}}};
constexpr std::array<const char*, 12> kFirstNames{"ANNA",  "DAVID", "SARAH", "MICHAEL", "RUTH",    "DANIEL",
                                                  "MAYA",  "YOSSI", "LEA",   "THOMAS",  "CLEANER", "NANNY"};
constexpr std::array<const char*, 6> kHomeDevices{"PORCH LIGHT", "GARDEN LIGHTS", "BOILER",
                                                  "GATE LIGHT",  "POOL PUMP",     "HALL LAMP"};

// Draws `count` different indexes below `size`.
QList<int> drawDifferent(Random& random, int count, int size)
{
    QList<int> order;
    for (int i = 0; i < size; ++i) order << i;
    for (int i = size - 1; i > 0; --i) order.swapItemsAt(i, random.below(i + 1));
    return order.mid(0, count);
}

QString pick(Random& random, const QList<int>& choices) { return QString::number(choices[random.below(int(choices.size()))]); }

// A telephone number as the panel dials it: the directory's +972 numbers in their local form.
QString localNumber(const QString& international)
{
    QString digits = international;
    digits.remove(QRegularExpression(QStringLiteral("[^0-9+]")));
    if (digits.startsWith(QLatin1String("+972"))) return u'0' + digits.mid(4);
    return digits.remove(u'+');
}

// The customer's installation: what an installer would have typed into the form.
QList<FieldValue> installationValues(const SimPanel& panel)
{
    Random random{seedOf(panel.cpid) ^ 0xC0FFEEu};
    const bool form10 = hasForm10(panel.type);
    QList<FieldValue> values;
    const auto set = [&values](const char* row, int item, const QString& text) {
        values.append({QString::fromLatin1(row), item, text});
    };
    const auto setIfShown = [&values](const char* row, int item, const QString& text) {
        values.append({QString::fromLatin1(row), item, text, true});
    };

    // Zones: the doors, then five to ten rooms; the zones left over stay unnamed and unused.
    const QList<int> rooms = drawDifferent(random, 5 + random.below(6), int(kRooms.size()));
    QList<DemoZone> zones(kDoors.begin(), kDoors.end());
    for (int room : rooms) zones << kRooms[size_t(room)];
    for (int zone = 1; zone <= zones.size(); ++zone) {
        set("ZoLCD", zone, QString::fromLatin1(zones[zone - 1].name));
        set("ZoType", zone, QString::fromLatin1(zones[zone - 1].type));
    }

    // Each named zone has its wireless detector enrolled: a door a magnetic contact, a smoke zone a
    // smoke detector, the others a motion detector. The low byte of the serial is the zone, so no
    // two detectors share a number.
    const WLe10Flags flags = WLe10Flags::For(panel.version, unsigned(panel.type));
    const bool gen5 = form10 && flags.Gen5;
    // A panel with every kind of device of the newer layout has a wireless zone expander in slot
    // 2: zones 9 to 16 are its wired inputs and have no wireless detector of their own.
    const bool expander2 = panel.allDevices && gen5 && flags.F(20);
    {
        const uint32_t serialBase = uint32_t(random.below(0x800)) << 8;
        for (int zone = 1; zone <= zones.size(); ++zone) {
            if (expander2 && zone >= 9 && zone <= 16) continue;
            const QString name = QString::fromLatin1(zones[zone - 1].name);
            const bool door = name.contains(QLatin1String("DOOR")), smoke = name.startsWith(QLatin1String("SMOKE"));
            const uint32_t serial = serialBase | uint32_t(zone);
            const uint32_t number = gen5 ? uint32_t(door ? 0x40 : smoke ? 0x42 : 0x30) << 24 | serial
                                         : uint32_t(door ? 0xC1 : smoke ? 0xD1 : 0x81) << 20 | serial;
            values.append({QStringLiteral("RNZone"), zone, QStringLiteral("%1").arg(number, 8, 16, QLatin1Char('0')).toUpper(),
                           false, true});
        }
    }

    // Users: the master (code 1234) and two to five more, each with a keyfob of their own name.
    const QList<int> names = drawDifferent(random, 2 + random.below(4), int(kFirstNames.size()));
    set("UserName", 1, QStringLiteral("MASTER"));
    set("UserCode", 1, QStringLiteral("1234"));
    QList<int> codes{1234};
    for (int i = 0; i < names.size(); ++i) {
        int code = 0;
        do code = 1000 + random.below(9000);
        while (codes.contains(code));
        codes << code;
        const QString name = QString::fromLatin1(kFirstNames[size_t(names[i])]);
        set("UserName", i + 2, name);
        set("UserCode", i + 2, QString::number(code));
        set("DeKFDesc", i + 1, QStringLiteral("KEYFOB ") + name);
    }
    set("DeKPad", 1, QStringLiteral("KEYPAD HALL"));
    // A panel with every kind of device: each user's keyfob, a one-way and a two-way keypad, a
    // smartkey, sirens, a repeater and (newer layout) a wireless zone expander enrolled. The
    // numbers carry the device type: in bits 20..27 in the older layout, in the top byte in the
    // newer one (type 10 from feature 17).
    if (panel.allDevices) {
        const uint32_t serialBase = uint32_t(0x100 + random.below(0x700)) << 8;
        const auto enrol = [&](const char* row, int item, uint32_t type, int unit) {
            const uint32_t number = (gen5 ? type << 24 : type << 20) | serialBase | uint32_t(unit);
            values.append({QString::fromLatin1(row), item, QStringLiteral("%1").arg(number, 8, 16, QLatin1Char('0')).toUpper(), true,
                           true});
        };
        // Device type codes: older layout (bits 20..27), newer layout (top byte).
        struct Kind {
            uint32_t older, newer;
        };
        constexpr Kind keyfob{0x21, 0x10}, keypad{0x41, 0x20}, keypad2Way{0x4A, 0x22}, smartkey{0x51, 0x15}, siren{0x61, 0x01},
            indoorSiren{0x61, 0x02}, repeater{0x64, 0xFE}, expander{0, 0x60};
        const auto code = [gen5](Kind kind) { return gen5 ? kind.newer : kind.older; };
        for (int i = 0; i < names.size(); ++i) enrol("RNKFob", i + 1, code(keyfob), 0x40 + i);
        enrol("RNKPad", 1, code(keypad), 0x60);
        setIfShown("DeKPad", 2, QStringLiteral("KEYPAD 2WAY"));
        enrol("RNKPad", 2, code(keypad2Way), 0x61);
        setIfShown("DeSmKey", 1, QStringLiteral("SMARTKEY DOOR"));
        enrol("RNSkey", 1, code(smartkey), 0x70);
        setIfShown(form10 ? "DeWLRep" : "DeRept", 1, QStringLiteral("REPEATER GARAGE"));
        enrol(form10 ? "RNWLRep" : "RNRept", 1, code(repeater), 0x80);
        if (gen5 && flags.F(23)) {
            // Up to four sirens with names of their own: the first and the last slot in use.
            setIfShown("DeWSir", 4, QStringLiteral("SIREN HALL"));
            enrol("RNWSir", 1, code(siren), 0x90);
            enrol("RNWSir", 4, code(indoorSiren), 0x91);
        } else {
            // One wireless siren slot.
            enrol(form10 ? "RNWLSyren" : "RNSiren", 1, code(siren), 0x90);
        }
        if (expander2) {
            setIfShown("DeWZExp", 2, QStringLiteral("EXPANDER GARAGE"));
            enrol("RNWZExp", 2, code(expander), 0xA0);
        }
    }
    const QList<int> devices = drawDifferent(random, 2 + random.below(3), int(kHomeDevices.size()));
    for (int i = 0; i < devices.size(); ++i) set("DeHADesc", i + 1, QString::fromLatin1(kHomeDevices[size_t(devices[i])]));
    set("SyBaner", 1, panel.lastName.toUpper());

    // Times within the usual choices of an installer.
    // (Within the CP-01 limits on the type 6/11 form: exit 45 and entry 30 at least, a siren
    // delay of 15 to 45.)
    for (int partition = 1; partition <= (form10 ? 3 : 1); ++partition) {
        set("GeExTime", partition, form10 ? pick(random, {30, 45, 60, 90}) : pick(random, {45, 60, 90}));
        set("GeEnTime", partition, form10 ? pick(random, {15, 20, 30, 45}) : pick(random, {30, 45}));
    }
    set("SyACLDelay", 1, pick(random, {5, 10, 15, 30}));
    set("SySDelay", 1, form10 ? pick(random, {0, 0, 10, 30}) : pick(random, {15, 30}));
    set("SyTimeFo", 1, random.below(2) ? QStringLiteral("D/M/Y, 24H") : QStringLiteral("D/M/Y, 12H"));

    // The monitoring station (a landline), the customer's mobile and a callback number, the dialling
    // timeouts (where the form has them) and test reports; the station knows the panel by the
    // directory's account number.
    const QString station = QStringLiteral("03%1").arg(5550000 + random.below(10000));
    set("CoTel", 1, station);
    set("CoTel", 2, localNumber(panel.cellPhone));
    set("CoCBTel", 1, QStringLiteral("09%1").arg(7000000 + random.below(1000000)));
    QString account = panel.accountNumber;
    account.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    setIfShown("CoCallTOut", 1, pick(random, {30, 45, 60}));
    setIfShown("CoAckTOut", 1, pick(random, {20, 30}));
    setIfShown("CoTWATOut", 1, pick(random, {60, 90, 120}));
    set("CoRepRou", 1, QStringLiteral("3"));
    set("CoTInter", 1, pick(random, {12, 24, 24, 48}));
    account = account.right(8).rightJustified(8, u'0');  // the form takes 8 digits
    set("CoAccount", 1, account);
    set("CoAccount", 2, account);

    // The local network and the service login (the panel's CP ID).
    const QString address = QStringLiteral("192.168.1.%1").arg(20 + random.below(200));
    if (form10) {
        setIfShown("SyP1_Desc", 1, QStringLiteral("HOUSE"));
        setIfShown("SyP2_Desc", 1, QStringLiteral("GARAGE"));
        setIfShown("DeWSir", 1, QStringLiteral("SIREN OUTSIDE"));
        setIfShown("SyPGMDesc", 1, QStringLiteral("GATE OPENER"));
        setIfShown("InLanIP", 1, address);
        setIfShown("InLanMask", 1, QStringLiteral("255.255.255.0"));
        setIfShown("InGateway", 1, QStringLiteral("192.168.1.1"));
        setIfShown("InApn", 1, QStringLiteral("internet"));
        setIfShown("InCPID", 1, panel.cpid);
    } else {
        set("IPAddr", 1, address);
        set("NETMask", 1, QStringLiteral("255.255.255.0"));
        set("Gateway", 1, QStringLiteral("192.168.1.1"));
        set("DNSServ", 1, QStringLiteral("192.168.1.1"));
        set("InUName", 1, panel.cpid);
        // The service address the panel reports to, the station's protocol and a repeater.
        set("SiteHead", 1, QStringLiteral("PANELS."));
        set("SiteTail", 1, QStringLiteral("ORVA.EXAMPLE"));
        set("ORVAPath", 1, QStringLiteral("/RP/"));
        set("ORVAFile", 1, QStringLiteral("PANEL"));
        set("InHTTPPort", 1, pick(random, {443, 8443}));
        setIfShown("CoProt", 1, QStringLiteral("Contact ID"));
        setIfShown("CoProt", 2, QStringLiteral("SIA"));
        setIfShown("DeRept", 1, QStringLiteral("REPEATER GARAGE"));
        setIfShown("DeX10", 1, QString(QChar(u'A' + random.below(16))));
        setIfShown("SyKPadTo1", 1, QStringLiteral("Enabled"));  // key and alarm tones on the keypads
        setIfShown("SyKPadTo2", 1, QStringLiteral("Enabled"));
    }
    return values;
}

}  // namespace

quint32 seedOf(const QString& text)
{
    quint32 h = 2166136261u;
    for (char c : text.toUtf8()) h = (h ^ quint8(c)) * 16777619u;
    return h ? h : 1;
}

DemoMemory demoPanelMemory(const SimPanel& panel)
{
    return withFamily(panel.type, panel.version, [&panel](DemoForm& form, const DemoForm::Snapshot& lowestValid) {
        form.restore(lowestValid);
        DemoMemory result;
        result.refused = writeThrough(form, installationValues(panel));
        result.memory = form.image();
        return result;
    });
}

QStringList writeFieldValues(SimPanel& panel, const QList<FieldValue>& values)
{
    return withFamily(panel.type, panel.version, [&](DemoForm& form, const DemoForm::Snapshot&) {
        form.load(panel.memory);
        const QStringList refused = writeThrough(form, values);
        panel.memory = form.image();
        return refused;
    });
}

bool parseFieldName(const QString& text, QString& row, int& item)
{
    static const QRegularExpression pattern(QStringLiteral("^([A-Za-z][A-Za-z0-9_]*)(?:\\[([0-9]{1,3})\\])?$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch()) return false;
    row = match.captured(1);
    item = match.captured(2).isEmpty() ? 1 : match.captured(2).toInt();
    return item >= 1;
}

}  // namespace sim
