#pragma once
// The field rules of the type 6/11 panel form, headless, called like the type 10/15 form's
// (WLe10Rules.h): the form's edit events and vantor-cli set run the same functions through the
// field-edit sequence (FieldEdit.h), so a shell cannot write what the form refuses.
//
// Fields are named by the map row of ParamWLess they edit; items are numbered from 1. Every
// function does nothing while the form is loading.

#include "core/WLe10Rules.h"
#include "core/WLe6State.h"

#include <QString>

class TData1;
class TParameter;
struct ParamMapSet;

// What the rules work on: the maps laid out for the loaded panel, its images and the form state.
struct WLe6Context {
    const ParamMapSet& maps;
    TData1& data;
    WLe6State& state;
    int languageClass = 1;  // display-language class of the panel: 1, 4, 16 or 20
    bool mainBusy = false;  // the main window runs a command

    TParameter& row(const QString& name) const;
};

WLe10EditSetup SelectCell(const WLe6Context& ctx, const QString& row, int item);

// What a field shows for a stored text: a registered number an empty one as "Not Registered"
// unless its grid takes entries (keyfobs take them only while the monitor is shown), a leading F
// as 0; the production grid's decimal rows in decimal, the factory's numbers with their zeros.
// Other rows show what they store; HasWLe6DisplayRule tells the rows where it can differ.
QString DisplayText(const WLe6Context& ctx, const QString& row, int item, const QString& stored);
bool HasWLe6DisplayRule(const QString& row);

// Keystroke conversions of a field applied to a whole text: capitals in display texts unless
// the language is double-byte, upper-case P and T in telephone numbers, A to F in accounts.
QString ConvertTyped(const WLe6Context& ctx, const QString& row, const QString& text);

// Checks an entry before it is written; may rewrite `text` into the stored form.
WLe10Verdict BeforeUpdate(const WLe6Context& ctx, const QString& row, int item, QString& text,
                          const WLe10Asker& ask, WLe10Effects& out);

// Follow-up rules after item `item` of `row` was written.
void AfterUpdate(const WLe6Context& ctx, const QString& row, int item, WLe10Effects& out);

// The enabling that follows the value of `row`: the global alarm word enables the six words, the
// trouble tones the trouble-tone boxes, home-automation control the HA grid and tone box.
void ApplyWLe6ValueEnabling(const WLe6Context& ctx, const QString& row);
// Every such enabling as the image's values decide it: run at load, so the form's state follows
// the image alone.
void ApplyWLe6ValueEnablingOfImage(const WLe6Context& ctx);

// The protocol rule of the communication grid, run when a protocol or interface cell is selected
// and once after a load for the current row: the protocol list is the panel's own again.
void SelectCommunProtocol(const WLe6Context& ctx);

// The hint of the registered keyfob numbers' editor: their character range, empty while they
// take no entries.
QString RegisteredKeyfobHint(const WLe6Context& ctx);

// What showing a field anew outside an edit changes besides its text: the panel's address box
// marks the address changed.
WLe10Effects RefreshedField(const WLe6Context& ctx, const QString& row);

// The focus left the SSL or the port box: the next change attempt reminds again.
void LeaveSslOrPortBox(WLe6State& state);

// The service address link after a change of one of its parts: outside loading the stored file
// name is normalised (its trailing "S" characters dropped, one "S" appended without SSL) and
// written back; the link's text is set in the state (labelText "CurURL") and returned.
QString UpdateServiceAddress(const WLe6Context& ctx);

// The address the link opens: its text after "URL: ".
QString ServiceAddressTarget(const WLe6State& state);

// The rows of the fields that drive the service address link.
bool IsServiceAddressRow(const QString& row);
