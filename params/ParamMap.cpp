/*
 * Reads and writes the one-row-per-line table notation of parameter maps, and merges an overlay
 * map into a base map. LoadRows splits each line into its 14 cells with cellsOf and parses the
 * name cell before creating the row, so a duplicate is refused. parseRow then fills the row.
 * References to other rows by name are kept in PendingLinks and resolved only after every line is
 * read. Rows and images are QObject children of their map. FormatRow writes the cells back in the
 * same order, writing zeros and the default item layout as empty cells. ApplyMapOverlay first
 * creates the missing rows, then copies the overlay's values, mapping its row references onto the
 * base's rows of the same names.
 */
#include "params/ParamMap.h"

#include "params/Convert.h"

#include <algorithm>

namespace {

// Joins and splits the lines of the Values and Range cells. splitLines and FormatRow must use this
// same text.
const QString kSeparator = QStringLiteral("; ");
const QChar kTimes(0x00D7);  // the "x" of "33x2"

// Only the backquote is escaped, as \` and the inverse of escape below. The replace is skipped for
// texts without a backslash.
QString unescape(QStringView text)
{
    QString plain = text.toString();
    return text.contains(u'\\') ? plain.replace(QStringLiteral("\\`"), QStringLiteral("`")) : plain;
}
QString escape(QString text) { return text.replace(u'`', QStringLiteral("\\`")); }
QString quoted(const QString& name) { return u'`' + name + u'`'; }

// An empty cell means no lines at all, rather than the one empty line that split would return.
QStringList splitLines(const QString& cell) { return cell.isEmpty() ? QStringList() : cell.split(kSeparator); }

// The cells of a row: "| a | b |" gives "a", "b". Only the one padding blank on each side of a
// cell is removed, so blanks that belong to a text are kept.
QList<QStringView> cellsOf(QStringView line)
{
    QList<QStringView> cells;
    // Text before the first bar and after the last is ignored. A line without bars gives no cells,
    // so it fails the cell count in LoadRows.
    qsizetype start = line.indexOf(u'|');
    if (start < 0) return cells;
    for (qsizetype end = line.indexOf(u'|', start + 1); end >= 0; end = line.indexOf(u'|', start + 1)) {
        QStringView cell = line.mid(start + 1, end - start - 1);
        if (cell.startsWith(u' ')) cell = cell.mid(1);
        if (cell.endsWith(u' ')) cell.chop(1);
        cells.append(cell);
        start = end;
    }
    return cells;
}

// An empty cell reads as 0, the inverse of numberText, which writes 0 as an empty cell. The column
// text only labels the error.
int numberCell(QStringView cell, const char* column)
{
    if (cell.isEmpty()) return 0;
    int value = 0;
    if (!TryStrToInt(cell, value)) throw EMapError(std::string(column) + " is not a number: " + cell.toString().toStdString());
    return value;
}

QString numberText(int value) { return value == 0 ? QString() : QString::number(value); }

// Holds the names read from a row's Next and Values cells until every row exists. line is the
// row's line number, used in the error text.
struct PendingLinks {
    TParameter* row;
    QString next;
    QString shared;
    int line;
};

// The cell order of a row. ColumnCount (14) is the cell count that LoadRows requires.
enum Column { cName, cParamName, cAddress, cMask, cKind, cLen, cMin, cMax, cMinLen, cItems, cIncr, cNext, cValues,
              cRange, ColumnCount };

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// "`Name`" optionally followed by " (Tag N)" and " (LookUpVar)".
void parseName(QStringView cell, QString& name, TParameter* row)
{
    const auto malformed = [&] { return EMapError("malformed name: " + cell.toString().toStdString()); };
    // close must be at least 2, so at least one character lies between the backquotes. Example:
    // "`ZoType` (Tag 3) (LookUpVar)" gives the name ZoType, tag 3 and LookUpVar set; the notes may
    // come in either order.
    const qsizetype close = cell.indexOf(u'`', 1);
    if (!cell.startsWith(u'`') || close < 2) throw malformed();
    const QStringView id = cell.mid(1, close - 1);
    if (!std::all_of(id.begin(), id.end(), isNameChar)) throw malformed();
    name = id.toString();
    int tag = 0;
    bool lookUpVar = false;
    QStringView rest = cell.mid(close + 1);
    while (!rest.isEmpty()) {
        const qsizetype end = rest.indexOf(u')');
        if (!rest.startsWith(u" (") || end < 0) throw malformed();
        const QStringView note = rest.mid(2, end - 2);
        if (note == u"LookUpVar")
            lookUpVar = true;
        else if (!note.startsWith(u"Tag ") || !TryStrToInt(note.mid(4), tag))
            throw malformed();
        rest = rest.mid(end + 1);
    }
    // With a null row the cell is only checked and the name returned. LoadRows calls it this way
    // to test for a duplicate before creating the row, and parseRow uses it for the names of other
    // rows.
    if (!row) return;
    row->Tag = tag;
    row->LookUpVar = lookUpVar;
}

void parseKind(QStringView cell, TParameter& row)
{
    // Example: "S4" gives dtString with 4-bit characters, and "I" gives dtInteger with 8-bit ones.
    // Any second character other than 4 is rejected.
    static const QHash<QChar, TDataType> kinds{{u'S', dtString}, {u'I', dtInteger}, {u'H', dtMBInt}, {u'C', dtCheckBox}};
    if (cell.isEmpty() || cell.size() > 2 || !kinds.contains(cell[0]) || (cell.size() == 2 && cell[1] != u'4'))
        throw EMapError("malformed kind: " + cell.toString().toStdString());
    row.DataType = kinds.value(cell[0]);
    row.CharLength = cell.size() == 2 ? cl4Bits : cl8Bits;
}

void parseItems(QStringView cell, TParameter& row)
{
    row.ItemCount = 1;
    row.ItemOffset = 0;
    if (cell.isEmpty()) return;
    // Example: "33×2" gives ItemCount 33 and ItemOffset 2. An empty cell means one item at offset
    // 0.
    const qsizetype times = cell.indexOf(kTimes);
    if (times < 0) throw EMapError("malformed items: " + cell.toString().toStdString());
    row.ItemCount = numberCell(cell.left(times), "item count");
    row.ItemOffset = numberCell(cell.mid(times + 1), "item offset");
}

void parseAddress(QStringView cell, TParameter& row, const TParamMap& map, const TParamMap::ImageLookup& images)
{
    // The number follows the last blank, and the text before it names the image. Example: "Temp
    // 12" gives address 12 in Temp, "12" gives DefaultImage and "no image 12" gives no image. The
    // map's own images are searched before the lookup.
    const qsizetype space = cell.lastIndexOf(u' ');
    row.Address = numberCell(cell.mid(space + 1), "address");
    if (space < 0) {
        row.DataInfo = map.DefaultImage;
        return;
    }
    const QString image = cell.left(space).toString();
    if (image == QLatin1String("no image")) {
        row.DataInfo = nullptr;
        return;
    }
    row.DataInfo = map.Image(image);
    if (!row.DataInfo && images) row.DataInfo = images(image);
    if (!row.DataInfo) throw EMapError("unknown image: " + image.toStdString());
}

void parseRow(const QList<QStringView>& cells, TParameter& row, PendingLinks& links, const TParamMap& map,
              const TParamMap::ImageLookup& images)
{
    row.ParamName = unescape(cells[cParamName]);
    parseAddress(cells[cAddress], row, map, images);
    row.SetBoolinMask(cells[cMask].toLatin1());
    parseKind(cells[cKind], row);
    row.MaxLength = numberCell(cells[cLen], "length");
    row.MinValue = numberCell(cells[cMin], "minimum");
    row.MaxValue = numberCell(cells[cMax], "maximum");
    row.MinLength = numberCell(cells[cMinLen], "minimum length");
    parseItems(cells[cItems], row);
    row.Increment = numberCell(cells[cIncr], "increment");
    // Names of other rows are only recorded here. LoadRows resolves them after every row exists,
    // so a row may refer to a row further down the file.
    if (!cells[cNext].isEmpty()) parseName(cells[cNext], links.next, nullptr);
    const QStringView values = cells[cValues];
    // A Values cell of the form "as `Row`" shares that row's list instead of giving one of its
    // own.
    if (values.startsWith(QLatin1String("as ")))
        parseName(values.mid(3), links.shared, nullptr);
    else
        row.SetLookUpList(splitLines(unescape(values)));
    row.SetRange(splitLines(unescape(cells[cRange])));
}

} // namespace

TParamMap::TParamMap(QObject* owner, const QString& name) : QObject(owner)
{
    setObjectName(name);
}

TParameter& TParamMap::Row(const QString& name) const
{
    TParameter* row = Param(name);
    if (!row) throw EMapError(objectName().toStdString() + " has no row " + name.toStdString());
    return *row;
}

TParameter* TParamMap::AddRow(const QString& name)
{
    // The map owns the row as a QObject child. There is no duplicate check here; LoadRows and
    // ApplyMapOverlay test Param first.
    auto* row = new TParameter(this, name);
    m_rows.append(row);
    m_byName.insert(name, row);
    return row;
}

TDataInfo* TParamMap::AddImage(const QString& name, const char* address, int length, int recordLength, bool record)
{
    auto* image = new TDataInfo(this, name);
    image->Address = address;
    image->Length = length;
    image->RecordLength = recordLength;
    image->Record = record;
    return image;
}

TDataInfo* TParamMap::Image(const QString& name) const
{
    // Images are found among the map's direct QObject children by object name, which AddImage
    // sets.
    return findChild<TDataInfo*>(name, Qt::FindDirectChildrenOnly);
}

void TParamMap::LoadRows(const QString& text, const ImageLookup& images)
{
    std::vector<PendingLinks> pending;
    const QStringList lines = text.split(u'\n');
    auto fail = [&](int line, const std::string& what) {
        return EMapError(objectName().toStdString() + " line " + std::to_string(line) + ": " + what);
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        // Blank lines and comment lines are skipped but still counted, so the line numbers in
        // errors match the file.
        if (line.trimmed().isEmpty() || line.startsWith(u'#')) continue;
        const int lineNumber = int(i + 1);
        const QList<QStringView> cells = cellsOf(line);
        if (cells.size() != ColumnCount) throw fail(lineNumber, "expected 14 cells");
        try {
            QString name;
            parseName(cells[cName], name, nullptr);
            if (Param(name)) throw EMapError("duplicate row " + name.toStdString());
            TParameter* row = AddRow(name);
            // The name cell is parsed a second time, now with the row, to store Tag and LookUpVar.
            parseName(cells[cName], name, row);
            PendingLinks links{row, {}, {}, lineNumber};
            parseRow(cells, *row, links, *this, images);
            if (!links.next.isEmpty() || !links.shared.isEmpty()) pending.push_back(links);
        } catch (const EMapError& error) {
            throw fail(lineNumber, error.what());
        }
    }
    // Second pass: every row of the file exists now, so each recorded name can be looked up.
    for (const PendingLinks& links : pending) {
        auto resolve = [&](const QString& name) {
            TParameter* target = Param(name);
            if (!target) throw fail(links.line, "reference to a missing row " + name.toStdString());
            return target;
        };
        if (!links.next.isEmpty()) links.row->NextColParam = resolve(links.next);
        if (!links.shared.isEmpty()) links.row->LookUpGet = resolve(links.shared);
    }
}

QString TParamMap::FormatRow(const TParameter& row) const
{
    QString name = quoted(row.objectName());
    if (row.Tag != 0) name += QStringLiteral(" (Tag %1)").arg(row.Tag);
    if (row.LookUpVar) name += QStringLiteral(" (LookUpVar)");

    QString address = QString::number(row.Address);
    // The image name is left out for DefaultImage, matching parseAddress, which gives DefaultImage
    // to a bare number.
    if (!row.DataInfo)
        address.prepend(QStringLiteral("no image "));
    else if (row.DataInfo != DefaultImage)
        address.prepend(row.DataInfo->objectName() + u' ');

    QString kind = QString(QLatin1Char("SIHC"[row.DataType & 3]));
    if (row.CharLength == cl4Bits) kind += u'4';

    // One item at offset 0 is written as an empty cell, which parseItems reads back as that same
    // default.
    const QString items = row.ItemCount == 1 && row.ItemOffset == 0
                              ? QString()
                              : QString::number(row.ItemCount) + kTimes + QString::number(row.ItemOffset);
    // A row's value list is written out if it has one. Only without one is a shared list written,
    // as "as `Row`".
    const QString values = !row.LookUpList().isEmpty() ? escape(row.LookUpList().join(kSeparator))
                           : row.LookUpGet             ? QStringLiteral("as ") + quoted(row.LookUpGet->objectName())
                                                       : QString();
    const QStringList cells{name,
                            escape(row.ParamName),
                            address,
                            QString::fromLatin1(row.BoolinMask()),
                            kind,
                            numberText(row.MaxLength),
                            numberText(row.MinValue),
                            numberText(row.MaxValue),
                            numberText(row.MinLength),
                            items,
                            numberText(row.Increment),
                            row.NextColParam ? quoted(row.NextColParam->objectName()) : QString(),
                            values,
                            escape(row.Range.join(kSeparator))};
    // Each cell gets one blank on either side, the padding that cellsOf strips on reading.
    return QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |");
}

QStringList TParamMap::Dump() const
{
    QStringList lines;
    for (const TParameter* row : m_rows) lines << FormatRow(*row);
    return lines;
}

void ApplyMapOverlay(TParamMap& base, const TParamMap& overlay)
{
    const QList<TParameter*>& rows = overlay.Rows();
    // First pass: rows the base lacks are created, so that the second pass finds every row and
    // every row an overlay row refers to. The second pass gives them the overlay's values.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        if (!base.Param((*it)->objectName())) base.AddRow((*it)->objectName());
    // Second pass: every overlay row patches (Tag 0) or replaces (Tag set) its base row.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        const TParameter& from = **it;
        TParameter& to = base.Row(from.objectName());
        // Any nonzero Tag marks a full replacement. The lists and references below are then copied
        // even when empty or null, which clears the base's.
        const bool replace = from.Tag != 0;
        // The layout numbers, mask, kind and Tag are copied in both cases.
        to.Address = from.Address;
        to.SetBoolinMask(from.BoolinMask());
        to.CharLength = from.CharLength;
        to.DataType = from.DataType;
        to.Increment = from.Increment;
        to.ItemCount = from.ItemCount;
        to.ItemOffset = from.ItemOffset;
        to.LookUpVar = from.LookUpVar;
        to.MaxLength = from.MaxLength;
        to.MaxValue = from.MaxValue;
        to.MinLength = from.MinLength;
        to.MinValue = from.MinValue;
        to.Tag = from.Tag;

        if (!from.CharConvert().isEmpty() || replace) to.SetCharConvert(from.CharConvert());
        if (!from.LookUpList().isEmpty() || replace) to.SetLookUpList(from.LookUpList());
        if (!from.Range.isEmpty() || replace) to.Range = from.Range;
        if (from.DataInfo || replace) to.DataInfo = from.DataInfo;
        if (from.LookUpGet || replace)
            to.LookUpGet = from.LookUpGet ? &base.Row(from.LookUpGet->objectName()) : nullptr;
        if (from.NextColParam || replace)
            to.NextColParam = from.NextColParam ? &base.Row(from.NextColParam->objectName()) : nullptr;
        // The display name is taken only from a row with a positive Tag and a nonempty name.
        if (!from.ParamName.isEmpty() && from.Tag > 0) to.ParamName = from.ParamName;
    }
}
