// "Importar Linhas de Excel" of the invoicing editor offscreen: the window over a new
// invoice and the recalculation after it, the documents it is refused on, and the
// settings windows of the document and the inventory lines.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"
#include "XlsFixture.h"

#include "core/forms/windows/SpreadsheetModel.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "documents/engine/DocKind.h"
#include "invoicing/windows/DocFactForm.h"
#include "invoicing/windows/ImportDocFromExcelForm.h"
#include "invoicing/windows/InvoicingWindows.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/MyIniFile.h"

#include <QAction>
#include <QFile>
#include <QRadioButton>
#include <QTableView>

using namespace kv;

namespace {

// Read once at start-up, so the stored documents and the ShowDoc calls that look them up agree on
// the year.
const int kAnoImport = QDate::currentDate().year();

// TAB_IVAS is emptied first, so ID 1 is free and 23% is the only rate left. Prices are without tax
// (INCLUIDO 0): P100 costs 10 and P200 costs 4, the figures behind the totals expected below. P100
// also carries FACTURAR_QTD_MINIMA 10, more than the 5 the sheet asks for.
const char* const kDadosImport =
    "DELETE FROM TAB_IVAS;\n"
    "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO, TIPO) VALUES (1, 'Normal', 23, 0, 0, "
    "2);\n"
    "UPDATE TAB_GERAL SET MOEDA_ID = 'EUR', IVA_VENDA_ID = 1, IVA_COMPRA_ID = 1 WHERE FILIAL = '';\n"
    "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (11, 'C11', 'Cliente');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID, FACTURAR_QTD_MINIMA) VALUES ('P100', 'Cimento', 1, "
    "10);\n"
    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_VENDA1) VALUES ('P100', 10);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID) VALUES ('P200', 'Areia', 1);\n"
    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_VENDA1) VALUES ('P200', 4);\n";

struct ImportDocFromExcelFormTest : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;

    void SetUp() override {
        // The static initialiser runs RegisterInvoicing once per process, however many tests go
        // through this SetUp; the comma operator only supplies a value to store.
        static const bool registered = (RegisterInvoicing(), true);
        Q_UNUSED(registered);
        // A fatal assertion inside openCompany would only return from openCompany; this wrapper
        // makes SetUp stop too, before it works on a company that did not open.
        ASSERT_NO_FATAL_FAILURE(
            CompanyFixture::openCompany(QStringLiteral("EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n") +
                                        QString::fromUtf8(kDadosImport)));
        logIn(kUserId, QStringLiteral("RUI"), false);
        grant(kUserId, 30410, kAllRights);
        // The tests compare texts with exact lists, so whatever was gathered up to here must go.
        texts.clear();
        RegisterDocumentos();
        dm->SetSerie(QStringLiteral("A"));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
    }
    // The main window was built over *dm, so it is destroyed before the base fixture is taken
    // down. Left to the destructor, it would outlive that step.
    void TearDown() override {
        kvtest::cancelModalWaits();
        main.reset();
        CompanyUserFixture::TearDown();
    }

    // Opens the sales document form through its command, as the application does, then sets it to
    // type FT, series A. The && keeps a missing command from being dereferenced. The cast is
    // unchecked, so EnsureDocFactCliForm has to return a TDocFactForm.
    TDocFactForm* vendas() {
        const TCommand* c = CommandRegistry::instance().commandByKey(QStringLiteral("DocumentosCli"));
        EXPECT_TRUE(c && main->RunCommand(*c, QStringLiteral("FT")));
        TDocFactForm* f = static_cast<TDocFactForm*>(EnsureDocFactCliForm());
        f->SetTipoDoc(QStringLiteral("FT"), QStringLiteral("A"));
        return f;
    }
    // A stored FT of one line in the state given; its ID.
    qint64 guardada(int numero, int estado) {
        // Each arg call fills every occurrence of the lowest placeholder left, so the order is
        // year, number, state. The year thus lands in ANO and in DATA, whose month 03 has to agree
        // with MES 3.
        exec(QStringLiteral(
                 "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, "
                 "ENTIDADE_ID, MES) VALUES ('FT', 'A', %1, %2, '%1-03-10', %3, 0, 11, 3);\n"
                 "INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, "
                 "REF_ARTIGO, DESCRICAO, QTD, QTD_TOTAL, PRECO, TIPO_STK, ARMAZEM_ID, IVA_ID) VALUES "
                 "('FT', 'A', %1, %2, 1, 'P200', 'P200', 'Areia', 1, 1, 4, -1, 1, 1);\n")
                 .arg(kAnoImport)
                 .arg(numero)
                 .arg(estado));
        // The insert gives no ID, so it is read back. The search is by type and number alone, so
        // each call in a test needs its own number.
        return workValue(QStringLiteral("SELECT ID FROM DOCUMENTOS WHERE TIPO_DOC = 'FT' AND NUMERO = %1")
                             .arg(numero))
            .toLongLong();
    }
};

TEST_F(ImportDocFromExcelFormTest, ANewInvoiceTakesTheRowsAndIsRecalculatedAfterTheWindow) {
    const QString xls = home.file(QStringLiteral("linhas.xls"));
    // Cells are given as row, column, value, counted from zero. Rows 0 and 1 are good; row 2 has
    // text where a quantity belongs.
    ASSERT_TRUE(kvtest::WriteXls(xls, {{0, 0, QStringLiteral("P100")},
                                       {0, 1, QStringLiteral("saco")},
                                       {0, 2, qlonglong(5)},
                                       {1, 0, QStringLiteral("P200")},
                                       {1, 2, 2.5},
                                       {2, 0, QStringLiteral("P100")},
                                       {2, 2, QStringLiteral("abc")}}));
    TDocFactForm* f = vendas();
    ASSERT_TRUE(f->EmInsercao());
    QStringList marcas;
    bool aberta = false;
    // The handler has to be registered before the trigger, which does not return until the modal
    // window closes. The flag aberta shows afterwards that the handler really ran.
    kvtest::onModal<TImportDocFromExcelForm>([&](TImportDocFromExcelForm* w) {
        aberta = true;
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Importar Linhas de Excel"));
        for (int m : {imCapitulo, imSubCapitulo, imIgnorar, imSoDescricao, imSoSumario, imNenhuma})
            if (w->RowMarkAction(m)->isVisible()) marcas << w->RowMarkAction(m)->text();
        ASSERT_TRUE(w->LoadFile(xls));
        // Each item pairs a target with a column letter. Column B is left out, so "saco" goes
        // nowhere.
        w->Settings().Items = {QStringLiteral("Código=A"), QStringLiteral("Quantidade=C")};
        w->ImportRows();
        if (const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR"); !out.isEmpty()) {
            w->resize(1366, 768);
            // Lets the resize and its layout take effect before the picture is taken.
            QCoreApplication::processEvents();
            EXPECT_TRUE(w->grab().save(out + QStringLiteral("/importar-linhas-excel.png")));
        }
        // The window is left by reject, yet the rows already imported must stay in the invoice and
        // still be calculated.
        w->reject();
    });
    f->ImportLinhasExcelButton->trigger();
    ASSERT_TRUE(aberta);
    EXPECT_EQ(marcas,
              QStringList({"Estilo 1", "Estilo 2", "Ignorar linha", "Estilo 4", "Estilo 5", "Limpar"}));
    // The row refused is told with its cell.
    EXPECT_EQ(texts, QStringList{TSpreadsheetImport::ResultText(
                         2, 1, {QStringLiteral("Linha 3, coluna C: Valor inválido em \"Qtd.\": abc")})});
    EXPECT_EQ(titles, QStringList{QStringLiteral("Resultado da Importação")});
    MemTable* l = f->Tabelas->MemLinhas;
    ASSERT_EQ(l->recordCount(), 2);
    l->first();
    // The quantity of the sheet stands, although P100 has a FACTURAR_QTD_MINIMA of 10.
    EXPECT_EQ(l->value("QTD").toDouble(), 5.0);
    EXPECT_DOUBLE_EQ(l->value("TOTAL").toDouble(), 50.0) << "the lines are calculated after the window";
    // 5 x 10 + 2.5 x 4 = 60, and 60 x 1.23 = 73.8.
    EXPECT_DOUBLE_EQ(f->Tabelas->Master->value("TOTAL").toDouble(), 73.8);
    // The import must leave the table and its grid live again, or later edits would not show.
    EXPECT_FALSE(l->controlsDisabled());
    EXPECT_TRUE(f->LinhasGridView->updatesEnabled());
}

TEST_F(ImportDocFromExcelFormTest, AClosedInvoiceOrOneInUseElsewhereOpensNoWindow) {
    guardada(7, 1);
    const qint64 aberta = guardada(8, 0);
    TDocFactForm* f = vendas();

    ASSERT_TRUE(f->ShowDoc(QStringLiteral("FT"), QStringLiteral("A"), 7, kAnoImport));
    ASSERT_FALSE(f->EmEdicao());
    f->ImportLinhasExcelButton->trigger();
    // A disabled QAction ignores trigger, so the method is also called directly to prove that it
    // refuses by itself.
    EXPECT_FALSE(f->ImportarLinhasExcel());
    EXPECT_EQ(f->ImportDocFromExcelForm, nullptr);

    // The lock has to come from a second attachment to stand for another user.
    auto outra = dm->AttachWorkDatabaseAgain();
    db::Transaction alheia(*outra, db::TransactionOptions::noWait());
    db::Query q(alheia, QStringLiteral("SELECT ID FROM DOCUMENTOS WHERE ID = %1 WITH LOCK").arg(aberta));
    q.execute();
    // WITH LOCK locks a row as it is fetched, so executing alone is not enough. The lock then
    // lasts until the rollback below.
    q.next();
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("FT"), QStringLiteral("A"), 8, kAnoImport));
    ASSERT_EQ(f->lblEstado->text(), QStringLiteral("!!EM USO!!"));
    f->ImportLinhasExcelButton->trigger();
    EXPECT_FALSE(f->ImportarLinhasExcel());
    EXPECT_EQ(f->ImportDocFromExcelForm, nullptr);
    alheia.rollback();
    // Both refusals are silent.
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

TEST_F(ImportDocFromExcelFormTest, TheSettingsWindowsShowTheirTargetsAndKeepTheirOwnModels) {
    const struct {
        const char* janela;
        bool inventario;
        QStringList alvos;
    } casos[] = {
        {"ImportDocFromExcelConfigForm",
         false,
         {"Capítulo", "Armazém", "Código", "Descrição", "Lote", "Quantidade", "Unidade", "Preço",
          "Observação"}},
        {"ImportInvFromExcelConfigForm",
         true,
         {"Armazém", "Código", "Quantidade", "Lote", "Unidade", "Preço", "Observação"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.janela);
        TImportInvFromExcelForm inventario(*dm);
        TImportDocFromExcelForm documento(*dm);
        // Both windows are built in each pass, and the inventory one is used through its base
        // class, so one body serves both cases.
        TImportDocFromExcelForm& w = c.inventario ? inventario : documento;
        QStringList alvos;
        // Starts true so that the check below fails if the handler never runs.
        bool modos = true;
        kvtest::onModal<TImportDocFromExcelConfigForm>([&](TImportDocFromExcelConfigForm* d) {
            EXPECT_EQ(d->objectName(), QString::fromLatin1(c.janela));
            alvos = d->TargetCaptions();
            if (const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR"); !out.isEmpty()) {
                QCoreApplication::processEvents();
                EXPECT_TRUE(d->grab().save(out + "/" + QString::fromLatin1(c.janela) + ".png"));
            }
            // isVisibleTo asks about the button relative to the dialog, whether or not the dialog
            // itself is on screen.
            modos = d->rbImportarTudo->isVisibleTo(d) || d->rbNaoCriarNovos->isVisibleTo(d);
            d->SetRowColumn(QStringLiteral("Código"), QStringLiteral("B"));
            // Saved as "stk" and read back below as "STK": the model must be found whatever the
            // case of its name. The file is also expected although the dialog is then rejected.
            EXPECT_TRUE(d->SaveModel(QStringLiteral("stk")));
            d->reject();
        });
        EXPECT_FALSE(w.EditImportSettings());
        EXPECT_EQ(alvos, c.alvos);
        EXPECT_FALSE(modos) << "the mode buttons are hidden";
        const QString modelos = QStringLiteral("%1/%2_%3.ini").arg(dm->DefsDir).arg(dm->UserID).arg(c.janela);
        ASSERT_TRUE(QFile::exists(modelos));
        TImportFromExcelSettings lido;
        lido.LoadFromIni(QStringLiteral("STK"), modelos);
        EXPECT_EQ(lido.Items, QStringList{QStringLiteral("Código=B")});
        QFile::remove(modelos);
        // This tells most in the second pass, where the inventory window must not have written to
        // the document window's file.
        EXPECT_FALSE(QFile::exists(
            QStringLiteral("%1/%2_ImportDocFromExcelConfigForm.ini").arg(dm->DefsDir).arg(dm->UserID)))
            << "each window its own file";
    }
}

// The lines' windows read a file up to the lines a document takes and a row of headers;
// one row more is refused as it is read.
TEST_F(ImportDocFromExcelFormTest, AFileOfMoreRowsThanADocumentTakesIsRefused) {
    const QString csv = home.file(QStringLiteral("linhas.csv"));
    // Writes one header row and the given number of lines, replacing the previous content. The
    // file is closed on leaving the lambda, so LoadFile sees all of it.
    auto escrever = [&](int linhas) {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray texto = "Código;Quantidade\r\n";
        for (int i = 0; i < linhas; ++i) texto += "P200;1\r\n";
        f.write(texto);
    };
    TImportDocFromExcelForm doc(*dm);
    TImportInvFromExcelForm inv(*dm);
    for (TImportFromExcelForm* w :
         {static_cast<TImportFromExcelForm*>(&doc), static_cast<TImportFromExcelForm*>(&inv)}) {
        SCOPED_TRACE(w->objectName().toStdString());
        // The window before this one left its refusal in the list.
        texts.clear();
        escrever(TImportDocLinhas::kLinhasMaximo);
        EXPECT_TRUE(w->LoadFile(csv)) << shown();
        // The header counts as a sheet row: with the limit of 10000 named in the message, 10001
        // rows load and 10002 are refused.
        EXPECT_EQ(w->SheetModel()->Sheet().rowCount(), TImportDocLinhas::kLinhasMaximo + 1);
        escrever(TImportDocLinhas::kLinhasMaximo + 1);
        EXPECT_FALSE(w->LoadFile(csv));
        EXPECT_EQ(texts, QStringList{QStringLiteral("O ficheiro tem demasiadas linhas (máximo 10000).")});
    }
}

} // namespace
