// The measurement report editor's print-outs offscreen, through the editors' one output
// path: what a print does to a report being typed (closed and posted first, or saved
// open, or refused and not printed), a closed one printed as it is, a form of the type
// sent by e-mail to the report's entity, a PDF not written, and the preview of a stored
// report only.
#include "AutosMedicaoFixture.h"
#include "ModalWindows.h"

#include "core/reports/engine/DocPrintService.h"
#include "core/shell/engine/EmailComposer.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"

#include <QAction>
#include <QTest>

using namespace kv;

namespace {

struct PedidoSaida {
    QString accao;
    TDocKey chave;
    QString formulario;
    int copias = 0;
    int tipo = 0;
};

struct AutosMedicaoSaidaTest : autos_medicao_teste::AutosMedicaoFixture {
    DocPrintService::Handlers antes;
    QList<PedidoSaida> pedidos;
    QList<TEmailRequest> emails;
    // The path the PDF handler answers with. A test clears it to play a PDF that was not written.
    QString pdfGerado;

    void SetUp() override {
        AutosMedicaoFixture::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so its outcome is checked
        // here before anything below relies on the open company.
        if (HasFatalFailure()) return;
        pdfGerado = home.file(QStringLiteral("auto.pdf"));
        // The braces fill Handlers by position: print, PDF, preview, one left empty, and the test
        // of supported kinds, which accepts 16 alone. Print and PDF get the copies before the
        // kind, while the preview gets the kind first, so it is noted with 0 copies.
        antes = DocPrintService::Install(
            {[this](const TDocKey& k, const QString& f, int c, int t, bool) {
                 pedidos << PedidoSaida{QStringLiteral("imprimir"), k, f, c, t};
                 return true;
             },
             [this](const TDocKey& k, const QString& f, int c, int t, bool) {
                 pedidos << PedidoSaida{QStringLiteral("pdf"), k, f, c, t};
                 return pdfGerado;
             },
             [this](const TDocKey& k, const QString& f, int t, int, bool) {
                 pedidos << PedidoSaida{QStringLiteral("ver"), k, f, 0, t};
                 return true;
             },
             {},
             [](int tipo) { return tipo == 16; }});
        // Answers true, as if the message had been taken, and keeps the request for the test to
        // read.
        SetEmailComposer([this](const TEmailRequest& r) {
            emails << r;
            return true;
        });
    }
    // The composer and the handlers capture this fixture, so both are taken out before the base is
    // torn down.
    void TearDown() override {
        kvtest::cancelModalWaits();
        SetEmailComposer({});
        DocPrintService::Install(antes);
        AutosMedicaoFixture::TearDown();
    }

    // The client editor on a new report of budget OR/A/5 B, `qtd` measured of its line 1.
    TAutosMedicaoCliForm* novoMedido(double qtd) {
        TAutosMedicaoCliForm* f = clientes();
        if (!f) return nullptr;
        // Takes the place of the budget picker: it fills in the key and answers true, as a user
        // accepting a choice would, so no window opens.
        f->EscolherOrcamentoAdjudicado = [this](bool, TDocItem& d) {
            d = TDocItem(5, ano, QStringLiteral("OR"), QStringLiteral("A"));
            d.Versao = QStringLiteral("B");
            return true;
        };
        f->NovoDocumento();
        f->SeleccionarOrcamento();
        // With 0 the budget's lines are left as they came, nothing measured; the refused save
        // below is built on that.
        if (qtd > 0) {
            MemTable* l = f->Tabelas->MemLinhas;
            // EXPECT and not ASSERT, because a fatal assertion returns void and cannot stand in a
            // function that returns a pointer.
            EXPECT_TRUE(l->locate(QStringLiteral("REF_ORC_LINHA"), 1));
            l->edit();
            l->setValue("Medicao_Qtd", qtd);
            l->post();
        }
        return f;
    }
    // The text goes into the UPDATE as it is, so it must be a valid list of assignments for the
    // AUT type.
    void tipo(const QString& sets) {
        exec(QStringLiteral("UPDATE TAB_TIPODOC SET %1 WHERE CODIGO = 'AUT';").arg(sets));
    }
    // tipo() writes straight to the database, past the editor's open table of types. Closing and
    // opening it reads the new values, and the locate puts it back on AUT. Callers wrap this in
    // ASSERT_NO_FATAL_FAILURE, since a failed ASSERT here leaves only this function.
    static void relerTipos(TAutosMedicaoForm* f) {
        f->Tabelas->TiposDoc->close();
        f->Tabelas->TiposDoc->open();
        ASSERT_TRUE(f->Tabelas->TiposDoc->locate(QStringLiteral("CODIGO"), QStringLiteral("AUT")));
    }
    // Gives "-" when no such report is stored, which keeps that apart from the open state "0".
    QString estadoGuardado(int numero) {
        const QVariant v = workValue(
            QStringLiteral("SELECT ESTADO FROM MEDICOES WHERE TIPO_DOC = 'AUT' AND NUMERO = %1").arg(numero));
        return v.isNull() ? QStringLiteral("-") : v.toString();
    }
    // Works rows are tied to the report by its ID in REF2ID together with REF2TIPO 18, so the
    // number is resolved through MEDICOES. A number with no report counts 0.
    int movimentosObra(int numero) {
        return workValue(QStringLiteral("SELECT COUNT(*) FROM OBRAS_MOVIMENTOS O JOIN MEDICOES M ON M.ID = O.REF2ID "
                                        "WHERE O.REF2TIPO = 18 AND M.TIPO_DOC = 'AUT' AND M.NUMERO = %1")
                             .arg(numero))
            .toInt();
    }
};

// "&Imprimir" by the report's state and the type's PRINT_NAO_FECHA.
TEST_F(AutosMedicaoSaidaTest, PrintingSavesByTheReportsStateAndTheType) {
    // The same print is run from four starting points. With 4 measured, a type that closes on
    // print ends stored as "1" with one works row, and the same report under PRINT_NAO_FECHA ends
    // as "0" with none.
    const struct {
        const char* caso;
        bool naoFecha;
        double medido;       // < 0: the closed report 1 shown
        const char* estado;  // stored after, "-" none
        const char* caption; // the editor's state after
        int impressos;
        int obra;            // works rows of the report
        bool mensagem;
    } casos[] = {
        {"open report: closed, applied and posted, then printed", false, 4, "1", "FECHADO", 1, 1, false},
        {"PRINT_NAO_FECHA: saved open and printed", true, 4, "0", "ABERTO", 1, 0, false},
        {"closed report: printed, nothing saved", false, -1, "1", "FECHADO", 1, 1, false},
        {"a refused save prints nothing", false, 0, "-", "NOVO", 0, 0, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        tipo(QStringLiteral("DOC_FNA = 1, DOC_LANCA_OBRAS = 1, TIPOVALOR = 7, PRINT_NAO_FECHA = %1")
                 .arg(c.naoFecha ? 1 : 0));
        TAutosMedicaoCliForm* f = nullptr;
        // Right for the closed report from the start; a new report gets its number from the master
        // after the print.
        int numero = 1;
        if (c.medido < 0) {
            f = clientes();
            ASSERT_TRUE(f);
            ASSERT_NO_FATAL_FAILURE(relerTipos(f));
            ASSERT_TRUE(f->ShowDoc(QStringLiteral("AUT"), QStringLiteral("A"), 1, ano));
        } else {
            f = novoMedido(c.medido);
            ASSERT_TRUE(f);
            ASSERT_NO_FATAL_FAILURE(relerTipos(f));
            ASSERT_TRUE(f->EmInsercao());
        }
        // Taken before the print so that the closed report's rows can be compared with themselves
        // afterwards.
        const int obraAntes = movimentosObra(numero);
        // Opening and filling the editor may have left entries, so both lists are emptied to count
        // only what the print causes.
        pedidos.clear();
        texts.clear();
        f->ImprimirDocumento();
        // A new report has its number only once saved. After a refused save the editor is still
        // inserting, so the number is not read.
        if (c.medido >= 0 && !f->Tabelas->Master->isEmpty() && !f->EmInsercao())
            numero = f->Tabelas->Master->value("NUMERO").toInt();
        EXPECT_EQ(texts.isEmpty(), !c.mensagem) << shown();
        // Fatal, because the first request is read next and must exist.
        ASSERT_EQ(pedidos.size(), c.impressos);
        if (c.impressos) {
            EXPECT_EQ(pedidos[0].accao, QStringLiteral("imprimir"));
            EXPECT_EQ(pedidos[0].tipo, 16);
            EXPECT_EQ(pedidos[0].chave.Numero, numero);
        }
        if (c.medido >= 0 && c.impressos) {
            EXPECT_EQ(estadoGuardado(numero), QLatin1String(c.estado));
            EXPECT_EQ(movimentosObra(numero), c.obra);
        } else if (c.medido < 0) {
            EXPECT_EQ(estadoGuardado(1), QLatin1String(c.estado));
            EXPECT_EQ(movimentosObra(1), obraAntes); // nothing posted again
        } else {
            // The refused report stays in the editor as it was being typed, so the user can
            // correct it.
            EXPECT_TRUE(f->EmInsercao());
        }
        EXPECT_EQ(estado(f), QLatin1String(c.caption));
        // An edit still pending is dropped before the next case asks for the editor.
        if (f->EmEdicao() || f->EmInsercao()) f->Tabelas->Master->cancel();
    }
}

TEST_F(AutosMedicaoSaidaTest, FormTwoIsMailedToTheReportsEntityAndAMissingPdfIsSaid) {
    exec(QStringLiteral("UPDATE CLIENTES SET EMAIL = 'obra@construcoes.pt' WHERE ID = 12;"));
    // The two copy counts differ on purpose: the 2 found in the request below can only be
    // FORMULARIO2_PDF_COPIAS, not the 3 meant for paper.
    tipo(QStringLiteral("FORMULARIO2 = 'AutoMedicao.xml', FORMULARIO2_COPIAS = 3, FORMULARIO2_PDF_COPIAS = 2"));
    TAutosMedicaoCliForm* f = clientes();
    ASSERT_TRUE(f);
    ASSERT_NO_FATAL_FAILURE(relerTipos(f));
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("AUT"), QStringLiteral("A"), 1, ano));
    pedidos.clear();
    texts.clear();
    f->CallerBarItemTag = 4; // the e-mail button's menu
    // The tag set just before decides the output: the same form command now asks for a PDF and
    // hands it to the composer instead of printing.
    f->Form2ClickExecute();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos[0].accao, QStringLiteral("pdf"));
    EXPECT_EQ(pedidos[0].formulario, QStringLiteral("AutoMedicao.xml"));
    EXPECT_EQ(pedidos[0].copias, 2);
    EXPECT_EQ(pedidos[0].tipo, 16);
    ASSERT_EQ(emails.size(), 1);
    EXPECT_EQ(emails[0].to, QStringLiteral("obra@construcoes.pt"));
    EXPECT_EQ(emails[0].subject, QString::fromUtf8("Envio de documento AUTO DE MEDIÇÃO"));
    EXPECT_EQ(emails[0].files, pdfGerado);

    // The handler now answers with an empty path, which the editor must report to the user instead
    // of going on in silence.
    pdfGerado.clear();
    f->ImprimirPDFDocumento();
    EXPECT_EQ(texts, QStringList{"O ficheiro PDF não foi gerado. Verifique as configurações do documento."});
}

TEST_F(AutosMedicaoSaidaTest, ThePreviewIsOfAStoredReportOnly) {
    TAutosMedicaoCliForm* f = novoMedido(2);
    ASSERT_TRUE(f);
    // The refusal is checked twice for an unsaved report: the button is disabled, and calling the
    // method directly asks for nothing either.
    EXPECT_FALSE(f->PreviewButton->isEnabled());
    pedidos.clear();
    f->VisualizarDocumento();
    EXPECT_TRUE(pedidos.isEmpty());
    // The unsaved report is given up before a stored one is shown in the same editor.
    f->Tabelas->Master->cancel();
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("AUT"), QStringLiteral("A"), 2, ano));
    EXPECT_TRUE(f->PreviewButton->isEnabled());
    f->VisualizarDocumento();
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos[0].accao, QStringLiteral("ver"));
    EXPECT_EQ(pedidos[0].tipo, 16);
    EXPECT_EQ(pedidos[0].chave.Numero, 2);
    // The test passes no form name, so this one was chosen on the editor's side.
    EXPECT_EQ(pedidos[0].formulario, QStringLiteral("AutoMedicao.xml"));
}

} // namespace
