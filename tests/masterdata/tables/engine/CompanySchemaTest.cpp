// The company schema of the master data: entities, articles, their satellites and
// reference tables, the grid procedures, the lot list and the ageing views; and the
// upgrade that brings an older company database to the same schema.
#include "SystemFixture.h"
#include "SharedInstallation.h"

#include "core/session/engine/DBUpgrade.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::db;
using kvtest::SystemFixture;

namespace {

// The build passes this folder as a string literal. The upgrade test reads its scripts from
// updates/company below it.
const QString kSqlDir = QStringLiteral(KV_TEST_DB_DIR);

// Each row comes back as one string, its columns joined by '|', as in "X|12.5". Values are trimmed
// because Firebird pads the names in its system tables with blanks. A NULL turns into an empty
// string here, so a test that must tell the two apart uses run() instead.
QStringList rows(Database& db, const QString& sql, const QVariantMap& params = {}) {
    Transaction tr(db, TransactionOptions::reading());
    Query q(tr, sql);
    for (auto it = params.begin(); it != params.end(); ++it) q.setParam(it.key(), it.value());
    q.execute();
    QStringList out;
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.columnCount(); ++i) row << q.value(i).toString().trimmed();
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

// Hands back the first row of rows() as text, so counts are compared with "0" or "2" and not with
// numbers. No row at all gives an invalid QVariant, while a NULL column gives an empty string.
QVariant scalar(Database& db, const QString& sql, const QVariantMap& params = {}) {
    const QStringList r = rows(db, sql, params);
    return r.isEmpty() ? QVariant() : QVariant(r.first());
}

// Runs one statement in its own committed transaction; answers its first output row.
QVariantList run(Database& db, const QString& sql, const QVariantMap& params = {}) {
    Transaction tr(db, TransactionOptions::writing());
    Query q(tr, sql);
    for (auto it = params.begin(); it != params.end(); ++it) q.setParam(it.key(), it.value());
    q.execute();
    // The values are kept as QVariants, neither trimmed nor turned to text, so callers can test
    // isNull() and pass an ID on as a parameter.
    QVariantList out;
    // A plain UPDATE or DELETE has no output columns and leaves the list empty. next() is called
    // only when no row is current yet, since calling it on a row already fetched would step past
    // the one wanted.
    if (q.columnCount() > 0 && (q.hasRow() || q.next()))
        for (int i = 0; i < q.columnCount(); ++i) out << q.value(i);
    // The output has been copied by now, so the commit can end the transaction without losing it.
    tr.commit();
    return out;
}

// Runs a stored procedure in a committed transaction and returns one of its output parameters as
// an int. toInt() turns a NULL into 0, so an expected 0 does not tell the two apart.
int call(Database& db, const QString& proc, const QVariantMap& in, const QString& out) {
    Transaction tr(db, TransactionOptions::writing());
    StoredProc sp(tr, proc);
    for (auto it = in.begin(); it != in.end(); ++it) sp.setParam(it.key(), it.value());
    sp.execute();
    // Read before the commit, while the transaction that ran the procedure is still open.
    const int v = sp.output(out).toInt();
    tr.commit();
    return v;
}

// The objects of the master data a company database must hold.
const char* const kTables[] = {
    // reference tables
    "TAB_IDIOMAS", "TAB_FORMAS_CONTACTO", "TAB_LOCAIS", "TAB_ACTIVIDADES_EN", "TAB_CAE", "TAB_REGIOES",
    "TAB_TIPO_ENTIDADES", "TAB_TIPOTELEFONES", "TAB_COMPOSICOES", "TAB_CATEGORIAS_ARTIGOS",
    "TAB_CRM_CATEGORIAS", "TAB_CRM_CAMPANHAS", "TAB_CRM_FONTES", "TAB_CRM_SITUACOES", "TAB_TIPOLOGIAS",
    "TAB_ESTADOSOBRA", "TAB_TIPOSOBRA", "TAB_QUALIFICACOES", "TAB_HABILITACOES", "TAB_ESTADO_CIVIL",
    "TAB_MOTIVOS_CESSACAO", "TAB_TIPO_CONTRATOS", "TAB_SEGURANCA", "TAB_TITULOS", "TAB_CARGOS",
    "TAB_TAREFAS_PRODUCAO", "TAB_SEGUROS", "TAB_ESTADOSORCAMENTOS", "TAB_NACIONALIDADES", "TAB_PROFISSOES",
    "TAB_CATEGORIAS_PESSOAS", "TAB_DEPARTAMENTOS", "TAB_TIPOEQUIPAMENTOS", "TAB_ACTIVIDADES_EQ",
    "TAB_ESTADO_STOCK", "TAB_TIPO_CONTAS", "TAB_TITULARES", "TAB_PRIORIDADES", "TAB_PEDIDOS_TIPOS",
    "TAB_PEDIDOS_ESTADOS", "TAB_CONTADORES", "TAB_COMISSOES", "TAB_DIREITOS_AUTOR", "TAB_ECOREEE",
    "TAB_ECOVALOR", "TAB_GENEROS", "TAB_USER1", "TAB_USER2", "TAB_USER3", "TAB_MARCAS", "TAB_PAISES",
    "TAB_UNIDADES_TRABALHO", "TAB_ESTADOS_FRACCOES", "TAB_FORMULAS", "TAB_ARMAZENS", "TAB_BANCOS",
    "TAB_GRELHAS", "TAB_GRELHAS_LINHAS", "TAB_FAMILIAS", "TAB_SUB_FAMILIAS",
    // articles
    "ARTIGOS", "ARTIGOS_PRECOS", "ARTIGOS_CODIGOS", "ARTIGOS_SUGERIDOS", "ARTIGOS_FAMILIAS1",
    "ARTIGOS_FAMILIAS2", "ARTIGOS_FOTOS", "ARTIGOS_NOTAS", "ARTIGOS_ANEXOS", "ARTIGOS_GRELHAS",
    "ARTIGOS_NUMSERIES", "ARTIGOS_LOTES",
    // entities and their satellites
    "CLIENTES", "CLIENTES_CONTACTOS", "CLIENTES_MORADAS", "CLIENTES_CARTOES", "CLIENTES_CARTOES_NOMES",
    "CLIENTES_DESCONTOS", "CLIENTES_NOTAS", "CLIENTES_ANEXOS", "FORNECEDORES", "FORNECEDORES_CONTACTOS",
    "FORNECEDORES_MORADAS", "FORNECEDORES_DESCONTOS", "FORNECEDORES_NOTAS", "FORNECEDORES_ANEXOS",
    "CONTACTOS", "CONTACTOS_NOTAS", "CONTACTOS_ANEXOS", "OBRAS", "OBRAS_PROCESSOS", "OBRAS_EVOLUCAO",
    "OBRAS_CONTACTOS", "OBRAS_NOTAS", "OBRAS_ANEXOS", "PESSOAL", "PESSOAL_UNIDADES", "PESSOAL_NOTAS",
    "PESSOAL_ANEXOS", "EQUIPAMENTOS", "EQUIPAMENTOS_NOTAS", "EQUIPAMENTOS_ANEXOS", "VENDEDORES",
    "VENDEDORES_NOTAS", "VENDEDORES_ANEXOS", "SEGUROS", "SEGUROS_NOTAS", "SEGUROS_ANEXOS", "POS_TERMINAIS",
    "POS_CAIXAS", "POS_IMPRESSORAS", "POS_BALANCAS", "POS_VISORES",
    // what the grid procedures and the ageing views read of the postings
    "STOCK_MOVIMENTOS", "CONTAS_CORRENTES_CLI", "CONTAS_CORRENTES_FOR"};
// The lot list and ageing tests below also select from these views, so their columns are checked
// there and just their presence here.
const char* const kViews[] = {"V_LISTAGEM_LOTES", "VIEW_CC_CLI_STATS2", "VIEW_CC_FOR_STATS2"};
// CompanySchemaGrid's tests call all four, with the parameter names ARTIGO, MEDIDA, TIPO_MEDIDA,
// MEDIDA_HOR and MEDIDA_VER; renaming a parameter breaks those tests, not the presence check.
const char* const kProcedures[] = {"ORDENAR_GRELHA", "ANULAR_GRELHA", "ANULAR_GRELHA_MEDIDA",
                                   "ARTIGO_GRELHA_TEM_MOVIMENTOS"};
// Generators the windows read before posting, besides one GEN_<table>_ID for every
// table above whose ID the database assigns.
const char* const kGenerators[] = {"GEN_ARTIGOS_FOTOS_ID",
                                   "GEN_OBRAS_PROCESSOS_ID",
                                   "GEN_OBRAS_EVOLUCAO_ID",
                                   "GEN_OBRAS_CONTACTOS_ID",
                                   "GEN_POS_CAIXAS_ID",
                                   "GEN_POS_IMPRESSORAS_ID",
                                   "GEN_POS_BALANCAS_ID",
                                   "GEN_POS_VISORES_ID",
                                   "GEN_TAB_GRELHAS_LINHAS_ID",
                                   "GEN_TAB_FORMULAS_ID",
                                   "GEN_TAB_UNIDADES_TRABALHO_ID",
                                   "GEN_TAB_ESTADOS_FRACCOES_ID"};

// Relies on rows() trimming the single column: with the padding of the system tables left on,
// contains() would not match the plain names of the lists above.
QSet<QString> names(Database& db, const QString& sql) {
    const QStringList r = rows(db, sql);
    return QSet<QString>(r.begin(), r.end());
}

// What a company database lacks of the list above; empty when it has it all.
QStringList missingObjects(Database& db) {
    // Firebird keeps tables and views together in RDB$RELATIONS; a view is told by its
    // RDB$VIEW_BLR. The system flag may be NULL as well as 0 for a user object, hence the
    // COALESCE.
    const QSet<QString> tables =
        names(db, QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE "
                                 "COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL"));
    const QSet<QString> views =
        names(db, QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE "
                                 "COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NOT NULL"));
    // System procedures need no filter here, since the set is only asked whether it holds the
    // names wanted; extra entries change nothing.
    const QSet<QString> procs = names(db, QStringLiteral("SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES"));
    const QSet<QString> gens = names(db, QStringLiteral("SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS "
                                                        "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    QStringList missing;
    // Adds an entry such as "table CLIENTES" or "generator GEN_CLIENTES_ID", so that a failed
    // comparison with the empty list prints what is lacking and of which kind.
    auto need = [&](const QSet<QString>& have, const QString& name, const char* kind) {
        if (!have.contains(name)) missing << QString::fromLatin1(kind) + QLatin1Char(' ') + name;
    };
    // These tables are exempt from the generator check below. Any other name in kTables must come
    // with its generator, so a new table without one has to be added here as well.
    const QSet<QString> keyedByCode = {"ARTIGOS_PRECOS", "TAB_PAISES", "TAB_FAMILIAS", "TAB_SUB_FAMILIAS",
                                       "TAB_BANCOS"};
    // CLIENTES, for instance, asks for the table CLIENTES and the generator GEN_CLIENTES_ID,
    // whereas TAB_PAISES asks for the table alone.
    for (const char* t : kTables) {
        const QString name = QString::fromLatin1(t);
        need(tables, name, "table");
        if (!keyedByCode.contains(name)) need(gens, QStringLiteral("GEN_%1_ID").arg(name), "generator");
    }
    for (const char* v : kViews) need(views, QString::fromLatin1(v), "view");
    for (const char* p : kProcedures) need(procs, QString::fromLatin1(p), "procedure");
    for (const char* g : kGenerators) need(gens, QString::fromLatin1(g), "generator");
    return missing;
}

// Every user object with its definition's shape: columns with type, width, scale,
// nullability, collation and default; indexes and their keys; triggers, procedures
// with their parameters, views, generators, domains and constraints.
QStringList catalogue(Database& db) {
    // Each line starts with a tag for its kind, such as COL or IDX, so an index and a constraint
    // of the same name cannot pass for each other when two catalogues are compared line by line.
    QStringList out;
    // A column's own nullability, collation and default win over those of its domain, hence the
    // COALESCE order. The position is part of the line, so a column added in another place counts
    // as a difference. Domains that Firebird creates itself have numbered RDB$ names that depend
    // on the order of creation; they are blanked, and just named domains are compared.
    out << rows(
        db, QStringLiteral(
                "SELECT 'COL', RF.RDB$RELATION_NAME, RF.RDB$FIELD_NAME, RF.RDB$FIELD_POSITION, "
                "  F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_SCALE, "
                "  F.RDB$FIELD_PRECISION, COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0), "
                "  COALESCE(RF.RDB$COLLATION_ID, F.RDB$COLLATION_ID), "
                "  CAST(SUBSTRING(COALESCE(RF.RDB$DEFAULT_SOURCE, F.RDB$DEFAULT_SOURCE, '') FROM 1 FOR 200) "
                "    AS VARCHAR(200)), "
                "  IIF(RF.RDB$FIELD_SOURCE STARTING WITH 'RDB$', '', RF.RDB$FIELD_SOURCE) "
                "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                "WHERE COALESCE(RF.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 2, 4"));
    // Gives one line per key column, so an index on two columns yields two lines. The segment
    // position is included because the same columns in another order make a different index.
    out << rows(db, QStringLiteral(
                        "SELECT 'IDX', I.RDB$INDEX_NAME, I.RDB$RELATION_NAME, "
                        "  COALESCE(I.RDB$UNIQUE_FLAG, 0), S.RDB$FIELD_POSITION, S.RDB$FIELD_NAME "
                        "FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
                        "WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 2, 5"));
    // Firebird numbers unnamed constraints INTEG_n in the order they are made, so an upgraded
    // database would differ from a new one for that reason alone. They are left out here; column
    // nullability is still compared through the COL lines.
    out << rows(db, QStringLiteral(
                        "SELECT 'CON', RDB$CONSTRAINT_NAME, RDB$CONSTRAINT_TYPE, RDB$RELATION_NAME "
                        "FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME NOT STARTING WITH 'INTEG_' "
                        "ORDER BY 2"));
    // The type holds the moment and event, the sequence the firing order. Sources are compared as
    // text, so a difference in spacing or in a comment counts too, as far as the first 8000
    // characters.
    out << rows(db,
                QStringLiteral("SELECT 'TRG', RDB$TRIGGER_NAME, RDB$RELATION_NAME, RDB$TRIGGER_TYPE, "
                               "  RDB$TRIGGER_SEQUENCE, CAST(SUBSTRING(RDB$TRIGGER_SOURCE FROM 1 FOR 8000) "
                               "  AS VARCHAR(8000)) FROM RDB$TRIGGERS "
                               "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 2"));
    // As with the triggers, the body is compared as text. A procedure changed in the creation
    // scripts must therefore be changed with the same wording in the updates.
    out << rows(db,
                QStringLiteral("SELECT 'PRC', RDB$PROCEDURE_NAME, CAST(SUBSTRING(RDB$PROCEDURE_SOURCE FROM 1 "
                               "FOR 8000) AS VARCHAR(8000)) FROM RDB$PROCEDURES ORDER BY 2"));
    // The parameter's domain is reduced to whether its name starts with RDB$, because the numbers
    // in such generated names differ between databases. Name, direction and position are compared
    // in full.
    out << rows(db,
                QStringLiteral("SELECT 'PAR', RDB$PROCEDURE_NAME, RDB$PARAMETER_NAME, RDB$PARAMETER_TYPE, "
                               "RDB$PARAMETER_NUMBER, RDB$FIELD_SOURCE STARTING WITH 'RDB$' "
                               "FROM RDB$PROCEDURE_PARAMETERS ORDER BY 2, 4, 5"));
    // The select text of each view, under the same limit of 8000 characters.
    out << rows(
        db, QStringLiteral("SELECT 'VEW', RDB$RELATION_NAME, CAST(SUBSTRING(RDB$VIEW_SOURCE FROM 1 FOR 8000) "
                           "AS VARCHAR(8000)) FROM RDB$RELATIONS WHERE RDB$VIEW_BLR IS NOT NULL "
                           "AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 2"));
    // Names alone: the current value of a generator depends on the rows inserted so far and says
    // nothing about the schema.
    out << rows(db, QStringLiteral("SELECT 'GEN', RDB$GENERATOR_NAME FROM RDB$GENERATORS "
                                   "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 2"));
    // Just domains with a name of their own. The RDB$ ones behind plain columns are already
    // described by the type fields of the COL lines.
    out << rows(db, QStringLiteral(
                        "SELECT 'DOM', RDB$FIELD_NAME, RDB$FIELD_TYPE, RDB$CHARACTER_LENGTH, "
                        "COALESCE(RDB$NULL_FLAG, 0) FROM RDB$FIELDS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                        "AND RDB$FIELD_NAME NOT STARTING WITH 'RDB$' ORDER BY 2"));
    return out;
}

} // namespace

TEST(CompanySchema, NewCompanyHoldsEveryTableViewProcedureAndGeneratorOfTheMasterData) {
    SystemFixture& f = kvtest::sharedInstallation(); // only read
    // Compared with an empty list instead of testing isEmpty(), so that a failure lists the
    // missing objects.
    EXPECT_EQ(missingObjects(f.company()), QStringList());
}

TEST(CompanySchema, CompanyOfTheFormerVersionIsUpgradedToTheSameSchema) {
    // Holds the newly created company that serves as the model; the old database is a separate
    // file in its own folder.
    SystemFixture f;
    kvtest::TempDir dir;
    const QString file = dir.file(QStringLiteral("antiga.fdb"));
    kvtest::formerCompany(file);
    // Declared after dir and so destroyed before it: the connection goes before the folder object
    // that stands for the file's place.
    Database old;
    old.attach(kvtest::localParams(file));
    // A row of the old company's own data, read again at the end to show that the upgrade kept it.
    SystemFixture::exec(old, QStringLiteral("INSERT INTO TAB_SERIES (SERIE_ID) VALUES ('A');"));
    // Guards the test itself: if the old database already held everything, the check after the
    // upgrade would prove nothing.
    ASSERT_FALSE(missingObjects(old).isEmpty());

    TDBUpgrade up;
    // The text after << is evaluated only when the assertion fails, so lastError() is not
    // dereferenced after a success.
    ASSERT_TRUE(up.Execute(old, readUpdateFolder(kSqlDir + QStringLiteral("/updates/company"))))
        << up.lastError()->message().toStdString();
    EXPECT_EQ(missingObjects(old), QStringList());
    // Same definitions as a new company's: what either has that the other lacks.
    const QStringList upgraded = catalogue(old), fresh = catalogue(f.company());
    // The two directions are collected apart. A column whose width differs shows up in both lists,
    // one line with each width, while an object that the upgrade leaves out appears in onlyFresh
    // alone.
    QStringList onlyUpgraded, onlyFresh;
    for (const QString& d : upgraded)
        if (!fresh.contains(d)) onlyUpgraded << d;
    for (const QString& d : fresh)
        if (!upgraded.contains(d)) onlyFresh << d;
    EXPECT_EQ(onlyUpgraded, QStringList());
    EXPECT_EQ(onlyFresh, QStringList());
    // contains() ignores how often a line occurs; the sizes also catch a line that is repeated on
    // one side.
    EXPECT_EQ(upgraded.size(), fresh.size());
    EXPECT_EQ(scalar(old, QStringLiteral("SELECT SERIE_ID FROM TAB_SERIES")).toString(), QStringLiteral("A"));
}

TEST(CompanySchema, KeysLettersAndGuidsAreFilledByTheDatabase) {
    // The test inserts, renames and deletes, so it takes an installation of its own and not the
    // shared one.
    SystemFixture f;
    Database& db = f.company();
    // A new customer gets its ID, the PK made of it and the letter of its name.
    const QVariantList c = run(db, QStringLiteral("INSERT INTO CLIENTES (NOME) VALUES ('álvaro') "
                                                  "RETURNING ID, PK, NOME_1ST_CHAR"));
    // An assertion and not an expectation, because the lines below index into c.
    ASSERT_EQ(c.size(), 3);
    EXPECT_FALSE(c[0].isNull());
    // No branch was given, so the PK is the bare ID: a row with ID 7 has PK "7".
    EXPECT_EQ(c[1].toString(), c[0].toString());
    // The letter is put in upper case but keeps its accent.
    EXPECT_EQ(c[2].toString(), QStringLiteral("Á"));
    // Renamed while the old letter is written back: the letter follows the name.
    run(db, QStringLiteral("UPDATE CLIENTES SET NOME = 'Bruno', NOME_1ST_CHAR = 'Á' WHERE ID = :ID"),
        {{"ID", c[0]}});
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT NOME_1ST_CHAR FROM CLIENTES WHERE ID = :ID"), {{"ID", c[0]}}),
              QStringLiteral("B"));

    // The PK is the ID followed by the branch, both without blanks; a PK sent is kept.
    struct Case {
        // Each statement returns three columns. Where the letter is not looked at, the constant
        // 'x' fills the third place, so the size check below fits all the cases.
        const char* sql;
        const char* pk; // "%1": the new row's ID
    };
    const Case cases[] = {
        {"INSERT INTO FORNECEDORES (NOME, FILIAL) VALUES (' Zeta', 'N1') RETURNING ID, PK, NOME_1ST_CHAR",
         "%1N1"},
        {"INSERT INTO CONTACTOS (NOME) VALUES ('ana') RETURNING ID, PK, NOME_1ST_CHAR", "%1"},
        {"INSERT INTO PESSOAL (NOME, FILIAL) VALUES ('éder', NULL) RETURNING ID, PK, NOME_1ST_CHAR", "%1"},
        {"INSERT INTO VENDEDORES (NOME, PK) VALUES ('Rui', 'V7') RETURNING ID, PK, NOME_1ST_CHAR", "V7"},
        {"INSERT INTO POS_TERMINAIS (DESIGNACAO, FILIAL) VALUES ('T1', 'S') RETURNING ID, PK, 'x'", "%1S"},
        {"INSERT INTO TAB_MARCAS (DESIGNACAO) VALUES ('Marca') RETURNING ID, PK, 'x'", "%1"},
    };
    // With the ID 7, the supplier of branch N1 must get "7N1". The employee whose branch is NULL
    // must get "7": the NULL must not wipe out the whole key, as a plain SQL concatenation with
    // NULL would.
    for (const Case& k : cases) {
        const QVariantList r = run(db, QString::fromUtf8(k.sql));
        ASSERT_EQ(r.size(), 3) << k.sql;
        const QString pk = QString::fromLatin1(k.pk);
        // arg() is applied only when the pattern holds %1, since Qt warns about an argument
        // without a place marker. 'V7' has none and is compared as it is.
        EXPECT_EQ(r[1].toString(), pk.contains(QLatin1String("%1")) ? pk.arg(r[0].toString()) : pk) << k.sql;
    }
    // One row per table was inserted above. The supplier was entered as ' Zeta', so the Z shows
    // that a leading blank is skipped; 'ana' and 'éder' show the change to upper case.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT NOME_1ST_CHAR FROM FORNECEDORES UNION ALL "
                                      "SELECT NOME_1ST_CHAR FROM CONTACTOS UNION ALL "
                                      "SELECT NOME_1ST_CHAR FROM PESSOAL")),
              (QStringList{"Z", "A", "É"}));

    // Works, staff, equipment and articles keep their letter too; a policy takes it
    // from the insured object, and a nameless row has none.
    const QVariantList s = run(db, QStringLiteral("INSERT INTO SEGUROS (OBJECTO) VALUES ('grua torre') "
                                                  "RETURNING ID, NOME_1ST_CHAR"));
    EXPECT_EQ(s.value(1).toString(), QStringLiteral("G"));
    // SEGUROS has just this one row, so the letter read next without a WHERE is that of the
    // changed object.
    run(db, QStringLiteral("UPDATE SEGUROS SET OBJECTO = 'obra' WHERE ID = :ID"), {{"ID", s[0]}});
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT NOME_1ST_CHAR FROM SEGUROS")), QStringLiteral("O"));
    // Uses run() and not rows(), which would show a NULL letter as an empty string.
    EXPECT_TRUE(run(db, QStringLiteral("INSERT INTO OBRAS (NOME) VALUES ('') RETURNING NOME_1ST_CHAR"))
                    .value(0)
                    .isNull());

    // Discounts are keyed by a GUID of the D_GUID form.
    const QVariantList d =
        run(db,
            QStringLiteral("INSERT INTO CLIENTES_DESCONTOS (CLIENTE_PK, ARTIGO_ID, DESCONTO_1) "
                           "VALUES (:PK, 'A1', 5) RETURNING GUID"),
            {{"PK", c[1]}});
    // The pattern wants braces around 36 characters, that is 32 upper-case hexadecimal digits and
    // 4 hyphens. It is anchored at both ends, so blanks or extra text around the GUID fail it.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\{[0-9A-F-]{36}\\}$")).match(d.value(0).toString()).hasMatch())
        << d.value(0).toString().toStdString();
    // A satellite goes with its parent.
    run(db, QStringLiteral("DELETE FROM CLIENTES WHERE ID = :ID"), {{"ID", c[0]}});
    // The only discount in this company was that customer's, so the whole table must be empty once
    // the customer is deleted.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM CLIENTES_DESCONTOS")), QStringLiteral("0"));
}

// Sorted by character code, the accented names would all come after Zé. The expected order
// compares the base letters first: Álvaro precedes Ana because l comes before n. The letter filter
// works the same way, with 'A' also matching the stored 'Á'.
TEST(CompanySchema, NamesSortInPortugueseOrder) {
    SystemFixture f;
    // Inserted in an order that is not the expected one, so the result cannot come from the order
    // of insertion.
    for (const char* nome : {"Zé", "Álvaro", "Ana", "Óscar", "Éder"})
        run(f.company(), QStringLiteral("INSERT INTO CLIENTES (NOME) VALUES (:N)"),
            {{"N", QString::fromUtf8(nome)}});
    // The pickers' order (letter, then name: the letter index's keys) is the same.
    for (const char* order : {"NOME", "NOME_1ST_CHAR, NOME"})
        EXPECT_EQ(rows(f.company(), QStringLiteral("SELECT NOME FROM CLIENTES ORDER BY %1").arg(order)),
                  (QStringList{"Álvaro", "Ana", "Éder", "Óscar", "Zé"}))
            << order;
    // The letter tab "A" finds both A names.
    EXPECT_EQ(scalar(f.company(), QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE NOME_1ST_CHAR = 'A'")),
              QStringLiteral("2"));
}

TEST(CompanySchema, PriceRowIsCreatedThenUpdatedByUpdateOrInsert) {
    SystemFixture f;
    Database& db = f.company();
    run(db, QStringLiteral("INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('X', 'Tijolo')"));
    // The first pass finds no row for X and inserts 10.0; the second finds it and writes 12.5.
    // Without a MATCHING clause Firebird looks for the row by the primary key, so the statement
    // depends on that key being the article's code.
    for (double preco : {10.0, 12.5})
        run(db,
            QStringLiteral("UPDATE OR INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_VENDA1) VALUES ('X', :P)"),
            {{"P", preco}});
    // A single row with the second price: the first was overwritten, not joined by another.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT CODIGO, PRECO_VENDA1 FROM ARTIGOS_PRECOS")),
              (QStringList{"X|12.5"}));
    // The price row follows the article's code and goes with the article.
    run(db, QStringLiteral("UPDATE ARTIGOS SET CODIGO = 'Y' WHERE CODIGO = 'X'"));
    // Only ARTIGOS was updated, so the new code in the price row comes from the database itself.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT CODIGO FROM ARTIGOS_PRECOS")), (QStringList{"Y"}));
    run(db, QStringLiteral("DELETE FROM ARTIGOS WHERE CODIGO = 'Y'"));
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM ARTIGOS_PRECOS")), QStringLiteral("0"));
}

namespace {

// Article X with a colour grid (A before B) and a size grid (S, M, L in that order,
// their codes sorting otherwise), and its 2 x 3 references inserted out of order.
struct CompanySchemaGrid : ::testing::Test {
    SystemFixture f;
    // Must stay after f: members are initialised in the order of their declaration, and this one
    // refers into f. GoogleTest builds a new fixture object for each test, so no test sees the
    // grid changes of another.
    Database& db = f.company();
    void SetUp() override {
        // ORDEM, not the measure's code, carries the intended order: S=1, M=2, L=3, whereas the
        // codes sort as L, M, S. The rows go in out of order as well, so neither the codes nor the
        // insertion order can give the right answer by chance.
        SystemFixture::exec(
            db,
            QStringLiteral("INSERT INTO TAB_GRELHAS (CODIGO, DESIGNACAO) VALUES ('COR', 'Cores');\n"
                           "INSERT INTO TAB_GRELHAS (CODIGO, DESIGNACAO) VALUES ('TAM', 'Tamanhos');\n"
                           "INSERT INTO TAB_GRELHAS_LINHAS (CODIGO, MEDIDA, ORDEM) VALUES ('COR', 'B', 2);\n"
                           "INSERT INTO TAB_GRELHAS_LINHAS (CODIGO, MEDIDA, ORDEM) VALUES ('COR', 'A', 1);\n"
                           "INSERT INTO TAB_GRELHAS_LINHAS (CODIGO, MEDIDA, ORDEM) VALUES ('TAM', 'L', 3);\n"
                           "INSERT INTO TAB_GRELHAS_LINHAS (CODIGO, MEDIDA, ORDEM) VALUES ('TAM', 'S', 1);\n"
                           "INSERT INTO TAB_GRELHAS_LINHAS (CODIGO, MEDIDA, ORDEM) VALUES ('TAM', 'M', 2);\n"
                           "INSERT INTO ARTIGOS (CODIGO, NOME, TEM_GRELHAS, GRELHAS_MEDIDA_HOR, "
                           "  GRELHAS_MEDIDA_VER) VALUES ('X', 'Camisola', 1, 'COR', 'TAM');\n"
                           "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('Z', 'Outro');\n"));
        // The first character is the colour and the rest the size: "BM" becomes HOR 'B', VER 'M'
        // and REFERENCIA 'XBM'. All six start with ORDEM 9, so any numbering seen later was
        // written by the procedure.
        for (const char* ref : {"BM", "AL", "BS", "AS", "BL", "AM"}) {
            const QString hor = QString::fromLatin1(ref).left(1);
            const QString ver = QString::fromLatin1(ref).mid(1);
            run(db,
                QStringLiteral("INSERT INTO ARTIGOS_GRELHAS (CODIGO, HOR, VER, REFERENCIA, ORDEM) "
                               "VALUES ('X', :H, :V, 'X' || :H || :V, 9)"),
                {{"H", hor}, {"V", ver}});
        }
        // A witness for article Z, with an ORDEM of 7 that a procedure called for X must leave
        // alone.
        run(db, QStringLiteral(
                    "INSERT INTO ARTIGOS_GRELHAS (CODIGO, HOR, VER, ORDEM) VALUES ('Z', 'A', 'S', 7)"));
    }
    // Shows a reference as "AM:1:0", meaning colour A and size M, order 1, not withdrawn. Sorting
    // by ORDEM first makes the list follow the procedure's numbering. The inserts leave ANULADO
    // out, so the 0 expected for it is filled in by the database.
    QStringList grid(const QString& article = QStringLiteral("X")) {
        return rows(db,
                    QStringLiteral("SELECT HOR || VER || ':' || ORDEM || ':' || ANULADO FROM ARTIGOS_GRELHAS "
                                   "WHERE CODIGO = :C ORDER BY ORDEM, HOR, VER"),
                    {{"C", article}});
    }
};

} // namespace

TEST_F(CompanySchemaGrid, OrderingNumbersTheReferencesColourThenSize) {
    EXPECT_EQ(call(db, QStringLiteral("ORDENAR_GRELHA"), {{"ARTIGO", "X"}}, QStringLiteral("RESULTADO")), 1);
    // Colour A has order 1 and takes 0 to 2 for S, M and L; colour B follows with 3 to 5. By code,
    // the sizes would have come out as AL, AM, AS.
    EXPECT_EQ(grid(), (QStringList{"AS:0:0", "AM:1:0", "AL:2:0", "BS:3:0", "BM:4:0", "BL:5:0"}));
    EXPECT_EQ(grid(QStringLiteral("Z")), (QStringList{"AS:7:0"})); // another article's grid is untouched
    // An article without references gives 0 instead of an error.
    EXPECT_EQ(call(db, QStringLiteral("ORDENAR_GRELHA"), {{"ARTIGO", "NADA"}}, QStringLiteral("RESULTADO")),
              0);

    // After colour A is withdrawn, the active references are numbered again from 0.
    EXPECT_EQ(call(db, QStringLiteral("ANULAR_GRELHA_MEDIDA"),
                   {{"ARTIGO", "X"}, {"MEDIDA", "A"}, {"TIPO_MEDIDA", "H"}}, QStringLiteral("RESULTADO")),
              1);
    call(db, QStringLiteral("ORDENAR_GRELHA"), {{"ARTIGO", "X"}}, QStringLiteral("RESULTADO"));
    // The B references held 3, 4 and 5 after the first ordering. With the A ones withdrawn they
    // move down to 0, 1 and 2, so the numbering leaves no gap for withdrawn references.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT HOR || VER || ':' || ORDEM FROM ARTIGOS_GRELHAS "
                                      "WHERE CODIGO = 'X' AND ANULADO = 0 ORDER BY ORDEM")),
              (QStringList{"BS:0", "BM:1", "BL:2"}));
}

TEST_F(CompanySchemaGrid, WithdrawingAMeasureTouchesOnlyItsReferences) {
    struct Case {
        const char* medida;
        const char* tipo;
        // 1 when the call withdrew at least one reference, otherwise 0.
        int resultado;
        QStringList withdrawn; // of article X, in the end
    };
    // The cases run one after another on the same grid, so their order matters and the withdrawn
    // list grows. The third gives the kind in lower case and adds just BM, because AM already went
    // with colour A.
    const Case cases[] = {
        {"A", "H", 1, {"AL", "AM", "AS"}},
        {"A", "H", 0, {"AL", "AM", "AS"}}, // a second time: nothing left to withdraw
        {"M", "v", 1, {"AL", "AM", "AS", "BM"}},
        {"B", "X", 0, {"AL", "AM", "AS", "BM"}}, // unknown kind
        {"Q", "V", 0, {"AL", "AM", "AS", "BM"}}, // unknown measure
    };
    for (const Case& c : cases) {
        EXPECT_EQ(call(db, QStringLiteral("ANULAR_GRELHA_MEDIDA"),
                       {{"ARTIGO", "X"}, {"MEDIDA", c.medida}, {"TIPO_MEDIDA", c.tipo}},
                       QStringLiteral("RESULTADO")),
                  c.resultado)
            << c.medida << c.tipo;
        // A reference counts as withdrawn only if its date was filled along with the flag. The
        // list is sorted by code, hence AL before AS.
        EXPECT_EQ(rows(db, QStringLiteral("SELECT HOR || VER FROM ARTIGOS_GRELHAS WHERE CODIGO = 'X' "
                                          "AND ANULADO = 1 AND DATA_ANULADO IS NOT NULL ORDER BY 1")),
                  c.withdrawn)
            << c.medida << c.tipo;
    }
    EXPECT_EQ(grid(QStringLiteral("Z")), (QStringList{"AS:7:0"}));

    // BS and BL are still active after the cases above, so the first call has something to
    // withdraw and gives 1; the second finds nothing left and gives 0.
    EXPECT_EQ(call(db, QStringLiteral("ANULAR_GRELHA"), {{"ARTIGO", "X"}}, QStringLiteral("RESULTADO")), 1);
    EXPECT_EQ(call(db, QStringLiteral("ANULAR_GRELHA"), {{"ARTIGO", "X"}}, QStringLiteral("RESULTADO")), 0);
    EXPECT_EQ(
        scalar(db, QStringLiteral("SELECT COUNT(*) FROM ARTIGOS_GRELHAS WHERE CODIGO = 'X' AND ANULADO = 0")),
        QStringLiteral("0"));
    EXPECT_EQ(grid(QStringLiteral("Z")), (QStringList{"AS:7:0"}));
}

TEST_F(CompanySchemaGrid, MovementsOfAReferenceAreFoundByColourAndSize) {
    // One movement of X in colour A and size S. It is marked ANULADO = 1 and must still be found,
    // so a cancelled movement counts as well.
    run(db,
        QStringLiteral("INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, ANO, NUMERO, DATA, ARMAZEM_ID, ARTIGO_ID, "
                       "CODIGO, HOR, VER, IS_REFERENCIA, QTD_TOTAL, STK_DELTA, ANULADO) "
                       "VALUES ('FT', 2024, 1, '2024-01-02', 1, 'X', 'XAS', 'A', 'S', 1, 2, -1, 1)"));
    struct Case {
        QVariant hor, ver;
        bool found;
    };
    // A null measure leaves that side open: null with 'S' matches any colour in size S. When both
    // are given, both must match the same movement, so A with M is not found although A alone is.
    const Case cases[] = {
        {QVariant(), QVariant(), true}, {"A", QVariant(), true}, {QString(), "S", true}, {"A", "S", true},
        {"B", QVariant(), false},       {"A", "M", false},
    };
    for (const Case& c : cases) {
        const int n =
            call(db, QStringLiteral("ARTIGO_GRELHA_TEM_MOVIMENTOS"),
                 {{"ARTIGO", "X"}, {"MEDIDA_HOR", c.hor}, {"MEDIDA_VER", c.ver}}, QStringLiteral("CONTADOR"));
        // Just whether the count is above zero is compared, not its value.
        EXPECT_EQ(n > 0, c.found) << c.hor.toString().toStdString() << "/" << c.ver.toString().toStdString();
    }
    // Z has a reference in its grid but no movement, which shows that the procedure looks at the
    // movements of the article asked for.
    EXPECT_EQ(call(db, QStringLiteral("ARTIGO_GRELHA_TEM_MOVIMENTOS"),
                   {{"ARTIGO", "Z"}, {"MEDIDA_HOR", QVariant()}, {"MEDIDA_VER", QVariant()}},
                   QStringLiteral("CONTADOR")),
              0);
}

TEST(CompanySchema, LotListShowsEachLotWithItsArticle) {
    SystemFixture f;
    Database& db = f.company();
    // The article is inactive on purpose: its lots must be listed all the same, with the flag
    // shown. L2 has neither origin nor expiry date.
    SystemFixture::exec(
        db, QStringLiteral("INSERT INTO ARTIGOS (CODIGO, NOME, INACTIVO) VALUES ('X', 'Cimento', 1);\n"
                           "INSERT INTO ARTIGOS_LOTES (CODIGO, LOTE, LOTE_ORIGEM, DATA_VALIDADE) "
                           "  VALUES ('X', 'L1', 'F9', '2025-06-30');\n"
                           "INSERT INTO ARTIGOS_LOTES (CODIGO, LOTE) VALUES ('X', 'L2');\n"));
    EXPECT_EQ(rows(db,
                   QStringLiteral("SELECT CODIGO, NOME, ARTIGO_INACTIVO, LOTE, LOTE_ORIGEM, DATA_VALIDADE "
                                  "FROM V_LISTAGEM_LOTES WHERE LOTE = :L"),
                   {{"L", "L1"}}),
              (QStringList{"X|Cimento|1|L1|F9|2025-06-30"}));
    // Counts L1 and L2, so a lot without origin and expiry date is not dropped by the view.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM V_LISTAGEM_LOTES WHERE CODIGO = 'X'")),
              QStringLiteral("2"));
}

TEST(CompanySchema, AgeingPutsEachOpenItemInTheBandOfItsDueDate) {
    SystemFixture f;
    Database& db = f.company();
    // The order here sets both the columns selected and the expected values below, so the two
    // cannot drift apart.
    const QStringList bands = {"VENCIDO_ATE08", "VENCIDO_ATE15",  "VENCIDO_ATE30", "VENCIDO_ATE60",
                               "VENCIDO_ATE90", "VENCIDO_MAIS90", "AVENCER_ATE08", "AVENCER_ATE15",
                               "AVENCER_ATE30", "AVENCER_ATE60",  "AVENCER_ATE90", "AVENCER_MAIS90"};
    struct Case {
        // Negative when the due date has passed: -10 is ten days overdue.
        int due; // days from today
        const char* band;
    };
    // The cases sit mostly at the edges of the bands: 8 days overdue is still in ATE08 and 9 is in
    // ATE15, 90 is in ATE90 and 91 in MAIS90. An item due today is not overdue and goes to
    // AVENCER_ATE08.
    const Case cases[] = {
        {-10, "VENCIDO_ATE15"},  {5, "AVENCER_ATE08"},   {-1, "VENCIDO_ATE08"},  {-8, "VENCIDO_ATE08"},
        {-9, "VENCIDO_ATE15"},   {-16, "VENCIDO_ATE30"}, {-60, "VENCIDO_ATE60"}, {-90, "VENCIDO_ATE90"},
        {-91, "VENCIDO_MAIS90"}, {0, "AVENCER_ATE08"},   {9, "AVENCER_ATE15"},   {30, "AVENCER_ATE30"},
        {31, "AVENCER_ATE60"},   {61, "AVENCER_ATE90"},  {91, "AVENCER_MAIS90"},
    };
    int entity = 0;
    for (const Case& c : cases) {
        // Each case gets an entity of its own, so items of earlier cases stay out of its row. The
        // posting date is 100 days back throughout; a view that went by it and not by the due date
        // would put them all in VENCIDO_MAIS90.
        ++entity;
        // An open debit of 100, a settled item and a half-settled credit of 40, all due that day.
        for (const char* values : {"100, 0", "70, 70", "-40, -20"})
            run(db,
                QStringLiteral(
                    "INSERT INTO CONTAS_CORRENTES_CLI (DATA, ENTIDADE_ID, DATA_VENCIMENTO, TOTAL, "
                    "TOTAL_LIQUIDADO) VALUES (CURRENT_DATE - 100, :E, DATEADD(:D DAY TO CURRENT_DATE), %1)")
                    .arg(QString::fromLatin1(values)),
                {{"E", entity}, {"D", c.due}});
        const QStringList r = rows(db,
                                   QStringLiteral("SELECT %1 FROM VIEW_CC_CLI_STATS2 WHERE ENTIDADE_ID = :E")
                                       .arg(bands.join(QStringLiteral(", "))),
                                   {{"E", entity}});
        // The three items must be summed into one row for the entity.
        ASSERT_EQ(r.size(), 1) << c.due;
        // What is open is the total less the settled part: 100 - 0 gives 100, 70 - 70 gives 0 and
        // -40 - (-20) gives -20, together 80. The other bands must hold 0 and not NULL, which
        // rows() would show as an empty string.
        QStringList expected;
        for (const QString& b : bands)
            expected << (b == QLatin1String(c.band) ? QStringLiteral("80") : QStringLiteral("0"));
        EXPECT_EQ(r.first().split(QLatin1Char('|')), expected) << c.due;
    }
    // No due date: the item falls due on its own date. The suppliers' view reads their ledger.
    run(db, QStringLiteral("INSERT INTO CONTAS_CORRENTES_FOR (DATA, ENTIDADE_ID, TOTAL) VALUES (CURRENT_DATE "
                           "- 20, 1, -30)"));
    // Dated 20 days ago, the item lies between 16 and 30 days overdue. The settled amount was not
    // given and counts as nothing, so the full -30 is open and keeps its sign.
    EXPECT_EQ(
        rows(db, QStringLiteral("SELECT ENTIDADE_ID, VENCIDO_ATE30, AVENCER_ATE08 FROM VIEW_CC_FOR_STATS2")),
        (QStringList{"1|-30|0"}));
}
