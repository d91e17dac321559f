#pragma once
// The parameter maps bound to a data module: built over its images, and laid out for the version
// of the data about to be loaded.

#include "params/ParamMaps.h"

class TData1;

// Creates the maps over the images of `data` (the US edition's texts when `usEdition`) and
// tells the data module where the RP access codes are.
ParamMapSet CreateParamMaps(QObject* owner, TData1& data, bool usEdition);
// The same for the edition of the run (USEdition).
ParamMapSet CreateParamMaps(QObject* owner, TData1& data);

// LayOutParamWLe10 for data of a panel type and version: the alternative layout for a type 10
// panel whose version has feature 17.
void LayOutParamWLe10(const ParamMapSet& maps, unsigned type, const QString& version);
