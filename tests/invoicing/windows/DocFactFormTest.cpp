// The invoicing editors offscreen: opened from the main window's commands, the user's
// settings, a new document, the edit lock between sessions, the date, the lines and
// closing.
#include "CompanyUserFixture.h"
#include "LockWaits.h"
#include "ModalWindows.h"

#include "core/forms/windows/WidgetUtils.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "documents/engine/DocKind.h"
#include "documents/engine/DocPendentes.h"
#include "documents/engine/DocPostings.h"
#include "invoicing/windows/DocFactForm.h"
#include "invoicing/windows/InvoicingWindows.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/MyIniFile.h"
#include "platform/db/Db.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridViewLayout.h"
#include "platform/ui/PageControl.h"

#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QTest>

using namespace kv;

namespace {

// Runs the editors as a user would: commands go through a real main window on a freshly opened
// company database, and results are read back from widgets, the editor's data sets and SQL. The
// fixture opens the company, logs a user in with rights and builds the main window, in that order,
// since each step uses the one before. Tests then get the customers' editor already on a new FT
// and change its state step by step, so the statements inside a test depend on their order.
// Messages do not block: they collect in texts, and answer decides how questions are answered.
const int kAnoFact = QDate::currentDate().year();

// A type of each editor, a second customers' type, an open FT/A/1 of this year and the
// counter of FT for last year.
QString Familias() {
    // The first arg fills both places marked %1 and the second fills %2. In 2025, for example, FT
    // of series A gets the counter 2 for 2025 and 7 for 2024. The counter of the current year is 2
    // because document 101 already uses number 1; tests rely on both values to tell which year's
    // counter was taken.
    return QStringLiteral(
               "DELETE FROM TAB_IVAS;\n"
               "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (1, 'Normal', 23, 0, "
               "0);\n"
               "UPDATE TAB_GERAL SET IVA_VENDA_ID = 1, IVA_COMPRA_ID = 1 WHERE FILIAL = '';\n"
               "INSERT INTO TAB_SERIES (SERIE_ID, DESIGNACAO) VALUES ('A', 'Série A');\n"
               "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (1, 'Sede');\n"
               "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, DOC_SERIES, DOC_EMISSAO, "
               "TIPO_STK, "
               "ARMAZEM_ID) VALUES ('FT', 'Factura', 0, 0, 1, 1, -1, 1);\n"
               "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, DOC_SERIES, DOC_EMISSAO) "
               "VALUES ('FS', 'Factura simplificada', 0, 0, 1, 1);\n"
               "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, DOC_SERIES, DOC_EMISSAO) "
               "VALUES ('VFT', 'Compra', 0, 1, 1, 1);\n"
               "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, DOC_SERIES, DOC_EMISSAO) "
               "VALUES ('GT', 'Guia', 5, 0, 1, 1);\n"
               "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, DOC_SERIES, DOC_EMISSAO) "
               "VALUES ('GF', 'Guia de fornecedor', 5, 1, 1, 1);\n"
               "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, DOC_SERIES, DOC_EMISSAO) "
               "VALUES ('DV', 'Diverso', 3, 0, 1, 1);\n"
               "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, DOC_SERIES, DOC_EMISSAO) "
               "VALUES ('DF', 'Diverso de fornecedor', 3, 1, 1, 1);\n"
               "INSERT INTO TAB_TIPODOC_SERIES (CODIGO, SERIE, ANO, NUMERADOR) VALUES ('FT', 'A', %1, 2);\n"
               "INSERT INTO TAB_TIPODOC_SERIES (CODIGO, SERIE, ANO, NUMERADOR) VALUES ('FT', 'A', %2, 7);\n"
               "INSERT INTO OBRAS (ID, NOME) VALUES (7, 'Moradia');\n"
               "INSERT INTO CLIENTES (ID, NOME) VALUES (1, 'Cliente');\n"
               "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID) VALUES ('A1', 'Areia', 1);\n"
               "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_VENDA1) VALUES ('A1', 10);\n"
               "INSERT INTO DOCUMENTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, ENTIDADE_ID, "
               "OBRA_ID, NOME) "
               "VALUES (101, 'FT', 'A', %1, 1, CURRENT_DATE, 0, 1, 7, 'Cliente');\n")
        .arg(kAnoFact)
        .arg(kAnoFact - 1);
}

// One row ties together the command's key, the name its window is registered under, the access
// number that guards it and the window title expected once it is open.
struct Editor {
    const char* comando;
    const char* janela;
    int acesso;
    const char* caption;
};
// The access number 30410 of the first row is also the section of the user's ini file where the
// customers' editor keeps its settings.
const Editor kEditores[] = {
    {"DocumentosCli", "CreateDocumentosCliForm", 30410, "EMISSÃO DE DOCUMENTOS A CLIENTES"},
    {"DocumentosFor", "CreateDocumentosForForm", 30420, "REGISTO DE DOCUMENTOS DE FORNECEDORES"},
    {"DocGuiasCli", "CreateDocGuiasCliForm", 30451, "EMISSÃO DE GUIAS A CLIENTES"},
    {"DocGuiasFor", "CreateDocGuiasForForm", 30452, "REGISTO DE GUIAS DE FORNECEDORES"},
    {"DocOutrosCli", "CreateDocOutrosCliForm", 30461, "EMISSÃO DE OUTROS DOCUMENTOS A CLIENTES"},
    {"DocOutrosFor", "CreateDocOutrosForForm", 30462, "REGISTO DE OUTROS DOCUMENTOS DE FORNECEDORES"},
};

// Fixture that adds a main window to the logged-in company user. The window is held by pointer
// because it can be built only after the company is open and must go before the company does.
struct DocFactFormTest : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;

    void SetUp() override {
        // SetUp runs for each test but the registration must happen once in the process, so the
        // initialiser of a function static does it; the comma expression only supplies a value to
        // store.
        static const bool registered = (RegisterInvoicing(), true);
        Q_UNUSED(registered);
        // The test key signs what the editor closes.
        QFile::copy(QStringLiteral(KV_ENGINE_FIXTURES "/chave-teste.xml"),
                    home.file(QStringLiteral("chave.xml")));
        // QFile::copy carries over the source file's permissions, so the copy's are set explicitly
        // to owner read and write.
        QFile::setPermissions(home.file(QStringLiteral("chave.xml")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // An ASSERT inside a helper returns from that helper alone. The macro makes SetUp stop as
        // well, so nothing below runs without an open company.
        ASSERT_NO_FATAL_FAILURE(CompanyFixture::openCompany(
            Familias(), QStringLiteral("[Certificacao]\nFicheiro_Chave=chave.xml\n")));
        logIn(kUserId, QStringLiteral("RUI"), false);
        menuId = 30410;
        grant(kAllRights);
        // Messages from the setup are dropped here, so that tests can compare the whole list with
        // what they caused themselves.
        texts.clear();
        RegisterDocumentos();
        dm->SetSerie(QStringLiteral("A"));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
    }
    void TearDown() override {
        // The main window was built on *dm, so it is destroyed while the base fixture still holds
        // the company.
        main.reset();
        CompanyUserFixture::TearDown();
    }

    // False means either that no command has this key or that the command reported failure;
    // callers cannot tell the two apart.
    bool correr(const char* comando, const QString& argumento = {}) {
        const TCommand* c = CommandRegistry::instance().commandByKey(QString::fromLatin1(comando));
        return c && main->RunCommand(*c, argumento);
    }
    // Leaves the editor showing a new FT, the starting point of most tests here. A refused command
    // is recorded as a failure but the window is still returned.
    TDocFactCliForm* clientes() {
        EXPECT_TRUE(correr("DocumentosCli", QStringLiteral("FT")));
        return EnsureDocFactCliForm();
    }
    static QString estado(TDocFactForm* f) { return f->lblEstado->text(); }
    // The window's tab shows in the main window.
    bool noSeuSeparador(QWidget* w) {
        // A refused command may leave no registered window; that counts as not showing.
        if (!w) return false;
        kv::ui::TPageControl* tabs = main->tabs();
        // The editor sits somewhere inside a page, so the page is found by ancestry and then asked
        // whether its tab is visible.
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->isAncestorOf(w)) return tabs->isPageVisible(tabs->widget(i));
        return false;
    }
};

// Goes through the table twice per editor, first without and then with the access right, and
// afterwards checks how the customers' editor picks its type: from the argument, from the user's
// ini file, or from the list.
TEST_F(DocFactFormTest, EachCommandOpensItsEditorOnlyWithItsRightAndATypeFromTheListOrTheUser) {
    // Refused first: the window made then must still bring its tab up once allowed.
    for (const Editor& e : kEditores) {
        grant(kUserId, e.acesso, QStringLiteral("ACEDE = 0"));
        // The result is ignored on purpose: what counts is that no tab shows, whether or not a
        // window was made.
        correr(e.comando);
        QWidget* w = RegisteredWindow(QString::fromLatin1(e.janela));
        EXPECT_FALSE(noSeuSeparador(w)) << e.comando;
        grant(kUserId, e.acesso, kAllRights);
        ASSERT_TRUE(correr(e.comando)) << e.comando;
        w = RegisteredWindow(QString::fromLatin1(e.janela));
        ASSERT_TRUE(w) << e.comando;
        EXPECT_TRUE(noSeuSeparador(w)) << e.comando << " " << shown();
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(e.caption));
        // No type asked and none kept for the user: the list's first.
        if (e.acesso == 30410) {
            // FS comes first although the script inserts FT before it, so the list does not follow
            // the order of insertion.
            EXPECT_EQ(static_cast<TDocFactForm*>(w)->Documento->TipoDoc(), QStringLiteral("FS"));
        }
        w->hide();
    }

    // An item of "Documentos Disponíveis" opens the customers' editor on its type.
    ASSERT_TRUE(correr("DocTiposVendas", QStringLiteral("FS")));
    TDocFactCliForm* f = EnsureDocFactCliForm();
    EXPECT_EQ(f->Documento->TipoDoc(), QStringLiteral("FS"));
    EXPECT_TRUE(f->EmInsercao());

    // Without a type on a hidden window: the user's last one, else the list's first.
    f->hide();
    {
        // The inner scope ends the ini object before the editor reads the same file, and
        // UpdateFile has written the value by then.
        TMyIniFile ini(dm->GetUserIniFile(kUserId));
        ini.WriteString(QStringLiteral("30410"), QStringLiteral("TipoDoc"), QStringLiteral("FT"));
        ini.UpdateFile();
    }
    // An empty type on a hidden window makes the editor look up the user's last one, here the FT
    // just written rather than the FS shown before.
    ASSERT_TRUE(f->Execute(QString()));
    EXPECT_EQ(f->Documento->TipoDoc(), QStringLiteral("FT"));
}

// Switches users while the editor stays open. The window must save the first user's type, font,
// colour and grid layout before it loads those of the second, or one user's choices would leak
// into the other's file.
TEST_F(DocFactFormTest, EachUsersSettingsAreKeptAndTheProfitColumnsNeedTheRight) {
    TDocFactCliForm* f = clientes();
    ASSERT_TRUE(f);
    // A layout of the second user that shows the profit.
    exec(dm->MainDatabase(),
         QStringLiteral("INSERT INTO USERS (USER_ID, NOME, CHAVE, GRUPO, ACESSO_TOTAL, DOC_LUCRO) "
                        "VALUES (51, 'EVA', '', 1, 0, 0);"));
    // The layout is prepared by showing the column in the current grid and saving it under user
    // 51, whose DOC_LUCRO is 0. The saved file thus asks for a column that the right must still
    // hide.
    f->LinhasGridView->setColumnVisible(QStringLiteral("Lucro_Valor"), true);
    kv::ui::SaveTableViewToIni(f->LinhasGridView, f->GetGridIniFile(51));
    EXPECT_FALSE(f->LinhasGridView->isColumnVisible(QStringLiteral("Custo_Un")));

    QFont letra = f->LinhasGridView->font();
    letra.setPointSize(15);
    f->LinhasGridView->setFont(letra);
    f->LinhasGridView->setTextColor(QColor(0xc0, 0x10, 0x20));
    // FS is set as the first user's last type, so that the FT opened next for the second user
    // would be noticed if it landed in the wrong file.
    f->SetTipoDoc(QStringLiteral("FS"), QStringLiteral("A"));
    logIn(51, QStringLiteral("EVA"), false);
    grant(51, 30410, kAllRights);
    ASSERT_TRUE(f->Execute(QStringLiteral("FT")));
    // The first user's settings were written before the second's were read.
    TMyIniFile ini(dm->GetUserIniFile(kUserId));
    EXPECT_EQ(ini.ReadString(QStringLiteral("30410"), QStringLiteral("TipoDoc")), QStringLiteral("FS"));
    QFont guardada;
    QColor cor;
    kv::LoadFontFromIni(dm->GetUserIniFile(kUserId), QStringLiteral("30410"), guardada, &cor);
    EXPECT_EQ(guardada.pointSize(), 15);
    EXPECT_EQ(cor, QColor(0xc0, 0x10, 0x20));
    EXPECT_FALSE(f->LinhasGridView->textColor().isValid()); // the second user's: none saved
    EXPECT_TRUE(QFile::exists(f->GetGridIniFile(kUserId)));
    EXPECT_NE(f->LinhasGridView->font().pointSize(), 15);
    // Hidden is not enough: a column that stayed customizable could be brought back by the user
    // from the grid itself.
    for (const char* c : {"Custo_Un", "Custo_Total", "Lucro_Valor", "Lucro_Per"}) {
        EXPECT_FALSE(f->LinhasGridView->isColumnVisible(QString::fromLatin1(c))) << c;
        EXPECT_FALSE(f->LinhasGridView->isColumnCustomizable(QString::fromLatin1(c))) << c;
    }
}

// Starts from document 101, which has work 7 and customer 1. The new document must carry over the
// work alone, and leaving 101 must also end the lock held on it.
TEST_F(DocFactFormTest, ANewDocumentKeepsTheWorksAndHasNoEntity) {
    TDocFactCliForm* f = clientes();
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("FT"), QStringLiteral("A"), 1, kAnoFact));
    EXPECT_EQ(estado(f), QStringLiteral("ABERTO"));
    f->NovoDocumento();
    EXPECT_TRUE(f->EmInsercao());
    EXPECT_EQ(f->Tabelas->Master->value("OBRA_ID").toInt(), 7);
    EXPECT_TRUE(f->Tabelas->Master->value("ENTIDADE_ID").isNull());
    EXPECT_EQ(estado(f), QStringLiteral("NOVO"));
    EXPECT_FALSE(f->DocumentoBloqueado());
}

// The rights the editor computes lock what they govern: the lines' price, VAT, three
// discounts and warehouse, and the document's warehouse box.
TEST_F(DocFactFormTest, TheRightsOfTheUserAndTheTypeLockTheLinesColumnsAndTheWarehouse) {
    TDocFactCliForm* f = clientes();
    ASSERT_TRUE(f);
    // Each row gives the user's flags, the type's flags and what should stay editable. The last
    // two rows separate the warehouse flags: DOC_PSMA = 0 locks the lines' warehouse alone, while
    // DOC_PSA = 0 locks the document's and the lines' even with DOC_PSMA = 1.
    struct Caso {
        const char* utilizador;
        const char* tipo;
        bool preco, iva, descontos, armazemDoc, armazemLinhas;
    } casos[] = {
        {"DOC_PAP = 1, DOC_PAI = 1, DOC_PFD = 1, DOC_PAA = 1",
         "DOC_NPAP = 0, DOC_NPFD = 0, DOC_PSA = 1, DOC_PSMA = 1", true, true, true, true, true},
        {"DOC_PAP = 0, DOC_PAI = 0, DOC_PFD = 0, DOC_PAA = 0",
         "DOC_NPAP = 0, DOC_NPFD = 0, DOC_PSA = 1, DOC_PSMA = 1", false, false, false, false, false},
        {"DOC_PAP = 1, DOC_PAI = 1, DOC_PFD = 1, DOC_PAA = 1",
         "DOC_NPAP = 1, DOC_NPFD = 1, DOC_PSA = 1, DOC_PSMA = 0", false, true, false, true, false},
        {"DOC_PAP = 1, DOC_PAI = 0, DOC_PFD = 1, DOC_PAA = 1",
         "DOC_NPAP = 0, DOC_NPFD = 0, DOC_PSA = 0, DOC_PSMA = 1", true, false, true, false, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.utilizador) + " / " + c.tipo);
        exec(dm->MainDatabase(), QStringLiteral("UPDATE USERS SET %1 WHERE USER_ID = %2;")
                                     .arg(QString::fromLatin1(c.utilizador))
                                     .arg(kUserId));
        exec(QStringLiteral("UPDATE TAB_TIPODOC SET %1 WHERE CODIGO = 'FT';")
                 .arg(QString::fromLatin1(c.tipo)));
        // The rows were changed by SQL behind the editor's back; the open data set keeps the old
        // flags until it is opened again.
        f->Tabelas->Users->close();
        f->Tabelas->Users->open();
        // The type read again, a new document.
        f->SetTipoDoc(QStringLiteral("FS"), QStringLiteral("A"));
        f->SetTipoDoc(QStringLiteral("FT"), QStringLiteral("A"));
        f->NovoDocumento();
        // The set names the locked columns, so each expectation is the negation of the right.
        const QSet<QString>& soLeitura = f->LinhasGridView->styleModel()->readOnlyColumns;
        EXPECT_EQ(soLeitura.contains(QStringLiteral("PRECO")), !c.preco);
        EXPECT_EQ(soLeitura.contains(QStringLiteral("IVA")), !c.iva);
        for (const char* d : {"DESCONTO_1", "DESCONTO_2", "DESCONTO_3"})
            EXPECT_EQ(soLeitura.contains(QString::fromLatin1(d)), !c.descontos) << d;
        EXPECT_EQ(soLeitura.contains(QStringLiteral("ARMAZEM")), !c.armazemLinhas);
        QWidget* armazem = f->MasterBinder->editorOf(QStringLiteral("ARMAZEM_ID"));
        ASSERT_TRUE(armazem);
        EXPECT_EQ(armazem->isEnabled(), c.armazemDoc);
    }
    // The last case on screen: the header's warehouse locked, the line's too.
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        main->resize(1366, 768);
        main->show();
        f->pcMain->setCurrentIndex(0);
        QCoreApplication::processEvents();
        EXPECT_TRUE(main->grab().save(out + QStringLiteral("/direitos-cabecalho.png")));
        f->pcMain->setCurrentIndex(1);
        // A line with an article is needed for the picture to show the locked cells.
        ASSERT_TRUE(f->ProdutoChanged(QStringLiteral("A1"), false));
        QCoreApplication::processEvents();
        EXPECT_TRUE(main->grab().save(out + QStringLiteral("/direitos-linhas.png")));
    }
}

// Follows the record lock on document 101 through its whole life: held by another session, taken
// by the editor on loading, kept across a save and released on moving away.
TEST_F(DocFactFormTest, AnOpenDocumentIsEditedByOneSessionAndSeenInUseByAnother) {
    // A second connection to the same database plays the other session; its transactions compete
    // with the editor's for the row.
    auto outra = dm->AttachWorkDatabaseAgain();
    // Tries to lock the row and returns the transaction that holds it, or null when someone else
    // does. The lock lasts as long as that transaction, so the caller must keep the result. With
    // noWait a conflict is raised at once instead of blocking the test.
    auto bloquearNaOutra = [&]() -> std::unique_ptr<db::Transaction> {
        auto tr = std::make_unique<db::Transaction>(*outra, db::TransactionOptions::noWait());
        try {
            db::Query q(*tr, QStringLiteral("SELECT ID FROM DOCUMENTOS WHERE ID = 101 WITH LOCK"));
            q.execute();
            // WITH LOCK locks a row when it is fetched, so executing the query without this step
            // might not take the lock yet.
            q.next();
            return tr;
        } catch (const db::DbError&) {
            tr->rollback();
            return nullptr;
        }
    };

    // Held elsewhere: read-only "!!EM USO!!", at once.
    auto alheio = bloquearNaOutra();
    ASSERT_TRUE(alheio);
    TDocFactCliForm* f = clientes();
    // The count of lock waits is compared before and after, which shows that the editor did not
    // wait for the row, without measuring time.
    const qint64 esperas = kvtest::recordLockWaits(dm->WorkDatabase());
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("FT"), QStringLiteral("A"), 1, kAnoFact));
    EXPECT_EQ(kvtest::recordLockWaits(dm->WorkDatabase()), esperas);
    EXPECT_EQ(estado(f), QStringLiteral("!!EM USO!!"));
    EXPECT_FALSE(f->EmEdicao());
    EXPECT_TRUE(f->LinhasGridView->readOnly());
    alheio->rollback();

    // Once free, this editor holds it; F7 saves without waiting on its own lock.
    f->IrParaPrimeiroDocumento();
    EXPECT_TRUE(f->EmEdicao());
    EXPECT_TRUE(f->DocumentoBloqueado());
    // The null result proves that the lock is real in the database and not only a flag in the
    // editor.
    EXPECT_FALSE(bloquearNaOutra());
    f->Tabelas->Master->setValue("OBS1", QStringLiteral("guardado"));
    QTest::keyClick(f->LinhasGridView->view(), Qt::Key_F7);
    EXPECT_EQ(workValue(QStringLiteral("SELECT OBS1 FROM DOCUMENTOS WHERE ID = 101")).toString(),
              QStringLiteral("guardado"))
        << shown();
    EXPECT_TRUE(f->EmEdicao());
    // Saving must not give the document away: the other session is still refused after F7.
    EXPECT_FALSE(bloquearNaOutra());

    // Moving to a new document lets it go.
    f->NovoDocumento();
    auto livre = bloquearNaOutra();
    EXPECT_TRUE(livre);
}

// Covers both rules of the date box: the limit of today plus three days, and the number, which
// comes from the counter of the date's year.
TEST_F(DocFactFormTest, TheDateFollowsTheYearsCounterAndMayBeAtMostThreeDaysAhead) {
    TDocFactCliForm* f = clientes();
    ASSERT_TRUE(f->EmInsercao());
    EXPECT_EQ(f->Tabelas->Master->value("NUMERO").toInt(), 2);
    texts.clear();
    const QDate hoje = QDate::currentDate();
    f->deData->setDate(hoje.addDays(4));
    EXPECT_EQ(texts,
              QStringList{"Não pode alterar a data do documento para uma data posterior à data do sistema!"});
    // A refused date is put back to the last saved one, or to today when the document has none
    // yet.
    EXPECT_EQ(f->deData->date(),
              f->Documento->SavedDocData().date().isValid() ? f->Documento->SavedDocData().date() : hoje);
    texts.clear();
    f->deData->setDate(hoje.addDays(3));
    EXPECT_TRUE(texts.isEmpty());
    EXPECT_EQ(f->Tabelas->Master->value("DATA").toDate(), hoje.addDays(3));

    // A date of another year takes that year's counter (a later year is more than three
    // days ahead but at the year's very end, so the earlier one shows it).
    f->deData->setDate(QDate(kAnoFact - 1, 12, 30));
    // The script gave last year's counter the value 7, so year, number and label must all switch
    // from this year's 2.
    EXPECT_EQ(f->Tabelas->Master->value("ANO").toInt(), kAnoFact - 1);
    EXPECT_EQ(f->Tabelas->Master->value("NUMERO").toInt(), 7);
    EXPECT_EQ(f->lblNumero->text(), QStringLiteral("7"));
}

TEST_F(DocFactFormTest, LinesAreClearedOnlyWhenAskedAndCtrlF5LeavesANewOrOpenDocumentAlone) {
    TDocFactCliForm* f = clientes();
    MemTable* l = f->Tabelas->MemLinhas;
    ASSERT_TRUE(f->ProdutoChanged(QStringLiteral("A1"), false));
    l->post();
    answer = kv::AnswerNo;
    f->EliminarTodasLinhasButton->trigger();
    // value() gives an empty string for an index outside the list, so a missing question fails the
    // comparison instead of crashing.
    EXPECT_EQ(texts.value(texts.size() - 1), QStringLiteral("Quer eliminar todas as linhas do documento?"));
    EXPECT_EQ(l->recordCount(), 1);
    answer = kv::AnswerYes;
    f->EliminarTodasLinhasButton->trigger();
    // After clearing, the grid offers one blank line. It may be stored or still pending in Insert
    // state, so both are counted and the sum must be 1.
    EXPECT_EQ(l->recordCount() + (l->state() == DataSetState::Insert ? 1 : 0), 1);
    EXPECT_TRUE(l->value("CODIGO").toString().isEmpty());

    const int movimentos = workValue(QStringLiteral("SELECT COUNT(*) FROM STOCK_MOVIMENTOS")).toInt();
    // The first pass presses the key on the new document, the second on the stored open one;
    // neither may add a stock movement or change the state of document 101.
    for (bool aberto : {false, true}) {
        if (aberto) {
            ASSERT_TRUE(f->ShowDoc(QStringLiteral("FT"), QStringLiteral("A"), 1, kAnoFact));
        }
        QTest::keyClick(f->LinhasGridView->view(), Qt::Key_F5, Qt::ControlModifier);
        EXPECT_EQ(workValue(QStringLiteral("SELECT COUNT(*) FROM STOCK_MOVIMENTOS")).toInt(), movimentos);
        EXPECT_EQ(workValue(QStringLiteral("SELECT ESTADO FROM DOCUMENTOS WHERE ID = 101")).toInt(), 0);
    }
}

// The posted line is what makes the document changed. Answering no must keep the window, and
// answering yes must hide it and still save the user's type.
TEST_F(DocFactFormTest, ClosingWithChangesAsksFirst) {
    TDocFactCliForm* f = clientes();
    ASSERT_TRUE(f->ProdutoChanged(QStringLiteral("A1"), false));
    f->Tabelas->MemLinhas->post();
    answer = kv::AnswerNo;
    texts.clear();
    f->SairLargeButton->trigger();
    EXPECT_EQ(texts, QStringList{"Quer sair e perder as alterações?"});
    EXPECT_FALSE(f->isHidden());
    answer = kv::AnswerYes;
    f->SairLargeButton->trigger();
    EXPECT_TRUE(f->isHidden());
    // Its user's type stays for the next opening.
    EXPECT_EQ(TMyIniFile(dm->GetUserIniFile(kUserId))
                  .ReadString(QStringLiteral("30410"), QStringLiteral("TipoDoc")),
              QStringLiteral("FT"));
}

// Pictures of a new customer invoice and of a closed one.
TEST_F(DocFactFormTest, Screenshots) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    // An unsigned FT 1 before it would keep the new one from closing.
    exec(QStringLiteral("DELETE FROM DOCUMENTOS WHERE ID = 101;"));
    main->resize(1366, 768);
    main->show();
    TDocFactCliForm* f = clientes();
    EXPECT_TRUE(noSeuSeparador(f));
    ASSERT_TRUE(f->ProdutoChanged(QStringLiteral("A1"), false));
    f->Tabelas->MemLinhas->post();
    QCoreApplication::processEvents();
    EXPECT_TRUE(main->grab().save(out + QStringLiteral("/factura-nova.png")));
    // The field and the engine's entity are set separately: the first fills the record, the second
    // tells the document whose data to use.
    f->Tabelas->Master->setValue("ENTIDADE_ID", 1);
    f->Documento->SetEntidade(1);
    texts.clear();
    f->FecharDocumento();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    // Closing leaves a new document on screen, so the closed one is fetched again for the picture.
    f->IrParaUltimoDocumento();
    EXPECT_EQ(f->lblEstado->text(), QStringLiteral("FECHADO"));
    // One A1 at 10.00 plus 23 % VAT makes 12.30, shown with a decimal comma.
    EXPECT_EQ(f->lblTotalDoc->text(), QStringLiteral("12,30"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(main->grab().save(out + QStringLiteral("/factura-fechada.png")));
}

} // namespace
