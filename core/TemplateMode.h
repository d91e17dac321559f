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
#include <cstdint>

class TData1;
class TParameter;
struct ParamMapSet;

// A template line that was not applied, and why.
struct SkippedTemplateLine {
    enum class Why { NotReadable, OutsideImage, Protected };
    QByteArray line;
    Why why = Why::NotReadable;
    int offset = -1;   // the line's offset when it is a number
    int length = 0;    // the bytes it would have written (Base64 lines), 1 for value,mask lines
    QString area;      // Protected: the download hole it touches
    uint8_t mask = 0xFF;  // value,mask lines: the bits it would have written
};

// What applying the lines did: the lines written, and those skipped because their offset is not a
// number inside the image, their bytes would run past its end, their value is not Base64, or
// they would write inside an area no download of changes sends.
struct TemplateApplied {
    int applied = 0;
    int skipped = 0;
    QList<SkippedTemplateLine> skippedLines;
};

// Writes the template lines into `image`. With `reference` (the same length as `image`) each
// written byte of a Base64 line is marked there as differing from the image (image byte + 1) and
// each written bit of a value line as the complement of the value's bit, so that change
// tracking sees exactly the template's items. Never writes outside either buffer. What lies in
// one of `protectedAreas` (lines "first-last") is left out and listed as skipped (a Base64 line's
// other bytes are written): a download of changes would never send it, so the file would hold
// what the panel does not.
TemplateApplied ApplyTemplateLines(QByteArray& image, QByteArray* reference, const QByteArray& data,
                                   const QStringList& protectedAreas = {});

// Why a template does not fit the data it is applied to, or empty when it fits: the panel type
// must be the same (a type 11 template also serves type 6 data, whose form is the same) and so
// must the version class, since versions of another class lay out the image differently.
QString TemplateFitRefusal(unsigned templateType, const QString& templateVersion, unsigned dataType,
                           const QString& dataVersion);

// The panel type a template made from data of `panelType` holds: type 6 data gives a type 11
// template (the one model code of the type 6/11 form), every other type its own.
unsigned TemplateTypeOfData(unsigned panelType);

// What a skipped line was, for the user: the fields it holds (by `names`, empty: the bytes) and
// why it was left out.
QString SkippedLineText(const SkippedTemplateLine& skipped, const QStringList& names);

// Every skipped line of `applied` as a text naming its fields among `fields` (the target form's
// fields), or among `otherRows` (the map's other rows) when no field of the form holds it: one
// line each.
QStringList SkippedLinesText(const TemplateApplied& applied, const QList<TParameter*>& fields,
                             const QList<TParameter*>& otherRows, const TData1& data);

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
// Lines inside the download holes of the template's own version are skipped (see
// ApplyTemplateLines).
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
