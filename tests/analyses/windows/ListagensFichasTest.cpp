// The contacts, annotations and attachments lists: each from its command with its right,
// title, category, select and row action; a category's views shared between subjects;
// the works contacts' users by name; and an attachment's file opened only safely.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "analyses/listings/engine/AnexosListagem.h"
#include "analyses/listings/engine/ListagensEntidades.h"
#include "analyses/listings/windows/ListagensForms.h"
#include "analyses/windows/AnalysesWindows.h"
#include "core/common/engine/Anexos.h"
#include "core/common/engine/SavedFilters.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridViewLayout.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QUrl>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Seeds a company database with one record per subject and its contacts, annotations and
// attachments, then drives the list windows over it as a user would. The fixture swaps two exits
// for recorders: record windows log into abertos, and the desktop's opener logs into entregues.
// Most tests grant a right, run a command through the main window, fetch the window it registered
// and inspect its data set, grid and actions. The attachment test builds its forms straight from
// the member registry instead. The keys in these rows matter: an expected "CLIENTES 7" or "ARTIGOS
// A1" is the parent key of the row with ID 1.
const char* kFichas = R"(
INSERT INTO CLIENTES (ID, PK, NOME) VALUES (7, '7', 'Obras Lda');
INSERT INTO FORNECEDORES (ID, PK, NOME) VALUES (5, '5', 'Cimentos SA');
INSERT INTO VENDEDORES (ID, PK, NOME) VALUES (3, '3', 'Rui Vendas');
INSERT INTO CONTACTOS (ID, PK, NOME) VALUES (1, '1', 'Ana Contacto');
INSERT INTO ARTIGOS (ID, CODIGO, NOME) VALUES (1, 'A1', 'Cimento');
INSERT INTO OBRAS (ID, NOME) VALUES (3, 'Moradia');
INSERT INTO PESSOAL (ID, PK, NOME) VALUES (4, '4', 'João');
INSERT INTO EQUIPAMENTOS (ID, NOME) VALUES (6, 'Grua');
INSERT INTO CLIENTES_CONTACTOS (ID, CLIENTE_PK, NOME) VALUES (1, '7', 'Carla');
INSERT INTO FORNECEDORES_CONTACTOS (ID, PARENT_PK, NOME) VALUES (1, '5', 'Duarte');
INSERT INTO OBRAS_CONTACTOS (ID, OBRA_ID, NOME, USER_ID) VALUES (1, 3, 'Eng. Silva', 50);
INSERT INTO CONTACTOS_NOTAS (ID, PARENT_PK, DESCRICAO) VALUES (1, '1', 'Ligar');
INSERT INTO CLIENTES_NOTAS (ID, PARENT_PK, DESCRICAO) VALUES (1, '7', 'Visita');
INSERT INTO FORNECEDORES_NOTAS (ID, PARENT_PK, DESCRICAO) VALUES (1, '5', 'Preços');
INSERT INTO ARTIGOS_NOTAS (ID, ARTIGO_ID, DESCRICAO) VALUES (1, 'A1', 'Ruptura');
INSERT INTO OBRAS_NOTAS (ID, OBRA_ID, DESCRICAO) VALUES (1, 3, 'Betonagem');
INSERT INTO PESSOAL_NOTAS (ID, PESSOAL_ID, DESCRICAO) VALUES (1, 4, 'Férias');
INSERT INTO EQUIPAMENTOS_NOTAS (ID, EQUIPAMENTO_ID, DESCRICAO) VALUES (1, 6, 'Revisão');
INSERT INTO VENDEDORES_NOTAS (ID, PARENT_PK, DESCRICAO) VALUES (1, '3', 'Objectivos');
INSERT INTO CONTACTOS_ANEXOS (ID, PARENT_PK, FICHEIRO, DADOS) VALUES (1, '1', 'cartao.txt', 'Ana');
INSERT INTO CLIENTES_ANEXOS (ID, PARENT_PK, FICHEIRO, DADOS) VALUES (1, '7', 'orcamento.pdf', '%PDF-1.4 orcamento');
INSERT INTO CLIENTES_ANEXOS (ID, PARENT_PK, FICHEIRO, DADOS) VALUES (2, '7', 'instalar.sh', 'echo ola');
INSERT INTO CLIENTES_ANEXOS (ID, PARENT_PK, FICHEIRO, DADOS) VALUES (3, '7', 'atalho.desktop', '[Desktop Entry]');
INSERT INTO FORNECEDORES_ANEXOS (ID, PARENT_PK, FICHEIRO, DADOS) VALUES (1, '5', 'tabela.pdf', '%PDF-1.4');
INSERT INTO ARTIGOS_ANEXOS (ID, PARENT_PK, FICHEIRO, DADOS) VALUES (1, 'A1', 'ficha.pdf', '%PDF-1.4 ficha');
INSERT INTO OBRAS_ANEXOS (ID, PARENT_ID, FICHEIRO, DADOS) VALUES (1, 3, 'planta.pdf', '%PDF-1.4 planta');
INSERT INTO PESSOAL_ANEXOS (ID, PARENT_ID, FICHEIRO, DADOS) VALUES (1, 4, 'contrato.pdf', '%PDF-1.4 contrato');
INSERT INTO EQUIPAMENTOS_ANEXOS (ID, PARENT_ID, FICHEIRO, DADOS) VALUES (1, 6, 'manual.pdf', '%PDF-1.4 manual');
INSERT INTO VENDEDORES_ANEXOS (ID, PARENT_PK, FICHEIRO, DADOS) VALUES (1, '3', 'comissoes.pdf', '%PDF-1.4');
)";

// State shared by the tests in this file. The two recorders grow until cleared, so a test that
// loops over cases must empty them before each action it measures.
struct ListagensFichasTest : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;
    QStringList abertos;   // record windows asked for, "KIND key"
    QList<QUrl> entregues; // what the desktop's opener was handed
    // Holds the files that attachments link to by path, as opposed to those whose bytes are stored
    // in the table.
    kvtest::TempDir pasta;

    void SetUp() override {
        // The comma expression lets a static initialiser call RegisterAnalyses, so it runs once
        // per process although SetUp runs before each test.
        static const bool registered = (RegisterAnalyses(), true);
        Q_UNUSED(registered);
        // A fatal assertion inside a helper returns only from that helper. This wrapper stops
        // SetUp too, before the lines below use dm.
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kFichas), 70104, kAllRights));
        for (const char* kind : {"CLIENTES", "FORNECEDORES", "ARTIGOS", "VENDEDORES"}) {
            const QString k = QString::fromLatin1(kind);
            RegisterRecordWindow(
                k, [](TMyDM&, QWidget*) -> QWidget* { return new QWidget; },
                [this, k](QWidget*, const QVariant& key, bool) {
                    // Builds the text the cases compare with: kind CLIENTES and key 7 give
                    // "CLIENTES 7". Returning true reports that the record was found and shown.
                    abertos << k + QLatin1Char(' ') + key.toString();
                    return true;
                });
        }
        // Takes the place of the desktop's opener, so no outside program starts. It answers true,
        // so the service takes the file as opened and has no failure to report.
        dm->Anexos().setUrlOpener([this](const QUrl& url) {
            entregues << url;
            return true;
        });
        // Built after the company is open and the opener replaced, because the window works on *dm
        // from its construction.
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
        // A fixed size keeps the optional screenshots comparable from one run to the next.
        main->resize(1366, 768);
        main->show();
    }
    // The order matters. The record windows go first because their callbacks point into this
    // fixture, then the main window, which refers to dm, and only then the base class closes what
    // it opened.
    void TearDown() override {
        kvtest::cancelModalWaits();
        for (const char* kind : {"CLIENTES", "FORNECEDORES", "ARTIGOS", "VENDEDORES"})
            UnregisterRecordWindow(QString::fromLatin1(kind));
        main.reset();
        CompanyUserFixture::TearDown();
    }
    // False has two meanings: no command has this key, or the main window did not run it. A test
    // that expects a refusal should therefore also see the same key succeed, as the first test
    // does after granting the right.
    bool correr(const char* comando) {
        const TCommand* c = CommandRegistry::instance().commandByKey(QString::fromLatin1(comando));
        return c && main->RunCommand(*c);
    }
    // Gives null both when no window is registered under the key and when the window is of another
    // class than W, since qobject_cast accepts a null pointer. Callers test the result or rely on
    // a command that has just succeeded.
    template <class W = TAnaliseBaseForm> W* janela(const char* chave) {
        return qobject_cast<W*>(RegisteredWindow(QString::fromLatin1(chave)));
    }
};

// Each case goes through the whole path: refusal without the right, opening with it, then the
// window's identity, its data and what its row action asks for. All cases share one main window,
// so earlier lists and grants are still there when the next case starts.
TEST_F(ListagensFichasTest, EachListOpensFromItsCommandWithItsRightTitleCategorySelectAndRowAction) {
    // In each row direito and categoria hold the same number, but they are checked apart: one
    // guards the command, the other is what the window files its saved views under. Several lists
    // share a number, such as 70103 for the annotations of contacts, customers and sellers.
    const struct {
        const char* comando;
        int direito;
        const char* chave;
        const char* titulo;
        int categoria;
        const char* query;
        const char* aberto; // "" no row action
    } casos[] = {
        {"AnaliseCliContactos", 70102, "EnsureHostedAnaliseCliContactosForm",
         "LISTAGEM DE CONTACTOS DE CLIENTES", 70102, "LISTAGEM_CLI_CONTACTOS", "CLIENTES 7"},
        {"AnaliseForContactos", 70152, "EnsureHostedAnaliseForContactosForm",
         "LISTAGEM DE CONTACTOS DE FORNECEDORES", 70152, "LISTAGEM_FOR_CONTACTOS", "FORNECEDORES 5"},
        {"AnaliseObrasContactos", 70312, "EnsureHostedAnaliseObrasContactosForm",
         "LISTAGEM DE REPONSÁVEIS DE OBRAS", 70312, "LISTAGEM_OBRAS_CONTACTOS", ""},
        {"AnaliseContactosAnotacoes", 70103, "EnsureHostedAnaliseContactosAnotacoesForm",
         "LISTAGEM DE ANOTAÇÕES DE CONTACTOS", 70103, "LISTAGEM_CONTACTOS_ANOTACOES", ""},
        {"AnaliseCliAnotacoes", 70103, "EnsureHostedAnaliseCliAnotacoesForm",
         "LISTAGEM DE ANOTAÇÕES DE CLIENTES", 70103, "LISTAGEM_CLI_ANOTACOES", "CLIENTES 7"},
        {"AnaliseForAnotacoes", 70153, "EnsureHostedAnaliseForAnotacoesForm",
         "LISTAGEM DE ANOTAÇÕES DE FORNECEDORES", 70153, "LISTAGEM_FOR_ANOTACOES", ""},
        {"AnaliseStkAnotacoes", 70405, "EnsureHostedAnaliseStkAnotacoesForm",
         "LISTAGEM DE ANOTAÇÕES DE ARTIGOS", 70405, "LISTAGEM_STK_ANOTACOES", "ARTIGOS A1"},
        {"AnaliseObrasAnotacoes", 70311, "EnsureHostedAnaliseObrasAnotacoesForm",
         "LISTAGEM DE ANOTAÇÕES DE OBRAS", 70311, "LISTAGEM_OBRAS_ANOTACOES", ""},
        {"AnalisePessoalAnotacoes", 70502, "EnsureHostedAnalisePessoalAnotacoesForm",
         "LISTAGEM DE ANOTAÇÕES DE PESSOAL", 70502, "LISTAGEM_PESSOAL_ANOTACOES", ""},
        {"AnaliseEquipamentosAnotacoes", 70552, "EnsureHostedAnaliseEquipamentosAnotacoesForm",
         "LISTAGEM DE ANOTAÇÕES DE EQUIPAMENTOS", 70552, "LISTAGEM_EQUIPAMENTOS_ANOTACOES", ""},
        {"AnaliseVendedoresAnotacoes", 70103, "EnsureHostedAnaliseVendedoresAnotacoesForm",
         "LISTAGEM DE ANOTAÇÕES DE VENDEDORES", 70103, "LISTAGEM_VENDEDORES_ANOTACOES", ""},
        {"AnaliseContactosAnexos", 70104, "EnsureHostedAnaliseContactosAnexosForm",
         "LISTAGEM DE ANEXOS DE CONTACTOS", 70104, "LISTAGEM_CONTACTOS_ANEXOS", ""},
        {"AnaliseCliAnexos", 70104, "EnsureHostedAnaliseCliAnexosForm", "LISTAGEM DE ANEXOS DE CLIENTES",
         70104, "LISTAGEM_CLI_ANEXOS", "CLIENTES 7"},
        {"AnaliseForAnexos", 70154, "EnsureHostedAnaliseForAnexosForm", "LISTAGEM DE ANEXOS DE FORNECEDORES",
         70154, "LISTAGEM_FOR_ANEXOS", "FORNECEDORES 5"},
        {"AnaliseStkAnexos", 70406, "EnsureHostedAnaliseStkAnexosForm", "LISTAGEM DE ANEXOS DE ARTIGOS",
         70406, "LISTAGEM_STK_ANEXOS", "ARTIGOS A1"},
        {"AnaliseObrasAnexos", 70313, "EnsureHostedAnaliseObrasAnexosForm", "LISTAGEM DE ANEXOS DE OBRAS",
         70313, "LISTAGEM_OBRAS_ANEXOS", ""},
        {"AnalisePessoalAnexos", 70503, "EnsureHostedAnalisePessoalAnexosForm",
         "LISTAGEM DE ANEXOS DE PESSOAL", 70503, "LISTAGEM_PESSOAL_ANEXOS", ""},
        {"AnaliseEquipamentosAnexos", 70553, "EnsureHostedAnaliseEquipamentosAnexosForm",
         "LISTAGEM DE ANEXOS DE EQUIPAMENTOS", 70553, "LISTAGEM_EQUIPAMENTOS_ANEXOS", ""},
        {"AnaliseVendedoresAnexos", 70104, "EnsureHostedAnaliseVendedoresAnexosForm",
         "LISTAGEM DE ANEXOS DE VENDEDORES", 70104, "LISTAGEM_VENDEDORES_ANEXOS", "VENDEDORES 3"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.comando);
        // The right has to be taken away first, because an earlier case may have granted it. The
        // customers' annotations use 70103, which the contacts' annotations have just set to 1,
        // and without this line the refusal below would not be seen.
        grant(kUserId, c.direito, QStringLiteral("ACEDE = 0"));
        EXPECT_FALSE(correr(c.comando));
        grant(kUserId, c.direito, QStringLiteral("ACEDE = 1"));
        // The same key that was refused now runs, which proves that the refusal came from the
        // right and not from an unknown command.
        ASSERT_TRUE(correr(c.comando)) << shown();
        TAnaliseBaseForm* w = janela(c.chave);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.titulo));
        EXPECT_EQ(w->MyCategoria, c.categoria);
        EXPECT_EQ(w->Membro().query, QString::fromLatin1(c.query));
        ASSERT_TRUE(w->MyDataSet->active());
        // The row action works on the current row, so the cursor is put on a known one. Each
        // listed table has a row with ID 1, and its parent key is the one expected in aberto.
        ASSERT_TRUE(w->MyDataSet->locate(QStringLiteral("ID"), 1)) << "a row of the fixture";
        abertos.clear();
        const bool accao = w->AbrirEntidadeAct->isVisible() || w->AbrirArtigoAct->isVisible();
        // Reads the first character of the expected text: an empty string starts with the
        // terminator, so it means that neither action may be visible.
        EXPECT_EQ(accao, *c.aberto != 0);
        // At most one action is triggered, the article's before the entity's, so one case cannot
        // log two openings by running both.
        if (w->AbrirArtigoAct->isVisible())
            w->AbrirArtigoAct->trigger();
        else if (w->AbrirEntidadeAct->isVisible())
            w->AbrirEntidadeAct->trigger();
        // Compares the whole list, so a second opening or one with a wrong key fails as much as
        // none at all. Lists without an action must leave it empty.
        EXPECT_EQ(abertos, *c.aberto ? QStringList{QString::fromLatin1(c.aberto)} : QStringList());
        // Attachments lists: their button first in "Acções" and in the pop-up, always there.
        if (auto* anexos = qobject_cast<TAnaliseAnexosForm*>(w)) {
            EXPECT_EQ(anexos->Accoes->actions().value(0), anexos->btnAbrirAnexo);
            EXPECT_EQ(anexos->MyGrid->view()->actions().value(0), anexos->btnAbrirAnexo);
            EXPECT_TRUE(anexos->btnAbrirAnexo->isVisible());
        }
        // Ties the window's class to its select in both directions. LISTAGEM_CLI_ANEXOS must give
        // an attachments form and LISTAGEM_CLI_ANOTACOES must not. Without it, an attachments list
        // built with the plain class would just skip the block above and pass.
        EXPECT_EQ(QString(c.query).endsWith(QLatin1String("_ANEXOS")),
                  qobject_cast<TAnaliseAnexosForm*>(w) != nullptr);
    }
}

// Views are stored by category and user, not by window. Both lists have category 70103, so a view
// stored from one must appear in the menu of the other for the same user.
TEST_F(ListagensFichasTest, AViewSavedInTheCustomersAnnotationsIsOfferedInTheSellersAnnotations) {
    grant(kUserId, 70103, QStringLiteral("ACEDE = 1"));
    ASSERT_TRUE(correr("AnaliseCliAnotacoes")) << shown();
    TAnaliseBaseForm* clientes = janela("EnsureHostedAnaliseCliAnotacoesForm");
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    // Writes the grid's present layout into the buffer. The bytes are read back with data(), which
    // works although the buffer is open for writing only.
    ASSERT_TRUE(ui::SaveBandedViewToStream(clientes->MyGrid, &b));
    // Takes the category from the customers' window rather than from a constant, so the view is
    // filed exactly where that window would look for it.
    TSavedStore vistas(dm->MainDatabase(), TSavedStore::Vistas, clientes->MyCategoria, dm->UserID);
    // Saved before the sellers' list is opened, since its menu is read straight afterwards with no
    // refresh asked for in between.
    ASSERT_TRUE(vistas.save(QStringLiteral("POR DATA"), {}, false, b.data(), {}, 1));
    ASSERT_TRUE(correr("AnaliseVendedoresAnotacoes")) << shown();
    QStringList nomes;
    for (QAction* a : janela("EnsureHostedAnaliseVendedoresAnotacoesForm")->VistasGuardadas->actions())
        nomes << a->text();
    // Looks for the name among the others, as the menu may hold entries besides saved views. On
    // failure the message lists what was there.
    EXPECT_TRUE(nomes.contains(QStringLiteral("POR DATA"))) << nomes.join(',').toStdString();
}

TEST_F(ListagensFichasTest, TheWorksContactsShowTheUsersName) {
    grant(kUserId, 70312, QStringLiteral("ACEDE = 1"));
    ASSERT_TRUE(correr("AnaliseObrasContactos")) << shown();
    TAnaliseBaseForm* w = janela("EnsureHostedAnaliseObrasContactosForm");
    // This is the fixture row with USER_ID 50, the value translated below.
    ASSERT_TRUE(w->MyDataSet->locate(QStringLiteral("NOME"), QStringLiteral("Eng. Silva")));
    // The column is shown through the users' look-up, read when the list was prepared.
    EXPECT_EQ(w->MyGrid->columnLookup(QStringLiteral("USER_ID")), listagens::kUtilizadores);
    LookupList* utilizadores = LookupRegistry::instance().find(listagens::kUtilizadores);
    ASSERT_TRUE(utilizadores);
    // The cell holds the number 50 and the look-up turns it into RUI. That name is not in the rows
    // seeded above, where the only similar one is the seller "Rui Vendas" with ID 3, so a match
    // shows that the users were read.
    EXPECT_EQ(utilizadores->textOf(w->MyDataSet->value(QStringLiteral("USER_ID"))), QStringLiteral("RUI"));
    EXPECT_EQ(w->MyGrid->columnCaption(QStringLiteral("USER_ID")), QStringLiteral("UTILIZADOR"));
    // Pictures are taken only when this variable names a folder, so an ordinary run ends here.
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        QAbstractItemModel* m = w->MyGrid->view()->model();
        // Brings the NUM_OBRA column into view, as the grab captures only what is on screen.
        w->MyGrid->view()->scrollTo(m->index(0, w->MyGrid->columnOf(QStringLiteral("NUM_OBRA"))));
        // Lets the pending layout and paint events run, or the picture could show the grid before
        // it scrolled.
        QCoreApplication::processEvents();
        EXPECT_TRUE(main->grab().save(out + QStringLiteral("/listagem-responsaveis-obras.png")));
    }
}

TEST_F(ListagensFichasTest, AnAttachmentOpensOnlyAsASafeFile) {
    // Links to files of this machine: a document, a program marked executable, a folder
    // and a path that is not there.
    const QString nota = kvtest::writeFile(pasta.file(QStringLiteral("nota.txt")), "nota");
    // The name says PDF and so does the content. Only the execute permission set next makes it a
    // program, so this case fails if the check looks at the extension alone.
    const QString programa = kvtest::writeFile(pasta.file(QStringLiteral("relatorio.pdf")), "%PDF-1.4");
    // setPermissions replaces the whole set, so read and write are named again beside execute.
    QFile::setPermissions(programa, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString falta = pasta.file(QStringLiteral("falta.pdf"));
    QDir().mkpath(pasta.file(QStringLiteral("pasta")));
    const QString directorio = pasta.file(QStringLiteral("pasta"));
    // These rows carry a path in FICHEIRO and no DADOS, which makes them links, unlike IDs 1 to 3
    // of the fixture. The four-argument arg() replaces all the places in one pass, so a percent
    // sign inside a path is not taken for another place.
    exec(QStringLiteral("INSERT INTO CLIENTES_ANEXOS (ID, PARENT_PK, FICHEIRO) VALUES (4, '7', '%1');"
                        "INSERT INTO CLIENTES_ANEXOS (ID, PARENT_PK, FICHEIRO) VALUES (5, '7', '%2');"
                        "INSERT INTO CLIENTES_ANEXOS (ID, PARENT_PK, FICHEIRO) VALUES (6, '7', '%3');"
                        "INSERT INTO CLIENTES_ANEXOS (ID, PARENT_PK, FICHEIRO) VALUES (7, '7', '%4');")
             .arg(nota, programa, falta, directorio));
    const QString falha = QStringLiteral("Não foi possivel abrir o ficheiro: ");
    // Each case expects one outcome, chosen by the field that is filled: conteudo for a stored
    // file handed over as a copy, entregue for a link handed over in place, and mensagem for a
    // refusal. ID 1 expects a copy, ID 4 the path of nota.txt, ID 6 a message ending in the
    // missing path.
    const struct {
        const char* lista;
        int id;
        QByteArray conteudo; // the copy handed to the opener; empty: the link itself
        QString entregue;    // the link handed as it is
        QString mensagem;    // "" none; else how the message begins
    } casos[] = {
        {"EnsureHostedAnaliseCliAnexosForm", 1, "%PDF-1.4 orcamento", {}, {}},
        {"EnsureHostedAnaliseCliAnexosForm",
         2,
         {},
         {},
         QString::fromUtf8("O ficheiro \"instalar.sh\" é um programa")},
        {"EnsureHostedAnaliseCliAnexosForm",
         3,
         {},
         {},
         QString::fromUtf8("O ficheiro \"atalho.desktop\" é um programa")},
        {"EnsureHostedAnaliseCliAnexosForm", 4, {}, nota, {}},
        {"EnsureHostedAnaliseCliAnexosForm",
         5,
         {},
         {},
         QString::fromUtf8("O ficheiro \"relatorio.pdf\" é um programa")},
        {"EnsureHostedAnaliseCliAnexosForm", 6, {}, {}, falha + falta},
        {"EnsureHostedAnaliseCliAnexosForm", 7, {}, {}, falha + directorio},
        {"EnsureHostedAnaliseObrasAnexosForm", 1, "%PDF-1.4 planta", {}, {}},
        {"EnsureHostedAnalisePessoalAnexosForm", 1, "%PDF-1.4 contrato", {}, {}},
        {"EnsureHostedAnaliseEquipamentosAnexosForm", 1, "%PDF-1.4 manual", {}, {}},
        {"EnsureHostedAnaliseStkAnexosForm", 1, "%PDF-1.4 ficha", {}, {}},
    };
    // Whatever question a refusal raises is answered no, so IDs 2, 3 and 5 must end with one
    // message and nothing handed over.
    answer = kv::AnswerNo; // not even the program's folder
    for (const auto& c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(c.lista)).arg(c.id).toStdString());
        // The form is built from its registered member and not through the command, so this loop
        // needs no right granted.
        const TAnaliseMembro* m = TAnaliseMembros::instance().find(QString::fromLatin1(c.lista));
        ASSERT_TRUE(m);
        // Declared before the form so that it is destroyed after it. A parent that went first
        // would try to delete a child that lives on the stack.
        QWidget casa;
        TAnaliseAnexosForm w(*dm, *m, &casa);
        ASSERT_TRUE(w.Execute()) << shown();
        ASSERT_TRUE(w.MyDataSet->locate(QStringLiteral("ID"), c.id));
        // Emptied after the list has loaded, so that what is counted below comes from the button
        // alone.
        entregues.clear();
        texts.clear();
        w.btnAbrirAnexo->trigger();
        if (!c.conteudo.isEmpty()) {
            // Has to be fatal, because the next line reads the first element.
            ASSERT_EQ(entregues.size(), 1) << shown();
            const QString copia = entregues[0].toLocalFile();
            // Compares the bytes on disk with the seeded DADOS, so the copy is neither cut short
            // nor converted.
            EXPECT_EQ(kvtest::readFile(copia), c.conteudo);
            EXPECT_EQ(QFileInfo(copia).absolutePath(), dm->Anexos().tempFolder().path());
            // The outer QFileInfo is given the folder's path, so these are the permissions of the
            // folder that holds the copy, not of the copy.
            const QFile::Permissions p = QFileInfo(QFileInfo(copia).absolutePath()).permissions();
            // On a folder, execute means permission to enter it. With neither read nor execute,
            // other accounts can neither list the folder nor reach a copy by its name.
            EXPECT_FALSE(p & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther));
            EXPECT_TRUE(texts.isEmpty()) << shown();
        } else if (!c.entregue.isEmpty()) {
            // A linked document is opened where it lies: the address is that of the original path,
            // not of a copy in the temporary folder.
            EXPECT_EQ(entregues, QList<QUrl>{QUrl::fromLocalFile(c.entregue)});
        } else {
            EXPECT_TRUE(entregues.isEmpty());
            ASSERT_EQ(texts.size(), 1);
            // Only the beginning is compared, as the message may go on with a reason or a
            // question. For the folder it must start with the failure text followed by the
            // folder's path.
            EXPECT_TRUE(texts[0].startsWith(c.mensagem)) << texts[0].toStdString();
        }
    }

    // The table is the member's, checked against the catalogue: any other name opens nothing,
    // and the stored name is not tried in its place.
    for (const char* tabela : {"CLIENTES", "CLIENTES_ANEXOS A WHERE 1=1 --", "NAO_EXISTE"}) {
        SCOPED_TRACE(tabela);
        entregues.clear();
        texts.clear();
        // The name passed is nota, a real file that ID 4 has just opened as a link. If the
        // function fell back on the name when the table is refused, the opener would receive it
        // and the next check would fail.
        EXPECT_FALSE(
            AbrirAnexoDaListagem(dm->Anexos(), dm->WorkDatabase(), QString::fromLatin1(tabela), 1, nota));
        EXPECT_TRUE(entregues.isEmpty());
        EXPECT_EQ(texts, QStringList{falha + nota});
    }

    // No row: nothing happens.
    exec(QStringLiteral("DELETE FROM EQUIPAMENTOS_ANEXOS;"));
    QWidget casa;
    // A new form made after the delete, so it loads the emptied table. Execute must still succeed
    // with no rows.
    TAnaliseAnexosForm vazia(
        *dm, *TAnaliseMembros::instance().find(QStringLiteral("EnsureHostedAnaliseEquipamentosAnexosForm")),
        &casa);
    ASSERT_TRUE(vazia.Execute());
    entregues.clear();
    texts.clear();
    vazia.btnAbrirAnexo->trigger();
    EXPECT_TRUE(entregues.isEmpty());
    EXPECT_TRUE(texts.isEmpty());

    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        // The picture is taken through the command, unlike the forms above, so here the right is
        // needed.
        grant(kUserId, 70104, QStringLiteral("ACEDE = 1"));
        ASSERT_TRUE(correr("AnaliseCliAnexos"));
        QCoreApplication::processEvents();
        EXPECT_TRUE(main->grab().save(out + QStringLiteral("/listagem-anexos-clientes.png")));
    }
}

} // namespace
