#pragma once
// Field rules that both wireless panel forms (types 10/15 and 6/11) apply in the same way to the
// rows of the same name in their maps: the production grid, the account column of the
// communication grid and the character-range hint of a registered-number editor. Each form's
// rules unit calls these, so a change of one of these rules reaches both forms.

#include "core/WLe10Rules.h"

#include <QString>

class TParameter;

// ---- Production grid (PrRTON)
// Rows 1 to 6 hold numbers typed in decimal (0..255) and stored as two hexadecimal digits; the
// other rows take two hexadecimal digits as they are.
constexpr int kDecimalProductionRows = 6;

// The editor of production row `item`: the rule checks the typed form itself, with its hint.
WLe10EditSetup ProductionCellSetup(int item);

// Checks a typed production value and turns it into its stored form (two upper-case
// hexadecimal digits); a refusal with the edit box's message when it is no such value.
WLe10Verdict ProductionBeforeUpdate(int item, QString& text);

// What the production grid and the factory's number boxes (FaPin, FaSN, FaRfFrOff) show for a
// stored text; a null string when `row` is none of them, or when the stored text is shown as it is.
QString FactoryDisplayText(const QString& row, int item, const QString& stored);
bool IsFactoryDisplayRow(const QString& row);

// ---- Communication grid
// The editor of an account cell in a row whose protocol is `protocol`: accounts are 8 digits,
// and Contact ID style protocols (3 and 7) have no 'A' in them.
WLe10EditSetup AccountCellSetup(int protocol);

// ---- Registered numbers
// The hint of a registered-number editor: the first character range of its row, or empty when
// the row has none (its numbers are then not typed).
QString RegisteredNumberHint(const TParameter& row);

// ---- Home automation schedule (DeHASch)
// One byte per schedule line, bit d - 1 for weekday d: shown and typed as the digits 1 to 7 of
// its set bits.
QString WeekdayDigits(uint8_t mask);
// The schedule's editor: up to seven weekday digits, checked by the rule itself.
WLe10EditSetup ScheduleCellSetup();
// The digits the byte of item `item` of `row` holds.
QString ScheduleDigits(const TParameter& row, int item);
// Checks typed weekday digits (at most seven of 1 to 7) and stores their mask into the byte of
// item `item` (an empty schedule is a zero byte, which a text cannot write); a refusal with the
// edit box's message otherwise.
WLe10Verdict StoreScheduleDigits(TParameter& row, int item, const QString& text);
