#pragma once
// Control lines that change a simulated panel's live state, as things happen at the site, and
// the query that shows its state: what a test or a demo needs to watch the monitor follow.
//
//   zone ID Z open|closed          a zone (1..48) opens or closes
//   trouble ID ac|battery on|off   AC loss or low battery comes or goes
//   bell ID N                      the bell stop time byte (0..255)
//   partitions ID on|off           the panel reports its per-partition arm model
//   status ID                      (query) the panel's state, one "name=value" per line

#include <QString>
#include <QStringList>

namespace sim {

struct SimData;

// Runs one control line when it is one of the above: true, with `error` set when it was wrong.
// False for any other line (left to the caller).
bool runMonitorControl(SimData& data, const QStringList& words, QString* answer, QString& error);

}  // namespace sim
