#pragma once
// The service's data: accounts, groups and the panel directory with its simulated panels,
// read from a data folder (the built-in demo data is the resource folder ":/sim/demo").

#include "sim/SimPanel.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace sim {

struct SimAccount {
    QString name;
    QString password;
    QString level;        // an AccessLevels identifier, such as "RPSupervisor"
    QStringList groups;   // groups the account may use; "*" = every group
    bool mayEnrol() const { return level != u"RPOperator"; }
};

struct SimData {
    QList<SimAccount> accounts;
    QStringList groups;     // the group structure, "Parent/Child" names
    QList<SimPanel> panels; // the directory, in its order

    const SimAccount* account(const QString& name) const;
    SimPanel* panel(const QString& cpid);
    // Groups an account may use, each with its subgroups.
    QStringList assignedGroups(const SimAccount& account) const;
    // Whether the group lies inside one of the given groups (equal, or a subgroup).
    static bool groupWithin(const QString& group, const QStringList& within);
};

// Reads accounts.txt, groups.txt, directory.txt and panels/<CPID>.txt of the folder.
bool loadData(const QString& folder, SimData& data, QString* error);

// Applies one panel file (field values through the panel's form, raw memory overrides, the log)
// to a built panel.
bool applyPanelFile(const QByteArray& text, SimPanel& panel, QString* error);

}  // namespace sim
