/*
 * Implements the field rules of the type 6/11 form by dispatching on the map row name, and most
 * entry points return at once while state.Loading is set. The registered-number rows share one
 * path: gridOfRow maps a row to its grid, and the grid's editability is read from
 * state.readOnlyCol. The service address rows go through UpdateServiceAddress, which normalises
 * ORVAFile and stores the link text in state.labelText under "CurURL". ServiceAddressTarget reads
 * that text back. BeforeUpdate sets the SSL reminder flag, and LeaveSslOrPortBox clears it.
 */
#include "core/WLe6Rules.h"

#include "core/DataModule.h"
#include "core/MessageTexts.h"
#include "core/RegisteredDevices.h"
#include "core/WLe10Lists.h"
#include "core/WLe6Derived.h"
#include "core/WLe6Layout.h"
#include "core/WLe6Lists.h"
#include "core/WLeSharedRules.h"
#include "params/CodePage.h"
#include "params/ParamMaps.h"

#include <QRegularExpression>
#include <optional>

namespace {

// Compares the row with each listed name in turn; an empty list gives false.
bool isOneOf(const QString& row, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (row == QLatin1String(name)) return true;
    return false;
}

// A verdict that cancels the edit and carries the message for it.
WLe10Verdict refuse(const QString& message)
{
    WLe10Verdict verdict;
    verdict.cancelled = true;
    verdict.message = message;
    return verdict;
}

int rawValue(TParameter& p, int item) { return p.GetIntValue(item); }

// Reads the item's text through UpdValues in mode 'R'; item defaults to 1.
QString readText(TParameter& p, int item = 1)
{
    QString text;
    p.UpdValues(text, item, 'R');
    return text;
}

// The name part of a line of the form's message list; a line past the tenth gives an empty entry.
QString msges(int line) { return WLe10Lists::LineName(WLe6Lists::Msges().value(line)); }

// BeforeUpdate keeps at least one of these four rows nonzero.
const char* const kKeypadTones[] = {"SyKPadTo1", "SyKPadTo2", "SyKPadTo3", "SyKPadTo4"};
// BeforeUpdate checks these rows with PaddedIpAddress and stores the padded form.
const char* const kIpRows[] = {"DHCPSer", "NETMask", "Gateway", "DNSServ", "IPAddr"};

bool isIpRow(const QString& row)
{
    for (const char* name : kIpRows)
        if (row == QLatin1String(name)) return true;
    return false;
}

// The registered-number grid a row fills, empty for other rows.
QString gridOfRow(const QString& row)
{
    if (row == u"RNZone") return QStringLiteral("ZoneNum");
    if (row == u"RNKFob") return QStringLiteral("KFobRN");
    if (row == u"RNSkey") return QStringLiteral("SKeyRN");
    if (row == u"RNKPad") return QStringLiteral("KPadRN");
    if (row == u"RNRept") return QStringLiteral("ReptRN");
    // The siren grid has the same name as its row.
    if (row == u"RNSiren") return QStringLiteral("RNSiren");
    return {};
}

// A grid is editable only when the first read-only entry recorded for it is "0". A grid with no
// record gets the default {"1"} and so counts as read-only, and so does the empty name of a
// non-grid row.
bool gridEditable(const WLe6State& state, const QString& grid)
{
    return state.readOnlyCol.value(grid, {QStringLiteral("1")}).value(0) == QLatin1String("0");
}

// Refuses while the main window is busy or the grid is read-only. An empty text passes, which
// clears the slot; any other text must be exactly eight hexadecimal digits.
WLe10Verdict registeredNumber(const WLe6Context& ctx, const QString& row, QString& text)
{
    const QString grid = gridOfRow(row);
    if (ctx.mainBusy || !gridEditable(ctx.state, grid))
        return refuse(QStringLiteral("Registered numbers of this panel are changed only at the panel."));
    bool ok = false;
    const uint32_t number = text.toUInt(&ok, 16);
    if (!text.isEmpty() && (text.size() != 8 || !ok)) return refuse(msges(5));
    // The device kind is in bits 20..27 of the number.
    const int code = int((number >> 20) & 0xFF);
    bool valid = true;
    // Only the keyfob and smart-key grids restrict the kind; the other grids accept any code.
    if (grid == u"KFobRN") valid = code >= 17 && code <= 63;
    else if (grid == u"SKeyRN") valid = code >= 81 && code <= 95;
    // A zero number passes whatever its code. The refusal text has the typed number put in its
    // mark.
    if (number != 0 && !valid) return refuse(ReplaceMark(MessageText(96), text));
    return {};
}

bool isDisplayTextRow(const QString& row)
{
    // ConvertTyped upper-cases the text of these rows.
    return isOneOf(row, {"DeKFDesc", "UserName", "DeSmKey", "DeKPad", "DeHADesc", "ZoLCD", "SyBaner"});
}

} // namespace

TParameter& WLe6Context::row(const QString& name) const { return maps.wless->Row(name); }

bool IsServiceAddressRow(const QString& row)
{
    // AfterUpdate sends these rows to UpdateServiceAddress instead of the value enabling. InSSLEna
    // and InHTTPPort also get the reminder in BeforeUpdate.
    return isOneOf(row, {"InHTTPPort", "DNSServ", "SiteHead", "SiteTail", "ORVAPath", "ORVAFile", "InSSLEna"});
}

namespace {

// The siren's single box is only as wide as a number: it shows an empty one empty.
bool isRegisteredNumberRow(const QString& row) { return !gridOfRow(row).isEmpty() && row != u"RNSiren"; }

} // namespace

bool HasWLe6DisplayRule(const QString& row)
{
    // The rows for which DisplayText may return something other than the stored text. RNSiren is
    // left out because DisplayText returns its stored text unchanged.
    return isRegisteredNumberRow(row) || IsFactoryDisplayRow(row) || row == u"RegDType" || row == u"DeHASch" ||
           row == u"UserCode" || row == u"CoAccount" || row.startsWith(QLatin1String("CoEvGO"));
}

QString DisplayText(const WLe6Context& ctx, const QString& row, int item, const QString& stored)
{
    // While loading, each field shows its stored text as it is.
    if (ctx.state.Loading) return stored;
    if (IsFactoryDisplayRow(row)) {
        const QString shown = FactoryDisplayText(row, item, stored);
        // A null result means the factory rule has nothing for this case, so the stored text
        // shows.
        return shown.isNull() ? stored : shown;
    }
    if (row == u"RegDType") {
        // The type column names the device its row's number registers (type code in bits 20 to
        // 27, a leading F read as 0); an empty slot names none.
        bool ok = false;
        // Example: "F1100005" masks to 0x01100005, which gives code 17; a parse failure or zero
        // gives an empty name.
        const uint32_t n = stored.toUInt(&ok, 16) & (stored.startsWith(u'F') ? 0x0FFFFFFFu : 0xFFFFFFFFu);
        return ok && n != 0 ? DeviceTypeName(ctx.row(QStringLiteral("RegDType")).Range, int((n >> 20) & 0xFF)) : QString();
    }
    // The schedule shows weekday digits read straight from the image byte, not from the stored
    // text.
    if (row == u"DeHASch") return ScheduleDigits(ctx.row(row), item);
    // In the US edition, a passcode in a disabled cell of column 2 of the Users grid is masked.
    if (row == u"UserCode" && USEdition && !ctx.state.IsCellEnabled(QStringLiteral("Users"), 2, item))
        return QStringLiteral("****");
    if (stored.isEmpty()) {
        // An empty account shows eight zeros while the SMS centre group is hidden.
        if (row == u"CoAccount" && !ctx.state.IsVisible(QStringLiteral("SMSCeGrp"))) return QStringLiteral("00000000");
        // A report value no line names shows as the reports' "Disabled" line.
        if (row.startsWith(QLatin1String("CoEvGO"))) return ctx.row("CoEvGO1").GetLookUpName(2);
    }
    if (!isRegisteredNumberRow(row)) return stored;
    // A grid that takes entries shows an empty slot empty, so that its editor opens on nothing:
    // keyfobs while the monitor is shown, smart keys and zones as the registration editing says.
    if (stored.isEmpty()) return RegisteredNumbersTakeEntries(ctx.maps, ctx.state, gridOfRow(row)) ? stored : msges(4);
    // Example: "F1234567" shows as "01234567".
    if (stored.startsWith(u'F')) return QStringLiteral("0") + stored.mid(1);
    return stored;
}

// Builds the editor setup for the cell about to be edited; a default setup is returned while
// loading. Protocol and interface cells only reset the protocol list and keep the default setup.
WLe10EditSetup SelectCell(const WLe6Context& ctx, const QString& row, int item)
{
    WLe10EditSetup setup;
    if (ctx.state.Loading) return setup;
    if (row == QLatin1String("UserCode")) {
        // Passcodes of four digits that differ from every other user's.
        setup.differCode = 'e';
        setup.compareImage = true;
        setup.parEditMsgs.insert(PemTooShort, msges(1));
        setup.parEditMsgs.insert(PemDuplicate, msges(3));
        // Only items 1 and 32 get the upper limit 9999; every other item gets 0.
        setup.limits.maxValue = (item == 1 || item == 32) ? 9999 : 0;
    } else if (row == QLatin1String("AccCodeRP")) {
        setup.parEditMsgs.insert(PemTooShort, msges(0));
    } else if (row == QLatin1String("CoProt") || row == QLatin1String("CoInterf")) {
        SelectCommunProtocol(ctx);
    } else if (row == QLatin1String("CoAccount")) {
        // The account's allowed first characters follow the protocol value stored for the same
        // item.
        setup = AccountCellSetup(rawValue(ctx.row("CoProt"), item));
    } else if (row == QLatin1String("PrRTON")) {
        setup = ProductionCellSetup(item);
    } else if (row == QLatin1String("DeHASch")) {
        setup = ScheduleCellSetup();
    } else if (!gridOfRow(row).isEmpty()) {
        setup.parEditMsgs.insert(PemTooShort, msges(5));
        setup.parEditMsgs.insert(PemDuplicate, MessageText(95));
        setup.differCode = 'e';
        setup.compareImage = true;
        // A hexadecimal range is given only when the row has no character range of its own.
        if (ctx.row(row).Range.isEmpty()) setup.limits.firstRange = QStringLiteral("[0-9],[a-f],[A-F]");
    } else if (isIpRow(row)) {
        // The four-part form is checked by the rule; the stored form is padded.
        setup.ownCheck = true;
    }
    return setup;
}

// Does not check Loading. Example: "12p3t" in a telephone row becomes "12P3T", and "ab1x" in an
// account becomes "AB1x", because only a to f are raised.
QString ConvertTyped(const WLe6Context& ctx, const QString& row, const QString& text)
{
    QString out = text;
    if (isDisplayTextRow(row)) {
        // Texts of language class 20 keep their case.
        if (ctx.languageClass != 20) out = out.toUpper();
    } else if (isOneOf(row, {"CoTel", "CoCBTel", "CoServTel", "CoSMSCe"})) {
        out.replace(u'p', u'P');
        out.replace(u't', u'T');
    } else if (isOneOf(row, {"CoAccount", "AccCodeRP"})) {
        for (QChar& c : out)
            if (c >= u'a' && c <= u'f') c = c.toUpper();
    }
    return out;
}

// The checks run in a fixed order, and the first matching row decides. ask and out are not used.
WLe10Verdict BeforeUpdate(const WLe6Context& ctx, const QString& row, int item, QString& text,
                          const WLe10Asker& ask, WLe10Effects& out)
{
    (void)ask;
    (void)out;
    if (ctx.state.Loading) return {};

    // Registered-number rows return here, so no later check sees them.
    if (!gridOfRow(row).isEmpty()) return registeredNumber(ctx, row, text);
    if (row == QLatin1String("PrRTON")) return ProductionBeforeUpdate(item, text);
    // The schedule rule writes the image byte itself; see StoreScheduleDigits.
    if (row == QLatin1String("DeHASch")) return StoreScheduleDigits(ctx.row(row), item, text);

    for (const char* tone : kKeypadTones) {
        if (row != QLatin1String(tone)) continue;
        // One keypad tone at least stays on.
        if (ctx.row(row).GetLookUpValByName(text) != 0) return {};
        for (const char* other : kKeypadTones)
            if (row != QLatin1String(other) && rawValue(ctx.row(QLatin1String(other)), 1) != 0) return {};
        return refuse(MessageText(84));
    }
    if (isIpRow(row)) {
        const auto padded = PaddedIpAddress(text);
        if (!padded) return refuse(MessageText(88));
        text = *padded;
        return {};
    }
    if (row == QLatin1String("InSSLEna") || row == QLatin1String("InHTTPPort")) {
        // The first attempt of a visit reminds that the two go together.
        if (ctx.state.sslReminderShown) return {};
        // Setting the flag before refusing lets the next attempt in the same visit pass.
        ctx.state.sslReminderShown = true;
        return refuse(FillMarks(MessageText(92), {ctx.row("InSSLEna").ParamName, ctx.row("InHTTPPort").ParamName}));
    }
    if (isOneOf(row, {"CoTel", "CoCBTel"})) {
        // Two stars are refused only while SyTimeFo is shown.
        if (text.contains(QStringLiteral("**")) && ctx.state.IsVisible(QStringLiteral("SyTimeFo"))) return refuse(msges(9));
        // The callback number keeps only what comes before its first space: "123 45" becomes
        // "123".
        if (row == QLatin1String("CoCBTel")) text = text.section(u' ', 0, 0);
        return {};
    }
    if (row == QLatin1String("ZoType")) {
        TParameter& p = ctx.row(row);
        const int value = p.GetLookUpValByName(text);
        // A value of 8 or 13 may be held by only one zone. Another zone with the same value
        // refuses the entry.
        if (value == 8 || value == 13)
            for (int other = 1; other <= p.ItemCount; ++other)
                if (other != item && rawValue(p, other) == value) return refuse(ReplaceMark(MessageText(98), text));
        return {};
    }
    if (ctx.languageClass == 20 && (row == QLatin1String("UserName") || row == QLatin1String("SyBaner")))
        text = CodePage::toUnicode(20936, AlignDoubleByte(CodePage::fromUnicode(20936, text), 16));
    return {};
}

// out.refresh lists the fields to show anew. The identity and address flags below are checked for
// every row.
void AfterUpdate(const WLe6Context& ctx, const QString& row, int item, WLe10Effects& out)
{
    (void)item;
    WLe6State& state = ctx.state;
    if (state.Loading) return;
    if (row == QLatin1String("FaCP01")) {
        // The beeps field is refreshed only when ApplyCP01Mode wrote it.
        if (ApplyCP01Mode(ctx.maps, ctx.data, state)) out.refresh << QStringLiteral("SyBpEnID");
        out.refresh << QStringLiteral("SySwing") << QStringLiteral("CanAlarm");
    } else if (IsServiceAddressRow(row)) {
        UpdateServiceAddress(ctx);
        out.refresh << QStringLiteral("CurURL");
        // ORVAFile is refreshed because UpdateServiceAddress may rewrite it.
        if (row != QLatin1String("ORVAFile")) out.refresh << QStringLiteral("ORVAFile");
    } else {
        ApplyWLe6ValueEnabling(ctx, row);
    }
    if (row == QLatin1String("InUName")) {  // the panel's ID box
        out.identityChanged = true;
        out.addressChanged = true;
    } else if (row == QLatin1String("InPass")) {
        out.identityChanged = true;
    } else if (row == QLatin1String("IPAddr")) {
        out.addressChanged = true;
    }
}

// Each controlling row enables its dependents while its item 1 is 0 and disables them otherwise.
// The controlling row is passed to Enable as the third argument.
void ApplyWLe6ValueEnabling(const WLe6Context& ctx, const QString& row)
{
    WLe6State& state = ctx.state;
    if (row == QLatin1String("SyAW_Gl")) {
        const bool on = rawValue(ctx.row(row), 1) == 0;
        for (const char* box : {"SyAW_No", "SyAW_EE", "SyAW_Fo", "SyAW_PZ", "SyAW_Me", "SyAW_Ho"})
            state.Enable(QLatin1String(box), on, row);
    } else if (row == QLatin1String("SyTrbTones") || row == QLatin1String("SyCanAlarm")) {
        const QString tones = QStringLiteral("SyTrbTones");
        const bool on = rawValue(ctx.row(tones), 1) == 0;
        state.Enable(QStringLiteral("SyTeTrTo"), on, tones);
        state.Enable(QStringLiteral("SyFireTrTo"), on, tones);
    } else if (row == QLatin1String("DeHACon")) {
        const bool on = rawValue(ctx.row(row), 1) == 0;
        for (const char* name : {"HAGrp", "DeHaTone", "HA"}) state.Enable(QLatin1String(name), on, row);
    }
}

void ApplyWLe6ValueEnablingOfImage(const WLe6Context& ctx)
{
    // Without an image buffer, the enabling is left as it is.
    if (!ctx.data.ParData->hasBuffer()) return;
    for (const char* row : {"SyAW_Gl", "SyTrbTones", "DeHACon"}) ApplyWLe6ValueEnabling(ctx, QLatin1String(row));
}

void SelectCommunProtocol(const WLe6Context& ctx)
{
    if (ctx.state.Loading) return;
    // Every row offers the panel's own protocols (none is renamed by row here), and its
    // interface list as loading made it: the line interface and LAN, with no module to hide.
    TParameter& protocol = ctx.row("CoProt");
    protocol.LookUpGet = nullptr;
    protocol.SetLookUpList(WLe6Lists::CoProt());
}

QString RegisteredKeyfobHint(const WLe6Context& ctx) { return RegisteredNumberHint(ctx.row("RNKFob")); }

WLe10Effects RefreshedField(const WLe6Context& ctx, const QString& row)
{
    WLe10Effects effects;
    // The panel's address box shown anew outside a load may show an address the panel was not
    // given yet (a file or a data operation put it there): the next download asks about it.
    if (!ctx.state.Loading && row == QLatin1String("IPAddr")) effects.addressChanged = true;
    return effects;
}

void LeaveSslOrPortBox(WLe6State& state) { state.sslReminderShown = false; }

QString UpdateServiceAddress(const WLe6Context& ctx)
{
    if (!ctx.state.Loading) {
        // Example: "idxSS" chops to "idx", and becomes "idxS" while InSSLEna item 1 is nonzero. It
        // is written back only when the result differs from what is stored.
        TParameter& file = ctx.row("ORVAFile");
        QString name = readText(file);
        while (name.endsWith(u'S')) name.chop(1);
        if (ctx.row("InSSLEna").GetIntValue(1) != 0) name += u'S';
        if (name != readText(file)) file.UpdValues(name, 1, 'W');
    }
    const QString text = ServiceAddressText(ctx.maps);
    ctx.state.labelText.insert(QStringLiteral("CurURL"), text);
    return text;
}

QString ServiceAddressTarget(const WLe6State& state)
{
    const QString text = state.labelText.value(QStringLiteral("CurURL"));
    // A text without the "URL: " prefix gives an empty target.
    return text.startsWith(QStringLiteral("URL: ")) ? text.mid(5) : QString();
}
