/*
 * Exercises the import of article references from a spreadsheet, its two windows and the
 * references card against a company database filled by a small script. In the import tests, CSV
 * text becomes a sheet, column links tell the importer which letter feeds which field, and the
 * rows end up in ARTIGOS_GRELHAS, which is read back as plain text lines. Questions and messages
 * gather in `texts`, and `answer` holds the reply, so it has to be set before the step that asks.
 * For a modal window the actions are registered first and run once Execute shows it.
 */
#include "masterdata/articles/windows/FichaReferenciasForm.h"
#include "CompanyUserFixture.h"
#include "ModalWindows.h"
#include "core/common/engine/Ean.h"
#include "core/forms/windows/ImportFromExcelConfigForm.h"
#include "core/forms/windows/SpreadsheetModel.h"
#include "masterdata/articles/engine/GrelhasReferencias.h"
#include "masterdata/articles/windows/ImportGrelhasFromExcelForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Spreadsheet.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>

using namespace kv;

namespace {

// Article X with colours A, B and sizes S, M: reference XAS is live, XBS voided (with a
// reference name and a bar code of its own); article Z has none.
const QString kReferenciasArtigos = QStringLiteral(
    "INSERT INTO TAB_GRELHAS (CODIGO, DESIGNACAO) VALUES ('COR', 'Cores');\n"
    "INSERT INTO TAB_GRELHAS (CODIGO, DESIGNACAO) VALUES ('TAM', 'Tamanhos');\n"
    "INSERT INTO TAB_GRELHAS_LINHAS (CODIGO, MEDIDA, DESIGNACAO, ORDEM) VALUES ('COR', 'A', 'Azul', 1);\n"
    "INSERT INTO TAB_GRELHAS_LINHAS (CODIGO, MEDIDA, DESIGNACAO, ORDEM) VALUES ('COR', 'B', 'Branco', 2);\n"
    "INSERT INTO TAB_GRELHAS_LINHAS (CODIGO, MEDIDA, DESIGNACAO, ORDEM) VALUES ('TAM', 'S', 'Pequeno', 1);\n"
    "INSERT INTO TAB_GRELHAS_LINHAS (CODIGO, MEDIDA, DESIGNACAO, ORDEM) VALUES ('TAM', 'M', 'Médio', 2);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TEM_GRELHAS, GRELHAS_MEDIDA_HOR, GRELHAS_MEDIDA_VER) "
    "  VALUES ('X', 'Camisola', 1, 'COR', 'TAM');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('Z', 'Outro');\n"
    "INSERT INTO ARTIGOS_GRELHAS (CODIGO, HOR, VER, REFERENCIA, CODIGO_BARRAS1, ORDEM, ANULADO) "
    "  VALUES ('X', 'A', 'S', 'XAS', '2000000000015', 1, 0);\n"
    "INSERT INTO ARTIGOS_GRELHAS (CODIGO, HOR, VER, REFERENCIA, CODIGO_BARRAS1, ORDEM, ANULADO) "
    "  VALUES ('X', 'B', 'S', 'ANTIGA', '999', 2, 1);\n"
    "UPDATE TAB_GERAL SET BARCODE_TIPO = 0, BARCODE_PREFIXO = NULL, BARCODE_CONTADOR = 41 WHERE FILIAL = "
    "'';\n");

class FichaReferencias : public CompanyUserFixture {
protected:
    // Each test starts from the same script with all rights; a test about refusals narrows them
    // later with grant().
    void SetUp() override { openCompany(kReferenciasArtigos, kMenuFichaReferencias, kAllRights); }

    // The references of an article as "HOR VER REFERENCIA CB1 CB2 ANULADO" lines.
    QStringList referencias(const QString& artigo) {
        QStringList out;
        db::Transaction tr(dm->WorkDatabase(), db::TransactionOptions::reading());
        // COALESCE is needed because joining a NULL with || makes the whole line NULL. The seeded
        // live reference reads "A S XAS 2000000000015 - 0", the "-" standing for the missing
        // second bar code. ORDER BY puts size M before S, which the expected lists rely on.
        db::Query q(tr,
                    "SELECT HOR || ' ' || VER || ' ' || COALESCE(REFERENCIA, '-') || ' ' || "
                    "COALESCE(CODIGO_BARRAS1, '-') || ' ' || COALESCE(CODIGO_BARRAS2, '-') || ' ' || ANULADO "
                    "FROM ARTIGOS_GRELHAS WHERE CODIGO = :C ORDER BY HOR, VER");
        q.setParam("C", artigo);
        q.execute();
        while (q.next()) out << q.value(0).toString();
        return out;
    }

    // The columns of a sheet as the user links them: A article, B colour, C size, D and
    // E bar codes.
    static void link(TImportFromExcelSettings& s) {
        namespace C = ImportGrelhasCampos;
        // Each item is "field=column letter", so the titles in the sheet's first row play no part
        // in these links. D and E may be linked even when a sheet has just three columns.
        s.Items = {C::Codigo + "=A", C::Cor + "=B", C::Tamanho + "=C", C::CodigoBarras1 + "=D",
                   C::CodigoBarras2 + "=E"};
        // Counted from 1, so 2 skips the title row; the sheet itself counts from 0, where the same
        // row is 1.
        s.primeiraLinha = 2;
        s.importarTudo = true;
    }

    // Reset comes before link so that the links are the last thing set before the rows are read.
    // One importer can thus be run twice without its counts adding up. True does not mean that
    // rows were kept: it is also the result when the user answers No or lacks the rights, so tests
    // must look at RecordCount and ErrorCount.
    bool importa(TImportGrelhas& run, const QByteArray& csv) {
        run.Reset();
        link(run.Settings);
        return run.ImportRows(Workbook::ReadCsvText(csv, "grelhas").sheets.first(), {}, &run.Tabela());
    }

    // Does nothing unless KV_SCREENSHOT_DIR is set. Pending events are processed first so that the
    // picture shows the finished layout.
    static void screenshot(QWidget* w, const QString& name) {
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (out.isEmpty()) return;
        QApplication::processEvents();
        EXPECT_TRUE(w->grab().save(out + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
};

TEST_F(FichaReferencias, ImportUpdatesOrAddsLiveReferencesNamedAfterTheirSizes) {
    TImportGrelhas run(*dm);
    ASSERT_TRUE(importa(run, "Artigo;Cor;Tamanho;CB1;CB2\n"
                             "X;A;M;111;\n"
                             "X;A;M;222;333\n" // the same reference again: updates the first
                             "X;B;S;;\n"       // the voided one comes back, bar codes emptied
                             "X;A;S;0077;\n"));
    // Counts rows, not references: four rows are accepted but touch three references, because A/M
    // comes twice.
    EXPECT_EQ(run.RecordCount, 4);
    EXPECT_EQ(run.ErrorCount, 0);
    EXPECT_TRUE(texts.isEmpty()) << shown();
    // A/M is new and gets its name from article, colour and size: X + A + M = XAM, with the second
    // row's 222 replacing 111. B/S is live again yet keeps its old name ANTIGA, and its empty cell
    // turns 999 into NULL. 0077 keeps its zeros because bar codes are text.
    EXPECT_EQ(referencias("X"), QStringList({"A M XAM 222 333 0", "A S XAS 0077 - 0", "B S ANTIGA - - 0"}));
}

TEST_F(FichaReferencias, RefusedRowsAskAndNoLeavesNothing) {
    const QStringList before = referencias("X");
    const QByteArray csv = "Artigo;Cor;Tamanho\n"
                           "X;A;M\n"
                           ";B;M\n"         // no article: the database refuses it
                           "X;COMPRIDA;M\n" // a colour longer than its column
                           "X;B;M\n";
    TImportGrelhas run(*dm);
    // The question is put inside ImportRows, once for the whole run and not per refused row, so
    // the reply must be ready beforehand.
    answer = AnswerNo;
    ASSERT_TRUE(importa(run, csv));
    EXPECT_EQ(texts, QStringList{"Houve erros, quer guardar os dados?"});
    // Answering No drops the two good rows as well, while ErrorCount still reports the two refused
    // ones.
    EXPECT_EQ(run.RecordCount, 0) << "nothing was kept";
    EXPECT_EQ(run.ErrorCount, 2);
    EXPECT_EQ(referencias("X"), before);

    answer = AnswerYes;
    // Messages pile up across runs; without this the second comparison would also see the first
    // question.
    texts.clear();
    ASSERT_TRUE(importa(run, csv));
    EXPECT_EQ(texts, QStringList{"Houve erros, quer guardar os dados?"});
    EXPECT_EQ(run.RecordCount, 2);
    EXPECT_EQ(run.ErrorCount, 2);
    // The two good rows, A/M and B/M, join the two seeded references: 2 + 2 = 4.
    EXPECT_EQ(referencias("X").size(), before.size() + 2);
}

TEST_F(FichaReferencias, ImportNeedsTheRightsToCreateAndChangeArticles) {
    const QStringList before = referencias("X");
    // Each string leaves out one of the two rights, ALTERA first and then CRIA, to show that
    // neither is enough alone.
    for (const char* rights : {"ACEDE = 1, CRIA = 1", "ACEDE = 1, ALTERA = 1"}) {
        grant(QString::fromLatin1(rights));
        TImportGrelhas run(*dm);
        // The row X;A;M is valid and is accepted in other tests, so a count of 0 here comes from
        // the missing right.
        ASSERT_TRUE(importa(run, "A;B;C\nX;A;M\n"));
        EXPECT_EQ(run.RecordCount, 0) << rights;
        EXPECT_EQ(referencias("X"), before) << rights;
        TImportGrelhasFromExcelForm form(*dm);
        EXPECT_FALSE(form.Execute()) << rights;
    }
}

TEST_F(FichaReferencias, ImportWindowReadsTheFileAndShowsTheTrueCounts) {
    const QString good = home.path() + "/grelhas.csv";
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Artigo;Cor;Tamanho\nX;A;M\nIGNORADA;B;M\n;B;S\n");
    // Closed before loading so that the buffered text is on disk when the window opens the file.
    f.close();
    const QString bad = home.path() + "/grelhas.xlsx";
    QFile b(bad);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.write("não é um livro");
    b.close();

    TImportGrelhasFromExcelForm form(*dm);
    kvtest::onModal<TImportGrelhasFromExcelForm>([&](TImportGrelhasFromExcelForm* w) {
        EXPECT_TRUE(w->LoadFile(good));
        // A file that is no spreadsheet leaves the grid as it was and writes nothing.
        EXPECT_FALSE(w->LoadFile(bad));
        EXPECT_TRUE(texts.last().startsWith("Ficheiro inválido: " + bad)) << shown();
        EXPECT_EQ(w->SheetModel()->Sheet().text(1, 0), "X");
        // Sheet rows count from 0: 0 is the title, 1 is X and 2 is IGNORADA. The mark wins even
        // though link() sets importarTudo.
        w->SheetModel()->SetRowMark(2, imIgnorar);
        link(w->Settings());
        answer = AnswerYes;
        texts.clear();
        w->ImportRows();
        screenshot(w, "ImportGrelhasFromExcelForm");
        w->reject();
    });
    // False because the window is left through reject; the row imported before that stays in the
    // database.
    EXPECT_FALSE(form.Execute());
    // Of three data rows one is imported, one is refused for having no article, and the ignored
    // one is in neither count, hence ResultText(1, 1).
    EXPECT_EQ(texts,
              QStringList({"Houve erros, quer guardar os dados?", TSpreadsheetImport::ResultText(1, 1)}))
        << shown();
    EXPECT_TRUE(referencias("X").contains("A M XAM - - 0"));
    EXPECT_TRUE(referencias("IGNORADA").isEmpty());
}

TEST_F(FichaReferencias, SettingsWindowListsTheImportTargetsAndKeepsModels) {
    TImportGrelhas run(*dm);
    run.Reset();
    Sheet sheet = Workbook::ReadCsvText("código;cor;Tamanho;Nada\n", "x").sheets.first();
    TImportFromExcelConfigForm form(*dm);
    // The object name becomes part of the models file's name, as the last check shows.
    form.setObjectName("ImportGrelhasFromExcelConfigForm");
    run.Settings.SetColumn(ImportGrelhasCampos::Ordem, "F");
    kvtest::onModal<TImportFromExcelConfigForm>([&](TImportFromExcelConfigForm* w) {
        EXPECT_EQ(w->TargetCaptions(),
                  QStringList({"Código", "Código Barras 1", "Código Barras 2", "Código Barras 3", "Cor",
                               "Observação", "Ordem", "Tamanho"}));
        EXPECT_EQ(w->RowColumn("Ordem"), "F");
        // Links by title without regard to case: "código" gives A, "cor" B and "Tamanho" C, while
        // "Nada" matches no target.
        w->AutoLink();
        EXPECT_EQ(w->RowColumn("Código"), "A");
        EXPECT_EQ(w->RowColumn("Cor"), "B");
        EXPECT_EQ(w->RowColumn("Tamanho"), "C");
        screenshot(w, "ImportFromExcelConfigForm");
        EXPECT_TRUE(w->SaveModel("obra"));
        // Model names are kept in capitals, so "obra" and "Obra" are both OBRA and the second save
        // has to ask.
        EXPECT_TRUE(w->SaveModel("Obra")) << "replaced after asking";
        EXPECT_EQ(texts, QStringList{"Nome já existente. Quer substituir?"});
        EXPECT_EQ(ImportModelNames(w->ModelsFile()), QStringList{"OBRA"});
        // Emptied first so that the "A" found after LoadModel can come from the saved model alone.
        w->ClearLinks();
        EXPECT_EQ(w->RowColumn("Código"), "");
        w->LoadModel("OBRA");
        EXPECT_EQ(w->RowColumn("Código"), "A");
        // Carries the links shown in the window over to the settings passed to Execute, where they
        // are checked after it closes.
        w->StoreSettings();
        w->accept();
    });
    ASSERT_TRUE(form.Execute(&sheet, &run.Tabela(), &run.Settings));
    EXPECT_EQ(run.Settings.Column("Cor"), "B");
    EXPECT_TRUE(
        form.ModelsFile().endsWith(QStringLiteral("/%1_ImportGrelhasFromExcelConfigForm.ini").arg(kUserId)));
}

TEST_F(FichaReferencias, CardListsTheLiveReferencesOfTheArticleTyped) {
    TFichaReferenciasForm form(*dm);
    ASSERT_TRUE(form.Execute());
    EXPECT_TRUE(form.ibtPrincipal->isEmpty()) << "no article at first";
    // A lower-case code finds article X.
    form.SearchCodeText("x");
    ASSERT_EQ(form.ibtPrincipal->recordCount(), 1) << "the voided reference is not shown";
    EXPECT_EQ(form.ibtPrincipal->value("REFERENCIA").toString(), "XAS");
    EXPECT_EQ(form.ibtPrincipal->value("NOME").toString(), "Camisola");
    EXPECT_EQ(form.ibtPrincipal->value("NOME_MEDIDA_HOR").toString(), "Azul");
    EXPECT_EQ(form.ibtPrincipal->value("NOME_MEDIDA_VER").toString(), "Pequeno");
    screenshot(&form, "FichaReferenciasForm");
    EXPECT_TRUE(texts.isEmpty()) << shown();
    // Article Z exists but has no references, and the card answers as for an unknown code.
    form.SearchCodeText("Z");
    EXPECT_EQ(texts, QStringList{"Registo não encontrado!"});
    texts.clear();
    // A code of blanks is not searched for, so no message appears.
    form.SearchCodeText("  ");
    EXPECT_TRUE(texts.isEmpty());

    // Opened on a reference of an article.
    ASSERT_TRUE(form.Execute(QStringLiteral("XAS"), QStringLiteral("X")));
    EXPECT_EQ(form.ibtPrincipal->value("HOR").toString(), "A");
    form.close();
}

TEST_F(FichaReferencias, BarCodeButtonsFillOnlyEmptyFieldsOfTheRecordBeingEdited) {
    TFichaReferenciasForm form(*dm);
    ASSERT_TRUE(form.Execute(QStringLiteral("XAS"), QStringLiteral("X")));
    DataSet& ds = *form.ibtPrincipal;
    EXPECT_FALSE(form.GerarCodigoBarras("CODIGO_BARRAS2")) << "not while browsing";
    ds.edit();
    // Editing is on now, but the field already holds a code, which must not be overwritten.
    EXPECT_FALSE(form.GerarCodigoBarras("CODIGO_BARRAS1"));
    EXPECT_EQ(ds.value("CODIGO_BARRAS1").toString(), "2000000000015");
    form.BarCodeButton(2)->click();
    const QString code = ds.value("CODIGO_BARRAS2").toString();
    // The last digits are the seeded counter, 41. The check digit follows the EAN rule: the
    // weighted sum of 211111100041 is 9 + 3 × 4 = 21, so 9 is added to reach 30, giving
    // 2111111000419.
    EXPECT_EQ(code, AddEANCheckDigit(QStringLiteral("211111100041")));
    // Until the post the new code lives in the record being edited; the query below reads what
    // reached the table.
    ds.post();
    EXPECT_EQ(workValue("SELECT CODIGO_BARRAS2 FROM ARTIGOS_GRELHAS WHERE REFERENCIA = 'XAS'").toString(),
              code);
    form.close();
}

} // namespace
