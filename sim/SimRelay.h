#pragma once
// Answers one relay envelope (the payload of SendGenericCPRequest) from a simulated panel.

#include "sim/SimPanel.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace sim {

// The relay operation named by an envelope, or empty when it cannot be read.
QString relayOperationOf(const QByteArray& envelope);

// The reply envelope. A forced error is answered without touching the panel. An envelope that
// cannot be read, or an operation the panel does not know, gets a SOAP fault. With `scatter`,
// uploaded memory comes back in pieces, out of order.
QByteArray answerRelay(const QByteArray& envelope, SimPanel& panel, std::optional<CPError> forced = {},
                       bool scatter = false);

}  // namespace sim
