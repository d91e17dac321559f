#pragma once
// The simulated panels' event logs: a realistic history for the demo (arming by users and
// keyfobs, an alarm with its bell cancel and restore, tampers, mains and battery troubles,
// temperature alarms, supervision, tests and signal levels, each with its own reporting), and
// the raw records the panel family keeps, ended by the version trailer.

#include "sim/SimPanel.h"

namespace sim {

// Replaces the panel's log by a history of a few days before its clock, deterministic per panel.
void fillDemoLog(SimPanel& panel);

// The raw log the panel uploads: one 8-byte record per event in its family's layout (types 10
// and 15: a 64-bit bit field with six report channels; type 11: report byte, code, number,
// sub-code and a packed date-time), then the version trailer.
QByteArray encodeLog(const SimPanel& panel);

}  // namespace sim
