// The fast lists and pickers of budgets and measurement reports offscreen: opened from
// their commands under their rights, newest first, a row per budget version; what each
// picker offers and the version it hands back; the columns a fixed filter hides for good;
// the formats; a budget row opens its version in the editor of the list's side, and a
// report row reaches the measurement editor and its report kind only once one registers.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "budgets/windows/BudgetsWindows.h"
#include "budgets/windows/ListasOrcamentos.h"
#include "budgets/windows/OrcamentosForm.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/reports/engine/DocPrintService.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/engine/DocEditors.h"
#include "core/shell/windows/MainDlg.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/db/Db.h"
#include "platform/ui/DBGrid.h"

#include <QFile>
#include <QLabel>
#include <QTableView>

using namespace kv;

namespace {

// The year written in the keys of all the documents below and expected back when a row is opened.
const int kAnoListasOrc = QDate::currentDate().year();

// On each side the same budgets: 5 (A open, B closed and awarded), 6 (A closed), 7 (A void)
// and 8 (A closed and awarded); 5B and 6A of one date. Four customer reports (open, two
// closed, void) and a closed supplier one.
QString DadosListasOrc() {
    // Types, entities and the works record go in before the documents that refer to them. AMX and
    // AMY are both of kind 8, and their DESTINO puts one on the customers' side and the other on
    // the suppliers'.
    QString s = QStringLiteral("EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
                               "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES "
                               "('AMX', 'Auto de medição', 8, 0);\n"
                               "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES "
                               "('AMY', 'Auto de fornecedor', 8, "
                               "1);\n"
                               "INSERT INTO CLIENTES (ID, NOME) VALUES (11, 'Cliente');\n"
                               "INSERT INTO FORNECEDORES (ID, NOME) VALUES (13, 'Fornecedor');\n"
                               "INSERT INTO OBRAS (ID, NOME, NUM_OBRA) VALUES (20, 'Moradia', 'OB-20');\n");
    // dias is how many days before today the budget is dated. 5B and 6A share 4 days, so the lists
    // must settle their order by something else than the date; 6A is expected first.
    const struct {
        int numero;
        const char* versao;
        int dias, estado, adjudicado;
    } orcs[] = {
        {5, "A", 10, 0, 0}, {5, "B", 4, 1, 1}, {6, "A", 4, 1, 0}, {7, "A", 2, 2, 0}, {8, "A", 1, 1, 1}};
    // The ID runs on across both sides: 1 to 5 for the customers' budgets and 6 to 10 for the
    // suppliers'.
    int id = 1;
    // Destination 0 gives type OR for customer 11, and 1 gives ORF for supplier 13. FECHADO
    // follows the state: only state 1 counts as closed, so the void budget 7 has 0.
    for (int destino : {0, 1})
        for (const auto& o : orcs)
            s += QStringLiteral(
                     "INSERT INTO ORCAMENTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DESTINO, "
                     "ENTIDADE_ID, "
                     "ESTADO, FECHADO, ADJUDICADO, FORCAR_PRECO, SITUACAO, QTD_TOTAL, QTD_SATISFEITA, "
                     "QTD_PENDENTE, PER_SATISFEITA, PER_PENDENTE, VALOR_TOTAL, VALOR_SATISFEITO, "
                     "VALOR_PENDENTE, TOTAL) VALUES (%1, '%2', 'A', %3, %4, '%5', DATEADD(-%6 DAY TO "
                     "CURRENT_DATE), %7, %8, %9, %10, %11, 0, 1, 12.5, 5.25, 7.25, 42, 58, 1000, 420, 580, "
                     "1230);\n")
                     .arg(id++)
                     .arg(destino ? QStringLiteral("ORF") : QStringLiteral("OR"))
                     .arg(kAnoListasOrc)
                     .arg(o.numero)
                     .arg(QLatin1String(o.versao))
                     .arg(o.dias)
                     .arg(destino)
                     .arg(destino ? 13 : 11)
                     .arg(o.estado)
                     .arg(o.estado == 1 ? 1 : 0)
                     .arg(o.adjudicado);
    // The number also serves as the days before today and as NUMERO_AUTO, so AMX 1 is the newest
    // report. The customers' reports point to budget OR 8 A and the supplier's to ORF 5 B.
    for (const auto& [mid, tipo, numero, estado, destino] :
         {std::tuple{1, "AMX", 1, 0, 0}, std::tuple{2, "AMX", 2, 1, 0}, std::tuple{3, "AMX", 3, 1, 0},
          std::tuple{4, "AMX", 4, 2, 0}, std::tuple{5, "AMY", 1, 1, 1}})
        s += QStringLiteral(
                 "INSERT INTO MEDICOES (ID, TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, "
                 "ENTIDADE_ID, OBRA_ID, NUMERO_AUTO, REF_ORC_TIPO_DOC, REF_ORC_SERIE, REF_ORC_ANO, "
                 "REF_ORC_NUMERO, REF_ORC_VERSAO, TOTAL) VALUES (%1, '%2', 'A', %3, %4, "
                 "DATEADD(-%4 DAY TO CURRENT_DATE), %5, %6, %7, 20, %4, '%8', 'A', %3, %9, '%10', 100);\n")
                 .arg(mid)
                 .arg(QLatin1String(tipo))
                 .arg(kAnoListasOrc)
                 .arg(numero)
                 .arg(estado)
                 .arg(destino)
                 .arg(destino ? 13 : 11)
                 .arg(destino ? QStringLiteral("ORF") : QStringLiteral("OR"))
                 .arg(destino ? 5 : 8)
                 .arg(destino ? QStringLiteral("B") : QStringLiteral("A"));
    return s;
}

// What the report module was asked: "preview <kind> <type> <number>" and the like.
struct ImpressoesDasListas {
    QStringList pedidos;
    DocPrintService::Handlers anteriores;
    ImpressoesDasListas() {
        DocPrintService::Handlers h;
        // Local to the constructor, so the handlers below take it by value; they run long after it
        // is gone.
        auto nome = [](const TDocKey& k) { return k.TipoDoc + QLatin1Char(' ') + QString::number(k.Numero); };
        // The kind sits in a different place here: the preview receives it before another number,
        // while print and PDF receive it after one.
        h.preview = [this, nome](const TDocKey& k, const QString&, int tipo, int, bool) {
            pedidos << QStringLiteral("preview %1 %2").arg(tipo).arg(nome(k));
            return true;
        };
        h.print = [this, nome](const TDocKey& k, const QString&, int, int tipo, bool) {
            pedidos << QStringLiteral("print %1 %2").arg(tipo).arg(nome(k));
            return true;
        };
        // An empty path says that no file was written; the test only needs the request itself.
        h.pdf = [this, nome](const TDocKey& k, const QString&, int, int tipo, bool) {
            pedidos << QStringLiteral("pdf %1 %2").arg(tipo).arg(nome(k));
            return QString();
        };
        // Accepts any kind, so nothing is held back for that reason.
        h.supports = [](int) { return true; };
        anteriores = DocPrintService::Install(h);
    }
    ~ImpressoesDasListas() { DocPrintService::Install(anteriores); }
};

struct ListasOrcamentosTest : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;

    void SetUp() override {
        // Registered once for the whole test program, whichever test of the fixture runs first.
        static const bool registered = (RegisterBudgets(), true);
        Q_UNUSED(registered);
        ASSERT_NO_FATAL_FAILURE(CompanyFixture::openCompany(DadosListasOrc()));
        logIn(kUserId, QStringLiteral("RUI"), false);
        // Only these two menus are granted here. The right to each fast list is left out and given
        // by lista(), so a test can also try a list without it.
        for (int menu : {30110, 30120}) grant(kUserId, menu, kAllRights);
        texts.clear();
        dm->SetSerie(QStringLiteral("A"));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
    }
    void TearDown() override {
        kvtest::cancelModalWaits();
        // Released before the base fixture, as it was built on the data module.
        main.reset();
        CompanyUserFixture::TearDown();
    }
    // False both when the key is unknown and when the command refuses to run, so a test that
    // expects a refusal also checks the message.
    bool correr(const char* comando) {
        const TCommand* c = CommandRegistry::instance().commandByKey(QString::fromLatin1(comando));
        return c && main->RunCommand(*c);
    }
    // Grants the right, runs the command, and then finds the window through the opener name the
    // command carries. The result is null if that window is not a fast list, which callers check.
    TFastListDocsBaseForm* lista(const char* comando, int direito) {
        grant(kUserId, direito, QStringLiteral("ACEDE = 1"));
        EXPECT_TRUE(correr(comando));
        return qobject_cast<TFastListDocsBaseForm*>(EnsureRegisteredWindow(QString::fromLatin1(
            CommandRegistry::instance().commandByKey(QString::fromLatin1(comando))->opener)));
    }
    // "TIPO_DOC NUMERO[VERSAO]" of every row, in the list's order.
    static QStringList linhas(TFastListDocsBaseForm& f) {
        QStringList r;
        // Rows are fetched in full first, so that the count and the values below cover the whole
        // list.
        f.ibtDocList->fetchAll();
        const int t = f.ibtDocList->fieldIndex(QStringLiteral("TIPO_DOC"));
        const int n = f.ibtDocList->fieldIndex(QStringLiteral("NUMERO"));
        const int v = f.ibtDocList->fieldIndex(QStringLiteral("VERSAO"));
        // A budget reads "OR 5B"; a report has no version to add and reads "AMX 1".
        for (int i = 0; i < f.ibtDocList->recordCount(); ++i)
            r << f.ibtDocList->rowValue(i, t).toString() + QLatin1Char(' ') +
                     f.ibtDocList->rowValue(i, n).toString() + f.ibtDocList->rowValue(i, v).toString();
        return r;
    }
    // What a picker offers, with the fixed filter or without.
    QStringList oferecidos(TFastListDocsBaseForm* s, bool filtro = true) {
        QStringList vistos;
        // The handler is in place before SelectDocs because that call blocks. It reads the rows
        // and then rejects, so nothing is selected.
        kvtest::onModal<TFastListDocsBaseForm>([&](TFastListDocsBaseForm* w) {
            vistos = linhas(*w);
            w->reject();
        });
        s->SelectDocs({}, {}, QString(), true, filtro);
        return vistos;
    }
    // The focused row made the n-th one of the list, then double-clicked.
    static void duploClique(TFastListDocsBaseForm& f, int linha) {
        // The wanted row has to be fetched before the view can make it current; linha counts from
        // 0.
        f.ibtDocList->fetchAll();
        QTableView* v = f.DocListGrid->view();
        v->setCurrentIndex(v->model()->index(linha, 0));
        // The signal is sent directly, which reaches the same handler as a mouse without needing
        // the row to be on screen.
        emit v->doubleClicked(v->currentIndex());
    }
};

TEST_F(ListasOrcamentosTest, EachCommandOpensItsListUnderItsRightNewestFirst) {
    // By date the budgets run 8A (1 day), 7A (2), 6A and 5B (4) and 5A (10). Open, closed and void
    // ones are all listed, since these lists have no fixed filter on the state.
    const struct {
        const char* comando;
        int direito;
        const char* caption;
        QStringList linhas;
    } casos[] = {
        {"FastListOrcsCli",
         70902,
         "LISTAGEM RÁPIDA DE ORÇAMENTOS A CLIENTES",
         {"OR 8A", "OR 7A", "OR 6A", "OR 5B", "OR 5A"}},
        {"FastListOrcsFor",
         70952,
         "LISTAGEM RÁPIDA DE ORÇAMENTOS DE FORNECEDORES",
         {"ORF 8A", "ORF 7A", "ORF 6A", "ORF 5B", "ORF 5A"}},
        {"FastListAutosCli",
         71401,
         "LISTAGEM RÁPIDA DE AUTOS DE MEDIÇÃO DE CLIENTES",
         {"AMX 1", "AMX 2", "AMX 3", "AMX 4"}},
        {"FastListAutosFor", 71451, "LISTAGEM RÁPIDA DE AUTOS DE MEDIÇÃO DE FORNECEDORES", {"AMY 1"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.comando);
        texts.clear();
        // The right is first taken away, so that the refusal and its message are seen before
        // lista() grants it.
        grant(kUserId, c.direito, QStringLiteral("ACEDE = 0"));
        EXPECT_FALSE(correr(c.comando));
        EXPECT_EQ(texts, QStringList{QString::fromUtf8("Opção não autorizada!")});
        TFastListDocsBaseForm* f = lista(c.comando, c.direito);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(linhas(*f), c.linhas);
    }
}

TEST_F(ListasOrcamentosTest, PickersOfferTheirDocumentsAndHandTheVersionBack) {
    // The pickers leave out what is open or void: of the five budgets 8A, 6A and 5B remain, and
    // the awarded pickers also drop 6A. Of the reports only the closed ones are offered.
    const struct {
        const char* nome;
        // The getter is kept and not its result, so each picker is asked for only when its case is
        // reached.
        TFastListDocsBaseForm* (*picker)();
        const char* caption;
        QStringList oferecidos;
    } casos[] = {
        {"plain", GetSelectOrcsCliForm, "Selecção de Orçamentos de Clientes", {"OR 8A", "OR 6A", "OR 5B"}},
        {"plain, suppliers",
         GetSelectOrcsForForm,
         "Selecção de Orçamentos de Fornecedores",
         {"ORF 8A", "ORF 6A", "ORF 5B"}},
        {"awarded", GetSelectOrcs2CliForm, "Selecção de Orçamentos de Clientes", {"OR 8A", "OR 5B"}},
        {"awarded, suppliers",
         GetSelectOrcs2ForForm,
         "Selecção de Orçamentos de Fornecedores",
         {"ORF 8A", "ORF 5B"}},
        {"reports", GetSelectAutosCliForm, "Selecção de Autos de Medição de Clientes", {"AMX 2", "AMX 3"}},
        {"reports, suppliers",
         GetSelectAutosForForm,
         "Selecção de Autos de Medição de Fornecedores",
         {"AMY 1"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TFastListDocsBaseForm* p = c.picker();
        ASSERT_TRUE(p);
        EXPECT_EQ(p->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(oferecidos(p), c.oferecidos);
    }
    EXPECT_TRUE(texts.isEmpty()) << texts.join('|').toStdString();
    // The editors' pickers by category and side; the awarded ones only by their getters.
    EXPECT_EQ(GetSelectDocsForm(1, false), GetSelectOrcsCliForm());
    EXPECT_EQ(GetSelectDocsForm(1, true), GetSelectOrcsForForm());
    EXPECT_EQ(GetSelectDocsForm(8, false), GetSelectAutosCliForm());
    EXPECT_EQ(GetSelectDocsForm(8, true), GetSelectAutosForForm());
    // Accepting 5B (the last row offered) gives its key with the version.
    TFastListDocsBaseForm* s = GetSelectOrcs2CliForm();
    // Row 1 of the awarded picker is 5B, after 8A. The double click accepts it, and the modal call
    // below then returns true.
    kvtest::onModal<TFastListDocsBaseForm>([](TFastListDocsBaseForm* w) { duploClique(*w, 1); });
    ASSERT_TRUE(s->SelectDocs(11, {}, QStringLiteral("A"), false, true));
    ASSERT_EQ(s->fSelectedDocs.size(), 1);
    EXPECT_EQ(s->fSelectedDocs[0].Tipo, QStringLiteral("OR"));
    EXPECT_EQ(s->fSelectedDocs[0].Numero, 5);
    EXPECT_EQ(s->fSelectedDocs[0].Versao, QStringLiteral("B"));
}

TEST_F(ListasOrcamentosTest, TheColumnsAFixedFilterFixesStayHiddenAndOutOfTheChooser) {
    // A column is hidden when the filter leaves it a single value. The plain picker fixes the
    // state; the awarded one fixes the award as well.
    const struct {
        TFastListDocsBaseForm* (*picker)();
        QStringList escondidas, visiveis;
    } casos[] = {
        {GetSelectOrcsCliForm, {"ESTADO"}, {"ADJUDICADO", "VERSAO"}},
        {GetSelectOrcs2ForForm, {"ESTADO", "ADJUDICADO"}, {"VERSAO"}},
    };
    for (const auto& c : casos) {
        TFastListDocsBaseForm* p = c.picker();
        SCOPED_TRACE(p->objectName().toStdString());
        // Before any selection with the filter, the state is there, and a layout is kept with it.
        oferecidos(p, false);
        EXPECT_TRUE(p->DocListGrid->isColumnVisible(QStringLiteral("ESTADO")));
        // The stored layout has the state column visible, so reading it again later could bring
        // the column back.
        p->StoreGridLayout(kUserId);
        oferecidos(p, true);
        // The first pass checks the picker after a filtered selection, the second after an
        // unfiltered one and a restored layout. The columns must still be hidden then.
        for (int vez = 0; vez < 2; ++vez) {
            for (const QString& f : c.escondidas) {
                EXPECT_FALSE(p->DocListGrid->isColumnVisible(f)) << f.toStdString();
                // Hidden is not enough: the user must not be able to bring the column back through
                // the chooser either.
                EXPECT_FALSE(p->DocListGrid->isColumnCustomizable(f)) << f.toStdString();
            }
            for (const QString& f : c.visiveis)
                EXPECT_TRUE(p->DocListGrid->isColumnVisible(f)) << f.toStdString();
            // A later selection without the filter, even after the layout is read again.
            EXPECT_EQ(oferecidos(p, false).size(), 5);
            // Loads the layout stored above, in which the state was visible, just before the
            // second pass.
            p->RestoreGridLayout(kUserId);
        }
    }
    // The lists themselves show their state and award.
    auto* l = lista("FastListOrcsCli", 70902);
    for (const char* f : {"ESTADO", "ADJUDICADO", "VERSAO"})
        EXPECT_TRUE(l->DocListGrid->isColumnVisible(QString::fromLatin1(f))) << f;
}

TEST_F(ListasOrcamentosTest, ColumnsAndFormatsOfEachKind) {
    // Set before the list is made, so its quantity formats are built with three decimals.
    dm->cfgA_DECIMAIS_QTD = 3;
    TFastListOrcsCliForm orcs(*dm);
    orcs.Refrescar();
    // Budget 6 has a single version, so the number alone finds one row.
    ASSERT_TRUE(orcs.ibtDocList->locate(QStringLiteral("NUMERO"), 6));
    auto texto = [&orcs](const char* f) {
        return orcs.ibtDocList->fieldByName(QString::fromLatin1(f)).displayText();
    };
    // The stored 5.25 is shown with the three decimals set above, while percentages and values
    // keep two.
    EXPECT_EQ(texto("QTD_SATISFEITA"), QStringLiteral("5,250"));
    EXPECT_EQ(texto("QTD_TOTAL"), QStringLiteral("12,500"));
    EXPECT_EQ(texto("PER_SATISFEITA"), QStringLiteral("42,00 %"));
    EXPECT_EQ(texto("PER_PENDENTE"), QStringLiteral("58,00 %"));
    EXPECT_EQ(texto("VALOR_PENDENTE"), QStringLiteral("580,00"));
    // The situation through the orders' list of names.
    const int coluna = orcs.DocListGrid->columnOf(QStringLiteral("SITUACAO"));
    ASSERT_GE(coluna, 0);
    // The names come from the column's delegate, so this checks both that the column has a lookup
    // and that it uses the right list.
    auto* situacao =
        qobject_cast<kv::ui::TLookupDelegate*>(orcs.DocListGrid->view()->itemDelegateForColumn(coluna));
    ASSERT_TRUE(situacao);
    // The stored situation 1 is turned into its text through the list the delegate names.
    EXPECT_EQ(LookupRegistry::instance()
                  .get(situacao->listName())
                  .textOf(orcs.ibtDocList->value(QStringLiteral("SITUACAO"))),
              QStringLiteral("Parcialmente satisfeito"));
    // Title and description are there for the chooser but start hidden; the rest are shown from
    // the start.
    const struct {
        const char* campo;
        const char* caption;
        bool visivel;
    } orcColunas[] = {{"VERSAO", "VERSÃO", true},           {"ADJUDICADO", "ADJUDICADO?", true},
                      {"TITULO", "TÍTULO", false},          {"DESCRICAO", "DESCRIÇÃO", false},
                      {"SITUACAO", "SITUAÇÃO", true},       {"QTD_PENDENTE", "QTD. PENDENTE", true},
                      {"VALOR_TOTAL", "VALOR TOTAL", true}, {"VALOR_SATISFEITO", "VALOR SATISFEITO", true}};
    for (const auto& c : orcColunas) {
        SCOPED_TRACE(c.campo);
        EXPECT_EQ(orcs.DocListGrid->columnCaption(QString::fromLatin1(c.campo)),
                  QString::fromUtf8(c.caption));
        EXPECT_EQ(orcs.DocListGrid->isColumnVisible(QString::fromLatin1(c.campo)), c.visivel);
    }
    // Reports: no discounts nor values, not even in the chooser; their own columns.
    TFastListAutosForForm autos(*dm);
    // Checked before any data is read, so the columns must have been set when the window was made.
    for (const char* f : {"T_ILIQUIDO", "T_DESCONTO", "T_DESCONTO_FINAL", "T_LIQUIDO", "T_IVA"}) {
        EXPECT_FALSE(autos.DocListGrid->isColumnVisible(QString::fromLatin1(f))) << f;
        EXPECT_FALSE(autos.DocListGrid->isColumnCustomizable(QString::fromLatin1(f))) << f;
    }
    for (const auto& [campo, caption] :
         {std::pair{"NUMERO_AUTO", "NUMERO do AUTO"}, std::pair{"NUM_OBRA", "NUM. OBRA"},
          std::pair{"REF_ORC_SERIE", "ORC. SÉRIE"}, std::pair{"NOME_ORCAMENTO", "NOME DO ORÇAMENTO"}})
        EXPECT_EQ(autos.DocListGrid->columnCaption(QString::fromLatin1(campo)), QString::fromUtf8(caption));
    // The reports were stored with only OBRA_ID 20, so "OB-20" shows that the list fetches the
    // number from the works record.
    autos.Refrescar();
    EXPECT_EQ(autos.ibtDocList->fieldByName(QStringLiteral("NUM_OBRA")).displayText(),
              QStringLiteral("OB-20"));
}

TEST_F(ListasOrcamentosTest, ABudgetRowOpensItsVersionInTheEditorOfTheListsSide) {
    auto* f = lista("FastListOrcsFor", 70952);
    ASSERT_TRUE(f);
    // value(3) gives an empty text when the list is shorter, so a missing row fails the check
    // instead of reading past the end.
    ASSERT_EQ(linhas(*f).value(3), QStringLiteral("ORF 5B"));
    duploClique(*f, 3);
    TOrcamentosForForm* editor = GetOrcamentosForForm();
    ASSERT_TRUE(editor);
    // Number and version together show that the row's own version was opened, not merely budget 5.
    EXPECT_EQ(editor->lblNumero->text(), QStringLiteral("5.B"));
    EXPECT_EQ(editor->Documento->TipoDoc(), QStringLiteral("ORF"));
    EXPECT_TRUE(texts.isEmpty()) << texts.join('|').toStdString();
    // A new document in the customers' list's editor.
    auto* cli = lista("FastListOrcsCli", 70902);
    // The new budget must open in the customers' editor although the suppliers' one was used just
    // before.
    cli->NewDocBtn->trigger();
    TOrcamentosCliForm* novo = GetOrcamentosCliForm();
    ASSERT_TRUE(novo);
    EXPECT_EQ(novo->lblEstado->text(), QStringLiteral("NOVO"));
}

TEST_F(ListasOrcamentosTest, AReportRowReachesTheMeasurementEditorOnlyOnceOneRegisters) {
    // Made first so that the requests are caught from the first click, and the former handlers
    // return when the test ends.
    ImpressoesDasListas impressoes;
    auto* f = lista("FastListAutosCli", 71401);
    ASSERT_TRUE(f);
    // Without an editor (the program's own set aside for the test): nothing opens, nothing
    // is printed, nothing is said.
    TDocEditorRegistry& registo = TDocEditorRegistry::instance();
    // Holds the program's own editors and registers them again however the test ends, a failed
    // ASSERT included. Find may have given none, so each is checked before it is put back.
    struct Repor {
        TShowDocFn clientes, fornecedores;
        ~Repor() {
            if (clientes) TDocEditorRegistry::instance().Register(8, TDocEditorRegistry::Customers, clientes);
            if (fornecedores)
                TDocEditorRegistry::instance().Register(8, TDocEditorRegistry::Suppliers, fornecedores);
        }
    } repor{registo.Find(8, TDocEditorRegistry::Customers), registo.Find(8, TDocEditorRegistry::Suppliers)};
    // Done only after the editors were copied into repor, or there would be nothing to restore.
    registo.Unregister(8, TDocEditorRegistry::Customers);
    registo.Unregister(8, TDocEditorRegistry::Suppliers);
    // Row 1 is AMX 2, a closed report, so its state cannot be the reason that nothing happens.
    duploClique(*f, 1);
    f->PreviewDocBtn->trigger();
    f->PrintDocBtn->trigger();
    EXPECT_TRUE(impressoes.pedidos.isEmpty()) << impressoes.pedidos.join('|').toStdString();
    EXPECT_TRUE(texts.isEmpty()) << texts.join('|').toStdString();

    QList<TDocKey> abertos;
    TDocEditorRegistry::instance().Register(8, TDocEditorRegistry::Customers,
                                            [&abertos](const TDocKey& k) { abertos << k; });
    duploClique(*f, 1);
    ASSERT_EQ(abertos.size(), 1);
    EXPECT_EQ(abertos[0].TipoDoc, QStringLiteral("AMX"));
    EXPECT_EQ(abertos[0].Numero, 2);
    EXPECT_EQ(abertos[0].Ano, kAnoListasOrc);
    EXPECT_EQ(abertos[0].Serie, QStringLiteral("A"));
    // A report has no versions, so its key arrives with this part empty.
    EXPECT_TRUE(abertos[0].Versao.isEmpty());
    f->PreviewDocBtn->trigger();
    f->PrintDocBtn->trigger();
    f->PdfDocBtn->trigger();
    // The open report (the first row) is not printed.
    QTableView* v = f->DocListGrid->view();
    // Row 0 is AMX 1, the newest and still open. Printing it must be refused with a message and
    // must not reach the handler.
    v->setCurrentIndex(v->model()->index(0, 0));
    f->PrintDocBtn->trigger();
    TDocEditorRegistry::instance().Unregister(8, TDocEditorRegistry::Customers);
    // Exactly three requests, all for AMX 2, with the measurement reports' kind 16; the refused
    // print of AMX 1 would have been a fourth.
    EXPECT_EQ(impressoes.pedidos, (QStringList{"preview 16 AMX 2", "print 16 AMX 2", "pdf 16 AMX 2"}));
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Este documento esta ABERTO e não pode ser impresso!")});
}

TEST_F(ListasOrcamentosTest, EachListAndPickerKeepsItsOwnLayoutFile) {
    QStringList nomes;
    // Two of these pickers have the same title, so the file has to be told apart by the window's
    // class and not by what the user sees.
    for (TFastListDocsBaseForm* p :
         {GetSelectOrcsCliForm(), GetSelectOrcs2CliForm(), GetSelectAutosCliForm()}) {
        // Opens each picker once so that a layout stored afterwards belongs to a window that has
        // been in use.
        oferecidos(p);
        p->StoreGridLayout(kUserId);
        // Only the name is compared, as the folder depends on where the test runs.
        nomes << QFileInfo(p->GridLayoutFile(kUserId)).fileName();
        EXPECT_TRUE(QFile::exists(p->GridLayoutFile(kUserId))) << nomes.last().toStdString();
    }
    auto* l = lista("FastListOrcsCli", 70902);
    nomes << QFileInfo(l->GridLayoutFile(kUserId)).fileName();
    // The user's number comes before the class name, which gives each user a file for each window.
    const QString u = QString::number(kUserId) + QLatin1Char('_');
    EXPECT_EQ(nomes, (QStringList{u + "TSelectOrcsCliForm.ini", u + "TSelectOrcs2CliForm.ini",
                                  u + "TSelectAutosCliForm.ini", u + "TFastListOrcsCliForm.ini"}));
}

TEST_F(ListasOrcamentosTest, Screenshots) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    // Skipped, not passed, when no folder is given, so the report shows that no picture was made.
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    main->resize(1366, 768);
    main->show();
    ASSERT_TRUE(lista("FastListOrcsCli", 70902));
    // Pending paint events are handled first, or the picture could show the window before it was
    // drawn.
    QCoreApplication::processEvents();
    EXPECT_TRUE(main->grab().save(out + QStringLiteral("/lista-orcamentos.png")));
    ASSERT_TRUE(lista("FastListAutosCli", 71401));
    QCoreApplication::processEvents();
    EXPECT_TRUE(main->grab().save(out + QStringLiteral("/lista-autos.png")));
    // The picker is modal, so its picture has to be taken in the handler while the call at the end
    // waits; reject then lets that call return.
    kvtest::onModal<TFastListDocsBaseForm>([&](TFastListDocsBaseForm* w) {
        w->resize(1000, 420);
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->grab().save(out + QStringLiteral("/seleccao-orcamentos-adjudicados.png")));
        w->reject();
    });
    GetSelectOrcs2CliForm()->SelectDocs({}, {}, QString(), true, true);
}

} // namespace
