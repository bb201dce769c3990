#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace kv {

// The program's INI file, held in memory: the whole file is read when the object is
// made and reaches the disk only through UpdateFile (destroying the object writes
// nothing). Section and key names compare without case and keep the case they were
// first written with; sections, keys, comments and blank lines keep their order.
// Files are read as UTF-8 (Latin-1 when the bytes are not valid UTF-8), with CRLF or
// LF line ends, and written as UTF-8 with the line ends they were read with.
// An empty section argument means the default section.
class TMyIniFile {
public:
    TMyIniFile() = default;
    // A missing file reads as empty; so does one that cannot be read, which then
    // refuses UpdateFile instead of being replaced by a partial copy.
    explicit TMyIniFile(const QString& fileName, const QString& defaultSection = {});

    // INI text kept elsewhere (a database blob): no file behind it.
    static TMyIniFile FromString(const QString& text, const QString& defaultSection = {});
    void LoadFromString(const QString& text);
    QString SaveToString() const;

    QString FileName() const { return m_fileName; }
    QString DefaultSection() const { return m_defaultSection; }
    void SetDefaultSection(const QString& section) { m_defaultSection = section; }
    // Whether anything changed since the file was read or last written.
    bool Modified() const { return m_modified; }

    QString ReadKey(const QString& key, const QString& section = {}) const;
    // True also for a key present with an empty value.
    bool KeyExists(const QString& key, const QString& section = {}) const;

    QString ReadString(const QString& section, const QString& key, const QString& def = {}) const;
    void WriteString(const QString& section, const QString& key, const QString& value);
    // Decimal, or hexadecimal after "$" or "0x"; the default when not a number.
    int ReadInteger(const QString& section, const QString& key, int def = 0) const;
    void WriteInteger(const QString& section, const QString& key, int value);
    // Numbers other than 0 are true; the default when not a number.
    bool ReadBool(const QString& section, const QString& key, bool def = false) const;
    void WriteBool(const QString& section, const QString& key, bool value);
    // Written with "."; read with "." or ",", so a file travels between locales.
    double ReadFloat(const QString& section, const QString& key, double def = 0.0) const;
    void WriteFloat(const QString& section, const QString& key, double value);

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    QStringList ReadSections() const;
    QStringList ReadSection(const QString& section) const;       // key names
    QStringList ReadSectionValues(const QString& section) const; // "key=value"
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& key);
    void Clear();

    // Writes the file when something changed, through a temporary file renamed over
    // it, so a failed or interrupted write leaves the old file whole. True when the
    // file is up to date afterwards.
    bool UpdateFile();
    QString ErrorString() const { return m_error; }

private:
    struct Entry {
        QString key; // empty: a comment, blank or unparsed line kept as it was
        QString value;
        QString raw;
    };
    struct Section {
        QString name; // empty: the lines before the first section header
        std::vector<Entry> entries;
    };

    const Section* findSection(const QString& name) const;
    Section* findSection(const QString& name);
    const Entry* findEntry(const QString& section, const QString& key) const;
    QString sectionName(const QString& section) const;

    QString m_fileName;
    QString m_defaultSection;
    QString m_lineEnd = QStringLiteral("\n");
    std::vector<Section> m_sections;
    bool m_modified = false;
    bool m_unreadable = false;
    QString m_error;
};

} // namespace kv
