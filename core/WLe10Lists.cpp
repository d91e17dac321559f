/*
 * Builds the fixed "name=value" lines of the type 10/15 panel form and splits such lines back into
 * their two parts. Each list is a function-local static, built on first use and returned by
 * reference on every later call. RegDType2W and DevSignMsgs compute their lines in an initializing
 * lambda instead of spelling them out. The rules read most lists by position, so a line's index
 * matters as much as its text.
 */
#include "core/WLe10Lists.h"

namespace WLe10Lists {

const QStringList& Msges()
{
    static const QStringList lines{
        "Only 6 digit RP Access Code is acceptable.=0",
        "Only 4 digit Access Codes are acceptable.=1",
        "Only 8 digit Account Numbers are acceptable.=2",
        "Passcode '?' already exists. Enter a different passcode.=3",
        "Not Registered=4",
        "Only 8 digit Reg. Numbers are acceptable.=5",
        "Remove reg. number.=6",
        "Write reg. number.=7",
        "Are you sure?=8",
        "'**' is not allowed in the telephone number.=9",
        "Protocol does not allow 'A' in the account number. The number will be cleared ?=10",
        "'?' is not a valid value. The allowed range is ?.=11",
        "You have not active foregoing primary account. Setting current account to backup is not acceptable.=12",
        "Telecontrol=15",
        "Environmental=11",
        "Temperature=11",
        "WL Tolvex Siren=16",
        "SMS Control=17",
        "Perimeter Arm=2",
        "Part Arm=3",
        "Partition 2 Arm=2",
        "Partition 1 Arm=3",
        "1-way Siren=0",
        "Keyswitch type=99",
        "Loop Type=99",
        "Proxy IP Address=0",
        "DNS IP=1",
        "Wireless Siren=14",
        "Press 'R' to remove or 'W' to write selected registered number.=99",
        "Press 'R' to remove selected registered number.=99",
        "More than 8 RIR Camera Detectors are not allowed.=99",
        "Siren Module=16",
        "ZIRAZE=2",
        "Use Ctrl+Mouse Click on Account Number to Enable All Groups=99",
        "BS8243 2010=2",
        "NON GRADED=3",
    };
    return lines;
}

// Read by position through descName and descLines. For example, positions 4, 5, 0, 6 and 35 give
// GSM=0, PSTN=1, GPRS=2, LAN=3 and WiFi=4, which is the interface list in value order. Positions
// 15 and 16 (NC=0, NO=1) are the keyswitch loop types.
const QStringList& Desc()
{
    static const QStringList lines{
        "GPRS=2", "IP Protocol=5", "Voice Report=6", "30 seconds=2", "GSM=0", "PSTN=1", "LAN=3",
        "SMS SIA=0", "SIA=1", "SMS Follow Me=2", "Contact ID=3", "TWA Follow Me=4", "External=5",
        "SMS Contact ID=7", "Keyswitch=13", "NC=0", "NO=1", "Latching=0", "Momentary=1", "868 MHz(g)=2",
        "Crash and Smash=14", "1 Per Hour=2", "1 Per Day=3", "1 Per Week=4", "2 Per Arm Period=2",
        "3 Per Arm Period=3", "Magnetic =0", "Universal=1", "Magnetic+Universal=2", "Roller Shutter=3",
        "Magnetic+Roller Shutter=4", "Smoke=0", "Heat=1", "Smoke and Heat=2", "868 MHz RUSSIA=3", "WiFi=4",
        "Controlled=0", "Uncontrolled=1", "Medical=0", "Panic=1", "Power=0", "AC power=1",
    };
    return lines;
}

// A character range: quoted single characters plus the bracketed spans of digits and capitals.
const QString& DescRange()
{
    static const QString range =
        QStringLiteral("' ','!','\"','#','$','&',''','(',')','*','+',',','-','.','/','@',[0-9],[A-Z]");
    return range;
}

// The value of each role is its position, 0 to 8.
const QStringList& UsersFText()
{
    static const QStringList lines{"Master=0",      "Controlled=1",  "Non-controlled=2",
                                   "Limited=3",     "Duress=4",      "Telecontrol=5",
                                   "Central station two-way audio=6", "Guard=7", "Installer=8"};
    return lines;
}

const QStringList& MicSpeakHybr()
{
    static const QStringList lines{"None Audio=3"};
    return lines;
}

// Each entry maps a name to an inclusive range of type codes. The lambda turns the table into text
// lines, so {"Keyfob", 0x10, 0x11} becomes "Keyfob=0x10-0x11". A single code gives the same bound
// twice, as in "Repeater=0xFE-0xFE".
const QStringList& RegDType2W()
{
    static const QStringList lines = [] {
        struct Type { const char* name; int low, high; };
        static const Type types[] = {
            {"External Siren", 0x01, 0x01}, {"Internal Siren", 0x02, 0x02}, {"Keyfob", 0x10, 0x11},
            {"Medical", 0x12, 0x12}, {"Panic", 0x13, 0x13}, {"Smart Key", 0x15, 0x15},
            {"LCD Text Keypad", 0x20, 0x21}, {"Icon Keypad", 0x22, 0x22}, {"PIR Detector", 0x30, 0x31},
            {"PIR Camera Detector", 0x32, 0x32}, {"Wide Angle Detector", 0x33, 0x33},
            {"Glass Break Detector", 0x35, 0x35}, {"Vibration Sensor", 0x36, 0x36},
            {"Curtain Sensor", 0x37, 0x37}, {"Minuet Sensor", 0x38, 0x38}, {"Farlook Sensor", 0x39, 0x39},
            {"Farlook Sensor w/o Camera", 0x3A, 0x3A}, {"Magnetic Switch", 0x40, 0x41},
            {"Smoke Detector", 0x42, 0x42}, {"Flood Detector", 0x43, 0x43}, {"CO Detector", 0x44, 0x44},
            {"Universal Transmitter", 0x45, 0x45}, {"Roller Shutter", 0x46, 0x46},
            {"Temperature Sensor", 0x47, 0x47}, {"Humidity Sensor", 0x48, 0x48},
            {"Gas Detector", 0x49, 0x49}, {"Dual Sensor", 0x4A, 0x4A}, {"Smoke + Heat", 0x4B, 0x4B},
            {"Dual Sensor", 0x4C, 0x4C}, {"Wired Zones WL ZE", 0x60, 0x60},
            {"Additional for multi zone sensor", 0xFC, 0xFC}, {"IP Camera trigger", 0xFD, 0xFD},
            {"Repeater", 0xFE, 0xFE}, {"2-way RF CP", 0xFF, 0xFF},
        };
        // Two upper-case hex digits after "0x": 10 becomes "0x0A".
        auto hex = [](int v) { return QStringLiteral("0x") + QString::number(v, 16).toUpper().rightJustified(2, u'0'); };
        QStringList out;
        for (const Type& t : types) out << QLatin1String(t.name) + u'=' + hex(t.low) + u'-' + hex(t.high);
        return out;
    }();
    return lines;
}

// The loop below appends "=k" to every line, so each value equals the line's position. Example:
// "Name=0", "WRKPD1=15" and "Defaults File=35" give 36 lines in all.
const QStringList& DevSignMsgs()
{
    static const QStringList lines = [] {
        QStringList out{"Name", "Abbreviation", "Version", "Language", "Defaults", "SWHW", "Features", "HVHF",
                        "N/A", "Prod. SN:", "CP", "Voice", "PSTN", "GSM", "HA"};
        for (int k = 1; k <= 8; ++k) out << QStringLiteral("WRKPD%1").arg(k);
        out << "RIVUZIDA";
        for (int k = 1; k <= 4; ++k) out << QStringLiteral("Zone Exp. %1").arg(k);
        out << "Voice Module" << "External RF" << "CM" << "GPRS" << "HVHV" << "CP HVHW Hex:" << "Language File"
            << "Defaults File";
        // Numbering runs after all lines are in place, so inserting a text shifts the value of
        // every later line.
        for (int k = 0; k < out.size(); ++k) out[k] += QStringLiteral("=%1").arg(k);
        return out;
    }();
    return lines;
}

const QString& DevSignDefaultRange()
{
    static const QString line = QStringLiteral("Default 1=0");
    return line;
}

// Splits at the last '=', so a name may contain '=' itself: "a=b=3" gives "a=b".
QString LineName(const QString& line)
{
    const qsizetype eq = line.lastIndexOf(u'=');
    return eq < 0 ? line : line.left(eq);
}

// "Telecontrol=15" gives 15. "Remove=x" and a line without '=' both give -1, so -1 cannot serve as
// a real value.
int LineValue(const QString& line)
{
    const qsizetype eq = line.lastIndexOf(u'=');
    if (eq < 0) return -1;
    bool ok = false;
    const int value = line.mid(eq + 1).toInt(&ok);
    return ok ? value : -1;
}

} // namespace WLe10Lists
