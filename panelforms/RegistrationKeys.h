#pragma once
// The R and W keys of a panel form's keyfob and smart key grids ("KFobRN", "SKeyRN") for panels of
// the older registration while a monitor exists: R removes, W writes the registered number of the
// grid's current row at the panel, after a question, through the monitor's command entry. The
// panel forms of both families use it. A failure leaves the slot as it was; what the panel took
// becomes the reference image's, so change tracking does not offer it again. Interface thread only.

#include "service/PanelCommands.h"

#include <QObject>
#include <QString>
#include <functional>

class TData1;
class TFormEngine;

class TRegistrationKeys : public QObject {
public:
    TRegistrationKeys(TFormEngine& form, TData1& data, QObject* parent);

    // Whether the keys act now (a monitor exists, the panel has the older registration).
    std::function<bool()> Active;
    // The monitor's command entry for a grid (by its name).
    std::function<TCommandOutcome(const QString& senderName, const TPanelCommand& command)> Send;
    // Asks a yes/no question before R or W; unset, nothing is sent.
    std::function<bool(const QString& question)> Ask;

    // 'R' removes, 'W' writes (the number typed into the open editor, else the one the slot holds).
    TCommandOutcome Key(const QString& gridName, QChar key);
    // The grids announce the keys in their hints while they act.
    void Announce(bool active);

    static const QStringList& GridNames();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TFormEngine& m_form;
    TData1& m_data;
};
