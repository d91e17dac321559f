/*
 * Parses fault commands into Fault records, maps TASError identifiers to their numbers and back,
 * and hands out the queued faults that apply to each simulated request. parseFault fills one Fault
 * from a control line, and FaultTable::add queues it. FaultTable::take is called once per request
 * with the account operation and, when there is one, the relay operation. It sums the matching
 * delays, picks at most one other fault, counts each down and drops the used-up ones. The position
 * of each name in the TASError table is the number that parseFault stores and tasErrorName reads
 * back.
 */
#include "sim/SimFaults.h"

#include "sim/SimPanel.h"

#include <QStringList>

#include <array>

namespace sim {

namespace {

// The position of each identifier is its TASError number, so the order matters: tasErrorNumber
// returns these indices and tasErrorName indexes this table with them.
constexpr std::array<const char*, kTasErrorCount> kTasErrors{
    "ASNoError", "ASDBError", "ASInternalError", "ASInvalidLoginID", "ASInvalidCPID", "ASInvalidUserID",
    "ASDuplicateRecord", "ASNoPassword", "ASInvalidPassword", "ASNoUserSpecified", "ASNoControlPanelSpecified",
    "ASAccessDenied", "ASOnlyOneRowAllowed", "ASUnableToDeleteRecord", "ASPasswordsMismatch",
    "ASCreateQueueFailed", "ASSendMessageFailed", "ASReceiveTimeout", "ASNoRequestQueue", "ASRequestQueueEmpty",
    "ASInvalidTaskType", "ASCPNeverConnected", "ASControlPanelNotFound", "ASNoProviderSpecified",
    "ASNoForwardSpecified", "ASSessionStarted", "ASCPLostConnection", "ASBeginTransactionFailed",
    "ASCPRejectedRequest", "ASSystemException", "ASNoSppxAvailable", "ASCommitTransactionFailed",
    "ASRollbackTransactionFailed", "ASAbortTransactionFailed", "ASNullObjectReference", "ASNoCPOwnerSpecified",
    "ASNoCPOwnerNotFound", "ASRecordAlreadyExists", "ASNoValidDataTable", "ASCouldNotDeleteReferences",
    "ASNotValidFilterSpecified", "ASInvalidFunctionParameters", "ASNoRecordFound", "ASNoValidPort",
    "ASCanNotGenerateSqlCommand", "ASLicenseAlreadyExists", "ASNoMoreCPsSupported", "ASNoValidLicenseAdded",
    "ASOLSException", "ASInternalQueueError", "ASUnknownQueueError", "ASCPAuthRejectedRequest",
    "ASCPSyncRejectedRequest", "ASIncorrectFunctionParameters", "ASInvalidUpdaterKey", "ASEntityRecordLockedOut",
    "ASDuplicatedCSRRecord", "ASDBAccessDenied", "ASVexoDuplicateCameraMACAddress",
    "ASVexoDuplicateCameraPortNumber", "ASVexoCameraPortOutOfRange", "ASVexoUserTriggerDisabled",
    "ASVexoNoActiveSchedule", "ASVexoCouldNotSendNotification", "ASVexoTriggerToEarly",
    "ASVexoTriggerFailedPanelDisarmed", "ASVexoTriggerFailedNoRecentAlarm", "ASVexoMaximumCamerasPerCPReached",
    "ASVexoCameraOffline", "ASDuplicateAccount", "ASMaxCPsPerGroupExceeded", "ASCPCommandTimedOut",
    "ASCMResponseTimeOut"};

// True when a fault's pattern names this request: "*" matches every request; otherwise the pattern
// is compared without case, first to the account operation, then to the relay operation.
bool operationMatches(const QString& pattern, const QString& account, const QString& relay)
{
    if (pattern == u"*") return true;
    if (pattern.compare(account, Qt::CaseInsensitive) == 0) return true;
    // The relay operation is compared only when the request has one, so an account-only request is
    // matched by its account name alone.
    if (!relay.isEmpty() && pattern.compare(relay, Qt::CaseInsensitive) == 0) return true;
    // The program asks for the list through the BCB6 variant; "GetCPList" names both.
    return pattern.compare(QLatin1String("GetCPList"), Qt::CaseInsensitive) == 0 &&
           account.compare(QLatin1String("GetCPListBCB6"), Qt::CaseInsensitive) == 0;
}

}  // namespace

// Linear, case-insensitive search whose index is the number, e.g. "asdberror" gives 1.
int tasErrorNumber(const QString& identifier)
{
    for (size_t i = 0; i < kTasErrors.size(); ++i)
        if (identifier.compare(QLatin1String(kTasErrors[i]), Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

QString tasErrorName(int number)
{
    // Numbers outside 0..kTasErrorCount-1 give an empty string instead of indexing past the table.
    return number >= 0 && number < kTasErrorCount ? QString::fromLatin1(kTasErrors[number]) : QString();
}

bool parseFault(const QString& text, Fault& fault, QString* error)
{
    // Stores the message only when the caller passed somewhere to put it, and yields false so each
    // check can return it directly.
    auto fail = [error](const QString& what) {
        if (error) *error = what;
        return false;
    };
    QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    // The fault is reset before parsing, so after a failure the caller holds a partly filled Fault
    // rather than its earlier value.
    fault = Fault{};
    // count=N is recognised only as the last word and is removed before the other words are
    // counted; without it remaining stays 1. For "GetCPList taserror ASDBError count=2", remaining
    // becomes 2 and three words are left.
    if (!words.isEmpty() && words.last().startsWith(QLatin1String("count="))) {
        bool ok = false;
        fault.remaining = words.takeLast().mid(6).toInt(&ok);
        if (!ok || fault.remaining < 1) return fail(QStringLiteral("count must be a positive number"));
    }
    if (words.size() < 2) return fail(QStringLiteral("usage: fault OPERATION KIND [ARG] [count=N]"));
    // The operation is kept as typed because matching ignores case; the kind is lowered, so
    // "Delay" and "delay" are the same.
    fault.operation = words[0];
    const QString kind = words[1].toLower();
    const QString arg = words.value(2);
    const bool needsArg = kind == u"delay" || kind == u"status" || kind == u"taserror" || kind == u"tcperror" ||
                          kind == u"reply" || kind == u"ranges";
    // Kinds that take an argument need exactly three words and the others exactly two, so a stray
    // extra word is an error rather than ignored.
    if (words.size() != (needsArg ? 3 : 2)) return fail(QStringLiteral("wrong number of arguments for ") + kind);
    bool ok = true;
    if (kind == u"delay") {
        fault.kind = FaultKind::Delay;
        fault.argument = arg.toInt(&ok);
        if (!ok || fault.argument < 0 || fault.argument > 600000) return fail(QStringLiteral("delay in 0..600000 ms"));
    } else if (kind == u"status") {
        fault.kind = FaultKind::Status;
        fault.argument = arg.toInt(&ok);
        if (!ok || fault.argument < 100 || fault.argument > 599) return fail(QStringLiteral("HTTP status 100..599"));
    } else if (kind == u"taserror") {
        fault.kind = FaultKind::TasError;
        fault.argument = arg.toInt(&ok);
        // A number is used as given; otherwise the identifier is looked up, and an unknown one
        // gives -1, which the range check rejects. Zero, ASNoError, is refused as well.
        if (!ok) fault.argument = tasErrorNumber(arg);
        if (fault.argument < 1 || fault.argument >= kTasErrorCount) return fail(QStringLiteral("unknown TASError ") + arg);
    } else if (kind == u"tcperror") {
        fault.kind = FaultKind::TcpError;
        CPError code;
        // parseCPError accepts a number or a name; CPNoError is refused here just as ASNoError is
        // above.
        if (!parseCPError(arg, code) || code == CPError::NoError) return fail(QStringLiteral("unknown TCPError ") + arg);
        fault.argument = int(code);
    } else if (kind == u"drop") {
        fault.kind = FaultKind::Drop;
    } else if (kind == u"empty") {
        fault.kind = FaultKind::Empty;
    } else if (kind == u"malformed") {
        fault.kind = FaultKind::Malformed;
    } else if (kind == u"scatter") {
        fault.kind = FaultKind::Scatter;
    } else if (kind == u"reply") {
        static const QStringList whats{QStringLiteral("nodata"), QStringLiteral("emptybody"), QStringLiteral("cut")};
        fault.kind = FaultKind::Reply;
        // The list index becomes the argument, in ReplyFault's order: nodata 0, emptybody 1, cut
        // 2. An unknown word gives -1.
        fault.argument = int(whats.indexOf(arg.toLower()));
        if (fault.argument < 0) return fail(QStringLiteral("reply takes nodata, emptybody or cut"));
    } else if (kind == u"ranges") {
        static const QStringList whats{QStringLiteral("outside"), QStringLiteral("nodata"), QStringLiteral("partial"),
                                       QStringLiteral("none")};
        fault.kind = FaultKind::Ranges;
        // The same scheme in RangesFault's order: outside 0, nodata 1, partial 2, none 3.
        fault.argument = int(whats.indexOf(arg.toLower()));
        if (fault.argument < 0) return fail(QStringLiteral("ranges takes outside, nodata, partial or none"));
    } else {
        return fail(QStringLiteral("unknown fault kind ") + words[1]);
    }
    return true;
}

FaultTable::Taken FaultTable::take(const QString& accountOperation, const QString& relayOperation)
{
    Taken taken;
    for (Fault& fault : faults_) {
        // A fault with nothing remaining never applies, and a pattern that does not name this
        // request is passed over untouched.
        if (fault.remaining <= 0 || !operationMatches(fault.operation, accountOperation, relayOperation)) continue;
        const bool relayOnly = fault.kind == FaultKind::TcpError || fault.kind == FaultKind::Scatter ||
                               fault.kind == FaultKind::Reply || fault.kind == FaultKind::Ranges;
        // These kinds alter the relay's answer, so on a request without a relay operation they are
        // skipped without being counted down and wait for one that has it.
        if (relayOnly && relayOperation.isEmpty()) continue;
        if (fault.kind == FaultKind::Delay) {
            // Every matching delay applies and adds up: delays of 100 and 250 ms on one request
            // give 350.
            taken.delayMs += fault.argument;
        } else {
            // Only the first matching action in queue order is taken; later matches are skipped
            // without being counted down, so they stay for the next request.
            if (taken.action) continue;
            taken.action = fault;
        }
        --fault.remaining;
    }
    // Faults counted down to zero are dropped here, so isEmpty turns true once every queued fault
    // is used up.
    faults_.removeIf([](const Fault& f) { return f.remaining <= 0; });
    return taken;
}

}  // namespace sim
