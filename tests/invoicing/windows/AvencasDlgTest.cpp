// "Ficha de Avenças" and "Facturação de Avenças" offscreen: a retainer's record and its
// rules, and the invoicing window opened from its command.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/forms/windows/WindowRegistry.h"
#include "core/reports/engine/DocPrintService.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "invoicing/engine/FichaAvencas.h"
#include "invoicing/windows/FacturarAvencasDlg.h"
#include "invoicing/windows/FichaAvencasDlg.h"
#include "invoicing/windows/InvoicingWindows.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>

using namespace kv;
using A = kv::ui::TDataSetActions;

namespace {

// Both tests run on one seeded company: DV document 1 is the model of two retainers, A1 (open,
// starting today, no clients) and Z9 (closed, with client C11). Customer 12 is inactive so that
// the client rules have something to refuse.
struct AvencasDlgTest : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;

    void SetUp() override {
        // The comma expression calls RegisterInvoicing and yields true, and the static makes it
        // run at the first SetUp of the process, not again for each test.
        static const bool registered = (RegisterInvoicing(), true);
        Q_UNUSED(registered);
        // The key file must be in place before the company opens, because the configuration passed
        // to openCompany names chave.xml.
        QFile::copy(QStringLiteral(KV_ENGINE_FIXTURES "/chave-teste.xml"),
                    home.file(QStringLiteral("chave.xml")));
        // QFile::copy carries the source's permissions along, so a read-only fixture would leave a
        // read-only copy; the owner's rights are set explicitly.
        QFile::setPermissions(home.file(QStringLiteral("chave.xml")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // ASSERT_NO_FATAL_FAILURE ends SetUp when opening fails, so the login and the main window
        // are not tried on a company that is not open. The customers, the article and the model
        // document go in before the retainers that refer to them.
        ASSERT_NO_FATAL_FAILURE(CompanyFixture::openCompany(
            QStringLiteral(
                "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
                "UPDATE TAB_TIPODOC SET DOC_AA = 1 WHERE CODIGO = 'FT';\n"
                "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('DV', 'Modelo', 3, "
                "0);\n"
                "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (11, 'C11', 'Onze');\n"
                "INSERT INTO CLIENTES (ID, PK, NOME, INACTIVO) VALUES (12, 'C12', 'Doze', 1);\n"
                "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('S1', 'Assistência');\n"
                "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID) "
                "VALUES "
                "('DV', 'A', 2026, 1, '2026-01-02', 1, 0, 11);\n"
                "INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, REF_ARTIGO, "
                "DESCRICAO, "
                "QTD, QTD_TOTAL, PRECO) VALUES ('DV', 'A', 2026, 1, 1, 'S1', 'S1', 'Assistência', 1, 1, "
                "100);\n"
                "INSERT INTO AVENCAS (CODIGO, DESIGNACAO, PERIODO, TIPO_DOC_ORIGEM, SERIE_ORIGEM, "
                "NUMERO_ORIGEM, "
                "ANO_ORIGEM, DATA_INICIAL, SEM_VALIDADE, FECHADO) VALUES ('A1', 'Assistência', 4, 'DV', 'A', "
                "1, "
                "2026, CURRENT_DATE, 1, 0);\n"
                "INSERT INTO AVENCAS (CODIGO, DESIGNACAO, PERIODO, TIPO_DOC_ORIGEM, SERIE_ORIGEM, "
                "NUMERO_ORIGEM, "
                "ANO_ORIGEM, DATA_INICIAL, DATA_PROXIMO, DATA_ANTERIOR, SEM_VALIDADE, FECHADO) VALUES ('Z9', "
                "'Fechada', 6, 'DV', 'A', 1, 2026, '2026-01-01', '2026-01-01', '2026-01-01', 1, 1);\n"
                "INSERT INTO AVENCAS_CLIENTES (AVENCA, CLIENTE_PK) VALUES ('Z9', 'C11');\n"),
            QStringLiteral("[Certificacao]\nFicheiro_Chave=chave.xml\n")));
        logIn(kUserId, QStringLiteral("RUI"), false);
        for (int menu : {kv::TFichaAvencas::kMenu, TFactAvencasForm::kMenu}) grant(kUserId, menu, kAllRights);
        texts.clear();
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
    }
    // Pending modal waits go first, then the main window, which was built on *dm, and the base
    // fixture is torn down last. Another order could leave the window holding a data module that
    // is gone.
    void TearDown() override {
        kvtest::cancelModalWaits();
        main.reset();
        CompanyUserFixture::TearDown();
    }
    // An unknown key and a command that refuses to run both give false; the && keeps a null
    // command from being dereferenced.
    bool correr(const char* comando) {
        const TCommand* c = CommandRegistry::instance().commandByKey(QString::fromLatin1(comando));
        return c && main->RunCommand(*c);
    }
};

TEST_F(AvencasDlgTest, TheRecordKeepsItsRulesAndOpensFromItsCommand) {
    // A window of its own, kept under the main window.
    main->show();
    QApplication::setActiveWindow(main.get());
    ASSERT_TRUE(correr("FichaAvencas")) << shown();
    // The cast gives null both when no window is registered under that name and when it is of
    // another class, so the next assertion covers the two cases.
    auto* f = qobject_cast<TFichaAvencasForm*>(RegisteredWindow(QStringLiteral("EnsureFichaAvencasForm")));
    ASSERT_TRUE(f);
    FibDataSet& p = *f->ibtPrincipal;
    EXPECT_EQ(p.value("CODIGO").toString(), QStringLiteral("A1"));
    // An open retainer is not closed by hand.
    EXPECT_FALSE(f->cbFechado->isEnabled());
    // The days box belongs to the period counted in days. A1 has period 4, so it is disabled here,
    // and it opens below as soon as PeriodoDias is set, before anything is posted.
    EXPECT_FALSE(f->edDias->isEnabled());

    ASSERT_TRUE(f->alPrincipal->run(A::Insert));
    EXPECT_EQ(p.value("SERIE_ORIGEM").toString(), QStringLiteral("-"));
    EXPECT_FALSE(p.value("FECHADO").toBool());
    EXPECT_FALSE(f->cbFechado->isEnabled());
    p.setValue("PERIODO", kv::TFichaAvencas::PeriodoDias);
    EXPECT_TRUE(f->edDias->isEnabled());
    // Nothing was typed in CODIGO, so the post is refused with its message. The record is then
    // still being inserted, and the Cancel drops it before another one is located.
    EXPECT_FALSE(f->alPrincipal->run(A::Post));
    EXPECT_TRUE(texts.join('|').contains(QString::fromUtf8("A avença deve ter um código!"))) << shown();
    f->alPrincipal->run(A::Cancel);

    // A closed one may be opened again; its copy is open, without code, dates or clients.
    ASSERT_TRUE(f->Dados().Localizar(QStringLiteral("Z9")));
    EXPECT_TRUE(f->cbFechado->isEnabled());
    texts.clear();
    // The copy is left in insert state for the user to finish: the name comes over from Z9, while
    // the code and both dates are empty and the closed mark is off.
    f->DuplicateRecord();
    EXPECT_EQ(p.state(), DataSetState::Insert);
    EXPECT_TRUE(p.value("CODIGO").toString().isEmpty());
    EXPECT_FALSE(p.value("FECHADO").toBool());
    EXPECT_TRUE(p.value("DATA_PROXIMO").isNull());
    EXPECT_TRUE(p.value("DATA_ANTERIOR").isNull());
    EXPECT_EQ(p.value("DESIGNACAO").toString(), QStringLiteral("Fechada"));
    // The code is typed in lower case and looked up below as Z10, which checks that it is stored
    // in capitals.
    p.setValue("CODIGO", QStringLiteral("z10"));
    ASSERT_TRUE(f->alPrincipal->run(A::Post)) << shown();
    // DATA_PROXIMO was null in the copy, yet after the post it is 1 January 2026, the same day as
    // Z9's DATA_INICIAL. The next line checks that the dataset shows the stored date too.
    EXPECT_EQ(workValue(QStringLiteral("SELECT DATA_PROXIMO FROM AVENCAS WHERE CODIGO = 'Z10'")).toDate(),
              QDate(2026, 1, 1));
    EXPECT_EQ(p.value("DATA_PROXIMO").toDate(), QDate(2026, 1, 1));
    // Z9 has one client, C11, so a count of zero shows that the duplicate did not take the client
    // list with it.
    EXPECT_EQ(workValue(QStringLiteral("SELECT COUNT(*) FROM AVENCAS_CLIENTES WHERE AVENCA = 'Z10'")).toInt(),
              0);

    // Its clients: an inactive or unknown one is refused.
    FibDataSet& c = f->Dados().Clientes();
    if (!c.active()) c.open();
    texts.clear();
    c.append();
    c.setValue("CLIENTE_PK", QStringLiteral("c12"));
    // A refused post leaves the appended row pending, so the valid code below goes into the same
    // row without another append.
    EXPECT_THROW(c.post(), std::exception);
    EXPECT_TRUE(texts.join('|').contains(QStringLiteral("Deve ser indicado um código de cliente!")))
        << shown();
    c.setValue("CLIENTE_PK", QStringLiteral("c11"));
    c.post();
    EXPECT_EQ(
        workValue(QStringLiteral("SELECT CLIENTE_PK FROM AVENCAS_CLIENTES WHERE AVENCA = 'Z10'")).toString(),
        QStringLiteral("C11"));
    QString nome;
    // The name is filled in even for a client that is refused as inactive, so a caller must look
    // at the result and not at whether a name came back.
    EXPECT_EQ(f->Dados().VerificarCliente(QStringLiteral("C12"), &nome),
              kv::TFichaAvencas::TCliente::Inactivo);
    EXPECT_EQ(nome, QStringLiteral("Doze"));

    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        f->resize(1320, 640);
        QCoreApplication::processEvents();
        EXPECT_TRUE(f->grab().save(out + QStringLiteral("/ficha-avencas.png")));
    }
    f->close();
}

TEST_F(AvencasDlgTest, TheInvoicingWindowListsWhatIsDueAndInvoicesIt) {
    QStringList listadas;
    // Starting at -1 tells a modal callback that never ran from a run that created no documents.
    int criados = -1;
    // The callback is registered before the command because the window is modal: correr does not
    // return until the callback has triggered SairButton, and the results are checked after that.
    kvtest::onModal<TFactAvencasForm>([&](TFactAvencasForm* w) {
        for (int i = 0; i < w->Avencas->recordCount(); ++i)
            listadas << w->Avencas->rowValue(i, w->Avencas->fieldIndex(QStringLiteral("CODIGO"))).toString();
        EXPECT_TRUE(w->chkFecharDocumentos->isChecked());
        w->Facturar(true);
        criados = w->CriadosGrid->view()->model()->rowCount();
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (!out.isEmpty()) {
            w->resize(1200, 500);
            QCoreApplication::processEvents();
            EXPECT_TRUE(w->grab().save(out + QStringLiteral("/facturacao-avencas.png")));
        }
        w->SairButton->trigger();
    });
    ASSERT_TRUE(correr("FactAvencas")) << shown();
    // Z9 is left out because it is closed, although it has a client and a next date.
    EXPECT_EQ(listadas, QStringList{"A1"});
    // Without clients: one document for the model's customer.
    EXPECT_EQ(criados, 1);
    // The new document is an FT, not a DV like its model, and goes to entity 11, taken from the
    // model since A1 has no clients of its own.
    EXPECT_EQ(
        workValue(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS WHERE TIPO_DOC = 'FT' AND ESTADO = 1 AND "
                                 "ENTIDADE_ID = 11"))
            .toInt(),
        1);
    // A1 began today with period 4, so one invoicing moves its next date a month on. addMonths
    // falls back to the month's last day when the day does not exist, so 31 January gives the end
    // of February.
    EXPECT_EQ(workValue(QStringLiteral("SELECT DATA_PROXIMO FROM AVENCAS WHERE CODIGO = 'A1'")).toDate(),
              QDate::currentDate().addMonths(1));
    // The model has one line of 1 × 100, so the total is checked against a lower bound of 99,
    // which holds whether or not tax is added.
    EXPECT_GT(workValue(QStringLiteral("SELECT TOTAL FROM DOCUMENTOS WHERE TIPO_DOC = 'FT'")).toDouble(),
              99.0);
}

} // namespace
