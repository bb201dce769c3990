/*
 * Serves five kinds of point-of-sale device with one record class, the kind being fixed when the
 * record is built. The kind selects the statement to read, the table to write, the defaults of a
 * new row and the numeric ranges checked by the save rule. Adding a kind means extending the three
 * switches together, as each has its own fallback.
 */
#include "masterdata/entities/engine/FichaPos.h"

#include "core/common/engine/Environment.h"
#include "core/session/engine/MainModule.h"
#include "masterdata/MasterdataSql.h"
#include "platform/data/FibDataSet.h"

#include <QVector>

namespace kv {

namespace {
// Must agree with Tabela for each kind, since rows are read through this statement and written to
// that table. There is no default branch, which lets a compiler warn about an unhandled kind; the
// last return covers the displays.
const char* Instrucao(TFichaPos::TTipo tipo) {
    switch (tipo) {
    case TFichaPos::TTipo::Terminais:
        return "FichaPos.Terminais";
    case TFichaPos::TTipo::Caixas:
        return "FichaPos.Caixas";
    case TFichaPos::TTipo::Impressoras:
        return "FichaPos.Impressoras";
    case TFichaPos::TTipo::Balancas:
        return "FichaPos.Balancas";
    case TFichaPos::TTipo::Visores:
        break;
    }
    return "FichaPos.Visores";
}
} // namespace

QString TFichaPos::Tabela(TTipo tipo) {
    switch (tipo) {
    case TTipo::Terminais:
        return QStringLiteral("POS_TERMINAIS");
    case TTipo::Caixas:
        return QStringLiteral("POS_CAIXAS");
    case TTipo::Impressoras:
        return QStringLiteral("POS_IMPRESSORAS");
    case TTipo::Balancas:
        return QStringLiteral("POS_BALANCAS");
    case TTipo::Visores:
        break;
    }
    return QStringLiteral("POS_VISORES");
}

// Each entry holds a column, its caption and the inclusive lowest and highest value. The lists are
// static, so the reference returned stays valid after the call; kinds without ranges get an empty
// list.
const QVector<TLimitePos>& LimitesPos(TFichaPos::TTipo tipo) {
    static const QVector<TLimitePos> terminais{{"TOUCH_MAX_BOTOES", "Botões por página:", 2, 25}};
    static const QVector<TLimitePos> balancas{{"COM_NUMBER", "Número da Porta COM:", 1, 10}};
    static const QVector<TLimitePos> visores{{"LINHAS", "Nº de Linhas:", 1, 2},
                                             {"COLUNAS", "Nº de Colunas:", 1, 20},
                                             {"COM_NUMBER", "Número da Porta COM:", 1, 10}};
    static const QVector<TLimitePos> nenhum;
    switch (tipo) {
    case TFichaPos::TTipo::Terminais:
        return terminais;
    case TFichaPos::TTipo::Balancas:
        return balancas;
    case TFichaPos::TTipo::Visores:
        return visores;
    default:
        return nenhum;
    }
}

TFichaPos::TFichaPos(TMyDM& dm, TTipo tipo, QObject* parent)
    : TRegistoDados(dm, dm.WorkDatabase(), kMenu, parent), m_tipo(tipo) {
    // One name drives the update table, the navigation and the generator: POS_CAIXAS gives
    // GEN_POS_CAIXAS_ID.
    const QString tabela = Tabela(tipo);
    m_ds = newDataSet(QStringLiteral("ibtPrincipal"));
    m_ds->setSelectSql(MasterdataSql(Instrucao(tipo)));
    m_ds->setUpdateTableName(tabela);
    m_ds->setKeyFields(QStringLiteral("ID"));
    m_ds->setKeyGenerator(QStringLiteral("ID"), QStringLiteral("GEN_") + tabela + QStringLiteral("_ID"));
    m_ds->setNeverWrittenFields(QStringLiteral("LASTCHANGE"));
    // The text key is the database's.
    m_ds->setRefreshAfterPost(true);
    NavegarPorChave(tabela, QStringLiteral("ID"));
    if (tipo == TTipo::Terminais)
        m_ds->onNewRecord.add([](DataSet& ds) {
            ds.setValue(QStringLiteral("COMPUTADOR"), GetComputerNameUpper());
            // The default is the top of the 2 to 25 range in LimitesPos, so an untouched new
            // terminal passes the rule; lowering that limit means changing this too.
            ds.setValue(QStringLiteral("TOUCH_MAX_BOTOES"), 25);
        });
    if (tipo == TTipo::Caixas) {
        // A new register is closed; its state and session are the point of sale's.
        m_ds->onNewRecord.add([](DataSet& ds) { ds.setValue(QStringLiteral("ESTADO_ID"), 1); });
        // Looked up for registers only; the other kinds keep the member's initial value.
        m_temContas = TemRelacao(QStringLiteral("TAB_CONTAS"), {QStringLiteral("PK")});
    }
    const QVector<TLimitePos>& limites = LimitesPos(tipo);
    if (!limites.isEmpty())
        AddRegra(*m_ds, [&limites](const DataSet& row) {
            // Failures are gathered so that all of them are reported together; an empty list means
            // none.
            QStringList faltas;
            for (const TLimitePos& l : limites) {
                const QVariant v = row.value(QString::fromLatin1(l.campo));
                // An empty field is accepted: the rule limits values but does not require them.
                if (v.isNull()) continue;
                const int n = v.toInt();
                // Both ends are allowed. LINHAS at 3 is above 2 and adds a line naming the
                // caption, 1 and 2; text that is no number converts to 0 and fails too, as every
                // lower limit is at least 1.
                if (n < l.de || n > l.a)
                    faltas << QStringLiteral("- \"%1\" tem de estar entre %2 e %3.")
                                  .arg(QString::fromUtf8(l.caption))
                                  .arg(l.de)
                                  .arg(l.a);
            }
            return faltas;
        });
}

} // namespace kv
