#include "masterdata/tables/engine/TabelasEspeciaisDados.h"

#include "masterdata/MasterdataSql.h"

#include "core/common/engine/FibDataSets.h"
#include "core/common/engine/Urls.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QDate>
#include <muParser.h>

using namespace kv;
using namespace kv::db;

namespace {

const QString kId = QStringLiteral("ID");
const QString kCodigo = QStringLiteral("CODIGO");
const QString kMoedaId = QStringLiteral("MOEDA_ID");

// Upper-cased and trimmed in place (a null stays null).
void upperTrim(DataSet& ds, const QString& field) {
    const QVariant v = ds.value(field);
    if (!kv::isNullValue(v)) ds.setValue(field, v.toString().trimmed().toUpper());
}

// A required text: warned about by its caption and the post stopped when empty.
void requireText(DataSet& ds, const QString& field, const QString& warning) {
    if (ds.value(field).toString().trimmed().isEmpty()) {
        ReportWarning(warning);
        throw Abort();
    }
}

} // namespace

// --- the common part -----------------------------------------------------------------------

TTabelaRegistos::TTabelaRegistos(TMyDM& dm, Database& db, int menuId, QObject* parent)
    : QObject(parent), m_dm(dm), m_db(db), m_rights(dm), m_menuId(menuId) {}

FibDataSet* TTabelaRegistos::newDataSet(const QString& objectName) {
    FibDataSet* ds = NewFIBDataSet(this, m_db);
    ds->setObjectName(objectName);
    guardRights(*ds);
    return ds;
}

void TTabelaRegistos::guardRights(DataSet& ds) {
    ds.beforeInsert.add([this](DataSet&) {
        if (!m_rights.Cria(m_menuId)) throw Abort();
    });
    ds.beforeEdit.add([this](DataSet&) {
        if (!m_rights.Altera(m_menuId)) throw Abort();
    });
    ds.beforeDelete.add([this](DataSet&) {
        if (!m_rights.Elimina(m_menuId)) throw Abort();
        if (!AskConfirm(QStringLiteral("Quer mesmo eliminar este registo?"))) throw Abort();
    });
}

void TTabelaRegistos::generateStatements(FibDataSet& ds) {
    if (!ds.deleteSql().isEmpty()) return;
    const QString insert = ds.insertSql();
    const QString update = ds.updateSql();
    ds.generateModifySql();
    // Statements a table sets itself stay as they are.
    if (!insert.isEmpty()) ds.setInsertSql(insert);
    if (!update.isEmpty()) ds.setUpdateSql(update);
}

void TTabelaRegistos::Open() {
    if (m_ds->active()) return;
    generateStatements(*m_ds);
    m_ds->open();
}

void TTabelaRegistos::Close() {
    if (m_ds->isEditing()) m_ds->cancel();
    m_ds->close();
    for (Transaction* tr : {&m_ds->readTransaction(), &m_ds->updateTransaction()})
        if (tr->isActive()) tr->commit();
}

// --- VAT rates -----------------------------------------------------------------------------

TTabelaIvas::TTabelaIvas(TMyDM& dm, QObject* parent)
    : TTabelaRegistos(dm, dm.WorkDatabase(), kMenuTabelas, parent) {
    m_ds = newDataSet(QStringLiteral("ibtTabelas"));
    m_ds->setSelectSql(MasterdataSql("TabelasEspeciaisDados.SelectTabIvas"));
    m_ds->setUpdateTableName(QStringLiteral("TAB_IVAS"));
    m_ds->setKeyFields(kId);
    m_ds->setNeverWrittenFields(QStringLiteral("LASTCHANGE"));
    m_ds->setInsertSql(MasterdataSql("TabelasEspeciaisDados.InsertTabIvas"));
    m_ds->onNewRecord.add([](DataSet& ds) {
        ds.setValue(QStringLiteral("TAXA"), 0);
        ds.setValue(QStringLiteral("INCLUIDO"), 0);
        ds.setValue(QStringLiteral("INACTIVO"), 0);
    });
}

// --- payment conditions --------------------------------------------------------------------

TTabelaCondicoesPagamento::TTabelaCondicoesPagamento(TMyDM& dm, QObject* parent)
    : TTabelaRegistos(dm, dm.WorkDatabase(), kMenuTabelas, parent) {
    m_ds = newDataSet(QStringLiteral("ibtTab_CondPag"));
    m_ds->setSelectSql(MasterdataSql("TabelasEspeciaisDados.SelectTabCondicoesPagamento"));
    m_ds->setUpdateTableName(QStringLiteral("TAB_CONDICOES_PAGAMENTO"));
    m_ds->setKeyFields(kId);
    m_ds->setInsertSql(MasterdataSql("TabelasEspeciaisDados.InsertTabCondicoesPagamento"));
    m_ds->onNewRecord.add([](DataSet& ds) { ds.setValue(QStringLiteral("CONDICAO"), 0); });
    m_ds->beforePost.add([this](DataSet& ds) { checkBeforePost(ds); });
}

TTabelaCondicoesPagamento::Campos TTabelaCondicoesPagamento::CamposActivos(int condicao,
                                                                           bool prestacoesAntes) {
    switch (condicao) {
    case 1:
        return {false, prestacoesAntes};
    case 4:
        return {false, true};
    default:
        return {true, false};
    }
}

void TTabelaCondicoesPagamento::checkBeforePost(DataSet& ds) {
    const QString numero = QStringLiteral("PRESTACOES_NUMERO");
    if (ds.value(QStringLiteral("PRESTACOES_PERIODICIDADE")).toInt() == kPeriodicidadeUnica &&
        !kv::isNullValue(ds.value(QStringLiteral("PRESTACOES_PERIODICIDADE"))))
        ds.setValue(numero, 1);
    if (ds.value(QStringLiteral("CONDICAO")).toInt() == 4 && ds.value(numero).toInt() <= 0) {
        ReportWarning(
            QStringLiteral("Em pagamentos a prestações, o numero de prestações deve ser maior que zero!"));
        throw Abort();
    }
}

// --- formulas ------------------------------------------------------------------------------

TTabelaFormulas::TTabelaFormulas(TMyDM& dm, QObject* parent)
    : TTabelaRegistos(dm, dm.WorkDatabase(), kMenuTabelas, parent) {
    m_ds = newDataSet(QStringLiteral("ibtTabFormulas"));
    m_ds->setSelectSql(MasterdataSql("TabelasEspeciaisDados.SelectTabFormulas"));
    m_ds->setUpdateTableName(QStringLiteral("TAB_FORMULAS"));
    m_ds->setKeyFields(kCodigo);
    m_ds->setKeyGenerator(kId, QStringLiteral("GEN_TAB_FORMULAS_ID"));
    m_ds->setNeverWrittenFields(QStringLiteral("LASTCHANGE"));
    // The code names the formula wherever it is used: a row keeps the one it was made with.
    m_ds->setUpdateSql(MasterdataSql("TabelasEspeciaisDados.UpdateTabFormulas"));
    m_ds->onNewRecord.add([](DataSet& ds) { ds.setValue(QStringLiteral("VARIAVEIS"), 0); });
    m_ds->beforePost.add([this](DataSet& ds) { checkBeforePost(ds); });
}

QString TTabelaFormulas::ErroFormula(const QString& formula) {
    const QString text = formula.trimmed();
    if (text.isEmpty()) return QStringLiteral("Indique a fórmula.");
    double a = 1, b = 1, c = 1;
    try {
        mu::Parser parser;
        parser.DefineVar("A", &a);
        parser.DefineVar("B", &b);
        parser.DefineVar("C", &c);
        parser.SetExpr(text.toStdString());
        parser.Eval();
        return {};
    } catch (const mu::Parser::exception_type& e) {
        return QStringLiteral(
                   "A fórmula \"%1\" não é válida (posição %2). Use as variáveis A, B e C, números, "
                   "operadores e funções.")
            .arg(text)
            .arg(static_cast<int>(e.GetPos()) + 1);
    }
}

void TTabelaFormulas::checkBeforePost(DataSet& ds) {
    if (ds.state() == DataSetState::Edit)
        ds.setValue(kCodigo, ds.oldValue(kCodigo));
    else
        upperTrim(ds, kCodigo);
    requireText(ds, kCodigo, QStringLiteral("Indique o código da fórmula."));
    const QString erro = ErroFormula(ds.value(QStringLiteral("FORMULA")).toString());
    if (!erro.isEmpty()) {
        ReportWarning(erro);
        throw Abort();
    }
    ds.setValue(QStringLiteral("FORMULA"), ds.value(QStringLiteral("FORMULA")).toString().trimmed());
}

// --- brands --------------------------------------------------------------------------------

TTabelaMarcas::TTabelaMarcas(TMyDM& dm, QObject* parent)
    : TTabelaRegistos(dm, dm.WorkDatabase(), kMenuTabelas, parent) {
    m_ds = newDataSet(QStringLiteral("ibtTabMarcas"));
    m_ds->setSelectSql(MasterdataSql("TabelasEspeciaisDados.SelectTabMarcas"));
    m_ds->setUpdateTableName(QStringLiteral("TAB_MARCAS"));
    m_ds->setKeyFields(QStringLiteral("PK"));
    m_ds->setNeverWrittenFields(QStringLiteral("LASTCHANGE"));
    m_ds->setInsertSql(MasterdataSql("TabelasEspeciaisDados.InsertTabMarcas"));
    m_ds->onNewRecord.add([this](DataSet& ds) {
        ds.setValue(QStringLiteral("FILIAL"), m_dm.Filial());
        ds.setValue(QStringLiteral("MOSTRAR_ONLINE"), 0);
    });
    m_ds->beforePost.add([](DataSet& ds) {
        for (const char* field : {"DESIGNACAO", "WEB", "DESCRICAO", "IMAGEM_URL", "FORMATO_IMAGEM"})
            if (kv::isNullValue(ds.value(QLatin1String(field))))
                ds.setValue(QLatin1String(field), QString(""));
    });
}

QUrl TTabelaMarcas::EnderecoWeb(const QString& typed) {
    const QUrl url = SafeUrl(typed.trimmed());
    if (!url.isValid()) return {};
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return {};
    return url;
}

// --- currencies ----------------------------------------------------------------------------

TTabelaMoedas::TTabelaMoedas(TMyDM& dm, QObject* parent)
    : TTabelaRegistos(dm, dm.MainDatabase(), kMenuTabelas, parent) {
    m_ds = newDataSet(QStringLiteral("ibtMoedas"));
    m_ds->setSelectSql(MasterdataSql("TabelasEspeciaisDados.SelectMoedas"));
    m_ds->setUpdateTableName(QStringLiteral("MOEDAS"));
    m_ds->setKeyFields(kMoedaId);
    m_ds->onNewRecord.add([](DataSet& ds) {
        ds.setValue(QStringLiteral("DATA_COTACAO"), QDate::currentDate());
        ds.setValue(QStringLiteral("COTACAO"), 1);
    });
    m_ds->beforePost.add([](DataSet& ds) {
        upperTrim(ds, kMoedaId);
        upperTrim(ds, QStringLiteral("DESIGNACAO"));
        requireText(ds, kMoedaId, QStringLiteral("Indique a moeda."));
    });
    for (auto* event :
         {&m_ds->afterScroll, &m_ds->afterInsert, &m_ds->afterCancel, &m_ds->afterPost, &m_ds->afterDelete})
        event->add([this](DataSet&) { openCambios(); });

    m_cambios = newDataSet(QStringLiteral("ibtCambios"));
    m_cambios->setSelectSql(MasterdataSql("TabelasEspeciaisDados.SelectCambios"));
    m_cambios->setUpdateTableName(QStringLiteral("CAMBIOS"));
    m_cambios->setKeyFields(kId);
    m_cambios->setKeyGenerator(kId, QStringLiteral("GEN_CAMBIOS_ID"));
    // A rate belongs to a currency that is already saved.
    m_cambios->beforeInsert.add([this](DataSet&) {
        if (!m_ds->active() || m_ds->isEmpty() || m_ds->state() == DataSetState::Insert) throw Abort();
    });
    m_cambios->onNewRecord.add([this](DataSet& ds) {
        ds.setValue(kMoedaId, m_ds->value(kMoedaId));
        ds.setValue(QStringLiteral("DATA"), QDate::currentDate());
    });
    m_cambios->beforePost.add([this](DataSet& ds) {
        ds.setValue(kMoedaId, m_ds->value(kMoedaId));
        if (kv::isNullValue(ds.value(QStringLiteral("CAMBIO")))) {
            ReportWarning(QStringLiteral("Indique o câmbio."));
            throw Abort();
        }
        const QDate data = ds.value(QStringLiteral("DATA")).toDate();
        if (!data.isValid()) {
            ReportWarning(QStringLiteral("Indique a data do câmbio."));
            throw Abort();
        }
        if (data < QDate::currentDate()) ReportInfo(AvisoDataAnterior());
    });
    // The currency list shows what the new rate changed.
    m_cambios->afterPost.add([this](DataSet&) {
        if (m_ds->active() && !m_ds->isEditing()) m_ds->refreshRecord();
    });
}

QString TTabelaMoedas::AvisoDataAnterior() {
    return QStringLiteral(
        "Indicar um câmbio com data anterior a hoje, \npode causar resultados incorrectos, \n"
        "no caso de existirem movimentos nesta moeda!");
}

void TTabelaMoedas::Open() {
    TTabelaRegistos::Open();
    openCambios();
}

void TTabelaMoedas::Close() {
    if (m_cambios->isEditing()) m_cambios->cancel();
    m_cambios->close();
    for (Transaction* tr : {&m_cambios->readTransaction(), &m_cambios->updateTransaction()})
        if (tr->isActive()) tr->commit();
    TTabelaRegistos::Close();
}

void TTabelaMoedas::openCambios() {
    if (!m_ds->active()) return;
    if (m_cambios->isEditing()) m_cambios->cancel();
    m_cambios->close();
    generateStatements(*m_cambios);
    m_cambios->setParam(kMoedaId, m_ds->state() == DataSetState::Insert || m_ds->isEmpty()
                                      ? QVariant()
                                      : m_ds->value(kMoedaId));
    m_cambios->open();
}

// --- grid types ----------------------------------------------------------------------------

TTabelaTipoGrelhas::TTabelaTipoGrelhas(TMyDM& dm, QObject* parent)
    : TTabelaRegistos(dm, dm.WorkDatabase(), kMenuTipoGrelhas, parent) {
    m_ds = newDataSet(QStringLiteral("ibtTab_Grelhas"));
    m_ds->setSelectSql(MasterdataSql("TabelasEspeciaisDados.SelectTabGrelhas"));
    m_ds->setUpdateTableName(QStringLiteral("TAB_GRELHAS"));
    m_ds->setKeyFields(kCodigo);
    m_ds->setNeverWrittenFields(QStringLiteral("ID;LASTCHANGE"));
    m_ds->setRefreshAfterPost(true);
    m_ds->beforePost.add([](DataSet& ds) {
        upperTrim(ds, kCodigo);
        upperTrim(ds, QStringLiteral("PREFIXO"));
        requireText(ds, kCodigo, QStringLiteral("Indique o código da grelha."));
    });
    for (auto* event :
         {&m_ds->afterScroll, &m_ds->afterInsert, &m_ds->afterCancel, &m_ds->afterPost, &m_ds->afterDelete})
        event->add([this](DataSet&) { openMedidas(); });

    m_medidas = newDataSet(QStringLiteral("ibtTab_Grelhas_Linhas"));
    m_medidas->setSelectSql(MasterdataSql("TabelasEspeciaisDados.SelectTabGrelhasLinhas"));
    m_medidas->setUpdateTableName(QStringLiteral("TAB_GRELHAS_LINHAS"));
    m_medidas->setKeyFields(QStringLiteral("CODIGO;MEDIDA"));
    m_medidas->setKeyGenerator(kId, QStringLiteral("GEN_TAB_GRELHAS_LINHAS_ID"));
    m_medidas->setNeverWrittenFields(QStringLiteral("LASTCHANGE"));
    // A measure belongs to a grid type that is already saved.
    m_medidas->beforeInsert.add([this](DataSet&) {
        if (!m_ds->active() || m_ds->isEmpty() || m_ds->state() == DataSetState::Insert) throw Abort();
    });
    m_medidas->onNewRecord.add([this](DataSet& ds) {
        const QString codigo = m_ds->value(kCodigo).toString();
        ds.setValue(kCodigo, codigo);
        ds.setValue(QStringLiteral("ORDEM"), ProximaOrdem(codigo));
    });
    m_medidas->beforePost.add([this](DataSet& ds) {
        ds.setValue(kCodigo, m_ds->value(kCodigo));
        upperTrim(ds, QStringLiteral("MEDIDA"));
        requireText(ds, QStringLiteral("MEDIDA"), QStringLiteral("Indique a medida."));
    });
}

int TTabelaTipoGrelhas::ProximaOrdem(const QString& codigo) {
    // In the update transaction, so that measures added and not yet committed count.
    Query q(m_medidas->updateTransaction(), MasterdataSql("TabelasEspeciaisDados.SelectTabGrelhasLinhas2"));
    q.setParam(kCodigo, codigo);
    q.execute();
    const QVariant max = q.next() ? q.value(0) : QVariant();
    q.close();
    return kv::isNullValue(max) ? 1 : max.toInt() + 1;
}

void TTabelaTipoGrelhas::Open() {
    TTabelaRegistos::Open();
    openMedidas();
}

void TTabelaTipoGrelhas::Close() {
    if (m_medidas->isEditing()) m_medidas->cancel();
    m_medidas->close();
    for (Transaction* tr : {&m_medidas->readTransaction(), &m_medidas->updateTransaction()})
        if (tr->isActive()) tr->commit();
    TTabelaRegistos::Close();
}

void TTabelaTipoGrelhas::openMedidas() {
    if (!m_ds->active()) return;
    if (m_medidas->isEditing()) m_medidas->cancel();
    m_medidas->close();
    generateStatements(*m_medidas);
    m_medidas->setParam(kCodigo, m_ds->state() == DataSetState::Insert || m_ds->isEmpty()
                                     ? QVariant()
                                     : m_ds->value(kCodigo));
    m_medidas->open();
}
