#pragma once
// IniFile: the configuration file object. Section names and keys compare without regard to
// case; every value set is written to the file at once (through a temporary file renamed over
// the old one, so an interrupted write never leaves half a file). Comment lines and the order
// of sections and keys are kept. Files are written in UTF-8; a file that is not valid UTF-8 is
// read as Windows-1252, as older configuration files are.

#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

// Raised when the file cannot be written.
class EIniFileException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class IniFile {
public:
    explicit IniFile(const QString& fileName);

    const QString& FileName() const { return m_fileName; }

    QString ReadString(const QString& section, const QString& key, const QString& fallback = {}) const;
    int ReadInteger(const QString& section, const QString& key, int fallback) const;
    bool ReadBool(const QString& section, const QString& key, bool fallback) const;
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);

    QStringList ReadSections() const;
    QStringList ReadSection(const QString& section) const;        // keys
    QStringList ReadSectionValues(const QString& section) const;  // key=value lines
    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& key);

    // Makes sure everything set so far is on disk.
    void UpdateFile();

private:
    struct Line {
        QString key;    // empty for a comment or blank line
        QString value;  // the value, or the whole raw line when key is empty
    };
    struct Section {
        QString name;
        std::vector<Line> lines;
    };

    void load();
    void save() const;
    const Section* findSection(const QString& name) const;
    Section* findSection(const QString& name);
    static const Line* findKey(const Section& section, const QString& key);

    QString m_fileName;
    std::vector<Section> m_sections;  // the first one, without name, holds lines before any section
};
