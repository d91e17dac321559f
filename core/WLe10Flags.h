#pragma once
// The facts about a loaded panel of types 10 and 15 that decide how its form and map are laid
// out: the panel generation and the firmware features of its version.

#include "core/Versions.h"
#include "params/PanelTypes.h"

#include <QString>

struct WLe10Flags {
    unsigned type = 0;
    QString version;
    bool Gen5 = false;     // type 10 with feature 17
    bool Type15 = false;   // type 15
    bool Type15A = false;  // type 15 without feature 31
    bool Type15B = false;  // type 15 with feature 31
    bool V1 = false;       // feature 1
    bool V2 = false;       // type 10 with feature 2

    // Whether the version has firmware feature n.
    bool F(int n) const { return VersionHasFeature(version, n, type); }

    static WLe10Flags For(const QString& version, unsigned type)
    {
        WLe10Flags flags;
        flags.type = type;
        flags.version = version;
        flags.Type15 = type == ptWLe15;
        flags.Gen5 = type == ptWLe10 && flags.F(17);
        flags.Type15A = flags.Type15 && !flags.F(31);
        flags.Type15B = flags.Type15 && flags.F(31);
        flags.V1 = flags.F(1);
        flags.V2 = type == ptWLe10 && flags.F(2);
        return flags;
    }
};
