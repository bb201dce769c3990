/*
 * Tests the spreadsheet import from its saved settings to the rows it writes. Settings link target
 * fields to column letters, each linked cell is converted for the field that takes it, and the
 * import loop turns each sheet row into a posted record, a skipped row or a counted error. Rows
 * are told to the user counting from 1 but indexed from 0 in the code, so many expected numbers
 * differ by one. The loop tests use a memory table, and the last one a real database, where the
 * key decides between changing and adding.
 */
#include "core/common/engine/ImportFromExcel.h"
#include "MessageLog.h"
#include "TestSupport.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/MyIniFile.h"
#include "platform/data/Spreadsheet.h"

#include <QDate>
#include <QLocale>
#include <gtest/gtest.h>
#include <new>

using namespace kv;

namespace {

// Cells go through the CSV conversion, so text that reads as a number or date may arrive as one.
// Indexes start at 0: the first list is sheet row 1.
Sheet sheetOf(const QVector<QStringList>& rows) {
    Sheet s;
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) s.setCell(r, c, Workbook::CsvValue(rows[r][c]));
    return s;
}

TEST(ImportSettings, ModelsKeepLinksAsHexTextAndRowsWithDefaults) {
    kvtest::TempDir dir;
    const QString file =
        ImportModelsFile(dir.path() + QStringLiteral("/defs"), 7, "ImportFromExcelConfigForm");
    EXPECT_TRUE(file.endsWith("/defs/7_ImportFromExcelConfigForm.ini"));

    TImportFromExcelSettings s;
    // Each link is written as field=column letter.
    s.Items = {"CODIGO=A", "NOME=C"};
    s.primeiraLinha = 2;
    s.ultimaLinha = 9;
    s.ignoraLinhasVazias = false;
    s.naoCriar = true;
    s.user1C = "CAP";
    ASSERT_TRUE(s.SaveToIni("OBRA", file));
    const TMyIniFile ini(file);
    // The links are stored as one text, every line ended by CR LF, and then as upper-case
    // hexadecimal, which keeps line breaks and equals signs out of the ini value.
    EXPECT_EQ(ini.ReadString("OBRA", "Colunas"),
              QString::fromLatin1(QByteArray("CODIGO=A\r\nNOME=C\r\n").toHex().toUpper()));
    // The mode flags belong to a single run and are not saved with the model.
    EXPECT_FALSE(ini.ValueExists("OBRA", "naoCriar"));

    TImportFromExcelSettings back;
    // Set before loading, so that a load which reset the mode would be noticed.
    back.importarTudo = true;
    // The model was saved as OBRA; names are found whatever their case.
    back.LoadFromIni("obra", file);
    EXPECT_EQ(back.Items, s.Items);
    EXPECT_EQ(back.primeiraLinha, 2);
    EXPECT_EQ(back.ultimaLinha, 9);
    EXPECT_FALSE(back.ignoraLinhasVazias);
    EXPECT_EQ(back.user1C, "CAP");
    EXPECT_TRUE(back.importarTudo) << "the mode is not read from a model";
    EXPECT_FALSE(back.naoCriar);

    // Keys that are missing take their defaults; accented targets travel in the ANSI code page.
    TMyIniFile raw(file);
    raw.WriteString("VELHO", "Colunas", TImportFromExcelSettings::EncodeColunas({"Observação=D"}));
    // The links are written to disk here, because LoadFromIni opens the file anew by its name.
    ASSERT_TRUE(raw.UpdateFile());
    // The ç and ã are one byte each, E7 and E3, where UTF-8 would take two; 0D0A is the line end.
    EXPECT_EQ(TImportFromExcelSettings::EncodeColunas({"Observação=D"}), "4F627365727661E7E36F3D440D0A");
    // back still holds the values of the other model, such as last row 9, so missing keys must be
    // set to their defaults and not just passed over.
    back.LoadFromIni("VELHO", file);
    EXPECT_EQ(back.Items, QStringList{"Observação=D"});
    EXPECT_EQ(back.primeiraLinha, 1);
    EXPECT_EQ(back.ultimaLinha, 0);
    EXPECT_TRUE(back.ignoraLinhasVazias);
    EXPECT_EQ(ImportModelNames(file), QStringList({"OBRA", "VELHO"}));
    EXPECT_TRUE(ImportModelNames(dir.file("nada.ini")).isEmpty());
}

TEST(ImportSettings, ColumnChoicesAndAutomaticLinks) {
    const QStringList choices = ImportColumnChoices();
    // One blank for no column, 26 single letters and 5 * 26 = 130 pairs from AA to EZ make 157. A
    // to Z take the places 1 to 26, so AA is at 27.
    EXPECT_EQ(choices.size(), 157);
    EXPECT_EQ(choices.first(), "");
    EXPECT_EQ(choices.at(27), "AA");
    EXPECT_EQ(choices.last(), "EZ");

    const Sheet s = sheetOf({{"Nome", "NIF", "", "morada", "Outra"}, {"x"}});
    // Headings in the first row are compared with the field names without regard to case, so
    // "morada" links MORADA to D. The blank heading links nothing, and CODIGO and Cor stay out
    // because no heading matches them.
    const QHash<QString, QString> links = AutoLinkColumns(s, {"MORADA", "NIF", "NOME", "CODIGO", "Cor"});
    EXPECT_EQ(links, (QHash<QString, QString>{{"NOME", "A"}, {"NIF", "B"}, {"MORADA", "D"}}));
}

TEST(ImportSettings, TargetsAreTheWritableDataFieldsByName) {
    MemTable t;
    t.addField("NOME", FieldType::String, 20);
    t.addField("ID", FieldType::AutoInc);
    t.addField("FOTO", FieldType::Blob);
    t.addField("OBS", FieldType::Memo);
    t.addField("CODIGO", FieldType::String, 10);
    t.addField("FIXO", FieldType::String, 10).setReadOnly(true);
    t.addCalculatedField("CALC", FieldType::Integer);
    // Sorted by name, not in table order. The counter, the picture, the read-only and the
    // calculated field drop out; a memo is text and stays.
    EXPECT_EQ(ImportTargetFields(t), QStringList({"CODIGO", "NOME", "OBS"}));
}

TEST(ImportCells, EachFieldKindTakesTheCellItsWay) {
    // Built with the separators of the running locale, so the refusal below does not depend on
    // where the test runs.
    const QString euro = "1" + QLocale().groupSeparator() + "234" + QLocale().decimalPoint() + "50 €";
    // Column H, index 7, is left unset on purpose to serve as the blank cell.
    Sheet s;
    s.setCell(0, 0, QStringLiteral("0042"));
    s.setCell(0, 1, 3.5);
    s.setCell(0, 2, euro);
    s.setCell(0, 3, QDate(2026, 3, 15));
    s.setCell(0, 4, QStringLiteral("15-03-2026"));
    s.setCell(0, 5, QStringLiteral("não é número"));
    s.setCell(0, 6, qlonglong(12));
    s.setCell(0, 8, QString(21, QLatin1Char('x')));
    MemTable t;
    t.addField("T", FieldType::String, 20);
    t.addField("F", FieldType::Float);
    t.addField("D", FieldType::Date);
    t.addField("I", FieldType::Integer);
    // Messages name a field by its label when it has one: F appears as "Quantidade", while I,
    // without a label, appears as "I".
    t.fieldByName("F").setDisplayLabel("Quantidade");
    t.open();
    t.append();
    struct Case {
        const char* column;
        const char* field;
        QVariant value;
        bool written;
        const char* refused = nullptr; // the message, when the field refuses the cell
    };
    // The result is false for a blank cell or a field with no column, which is not an error; a
    // cell that does not suit its field raises an exception instead. Text such as 15-03-2026 is
    // accepted for a date, and 21 characters are refused for a field of 20 and not cut.
    const Case cases[] = {
        {"A", "T", QStringLiteral("0042"), true},
        {"B", "T", QStringLiteral("3,5"), true},
        {"B", "F", 3.5, true},
        {"C", "F", {}, true, "Linha 1, coluna C: Valor inválido em \"Quantidade\": "},
        {"D", "D", QDate(2026, 3, 15), true},
        {"E", "D", QDate(2026, 3, 15), true},
        {"F", "I", {}, true, "Linha 1, coluna F: Valor inválido em \"I\": não é número"},
        {"G", "I", 12, true},
        {"G", "F", 12.0, true},
        {"H", "T", QVariant(), false},
        {"I", "T", {}, true, "Linha 1, coluna I: O texto de \"T\" tem 21 caracteres"},
        {"", "T", QVariant(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " -> " + c.field);
        // Emptied first, so a value left by the previous case cannot make this one pass.
        t.setValue(c.field, QVariant());
        if (c.refused) {
            try {
                ReadCellIntoField(s, 0, c.column, t.fieldByName(c.field));
                ADD_FAILURE() << "taken";
            } catch (const TCelulaRecusada& e) {
                EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.refused)))
                    << e.message().toStdString();
            }
            // A refusal must leave the field untouched, with no partly converted value in it.
            EXPECT_TRUE(t.value(c.field).isNull());
            continue;
        }
        EXPECT_EQ(ReadCellIntoField(s, 0, c.column, t.fieldByName(c.field)), c.written);
        // The expected "3,5" stands for 3.5 as text; the real separator is that of the running
        // locale.
        if (c.value.typeId() == QMetaType::QString && c.value.toString() == "3,5") {
            EXPECT_EQ(t.value(c.field).toString(), "3" + QLocale().decimalPoint() + "5");
        } else if (c.value.isValid()) {
            EXPECT_EQ(t.value(c.field), c.value);
        } else {
            EXPECT_TRUE(t.value(c.field).isNull());
        }
    }
}

// A sheet of ten rows with content: a header, then codes C2..C10 and their names; row
// 4 is marked to be skipped, row 6 has no linked cell.
struct ImportLoop : ::testing::Test, kvtest::MessageLog {
    Sheet sheet;
    MemTable target;
    TSpreadsheetImport run;

    // Code Cn stands in sheet row n, so the expected lists can be read as row numbers. Row 6 has
    // text only in column C, which no link uses.
    void SetUp() override {
        QVector<QStringList> rows{{"CODIGO", "NOME"}};
        for (int r = 2; r <= 10; ++r)
            rows << (r == 6 ? QStringList{"", "", "só aqui"}
                            : QStringList{QStringLiteral("C%1").arg(r), QStringLiteral("Nome %1").arg(r)});
        sheet = sheetOf(rows);
        // The last argument marks the field as required, which has an effect once a test turns
        // that check on.
        target.addField("CODIGO", FieldType::String, 10, true);
        target.addField("NOME", FieldType::String, 20);
        run.Settings.Items = {"CODIGO=A", "NOME=B"};
        run.Settings.importarTudo = true;
    }
    // Walks the table from the first record, so the cursor is at the end afterwards.
    QStringList codes() {
        QStringList out;
        for (target.first(); !target.eof(); target.next()) out << target.value("CODIGO").toString();
        return out;
    }
};

TEST_F(ImportLoop, RowsFromFirstToLastWithContentOrToTheLastAsked) {
    // Settings count from 1 and the range from 0, both ends included: 2 to 5 gives 1 to 4. A last
    // row of 0 means up to the end, 50 is cut to the ten rows present, and a first row of 0 is
    // taken as the first.
    const struct {
        int first, last;
        QPair<int, int> range;
    } cases[] = {{2, 0, {1, 9}}, {2, 5, {1, 4}}, {2, 50, {1, 9}}, {0, 0, {0, 9}}};
    for (const auto& c : cases) {
        TImportFromExcelSettings s;
        s.primeiraLinha = c.first;
        s.ultimaLinha = c.last;
        EXPECT_EQ(TSpreadsheetImport::RowRange(s, sheet.rowCount()), c.range) << c.first << "/" << c.last;
    }
    run.Settings.primeiraLinha = 2;
    run.Settings.ultimaLinha = 5;
    // The mark is keyed by index, so 3 is sheet row 4 and C4 is the code left out.
    ASSERT_TRUE(run.ImportRows(sheet, {{3, imIgnorar}}, &target));
    EXPECT_EQ(codes(), QStringList({"C2", "C3", "C5"}));
    EXPECT_EQ(run.RecordCount, 3);
    EXPECT_EQ(run.ErrorCount, 0);
}

TEST_F(ImportLoop, EmptyRowsAreDroppedAndRefusedRowsCountAsErrors) {
    run.Settings.primeiraLinha = 2;
    // Without a link to CODIGO the required field stays empty in every row.
    run.Settings.Items = {"NOME=B"};
    // CODIGO is required: every row the table refuses is an error, none is counted written.
    target.setCheckRequired(true);
    ASSERT_TRUE(run.ImportRows(sheet, {}, &target));
    EXPECT_EQ(run.RecordCount, 0);
    // Rows 2 to 10 are nine, less row 6, which is dropped before it reaches the table and so is
    // neither written nor an error.
    EXPECT_EQ(run.ErrorCount, 8);
    EXPECT_TRUE(target.isEmpty());
    // Each refused record has to be cancelled, or the table would be left in the middle of an
    // append.
    EXPECT_FALSE(target.isEditing());

    // The same object runs again, so both counters must start from zero.
    run.Settings.Items = {"CODIGO=A", "NOME=B"};
    ASSERT_TRUE(run.ImportRows(sheet, {}, &target));
    EXPECT_EQ(run.RecordCount, 8) << "row 6 has nothing linked";
    EXPECT_EQ(run.ErrorCount, 0);
}

// A row whose cell is refused is one error, told by its row and column; a failure of
// no row stops the import and leaves the table as it was before it.
TEST_F(ImportLoop, RefusedCellsAreToldAndOtherFailuresTakeTheImportBack) {
    target.open();
    target.appendRecord({{0, QStringLiteral("ANTES")}, {1, QStringLiteral("já estava")}});
    // Index 2 and 1 mean row 3, column B, one character more than NOME holds.
    sheet.setCell(2, 1, QString(21, QLatin1Char('n')));
    run.Settings.primeiraLinha = 2;
    ASSERT_TRUE(run.ImportRows(sheet, {}, &target));
    // Eight rows have linked content and one of them is refused, which leaves seven.
    EXPECT_EQ(run.RecordCount, 7);
    EXPECT_EQ(run.ErrorCount, 1);
    EXPECT_EQ(run.Erros,
              QStringList{"Linha 3, coluna B: O texto de \"NOME\" tem 21 caracteres, mais do que os 20 "
                          "que o campo guarda."});

    target.emptyTable();
    // The earlier record is put back so that the undo can be told from simply emptying the table.
    target.appendRecord({{0, QStringLiteral("ANTES")}, {1, QStringLiteral("já estava")}});
    int posts = 0;
    // Attached after the record above was added, so only posts of the import are counted.
    target.beforePost.add([&](DataSet&) {
        // Running out of memory is the fault of no row, so it must not be counted as an error and
        // passed over. Two records are already in by then and have to be taken out again.
        if (++posts == 3) throw std::bad_alloc();
    });
    EXPECT_FALSE(run.ImportRows(sheet, {}, &target));
    EXPECT_EQ(posts, 3) << "nothing after the failure";
    EXPECT_EQ(codes(), QStringList{"ANTES"});
    EXPECT_EQ(run.RecordCount, 0);
    EXPECT_EQ(texts,
              QStringList{"A importação foi interrompida e nenhuma linha foi importada.\rNão há memória para "
                          "a concluir."});
}

// A row its table refuses with a message (shown, then aborted) is told in the result with
// that message, not in a box for each row; a message of a row that goes in is still shown,
// and a question still asked as it comes.
TEST_F(ImportLoop, ARefusalsMessageIsTheRowsReasonNotABoxPerRow) {
    run.Settings.primeiraLinha = 2;
    // Covers the ways a row can meet a message: C3 and C7 report and abort, C4 reports but goes
    // in, and C5 asks and aborts on No.
    target.beforePost.add([](DataSet& ds) {
        const QString codigo = ds.value("CODIGO").toString();
        if (codigo == QLatin1String("C3") || codigo == QLatin1String("C7")) {
            ReportError(QStringLiteral("O código %1 está bloqueado.").arg(codigo));
            throw Abort();
        }
        if (codigo == QLatin1String("C4")) ReportError(QStringLiteral("Aviso de C4."));
        if (codigo == QLatin1String("C5") && !AskConfirm(QStringLiteral("Importar C5?"))) throw Abort();
    });
    // The reply the message log gives to the question about C5; it has to be set before the import
    // runs.
    answer = AnswerNo;
    ASSERT_TRUE(run.ImportRows(sheet, {}, &target));
    EXPECT_EQ(codes(), QStringList({"C2", "C4", "C8", "C9", "C10"}));
    // Row 5 aborted without reporting an error, so it gets the general text; the question is not
    // taken as its reason.
    EXPECT_EQ(run.Erros,
              QStringList({"Linha 3: O código C3 está bloqueado.", "Linha 5: a linha foi recusada.",
                           "Linha 7: O código C7 está bloqueado."}));
    EXPECT_EQ(texts, QStringList({"Aviso de C4.", "Importar C5?"}));
}

TEST_F(ImportLoop, NoLinksWarnsAndImportsNothing) {
    run.Settings.Items.clear();
    EXPECT_FALSE(run.ImportRows(sheet, {}, &target));
    EXPECT_EQ(texts, QStringList{"Não estão configuradas as Definições de Importação!"});
    // A missing target gives false as well, even with the links still empty.
    EXPECT_FALSE(run.ImportRows(sheet, {}, nullptr));
}

// A database target read by its key: found keys are changed or left, new ones added or not.
TEST_F(ImportLoop, KeyedTargetFollowsTheMode) {
    kvtest::ScratchDatabase db;
    db.exec("CREATE TABLE ART (CODIGO VARCHAR(10) NOT NULL PRIMARY KEY, NOME VARCHAR(20));");
    db.exec("INSERT INTO ART VALUES ('C2', 'Velho 2');"
            "INSERT INTO ART VALUES ('C3', 'Velho 3');");
    // Reads in a transaction of its own, so it shows what the import has committed and not what
    // the data set holds in memory.
    auto fresh = [&] {
        QStringList out;
        db::Transaction tr(db.db(), db::TransactionOptions::reading());
        db::Query q(tr, "SELECT CODIGO || '=' || NOME FROM ART ORDER BY CODIGO");
        q.execute();
        while (q.next()) out << q.value(0).toString();
        return out;
    };
    // Rows 2 to 4 bring two codes that exist and one that is new, so changing shows in C2 and C3
    // and adding shows in C4.
    const struct {
        bool naoActualizar, naoCriar;
        QStringList rows;
    } cases[] = {
        {false, false, {"C2=Nome 2", "C3=Nome 3", "C4=Nome 4"}},
        {true, false, {"C2=Velho 2", "C3=Velho 3", "C4=Nome 4"}},
        {false, true, {"C2=Nome 2", "C3=Nome 3"}},
    };
    for (const auto& c : cases) {
        // Puts the table back between modes: C4 goes and the names return, "Velho 2" being built
        // from the code's second character on.
        db.exec("DELETE FROM ART WHERE CODIGO NOT IN ('C2', 'C3');"
                "UPDATE ART SET NOME = 'Velho ' || SUBSTRING(CODIGO FROM 2);");
        FibDataSet ds(db.db());
        // Selects a single key at a time; whether it finds a record decides if the row is changed
        // or added.
        ds.setSelectSql("SELECT CODIGO, NOME FROM ART WHERE CODIGO = :CODIGO");
        ds.setInsertSql("INSERT INTO ART (CODIGO, NOME) VALUES (:CODIGO, :NOME)");
        // OLD_CODIGO is the key as it was read, so the right record is found even if the edit
        // writes CODIGO again.
        ds.setUpdateSql("UPDATE ART SET NOME = :NOME WHERE CODIGO = :OLD_CODIGO");
        ds.setUpdateTableName("ART");
        ds.setKeyFields("CODIGO");
        // Importing everything is the mode without either restriction, so it is on only when both
        // flags are off.
        run.Settings.importarTudo = !c.naoActualizar && !c.naoCriar;
        run.Settings.naoActualizar = c.naoActualizar;
        run.Settings.naoCriar = c.naoCriar;
        run.Settings.primeiraLinha = 2;
        run.Settings.ultimaLinha = 4;
        ASSERT_TRUE(run.ImportRows(sheet, {}, &ds));
        EXPECT_EQ(fresh(), c.rows) << c.naoActualizar << c.naoCriar;
    }
}

} // namespace
