// "Facturação de Documentos" offscreen: opened from its command with the user's options,
// a run from the window, and printing what it made.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/reports/engine/DocPrintService.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "invoicing/windows/FacturarDocsDlg.h"
#include "invoicing/windows/InvoicingWindows.h"
#include "platform/data/MemTable.h"
#include "platform/data/MyIniFile.h"
#include "platform/ui/DBGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QSpinBox>
#include <QTabWidget>

using namespace kv;

namespace {

// ANO is part of the document key with type, series and number, so both tests seed with this one
// value. It agrees with the CURRENT_DATE that the rows take as DATA.
const int kAnoFd = QDate::currentDate().year();

// Seeds three source documents, opens the main window on the company and replaces printing with a
// recorder. The window under test is modal, so each test hands its checks to onModal and then
// opens the window with correr().
struct FacturarDocsDlgTest : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;
    // Install is a static call, so the handlers it sets outlive this fixture. The previous ones
    // are kept here for TearDown to put back.
    DocPrintService::Handlers antes;
    // One entry per document printed, type and number, such as "FT 1". It has to stay empty in the
    // first test, whose documents are left open.
    QStringList impressos;

    void SetUp() override {
        // A function-local static is initialised once per process, so the windows are registered a
        // single time however many tests run. The comma expression gives the bool its value.
        static const bool registered = (RegisterInvoicing(), true);
        Q_UNUSED(registered);
        QString s = QStringLiteral("EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
                                   "UPDATE TAB_TIPODOC SET DOC_AGR = 1 WHERE CODIGO IN ('FT', 'FS');\n"
                                   "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (11, 'C11', 'Onze');\n"
                                   "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (12, 'C12', 'Doze');\n"
                                   "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A1', 'Areia');\n");
        // Numbers 1 and 2 go to customer 11 and number 3 to customer 12. Invoicing all three must
        // therefore give two documents, one per customer.
        for (int n = 1; n <= 3; ++n)
            s += QStringLiteral(
                     "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, "
                     "ENTIDADE_ID, TOTAL_BASE) VALUES ('GR', 'A', %1, %2, CURRENT_DATE, 1, 0, %3, 12.3);\n"
                     "INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, "
                     "REF_ARTIGO, DESCRICAO, QTD, QTD_TOTAL, PRECO, TIPO_STK, ARMAZEM_ID) VALUES ('GR', "
                     "'A', %1, %2, 1, 'A1', 'A1', 'Areia', 1, 1, 10, -1, 1);\n")
                     .arg(kAnoFd)
                     .arg(n)
                     .arg(n < 3 ? 11 : 12);
        // A fatal assertion inside openCompany leaves only openCompany. The wrapper stops SetUp as
        // well, so nothing below runs without an open company.
        ASSERT_NO_FATAL_FAILURE(openCompany(s, TFactDocsForm::kMenu, kAllRights));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
        antes = DocPrintService::Install({[this](const TDocKey& k, const QString&, int, int, bool) {
                                              impressos
                                                  << QStringLiteral("%1 %2").arg(k.TipoDoc).arg(k.Numero);
                                              return true;
                                          },
                                          {},
                                          {},
                                          {},
                                          [](int) { return true; }});
    }
    void TearDown() override {
        kvtest::cancelModalWaits();
        DocPrintService::Install(antes);
        // The window was built on *dm, which comes from the base fixture, so it must be gone
        // before the base TearDown runs.
        main.reset();
        CompanyUserFixture::TearDown();
    }
    // False means either that the command is not registered or that it refused to run. A test of
    // the refusal must also look at the message.
    bool correr() {
        const TCommand* c = CommandRegistry::instance().commandByKey(QStringLiteral("FactDocs"));
        return c && main->RunCommand(*c);
    }
};

TEST_F(FacturarDocsDlgTest, OpensWithTheUsersOptionsRunsAndPrintsWhatItMade) {
    {
        // The inner block ends the life of this object before the window opens, and UpdateFile has
        // written the options by then.
        TMyIniFile ini(dm->GetUserIniFile(kUserId));
        ini.WriteString(QStringLiteral("30002"), QStringLiteral("TipoDocDestino"), QStringLiteral("FT"));
        ini.WriteString(QStringLiteral("30002"), QStringLiteral("ClasseDocOrigem"), QStringLiteral("5"));
        ini.WriteString(QStringLiteral("30002"), QStringLiteral("FechaDocs"), QString::fromUtf8("Não"));
        // A negative limit is stored on purpose: the window has to show 0 instead of -4.
        ini.WriteString(QStringLiteral("30002"), QStringLiteral("MaxDocs"), QStringLiteral("-4"));
        ini.UpdateFile();
    }
    // Starts at a value that no row count can have, so the check after the run fails if the
    // callback never ran.
    int origens = -1;
    QStringList avisos;
    // Armed before correr(), because the command does not return until the modal window closes.
    // The captured locals are still alive while the callback runs inside that call.
    kvtest::onModal<TFactDocsForm>([&](TFactDocsForm* w) {
        EXPECT_EQ(w->DocDestinoListCombo->currentData().toMap().value("CODIGO").toString(),
                  QStringLiteral("FT"));
        EXPECT_EQ(w->DocOrigemListCombo->currentData().toInt(), 5);
        EXPECT_FALSE(w->chkFecharDocumentos->isChecked());
        EXPECT_EQ(w->MaxDocsSpinEdit->value(), 0);
        origens = w->DocListGrid->view()->model()->rowCount();
        w->DocListGrid->view()->clearSelection();
        w->Facturar(false); // nothing selected: nothing made
        EXPECT_EQ(w->Paginas->currentIndex(), 0);
        // With true the run takes the whole list. The selection cleared above makes no difference,
        // and the three sources become two invoices.
        w->Facturar(true);
        EXPECT_EQ(w->Paginas->currentWidget(), w->CriadosGrid);
        EXPECT_EQ(w->CriadosGrid->view()->model()->rowCount(), 2);
        // Open documents: not printed, said once for each.
        texts.clear();
        w->Imprimir(11);
        // Copied because texts is shared by the fixture and cleared again further down, while the
        // notices are checked after the window has closed.
        avisos = texts;
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (!out.isEmpty()) {
            w->resize(1200, 560);
            QCoreApplication::processEvents();
            EXPECT_TRUE(w->grab().save(out + QStringLiteral("/facturacao-criados.png")));
            w->Paginas->setCurrentIndex(0);
            QCoreApplication::processEvents();
            EXPECT_TRUE(w->grab().save(out + QStringLiteral("/facturacao-origem.png")));
        }
        // 7 is neither the stored -4 nor the 0 shown, so finding it in the file afterwards proves
        // that leaving the window wrote the option.
        w->MaxDocsSpinEdit->setValue(7);
        w->SairButton->trigger();
    });
    ASSERT_TRUE(correr());
    EXPECT_EQ(origens, 3);
    EXPECT_EQ(avisos.size(), 2);
    EXPECT_EQ(avisos.value(0),
              QString::fromUtf8("O documento não pode ser impresso porque não está FECHADO!"));
    EXPECT_TRUE(impressos.isEmpty());
    // Counted in the database as well as in the grid. ESTADO 0 means still open, as the option
    // "Não" for FechaDocs asked.
    EXPECT_EQ(
        kvtest::scalar(db(),
                       QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS WHERE TIPO_DOC = 'FT' AND ESTADO = 0"))
            .toInt(),
        2);
    EXPECT_EQ(TMyIniFile(dm->GetUserIniFile(kUserId))
                  .ReadString(QStringLiteral("30002"), QStringLiteral("MaxDocs")),
              QStringLiteral("7"));

    // Without the right it does not open.
    grant(QStringLiteral("ACEDE = 0"));
    texts.clear();
    EXPECT_FALSE(correr());
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Opção não autorizada!")});
}

// A supplier's documents show his own number and date; a customer's list has no use for them.
TEST_F(FacturarDocsDlgTest, SupplierSourcesShowTheirOwnNumberAndDate) {
    exec(QStringLiteral(
             "UPDATE TAB_TIPODOC SET DOC_AGR = 1 WHERE CODIGO = 'VFA';\n"
             "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('VGR', "
             "'GUIA DE FORNECEDOR', 5, 1);\n"
             "INSERT INTO FORNECEDORES (ID, NOME) VALUES (21, 'Areias do Rio');\n"
             "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID, "
             "TOTAL_BASE, NUMERO_ORIGEM, DATA_ORIGEM) VALUES ('VGR', 'A', %1, 1, CURRENT_DATE, 1, 1, "
             "21, 40, 'G-77', '2026-11-30');\n")
             .arg(kAnoFd));
    // The checks apart, so a failed assertion still closes the window.
    const auto conferir = [&](TFactDocsForm* w) {
        // Picks a destination by the CODIGO kept in the item data, not by its visible text. A code
        // that is not offered leaves the current choice alone.
        const auto destino = [w](const char* codigo) {
            for (int i = 0; i < w->DocDestinoListCombo->count(); ++i)
                if (w->DocDestinoListCombo->itemData(i).toMap().value("CODIGO").toString() ==
                    QLatin1String(codigo))
                    w->DocDestinoListCombo->setCurrentIndex(i);
        };
        w->DocOrigemListCombo->setCurrentIndex(w->DocOrigemListCombo->findData(5));
        destino("VFA");
        QAbstractItemModel* m = w->DocListGrid->view()->model();
        ASSERT_EQ(m->rowCount(), 1);
        // Columns are found by caption. A missing caption gives -1, and the assertions below stop
        // the checks before that is used as a column.
        QStringList cabecalhos;
        for (int c = 0; c < m->columnCount(); ++c) cabecalhos << m->headerData(c, Qt::Horizontal).toString();
        const int numero = int(cabecalhos.indexOf(QStringLiteral("NUMERO de ORIGEM")));
        const int data = int(cabecalhos.indexOf(QStringLiteral("DATA de ORIGEM")));
        ASSERT_GE(numero, 0);
        ASSERT_GE(data, 0);
        EXPECT_EQ(m->index(0, numero).data().toString(), QStringLiteral("G-77"));
        EXPECT_EQ(m->index(0, data).data().toDate(), QDate(2026, 11, 30));
        EXPECT_TRUE(w->DocListGrid->isColumnVisible(QStringLiteral("NUMERO_ORIGEM")));
        EXPECT_TRUE(w->DocListGrid->isColumnVisible(QStringLiteral("DATA_ORIGEM")));
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (!out.isEmpty()) {
            w->resize(1366, 768);
            QCoreApplication::processEvents();
            EXPECT_TRUE(w->grab().save(out + QStringLiteral("/facturacao-origem-fornecedor.png")));
        }
        // Same window, other side: going back to a customer type must hide the two columns again,
        // so visibility follows the chosen destination and is not fixed at opening.
        destino("FT");
        EXPECT_FALSE(w->DocListGrid->isColumnVisible(QStringLiteral("NUMERO_ORIGEM")));
        EXPECT_FALSE(w->DocListGrid->isColumnVisible(QStringLiteral("DATA_ORIGEM")));
    };
    kvtest::onModal<TFactDocsForm>([&](TFactDocsForm* w) {
        conferir(w);
        w->SairButton->trigger();
    });
    ASSERT_TRUE(correr()) << shown();
}

} // namespace
