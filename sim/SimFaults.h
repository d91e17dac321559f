#pragma once
// Faults injected into the next requests of an operation, set by the control commands.

#include <QList>
#include <QString>

#include <optional>

namespace sim {

enum class FaultKind { Delay, Drop, Status, Empty, Malformed, TasError, TcpError, Scatter, Reply, Ranges };

// `reply WHAT`: what SendGenericCPRequest carries back instead of the panel's answer (the panel
// is not touched).
enum class ReplyFault { NoData, EmptyBody, Cut };
// `ranges WHAT`: how the panel's memory ranges of CPUploadData are spoilt (the relay error is
// still CPNoError).
enum class RangesFault { Outside, NoData, Partial, None };

struct Fault {
    QString operation;  // account or relay operation, or "*"
    FaultKind kind = FaultKind::Drop;
    int argument = 0;   // milliseconds, HTTP status, error code, ReplyFault or RangesFault
    int remaining = 1;
};

// Reads "OPERATION KIND [ARG] [count=N]". TASError and TCPError codes may be numbers or
// identifiers; the texts of the identifiers are turned into their numbers.
bool parseFault(const QString& text, Fault& fault, QString* error);

// Number of a TASError identifier ("ASNoError" is 0), or -1.
int tasErrorNumber(const QString& identifier);
QString tasErrorName(int number);  // empty when out of range
inline constexpr int kTasErrorCount = 73;

class FaultTable {
public:
    struct Taken {
        int delayMs = 0;
        std::optional<Fault> action;  // at most one fault that decides the reply
    };

    void add(const Fault& fault) { faults_.append(fault); }
    void clear() { faults_.clear(); }
    bool isEmpty() const { return faults_.isEmpty(); }
    // Consumes the faults that apply to one request: every matching delay, and the first
    // matching fault of another kind. A relay error needs a relay operation to apply to.
    Taken take(const QString& accountOperation, const QString& relayOperation);

private:
    QList<Fault> faults_;
};

}  // namespace sim
