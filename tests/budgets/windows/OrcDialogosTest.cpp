// The budget editor's small windows offscreen: the key with its version, the bulk margins
// and cost prices over an open budget in the editor, and the rich text of a control or
// a field.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "budgets/engine/Orcamento.h"
#include "budgets/windows/BudgetsWindows.h"
#include "budgets/windows/OrcDialogos.h"
#include "budgets/windows/OrcamentosForm.h"
#include "core/richtext/windows/RichEdit.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "documents/engine/DocKind.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBControls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextCursor>
#include <QTextEdit>
#include <functional>

using namespace kv;

namespace {

// Read once when the program starts, so the SQL script, the ShowDoc call and the expected keys
// agree on one year.
const int kAnoDlg = QDate::currentDate().year();

// The ready types; articles A1 (materials) and A2 (labour); budget OR/A/<year>/7 in its
// open version B with the lines A/001 (K_Base 8), A/002, A/002.01 (12), A/002.03, A/003
// and B/002, each of quantity 1 with one cost row of A1 at 50.00; A/002.03 also one of
// A2 at 50.00 and one of A1 at 0.00.
QString EmpresaDialogos() {
    // The statements are built up in one string, parents before children: article and budget
    // first, then each line followed by its cost rows.
    QString s =
        QStringLiteral("EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
                       "INSERT INTO CLIENTES (ID, NOME) VALUES (12, 'Construções Lda');\n"
                       "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A1', 'Tijolo');\n"
                       "INSERT INTO ARTIGOS (CODIGO, NOME, TIPO_ARTIGO) VALUES ('A2', 'Pedreiro', 1);\n"
                       "INSERT INTO ORCAMENTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DESTINO, "
                       "ENTIDADE_ID, ESTADO, FECHADO, ADJUDICADO, FORCAR_PRECO) "
                       "VALUES (702, 'OR', 'A', %1, 7, 'B', CURRENT_DATE, 0, 12, 0, 0, 0, 0);\n")
            .arg(kAnoDlg);
    // The position in this list becomes the line number, 1 to 6, and so the place of each value in
    // the expected strings. B/002 repeats the chapter of A/002 under another prefix, so a chapter
    // range that ignored the prefix would show up in the sixth value.
    const struct {
        const char* prefixo;
        const char* capitulo;
        int kBase;
    } linhas[] = {{"A", "001", 8},    {"A", "002", 0}, {"A", "002.01", 12},
                  {"A", "002.03", 0}, {"A", "003", 0}, {"B", "002", 0}};
    int n = 0;
    // Appends one cost row to the script, tied to its budget line by REF_LINHA and ordered within
    // it by LINHA. The price goes in as unquoted text, so it must be a valid SQL number.
    const auto custo = [&](int linha, int ordem, const char* codigo, int tipo, const char* preco) {
        s += QStringLiteral("INSERT INTO ORCAMENTOS_CUSTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, REF_LINHA, "
                            "LINHA, CODIGO, TIPO_CODIGO, QTD, QTD_LINHA, PRECO, TEM_LINHAS, INDEXAR_QTD) "
                            "VALUES ('OR', 'A', %1, 7, 'B', %2, %3, '%4', %5, 1, 1, %6, 0, 0);\n")
                 .arg(kAnoDlg)
                 .arg(linha)
                 .arg(ordem)
                 .arg(QLatin1String(codigo))
                 .arg(tipo)
                 .arg(QLatin1String(preco));
    };
    for (const auto& l : linhas) {
        ++n;
        // Each arg call fills the lowest marker left, which is why the order of the calls matters;
        // %2 occurs twice and both places get the line number. kBase lands in MARGEM_1, which the
        // tests later read as K_Base.
        s +=
            QStringLiteral("INSERT INTO ORCAMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, LINHA, "
                           "PREFIXO_CAPITULO, CAPITULO, DESCRICAO, QTD, MARGEM_1, MARGEM_2, FORCAR_PV, "
                           "TEM_LINHAS, READ_ONLY, IGNORA_CI) VALUES ('OR', 'A', %1, 7, 'B', %2, '%3', '%4', "
                           "'Linha %2', 1, %5, 0, 0, 0, 0, 0);\n")
                .arg(kAnoDlg)
                .arg(n)
                .arg(QLatin1String(l.prefixo), QLatin1String(l.capitulo))
                .arg(l.kBase);
        custo(n, 1, "A1", 0, "50");
    }
    custo(4, 2, "A2", 1, "50");
    custo(4, 3, "A1", 0, "0");
    return s;
}

// Each test gets a freshly opened company with the budget above, a logged-in user with rights and
// a main window. The tests then arm a callback with onModal, call the dialog's blocking Execute,
// and compare what the callback saw with the tables or arguments afterwards. Messages are read
// from texts and replies are given through answer, both of which come from the base fixture.
struct OrcDialogosTest : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;

    void SetUp() override {
        // The static initialiser runs once per process, so the budgets are registered a single
        // time however many tests use the fixture. The comma operator only supplies the value to
        // store.
        static const bool registered = (RegisterBudgets(), true);
        Q_UNUSED(registered);
        // A fatal failure inside openCompany ends SetUp here, and GoogleTest then skips the test
        // body but still runs TearDown, which therefore has to cope with main being null.
        ASSERT_NO_FATAL_FAILURE(CompanyFixture::openCompany(EmpresaDialogos()));
        logIn(kUserId, QStringLiteral("RUI"), false);
        grant(kUserId, 30110, kAllRights);
        texts.clear();
        dm->SetSerie(QStringLiteral("A"));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
    }
    void TearDown() override {
        kvtest::cancelModalWaits();
        // The main window was built over the base fixture's dm, so it is destroyed before the base
        // class tears down.
        main.reset();
        CompanyUserFixture::TearDown();
    }

    // The editor on the open version B of budget 7.
    TOrcamentosCliForm* editor() {
        // Opens the editor through its registered command, as the shell does, and then loads the
        // document by its key. Any step that fails gives nullptr, so callers assert on the result
        // before using it.
        const TCommand* c = CommandRegistry::instance().commandByKey(QStringLiteral("OrcamentosCli"));
        if (!c || !main->RunCommand(*c, QStringLiteral("OR"))) return nullptr;
        TOrcamentosCliForm* f = GetOrcamentosCliForm();
        if (!f || !f->ShowDoc(QStringLiteral("OR"), QStringLiteral("A"), QStringLiteral("B"), 7, kAnoDlg))
            return nullptr;
        return f;
    }
    // Moves the editor's own current line, which the dialogs take as the starting point of their
    // range. The prefix is part of the search because A/002 and B/002 share a chapter. The
    // assertion is fatal only to this helper: after a failed search the calling test goes on.
    static void naLinha(TOrcamentosForm* f, const char* prefixo, const char* capitulo) {
        ASSERT_TRUE(f->Tabelas->MemLinhas->locate(
            QStringLiteral("PREFIXO_CAPITULO;CAPITULO"),
            QVariantList{QString::fromLatin1(prefixo), QString::fromLatin1(capitulo)}));
    }
    // A field of every row of a memory table, in the order of its line numbers.
    static QString valores(MemTable* t, const char* campo, const char* ordem) {
        // The walk uses a second table attached to t, with an index of its own, because the tests
        // depend on where the current row of t stands.
        MemTable vista;
        vista.attachTo(t);
        vista.setIndexFieldNames(QString::fromLatin1(ordem));
        vista.open();
        QStringList out;
        // Values become short text, so 50.00 reads as "50" and 49.5 as "49.5". A null field would
        // read as 0, the same as a real zero.
        for (vista.first(); !vista.eof(); vista.next()) out << QString::number(vista.value(campo).toDouble());
        return out.join(QLatin1Char(' '));
    }
    static QString precos(TOrcamentosForm* f) {
        return valores(f->Tabelas->MemCustosLinhas, "Preco", "Ref_linha;Linha");
    }
    static void screenshot(QWidget* w, const char* nome) {
        // Without the variable nothing is captured and the tests run the same. With it, a picture
        // that can't be written counts as a failure, so the directory must already exist.
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (out.isEmpty()) return;
        // Lets pending resize and layout events run, so that the picture shows the window at its
        // final size.
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->grab().save(out + QLatin1Char('/') + QLatin1String(nome) + QStringLiteral(".png")));
    }
};

// ---------------------------------------------------------------- the key with its version

TEST_F(OrcDialogosTest, TheKeyDialogOffersTheVersionsInTheirOrderAndReturnsTheOneChosen) {
    TLoadOrcForm* f = EnsureLoadOrcForm();
    ASSERT_TRUE(f);
    // Both calls must give the same window. The cases below share it, so a value left in a control
    // by one case is still around when the next begins, unless the dialog sets it again.
    EXPECT_EQ(f, EnsureLoadOrcForm());
    QStringList itens;
    for (int i = 0; i < f->cbVersao->count(); ++i) itens << f->cbVersao->itemText(i);
    // The order is not alphabetical: T comes before S, and W between Y and Z. The comparison is
    // exact, so a sorted list would fail here.
    EXPECT_EQ(itens.join(QString()), QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRTSUVXYWZ"));
    // Every digit and every letter, once.
    EXPECT_EQ(itens.size(), 36);

    enum class Fazer { Escolher, Confirmar, Cancelar };
    // One run of the dialog: the version passed in, what the list shows, what the user does, and
    // what the caller's variables hold afterwards.
    struct Caso {
        const char* caso;
        bool copiar;
        const char* versao;   // passed
        const char* mostrada; // selected when shown ("" none)
        Fazer fazer;
        const char* escolhida; // chosen in the list
        bool resposta;
        const char* devolvida;
        int numero;
    };
    // Cancelling must leave version B and number 7 as passed, although the callback typed 99. A
    // version not in the list, "?", selects nothing, and confirming then still answers true but
    // hands back an empty version.
    const Caso casos[] = {
        {"consultar B, escolher C", false, "B", "B", Fazer::Escolher, "C", true, "C", 12},
        {"copiar S, confirmar", true, "S", "S", Fazer::Confirmar, "", true, "S", 12},
        {"cancelar deixa tudo", false, "B", "B", Fazer::Cancelar, "", false, "B", 7},
        {"versão fora da lista, nenhuma escolhida", false, "?", "", Fazer::Confirmar, "", true, "", 12},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        // The dialog takes these by reference, both as input and as output, so every case starts
        // again from the same key.
        int numero = 7, ano = kAnoDlg;
        QString serie = QStringLiteral("A"), tipo = QStringLiteral("OR"),
                versao = QString::fromLatin1(c.versao);
        QString titulo, mostrada;
        // The callback has to be armed before ExecLoad or ExecCopy, because those calls block
        // until the window closes. If no window came up, titulo would stay empty and the title
        // check would fail.
        kvtest::onModal<TLoadOrcForm>([&](TLoadOrcForm* w) {
            titulo = w->windowTitle();
            // An index below zero means no version is selected, which is recorded as an empty
            // string.
            mostrada = w->cbVersao->currentIndex() < 0 ? QString() : w->cbVersao->currentText();
            if (c.fazer == Fazer::Cancelar) {
                w->seNumero->setValue(99);
                w->btnCancelar->click();
                return;
            }
            if (c.fazer == Fazer::Escolher) w->cbVersao->setCurrentText(QString::fromLatin1(c.escolhida));
            w->seNumero->setValue(12);
            w->btnOk->click();
        });
        const bool r = c.copiar ? f->ExecCopy(numero, ano, serie, versao, tipo, {})
                                : f->ExecLoad(numero, ano, serie, versao, tipo, {});
        EXPECT_EQ(titulo,
                  c.copiar ? QStringLiteral("Copiar do Orçamento") : QStringLiteral("Consultar Orçamento"));
        EXPECT_EQ(mostrada, QString::fromLatin1(c.mostrada));
        EXPECT_EQ(r, c.resposta);
        EXPECT_EQ(versao, QString::fromLatin1(c.devolvida));
        EXPECT_EQ(numero, c.numero);
        EXPECT_EQ(ano, kAnoDlg);
        EXPECT_EQ(tipo, QStringLiteral("OR"));
        EXPECT_EQ(serie, QStringLiteral("A"));
    }

    // A last run for the picture only. Cancel closes the window, and the returned key isn't
    // checked.
    kvtest::onModal<TLoadOrcForm>([&](TLoadOrcForm* w) {
        w->cbVersao->setCurrentText(QStringLiteral("B"));
        w->resize(w->sizeHint());
        screenshot(w, "orcamento-chave");
        w->btnCancelar->click();
    });
    int numero = 7, ano = kAnoDlg;
    QString serie = QStringLiteral("A"), tipo = QStringLiteral("OR"), versao = QStringLiteral("B");
    f->ExecLoad(numero, ano, serie, versao, tipo, {});
}

// ---------------------------------------------------------------- margins

TEST_F(OrcDialogosTest, AvancarChangesTheMarginsOfTheRangeChosenAndClosesWithoutAnsweringTrue) {
    TOrcamentosCliForm* f = editor();
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->Editavel());
    TOrcaPercentagensForm* d = EnsureOrcaPercentagensForm();
    ASSERT_TRUE(d);
    // No callback is armed here, so a call without a table must return at once instead of opening
    // a window that nobody would close.
    EXPECT_FALSE(d->Execute(nullptr));

    struct Caso {
        const char* caso;
        const char* capitulo; // the current line, of prefix A
        int aplicacao, calculo, condicao;
        bool kBase, kExtra;
        double vBase, vExtra;
        const char* kBases;
        const char* kExtras;
    };
    const Caso casos[] = {
        {"capítulo de 002.03, adicionar 5", "002.03", 1, 1, 0, true, false, 5, 0, "8 5 17 5 0 0",
         "0 0 0 0 0 0"},
        {"orçamento, só a zeros, K_Extra", "001", 2, 0, 1, false, true, 0, 3, "8 5 17 5 0 0", "3 3 3 3 3 3"},
        {"linha, subtrair nos dois", "002.01", 0, 2, 0, true, true, 7, 1, "8 5 10 5 0 0", "3 3 2 3 3 3"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        naLinha(f, "A", c.capitulo);
        const int linha = f->Tabelas->MemLinhas->value("Linha").toInt();
        bool aberta = false;
        kvtest::onModal<TOrcaPercentagensForm>([&](TOrcaPercentagensForm* w) {
            EXPECT_EQ(w->windowTitle(), QStringLiteral("Alteração de Margens K"));
            w->Alcance->Aplicacao->button(c.aplicacao)->click();
            w->Alcance->Calculo->button(c.calculo)->click();
            w->Alcance->Condicao->button(c.condicao)->click();
            // Both boxes are set in every case, since the tick decides whether a margin changes at
            // all: in the second case K_Base is unticked and its value of 0 must not be applied.
            w->ckbK_Base->setChecked(c.kBase);
            w->ckbK_Extra->setChecked(c.kExtra);
            w->seK_Base->setValue(c.vBase);
            w->seK_Extra->setValue(c.vExtra);
            // Only the first case has the chapter range, so a single picture is taken.
            if (c.aplicacao == 1) {
                w->resize(w->sizeHint());
                screenshot(w, "orcamento-margens");
            }
            w->btnAvancar->click();
            aberta = w->isVisible();
        });
        // The answer is false even when margins were changed, so the result can't be used to
        // detect a change; the tables are compared instead.
        EXPECT_FALSE(d->Execute(f->Tabelas->MemLinhas));
        EXPECT_FALSE(aberta);
        EXPECT_EQ(valores(f->Tabelas->MemLinhas, "K_Base", "Linha"), QString::fromLatin1(c.kBases));
        EXPECT_EQ(valores(f->Tabelas->MemLinhas, "K_Extra", "Linha"), QString::fromLatin1(c.kExtras));
        // The editor stays on the line it was on, and has something to save.
        EXPECT_EQ(f->Tabelas->MemLinhas->value("Linha").toInt(), linha);
        EXPECT_TRUE(f->Documento->IsModified());
    }

    // "Cancelar" changes nothing.
    kvtest::onModal<TOrcaPercentagensForm>([&](TOrcaPercentagensForm* w) {
        // Whole budget and K_Base are chosen before cancelling, so a change applied by mistake
        // would show in the values, which must still be those of the third case.
        w->Alcance->Aplicacao->button(2)->click();
        w->ckbK_Base->setChecked(true);
        w->btnCancelar->click();
    });
    EXPECT_FALSE(d->Execute(f->Tabelas->MemLinhas));
    EXPECT_EQ(valores(f->Tabelas->MemLinhas, "K_Base", "Linha"), QStringLiteral("8 5 10 5 0 0"));
}

// ---------------------------------------------------------------- cost prices

TEST_F(OrcDialogosTest, AvancarChangesTheCostPricesOrSaysWhyNotAndTheLinesFollowOnRecalculation) {
    TOrcamentosCliForm* f = editor();
    ASSERT_TRUE(f);
    TOrcaValoresForm* d = EnsureOrcaValoresForm();
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->Execute(nullptr));
    const QString inicio = QStringLiteral("50 50 50 50 50 0 50 50");
    ASSERT_EQ(precos(f), inicio);

    // An empty aviso means the change is accepted and the window closes. A text means that exact
    // message appears, the window stays open and no price moves. The button ids mean the same as
    // in the margins test.
    struct Caso {
        const char* caso;
        const char* capitulo; // the current line, of prefix A
        int aplicacao, calculo, condicao;
        bool percentagem;
        double valor;
        const char* artigo;
        int tipo; // -1 no type filter
        const char* aviso;
        const char* precos; // by line and row; A/002.03's three rows are the 4th to the 6th
    };
    const Caso casos[] = {
        {"$ sem artigo", "001", 2, 0, 0, false, 7.5, "", -1,
         "É necessário indicar o código de um artigo para alterar por valor!", "50 50 50 50 50 0 50 50"},
        {"% a substituir", "001", 2, 0, 0, true, 10, "", -1,
         "Para percentagens o tipo de cálculo não pode ser Substituir!", "50 50 50 50 50 0 50 50"},
        {"% adicionar 10, orçamento", "001", 2, 1, 0, true, 10, "", -1, "", "55 55 55 55 55 0 55 55"},
        {"% subtrair 10, linha", "002.01", 0, 2, 0, true, 10, "", -1, "", "55 55 49.5 55 55 0 55 55"},
        {"$ 7.50 de A1 materiais, capítulo de 002.03", "002.03", 1, 0, 0, false, 7.5, "A1", 0, "",
         "55 7.5 7.5 7.5 55 7.5 55 55"},
        {"$ de A1 com o tipo mão de obra", "002.03", 2, 0, 0, false, 1, "A1", 1, "",
         "55 7.5 7.5 7.5 55 7.5 55 55"},
        {"$ adicionar 2 a A2, só a zeros", "002.03", 2, 1, 1, false, 2, "A2", -1, "",
         "55 7.5 7.5 7.5 55 7.5 55 55"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        naLinha(f, "A", c.capitulo);
        texts.clear();
        bool aberta = false;
        QString prefixo;
        kvtest::onModal<TOrcaValoresForm>([&](TOrcaValoresForm* w) {
            EXPECT_EQ(w->windowTitle(), QStringLiteral("Alteração de Valores de Custos"));
            // Read before anything else is touched, because the clearing action further down
            // empties this field.
            prefixo = w->ArtigoBtnEdit->text();
            w->Alcance->Aplicacao->button(c.aplicacao)->click();
            w->Alcance->Calculo->button(c.calculo)->click();
            w->Alcance->Condicao->button(c.condicao)->click();
            (c.percentagem ? w->ckbPercentagem : w->ckbValor)->click();
            (c.percentagem ? w->sePercentagem : w->seValor)->setValue(c.valor);
            w->actLimparArtigo->trigger();
            EXPECT_TRUE(w->ArtigoBtnEdit->text().isEmpty());
            w->ArtigoBtnEdit->setText(QString::fromLatin1(c.artigo));
            // A type of -1 unticks the filter, and the type list is then left as it was.
            w->chkTipoArtigo->setChecked(c.tipo >= 0);
            if (c.tipo >= 0) w->icbTipoArtigo->setValue(c.tipo);
            if (c.tipo == 0) {
                w->resize(w->sizeHint());
                screenshot(w, "orcamento-valores-custos");
            }
            w->btnAvancar->click();
            aberta = w->isVisible();
            // After a warning the window is still open, and Execute would go on waiting if nothing
            // closed it.
            if (aberta) w->btnCancelar->click();
        });
        EXPECT_FALSE(d->Execute(f->Orcamento));
        // The field starts on the code of the cost row the editor stands on.
        EXPECT_EQ(prefixo, f->Tabelas->MemCustosLinhas->value("Codigo").toString().trimmed());
        EXPECT_EQ(aberta, c.aviso[0] != 0);
        // Joining the messages also catches a surplus one, and an empty aviso demands none at all.
        // The warnings contain accented letters and so are read as UTF-8, while the price lists
        // are plain ASCII.
        EXPECT_EQ(texts.join(QLatin1Char('|')), QString::fromUtf8(c.aviso));
        EXPECT_EQ(precos(f), QString::fromLatin1(c.precos));
    }

    // The lines take their categories and direct costs from the rows on recalculation.
    f->RecalcularDocumento(true);
    MemTable* l = f->Tabelas->MemLinhas;
    // Taken from the last prices above: A/002.03 has two A1 rows at 7.50, which make 15 of
    // materials, and one A2 row at 55 of labour, so its direct cost is 70.
    const struct {
        const char* capitulo;
        double materiais, maoObra, directo;
    } esperado[] = {{"001", 55, 0, 55}, {"002.01", 7.5, 0, 7.5}, {"002.03", 15, 55, 70}};
    for (const auto& e : esperado) {
        SCOPED_TRACE(e.capitulo);
        naLinha(f, "A", e.capitulo);
        EXPECT_DOUBLE_EQ(l->value("C_MATERIAIS").toDouble(), e.materiais);
        EXPECT_DOUBLE_EQ(l->value("C_MAO_OBRA").toDouble(), e.maoObra);
        EXPECT_DOUBLE_EQ(l->value("Custo_Directo").toDouble(), e.directo);
    }
}

// ---------------------------------------------------------------- rich text of a control or a field

TEST_F(OrcDialogosTest, TheTextEditorWritesBackToItsControlOrFieldOnlyWhenSavedOrTheUserSaysYes) {
    TDBTextForm* d = EnsureDBTextForm();
    ASSERT_TRUE(d);
    QTextEdit controlo;
    // A table with a single row stands in for a document record. The row is posted empty here so
    // that each case can edit it.
    MemTable registo;
    registo.addField(QStringLiteral("TEXTO"), FieldType::Blob);
    registo.open();
    registo.append();
    registo.post();

    // The ways of leaving the editor: closing untouched, saving, or closing with changes and
    // answering Yes, No, or Cancel followed by No.
    enum class Fim { FecharSemMudar, Guardar, FecharSim, FecharNao, CancelarDepoisNao };
    struct Caso {
        const char* caso;
        bool campo;
        Fim fim;
        bool escrito;
        int perguntas;
    };
    // The question is asked only when there are unsaved changes, so closing untouched or after
    // saving counts 0. Cancel keeps the window open and the second close asks again, hence 2.
    const Caso casos[] = {
        {"controlo, fechado sem mudanças", false, Fim::FecharSemMudar, false, 0},
        {"controlo, guardado", false, Fim::Guardar, true, 0},
        {"controlo, fechado e Sim", false, Fim::FecharSim, true, 1},
        {"controlo, fechado e Não", false, Fim::FecharNao, false, 1},
        {"controlo, Cancelar fica aberto", false, Fim::CancelarDepoisNao, false, 2},
        {"campo, fechado sem mudanças", true, Fim::FecharSemMudar, false, 0},
        {"campo, guardado", true, Fim::Guardar, true, 0},
        {"campo, fechado e Sim", true, Fim::FecharSim, true, 1},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        // The counter makes both texts different in every case, so text left over from an earlier
        // run can't pass for the current one.
        const QString antes = QStringLiteral("Condições %1").arg(++n);
        const QString novo = QStringLiteral("Prazo de execução: 90 dias (%1)").arg(n);
        controlo.setPlainText(antes);
        controlo.document()->setModified(false);
        registo.edit();
        registo.setValue(QStringLiteral("TEXTO"), antes.toUtf8());
        registo.post();
        int mudancas = 0;
        // Connected after the starting text is set, so only changes made by the dialog are
        // counted.
        const auto ligacao = QObject::connect(&controlo, &QTextEdit::textChanged, [&] { ++mudancas; });
        texts.clear();
        QString mostrado;
        bool ficouAberta = false;
        kvtest::onModal<TDBTextForm>([&](TDBTextForm* w) {
            mostrado = w->Editor->toPlainText();
            if (c.fim != Fim::FecharSemMudar) {
                // Replacing the selection through a cursor counts as an edit and marks the
                // document as modified, as typing would; the question on closing depends on that.
                QTextCursor cursor = w->Editor->textCursor();
                cursor.select(QTextCursor::Document);
                cursor.insertText(novo);
            }
            switch (c.fim) {
            case Fim::FecharSemMudar:
                w->close();
                break;
            case Fim::Guardar:
                w->actGuardar->trigger();
                w->close();
                break;
            case Fim::FecharSim:
                answer = kv::AnswerYes;
                w->close();
                break;
            case Fim::FecharNao:
                answer = kv::AnswerNo;
                w->close();
                break;
            case Fim::CancelarDepoisNao:
                // The first close is refused by Cancel, which ficouAberta records. The answer must
                // then change to No, or the second close would be refused as well and Execute
                // would not return.
                answer = kv::AnswerCancel;
                w->close();
                ficouAberta = w->isVisible();
                answer = kv::AnswerNo;
                w->close();
                break;
            }
        });
        // Exactly one of the two arguments is given, the field or the control, and that is where
        // the text is read from and written to.
        d->Execute(c.campo ? registo.findField(QStringLiteral("TEXTO")) : nullptr,
                   c.campo ? nullptr : &controlo);
        // The lambda holds a reference to mudancas, which ends with this pass of the loop, while
        // controlo lives on and is given new text in the next pass.
        QObject::disconnect(ligacao);
        // Puts the reply back to Yes, so that No or Cancel doesn't carry over into the next case.
        answer = kv::AnswerYes;
        EXPECT_EQ(mostrado, antes);
        EXPECT_EQ(ficouAberta, c.fim == Fim::CancelarDepoisNao);
        EXPECT_EQ(texts.size(), c.perguntas) << shown();
        if (c.perguntas) {
            EXPECT_EQ(texts.first(), QStringLiteral("Quer guardar as alterações que fez?"));
        }
        if (c.campo) {
            // Whether or not the text was saved, the record must not be left in edit mode.
            EXPECT_FALSE(registo.isEditing());
            const QByteArray guardado = registo.value(QStringLiteral("TEXTO")).toByteArray();
            // Searches for the start of the text instead of comparing it whole, since the stored
            // bytes may carry formatting. The first eight characters, "Prazo de", are plain ASCII
            // and stop before the accented letters, whose encoding could differ.
            EXPECT_EQ(guardado.contains(novo.left(8).toLatin1()), c.escrito) << guardado.constData();
            if (!c.escrito) {
                EXPECT_EQ(guardado, antes.toUtf8());
            }
        } else {
            EXPECT_EQ(controlo.toPlainText(), c.escrito ? novo : antes);
            // When nothing is saved the control must not be written to at all; setting the same
            // text again would leave it equal but still raise the count.
            EXPECT_EQ(mudancas > 0, c.escrito);
        }
    }
}

} // namespace
