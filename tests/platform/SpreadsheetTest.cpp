#include "platform/data/Spreadsheet.h"
#include "TestSupport.h"
#include "XlsFixture.h"
#include "platform/data/Cp1252.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QtEndian>
#include <archive.h>
#include <archive_entry.h>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <xlsxwriter.h>

using namespace kv;

namespace {

// The sheet every format is written with: a header, text with accents, whole and
// decimal numbers, dates, a code with leading zeros and empty cells (B3, E3, the whole
// of row 4 and column C of row 5).
using Cell = kvtest::XlsCell;
const QDate kDate(2026, 3, 15);
const QDateTime kDateTime(QDate(2025, 12, 31), QTime(8, 30, 0));
const QVector<Cell> kCells = {
    {0, 0, QStringLiteral("Código")},
    {0, 1, QStringLiteral("Descrição")},
    {0, 2, QStringLiteral("Qtd")},
    {0, 3, QStringLiteral("Preço")},
    {0, 4, QStringLiteral("Data")},
    {1, 0, QStringLiteral("A001")},
    {1, 1, QStringLiteral("Tijolo cerâmico ção")},
    {1, 2, qlonglong(12)},
    {1, 3, 3.75},
    {1, 4, kDate},
    {2, 0, QStringLiteral("0042")},
    {2, 2, qlonglong(-3)},
    {2, 3, 1234.5},
    {4, 0, QStringLiteral("Z9")},
    {4, 1, QStringLiteral("Última")},
    {4, 3, qlonglong(5601234567890)},
    {4, 4, kDateTime},
};

void expectSameCells(const Sheet& sheet) {
    EXPECT_EQ(sheet.rowCount(), 5);
    EXPECT_EQ(sheet.columnCount(), 5);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c) {
            SheetCell expected;
            for (const Cell& cell : kCells)
                if (cell.row == r && cell.col == c) expected = cell.value;
            const SheetCell got = sheet.cell(r, c);
            SCOPED_TRACE(QStringLiteral("%1%2").arg(ColumnLetters(c)).arg(r + 1).toStdString());
            EXPECT_EQ(got.typeId(), expected.typeId()) << got.toString().toStdString();
            EXPECT_EQ(got, expected);
        }
}

using kvtest::Biff;
using kvtest::compoundFile;
using kvtest::workbookStream;

// ---- the other formats --------------------------------------------------------------------------

// Texts shared, or inline as the program's own export writes them (constant memory).
void writeXlsx(const QString& path, const QVector<Cell>& cells, bool inlineTexts = false) {
    lxw_workbook_options options{};
    options.constant_memory = inlineTexts ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* wb = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Folha1");
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "dd/mm/yyyy");
    lxw_format* dateTime = workbook_add_format(wb);
    format_set_num_format(dateTime, "dd/mm/yyyy hh:mm");
    for (const Cell& c : cells) {
        switch (c.value.typeId()) {
        case QMetaType::QString:
            worksheet_write_string(ws, c.row, c.col, c.value.toString().toUtf8().constData(), nullptr);
            break;
        case QMetaType::QDate: {
            const QDate d = c.value.toDate();
            lxw_datetime dt = {d.year(), d.month(), d.day(), 0, 0, 0};
            worksheet_write_datetime(ws, c.row, c.col, &dt, date);
            break;
        }
        case QMetaType::QDateTime: {
            const QDateTime v = c.value.toDateTime();
            lxw_datetime dt = {v.date().year(), v.date().month(),  v.date().day(),
                               v.time().hour(), v.time().minute(), double(v.time().second())};
            worksheet_write_datetime(ws, c.row, c.col, &dt, dateTime);
            break;
        }
        default:
            worksheet_write_number(ws, c.row, c.col, c.value.toDouble(), nullptr);
        }
    }
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
}

const QString kCsv = QStringLiteral("Código;Descrição;Qtd;Preço;Data\r\n"
                                    "A001;\"Tijolo cerâmico ção\";12;3,75;15/03/2026\r\n"
                                    "0042;;-3;1234,5;\r\n"
                                    ";;;;\r\n"
                                    "Z9;Última;;5601234567890;2025-12-31 08:30\r\n");

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A zip of parts; a part of `zeros` bytes is that many zero bytes, a bomb's payload.
struct ZipPart {
    QString name;
    QByteArray data;
    qint64 zeros = 0;
};

void writeZip(const QString& path, const QVector<ZipPart>& parts) {
    std::unique_ptr<archive, int (*)(archive*)> a(archive_write_new(), archive_write_free);
    archive_write_set_format_zip(a.get());
    ASSERT_EQ(archive_write_open_filename(a.get(), QFile::encodeName(path).constData()), ARCHIVE_OK);
    const QByteArray chunk(1 << 20, '\0');
    for (const ZipPart& p : parts) {
        std::unique_ptr<archive_entry, void (*)(archive_entry*)> e(archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname(e.get(), p.name.toUtf8().constData());
        archive_entry_set_size(e.get(), p.zeros > 0 ? p.zeros : p.data.size());
        archive_entry_set_filetype(e.get(), AE_IFREG);
        archive_entry_set_perm(e.get(), 0644);
        ASSERT_EQ(archive_write_header(a.get(), e.get()), ARCHIVE_OK);
        for (qint64 left = p.zeros; left > 0; left -= chunk.size())
            archive_write_data(a.get(), chunk.constData(), size_t(std::min<qint64>(left, chunk.size())));
        if (p.zeros == 0) archive_write_data(a.get(), p.data.constData(), size_t(p.data.size()));
    }
    ASSERT_EQ(archive_write_close(a.get()), ARCHIVE_OK);
}

// The parts of a one-sheet workbook around the sheet's data, its link to the sheet given.
QVector<ZipPart> workbookParts(const QByteArray& sheetData,
                               const QByteArray& target = "worksheets/sheet1.xml") {
    const QByteArray ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    return {{QStringLiteral("xl/workbook.xml"),
             "<workbook xmlns=\"" + ns + "\" xmlns:r=\"" + rel +
                 "\"><sheets><sheet name=\"Folha1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
            {QStringLiteral("xl/_rels/workbook.xml.rels"),
             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             "<Relationship Id=\"rId1\" Type=\"" +
                 rel + "/worksheet\" Target=\"" + target + "\"/></Relationships>"},
            {QStringLiteral("xl/worksheets/sheet1.xml"),
             "<worksheet xmlns=\"" + ns + "\"><sheetData>" + sheetData + "</sheetData></worksheet>"}};
}

class SpreadsheetTest : public ::testing::Test {
protected:
    kvtest::TempDir m_dir;
};

TEST_F(SpreadsheetTest, EveryFormatGivesTheSameTypedCells) {
    const QString xls = m_dir.file(QStringLiteral("folha.xls"));
    writeFile(xls, compoundFile(workbookStream(kCells)));
    const QString miniXls = m_dir.file(QStringLiteral("pequena.xls"));
    writeFile(miniXls, compoundFile(workbookStream(kCells), true));
    const QString xlsx = m_dir.file(QStringLiteral("folha.xlsx"));
    writeXlsx(xlsx, kCells);
    const QString inlineXlsx = m_dir.file(QStringLiteral("textos.xlsx"));
    writeXlsx(inlineXlsx, kCells, true);
    const QString utf8 = m_dir.file(QStringLiteral("utf8.csv"));
    writeFile(utf8, kCsv.toUtf8());
    // Text from older programs: the ANSI code page, commas between the fields.
    const QString ansi = m_dir.file(QStringLiteral("ansi.csv"));
    QString commas = kCsv;
    commas.replace(QLatin1Char(','), QLatin1Char('.')).replace(QLatin1Char(';'), QLatin1Char(','));
    writeFile(ansi, ToCp1252(commas));

    for (const QString& file : {xls, miniXls, xlsx, inlineXlsx, utf8, ansi}) {
        SCOPED_TRACE(file.toStdString());
        const Workbook book = Workbook::Read(file);
        ASSERT_EQ(book.sheets.size(), 1);
        expectSameCells(book.sheets.first());
    }
    EXPECT_EQ(Workbook::Read(xlsx).sheets.first().name, "Folha1");
    EXPECT_EQ(Workbook::Read(xls).sheets.first().name, "Folha1");
}

TEST_F(SpreadsheetTest, CellTextShowsValuesAsTheSheetDoes) {
    const struct {
        SheetCell value;
        const char* text;
    } cases[] = {
        {SheetCell(), ""},
        {QStringLiteral("ação"), "ação"},
        {qlonglong(5601234567890), "5601234567890"},
        {1234.5, "1234,5"},
        {0.1 + 0.2, "0,3"},
        {kDate, "15-03-2026"},
        {kDateTime, "31-12-2025 08:30:00"},
        {true, "VERDADEIRO"},
    };
    for (const auto& c : cases) EXPECT_EQ(Sheet::CellText(c.value), QString::fromUtf8(c.text));
}

TEST_F(SpreadsheetTest, CsvTextKeepsCodesAndDoubtfulValuesAsText) {
    const struct {
        const char* text;
        SheetCell value;
    } cases[] = {
        {"007", QStringLiteral("007")},
        {"0", qlonglong(0)},
        {"-12", qlonglong(-12)},
        {"1.234,50", QStringLiteral("1.234,50")},
        {"2,50", 2.5},
        {"31/02/2026", QStringLiteral("31/02/2026")},
        {"01-02-2026", QDate(2026, 2, 1)},
        {"12345678901234567890", QStringLiteral("12345678901234567890")},
        {"  ", SheetCell()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const SheetCell v = Workbook::CsvValue(QString::fromUtf8(c.text));
        EXPECT_EQ(v.typeId(), c.value.typeId());
        EXPECT_EQ(v, c.value);
    }
    // Quotes keep separators and line breaks; doubled quotes are one.
    const Sheet s =
        Workbook::ReadCsvText("a;\"b;c\"\n\"linha\nnova\";\"diz \"\"ola\"\"\"", "x").sheets.first();
    EXPECT_EQ(s.cell(0, 1), "b;c");
    EXPECT_EQ(s.cell(1, 0), "linha\nnova");
    EXPECT_EQ(s.cell(1, 1), "diz \"ola\"");
}

// A column's numbers follow the file's locale (";" Portuguese, "," English) unless only
// the other locale reads them all; what neither reads stays text.
TEST_F(SpreadsheetTest, CsvNumbersFollowTheFilesLocaleByColumn) {
    const struct {
        const char* name;
        const char* csv;
        QVector<SheetCell> column; // column A from row 1
    } cases[] = {
        {"Portuguese thousands and decimals",
         "a;b\n1.500;x\n1.500,00;x\n2,50;x\n1.234.567,5;x\n",
         {qlonglong(1500), qlonglong(1500), 2.5, 1234567.5}},
        {"English thousands and decimals",
         "a,b\n\"1,500\",x\n\"1,500.00\",x\n2.50,x\n\"-1,234.5\",x\n",
         {qlonglong(1500), qlonglong(1500), 2.5, -1234.5}},
        {"a Portuguese file with points as decimals",
         "a;b\n2.50;x\n1.5;x\n10;x\n",
         {2.5, 1.5, qlonglong(10)}},
        {"codes and doubtful groupings stay text",
         "a;b\n007;x\n1.50.0;x\n1.5000;x\n12,3;x\n",
         {QStringLiteral("007"), QStringLiteral("1.50.0"), QStringLiteral("1.5000"), 12.3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Sheet sheet = Workbook::ReadCsvText(c.csv, "x").sheets.first();
        for (int r = 0; r < c.column.size(); ++r) {
            SCOPED_TRACE(r + 1);
            const SheetCell got = sheet.cell(r + 1, 0);
            EXPECT_EQ(got.typeId(), c.column[r].typeId()) << got.toString().toStdString();
            EXPECT_EQ(got, c.column[r]);
        }
        EXPECT_EQ(sheet.cell(0, 0), QStringLiteral("a"));
    }
}

TEST_F(SpreadsheetTest, BadFilesGiveAClearErrorAndNoCrash) {
    const QString notXls = m_dir.file(QStringLiteral("texto.xls"));
    writeFile(notXls, "isto não é uma folha de cálculo");
    const QString notXlsx = m_dir.file(QStringLiteral("texto.xlsx"));
    writeFile(notXlsx, "PK\x03\x04 danificado");
    // A real compound file cut short in its stream.
    const QString cut = m_dir.file(QStringLiteral("cortado.xls"));
    writeFile(cut, compoundFile(workbookStream(kCells)).left(1200));
    const QString binaryCsv = m_dir.file(QStringLiteral("binario.csv"));
    writeFile(binaryCsv, QByteArray("a;b\0c", 5));
    const QString other = m_dir.file(QStringLiteral("imagem.png"));
    writeFile(other, "x");
    for (const QString& file :
         {notXls, notXlsx, cut, binaryCsv, other, m_dir.file(QStringLiteral("nada.xls"))}) {
        SCOPED_TRACE(file.toStdString());
        try {
            Workbook::Read(file);
            ADD_FAILURE() << "read without error";
        } catch (const SpreadsheetError& e) {
            EXPECT_FALSE(QString::fromUtf8(e.what()).isEmpty());
        }
    }
}

TEST_F(SpreadsheetTest, ColumnLettersRoundTrip) {
    EXPECT_EQ(ColumnLetters(0), "A");
    EXPECT_EQ(ColumnLetters(25), "Z");
    EXPECT_EQ(ColumnLetters(26), "AA");
    EXPECT_EQ(ColumnLetters(155), "EZ");
    for (int i = 0; i < 800; ++i) EXPECT_EQ(ColumnIndex(ColumnLetters(i)), i);
    EXPECT_EQ(ColumnIndex(QStringLiteral("b")), 1);
    EXPECT_EQ(ColumnIndex(QString()), -1);
    EXPECT_EQ(ColumnIndex(QStringLiteral("A1")), -1);
}

// Hostile or broken files of a few bytes that once crashed the program or took all its
// memory: each is refused with a message, and nothing but the parts a sheet needs is
// inflated.
TEST_F(SpreadsheetTest, HostileWorkbooksAreRefusedWithAMessage) {
    // Limits of a few megabytes stand for the program's, which are larger.
    WorkbookLimits limits;
    limits.partBytes = limits.textBytes = 4 * 1024 * 1024;
    const qint64 bomb = 64 * 1024 * 1024;
    const struct {
        const char* name;
        QVector<ZipPart> parts;
        const char* message; // part of the refusal
    } cases[] = {
        {"a link out of the package",
         workbookParts("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>", "../../../x.xml"), "fora do livro"},
        {"a row beyond the sheet",
         workbookParts("<row r=\"100000000\"><c r=\"A100000000\"><v>1</v></c></row>"), "fora dos limites"},
        {"the largest row number", workbookParts("<row><c r=\"A2147483647\"><v>1</v></c></row>"),
         "fora dos limites"},
        {"a column beyond the sheet", workbookParts("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>"),
         "fora dos limites"},
        {"a sheet that inflates beyond the limit",
         [&] {
             QVector<ZipPart> parts = workbookParts({});
             parts.last() = {QStringLiteral("xl/worksheets/sheet1.xml"), {}, bomb};
             return parts;
         }(),
         "demasiado grande"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = m_dir.file(QStringLiteral("hostil.xlsx"));
        writeZip(file, c.parts);
        try {
            Workbook::Read(file, limits);
            ADD_FAILURE() << "read without error";
        } catch (const SpreadsheetError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.message))) << e.what();
        }
    }

    // A bomb in a part no sheet uses is never inflated.
    QVector<ZipPart> parts =
        workbookParts("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Olá</t></is></c></row>");
    parts.append({QStringLiteral("xl/media/bomba.xml"), {}, bomb});
    const QString file = m_dir.file(QStringLiteral("bomba.xlsx"));
    writeZip(file, parts);
    EXPECT_EQ(Workbook::Read(file, limits).sheets.first().cell(0, 0), QStringLiteral("Olá"));

    // A binary workbook whose sheet declares the format's whole size (65,536 × 256): its
    // cells would be allocated when the file is opened.
    const QString xls = m_dir.file(QStringLiteral("enorme.xls"));
    writeFile(xls, compoundFile(workbookStream(kCells, 65536, 256)));
    try {
        Workbook::Read(xls, limits);
        ADD_FAILURE() << "read without error";
    } catch (const SpreadsheetError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("demasiado grande"))) << e.what();
    }

    // A text file larger than the limit is not read.
    const QString csv = m_dir.file(QStringLiteral("grande.csv"));
    writeFile(csv, QByteArray(limits.textBytes + 1, 'x'));
    EXPECT_THROW(Workbook::Read(csv, limits), SpreadsheetError);
}

// The uncompressed size a part's entries in the zip (its directory's and its own header)
// declare, set to `declared`: what a reader learns of a part before inflating it.
void declareSize(const QString& path, const QByteArray& part, quint32 declared) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    int found = 0;
    // Signature, offset of the size, of the name's length, of the name.
    const struct {
        QByteArray signature;
        int size, nameLength, name;
    } entries[] = {{QByteArray("PK\x01\x02", 4), 24, 28, 46}, {QByteArray("PK\x03\x04", 4), 22, 26, 30}};
    for (const auto& e : entries)
        for (qsizetype at = bytes.indexOf(e.signature); at >= 0; at = bytes.indexOf(e.signature, at + 4)) {
            const quint16 nameLength = qFromLittleEndian<quint16>(bytes.constData() + at + e.nameLength);
            if (bytes.mid(at + e.name, nameLength) != part) continue;
            qToLittleEndian<quint32>(declared, bytes.data() + at + e.size);
            ++found;
        }
    ASSERT_EQ(found, 2) << part.constData();
    f.seek(0);
    f.write(bytes);
}

// A part is refused by the size the archive declares for it, before it is inflated:
// what it really holds does not come into it. A part is not inflated beyond what it
// declares either.
TEST_F(SpreadsheetTest, ZippedPartsAreRefusedByTheirDeclaredSizes) {
    WorkbookLimits limits;
    limits.partBytes = 4 * 1024 * 1024;
    limits.workbookBytes = 6 * 1024 * 1024;
    const QByteArray row = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Olá</t></is></c></row>";
    const struct {
        const char* name;
        QVector<ZipPart> parts;
        QByteArray lie;   // the part whose declared size is changed
        quint32 declared; // to this
        const char* message;
    } cases[] = {
        {"a few bytes declaring a gigabyte", workbookParts(row), "xl/worksheets/sheet1.xml", 1u << 30,
         "demasiado grande"},
        {"a styles part declaring more than the limit",
         [&] {
             QVector<ZipPart> parts = workbookParts(row);
             parts.append({QStringLiteral("xl/styles.xml"), "<styleSheet/>"});
             return parts;
         }(),
         "xl/styles.xml", 5 * 1024 * 1024, "demasiado grande"},
        {"parts each within the limit, together beyond it",
         [&] {
             QVector<ZipPart> parts = workbookParts(row);
             parts.append({QStringLiteral("xl/sharedStrings.xml"), {}, 3 * 1024 * 1024});
             return parts;
         }(),
         "xl/worksheets/sheet1.xml", 7 * 1024 * 1024 / 2, "demasiado grande"},
        {"a part holding more than it declares", workbookParts(row), "xl/worksheets/sheet1.xml", 10,
         "danificado"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = m_dir.file(QStringLiteral("declarado.xlsx"));
        writeZip(file, c.parts);
        declareSize(file, c.lie, c.declared);
        try {
            Workbook::Read(file, limits);
            ADD_FAILURE() << "read without error";
        } catch (const SpreadsheetError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.message))) << e.what();
        }
    }
}

// A sheet of a million rows, each naming a shared text, whose rows further down and
// whose texts are damaged: with a row limit, the reading stops at the first row beyond
// it and neither the damage below nor the texts are read; without one the damage is met.
TEST_F(SpreadsheetTest, RowsBeyondTheLimitStopTheReadingWhereTheyAre) {
    constexpr int kRows = 1000000;
    QByteArray sheet;
    sheet.reserve(kRows * 48);
    for (int r = 1; r <= kRows; ++r) {
        sheet += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) +
                 "\" t=\"s\"><v>" + QByteArray::number(r % 7) + "</v></c></row>";
        if (r == kRows / 2) sheet += "<row r=\"x\"><<<";
    }
    QVector<ZipPart> parts = workbookParts(sheet);
    parts.append({QStringLiteral("xl/sharedStrings.xml"), "<sst><si><t>um"});
    const QString xlsx = m_dir.file(QStringLiteral("milhao.xlsx"));
    writeZip(xlsx, parts);
    sheet.clear();
    sheet.squeeze();

    WorkbookLimits limits;
    limits.maxRows = 10001;
    const QString csv = m_dir.file(QStringLiteral("linhas.csv"));
    {
        QByteArray text;
        for (int r = 1; r <= 20000; ++r) text += "P" + QByteArray::number(r) + ";1\r\n";
        writeFile(csv, text);
    }
    const QString xls = m_dir.file(QStringLiteral("linhas.xls"));
    writeFile(xls, compoundFile(workbookStream(kCells, 20000, 5)));
    for (const QString& file : {xlsx, csv, xls}) {
        SCOPED_TRACE(file.toStdString());
        try {
            Workbook::Read(file, limits);
            ADD_FAILURE() << "read without error";
        } catch (const SpreadsheetRowsError& e) {
            EXPECT_EQ(e.maxRows(), 10001);
            EXPECT_STREQ(e.what(), "O ficheiro tem demasiadas linhas (máximo 10001).");
        }
    }
    try {
        Workbook::Read(xlsx);
        ADD_FAILURE() << "read without error";
    } catch (const SpreadsheetRowsError& e) {
        ADD_FAILURE() << e.what();
    } catch (const SpreadsheetError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("danificado"))) << e.what();
    }

    // Within the limit, the rows are all there.
    limits.maxRows = 20000;
    EXPECT_EQ(Workbook::Read(csv, limits).sheets.first().rowCount(), 20000);
}

// A lone cell in the last column of many rows costs those cells only.
TEST_F(SpreadsheetTest, CellsFarRightAreHeldOneByOne) {
    QByteArray rows;
    for (int r = 1; r <= 20000; ++r)
        rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"XFD" + QByteArray::number(r) + "\"><v>" +
                QByteArray::number(r) + "</v></c></row>";
    const QString file = m_dir.file(QStringLiteral("direita.xlsx"));
    writeZip(file, workbookParts(rows));
    const Sheet sheet = Workbook::Read(file).sheets.first();
    EXPECT_EQ(sheet.cellCount(), 20000);
    EXPECT_EQ(sheet.rowCount(), 20000);
    EXPECT_EQ(sheet.columnCount(), kSheetMaxColumns);
    EXPECT_EQ(sheet.cell(19999, kSheetMaxColumns - 1), qlonglong(20000));
}

// The 1900 calendar's serial days before its phantom 29 February.
TEST_F(SpreadsheetTest, DaysBeforeMarch1900ReadAsTheirDates) {
    const QString file = m_dir.file(QStringLiteral("datas.xlsx"));
    lxw_workbook* wb = workbook_new(QFile::encodeName(file).constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Folha1");
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "dd/mm/yyyy");
    const struct {
        double serial;
        QDate date;
    } cases[] = {{1, QDate(1900, 1, 1)},
                 {31, QDate(1900, 1, 31)},
                 {59, QDate(1900, 2, 28)},
                 {61, QDate(1900, 3, 1)},
                 {46006, QDate(2025, 12, 15)}};
    int row = 0;
    for (const auto& c : cases) worksheet_write_number(ws, lxw_row_t(row++), 0, c.serial, date);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    const Sheet sheet = Workbook::Read(file).sheets.first();
    row = 0;
    for (const auto& c : cases) EXPECT_EQ(sheet.cell(row++, 0), c.date) << c.serial;
}

TEST_F(SpreadsheetTest, SettingCellsGrowsAndEmptyingShrinks) {
    Sheet s;
    s.setCell(2, 3, QStringLiteral("x"));
    EXPECT_EQ(s.rowCount(), 3);
    EXPECT_EQ(s.columnCount(), 4);
    s.setCell(2, 3, QString());
    EXPECT_EQ(s.rowCount(), 0);
    EXPECT_TRUE(s.cell(7, 7).isNull());
}

// Cells set, emptied and moved in rows that hold one, two or many cells and across
// blocks of rows, checked after every step against a plain map of what should be there.
TEST_F(SpreadsheetTest, CellsStayWhereTheyWereSetThroughRowsBlocksAndMoves) {
    enum Op { Set, Empty, ShiftDown, DropRow };
    struct Step {
        Op op;
        int row, column;
        qlonglong value;
    };
    const std::vector<Step> steps = {
        {Set, 0, 5, 1},
        {Set, 0, 1, 2},
        {Set, 0, 3, 3}, // a row past its first two cells
        {Set, 0, 0, 4},
        {Empty, 0, 3, 0},
        {Empty, 0, 0, 0},
        {Set, 63, 2, 5},
        {Set, 64, 2, 6},
        {Set, 127, 0, 7}, // both sides of a block of rows
        {Set, 128, 9, 8},
        {Set, kSheetMaxRows - 1, kSheetMaxColumns - 1, 9},
        {Empty, kSheetMaxRows - 1, kSheetMaxColumns - 1, 0},
        {Set, 64, 2, 10},
        {Empty, 128, 9, 0},
        {Empty, 127, 0, 0},
        {ShiftDown, 63, 0, 1}, // row 63 onwards one row down
        {DropRow, 0, 0, 0},    // row 0 goes, the rest one row up
        {Set, 5, 7, 11},
        {Empty, 0, 1, 0},
        {Empty, 0, 5, 0},
    };
    Sheet sheet;
    std::map<std::pair<int, int>, qlonglong> expected;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const Step& st = steps[k];
        switch (st.op) {
        case Set:
            sheet.setCell(st.row, st.column, st.value);
            expected[{st.row, st.column}] = st.value;
            break;
        case Empty:
            sheet.setCell(st.row, st.column, QVariant());
            expected.erase({st.row, st.column});
            break;
        case ShiftDown:
        case DropRow: {
            const int at = st.row;
            const bool drop = st.op == DropRow;
            sheet.remapCells([&](int& r, int&) {
                if (r < at) return true;
                if (drop && r == at) return false;
                r += drop ? -1 : 1;
                return true;
            });
            std::map<std::pair<int, int>, qlonglong> moved;
            for (const auto& [place, v] : expected) {
                int r = place.first;
                if (r >= at) {
                    if (drop && r == at) continue;
                    r += drop ? -1 : 1;
                }
                moved[{r, place.second}] = v;
            }
            expected = moved;
            break;
        }
        }
        std::map<std::pair<int, int>, qlonglong> held;
        sheet.forEachEntry([&](int r, int c, const SheetCellData& d) {
            held[{r, c}] = d.value.toLongLong();
        });
        ASSERT_EQ(held, expected) << "step " << k;
        int rows = 0, columns = 0;
        for (const auto& [place, v] : expected) {
            rows = std::max(rows, place.first + 1);
            columns = std::max(columns, place.second + 1);
            ASSERT_EQ(sheet.cell(place.first, place.second), v) << "step " << k;
        }
        EXPECT_EQ(sheet.rowCount(), rows) << "step " << k;
        EXPECT_EQ(sheet.columnCount(), columns) << "step " << k;
        EXPECT_EQ(sheet.cellCount(), qsizetype(expected.size())) << "step " << k;
    }
    // A range across a block's edge sees its cells in order, and nothing beside it.
    QList<QPair<int, int>> seen;
    sheet.forEachInRange(CellRange{62, 2, 64, 2}, [&](int r, int c, const SheetCellData&) {
        seen.append({r, c});
    });
    EXPECT_EQ(seen, (QList<QPair<int, int>>{{63, 2}, {64, 2}}));
}

// Whoever keeps a cell's entry keeps it while other cells of its row come and go, and a
// copy of the sheet is a sheet of its own.
TEST_F(SpreadsheetTest, ACellsEntryOutlivesItsNeighboursAndCopiesAreApart) {
    Sheet sheet;
    sheet.setCell(4, 10, QStringLiteral("guardada"));
    const SheetCellData* kept = sheet.find(4, 10);
    for (int c = 0; c < 40; ++c)
        if (c != 10) sheet.setCell(4, c, qlonglong(c));
    for (int c = 0; c < 40; c += 2)
        if (c != 10) sheet.setCell(4, c, QVariant());
    EXPECT_EQ(sheet.find(4, 10), kept);
    EXPECT_EQ(kept->value, QStringLiteral("guardada"));

    Sheet copy = sheet;
    copy.setCell(4, 10, QStringLiteral("outra"));
    copy.setCell(4, 11, QVariant());
    EXPECT_EQ(sheet.cell(4, 10), QStringLiteral("guardada"));
    EXPECT_EQ(sheet.cell(4, 11), qlonglong(11));
    EXPECT_EQ(copy.cell(4, 10), QStringLiteral("outra"));
    EXPECT_NE(copy.layoutStamp(), sheet.layoutStamp());
}

} // namespace
