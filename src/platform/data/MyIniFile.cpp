/*
 * Reads INI text into an ordered list of sections and entries, changes it in memory and writes it
 * back on request. Comments, blank lines and other lines without a usable key stay as raw entries
 * in their place, so they survive a save. Lookups ignore case and go through findSection and
 * findEntry, with an empty section name standing for the default section. Changes only set
 * m_modified; nothing reaches the disk until UpdateFile is called.
 */
#include "platform/data/MyIniFile.h"

#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <QStringDecoder>
#include <utility>

namespace kv {

namespace {

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool hasLineBreak(const QString& s) {
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

// A key that would not read back as the same key is refused.
bool validKey(const QString& key) {
    // A key "a=b" written with value 1 would read back as key "a" with value "b=1".
    if (key.isEmpty() || hasLineBreak(key) || key.contains(QLatin1Char('='))) return false;
    const QChar first = key.at(0);
    // The parser takes a line starting with ; or # as a comment, and a line such as [k=v] as a
    // section header.
    return first != QLatin1Char('[') && first != QLatin1Char(';') && first != QLatin1Char('#');
}

// An empty name is refused because findSection never matches one, so a value stored under it could
// not be found again. This also stops a write that gives no section when there is no default.
bool validSection(const QString& section) {
    return !section.isEmpty() && !hasLineBreak(section) && !section.contains(QLatin1Char(']'));
}

// A line break inside a value would start a new line of the file.
QString cleanValue(const QString& value) {
    // The pair is replaced before the single characters so that a Windows line break becomes one
    // space, not two.
    QString v = value;
    v.replace(QLatin1String("\r\n"), QLatin1String(" "));
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return v.trimmed();
}

QString decode(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    // Bytes that are not valid UTF-8 are read as Latin-1, which accepts any byte. UpdateFile
    // encodes as UTF-8 whatever the source was, so such a file changes encoding on its first save.
    if (utf8.hasError()) return QString::fromLatin1(bytes);
    return text;
}

} // namespace

TMyIniFile::TMyIniFile(const QString& fileName, const QString& defaultSection)
    : m_fileName(fileName), m_defaultSection(defaultSection) {
    QFile file(fileName);
    // A missing file is not an error: the object starts empty, and UpdateFile creates the file
    // once something has been written.
    if (!file.exists()) return;
    if (!file.open(QIODevice::ReadOnly)) {
        m_unreadable = true;
        m_error = file.errorString();
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_unreadable = true;
        m_error = file.errorString();
        return;
    }
    LoadFromString(decode(bytes));
    // Loading into the empty object has marked it as modified; clearing the flag keeps UpdateFile
    // from rewriting a file nobody changed.
    m_modified = false;
}

TMyIniFile TMyIniFile::FromString(const QString& text, const QString& defaultSection) {
    TMyIniFile ini;
    ini.m_defaultSection = defaultSection;
    ini.LoadFromString(text);
    ini.m_modified = false;
    return ini;
}

// Replaces the whole content, then compares the saved form before and after, so loading equivalent
// text leaves m_modified as it was. The flag is never cleared here; the constructor and FromString
// do that themselves.
void TMyIniFile::LoadFromString(const QString& text) {
    const QString before = SaveToString();
    m_sections.clear();
    // A single CRLF anywhere selects CRLF for every line written later, so mixed line ends become
    // uniform on save.
    m_lineEnd = text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");

    QStringList lines = text.split(QLatin1Char('\n'));
    // Text ending in a line break splits into one extra empty piece; keeping it would add a blank
    // line at each load and save.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    Section* current = nullptr;
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        const QString trimmed = line.trimmed();
        const QString header = trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))
                                   ? trimmed.mid(1, trimmed.size() - 2).trimmed()
                                   : QString();
        // Empty brackets give an empty header, so that line falls through and is kept as a raw
        // entry.
        if (!header.isEmpty()) {
            // A section met twice is one section, as the readers of these files expect.
            current = findSection(header);
            if (!current) {
                m_sections.push_back({header, {}});
                current = &m_sections.back();
            }
            continue;
        }
        // Lines before the first header go into a nameless section. It is saved without a header
        // and lookups cannot reach it, but its lines are preserved.
        if (!current) {
            m_sections.push_back({QString(), {}});
            current = &m_sections.back();
        }
        Entry entry;
        entry.raw = line;
        const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
        // The first equals sign divides the line, so "a=b=c" gives key "a" and value "b=c". A line
        // starting with the sign has no key and stays raw.
        if (eq > 0 && !trimmed.startsWith(QLatin1Char(';')) && !trimmed.startsWith(QLatin1Char('#'))) {
            entry.key = trimmed.left(eq).trimmed();
            entry.value = trimmed.mid(eq + 1).trimmed();
        }
        current->entries.push_back(std::move(entry));
    }
    if (SaveToString() != before) m_modified = true;
}

QString TMyIniFile::SaveToString() const {
    QString out;
    for (const Section& section : m_sections) {
        if (!section.name.isEmpty()) out += QLatin1Char('[') + section.name + QLatin1Char(']') + m_lineEnd;
        for (const Entry& e : section.entries) {
            // An entry with a key is rebuilt from its parts, so "a = 1" is saved as "a=1"; only
            // keyless entries keep their original spacing.
            out += e.key.isEmpty() ? e.raw : e.key + QLatin1Char('=') + e.value;
            out += m_lineEnd;
        }
    }
    return out;
}

QString TMyIniFile::sectionName(const QString& section) const {
    return section.isEmpty() ? m_defaultSection : section;
}

const TMyIniFile::Section* TMyIniFile::findSection(const QString& name) const {
    if (name.isEmpty()) return nullptr;
    for (const Section& s : m_sections)
        if (sameName(s.name, name)) return &s;
    return nullptr;
}

TMyIniFile::Section* TMyIniFile::findSection(const QString& name) {
    // Dropping const is allowed because this overload runs on a non-const object, whose sections
    // are therefore not const either.
    return const_cast<Section*>(std::as_const(*this).findSection(name));
}

// When a key occurs twice in a section, the first one wins; WriteString updates that same one.
const TMyIniFile::Entry* TMyIniFile::findEntry(const QString& section, const QString& key) const {
    const Section* s = findSection(sectionName(section));
    if (!s) return nullptr;
    const QString wanted = key.trimmed();
    if (wanted.isEmpty()) return nullptr;
    for (const Entry& e : s->entries)
        if (!e.key.isEmpty() && sameName(e.key, wanted)) return &e;
    return nullptr;
}

QString TMyIniFile::ReadKey(const QString& key, const QString& section) const {
    return ReadString(section, key);
}

bool TMyIniFile::KeyExists(const QString& key, const QString& section) const {
    return findEntry(section, key) != nullptr;
}

QString TMyIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    const Entry* e = findEntry(section, key);
    return e ? e->value : def;
}

// Updates the key in place, keeping its position and existing spelling, or adds it, creating the
// section if needed. Names are trimmed before the checks, and an invalid one leaves the content
// untouched with just a logged warning.
void TMyIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    const QString sectionKey = sectionName(section).trimmed();
    const QString name = key.trimmed();
    if (!validSection(sectionKey) || !validKey(name)) {
        qWarning("TMyIniFile: refused to write an invalid section or key name");
        return;
    }
    const QString v = cleanValue(value);
    Section* s = findSection(sectionKey);
    if (!s) {
        // A blank line before a new section, as people write them.
        if (!m_sections.empty()) {
            auto& last = m_sections.back().entries;
            if (!last.empty() && !(last.back().key.isEmpty() && last.back().raw.trimmed().isEmpty()))
                last.push_back({});
        }
        m_sections.push_back({sectionKey, {}});
        s = &m_sections.back();
    }
    auto insertAt = s->entries.end();
    for (auto it = s->entries.begin(); it != s->entries.end(); ++it) {
        if (it->key.isEmpty()) continue;
        if (sameName(it->key, name)) {
            // Writing the value already stored does not count as a change, so it causes no file
            // write later.
            if (it->value == v) return;
            it->value = v;
            m_modified = true;
            return;
        }
        // Remembers the place after the last key seen, so a new key lands ahead of any comments
        // that follow it.
        insertAt = it + 1;
    }
    // New keys go after the section's last key, before its trailing blank lines.
    if (insertAt == s->entries.end() && !s->entries.empty()) {
        insertAt = s->entries.end();
        while (insertAt != s->entries.begin() && (insertAt - 1)->key.isEmpty() &&
               (insertAt - 1)->raw.trimmed().isEmpty())
            --insertAt;
    }
    s->entries.insert(insertAt, Entry{name, v, QString()});
    m_modified = true;
}

// Accepts decimal, or hexadecimal after $ or 0x: "$10" and "0x10" both give 16. Hexadecimal is
// parsed as unsigned and then cast, so "$FFFFFFFF" gives -1. Empty, malformed or out-of-range text
// gives def.
int TMyIniFile::ReadInteger(const QString& section, const QString& key, int def) const {
    const QString text = ReadString(section, key).trimmed();
    bool ok = false;
    int value = 0;
    if (text.startsWith(QLatin1Char('$')))
        value = static_cast<int>(text.mid(1).toUInt(&ok, 16));
    else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = static_cast<int>(text.mid(2).toUInt(&ok, 16));
    else
        value = text.toInt(&ok, 10);
    return ok ? value : def;
}

void TMyIniFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

bool TMyIniFile::ReadBool(const QString& section, const QString& key, bool def) const {
    // Any nonzero number is true; a word such as "true" is not a number and gives def.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TMyIniFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TMyIniFile::ReadFloat(const QString& section, const QString& key, double def) const {
    QString text = ReadString(section, key).trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : def;
}

void TMyIniFile::WriteFloat(const QString& section, const QString& key, double value) {
    // The shortest form that reads back as the same double: 0.1 is stored as "0.1", without
    // trailing digits.
    WriteString(section, key, QString::number(value, 'g', QLocale::FloatingPointShortest));
}

bool TMyIniFile::SectionExists(const QString& section) const {
    return findSection(sectionName(section)) != nullptr;
}

bool TMyIniFile::ValueExists(const QString& section, const QString& key) const {
    return findEntry(section, key) != nullptr;
}

QStringList TMyIniFile::ReadSections() const {
    QStringList names;
    for (const Section& s : m_sections)
        if (!s.name.isEmpty()) names << s.name;
    return names;
}

QStringList TMyIniFile::ReadSection(const QString& section) const {
    QStringList keys;
    if (const Section* s = findSection(sectionName(section)))
        for (const Entry& e : s->entries)
            if (!e.key.isEmpty()) keys << e.key;
    return keys;
}

QStringList TMyIniFile::ReadSectionValues(const QString& section) const {
    QStringList values;
    if (const Section* s = findSection(sectionName(section)))
        for (const Entry& e : s->entries)
            if (!e.key.isEmpty()) values << e.key + QLatin1Char('=') + e.value;
    return values;
}

void TMyIniFile::EraseSection(const QString& section) {
    const QString name = sectionName(section);
    if (name.isEmpty()) return;
    const auto before = m_sections.size();
    std::erase_if(m_sections, [&](const Section& s) { return sameName(s.name, name); });
    if (m_sections.size() != before) m_modified = true;
}

void TMyIniFile::DeleteKey(const QString& section, const QString& key) {
    Section* s = findSection(sectionName(section));
    const QString name = key.trimmed();
    if (!s || name.isEmpty()) return;
    // Removes every entry with this name, not just the first, so an earlier duplicate cannot leave
    // a later one to take its place in lookups.
    const auto removed =
        std::erase_if(s->entries, [&](const Entry& e) { return !e.key.isEmpty() && sameName(e.key, name); });
    if (removed > 0) m_modified = true;
}

void TMyIniFile::Clear() {
    if (m_sections.empty()) return;
    m_sections.clear();
    m_modified = true;
}

bool TMyIniFile::UpdateFile() {
    // Tested before the file name, so an unchanged object without a file still reports success.
    if (!m_modified) return true;
    if (m_fileName.isEmpty()) {
        m_error = QStringLiteral("no file name");
        return false;
    }
    if (m_unreadable) {
        // What we hold is not the file's content: writing it would lose the rest.
        m_error = QStringLiteral("the file could not be read: ") + m_error;
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failure
    // before that leaves the old content in place. m_modified stays set on failure, and a later
    // call tries again.
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = file.errorString();
        return false;
    }
    const QByteArray bytes = SaveToString().toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        m_error = file.errorString();
        file.cancelWriting();
        return false;
    }
    m_modified = false;
    m_error.clear();
    return true;
}

} // namespace kv
