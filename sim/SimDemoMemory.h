#pragma once
// The memory of a demo panel: a plausible installation that every field of the panel's form
// accepts. It starts from the image of the lowest valid values of its type and version, varies
// a few settings within the values their fields take, and writes customer-like texts (zone,
// user and device names, telephone numbers, accounts, network settings) through the form's
// layout of the panel's version, so that a text lands where that version keeps it. Everything
// is seeded by the panel's CP ID and therefore the same on every start.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace sim {

struct SimPanel;

// FNV-1a over the text: a stable seed (qHash is randomised per process); never 0.
quint32 seedOf(const QString& text);

// xorshift32: deterministic numbers from a seed.
struct Random {
    quint32 state;
    quint32 next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    int below(int n) { return n > 0 ? int(next() % quint32(n)) : 0; }
};

struct DemoMemory {
    QByteArray memory;   // kMemorySize bytes
    QStringList refused; // "NAME[ITEM]=TEXT: why" for each intended value the form refused
};

// The demo memory of the panel, from its CP ID, type, version and directory fields.
DemoMemory demoPanelMemory(const SimPanel& panel);

// One field value by the form's map row name and item (from 1).
struct FieldValue {
    QString row;
    int item = 1;
    QString text;
    bool ifShown = false;  // a field some versions do not show: left out there, not refused
    // Written by the panel itself, as enrolling a device does: stored without the form's edit
    // rules, which leave registered numbers to the panel.
    bool enrolled = false;
};

// Writes the values into the panel's memory through its form, as a user would type them; a
// value the form refuses (or a field the panel's form does not show) is not written and is
// listed in the result.
QStringList writeFieldValues(SimPanel& panel, const QList<FieldValue>& values);

// Reads "NAME[ITEM]" or "NAME" (item 1); false when neither.
bool parseFieldName(const QString& text, QString& row, int& item);

}  // namespace sim
