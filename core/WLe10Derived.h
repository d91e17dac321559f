#pragma once
// The values of the type 10/15 form that are not plain map rows over the panel image:
// - packed panel bytes shown through scratch rows in Temp (spread on load, packed back on edit),
// - the panel's display language: its class, the language and default-set name lists, and the
//   character rules of every display text that follow from the language,
// - the role texts of the users grid.
// Headless: the form and the command-line tool call the same functions.

#include "core/WLe10State.h"

#include <QString>
#include <QStringList>

class TData1;
struct ParamMapSet;

// Fills the scratch bytes of Temp from the packed panel bytes of ParData. Only the bits that the
// scratch rows use are written; the other bits of each Temp byte keep their value. The module
// supervision row follows the LAN panel's visibility; the no-motion time only with NewTimers.
void SpreadDerived(TData1& data, const WLe10State& state);

// Writes the scratch row `rowName` (as edited) back into its packed panel bytes, keeping the
// panel bits that no scratch row shows, and sets ParData.Modified. Returns false, writing
// nothing, for a row that is not packed (or the no-motion time without NewTimers).
// The two time totals are packed as minutes/hours x 60 + the second half; their range rules
// belong to the field rules.
bool PackDerived(const QString& rowName, TData1& data, const WLe10State& state);

// Packs only the scratch rows whose values differ from what the panel bytes spread to (the
// rows someone edited): packing an unedited row could change panel bits its scratch cannot show
// (a total beyond its range, the bits above the keyfobs). Returns the rows packed.
QStringList PackEditedDerived(TData1& data, const WLe10State& state);

// The scratch rows that PackDerived packs.
const QStringList& DerivedRows();

// The display-language code of the loaded panel (the code of its current language slot).
int LanguageCode(const TData1& data, const ParamMapSet& maps, const WLe10State& state);
// Its class: 1, 4 (Hebrew), 16 (Cyrillic) or 20 (Chinese).
int LanguageClass(const TData1& data, const ParamMapSet& maps, const WLe10State& state);

// Rebuilds the list of `SyLang` from the panel's four language slots (Names 5..8) and returns it.
QStringList LoadLanguageList(const TData1& data, const ParamMapSet& maps);
// The lines of that list, without setting them on a row.
QStringList LanguageListLines(const TData1& data);

// The default-set and language lists as set on `FaCurDefault` and `SyLangNew`.
struct WLe10NameLists {
    QStringList defaults;
    QStringList languages;
};

// Rebuilds the own lists of `FaCurDefault` (default sets) and `SyLangNew` (panel languages)
// from the name table in Names, or from its fixed name slots. `fromModule`: the presence bytes
// come from the modules' hardware records (HWVerInfo) instead of Names.
WLe10NameLists LoadNameLists(const TData1& data, const ParamMapSet& maps, const WLe10State& state,
                             bool fromModule = false);

// The boxes that show the name lists; the form refreshes them after LoadNameLists.
const QStringList& NameListBoxes();

// What the form must redo after a change of the display language.
struct WLe10LanguageChange {
    int languageClass = 1;
    bool rangesReplaced = false;  // the character range of every display text changed
    QStringList hintBoxes;        // boxes whose hint shows the character range
    QStringList refreshGrids;     // outside Loading: grids that show display texts
    QStringList refreshBoxes;     // outside Loading: boxes that show display texts
    QString mirrorBox;            // outside Loading: the other language box to show the change
    bool upperCaseKeys() const { return languageClass != 20; }
};

// Whether a row holds a text the panel shows on its display (its characters follow the language).
bool IsDisplayTextRow(const QString& row);

// The name of the character file beside the program (an ini file, one section per class).
inline const QString CharacterFileName = QStringLiteral("OndaraML.txt");

// Applies the display language after `changedBox` (SyLangNew, Lang or FaCurLang) changed, or
// on load: sets ParamCodePage, rebuilds the character conversion list of ParLang (adding the
// characters of the file OndaraML.txt in data.DataFolder while a language box is visible), and
// gives every display-text row of both maps the allowed characters and conversion of the
// language. Class 20 admits every character.
WLe10LanguageChange ApplyLanguage(const QString& changedBox, TData1& data, const ParamMapSet& maps,
                                  const WLe10State& state);

// The fixed column texts of the users grid for rows 1 .. rowCount - 1: the two-digit user number,
// a blank and the user's role.
QStringList UsersFixedColText(int rowCount);
// The same with the role list of another form.
QStringList UsersFixedColText(int rowCount, const QStringList& roles);
