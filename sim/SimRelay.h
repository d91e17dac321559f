#pragma once
// Answers one relay envelope (the payload of SendGenericCPRequest) from a simulated panel.

#include "sim/SimFaults.h"
#include "sim/SimPanel.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace sim {

// The relay operation named by an envelope, or empty when it cannot be read.
QString relayOperationOf(const QByteArray& envelope);

// The reply envelope. A forced error is answered without touching the panel. An envelope that
// cannot be read, or an operation the panel does not know, gets a SOAP fault. With `scatter`,
// uploaded memory comes back in pieces, out of order; with `spoilt`, its ranges are spoilt so.
QByteArray answerRelay(const QByteArray& envelope, SimPanel& panel, std::optional<CPError> forced = {},
                       bool scatter = false, std::optional<RangesFault> spoilt = {});

// What a `reply` fault puts in RspData in place of the answer of `operation`.
QByteArray faultyRelayReply(ReplyFault fault, const QString& operation);

}  // namespace sim
