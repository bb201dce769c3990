// A request without its window: the rights of 80700, a new request's defaults and the
// key the database gives it, the state that concludes it, its entity and works, its
// files, and what a user may see of another's private requests.
#include "CompanyFixture.h"
#include "QStringPrinter.h"
#include "TestSupport.h"

#include "platform/data/FibDataSet.h"
#include "works/WorksSql.h"
#include "works/pedidos/engine/RegistoPedido.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// One client, one supplier and one contact, so both ends of each list are the same entity. Their
// text keys differ from their numeric ids (12 and F12), which lets the tests tell which of the two
// a method returns. Among the states, 2 alone concludes a request.
const char* const kDados =
    "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (11, 'C11', 'Cliente Um');\n"
    "INSERT INTO FORNECEDORES (ID, PK, NOME) VALUES (12, 'F12', 'Fornecedor Dois');\n"
    "INSERT INTO CONTACTOS (ID, PK, NOME) VALUES (13, 'K13', 'Contacto Três');\n"
    "INSERT INTO OBRAS (ID, NOME) VALUES (1, 'Edifício Sol');\n"
    "INSERT INTO OBRAS (ID, NOME) VALUES (2, 'Moradia Mar');\n"
    "INSERT INTO TAB_PEDIDOS_ESTADOS (ID, DESIGNACAO, CONCLUI_PEDIDO) VALUES (1, 'Aberto', 0);\n"
    "INSERT INTO TAB_PEDIDOS_ESTADOS (ID, DESIGNACAO, CONCLUI_PEDIDO) VALUES (2, 'Resolvido', 1);\n"
    "INSERT INTO TAB_PEDIDOS_ESTADOS (ID, DESIGNACAO, CONCLUI_PEDIDO) VALUES (3, 'Reaberto', 0);\n";

// A constant time, so the default date and hour can be compared exactly.
const QDateTime kAgora(QDate(2027, 2, 4), QTime(9, 30, 15));

// The tests drive one TRegistoPedido through Novo or Editar, changes to its dataset, Confirmar or
// Desistir, and Fechar. The object stays the same when entrar changes the user, so the rights and
// the stamps must follow the session and not the moment it was built. Most checks read the table
// with a query of their own to see what was really stored.
struct RegistoPedidoTest : kvtest::CompanyFixture {
    static constexpr int kAna = 50, kBeto = 60;
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kDados)));
        entrar(kAna, QStringLiteral("ANA"));
        answer = kv::AnswerYes;
        // Built after openCompany and the login, since it works on the open company's data module.
        r = std::make_unique<TRegistoPedido>(*dm);
        // Replaces the clock before any request is created, so DATA and HORA take the constant
        // moment.
        r->agora = [] { return kAgora; };
    }
    // Switches the session to another user. The name is set on the data module as well, because
    // lista passes it to the query and the tests find it in CRIADO_POR and ALTERADO_POR. The
    // rights are granted per user, so each one entering gets them.
    void entrar(int id, const QString& nome) {
        logIn(id, nome, false);
        dm->SetUserName(nome);
        grant(id, TRegistoPedido::kMenu, QStringLiteral("ACEDE = 1, CRIA = 1, ALTERA = 1, ELIMINA = 1"));
    }
    QVariant valor(const QString& sql) { return kvtest::scalar(db(), sql); }
    // A saved request of the current user, its PK.
    QString pedido(const QString& assunto, int privado) {
        EXPECT_TRUE(r->Novo()) << shown();
        r->Pedido().setValue(QStringLiteral("ASSUNTO"), assunto);
        r->Pedido().setValue(QStringLiteral("PRIVADO"), privado);
        EXPECT_TRUE(r->Confirmar()) << shown();
        const QString pk = r->Pedido().value(QStringLiteral("PK")).toString();
        r->Fechar();
        return pk;
    }
    // The list as the session's user sees it: the subjects.
    QStringList lista() {
        FibDataSet* ds = select(WorksSql("LISTAGEM_PEDIDOS"));
        // The query decides what this user may see; nothing is filtered here afterwards.
        ds->setParam(QStringLiteral("U"), dm->UserName);
        ds->open();
        QStringList out;
        for (ds->first(); !ds->eof(); ds->next()) out << ds->value(QStringLiteral("ASSUNTO")).toString();
        ds->close();
        return out;
    }
    FibDataSet& p() { return r->Pedido(); }
    std::unique_ptr<TRegistoPedido> r;
};

} // namespace

TEST_F(RegistoPedidoTest, ANewRequestItsRightsDefaultsAndTheKeyTheDatabaseGives) {
    // Access alone is not enough to create a request: Novo asks for CRIA too.
    grant(kAna, TRegistoPedido::kMenu, QStringLiteral("ACEDE = 1"));
    texts.clear();
    EXPECT_FALSE(r->Novo());
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Opção não autorizada!")});

    grant(kAna, TRegistoPedido::kMenu, QStringLiteral("ACEDE = 1, CRIA = 1, ALTERA = 1, ELIMINA = 1"));
    texts.clear();
    ASSERT_TRUE(r->Novo()) << shown();
    EXPECT_EQ(p().value(QStringLiteral("DATA")).toDate(), kAgora.date());
    EXPECT_EQ(p().value(QStringLiteral("HORA")).toTime(), kAgora.time());
    EXPECT_EQ(p().value(QStringLiteral("FILIAL")).toString(), dm->Filial());
    EXPECT_EQ(p().value(QStringLiteral("PRIVADO")).toInt(), 0);
    // No file on a request not saved yet.
    EXPECT_THROW(r->Anexos().append(), Abort);
    EXPECT_EQ(texts, QStringList{QStringLiteral("Guarde o documento primeiro!!")});
    EXPECT_FALSE(r->Anexos().isEditing());

    // OK with the subject still being typed keeps it.
    p().setValue(QStringLiteral("ASSUNTO"), QStringLiteral("Fuga de água"));
    // No post comes before this: Confirmar itself posts the row being typed.
    ASSERT_TRUE(r->Confirmar()) << shown();
    EXPECT_EQ(p().value(QStringLiteral("PK")).toString(), QStringLiteral("1"));
    EXPECT_EQ(
        valor(QStringLiteral("SELECT ASSUNTO || '|' || PK || '|' || CRIADO_POR FROM PEDIDOS")).toString(),
        QString::fromUtf8("Fuga de água|1|ANA"));
    EXPECT_EQ(lista(), QStringList{QString::fromUtf8("Fuga de água")});

    // Changed later: the change's stamps, the creation's kept.
    r->Fechar();
    // The same object goes on under another user, who may change this request because it is not
    // private.
    entrar(kBeto, QStringLiteral("BETO"));
    ASSERT_TRUE(r->Editar(QStringLiteral("1")));
    // Editar only loads the request; changing it needs an explicit edit, unlike Novo, after which
    // fields can be set at once.
    p().edit();
    p().setValue(QStringLiteral("REFERENCIA"), QStringLiteral("R-7"));
    ASSERT_TRUE(r->Confirmar());
    // Joining with a null gives null in SQL, so this text also proves that both names are filled
    // in.
    EXPECT_EQ(valor(QStringLiteral("SELECT CRIADO_POR || '|' || ALTERADO_POR FROM PEDIDOS")).toString(),
              QStringLiteral("ANA|BETO"));
}

// A single unsaved request goes through the choices one after another, so each step starts from
// what the step before left. The saved text near the end, 1|F12|1, is the sum of them: works 1,
// supplier F12, concluded.
TEST_F(RegistoPedidoTest, TheStateTheEntityAndTheWorksOfARequest) {
    ASSERT_TRUE(r->Novo());
    // A concluding state ticks it; another state afterwards leaves it ticked.
    p().setValue(QStringLiteral("ESTADO_ID"), 2);
    EXPECT_EQ(p().value(QStringLiteral("CONCLUIDO")).toInt(), 1);
    // State 3 does not conclude, yet CONCLUIDO stays at 1: choosing a state can set the mark but
    // does not take it away.
    p().setValue(QStringLiteral("ESTADO_ID"), 3);
    EXPECT_EQ(p().value(QStringLiteral("CONCLUIDO")).toInt(), 1);
    r->LimparCampo(QStringLiteral("ESTADO_ID"));
    EXPECT_TRUE(p().value(QStringLiteral("ESTADO_ID")).isNull());

    // One entity at most, and only one that exists.
    EXPECT_EQ(r->DefinirEntidade(TTipoEntidade::Cliente, QStringLiteral("C11")),
              QStringLiteral("Cliente Um"));
    // Choosing the supplier clears the client chosen just before, which keeps to one entity per
    // request.
    EXPECT_EQ(r->DefinirEntidade(TTipoEntidade::Fornecedor, QStringLiteral("F12")),
              QStringLiteral("Fornecedor Dois"));
    EXPECT_TRUE(p().value(QStringLiteral("CLIENTE_PK")).isNull());
    EXPECT_EQ(p().value(QStringLiteral("FORNECEDOR_PK")).toString(), QStringLiteral("F12"));
    texts.clear();
    // An unknown key returns an empty name and a warning, and the supplier stays: the old entity
    // is cleared only after the new one is found.
    EXPECT_EQ(r->DefinirEntidade(TTipoEntidade::Contacto, QStringLiteral("ZZ9")), QString());
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Entidade não encontrada!")});
    EXPECT_EQ(p().value(QStringLiteral("FORNECEDOR_PK")).toString(), QStringLiteral("F12"));
    EXPECT_TRUE(p().value(QStringLiteral("CONTACTO_PK")).isNull());
    // The list's moves take the entity reached.
    EXPECT_EQ(r->MoverEntidade(TTipoEntidade::Contacto, 0), QString::fromUtf8("Contacto Três"));
    EXPECT_EQ(r->ChaveEntidade(TTipoEntidade::Contacto), QStringLiteral("K13"));
    EXPECT_EQ(p().value(QStringLiteral("CONTACTO_PK")).toString(), QStringLiteral("K13"));
    EXPECT_TRUE(p().value(QStringLiteral("FORNECEDOR_PK")).isNull());
    EXPECT_EQ(r->MoverEntidade(TTipoEntidade::Fornecedor, 3), QStringLiteral("Fornecedor Dois"));
    EXPECT_TRUE(p().value(QStringLiteral("CONTACTO_PK")).isNull());
    // The suppliers' picker answers an id: its key.
    EXPECT_EQ(r->PkDoFornecedor(12), QStringLiteral("F12"));
    // An id that no supplier has gives an empty key.
    EXPECT_EQ(r->PkDoFornecedor(99), QString());

    // Letters in the works box change nothing; a number of a works and the moves do.
    EXPECT_EQ(r->DefinirObraTexto(QStringLiteral("abc")), QString());
    // A number no works has counts like letters: an empty name, and the field stays null.
    EXPECT_EQ(r->DefinirObraTexto(QStringLiteral("77")), QString());
    EXPECT_TRUE(p().value(QStringLiteral("OBRA_ID")).isNull());
    // Blanks around the number are ignored.
    EXPECT_EQ(r->DefinirObraTexto(QStringLiteral(" 2 ")), QStringLiteral("Moradia Mar"));
    // From works 2 the moves are 0 for the first, 2 for the next and 1 for the previous, so the
    // request ends on works 1.
    EXPECT_EQ(r->MoverObra(0), QString::fromUtf8("Edifício Sol"));
    EXPECT_EQ(p().value(QStringLiteral("OBRA_ID")).toInt(), 1);
    EXPECT_EQ(r->MoverObra(2), QStringLiteral("Moradia Mar"));
    EXPECT_EQ(p().value(QStringLiteral("OBRA_ID")).toInt(), 2);
    EXPECT_EQ(r->MoverObra(1), QString::fromUtf8("Edifício Sol"));
    ASSERT_TRUE(r->Confirmar()) << shown();
    EXPECT_EQ(valor(QStringLiteral("SELECT OBRA_ID || '|' || FORNECEDOR_PK || '|' || CONCLUIDO FROM PEDIDOS"))
                  .toString(),
              QStringLiteral("1|F12|1"));
    // Type 1 is the supplier; it is worked out from the entity key the saved request holds.
    EXPECT_EQ(r->TipoEntidade(), 1);
    EXPECT_EQ(r->NomeEntidade(), QStringLiteral("Fornecedor Dois"));
    EXPECT_EQ(r->NomeObra(), QString::fromUtf8("Edifício Sol"));

    // Not editing: the box, the moves and "X" change nothing.
    EXPECT_EQ(r->DefinirEntidade(TTipoEntidade::Cliente, QStringLiteral("C11")), QString());
    EXPECT_EQ(r->MoverObra(3), QString());
    r->LimparCampo(QStringLiteral("OBRA_ID"));
    EXPECT_EQ(p().value(QStringLiteral("OBRA_ID")).toInt(), 1);

    // Leaving without OK drops what was being typed.
    p().edit();
    p().setValue(QStringLiteral("ASSUNTO"), QStringLiteral("Outro"));
    r->Desistir();
    // This request was saved without a subject, so null is its stored value and "Outro" never
    // reached the table.
    EXPECT_TRUE(valor(QStringLiteral("SELECT ASSUNTO FROM PEDIDOS")).isNull());
}

// Ana saves one private and one public request and sees both; Beto, with the same rights on the
// menu, sees the public one alone.
TEST_F(RegistoPedidoTest, PrivateRequestsAreTheirCreatorsOnly) {
    const QString privado = pedido(QStringLiteral("Privado da Ana"), 1);
    const QString publico = pedido(QString::fromUtf8("Público da Ana"), 0);
    EXPECT_EQ(lista(), QStringList({QStringLiteral("Privado da Ana"), QString::fromUtf8("Público da Ana")}));

    entrar(kBeto, QStringLiteral("BETO"));
    EXPECT_EQ(lista(), QStringList{QString::fromUtf8("Público da Ana")});
    // The record window reads the one request it edits, and never another's private one.
    EXPECT_FALSE(r->Editar(privado));
    ASSERT_TRUE(r->Editar(publico));
    EXPECT_EQ(p().recordCount(), 1);
    // An empty key finds no request and is answered with false instead of opening a blank one.
    EXPECT_FALSE(r->Editar(QString()));
}

// Starts from a saved request, because files are refused until it has a key.
TEST_F(RegistoPedidoTest, FilesOfASavedRequest) {
    const QString pk = pedido(QStringLiteral("Com ficheiros"), 0);
    QTemporaryDir dir;
    const QString nome = dir.filePath(QStringLiteral("planta.txt"));
    QFile f(nome);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("conteudo");
    // Closing flushes the text to disk before the attachment reads it.
    f.close();

    ASSERT_TRUE(r->Editar(pk));
    FibDataSet& a = r->Anexos();
    a.append();
    // The new row gets its request's key and its creator by itself; the test sets just the
    // description and the path.
    EXPECT_EQ(a.value(QStringLiteral("PARENT_PK")).toString(), pk);
    EXPECT_EQ(a.value(QStringLiteral("CRIADO_POR")).toString(), QStringLiteral("ANA"));
    a.setValue(QStringLiteral("DESCRICAO"), QStringLiteral("Planta"));
    // The field takes a path, and by the time the row is posted the file's content is in DADOS, so
    // the temporary folder is not needed afterwards.
    a.setValue(QStringLiteral("FICHEIRO"), nome);
    a.post();
    // A file is optional: a row with a description alone is posted and its DADOS stays null.
    a.append();
    a.setValue(QStringLiteral("DESCRICAO"), QStringLiteral("Sem ficheiro"));
    a.post();
    EXPECT_EQ(valor(QStringLiteral(
                        "SELECT CAST(DADOS AS VARCHAR(20)) FROM PEDIDOS_ANEXOS WHERE DESCRICAO = 'Planta'"))
                  .toString(),
              QStringLiteral("conteudo"));
    EXPECT_TRUE(
        valor(QStringLiteral("SELECT DADOS FROM PEDIDOS_ANEXOS WHERE DESCRICAO = 'Sem ficheiro'")).isNull());

    // Deleting asks; No keeps the file, the request takes its files with it.
    answer = kv::AnswerNo;
    // Answering No leaves by the Abort exception, so the caller can tell it from a finished
    // delete, and both rows are still there.
    EXPECT_THROW(a.deleteRecord(), Abort);
    answer = kv::AnswerYes;
    // Deleting the request removes its two attachments too, so the count falls from 2 to 0.
    p().deleteRecord();
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM PEDIDOS_ANEXOS")).toInt(), 0);
}
