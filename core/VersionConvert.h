#pragma once
// Converting the open parameter image to a newer firmware version through the converter library
// (libkelvix.so): the panel kinds, the checks and the effects on the data module. The convert
// dialog and `vantor-cli convert` both go through these functions, so they write the same data.

#include <QByteArray>
#include <QString>
#include <functional>

class TData1;

// The kinds of panel the conversion tells apart, with what the version edit shows and takes.
enum class ConvertKindId { Type6, Hybrid, Gprs, Family5, Base10, Type15A, Type15B, Broadband };

struct ConvertKind {
    ConvertKindId id;
    QString prefix;      // shown before the edit: "S3.", "S4.10."
    int maxLength;       // of the typed part
    int base;            // added to the typed number
    QString folder;      // the conversion-information folder passed to the converter
    int low, high;       // valid target numbers (high < 0: any)
    bool broadbandShift; // broadband with feature 2 of type 11: the middle byte is stored 0x30 lower
};

// Whether data of the panel type can be converted (the wireless types 6, 10, 11 and 15).
bool ConvertServesType(unsigned type);

// The kind of the data: panel type and features of the version.
ConvertKind ConvertKindFor(unsigned type, const QString& version);

// A version text as a number: a leading "S"/"s" dropped, the first two points removed, the first
// five characters read as hexadecimal (0 when they are not).
int ConvertVersionNumber(const QString& text);
// 0x30201 -> "S3.02.01".
QString ConvertVersionText(int number);

// Whether the typed part of a version may take the character (type 6: digits only; other kinds
// digits and one point after the first character).
bool ConvertAcceptsChar(const ConvertKind& kind, const QString& typed, QChar c);

// The dialog's own texts by index (0 "Not a valid version number." ... 11 "Conversion successfully
// done. ..."); empty for the unused indexes.
QString ConvertMessage(int index);
// The text shown for a panel kind without conversion data.
QString NoConversionDataText(const ConvertKind& kind);

// How a conversion request ends after the checks.
enum class ConvertVerdict {
    InvalidVersion,     // message 0, the dialog stays open
    Downgrade,          // message 4, stays open
    NoConversionNeeded, // message 7, stays open
    NoConversionData,   // in message 6's place: the installation has no conversion data for the kind
    Corrupted,          // message 6: the converter or its folder failed
    AlreadyLatest,      // message 10
    AskUpToHighest,     // message 5 ("?" = highestText): Yes converts up to the highest known version
    Convert,            // the converter runs
    Relabel,            // the data are taken as they are, only the version changes
};

struct ConvertPlan {
    ConvertVerdict verdict = ConvertVerdict::InvalidVersion;
    int current = 0;          // number of the open data's version
    int target = 0;           // number asked for (the highest known after a Yes)
    QByteArray reachable;     // the version text the converter reaches (its in/out buffer)
    int highest = 0;          // the highest version the folder knows
    QString highestText;      // as shown in message 5
};

// The host set-up of the converter: where its folders live and how its one message box is shown.
struct ConvertHost {
    QString folder;  // the data folder (AppFolders::DataFolder)
    std::function<void(const QString&)> showMessage;
};

// The checks of the dialog's OK, up to the question: `typed` is the text of the version edit.
ConvertPlan PlanConversion(const ConvertKind& kind, unsigned type, const QString& connectedVersion, const QString& typed,
                           const ConvertHost& host);
// After the user said Yes to AskUpToHighest: convert up to the highest known version.
void AcceptHighest(ConvertPlan& plan);

// The text the data are labelled with after the conversion.
QString ConvertTargetText(const ConvertKind& kind, const ConvertPlan& plan);

// Runs the converter (or only relabels) and applies the result to the data: the new image, the
// version, images sized for the type, the reference image, module signatures (Names 512..991)
// cleared to 0xFF, the event log emptied. Returns the message index that ends the dialog: 11 done,
// 6 the converter failed, 8 no memory; the data are unchanged unless it is 11.
int RunConversion(TData1& data, const ConvertKind& kind, const ConvertPlan& plan, const ConvertHost& host);
