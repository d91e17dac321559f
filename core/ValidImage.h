#pragma once
// A panel image that holds in every field a value its form accepts: the lowest valid value of
// every parameter (what a new data file starts from), and the check that an image's shown
// fields take their own values. The command-line tool, the simulator's demo panels and the
// tests share them, so all three mean the same by "valid".

#include <QStringList>

class TData1;
struct ParamMapSet;
struct WLe10State;

// The data module's panel form loaded without widgets over its image (PanelType, PanelVersion
// set, ParData allocated): for types 10 and 15, and 6 and 11, the form's load with the factory
// page shown, so that every field it may show is laid out; nothing for the other types.
void LoadFormForValidity(const ParamMapSet& maps, TData1& data, WLe10State& state);

// Writes the lowest value each parameter of the image accepts where it holds another, then, for
// types 10 and 15, the lowest value the form's own rules take in every field that still refuses
// its value (limits that follow other fields, values packed into panel bytes). `state` is what
// LoadFormForValidity decided.
void WriteLowestValidImage(const ParamMapSet& maps, TData1& data, WLe10State& state);

// The shown fields of the hosted form whose stored value the field refuses, as NAME[ITEM]="TEXT":
// on the type 10/15 form by the form's rules, on the type 6/11 form and the parameter list page by
// the box's checks (its fields over the image; scratch columns hold no panel bytes).
// Empty when every field accepts its own value.
QStringList RefusedFieldValues(const ParamMapSet& maps, TData1& data, WLe10State& state);
