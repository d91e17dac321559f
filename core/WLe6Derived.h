#pragma once
// The values of the type 6/11 form that are not plain map rows over the panel image: packed
// panel bytes shown through scratch rows in Temp (spread on load, packed back on edit), and the
// display language's character rules. Headless: the form and the command-line tool call the same
// functions.

#include <QString>
#include <QStringList>

class TData1;
struct ParamMapSet;
struct WLe6State;

// Fills the scratch bytes of Temp from the packed panel bytes of ParData; only the bits the
// scratch rows use are written.
void SpreadDerivedWLe6(TData1& data);

// Writes the scratch row `rowName` back into its packed panel bytes and sets ParData.Modified.
// Returns false, writing nothing, for a row that is not packed.
bool PackDerivedWLe6(const QString& rowName, TData1& data);

// Packs only the scratch rows whose values differ from what the panel bytes spread to.
QStringList PackEditedDerivedWLe6(TData1& data);

// The scratch rows that PackDerivedWLe6 packs.
const QStringList& WLe6DerivedRows();

// The display-language class of the loaded panel: the class of the language code in the slot
// the language setting selects.
int WLe6LanguageClass(const TData1& data, const ParamMapSet& maps);

// The display-language code of the loaded panel (the code in the slot the language setting
// selects), for the character-set check before a download: only for a panel of version index 2
// (the only type 6/11 panels whose language the check concerns); -1 for any other.
int WLe6CheckedLanguageCode(const TData1& data, const ParamMapSet& maps);

// While loading: gives every display-text row of the form the allowed characters and conversion
// of the panel's language (ParamCodePage is left as it is). Returns the language class.
int ApplyWLe6Language(TData1& data, const ParamMapSet& maps, const WLe6State& state);
