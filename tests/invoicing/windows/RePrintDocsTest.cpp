// "Re-Impressão de Documentos" offscreen over a stand-in report module that records what
// it is asked: the types offered, a type's closed documents, its printer and templates,
// the copies' captions, the rows printed, the refusals, and the command and its right.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/forms/windows/WindowRegistry.h"
#include "core/reports/engine/DocPrintService.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "invoicing/engine/RePrintDocs.h"
#include "invoicing/windows/InvoicingWindows.h"
#include "invoicing/windows/RePrintDocsForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/RibbonBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

using namespace kv;

namespace {

// The handler installed in SetUp captures this fixture and appends to pedidos, so the fixture must
// outlive its installation. The tests read pedidos to see what was really asked of the report
// module, and the return value of Imprimir to see what was counted as printed.
struct RePrintDocsTest : CompanyUserFixture {
    std::unique_ptr<TRePrintDocsForm> form;
    QVector<TDocReprint> pedidos;
    // What Install handed back in SetUp. TearDown puts it back, otherwise the next user of
    // DocPrintService in the same process would call a lambda whose fixture is gone.
    DocPrintService::Handlers antes;

    void SetUp() override {
        // The function-local static makes the registration run once per process, however many
        // tests use the fixture. The comma expression only gives the static a value to hold.
        static const bool registado = (RegisterInvoicing(), true);
        Q_UNUSED(registado);
        // A fatal failure inside openCompany returns from that function alone; the wrapper makes
        // SetUp stop too. Of the seeded documents, FT 3 and RE 5 have ESTADO 0 and must stay out
        // of the lists, while ESTADO 1 and 2 are both listed. FT 9 has another year and series, so
        // it shows that the list is not limited to 2026 or to series A.
        ASSERT_NO_FATAL_FAILURE(openCompany(
            QStringLiteral(
                "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
                "UPDATE TAB_TIPODOC SET IMPRESSORA = 'Impressora 2' WHERE CODIGO = 'FT';\n"
                "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (5, 'C5', 'Obras Lda');\n"
                "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID, "
                "TOTAL_BASE) VALUES ('FT', 'A', 2026, 1, '2026-03-01', 1, 0, 5, 100);\n"
                "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID, "
                "TOTAL_BASE) VALUES ('FT', 'A', 2026, 2, '2026-03-02', 2, 0, 5, 200);\n"
                "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID, "
                "TOTAL_BASE) VALUES ('FT', 'A', 2026, 3, '2026-03-03', 0, 0, 5, 300);\n"
                "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID, "
                "TOTAL_BASE) VALUES ('FT', '-', 2025, 9, '2025-12-30', 1, 0, 5, 50);\n"
                "INSERT INTO LIQUIDACOES_CLI (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, ENTIDADE_ID, "
                "TOTAL, "
                "TOTAL_BASE) VALUES ('RE', 'A', 2026, 4, '2026-03-09', 1, 5, 120, 120);\n"
                "INSERT INTO LIQUIDACOES_CLI (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, ENTIDADE_ID, "
                "TOTAL, "
                "TOTAL_BASE) VALUES ('RE', 'A', 2026, 5, '2026-03-10', 0, 5, 80, 80);\n"),
            TRePrintDocsForm::kMenu, kAllRights));
        // The report module, as it answers: FT 2 of 2026 is not found.
        antes = DocPrintService::Install({{},
                                          {},
                                          {},
                                          [this](const TDocReprint& r) {
                                              // The request is recorded before it is answered, so
                                              // a document that is not found still counts in
                                              // pedidos.
                                              pedidos << r;
                                              return r.key.Numero == 2 ? TReprintResult::NotFound
                                                                       : TReprintResult::Ok;
                                          },
                                          [](int tipo) { return tipo == 11 || tipo == 12; }});
        form = std::make_unique<TRePrintDocsForm>(*dm);
    }
    void TearDown() override {
        kvtest::cancelModalWaits();
        // The form goes first: it was built over dm and may use the handlers, so it must be gone
        // before the handlers are swapped back and the base fixture takes the company down.
        form.reset();
        DocPrintService::Install(antes);
        CompanyUserFixture::TearDown();
    }

    // Reads the code kept as each item's data and not its visible text, so the captions can change
    // without touching the expectations.
    QStringList tipos() const {
        QStringList out;
        for (int i = 0; i < form->beiDocTipo->count(); ++i) out << form->beiDocTipo->itemData(i).toString();
        return out;
    }
    QStringList numeros() const {
        QStringList out;
        for (int r = 0; r < form->qQuery->recordCount(); ++r)
            out << form->qQuery->rowValue(r, form->qQuery->fieldIndex(QStringLiteral("NUMERO"))).toString();
        // Sorted so that the tests do not depend on the order of the list. The order is that of
        // text, so "10" would come before "9".
        out.sort();
        return out;
    }
    // Does nothing unless KV_SCREENSHOT_DIR is set. The result of save is ignored, so a folder
    // that cannot be written does not fail a test.
    static void screenshot(QWidget* w, const QString& name) {
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (!out.isEmpty()) w->grab().save(out + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
};

TEST(RePrintCopies, CaptionsOfTheTickedCopies) {
    const QStringList nomes = {"ORIGINAL", "DUPLICADO", "TRIPLICADO", "QUADRUPLICADO", "CÓPIA"};
    // Ticks and names are paired by position: the first two ticks take the first two names, and
    // the text is joined to each with " - ". With the flag off the names come out bare, and with
    // no tick the list is empty even though the flag is on.
    EXPECT_EQ(CopiasReimpressao(nomes, {true, true, false, false, false}, true, QStringLiteral("2ª Via")),
              QStringList({QStringLiteral("ORIGINAL - 2ª Via"), QStringLiteral("DUPLICADO - 2ª Via")}));
    EXPECT_EQ(CopiasReimpressao(nomes, {false, false, true, false, true}, false, QString()),
              QStringList({QStringLiteral("TRIPLICADO"), QStringLiteral("CÓPIA")}));
    EXPECT_TRUE(CopiasReimpressao(nomes, {false, false, false, false, false}, true, QString()).isEmpty());
}

TEST_F(RePrintDocsTest, ATypeListsItsClosedDocumentsWithItsPrinterAndTemplates) {
    // The lambda has to be handed over before Execute is called below, because Execute does not
    // return while the window is open. The reject at the end of the lambda is what lets it return.
    kvtest::onModal<TRePrintDocsForm>([&](TRePrintDocsForm* f) {
        // Only types whose documents can be listed and printed here.
        EXPECT_EQ(tipos(), QStringList({"FR", "FS", "FT", "GR", "GT", "NC", "ND", "PG", "RE", "VFA"}));
        // The printers of the machine running the test are replaced by two known names before a
        // type is chosen, since the choice looks the type's printer up among the items. The type
        // has "Impressora 2" stored and the item reads "IMPRESSORA 2", so the match must ignore
        // case.
        f->cbImpressora->clear();
        f->cbImpressora->addItems({QStringLiteral("Impressora 1"), QStringLiteral("IMPRESSORA 2")});
        f->EscolherTipo(QStringLiteral("FT"));
        EXPECT_EQ(numeros(), QStringList({"1", "2", "9"})); // the open one is never listed
        EXPECT_EQ(f->cbImpressora->currentText(), QStringLiteral("IMPRESSORA 2"));
        EXPECT_EQ(f->cbFormulario->currentText(), QStringLiteral("Factura.xml"));
        EXPECT_GE(f->cbFormulario->count(), 2); // the templates of the commercial documents
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(f->cbCopias[i]->isChecked());
        EXPECT_EQ(f->cbCopias[4]->text(), QString::fromUtf8("CÓPIA"));
        EXPECT_FALSE(f->cbSegundaVia->isChecked());
        screenshot(f, QStringLiteral("reprint-principal"));
        f->dxRibbon1->setCurrentIndex(1);
        screenshot(f, QStringLiteral("reprint-impressao"));
        f->reject();
    });
    form->Execute();
}

TEST_F(RePrintDocsTest, EveryRowOrTheSelectedOnesInTheCopiesTicked) {
    kvtest::onModal<TRePrintDocsForm>([&](TRePrintDocsForm* f) {
        f->EscolherTipo(QStringLiteral("FT"));
        // Leaves copies 0 and 1 ticked, which give the two captions expected of each request
        // below.
        for (int i = 2; i < 5; ++i) f->cbCopias[i]->setChecked(false);
        f->cbSegundaVia->setChecked(true);
        // The result counts the documents printed, not those asked for: FT 1, 2 and 9 are
        // requested, number 2 answers NotFound, and 2 is returned.
        EXPECT_EQ(f->Imprimir(true), 2);
        ASSERT_EQ(pedidos.size(), 3);
        // The one not found is told, and the run goes on.
        EXPECT_EQ(texts, QStringList{QString::fromUtf8("Documento não encontrado.")});
        for (const TDocReprint& p : pedidos) {
            EXPECT_EQ(p.copias, QStringList({QString::fromUtf8("ORIGINAL - 2ª Via"),
                                             QString::fromUtf8("DUPLICADO - 2ª Via")}));
            EXPECT_EQ(p.formulario, QStringLiteral("Factura.xml"));
            EXPECT_EQ(p.tipoRelatorio, 11);
            EXPECT_TRUE(p.pastaPdf.isEmpty());
        }

        // Nothing selected: nothing printed. Then one row.
        pedidos.clear();
        texts.clear();
        QTableView* v = f->DocListGrid->view();
        // The selection is emptied explicitly, so that the result does not depend on whether the
        // grid selects a row by itself when it fills.
        v->clearSelection();
        EXPECT_EQ(f->Imprimir(false), 0);
        EXPECT_TRUE(pedidos.isEmpty());
        v->selectionModel()->select(v->model()->index(0, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
        EXPECT_EQ(f->Imprimir(false), 1);
        ASSERT_EQ(pedidos.size(), 1);
        // Compares with row 0 of the query instead of a fixed number, so the test holds whatever
        // the order of the list, as long as grid rows and query rows correspond.
        EXPECT_EQ(pedidos[0].key.Numero,
                  f->qQuery->rowValue(0, f->qQuery->fieldIndex(QStringLiteral("NUMERO"))).toInt());

        // To PDF: a folder is needed, and a copy.
        pedidos.clear();
        f->cbPrintToPDF->setChecked(true);
        EXPECT_FALSE(f->cbImpressora->isEnabled());
        f->bePDFFolder->clear();
        EXPECT_EQ(f->Imprimir(true), 0);
        // The texts were last cleared before the two runs over the selection, so a single message
        // here also shows that neither of those runs told the user anything.
        EXPECT_EQ(texts, QStringList{QString::fromUtf8("Indique a pasta onde os PDF são gravados.")});
        f->bePDFFolder->setText(home.file(QStringLiteral("pdfs")));
        for (QCheckBox* c : f->cbCopias) c->setChecked(false);
        texts.clear();
        EXPECT_EQ(f->Imprimir(true), 0);
        EXPECT_EQ(texts, QStringList{QString::fromUtf8("Escolha pelo menos uma cópia a imprimir.")});
        f->cbCopias[0]->setChecked(true);
        f->cbSegundaVia->setChecked(false);
        EXPECT_EQ(f->Imprimir(true), 2);
        // The list of requests was emptied before the two refused runs. Exactly three requests,
        // one for each listed document, therefore prove that the refusals stopped before the
        // report module was asked at all.
        ASSERT_EQ(pedidos.size(), 3);
        EXPECT_EQ(pedidos[0].pastaPdf, home.file(QStringLiteral("pdfs")));
        EXPECT_EQ(pedidos[0].copias, QStringList{QStringLiteral("ORIGINAL")});
        f->reject();
    });
    form->Execute();
}

TEST_F(RePrintDocsTest, ReceiptsAreListedAndPrintedWithTheirOwnTemplates) {
    kvtest::onModal<TRePrintDocsForm>([&](TRePrintDocsForm* f) {
        f->EscolherTipo(QStringLiteral("RE"));
        EXPECT_EQ(numeros(), QStringList{"4"}); // the open one is never listed
        EXPECT_EQ(f->qQuery->value(QStringLiteral("NOME_ENTIDADE")).toString(), QStringLiteral("Obras Lda"));
        EXPECT_EQ(f->cbFormulario->currentText(), QStringLiteral("Recibo.xml"));
        f->cbPrintToPDF->setChecked(true);
        f->bePDFFolder->setText(home.file(QStringLiteral("pdfs")));
        EXPECT_EQ(f->Imprimir(true), 1);
        ASSERT_EQ(pedidos.size(), 1);
        EXPECT_EQ(pedidos[0].tipoRelatorio, 12);
        EXPECT_EQ(pedidos[0].formulario, QStringLiteral("Recibo.xml"));
        EXPECT_EQ(pedidos[0].key.TipoDoc + pedidos[0].key.Serie, QStringLiteral("REA"));
        // Checks number and year in one comparison: 4 * 10000 + 2026 = 42026.
        EXPECT_EQ(pedidos[0].key.Numero * 10000 + pedidos[0].key.Ano, 4 * 10000 + 2026);
        EXPECT_EQ(pedidos[0].pastaPdf, home.file(QStringLiteral("pdfs")));
        f->resize(1366, 768);
        screenshot(f, QStringLiteral("reprint-recibos"));
        f->reject();
    });
    form->Execute();
}

TEST_F(RePrintDocsTest, TheCommandOpensItOnlyWithItsRight) {
    TMainForm main(*dm);
    main.confirmClose = false;
    const TCommand* command = CommandRegistry::instance().commandByKey(QStringLiteral("RePrintDocs"));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->rightId, TRePrintDocsForm::kMenu);
    main.show();
    QApplication::setActiveWindow(&main);
    grant(QStringLiteral("IMPRIME = 1"));
    main.RunCommand(*command, QString());
    auto* janela = qobject_cast<TRePrintDocsForm*>(RegisteredWindow(QStringLiteral("TRePrintDocsForm")));
    // Both outcomes count as not opened: no window registered under the name, or one that exists
    // but is not shown. Having only IMPRIME is not enough to open it.
    EXPECT_FALSE(janela && janela->isVisible());
    grant(kAllRights);
    main.RunCommand(*command, QString());
    // Looked up again, because the pointer from the refused attempt may be null and the command
    // may have made the window only now.
    janela = qobject_cast<TRePrintDocsForm*>(RegisteredWindow(QStringLiteral("TRePrintDocsForm")));
    ASSERT_NE(janela, nullptr);
    EXPECT_TRUE(janela->isVisible());
    EXPECT_GT(janela->beiDocTipo->count(), 0);
    janela->hide();
}

} // namespace
