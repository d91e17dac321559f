#pragma once
// TParamMap: a parameter map, the TParameter rows of one panel family (plus the images only that
// family uses), read from a data file of one row per line. Also the overlay that patches a map
// with the rows of another.

#include "params/DataInfo.h"
#include "params/Parameter.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <stdexcept>

// A map that cannot be loaded: a malformed row or a reference to a row that does not exist.
class EMapError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TParamMap : public QObject {
    Q_OBJECT
public:
    // Finds the images that rows name ("ParData", "Temp", ...) when the map has no such image.
    using ImageLookup = std::function<TDataInfo*(const QString& name)>;

    TParamMap(QObject* owner, const QString& name);

    // The row of that name, or null.
    TParameter* Param(const QString& name) const { return m_byName.value(name); }
    // The row of that name; raises EMapError when there is none.
    TParameter& Row(const QString& name) const;
    const QList<TParameter*>& Rows() const { return m_rows; }
    TParameter* AddRow(const QString& name);

    TDataInfo* AddImage(const QString& name, const char* address, int length, int recordLength, bool record);
    TDataInfo* Image(const QString& name) const;

    // The image of rows that name none; it is left out of their Address cell.
    TDataInfo* DefaultImage = nullptr;

    // Adds the rows of a map data file. Next-column and shared-list references are resolved by
    // name once all rows are read. Raises EMapError naming the line of any fault.
    void LoadRows(const QString& text, const ImageLookup& images);

    // A row in the notation of the data files; Dump gives every row, one per line.
    QString FormatRow(const TParameter& row) const;
    QStringList Dump() const;

private:
    QList<TParameter*> m_rows;
    QHash<QString, TParameter*> m_byName;
};

// Patches `base` with the rows of `overlay`: a row without Tag changes only the layout numbers
// and the lists it gives; a row with a Tag replaces the base row completely. Rows that the base
// lacks are created in it.
void ApplyMapOverlay(TParamMap& base, const TParamMap& overlay);
