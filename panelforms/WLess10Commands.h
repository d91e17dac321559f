#pragma once
// The type 10/15 form's commands that go to the panel through the monitor's command entry: the
// product buttons (upload and download of the factory block, the SMS centre's number, the
// language and default set), the download of the marked registered numbers (DNloadRN), and the
// R and W keys of the keyfob and smart key grids of panels of the older registration, which
// remove or write one registered number at the panel while a monitor exists.
//
// The object lives as a child of the form. It adds the product buttons beside the fields they
// send and sends through `SendCommand`, which the main window points at the monitor; without a
// monitor nothing is sent. After a command the panel succeeded with, the reference image takes
// what was written, so change tracking does not offer it again. Interface thread only.

#include "service/PanelCommands.h"

#include <QObject>
#include <QString>
#include <functional>

class TData1;
class TParamGrid;
class TRegistrationKeys;
class TpanWLess_10;
struct ParamMapSet;

class TWLess10Commands : public QObject {
public:
    TWLess10Commands(TpanWLess_10& form, const ParamMapSet& maps, TData1& data);

    // ---- What the main window plugs in
    // The monitor's command entry for a form control, by the control's name.
    std::function<TCommandOutcome(const QString& senderName, const TPanelCommand& command)> SendCommand;
    // A monitor window exists now (created hidden when a panel is connected or uploaded).
    std::function<bool()> MonitorExists;
    // Runs first; false: nothing is sent (an invalid entry waits to be corrected, no session).
    std::function<bool()> MaySend;
    // Asks a yes/no question; unset: the program's question box.
    std::function<bool(const QString& question)> Ask;

    // The product buttons are enabled when the main window allows them (logged on, editable data,
    // the panel's log can be uploaded); the key grids announce R and W while a monitor exists.
    void UpdateEnabling(bool productButtons);
    // R and W act on the keyfob and smart key grids: a monitor exists and the loaded panel has
    // the older registration (neither the 2WRF generation nor type 15).
    bool RegistrationKeysActive() const;

    // The snapshot the form offers: the camera of the cameras grid's current row when a zone holds
    // it (1..8), else 0.
    int SnapshotCode() const;

    // ---- Commands (each returns what the monitor reported; `sent` false when nothing went)
    TCommandOutcome ProductClick(const QString& buttonName);
    TCommandOutcome SendRegisteredNumbers();
    // 'R' removes, 'W' writes the registered number of the grid's current row at the panel
    // (after a question). A failure leaves the image as it was.
    TCommandOutcome RegistrationKey(const QString& gridName, QChar key);

private:
    void addProductButton(const char* name, const QString& caption, const QString& accessibleName, const QString& lineName);
    TCommandOutcome send(const QString& senderName, const TPanelCommand& command);
    bool ask(const QString& question) const;

    TpanWLess_10& m_form;
    const ParamMapSet& m_maps;
    TData1& m_data;
    TRegistrationKeys* m_keys = nullptr;
};
