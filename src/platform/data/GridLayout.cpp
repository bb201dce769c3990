/*
 * Turns the state of a grid view into INI text and lays such text back over a live view. Saving
 * goes through Escrever and loading through Ler, and both take the view options first, then the
 * bands of a banded view, then the columns. The view handed to a load must already hold its bands
 * and columns, because the readers only change entries they can match and add none. Text values
 * pass through a quoting step, so line breaks and outer blanks survive the one-line INI form.
 */
#include "platform/data/GridLayout.h"

#include <algorithm>

#include "platform/data/Cp1252.h"
#include "platform/data/MyIniFile.h"

#include <QFile>
#include <QIODevice>
#include <QStringDecoder>

namespace kv {

namespace {

// These names are part of the stored form: with another name here, layouts already saved would
// read as if their keys were missing.
const QString kGridView = QStringLiteral("GridView");
const QString kBands = QStringLiteral("Bands");
const QString kColumns = QStringLiteral("Columns");

// Section(kBands, 2) gives "Bands\2"; the index is the position in the vector, not the band's id.
QString Section(const QString& base, int i) {
    return base + QLatin1Char('\\') + QString::number(i);
}

// Writes and reads with the state's own value as default, so a missing key keeps it.
struct Escrita {
    // Held by reference, so the INI object must outlive the writer.
    TMyIniFile& ini;
    QString s;
    void str(const char* k, const QString& v) { ini.WriteString(s, QLatin1String(k), EscapeLayoutValue(v)); }
    void num(const char* k, int v) { ini.WriteInteger(s, QLatin1String(k), v); }
    void flag(const char* k, bool v) {
        ini.WriteString(s, QLatin1String(k), v ? QStringLiteral("1") : QStringLiteral("0"));
    }
};

struct Leitura {
    const TMyIniFile& ini;
    QString s;
    // Asks for the key first, so a missing key keeps the caller's value while a key stored empty
    // clears it.
    void str(const char* k, QString& v) const {
        if (ini.ValueExists(s, QLatin1String(k)))
            v = UnescapeLayoutValue(ini.ReadString(s, QLatin1String(k)));
    }
    // The current value goes in as the default, which is how a missing key leaves it unchanged.
    void num(const char* k, int& v) const { v = ini.ReadInteger(s, QLatin1String(k), v); }
    void flag(const char* k, bool& v) const { v = ini.ReadBool(s, QLatin1String(k), v); }
};

} // namespace

// Gives a position in the vector, not an id; the first band wins when two share an id, and -1
// means none.
int TGridViewState::bandById(int id) const {
    for (int i = 0; i < bands.size(); ++i)
        if (bands[i].id == id) return i;
    return -1;
}

int TGridViewState::columnByName(const QString& n) const {
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(n, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// Quotes only what would not survive as a plain line: line breaks, outer blanks, or a value that
// already has quotes at both ends. That last case keeps the pair from being taken for the layout's
// own: "A" with its quotes is stored as "\"A\"" and comes back with them. A plain path such as
// C:\new is stored untouched, and since it has no outer quotes its \n is not read as a line break.
QString EscapeLayoutValue(const QString& value) {
    const bool entreAspas =
        value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'));
    if (!value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r')) && !entreAspas &&
        value == value.trimmed())
        return value;
    QString out = QStringLiteral("\"");
    for (const QChar c : value) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('"'))
            out += QStringLiteral("\\\"");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

// Undoes EscapeLayoutValue. Without a quote at both ends the text is returned untouched,
// backslashes included; a lone quote character is too short to be a pair and stays too.
QString UnescapeLayoutValue(const QString& stored) {
    if (stored.size() < 2 || !stored.startsWith(QLatin1Char('"')) || !stored.endsWith(QLatin1Char('"')))
        return stored;
    const QString inner = stored.mid(1, stored.size() - 2);
    QString out;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        // A backslash at the very end has nothing to escape and is kept as a character.
        if (c != QLatin1Char('\\') || i + 1 == inner.size()) {
            out += c;
            continue;
        }
        // Steps over the escaped character, so the second backslash of a pair does not start a new
        // escape.
        const QChar n = inner[++i];
        if (n == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (n == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else
            out += n; // "\\" and "\""
    }
    return out;
}

// Name and ClassName are written for the record only; ReadGridViewOptions does not read them back.
// The band keys go out only for a banded view, and the reader tests the same flag, so the two must
// change together.
bool WriteGridViewOptions(const TGridViewState& v, TMyIniFile* ini) {
    if (!ini) return false;
    Escrita w{*ini, kGridView};
    w.str("Name", v.name);
    w.str("ClassName", v.className);
    if (v.banded) {
        w.flag("BandCaptionsIsColumnAlternateCaption", v.bandCaptionsIsColumnAlternateCaption);
        w.flag("BandHeaderEndEllipsis", v.bandHeaderEndEllipsis);
        w.num("BandHeaderHeight", v.bandHeaderHeight);
        w.num("BandHeaderLineCount", v.bandHeaderLineCount);
        w.flag("BandHeaders", v.bandHeaders);
        // GridMode needs a view that is both banded and data bound, here and in the reader.
        if (v.dataBound) w.flag("GridMode", v.gridMode);
    }
    w.flag("CellAutoHeight", v.cellAutoHeight);
    w.flag("CellEndEllipsis", v.cellEndEllipsis);
    w.flag("ColumnAutoWidth", v.columnAutoWidth);
    w.flag("Footer", v.footer);
    w.flag("GroupByBox", v.groupByBox);
    // Only what differs from a plain view, so a view that never grouped reads as before.
    if (v.groupFooters != 1) w.num("GroupFooters", v.groupFooters);
    if (v.dateGrouping != 0) w.num("DateTimeGrouping", v.dateGrouping);
    if (!v.dateFormat.isEmpty()) w.str("DateFormat", v.dateFormat);
    if (v.dateFilters != 0xff) w.num("DateTimeFilters", v.dateFilters);
    if (!v.font.isEmpty()) w.str("Font", v.font);
    if (!v.textColor.isEmpty()) w.str("FontColor", v.textColor);
    w.flag("Navigator", v.navigator);
    w.flag("PreviewVisible", v.previewVisible);
    if (!v.previewColumn.isEmpty()) w.str("PreviewColumn", v.previewColumn);
    return true;
}

bool WriteGridBands(const TGridViewState& v, TMyIniFile* ini) {
    if (!ini) return false;
    // The reader walks the numbered sections up to this count, so sections beyond it are ignored.
    ini->WriteInteger(kBands, QStringLiteral("Count"), int(v.bands.size()));
    for (int i = 0; i < v.bands.size(); ++i) {
        const TGridBandState& b = v.bands[i];
        Escrita w{*ini, Section(kBands, i)};
        w.num("ID", b.id);
        w.str("Caption", b.caption);
        w.num("Width", b.width);
        w.flag("Visible", b.visible);
        w.num("Tag", b.tag);
        w.num("FixedKind", b.fixedKind);
        w.num("HeaderAlignmentHorz", b.alignHorz);
        w.num("HeaderAlignmentVert", b.alignVert);
        w.flag("HoldOwnColumnsOnly", b.holdOwnColumnsOnly);
        w.flag("Moving", b.moving);
        w.flag("Sizing", b.sizing);
        w.num("BandIndex", b.bandIndex);
        w.num("ColIndex", b.colIndex);
    }
    return true;
}

// Each section number is the column's place in the vector, while the "Index" key holds the state's
// own index; the two may differ. The name is what ties a section to a column on reading, so a
// column without one is skipped there.
bool WriteGridColumns(const TGridViewState& v, TMyIniFile* ini) {
    if (!ini) return false;
    ini->WriteInteger(kColumns, QStringLiteral("Count"), int(v.columns.size()));
    for (int i = 0; i < v.columns.size(); ++i) {
        const TGridColumnState& c = v.columns[i];
        Escrita w{*ini, Section(kColumns, i)};
        w.num("ID", c.id);
        w.str("Name", c.name);
        w.str("Caption", c.caption);
        w.str("AlternateCaption", c.alternateCaption);
        w.num("Width", c.width);
        w.flag("Visible", c.visible);
        w.num("Tag", c.tag);
        w.num("HeaderAlignmentHorz", c.alignHorz);
        w.num("HeaderAlignmentVert", c.alignVert);
        w.num("Index", c.index);
        if (v.banded) {
            w.num("BandIndex", c.bandIndex);
            w.num("ColIndex", c.colIndex);
            w.num("LineCount", c.lineCount);
            w.num("RowIndex", c.rowIndex);
        }
        w.num("SortIndex", c.sortIndex);
        w.num("SortOrder", c.sortOrder);
        w.num("GroupIndex", c.groupIndex);
    }
    return true;
}

// Overwrites only what has a key. The view's columns must be in place beforehand, since the
// preview column is looked up among them.
bool ReadGridViewOptions(TGridViewState& v, const TMyIniFile* ini) {
    if (!ini) return false;
    const Leitura r{*ini, kGridView};
    if (v.banded) {
        r.flag("BandCaptionsIsColumnAlternateCaption", v.bandCaptionsIsColumnAlternateCaption);
        r.flag("BandHeaderEndEllipsis", v.bandHeaderEndEllipsis);
        r.num("BandHeaderHeight", v.bandHeaderHeight);
        r.num("BandHeaderLineCount", v.bandHeaderLineCount);
        r.flag("BandHeaders", v.bandHeaders);
        if (v.dataBound) r.flag("GridMode", v.gridMode);
    }
    r.flag("CellAutoHeight", v.cellAutoHeight);
    r.flag("CellEndEllipsis", v.cellEndEllipsis);
    r.flag("ColumnAutoWidth", v.columnAutoWidth);
    r.flag("Footer", v.footer);
    r.flag("GroupByBox", v.groupByBox);
    r.num("GroupFooters", v.groupFooters);
    r.num("DateTimeGrouping", v.dateGrouping);
    // Edited or damaged numbers are forced into the known range: a stored 9 becomes 2 for the
    // footers and 6 for the date grouping.
    v.groupFooters = std::clamp(v.groupFooters, 0, 2);
    v.dateGrouping = std::clamp(v.dateGrouping, 0, 6);
    r.str("DateFormat", v.dateFormat);
    r.num("DateTimeFilters", v.dateFilters);
    // Drops bits outside the eight filter flags, so 0x1ff becomes 0xff.
    v.dateFilters &= 0xff;
    r.str("Font", v.font);
    r.str("FontColor", v.textColor);
    r.flag("Navigator", v.navigator);
    // An empty value takes the preview column away; a name not among the columns
    // leaves none.
    QString preview = v.previewColumn;
    // Starting from the current name makes a missing key compare equal below, which changes
    // nothing. When another column is named, the column's own spelling is taken, not the spelling
    // in the file.
    r.str("PreviewColumn", preview);
    if (preview.isEmpty())
        v.previewColumn.clear();
    else if (preview.compare(v.previewColumn, Qt::CaseInsensitive) != 0)
        v.previewColumn = v.columnByName(preview) >= 0 ? v.columns[v.columnByName(preview)].name : QString();
    r.flag("PreviewVisible", v.previewVisible);
    return true;
}

// Bands are neither added nor removed. A stored section numbered past the view's last band is
// skipped, so with two bands in the view only "Bands\0" and "Bands\1" are looked at.
bool ReadGridBands(TGridViewState& v, const TMyIniFile* ini) {
    if (!ini) return false;
    const int n = ini->ReadInteger(kBands, QStringLiteral("Count"), 0);
    for (int i = 0; i < n; ++i) {
        if (v.bands.size() <= i) continue;
        const Leitura r{*ini, Section(kBands, i)};
        int id = -1;
        r.num("ID", id);
        // The band at the same position is tried first and the search by id comes second, which
        // finds a band that has moved since the layout was saved.
        const int alvo = v.bands[i].id == id ? i : v.bandById(id);
        if (alvo < 0) continue;
        // Defaults from the band at the stored position.
        TGridBandState b = v.bands[i];
        // The copy came from position i, so the target's own id is put back; otherwise a moved
        // band would take on its neighbour's id.
        b.id = v.bands[alvo].id;
        r.str("Caption", b.caption);
        r.num("Width", b.width);
        r.flag("Visible", b.visible);
        r.num("Tag", b.tag);
        r.num("FixedKind", b.fixedKind);
        r.num("HeaderAlignmentHorz", b.alignHorz);
        r.num("HeaderAlignmentVert", b.alignVert);
        r.flag("HoldOwnColumnsOnly", b.holdOwnColumnsOnly);
        r.flag("Moving", b.moving);
        r.flag("Sizing", b.sizing);
        r.num("BandIndex", b.bandIndex);
        r.num("ColIndex", b.colIndex);
        v.bands[alvo] = b;
    }
    return true;
}

// Unlike the bands, a matched column is changed in place, so a missing key keeps that column's own
// value. The stored ID is not read, because the name alone identifies a column.
bool ReadGridColumns(TGridViewState& v, const TMyIniFile* ini) {
    if (!ini) return false;
    const int n = ini->ReadInteger(kColumns, QStringLiteral("Count"), 0);
    for (int i = 0; i < n; ++i) {
        if (v.columns.size() <= i) continue;
        const Leitura r{*ini, Section(kColumns, i)};
        QString nome;
        r.str("Name", nome);
        const int alvo = v.columns[i].name.compare(nome, Qt::CaseInsensitive) == 0 ? i : v.columnByName(nome);
        // A section without a name, or with one the view no longer has, is passed over and the
        // rest still load.
        if (nome.isEmpty() || alvo < 0) continue;
        TGridColumnState& c = v.columns[alvo];
        r.str("Caption", c.caption);
        r.str("AlternateCaption", c.alternateCaption);
        r.num("Width", c.width);
        r.flag("Visible", c.visible);
        r.num("Tag", c.tag);
        r.num("HeaderAlignmentHorz", c.alignHorz);
        r.num("HeaderAlignmentVert", c.alignVert);
        // Only the number changes here; the vector keeps its order, which the position checks of
        // this loop rely on.
        r.num("Index", c.index);
        if (v.banded) {
            r.num("BandIndex", c.bandIndex);
            r.num("ColIndex", c.colIndex);
            r.num("LineCount", c.lineCount);
            r.num("RowIndex", c.rowIndex);
        }
        r.num("SortIndex", c.sortIndex);
        r.num("SortOrder", c.sortOrder);
        r.num("GroupIndex", c.groupIndex);
    }
    return true;
}

namespace {

bool Escrever(const TGridViewState& v, TMyIniFile& ini) {
    bool ok = WriteGridViewOptions(v, &ini);
    // The call stands before "&& ok" so that the section is written even when an earlier one
    // failed.
    if (v.banded) ok = WriteGridBands(v, &ini) && ok;
    return WriteGridColumns(v, &ini) && ok;
}

// Stops at the first reader that fails, but what earlier readers changed in the view stays
// changed.
bool Ler(TGridViewState& v, const TMyIniFile& ini) {
    if (!ReadGridViewOptions(v, &ini)) return false;
    if (v.banded && !ReadGridBands(v, &ini)) return false;
    return ReadGridColumns(v, &ini);
}

// UTF-8 when the bytes are, else Windows-1252.
QString Texto(const QByteArray& bytes) {
    // The whole text is decoded before the error flag is asked; one bad sequence sends all the
    // bytes through the Windows-1252 reading instead.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? FromCp1252(bytes) : text;
}

} // namespace

bool SaveGridViewToIni(const TGridViewState* view, const QString& fileName) {
    if (!view) return false;
    TMyIniFile ini(fileName);
    const bool ok = Escrever(*view, ini);
    // The file is updated first and the result combined after, so a false from Escrever does not
    // keep the file from being written.
    return ini.UpdateFile() && ok;
}

bool LoadGridViewFromIni(TGridViewState* view, const QString& fileName) {
    if (!view) return false;
    QFile f(fileName);
    if (!f.exists()) return true;
    if (!f.open(QIODevice::ReadOnly)) return false;
    return Ler(*view, TMyIniFile::FromString(Texto(f.readAll())));
}

bool SaveGridViewToStream(const TGridViewState* view, QIODevice* stream) {
    if (!view || !stream) return false;
    TMyIniFile ini;
    const bool ok = Escrever(*view, ini);
    QString text = ini.SaveToString();
    // All line ends are brought to LF before they become CRLF; replacing LF directly would turn an
    // existing CRLF into CR CR LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QByteArray bytes = text.toUtf8();
    // A short write counts as a failure, although the bytes already sent stay in the stream.
    return stream->write(bytes) == bytes.size() && ok;
}

bool LoadGridViewFromStream(TGridViewState* view, QIODevice* stream) {
    if (!view || !stream) return false;
    // Takes everything from the current position to the end, so nothing else can follow the layout
    // in the same stream.
    return Ler(*view, TMyIniFile::FromString(Texto(stream->readAll())));
}

} // namespace kv
