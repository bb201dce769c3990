/*
 * Loads and saves one insurance policy at a time, with its notes, its attachments and the list of
 * policies as further datasets. The constructor gives each dataset its statement and hangs two
 * handlers on the main row, which keep the links to the insured object in step with OBJECTO_TIPO.
 * A picker's choice comes in through DefinirObjecto, which derives the column from the row's type,
 * so the type has to be set before the object.
 */
#include "masterdata/entities/engine/FichaSeguros.h"

#include "core/session/engine/MainModule.h"
#include "masterdata/MasterdataSql.h"
#include "platform/data/FibDataSet.h"

namespace kv {

namespace {
// Indexed by TObjecto, so the order must stay Obra, Equipamento, Pessoa.
const char* const kLigacoes[] = {"OBRA_ID", "EQUIPAMENTO_ID", "PESSOAL_ID"};

void LimparLigacoes(DataSet& ds) {
    for (const char* c : kLigacoes) ds.setValue(QString::fromLatin1(c), QVariant());
}
} // namespace

// The range test keeps the index inside kLigacoes: 1 gives EQUIPAMENTO_ID, while 3 (Outro) or -1
// gives an empty name that the caller has to test for.
QString TFichaSeguros::ColunaDoObjecto(int tipo) {
    return tipo >= Obra && tipo <= Pessoa ? QString::fromLatin1(kLigacoes[tipo]) : QString();
}

TFichaSeguros::TFichaSeguros(TMyDM& dm, QObject* parent)
    : TRegistoDados(dm, dm.WorkDatabase(), kMenu, parent) {
    m_ds = newDataSet(QStringLiteral("ibtPrincipal"));
    m_ds->setSelectSql(MasterdataSql("FichaSeguros.Principal"));
    m_ds->setUpdateTableName(QStringLiteral("SEGUROS"));
    m_ds->setKeyFields(QStringLiteral("ID"));
    m_ds->setKeyGenerator(QStringLiteral("ID"), QStringLiteral("GEN_SEGUROS_ID"));
    m_ds->setNeverWrittenFields(QStringLiteral("LASTCHANGE,NOME_1ST_CHAR"));
    NavegarPorChave(QStringLiteral("SEGUROS"), QStringLiteral("ID"));
    // Another type of object: the object chosen for the old one goes.
    m_ds->onFieldChange.add([this](Field& f) {
        if (f.name().compare(QLatin1String("OBJECTO_TIPO"), Qt::CaseInsensitive) != 0 || !m_ds->isEditing())
            return;
        LimparLigacoes(*m_ds);
        m_ds->setValue(QStringLiteral("OBJECTO"), QVariant());
    });
    // "Outro" insures nothing of the company's.
    m_ds->beforePost.add([](DataSet& ds) {
        // An unset type converts to 0, which is Obra and not Outro, so its links are kept here.
        if (ds.value(QStringLiteral("OBJECTO_TIPO")).toInt() == Outro) LimparLigacoes(ds);
    });

    FibDataSet* notas = addNotas(QStringLiteral("Notas"), QStringLiteral("ibtSegurosNotas"),
                                 {{QStringLiteral("ID"), QStringLiteral("SEGURO_ID")}});
    notas->setSelectSql(MasterdataSql("FichaSeguros.Notas"));
    notas->setUpdateTableName(QStringLiteral("SEGUROS_NOTAS"));
    notas->setKeyFields(QStringLiteral("ID"));
    notas->setKeyGenerator(QStringLiteral("ID"), QStringLiteral("GEN_SEGUROS_NOTAS_ID"));
    notas->setNeverWrittenFields(QStringLiteral("LASTCHANGE"));
    FibDataSet* anexos = addNotas(QStringLiteral("Anexos"), QStringLiteral("ibtAnexos"),
                                  {{QStringLiteral("ID"), QStringLiteral("PARENT_ID")}});
    anexos->setSelectSql(MasterdataSql("FichaSeguros.Anexos"));
    anexos->setUpdateTableName(QStringLiteral("SEGUROS_ANEXOS"));
    anexos->setKeyFields(QStringLiteral("ID"));
    anexos->setKeyGenerator(QStringLiteral("ID"), QStringLiteral("GEN_SEGUROS_ANEXOS_ID"));
    anexos->setNeverWrittenFields(QStringLiteral("LASTCHANGE"));
    addLista(QStringLiteral("Todos"), QStringLiteral("ibtTodos"), MasterdataSql("FichaSeguros.Todos"));
}

void TFichaSeguros::DefinirObjecto(const QVariant& id, const QString& nome) {
    const QString coluna = ColunaDoObjecto(m_ds->value(QStringLiteral("OBJECTO_TIPO")).toInt());
    if (coluna.isEmpty() || !m_ds->isEditing()) return;
    // All the links go before one is set, so the row ends with a single link whatever it held
    // before.
    LimparLigacoes(*m_ds);
    m_ds->setValue(coluna, id);
    m_ds->setValue(QStringLiteral("OBJECTO"), nome);
}

} // namespace kv
