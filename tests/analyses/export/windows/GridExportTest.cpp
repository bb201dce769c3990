/*
 * Checks the export writers (text, HTML, spreadsheet, XML and simple XML) on the files they leave
 * on disk, with no grid or window involved. Fixture holds each row twice, as typed values and as
 * the texts shown, because the formats differ in which they need. Tests write into a temporary
 * folder and read the result back as bytes, through an XML reader or, for a spreadsheet, by unzip,
 * sharedStrings and sheetCells in that order, since cells may refer to strings by their index.
 */
#include "TestSupport.h"
#include "analyses/export/engine/GridXMLExport.h"
#include "platform/data/Spreadsheet.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// A missing file and an empty one both come back empty, so a test that needs the content checks
// for that first.
QByteArray readAll(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A small table of every kind of value, with text that needs escaping.
struct Fixture {
    TMemoryExportTable t;
    Fixture() {
        t.title = QStringLiteral("Obras & Custos");
        t.columns = {
            {"NOME", "NOME", TExportValueType::Text, 140, {}},
            {"DESCRICAO", "DESCRIÇÃO <\"A\" & B>", TExportValueType::Text, 200, {}},
            {"VALOR", "VALOR", TExportValueType::Number, 90, "#,##0.00"},
            {"QTD", "QTD.", TExportValueType::Integer, 60, {}},
            {"DATA", "DATA", TExportValueType::Date, 80, "dd-MM-yyyy"},
            {"ACTIVO", "ACTIVO", TExportValueType::Boolean, 50, {}},
        };
        // The first list is the typed values and the second the same row as a user sees it: 1234.5
        // beside "1 234,50", true beside "Sim".
        t.addRow({"Ponte 1", "Betão armado", 1234.5, 3, QDate(2024, 3, 15), true},
                 {"Ponte 1", "Betão armado", "1 234,50", "3", "15-03-2024", "Sim"});
        t.addRow({"A&B", "say \"hi\", <now>", -2.25, 0, QDate(2023, 12, 31), false},
                 {"A&B", "say \"hi\", <now>", "-2,25", "0", "31-12-2023", "Não"});
        // Five nulls beside empty texts: the spreadsheet must leave these cells out and the XML
        // must mark them, which is where the later count of 5 comes from.
        t.addRow({"Escola", QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
                 {"Escola", "", "", "", "", ""});
    }
};

// The entries of a zip file by name.
QHash<QString, QByteArray> unzip(const QString& fileName) {
    QHash<QString, QByteArray> out;
    archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    // An archive that does not open leaves the result empty, and the reader is still freed below.
    // Callers check that the entry they want is there.
    if (archive_read_open_filename(a, QFile::encodeName(fileName).constData(), 65536) == ARCHIVE_OK) {
        archive_entry* e = nullptr;
        while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
            QByteArray data;
            char buf[65536];
            // The type is signed because archive_read_data returns 0 at the end of an entry and a
            // negative value on error; both end the loop.
            la_ssize_t n;
            while ((n = archive_read_data(a, buf, sizeof buf)) > 0) data.append(buf, int(n));
            out.insert(QString::fromUtf8(archive_entry_pathname(e)), data);
        }
    }
    archive_read_free(a);
    return out;
}

// A spreadsheet cell as the sheet's XML holds it.
struct Cell {
    QString type; // "n" (number, dates too), "b", "s" (shared), "inlineStr"
    QString value;
    int style = 0;
};

// Walks the sheet once: the start of a c element opens a cell, a v or t inside it gives the value,
// and the end of c stores it under its reference, such as B1. Shared strings must be read
// beforehand, as a cell of type "s" holds just an index into them.
QHash<QString, Cell> sheetCells(const QByteArray& sheet, const QStringList& shared) {
    QHash<QString, Cell> cells;
    QXmlStreamReader xml(sheet);
    QString ref;
    Cell cell;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("c")) {
            ref = xml.attributes().value("r").toString();
            // Cleared for each cell, or one without a value would keep the value of the cell
            // before it.
            cell = {};
            // In the sheet's format a cell without a t attribute is a number, so "n" is filled in.
            cell.type = xml.attributes().hasAttribute("t") ? xml.attributes().value("t").toString() : "n";
            cell.style = xml.attributes().value("s").toInt();
        } else if (xml.isStartElement() &&
                   (xml.name() == QLatin1String("v") || xml.name() == QLatin1String("t"))) {
            cell.value = xml.readElementText();
        } else if (xml.isEndElement() && xml.name() == QLatin1String("c")) {
            // An index outside the list gives an empty string, not a crash, and the comparison in
            // the test then fails.
            if (cell.type == "s") cell.value = shared.value(cell.value.toInt());
            cells.insert(ref, cell);
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return cells;
}

// A string's position in the list is its index, which holds as long as each string is written as a
// single t element; one split into several runs would shift those after it.
QStringList sharedStrings(const QByteArray& xmlText) {
    QStringList out;
    QXmlStreamReader xml(xmlText);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("t")) out << xml.readElementText();
    }
    return out;
}

} // namespace

TEST(EncodeXmlText, WholeTextBecomesReferencesWhenOneCharacterNeedsIt) {
    // A text made up of plain characters is returned as it is. As soon as one character needs a
    // reference, the whole text turns into decimal references: A&B becomes 65, 38 and 66, although
    // A and B alone would stay. Accented letters, the euro sign, a tab and signs such as # and =
    // need one; the brackets and punctuation of the second case do not.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Obra 12 de Lisboa", "Obra 12 de Lisboa"},
        {"(a)*+,-./09:;!_Zz", "(a)*+,-./09:;!_Zz"},
        {"", ""},
        {"A&B", "&#65;&#38;&#66;"},
        {"ç", "&#231;"},
        {"€1", "&#8364;&#49;"},
        {"a<", "&#97;&#60;"},
        {"a\"", "&#97;&#34;"},
        {"#", "&#35;"},
        {"%", "&#37;"},
        {"?", "&#63;"},
        {"@", "&#64;"},
        {"=", "&#61;"},
        {"a\tb", "&#97;&#9;&#98;"},
        {"\xF0\x9F\x98\x80", "&#128512;"}, // one reference for a character beyond 16 bits
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodeXmlText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(SimpleXml, MatchesTheGoldenFileByteForByte) {
    Fixture f;
    const QByteArray bytes = TcxGridXMLExport::Bytes(f.t);
    const QByteArray golden = readAll(QStringLiteral(KV_ANALYSES_FIXTURES "/simples.xml"));
    // A golden file that cannot be read comes back empty and stops the test here, before a
    // confusing difference.
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(bytes, golden);

    // Well formed although a caption holds quotes, "&" and "<"; the caption keeps its
    // accented letters as Windows-1252 bytes.
    EXPECT_TRUE(bytes.contains("NOME=\"DESCRI\xC7\xC3O &lt;&quot;A&quot; &amp; B&gt;\""));
    // Latin-1 and Windows-1252 share the codes of the accented letters used here, so this decodes
    // them rightly. They differ from 80 to 9F in hexadecimal, where the euro sign lies, so such a
    // character in the fixture would need another decoding.
    QString text = QString::fromLatin1(bytes);
    text.replace("windows-1252", "UTF-8");
    QXmlStreamReader xml(text);
    int values = 0;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("COLUNA"))
            ++values;
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // Three rows of six columns: the nulls of the last row are written as elements too.
    EXPECT_EQ(values, 18);
}

TEST(SimpleXml, EmptyTableAndTheFileNameGetsXml) {
    kvtest::TempDir dir;
    TMemoryExportTable empty;
    empty.columns = {{"A", "A", TExportValueType::Text, 0, {}}};
    const TExportResult r = TcxGridXMLExport().Export(empty, dir.file("lista.txt"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // The ending is replaced by .xml and the result carries the name really used, which is the one
    // a caller has to go by.
    EXPECT_EQ(r.fileName, dir.file("lista.xml"));
    EXPECT_FALSE(QFile::exists(dir.file("lista.txt")));
    EXPECT_EQ(readAll(dir.file("lista.xml")),
              QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<LINHAS>\r\n</LINHAS>\r\n"));
}

TEST(TextExport, QuotesEveryValueOrSeparatesByTabs) {
    kvtest::TempDir dir;
    Fixture f;
    // The rows still hold six values, so the writer must go by the columns and stop after two.
    f.t.columns.resize(2);
    ASSERT_TRUE(WriteTextExport(f.t, dir.file("a.txt")).ok);
    EXPECT_EQ(readAll(dir.file("a.txt")).toStdString(),
              "\xEF\xBB\xBF\"NOME\",\"DESCRIÇÃO <\"\"A\"\" & B>\"\r\n"
              "\"Ponte 1\",\"Betão armado\"\r\n"
              "\"A&B\",\"say \"\"hi\"\", <now>\"\r\n"
              "\"Escola\",\"\"\r\n");

    TMemoryExportTable lines;
    lines.columns = {{"A", "A", TExportValueType::Text, 0, {}}, {"B", "B", TExportValueType::Text, 0, {}}};
    lines.addRow({"x\ty", "two\r\nlines"});
    // The options are the separator and whether to quote. Without quotes nothing protects a
    // separator inside a value, so tabs and line breaks turn into spaces; the two characters of
    // \r\n give two spaces in "two  lines".
    ASSERT_TRUE(WriteTextExport(lines, dir.file("b.txt"), {QLatin1Char('\t'), false}).ok);
    // The literal is split after \xBF because the A that follows is a hexadecimal digit and would
    // be read as part of the escape.
    EXPECT_EQ(readAll(dir.file("b.txt")), QByteArray("\xEF\xBB\xBF"
                                                     "A\tB\r\nx y\ttwo  lines\r\n"));
}

TEST(HtmlExport, ParsesAndHoldsTheShownTexts) {
    kvtest::TempDir dir;
    Fixture f;
    ASSERT_TRUE(WriteHtmlExport(f.t, dir.file("a.html")).ok);
    // Reading the page with an XML reader is stricter than a browser: an unclosed tag or a bare &
    // fails the test.
    QXmlStreamReader xml(readAll(dir.file("a.html")));
    QStringList heads;
    QVector<QStringList> rows;
    QStringList rightAligned;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        if (xml.name() == QLatin1String("th"))
            heads << xml.readElementText();
        else if (xml.name() == QLatin1String("tr") && !heads.isEmpty())
            rows.append(QStringList());
        else if (xml.name() == QLatin1String("td")) {
            // Read before the text, because readElementText moves the reader on to the closing
            // tag, where the attributes are gone.
            const bool right = xml.attributes().value("class") == QLatin1String("n");
            rows.last() << xml.readElementText();
            if (right) rightAligned << rows.last().last();
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(heads.value(1), "DESCRIÇÃO <\"A\" & B>");
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1], (QStringList{"A&B", "say \"hi\", <now>", "-2,25", "0", "31-12-2023", "Não"}));
    EXPECT_TRUE(rightAligned.contains("1 234,50"));
}

TEST(XlsxExport, ReReadGivesTypedCellsHeaderAndWidths) {
    kvtest::TempDir dir;
    Fixture f;
    const TExportResult r = WriteXlsxExport(f.t, dir.file("a.xlsx"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const auto zip = unzip(dir.file("a.xlsx"));
    // Fatal, as a file that is no readable zip gives an empty table and the checks below would say
    // little.
    ASSERT_TRUE(zip.contains("xl/worksheets/sheet1.xml"));
    const QHash<QString, Cell> cells =
        sheetCells(zip.value("xl/worksheets/sheet1.xml"), sharedStrings(zip.value("xl/sharedStrings.xml")));

    // Row 1 of the sheet is the header, so the first data row is row 2: C2 is VALOR of "Ponte 1".
    EXPECT_EQ(cells.value("B1").value, "DESCRIÇÃO <\"A\" & B>");
    EXPECT_EQ(cells.value("A2").value, "Ponte 1");
    // Text may be stored as shared or inline, so the check is just that it is no number.
    EXPECT_NE(cells.value("A2").type, "n");
    EXPECT_EQ(cells.value("C2").type, "n");
    EXPECT_EQ(cells.value("C2").value.toDouble(), 1234.5);
    EXPECT_EQ(cells.value("C3").value.toDouble(), -2.25);
    EXPECT_EQ(cells.value("D2").value, "3");
    // A date is the day's serial number under a date format.
    EXPECT_EQ(cells.value("E2").type, "n");
    // Days are counted from 30 December 1899, which puts 15 March 2024 at 45366.
    EXPECT_EQ(cells.value("E2").value.toDouble(), QDate(1899, 12, 30).daysTo(QDate(2024, 3, 15)));
    // A date is stored as a plain number, and its style is what makes it a date. Style 0 is the
    // default, so it must be another.
    EXPECT_NE(cells.value("E2").style, 0);
    EXPECT_EQ(cells.value("F2").type, "b");
    EXPECT_EQ(cells.value("F2").value, "1");
    EXPECT_EQ(cells.value("F3").value, "0");
    // Empty cells are not written.
    EXPECT_FALSE(cells.contains("B4"));
    EXPECT_FALSE(cells.contains("C4"));

    // The imports' reader takes the program's own export back, typed.
    const kv::Sheet back = kv::Workbook::Read(dir.file("a.xlsx")).sheets.first();
    // The reader counts rows and columns from zero, so cell(1, 2) here is C2 above.
    EXPECT_EQ(back.cell(0, 1), QStringLiteral("DESCRIÇÃO <\"A\" & B>"));
    EXPECT_EQ(back.cell(1, 0), QStringLiteral("Ponte 1"));
    EXPECT_EQ(back.cell(1, 2), 1234.5);
    EXPECT_EQ(back.cell(1, 4), QDate(2024, 3, 15));
    EXPECT_EQ(back.cell(1, 5), true);

    const QByteArray styles = zip.value("xl/styles.xml");
    EXPECT_TRUE(styles.contains("formatCode=\"#,##0.00\""));
    // The fixture's dd-MM-yyyy must be rewritten, since spreadsheet formats write the month in
    // small letters.
    EXPECT_TRUE(styles.contains("formatCode=\"dd-mm-yyyy\""));
    const QByteArray sheet = zip.value("xl/worksheets/sheet1.xml");
    EXPECT_TRUE(sheet.contains("<pane ySplit=\"1\"")); // the header row stays in view
    // The pattern stops after 28, so the fixture's 200 may come out with decimals.
    EXPECT_TRUE(sheet.contains("<col min=\"2\" max=\"2\" width=\"28"));
}

TEST(XmlExport, TypedValuesAndNulls) {
    kvtest::TempDir dir;
    Fixture f;
    ASSERT_TRUE(WriteXmlExport(f.t, dir.file("a.xml")).ok);
    QXmlStreamReader xml(readAll(dir.file("a.xml")));
    QStringList types, values;
    int nulls = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        if (xml.name() == QLatin1String("campo")) types << xml.attributes().value("tipo").toString();
        if (xml.name() == QLatin1String("valor")) {
            // A null is marked by an attribute and still has its valor element, so its text is
            // added to values as empty and the positions stay in step with the columns.
            if (xml.attributes().value("nulo") == QLatin1String("1")) ++nulls;
            values << xml.readElementText();
        }
    }
    ASSERT_FALSE(xml.hasError());
    EXPECT_EQ(types, (QStringList{"string", "string", "number", "integer", "date", "boolean"}));
    // Values do not follow the Portuguese display: a decimal point, the date as year-month-day,
    // and 1 for true.
    EXPECT_EQ(values.mid(0, 6), (QStringList{"Ponte 1", "Betão armado", "1234.5", "3", "2024-03-15", "1"}));
    EXPECT_EQ(nulls, 5);
}

TEST(ExportFiles, FailuresAndCancelsLeaveNothingBehind) {
    kvtest::TempDir dir;
    Fixture f;
    using Writer = std::function<TExportResult(const QString&, const TExportProgress&)>;
    // Wraps the five writers in one signature, so that they face the same failures and a new
    // format joins the test with one more line.
    const Writer writers[] = {
        [&](const QString& n, const TExportProgress& p) { return WriteTextExport(f.t, n, {}, p); },
        [&](const QString& n, const TExportProgress& p) { return WriteHtmlExport(f.t, n, p); },
        [&](const QString& n, const TExportProgress& p) { return WriteXlsxExport(f.t, n, p); },
        [&](const QString& n, const TExportProgress& p) { return WriteXmlExport(f.t, n, p); },
        [&](const QString& n, const TExportProgress& p) { return TcxGridXMLExport().Export(f.t, n, p); },
    };
    // A folder that is not there, and one that is a file (refused to root as well).
    const QString missing = dir.file("nao-existe/lista.xml");
    const QString old = dir.file("old.xml");
    for (const Writer& write : writers) {
        for (const QString& target : {missing, old + "/lista.xml"}) {
            const TExportResult r = write(target, {});
            EXPECT_FALSE(r.ok);
            EXPECT_TRUE(r.error.startsWith("Não foi possível gravar o ficheiro \"" + target + "\"."))
                << r.error.toStdString();
        }
        // Stopped half-way, an old file keeps its content.
        QFile::remove(old);
        QFile o(old);
        ASSERT_TRUE(o.open(QIODevice::WriteOnly));
        o.write("old");
        o.close();
        // The progress function returns false at its first call. A cancel also has ok false, so
        // cancelled is what tells it from a failure.
        const TExportResult r = write(old, [](int, int) { return false; });
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.cancelled);
        EXPECT_EQ(readAll(old), "old");
    }
    // Hidden files are listed as well, so a temporary file left by a failed or stopped export
    // would show up here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.xml"});
}

TEST(ExportFiles, SpreadsheetNames) {
    // An ending other than .xlsx is replaced, not added to, and the capitals of .XLSX are kept.
    // The last case has a dot in the folder's name, which must not be taken for the file's ending.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"/t/a.xlsx", "/t/a.xlsx"}, {"/t/a.XLSX", "/t/a.XLSX"}, {"/t/a.xls", "/t/a.xlsx"},
                 {"/t/a", "/t/a.xlsx"},      {"/t/a.txt", "/t/a.xlsx"},  {"/t.d/a", "/t.d/a.xlsx"}};
    for (const auto& c : cases) EXPECT_EQ(ExcelExportFileName(c.in), QString(c.out)) << c.in;
}
