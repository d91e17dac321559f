#pragma once
// Templates applied to parameter images, without windows: the window's template mode, and
// vantor-cli's template commands, take the same steps.
//
// Template data is one line per value: "offset=Base64" (bytes from the offset on) or
// "offset=value,mask" (the bits of mask at the offset take those of value), offsets and numbers
// in decimal.

#include <QByteArray>
#include <QList>
#include <QString>

class TData1;
class TParameter;
struct ParamMapSet;

// What applying the lines did: the lines written, and those skipped because their offset is not a
// number inside the image, their bytes would run past its end, or their value is not Base64.
struct TemplateApplied {
    int applied = 0;
    int skipped = 0;
};

// Writes the template lines into `image`. With `reference` (the same length as `image`) each
// written byte of a Base64 line is marked there as differing from the image (image byte + 1) and
// each written bit of a value line as the complement of the value's bit, so that change
// tracking sees exactly the template's items. Never writes outside either buffer.
TemplateApplied ApplyTemplateLines(QByteArray& image, QByteArray* reference, const QByteArray& data);

// Re-writes, item by item, the telephone numbers of the communication grid's first column and of
// the service, call-back and SMS centre boxes (read as text, written back), so that their stored
// form is in the image even where it was all zeros. For panel types 6, 10, 11 and 15.
void RewriteNumberParams(const ParamMapSet& maps, TData1& data);
// The same in the reference image (when it is as long as ParData), so that re-writing the numbers
// does not itself count as a change: marking the open data's changes must not mark telephone
// numbers nobody edited, which a template would then write over every panel's own.
void RewriteNumberParamsOfReference(const ParamMapSet& maps, TData1& data);

// The image of a template: ParData becomes a zero-filled image, the number parameters are
// re-written, the reference becomes a copy of that empty image, and then the lines are applied
// and marked in the reference.
TemplateApplied ApplyTemplateToData(const ParamMapSet& maps, TData1& data, const QByteArray& templateData);

// The panel types a template may hold: 10, 11 and 15.
bool TemplatePanelType(unsigned type);

// ---- The new-template dialog

// The version ranges offered for a model code (10, 101, 11, 15, 151), oldest first: each known
// version v gives "S" and v + 1 as five hexadecimal digits (S3.03.05), followed by " - " and the
// next known version when a gap lies between them (its last four digits' "F" read as "9").
QStringList TemplateVersionChoices(int modelCode);
// The panel type of a model code: the code, divided by 10 when above 100.
unsigned TemplatePanelTypeOf(int modelCode);

// The choices of the dialog kept for the run: the model code and the version index chosen when
// it last closed (-1: none yet). The first dialog offers model 10 with its newest range.
struct TemplateDialogMemory {
    int modelCode = -1;
    int versionIndex = -1;
};

// The window fields of a template being edited.
struct TemplateDoc {
    QString fileName;  // empty: not saved yet
    QByteArray data;   // the "Data" stream
    QString comment;
};

// The name a template shows for its file: the file name's first 50 characters without the part
// from its last "." on (unless that "." is the first character).
QString TemplateShownName(const QString& fileName);
