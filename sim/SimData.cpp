#include "sim/SimData.h"

#include "sim/SimDemoMemory.h"

#include <QDir>
#include <QFile>
#include <QSet>

namespace sim {

namespace {

// Lines of a data file without comments and blank lines, with their line numbers.
QList<QPair<int, QString>> dataLines(const QByteArray& text)
{
    QList<QPair<int, QString>> lines;
    // Every line is counted, skipped ones too, so reported numbers match the file.
    int number = 0;
    for (const QByteArray& raw : text.split('\n')) {
        ++number;
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        lines.append({number, line});
    }
    return lines;
}

bool readFile(const QString& path, QByteArray& text, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    text = file.readAll();
    return true;
}

// Always returns false, so a parser can report and return in one statement.
bool fail(QString* error, const QString& where, int line, const QString& what)
{
    if (error) *error = QStringLiteral("%1:%2: %3").arg(where).arg(line).arg(what);
    return false;
}

bool parseAccounts(const QByteArray& text, SimData& data, QString* error)
{
    // Rows have four cells split on |, and the level must be one of these four names,
    // case-sensitive. Groups are comma-separated with empty entries dropped; a * entry is read by
    // assignedGroups as every group.
    static const QSet<QString> levels{QStringLiteral("RPSupervisor"), QStringLiteral("RPTechnician"),
                                      QStringLiteral("RPOperator"), QStringLiteral("RPInstaller")};
    for (const auto& [number, line] : dataLines(text)) {
        const QStringList cells = line.split(u'|');
        if (cells.size() != 4) return fail(error, QStringLiteral("accounts.txt"), number, QStringLiteral("4 cells expected"));
        SimAccount account{cells[0].trimmed(), cells[1].trimmed(), cells[2].trimmed(), {}};
        if (!levels.contains(account.level))
            return fail(error, QStringLiteral("accounts.txt"), number, QStringLiteral("unknown access level"));
        for (const QString& group : cells[3].split(u',', Qt::SkipEmptyParts)) account.groups.append(group.trimmed());
        data.accounts.append(account);
    }
    return true;
}

bool parseDirectory(const QByteArray& text, SimData& data, QString* error)
{
    const QString where = QStringLiteral("directory.txt");
    QSet<QString> ids;
    for (const auto& [number, line] : dataLines(text)) {
        const QStringList c = line.split(u'|');
        // Ten values, then a space-separated flag list in the last cell.
        if (c.size() != 11) return fail(error, where, number, QStringLiteral("11 cells expected"));
        SimPanel panel;
        panel.cpid = c[0].trimmed();
        panel.lastName = c[1].trimmed();
        panel.webLoginId = c[2].trimmed();
        panel.email = c[3].trimmed();
        panel.cellPhone = c[4].trimmed();
        panel.provider = c[5].trimmed();
        panel.accountNumber = c[6].trimmed();
        panel.group = c[7].trimmed();
        panel.type = c[8].trimmed().toInt();
        panel.version = c[9].trimmed();
        if (panel.cpid.isEmpty() || ids.contains(panel.cpid))
            return fail(error, where, number, QStringLiteral("missing or repeated CP ID"));
        if (panel.type != 10 && panel.type != 11 && panel.type != 15)
            return fail(error, where, number, QStringLiteral("type 10, 11 or 15 expected"));
        if (!panel.version.startsWith(u'S'))
            return fail(error, where, number, QStringLiteral("version text expected"));
        // Needs data.groups filled, which loadData does before calling this.
        if (!data.groups.contains(panel.group))
            return fail(error, where, number, QStringLiteral("group not in groups.txt"));
        bool armed = false;
        // Flags apply left to right, so with both online and offline the later one wins; an
        // unknown flag stops the load.
        for (const QString& flag : c[10].split(u' ', Qt::SkipEmptyParts)) {
            if (flag == u"online") panel.online = true;
            else if (flag == u"offline") panel.online = false;
            else if (flag == u"armed") armed = true;
            else if (flag == u"trouble") panel.trouble = true;
            else if (flag == u"nostatus") panel.hasStatus = false;
            else if (flag == u"ha") panel.haModule = true;
            else if (flag == u"offline-data") panel.offlineData = true;
            else if (flag == u"damaged") panel.damaged = true;
            else if (flag == u"devices") panel.allDevices = true;
            else if (flag == u"cfg=RP") panel.cfgSource = QStringLiteral("RP");
            else return fail(error, where, number, QStringLiteral("unknown flag ") + flag);
        }
        ids.insert(panel.cpid);
        buildPanelState(panel);
        // armed is held back until after buildPanelState, then sets bit 0 of the first general
        // status byte and keeps the others.
        if (armed) panel.generalStatus[0] = char(quint8(panel.generalStatus[0]) | 1);
        data.panels.append(panel);
    }
    return true;
}

// Spaces are removed, then an even count of ASCII hex digits is required: "0A 1b" gives two bytes,
// "ABC" fails on length, and an empty text succeeds with no bytes.
bool parseHex(const QString& text, QByteArray& bytes)
{
    QString compact = text;
    compact.remove(u' ');
    if (compact.size() % 2) return false;
    for (QChar c : compact)
        if (!isxdigit(c.toLatin1()) || c.unicode() > 127) return false;
    bytes = QByteArray::fromHex(compact.toLatin1());
    return true;
}

}  // namespace

// Exact, case-sensitive name; the first match wins and the pointer points into accounts.
const SimAccount* SimData::account(const QString& name) const
{
    for (const SimAccount& a : accounts)
        if (a.name == name) return &a;
    return nullptr;
}

SimPanel* SimData::panel(const QString& cpid)
{
    for (SimPanel& p : panels)
        if (p.cpid.compare(cpid, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

QStringList SimData::assignedGroups(const SimAccount& account) const
{
    // A * entry yields every group; otherwise the result keeps the order of groups.txt.
    if (account.groups.contains(QStringLiteral("*"))) return groups;
    QStringList result;
    for (const QString& group : groups)
        if (groupWithin(group, account.groups)) result.append(group);
    return result;
}

// A top matches itself in any case and every group under it through '/': top North matches north
// and North/East but not Northwest.
bool SimData::groupWithin(const QString& group, const QStringList& within)
{
    for (const QString& top : within)
        if (top == u"*" || group.compare(top, Qt::CaseInsensitive) == 0 ||
            group.startsWith(top + u'/', Qt::CaseInsensitive))
            return true;
    return false;
}

bool applyPanelFile(const QByteArray& text, SimPanel& panel, QString* error)
{
    const QString where = QStringLiteral("panels/%1.txt").arg(panel.cpid);
    // Lines apply in file order, so a later set or mem overwrites an earlier one, and events after
    // a clearlog start a fresh log.
    for (const auto& [number, line] : dataLines(text)) {
        const int space = line.indexOf(u' ');
        const QString keyword = line.left(space);
        const QString rest = space < 0 ? QString() : line.mid(space + 1).trimmed();
        if (keyword == u"set") {
            // set NAME[ITEM]=TEXT: a field of the panel's form, written where its version keeps it
            const int eq = rest.indexOf(u'=');
            FieldValue value;
            // eq <= 0 refuses both a missing = and an empty name.
            if (eq <= 0 || !parseFieldName(rest.left(eq), value.row, value.item))
                return fail(error, where, number, QStringLiteral("set NAME[ITEM]=TEXT expected"));
            value.text = rest.mid(eq + 1);
            if (const QStringList refused = writeFieldValues(panel, {value}); !refused.isEmpty())
                return fail(error, where, number, refused.join(u"; "));
            continue;
        }
        if (keyword == u"clearlog") {
            panel.log.clear();
            continue;
        }
        if (keyword == u"event") {
            // event CODE NUMBER SUB yyyy-MM-ddTHH:mm
            const QStringList parts = rest.split(u' ', Qt::SkipEmptyParts);
            const QDateTime time = parts.size() == 4 ? QDateTime::fromString(parts[3], Qt::ISODate) : QDateTime();
            if (!time.isValid()) return fail(error, where, number, QStringLiteral("event CODE NUMBER SUB TIME expected"));
            panel.log.append({parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), time});
            continue;
        }
        // mem ADDRESS=HEX, or text ADDRESS/WIDTH=TEXT (padded with blanks to the width)
        const int eq = rest.indexOf(u'=');
        const QStringList place = rest.left(eq).split(u'/');
        // text needs ADDRESS/WIDTH and mem only ADDRESS; any other keyword is refused below.
        bool ok = eq > 0 && place.size() == (keyword == u"text" ? 2 : 1);
        // Base 0 takes a 0x prefix as hexadecimal: mem 0x10=AB CD writes two bytes at 16.
        const int address = ok ? place[0].trimmed().toInt(&ok, 0) : 0;
        const int width = ok && place.size() == 2 ? place[1].trimmed().toInt(&ok) : 0;
        if ((keyword != u"mem" && keyword != u"text") || !ok)
            return fail(error, where, number,
                        QStringLiteral("set NAME[ITEM]=TEXT, mem ADDRESS=HEX, text ADDRESS/WIDTH=TEXT, event or clearlog expected"));
        // text is cut to width and padded with blanks: text 32/8=Hi writes Hi and six blanks,
        // eight bytes at 32. For mem the width is 0, and parseHex fills bytes instead.
        QByteArray bytes = rest.mid(eq + 1).toLatin1().left(width);
        if (keyword == u"text") bytes.append(QByteArray(width - bytes.size(), ' '));
        if (keyword == u"mem" && !parseHex(rest.mid(eq + 1), bytes))
            return fail(error, where, number, QStringLiteral("hexadecimal bytes expected"));
        if (address < 0 || address + bytes.size() > kMemorySize)
            return fail(error, where, number, QStringLiteral("outside the memory"));
        panel.memory.replace(address, bytes.size(), bytes);
    }
    // The offline copies are taken after all lines, so they hold memory and log as the file left
    // them.
    if (panel.offlineData) {
        panel.offlineParams = panel.memory;
        panel.offlineLog = panel.logBytes();
    }
    return true;
}

bool loadData(const QString& folder, SimData& data, QString* error)
{
    // After a failure, data keeps whatever was loaded up to that point.
    data = SimData{};
    const QDir dir(folder);
    QByteArray text;
    if (!readFile(dir.filePath(QStringLiteral("groups.txt")), text, error)) return false;
    for (const auto& [number, line] : dataLines(text)) data.groups.append(line);
    if (!readFile(dir.filePath(QStringLiteral("accounts.txt")), text, error) || !parseAccounts(text, data, error))
        return false;
    if (!readFile(dir.filePath(QStringLiteral("directory.txt")), text, error) || !parseDirectory(text, data, error))
        return false;
    const QDir panels(dir.filePath(QStringLiteral("panels")));
    for (const QString& name : panels.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
        // The file name without .txt is the CP ID, matched without regard to case.
        SimPanel* panel = data.panel(name.chopped(4));
        if (!panel) {
            if (error) *error = QStringLiteral("panels/%1: no such panel in directory.txt").arg(name);
            return false;
        }
        if (!readFile(panels.filePath(name), text, error) || !applyPanelFile(text, *panel, error)) return false;
    }
    return true;
}

}  // namespace sim
