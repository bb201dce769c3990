/*
 * Sets up the data sets of a contact's record and answers small lookups by key. The constructor
 * does nearly all the work: it builds the main row, the satellites that follow it through PK and
 * CONTACTO_PK, the list by letter and a second CONTACTOS data set for the import. The import set
 * stays apart from the main one, sharing only the defaults of a new row, and is opened through
 * AbrirExcel. The lookups leave the record's position alone, as they run statements of their own.
 */
#include "masterdata/entities/engine/FichaContactos.h"

#include "core/session/engine/MainModule.h"
#include "masterdata/MasterdataSql.h"
#include "masterdata/entities/engine/ContactosLista.h"
#include "platform/data/FibDataSet.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace kv {

TFichaContactos::TFichaContactos(TMyDM& dm, QObject* parent)
    : TRegistoDados(dm, dm.WorkDatabase(), kMenu, parent) {
    m_ds = newDataSet(QStringLiteral("ibtPrincipal"));
    m_ds->setSelectSql(MasterdataSql("FichaContactos.Principal"));
    m_ds->setUpdateTableName(QStringLiteral("CONTACTOS"));
    m_ds->setKeyFields(QStringLiteral("ID"));
    // A new contact knows its number at once; its text key comes back from the database.
    m_ds->setKeyGenerator(QStringLiteral("ID"), QStringLiteral("GEN_CONTACTOS_ID"));
    m_ds->setNeverWrittenFields(QStringLiteral("LASTCHANGE,NOME_1ST_CHAR"));
    m_ds->setRefreshAfterPost(true);
    NavegarPorChave(QStringLiteral("CONTACTOS"), QStringLiteral("ID"));

    // Shared by the main row and the import set, so a contact starts with the same branch and
    // country whichever way it is created.
    auto novo = [this](DataSet& ds) {
        ds.setValue(QStringLiteral("FILIAL"), m_dm.Filial());
        ds.setValue(QStringLiteral("PAIS"), QStringLiteral("PT"));
    };
    m_ds->onNewRecord.add(novo);
    // Both keys are trimmed, so "12 " and "12" count as the same contact. The empty test comes
    // first because a new contact has no PK yet: without it, an unlinked new contact would compare
    // blank with blank and be refused.
    AddRegra(*m_ds, [](const DataSet& row) {
        const QString ligado = row.value(QStringLiteral("CONTACTO_PK")).toString().trimmed();
        if (!ligado.isEmpty() && ligado == row.value(QStringLiteral("PK")).toString().trimmed())
            return QStringList{kLigadoAEleProprio};
        return QStringList{};
    });

    // The contacts linked to this one (their CONTACTO_PK is its PK) and the one it is
    // linked to (its CONTACTO_PK).
    addSatellite(QStringLiteral("Ligados"), QStringLiteral("ibtContactosLigados"),
                 {{QStringLiteral("PK"), QStringLiteral("CONTACTO_PK")},
                  {QStringLiteral("CONTACTO_PK"), QStringLiteral("PK")}},
                 true)
        ->setSelectSql(MasterdataSql("FichaContactos.Ligados"));
    // The generator's name follows from the table's: CONTACTOS_NOTAS draws its ID from
    // GEN_CONTACTOS_NOTAS_ID. A table added here needs a generator named the same way.
    for (auto [nome, objecto, sql, tabela] :
         {std::tuple{"Notas", "ibtContactosNotas", "FichaContactos.Notas", "CONTACTOS_NOTAS"},
          std::tuple{"Anexos", "ibtAnexos", "FichaContactos.Anexos", "CONTACTOS_ANEXOS"}}) {
        FibDataSet* n = addNotas(QString::fromLatin1(nome), QString::fromLatin1(objecto),
                                 {{QStringLiteral("PK"), QStringLiteral("PARENT_PK")}});
        n->setSelectSql(MasterdataSql(sql));
        n->setUpdateTableName(QString::fromLatin1(tabela));
        n->setKeyFields(QStringLiteral("ID"));
        n->setKeyGenerator(QStringLiteral("ID"),
                           QStringLiteral("GEN_") + QString::fromLatin1(tabela) + QStringLiteral("_ID"));
        n->setNeverWrittenFields(QStringLiteral("LASTCHANGE"));
    }
    FibDataSet* todos = addLista(QStringLiteral("Todos"), QStringLiteral("ibtContactosList"),
                                 MasterdataSql("FichaContactos.Todos"));
    // Gives the list a valid range before the first LerTodos: the first tab is "123", so it starts
    // at "!" to "9". The statement must keep the parameters LetraDe and LetraA, which
    // LoadContactosList also sets.
    const TContactosLetras inicio = ContactosListLetras(ContactosListTabs().constFirst());
    todos->setParam(QStringLiteral("LetraDe"), inicio.de);
    todos->setParam(QStringLiteral("LetraA"), inicio.a);

    m_excel = newDataSet(QStringLiteral("ibtContactosExcel"));
    m_excel->setSelectSql(MasterdataSql("FichaContactos.Excel"));
    m_excel->setUpdateTableName(QStringLiteral("CONTACTOS"));
    m_excel->setKeyFields(QStringLiteral("ID"));
    m_excel->setKeyGenerator(QStringLiteral("ID"), QStringLiteral("GEN_CONTACTOS_ID"));
    m_excel->setNeverWrittenFields(QStringLiteral("LASTCHANGE,NOME_1ST_CHAR"));
    m_excel->onNewRecord.add(novo);
}

// Reopens the import set with a null ID, so that it names no stored contact and the import can add
// its rows. The caller gets the member itself, and a second call closes what the first one opened.
FibDataSet& TFichaContactos::AbrirExcel() {
    m_excel->close();
    generateStatements(*m_excel);
    m_excel->setParam(QStringLiteral("ID"), QVariant());
    m_excel->open();
    return *m_excel;
}

void TFichaContactos::LerTodos(const QString& tab) {
    LoadContactosList(Todos(), tab);
}

// A blank key gives null without asking the database.
QVariant TFichaContactos::IdDoPK(const QString& pk) const {
    if (pk.trimmed().isEmpty()) return {};
    return PrimeiroValor(MasterdataSql("FichaContactos.PorPK"), QStringLiteral("PK"), pk);
}

QString TFichaContactos::NomeDoContacto(const QVariant& pk) const {
    if (pk.isNull() || pk.toString().trimmed().isEmpty()) return {};
    return PrimeiroValor(MasterdataSql("FichaContactos.Nome"), QStringLiteral("PK"), pk).toString();
}

// Only null is ruled out beforehand; a number with no seller gives empty text, as a null value
// turns into an empty string.
QString TFichaContactos::NomeDoVendedor(const QVariant& id) const {
    if (id.isNull()) return {};
    return PrimeiroValor(MasterdataSql("FichaContactos.NomeVendedor"), QStringLiteral("ID"), id).toString();
}

} // namespace kv
