// The digital archive without its window: who sees a private record, the stamps of
// creation and change, notes and files of a saved record only, a file row without a
// file, deleting a record with its notes and files, the rights of 80600.
#include "CompanyFixture.h"
#include "QStringPrinter.h"
#include "TestSupport.h"

#include "platform/data/FibDataSet.h"
#include "works/arquivo/engine/ArquivoDigital.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

// The two moments differ in both day and hour, so a creation stamp overwritten by a later change
// cannot pass unnoticed.
const QDateTime kCriado(QDate(2027, 2, 4), QTime(9, 0, 0));
const QDateTime kAlterado(QDate(2027, 2, 5), QTime(10, 0, 0));

struct ArquivoDigitalTest : kvtest::CompanyFixture {
    // The user ids as the stamps store them: the tests look for 50 and 60 in CRIADO_POR and
    // ALTERADO_POR.
    static constexpr int kAna = 50, kBeto = 60;
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openCompany(QString()));
        answer = kv::AnswerYes;
        entrar(kAna, QStringLiteral("ANA"));
    }
    // Changes the user in the middle of a test: logs in, grants all four rights and opens a new
    // archive in place of the last one. References taken from the earlier archive, such as its
    // Registos(), are dangling afterwards.
    void entrar(int id, const QString& nome) {
        logIn(id, nome, false);
        dm->SetUserName(nome);
        grant(id, TArquivoDigital::kMenu, QStringLiteral("ACEDE = 1, CRIA = 1, ALTERA = 1, ELIMINA = 1"));
        a = std::make_unique<TArquivoDigital>(*dm);
        // The clock reads the fixture's field at each call, so a test moves time just by assigning
        // agora.
        a->agora = [this] { return agora; };
        ASSERT_TRUE(a->Abrir()) << shown();
        // Clears the messages of getting in, so that a test counts only its own.
        texts.clear();
    }
    // Goes through the data set and not through SQL, so the archive's own defaults and stamps
    // apply.
    void registo(const QString& descricao, int privado) {
        FibDataSet& r = a->Registos();
        r.append();
        r.setValue(QStringLiteral("DESCRICAO"), descricao);
        r.setValue(QStringLiteral("PRIVADO"), privado);
        r.post();
    }
    // Lists what the current user can see, in the data set's order. It leaves the cursor past the
    // last record, so call first() before editing.
    QStringList descricoes() {
        QStringList out;
        FibDataSet& r = a->Registos();
        for (r.first(); !r.eof(); r.next()) out << r.value(QStringLiteral("DESCRICAO")).toString();
        return out;
    }
    QString linha(const QString& sql) { return kvtest::scalar(db(), sql).toString(); }
    QDateTime agora = kCriado;
    std::unique_ptr<TArquivoDigital> a;
};

} // namespace

TEST_F(ArquivoDigitalTest, APrivateRecordIsItsCreatorsAndAChangeKeepsTheCreationStamps) {
    FibDataSet& r = a->Registos();
    r.append();
    EXPECT_EQ(r.value(QStringLiteral("PRIVADO")).toInt(), 0); // public unless said otherwise
    // Date and time are filled in from the clock as soon as the record is appended, before it is
    // posted.
    EXPECT_EQ(r.value(QStringLiteral("DATA")).toDate(), kCriado.date());
    EXPECT_EQ(r.value(QStringLiteral("HORA")).toTime(), kCriado.time());
    // Notes and files only on a saved record.
    for (FibDataSet* d : {&a->Notas(), &a->Anexos()}) EXPECT_THROW(d->append(), Abort);
    // One message for the notes and one for the files. The refusals leave the new record as it
    // was, and it is filled in and posted below.
    EXPECT_EQ(texts, QStringList(2, QStringLiteral("Guarde o registo principal primeiro!!")));
    r.setValue(QStringLiteral("DESCRICAO"), QString::fromUtf8("Público"));
    r.post();
    registo(QStringLiteral("Privado da Ana"), 1);
    EXPECT_EQ(descricoes(), QStringList({QString::fromUtf8("Público"), QStringLiteral("Privado da Ana")}));
    // COALESCE is needed because joining a null makes the whole text null; the "-" shows that
    // creating a record stamps no change.
    EXPECT_EQ(
        linha(QStringLiteral("SELECT CRIADO_POR || '|' || CRIADO_EM || '|' || COALESCE(ALTERADO_POR, '-') "
                             "FROM ARQUIVO WHERE PRIVADO = 0")),
        QStringLiteral("50|2027-02-04 09:00:00.0000|-"));

    // From here r belongs to the archive just replaced and must not be used; the lines below ask
    // for Registos() again.
    entrar(kBeto, QStringLiteral("BETO"));
    EXPECT_EQ(descricoes(), QStringList{QString::fromUtf8("Público")});
    agora = kAlterado;
    // Needed because descricoes() has just run to the end of the set.
    a->Registos().first();
    a->Registos().edit();
    a->Registos().setValue(QStringLiteral("DESCRICAO"), QStringLiteral("Mudado"));
    a->Registos().setValue(QStringLiteral("CRIADO_POR"), kBeto); // not his to move
    a->Registos().post();
    // The creator stays 50 although 60 was written to the field, and the creation time stays at
    // 9:00; only the change stamps carry the second user and the later clock.
    EXPECT_EQ(linha(QStringLiteral("SELECT CRIADO_POR || '|' || CRIADO_EM || '|' || ALTERADO_POR || '|' || "
                                   "ALTERADO_EM FROM ARQUIVO WHERE PRIVADO = 0")),
              QStringLiteral("50|2027-02-04 09:00:00.0000|60|2027-02-05 10:00:00.0000"));
}

TEST_F(ArquivoDigitalTest, NotesFilesAndDeletingARecord) {
    // Posted, so notes and files are now accepted; it stays the current record, which the rows
    // below hang from.
    registo(QStringLiteral("Contrato"), 0);
    FibDataSet& n = a->Notas();
    n.append();
    // The link to the parent is filled in by append(), not by the caller.
    EXPECT_EQ(n.value(QStringLiteral("PARENT_ID")), a->Registos().value(QStringLiteral("ID")));
    EXPECT_EQ(n.value(QStringLiteral("PARENT_SERIE")).toString(), QStringLiteral("-"));
    n.setValue(QStringLiteral("DESCRICAO"), QStringLiteral("Nota"));
    n.post();
    FibDataSet& f = a->Anexos();
    // DADOS is never set, so the row is saved with a null there, which the query below turns into
    // "vazio".
    f.append();
    f.setValue(QStringLiteral("DESCRICAO"), QStringLiteral("Sem ficheiro"));
    f.post();
    EXPECT_EQ(
        linha(QStringLiteral("SELECT CRIADO_POR || '|' || COALESCE(CAST(DADOS AS VARCHAR(10)), 'vazio') "
                             "FROM ARQUIVO_ANEXOS")),
        QStringLiteral("50|vazio"));
    EXPECT_EQ(linha(QStringLiteral("SELECT CRIADO_POR FROM ARQUIVO_NOTAS")), QStringLiteral("50"));

    // Without the rights: refused, nothing changes.
    grant(kAna, TArquivoDigital::kMenu, QStringLiteral("ACEDE = 1"));
    // The same archive refuses at once, without being opened again, so the rights are looked up at
    // each action.
    EXPECT_THROW(a->Registos().append(), Abort);
    EXPECT_THROW(a->Registos().edit(), Abort);
    EXPECT_THROW(a->Registos().deleteRecord(), Abort);
    // One message for each refusal and no others: nothing since entrar() had shown a text.
    EXPECT_EQ(texts, QStringList(3, QString::fromUtf8("Opção não autorizada!")));

    // Deleting asks for ELIMINA alone; the rights to create and change are still missing.
    grant(kAna, TArquivoDigital::kMenu, QStringLiteral("ACEDE = 1, ELIMINA = 1"));
    texts.clear();
    answer = kv::AnswerNo;
    // Answering no ends in the same Abort as a missing right; only the text shown tells them
    // apart.
    EXPECT_THROW(a->Registos().deleteRecord(), Abort);
    EXPECT_EQ(texts, QStringList{QStringLiteral("Quer mesmo eliminar este registo?")});
    answer = kv::AnswerYes;
    a->Registos().deleteRecord();
    // RDB$DATABASE has a single row, so the three counts come back as one text: the note and the
    // file went with their record.
    EXPECT_EQ(linha(QStringLiteral(
                  "SELECT (SELECT COUNT(*) FROM ARQUIVO) || '|' || (SELECT COUNT(*) FROM "
                  "ARQUIVO_NOTAS) || '|' || (SELECT COUNT(*) FROM ARQUIVO_ANEXOS) FROM RDB$DATABASE")),
              QStringLiteral("0|0|0"));
}
