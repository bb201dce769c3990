/*
 * Checks how an entity row travels to a vCard file and back, using a small CLIENTES table in a
 * scratch database. An export copies the mapped columns of the current row into a card. An import
 * reads the card, looks its name up in the table, asks before touching an existing row, and then
 * writes through the row interface with edit or append, setValue and post. TableRows supplies that
 * interface and counts the posts, while Answers replies to the questions and keeps their texts.
 */
#include "masterdata/vcard/engine/EntidadeVCard.h"
#include "TestSupport.h"
#include "platform/data/Messages.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

// ID has to stay first, because post() skips the first entry when it builds the SET list. Of these
// 15 columns the card mapping covers 13: ID and NIF are outside it.
const QStringList kColumns = {"ID",         "NOME",      "CONTACTO",  "MORADA", "CODPOSTAL",
                              "LOCALIDADE", "DISTRITO",  "PAIS",      "EMAIL",  "WEB",
                              "TELEFONE1",  "TELEFONE2", "TELEFONE3", "OBS",    "NIF"};

// The rows of a customers table as a record window's data set gives them: one current
// row, located by key, appended, posted into the table.
class TableRows : public RowAccess {
public:
    // The transaction is held by reference and must outlive this object.
    explicit TableRows(db::Transaction& tr) : m_tr(tr) { clearRow(); }

    bool hasField(const QString& name) const override { return kColumns.contains(name.toUpper()); }
    QVariant value(const QString& name) const override { return m_row.value(name.toUpper()); }
    QVariant oldValue(const QString& name) const override { return m_old.value(name.toUpper()); }
    void setValue(const QString& name, const QVariant& value) override {
        // Makes the importer go through edit() or append() first; a write in browse state throws
        // instead of slipping through.
        if (!isEditing()) throw std::logic_error("not editing");
        m_row[name.toUpper()] = value;
    }
    bool isEditing() const override { return m_state != Browse; }
    bool isInserting() const override { return m_state == Insert; }
    // Takes no copy of the row, since locate() and post() have already left m_old equal to m_row
    // for cancel() to go back to.
    void edit() override { m_state = Edit; }
    void append() override {
        // Keeps the row that was current, so that cancel() returns to it and not to an empty one.
        m_old = m_row;
        clearRow();
        m_state = Insert;
    }
    void post() override {
        QStringList sets;
        // The key is left out of the SET list and appears only in the WHERE clause.
        for (const QString& c : kColumns.mid(1)) sets << c + "=:" + c;
        if (m_state == Insert) {
            // The next key is the highest one plus one: with rows 1 and 2 in the table it gives 3,
            // and COALESCE makes it 1 for an empty table.
            db::Query max(m_tr, "SELECT COALESCE(MAX(ID), 0) + 1 FROM CLIENTES");
            max.execute();
            max.next();
            m_row["ID"] = max.value(0);
        }
        db::Query q(m_tr, m_state == Insert ? "INSERT INTO CLIENTES (" + kColumns.join(',') +
                                                  ") VALUES (:" + kColumns.join(",:") + ")"
                                            : "UPDATE CLIENTES SET " + sets.join(',') + " WHERE ID=:ID");
        // Both statements name all the columns, the key included, so one loop binds either of
        // them.
        for (const QString& c : kColumns) q.setParam(c, m_row.value(c));
        q.execute();
        // Reached only when the statement succeeded. If execute() throws, the count stays as it
        // was and the row is still in edit or insert state, so the caller has to cancel it.
        ++posts;
        m_old = m_row;
        m_state = Browse;
    }
    void cancel() override {
        m_row = m_old;
        m_state = Browse;
    }
    // Only the key can be searched. A miss returns false and leaves the current row and its state
    // untouched.
    bool locate(const QString& field, const QVariant& value) override {
        if (field.toUpper() != "ID") return false;
        const QVariantMap found = fetch(m_tr, value);
        if (found.isEmpty()) return false;
        m_row = m_old = found;
        m_state = Browse;
        return true;
    }

    // Reads the table itself and not the current row, so a test sees what was really stored. An
    // unknown key gives an empty map.
    static QVariantMap fetch(db::Transaction& tr, const QVariant& id) {
        db::Query q(tr, "SELECT " + kColumns.join(',') + " FROM CLIENTES WHERE ID=:ID");
        q.setParam("ID", id);
        q.execute();
        QVariantMap row;
        if (q.next())
            for (const QString& c : kColumns) row.insert(c, q.value(c));
        return row;
    }

    // Lets a test prove that an import wrote nothing, even where the table would look the same
    // afterwards.
    int posts = 0;

private:
    void clearRow() {
        m_row.clear();
        // Each column gets a null entry, so a column that is never set is still bound as NULL when
        // the row is posted.
        for (const QString& c : kColumns) m_row.insert(c, QVariant());
    }
    enum State { Browse, Edit, Insert };
    db::Transaction& m_tr;
    QVariantMap m_row;
    // The row as last read or stored; oldValue() reads it and cancel() restores it.
    QVariantMap m_old;
    State m_state = Browse;
};

class EntidadeVCard : public ::testing::Test {
protected:
    void SetUp() override {
        db.exec(
            "CREATE TABLE CLIENTES (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(100) NOT NULL, "
            "CONTACTO VARCHAR(100), MORADA VARCHAR(100), CODPOSTAL VARCHAR(20), LOCALIDADE VARCHAR(60), "
            "DISTRITO VARCHAR(60), PAIS VARCHAR(60), EMAIL VARCHAR(100), WEB VARCHAR(100), "
            "TELEFONE1 VARCHAR(30), TELEFONE2 VARCHAR(30), TELEFONE3 VARCHAR(30), OBS BLOB SUB_TYPE TEXT, "
            "NIF VARCHAR(20));\n");
        // The doubled quote is SQL for a single one, so the first name is "D'Ávila, Lda": an
        // apostrophe, a comma and an accent for the lookup to deal with. The second row gives the
        // lookup something it must not pick by mistake.
        db.exec("INSERT INTO CLIENTES (ID, NOME, MORADA, NIF) VALUES (1, 'D''Ávila, Lda', 'Rua Velha', "
                "'500000000');\n"
                "INSERT INTO CLIENTES (ID, NOME) VALUES (2, 'Outro Cliente');\n");
        // Begun after the setup statements, so that the table and its rows are there for it.
        tr = std::make_unique<db::Transaction>(db.db());
        file = dir.file("cliente.vcf");
    }

    // Values chosen to strain the card format: a comma and a semicolon in the address, and a line
    // break in OBS. The ID matches the first row of the table, so posting it updates that row.
    QVariantMap fullEntity() const {
        return {{"ID", 1},
                {"NOME", QStringLiteral("D'Ávila, Lda")},
                {"CONTACTO", QStringLiteral("Eng. João Conceição")},
                {"MORADA", QStringLiteral("Rua do Sol, 5; Lote 3")},
                {"CODPOSTAL", "4490-001"},
                {"LOCALIDADE", QStringLiteral("Póvoa de Varzim")},
                {"DISTRITO", "Porto"},
                {"PAIS", "Portugal"},
                {"EMAIL", "geral@davila.example"},
                {"WEB", "https://davila.example"},
                {"TELEFONE1", "252000000"},
                {"TELEFONE2", "912345678"},
                {"TELEFONE3", "252000001"},
                {"OBS", QStringLiteral("Paga a 60 dias\nSó de manhã")},
                {"NIF", "500000000"}};
    }

    // Counts inside the test's own transaction, so rows posted but not committed are included.
    int count() {
        db::Query q(*tr, "SELECT COUNT(*) FROM CLIENTES");
        q.execute();
        q.next();
        return q.value(0).toInt();
    }

    kvtest::ScratchDatabase db;
    kvtest::TempDir dir;
    // Declared after db, so it is destroyed first and the transaction ends while its database
    // still exists.
    std::unique_ptr<db::Transaction> tr;
    QString file;
};

// While one of these is in scope, a confirmation gets the fixed yes or no and any other message
// gets OK.
struct Answers {
    explicit Answers(bool yes)
        : sink([this, yes](MessageKind kind, const QString&, const QString& text) {
              texts << text;
              return kind == MessageKind::Confirm ? (yes ? kv::AnswerYes : kv::AnswerNo) : kv::AnswerOk;
          }) {}
    // Must stay above sink: members are built in order and destroyed in reverse, so the list
    // exists for as long as the sink can write to it.
    QStringList texts;
    ScopedMessageSink sink;
};

} // namespace

TEST(EntidadeVCardMapping, ColumnsGoToTheirCardFields) {
    // Each column has a value of its own, so two fields swapped in the mapping would show.
    VariantRow row({{"NOME", "N"},
                    {"CONTACTO", "C"},
                    {"MORADA", "M"},
                    {"CODPOSTAL", "P"},
                    {"LOCALIDADE", "L"},
                    {"DISTRITO", "D"},
                    {"PAIS", "PT"},
                    {"EMAIL", "e@x"},
                    {"WEB", "w"},
                    {"TELEFONE1", "1"},
                    {"TELEFONE2", "2"},
                    {"TELEFONE3", "3"},
                    {"OBS", "nota"}});
    TbvVCard card;
    card.ExplanatoryInfo.URL2 = "sobra"; // the card is cleared first
    EntidadeToVCard(row, card);
    EXPECT_EQ(card.Identification.FormattedName, "N");
    EXPECT_EQ(card.BusinessInfo.Company.Name, "C");
    const TbvAddressRec& a = card.DeliveryInfo.Address1;
    EXPECT_EQ(QStringList({a.Street, a.PostalCode, a.Locality, a.Region, a.Country}),
              QStringList({"M", "P", "L", "D", "PT"}));
    EXPECT_EQ(card.TelecomInfo.Email1.Address, "e@x");
    EXPECT_EQ(card.ExplanatoryInfo.URL1, "w");
    EXPECT_TRUE(card.ExplanatoryInfo.URL2.isEmpty());
    EXPECT_EQ(QStringList({card.TelecomInfo.Phone1.Number, card.TelecomInfo.Phone2.Number,
                           card.TelecomInfo.Phone3.Number}),
              QStringList({"1", "2", "3"}));
    EXPECT_TRUE(card.ExplanatoryInfo.Comment.isEmpty()); // OBS is not exported
    // OBS counts among the 13 although it is not exported, because an import does write it.
    EXPECT_EQ(EntidadeVCardColumns().size(), 13);
}

TEST_F(EntidadeVCard, LookupBindsTheNameAndIgnoresCase) {
    // Upper and lower case are equal, accented letters included, but the whole name has to match:
    // "D'Ávila" alone finds nothing. Quotes inside a name are plain text, as the last case shows.
    const struct {
        const char* name;
        QVariant id;
    } cases[] = {
        {"D'Ávila, Lda", 1},  {"d'ávila, lda", 1}, {"D'ÁVILA, LDA", 1},
        {"outro cliente", 2}, {"D'Ávila", {}},     {"x' OR '1'='1", {}},
    };
    for (const auto& c : cases) {
        const QVariant id = FindEntidadeByNome(*tr, "clientes", QString::fromUtf8(c.name));
        // Brings the key to int, so the comparison does not depend on the integer type the
        // database returns.
        EXPECT_EQ(id.isNull() ? QVariant() : QVariant(id.toInt()), c.id) << c.name;
    }
    // A table name cannot be bound like a value, so anything beyond a plain name is refused with
    // an exception.
    EXPECT_THROW(FindEntidadeByNome(*tr, "CLIENTES WHERE 1=1 --", "x"), std::invalid_argument);
}

TEST_F(EntidadeVCard, ExportThenImportReturnsEveryMappedColumnButObs) {
    TableRows rows(*tr);
    ASSERT_TRUE(rows.locate("ID", 1));
    rows.edit();
    const QVariantMap original = fullEntity();
    // Sets ID and NIF too, which makes the posted row differ from the starting one in every mapped
    // column except the name.
    for (auto it = original.begin(); it != original.end(); ++it) rows.setValue(it.key(), it.value());
    rows.post();

    SaveEntidadeToVCard(rows, file);
    Answers answers(true);
    // The name is already in the table, so the import updates row 1 after the question and the
    // count stays at 2.
    const VCardImportResult result = LoadEntidadeFromVCard(file, rows, tr.get(), "CLIENTES");
    ASSERT_EQ(result.status, VCardImportStatus::Gravado) << result.error.toStdString();
    EXPECT_EQ(result.existingId.toInt(), 1);
    EXPECT_EQ(answers.texts, QStringList{"Já existe um contacto com este nome. Quer actualiza-lo?"});
    EXPECT_EQ(count(), 2);

    const QVariantMap back = TableRows::fetch(*tr, 1);
    for (const QString& column : EntidadeVCardColumns()) {
        // The card carries no OBS, and the import writes that absence as well: the two-line note
        // posted above ends up null.
        if (column == "OBS")
            EXPECT_TRUE(back.value(column).isNull());
        else
            EXPECT_EQ(back.value(column).toString(), original.value(column).toString())
                << column.toStdString();
    }
    EXPECT_EQ(back.value("NIF").toString(), "500000000"); // not in the card, left alone
}

TEST_F(EntidadeVCard, ImportOfAnExistingNameAnsweredNoChangesNothing) {
    TbvVCard card;
    // Differs from the stored name only in case, so it still counts as the same contact and raises
    // the question.
    card.Identification.FormattedName = QStringLiteral("d'ávila, LDA");
    card.DeliveryInfo.Address1.Street = "Rua Nova";
    card.SaveToFile(file);

    TableRows rows(*tr);
    Answers answers(false);
    const VCardImportResult result = LoadEntidadeFromVCard(file, rows, tr.get(), "CLIENTES");
    EXPECT_EQ(result.status, VCardImportStatus::Recusado);
    EXPECT_EQ(answers.texts.size(), 1);
    EXPECT_EQ(rows.posts, 0);
    // The refusal comes before edit() is called, so the row is not left half open.
    EXPECT_FALSE(rows.isEditing());
    EXPECT_EQ(TableRows::fetch(*tr, 1).value("MORADA").toString(), "Rua Velha");
}

TEST_F(EntidadeVCard, ANewNameIsAppended) {
    TableRows rows(*tr);
    Answers answers(true);
    const VCardImportResult result =
        LoadEntidadeFromVCard(QStringLiteral(KV_MASTERDATA_FIXTURES "/contacto-livro-enderecos-3.0.vcf"),
                              rows, tr.get(), "CLIENTES");
    ASSERT_EQ(result.status, VCardImportStatus::Gravado) << result.error.toStdString();
    EXPECT_TRUE(answers.texts.isEmpty());
    EXPECT_EQ(count(), 3);
    // The table held keys 1 and 2, so the appended row is 3. The name was not found, and so
    // nothing was asked.
    const QVariantMap row = TableRows::fetch(*tr, 3);
    EXPECT_EQ(row.value("NOME").toString(), QStringLiteral("Ana Maria Conceição"));
    EXPECT_EQ(row.value("CONTACTO").toString(), QStringLiteral("Construções Ribeiro, Lda."));
    EXPECT_EQ(row.value("MORADA").toString(), QStringLiteral("Rua Dr. António José de Almeida, 125"));
    EXPECT_EQ(row.value("CODPOSTAL").toString(), "1000-042");
    EXPECT_EQ(row.value("TELEFONE3").toString(), "+351 21 000 3333");
    // The two lines of the card's note are stored in one column with a line break between them.
    EXPECT_EQ(row.value("OBS").toString(),
              QStringLiteral(
                  "Prefere contacto por telefone de manhã.\nDisponível às quintas; sexta só por email."));
}

// The name is the key for the lookup, so without one the import stops before it opens or posts a
// row.
TEST_F(EntidadeVCard, ACardWithoutANameDoesNothing) {
    TbvVCard card;
    card.TelecomInfo.Phone1.Number = "123";
    card.SaveToFile(file);
    TableRows rows(*tr);
    const VCardImportResult result = LoadEntidadeFromVCard(file, rows, tr.get(), "CLIENTES");
    EXPECT_EQ(result.status, VCardImportStatus::SemNome);
    EXPECT_EQ(rows.posts, 0);
    EXPECT_FALSE(rows.isEditing());
}

TEST_F(EntidadeVCard, AFailedPostCancelsTheRowAndSaysSo) {
    TbvVCard card;
    // 150 characters against VARCHAR(100): the lookup finds nothing, the row is appended, and the
    // INSERT in post() throws.
    card.Identification.FormattedName = QString(150, QLatin1Char('N')); // longer than NOME
    card.SaveToFile(file);
    TableRows rows(*tr);
    Answers answers(true);
    const VCardImportResult result = LoadEntidadeFromVCard(file, rows, tr.get(), "CLIENTES");
    EXPECT_EQ(result.status, VCardImportStatus::Falhou);
    EXPECT_FALSE(result.error.isEmpty());
    // Shows that the importer cancelled the row, since the failed post() leaves it in insert
    // state.
    EXPECT_FALSE(rows.isEditing());
    ASSERT_EQ(answers.texts.size(), 1);
    // Only the fixed beginning is compared; the rest is the error text, which this test does not
    // pin down.
    EXPECT_TRUE(answers.texts[0].startsWith(QStringLiteral("Não foi possível importar o vCard: ")));
    EXPECT_EQ(count(), 2);

    // A file that cannot be opened ends in the same status as a failed post.
    const VCardImportResult missing = LoadEntidadeFromVCard(dir.file("nada.vcf"), rows, tr.get(), "CLIENTES");
    EXPECT_EQ(missing.status, VCardImportStatus::Falhou);
}
