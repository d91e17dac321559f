#pragma once
// Whether the hosted panel form takes an entry into one field item, as its load and edit rules
// left the form's state: the field is shown, and neither its page, its group, its box or grid nor
// its grid cell is disabled. The windows show this state; vantor-cli set and the template
// commands ask this one question, so nothing is written from outside that the form refuses.

#include <QList>
#include <QString>

class QByteArray;
class TDataInfo;
class TParameter;
class TParamMap;
struct FormField;
struct WLe10State;

struct FieldAccess {
    bool shown = false;
    bool enabled = false;
    QString control;  // the box or grid that shows the item (empty: not shown)
    // Why it is disabled: the field whose value disables it ("SyAW_Gl", "CoProt[3]"),
    // kDisabledOnThisPanel when the panel's version or regional data do, empty when no single
    // field is named.
    QString disabledBy;

    bool takesEntry() const { return shown && enabled; }
};

// The access of item `item` of `param` on the form whose shown fields are `walk` (with `state`
// the form's state it was walked from). Forms without a state of their own (the parameter list
// page) pass a default state: every shown field is enabled.
FieldAccess FieldAccessOf(const QList<FormField>& walk, const WLe10State& state, const TParameter& param, int item);

// The text that names `name` as disabled on the form and why: "CoTel[1] is disabled on the form
// (always, on this panel)", "SyAW_No is disabled while SyAW_Gl is Disabled" (the value as the
// field shows it, read from `map`). Empty for a field that takes entries.
QString FieldDisabledText(const FieldAccess& access, const QString& name, const TParamMap& map);

// The name of item `item` of `param` in change lists and on the command line: "CoTel[2]", or the
// row's name alone for a single item.
QString FieldItemName(const TParameter& param, int item);

// An item of the image that the form does not take, with the text saying why.
struct RefusedItem {
    QString name;
    QString reason;
};

// Judges what was written into `image` (it held `before`) as the form would: every item of the
// map's rows over `image` whose bytes differ from `before` and that the form, laid out for the
// written image (`walk` and `state`), hides or disables gets its bytes of `before` back and is
// named. A template may enable a field and set it: the judgement reads the image after all of it
// was written.
QList<RefusedItem> RevertItemsTheFormRefuses(const TParamMap& map, TDataInfo& image, const QByteArray& before,
                                             const QList<FormField>& walk, const WLe10State& state);
