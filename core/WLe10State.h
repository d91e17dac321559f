#pragma once
// The state of the type 10/15 panel form that does not belong to any widget: the flags of the
// loaded panel, what loading decided about the form's controls, and the form's own bytes
// (registration copy, camera-to-zone assignment). The form and the command-line tool hold one
// each, so both lay out and check the same way.
//
// Controls are named as on the form: a page by its caption, a group or box by its component
// name (a box bound to a map row of the same name carries that name).

#include "core/WLe10Flags.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

// The reason of a control or cell that the panel's version or regional data disable for good.
inline const QString kDisabledOnThisPanel = QStringLiteral("(always, on this panel)");

// A cell of a grid: data column and row from 1, as the grids address them.
struct WLe10Cell {
    QString grid;
    int col = 0;
    int row = 0;
    bool operator==(const WLe10Cell&) const = default;
};

struct WLe10State {
    WLe10Flags flags;
    bool Loading = false;
    // The monitor's window is shown: registered keyfob numbers read as they are (an empty one is
    // not called "Not Registered") and, on the type 6/11 form, keyfob and smart key numbers take
    // entries.
    bool monitorTimeForm = false;
    bool NewTimers = false;
    bool PartitionsOn = false;

    // What loading decided about the form's controls. A control not named here keeps its
    // design-time state: visible and enabled.
    QHash<QString, bool> visible;
    QHash<QString, bool> enabled;
    QHash<QString, QString> boundTo;        // box -> map row, where loading rebinds a box
    QHash<QString, bool> readOnly;          // box -> read-only, where loading decides it
    QSet<QString> accessHidden;             // controls the user level hides for the whole run
    QHash<QString, QString> labelText;      // label or group caption -> text
    QHash<QString, QStringList> fixedColText;  // grid -> its fixed column texts
    QHash<QString, QStringList> readOnlyCol;   // grid -> "1"/"0" per data column
    QHash<QString, int> rowCount;              // grid -> rows shown, where loading sets it
    std::vector<std::pair<WLe10Cell, bool>> cellEnabled;  // in the order loading set them
    // Why a control or cell (key CellKey) is disabled now: the field whose value disables it
    // ("SyAW_Gl", "CoProt[3]"), kDisabledOnThisPanel when the panel's version or regional data
    // does, empty when no single field is named.
    QHash<QString, QString> disabledBy;

    // The form's own bytes: copy byte j (1..10) stands for panel byte 997 + j; camera byte c
    // (1..8) holds the zone that owns camera c, 0xFF when free.
    std::array<uint8_t, 11> registrationCopy{};
    std::array<uint8_t, 9> cameraBytes{};
    int sdcTimeoutMinValue = 0;  // MinValue of CoSDC_TOut as loading found it
    QHash<int, int> lastProtocol;  // communication row -> its protocol before the edit under way

    bool IsVisible(const QString& control) const { return visible.value(control, true); }
    bool IsEnabled(const QString& control) const { return enabled.value(control, true); }
    QString RowOf(const QString& box) const { return boundTo.value(box, box); }
    // A control the user level hid stays hidden whatever a load decides.
    void Show(const QString& control, bool on) { visible.insert(control, on && !accessHidden.contains(control)); }
    // `because`: the field whose value decides it (see disabledBy).
    void Enable(const QString& control, bool on, const QString& because = {})
    {
        enabled.insert(control, on);
        noteReason(control, on, because);
    }
    void SetCell(const QString& grid, int col, int row, bool on, const QString& because = {})
    {
        cellEnabled.push_back({{grid, col, row}, on});
        noteReason(CellKey(grid, col, row), on, because);
    }
    // Whether cell (col, row) of `grid` is enabled: the last decision about it, enabled when none.
    bool IsCellEnabled(const QString& grid, int col, int row) const
    {
        for (auto it = cellEnabled.crbegin(); it != cellEnabled.crend(); ++it)
            if (it->first.col == col && it->first.row == row && it->first.grid == grid) return it->second;
        return true;
    }
    static QString CellKey(const QString& grid, int col, int row)
    {
        return grid + u':' + QString::number(col) + u':' + QString::number(row);
    }
    // A new load starts from the design: every control shown (but those the user level hides for
    // the run) and enabled, no cell decided, so nothing of the previously loaded panel remains.
    // (The form puts the controls an earlier load decided back to their design state itself.)
    void ResetForLoad()
    {
        visible.clear();
        for (const QString& control : accessHidden) visible.insert(control, false);
        enabled.clear();
        cellEnabled.clear();
        disabledBy.clear();
    }

private:
    void noteReason(const QString& key, bool on, const QString& because)
    {
        if (on) disabledBy.remove(key);
        else disabledBy.insert(key, because);
    }
};
