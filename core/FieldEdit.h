#pragma once
// One edit of one field item: the single sequence that the panel form's edit boxes and grids and
// vantor-cli set run, so that neither can store what the other refuses or store it differently.
// The steps, in order: the field's keystroke conversions (convert), the cell's own checks and
// limits (select), the edit-box checks of characters, length, range and duplicates (accept), the
// field rules' checks (before-update), the write, the rules' follow-ups (after-update) and, for a
// value the form shows apart but the panel keeps packed, packing it into its panel bytes (pack).
//
// The limits the cell gets while it is edited are part of the result; the parameter rows keep
// what loading gave them.

#include "core/ValueAcceptance.h"
#include "core/WLe10Rules.h"
#include "core/WLe6Rules.h"

#include <QString>
#include <optional>

class TData1;
class TParameter;

struct FieldEdit {
    QString text;  // the entry
    // The text comes as a whole from outside (the command line): the field's keystroke
    // conversions apply to it. An edit box converts key by key as the user types.
    bool convert = true;
    // The editor has already accepted the entry against the cell's limits (the edit box checks
    // when the user leaves it and keeps the focus on a refusal).
    bool accepted = false;
    // The line of a value list the editor chose; -1: the line whose name is the text.
    int listIndex = -1;
    // The items the entry must differ from; unset: the parameter's other items as stored, when
    // the cell has a duplicate rule.
    std::optional<DifferPeers> peers;
    // The edit-box messages (a window's translated copy); empty: the built-in texts.
    QStringList messages;
};

struct FieldEditResult {
    bool written = false;  // false: refused or cancelled; nothing was written
    QString message;       // why it was refused, or a rule's note on an accepted entry
    MsgKind kind = MsgKind::Warning;
    WLe10EditSetup setup;  // the cell's checks, messages, hint and limits
    WLe10Effects effects;  // what else the edit changed
};

// Edits item `item` of `param`. With `rules` (panel types 10 and 15) the form's field rules take
// part and a scratch value is packed; without, the edit is accepted and written as a plain edit
// box would. Questions of the rules go to `ask` (none: every question is answered No).
FieldEditResult ApplyFieldEdit(const WLe10Context* rules, TParameter& param, int item, const FieldEdit& edit,
                               const WLe10Asker& ask = {});
// The same with the field rules of the type 6/11 form (panel types 6 and 11).
FieldEditResult ApplyFieldEdit(const WLe6Context* rules, TParameter& param, int item, const FieldEdit& edit,
                               const WLe10Asker& ask = {});

// Whether the form takes the value item `item` of `param` holds now, were it typed into its field:
// the cell's limits and the edit-box checks of characters, length, range and duplicates. Nothing
// is written. Fields that check their typed form themselves (their stored form differs) pass.
bool FieldValueAccepted(const WLe10Context& rules, TParameter& param, int item);

// Writes the lowest value the form takes into item `item` of `param` through the edit sequence
// (the lowest line of a value list, else the cell's minimum), with the rules' follow-ups.
FieldEditResult WriteLowestAccepted(const WLe10Context& rules, TParameter& param, int item);
