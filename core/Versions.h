#pragma once
// Panel types, firmware version numbers and what each version supports.

#include "params/PanelTypes.h"

#include <QString>
#include <QStringList>
#include <vector>

// Length of a parameter image of the type: 4096 for the known types, 0 for any other.
int ExpectedImageLength(unsigned type);
// Image lengths a data file of the type may carry: the expected one, 3168 and 4090.
bool IsAcceptedImageLength(unsigned type, int length);

// Panel type of a service directory entry from its type text (10, 11 or 15).
unsigned DetectPanelType(const QString& typeText);

// "S5.02.06" -> 0x50206: dots removed, padded right with '0' to six characters, and the five
// characters after the first read as hexadecimal (0 when they are not).
int VersionNumber(const QString& version);

// The firmware feature test: does the version of a panel of this type support the feature?
bool VersionHasFeature(const QString& version, int feature, unsigned type);

// Version text of a module signature: bytes 2, 3, 4 as five hexadecimal digits with points
// ("5.02.06" for 05 02 06); empty for a signature shorter than 5 bytes.
QString SignVersionText(const QByteArray& signature);

// Position of the version among the known versions of its type (plus the list's base).
int VersionIndex(unsigned type, const QString& version);

// The known-version list a model code of the new-template dialog selects (10 and 101: type 10
// without and with feature 17; 11: types 6 and 11; 15 and 151: type 15 without and with feature
// 31); empty for any other code.
std::vector<int> KnownVersionList(int modelCode);

// Compatibility class: two data sets of the same class fit each other.
int VersionClass(unsigned type, const QString& version);

// Address ranges "first-last" excluded from change detection and download (purpose 1) or from
// the view of changes and the comparison of files (purpose 4).
QStringList RangesFor(const QString& version, int purpose, unsigned type, bool usEdition);

// A stored range text as lines: "," and ";" separate entries; blank entries are dropped.
QStringList RangeTextToLines(const QString& text);
