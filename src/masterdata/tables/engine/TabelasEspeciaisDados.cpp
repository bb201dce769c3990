/*
 * Sets up the data sets behind six reference tables. A constructor names the select statement, the
 * table and the key, then hooks handlers: onNewRecord fills in defaults and, where the table has
 * rules, beforePost normalises and checks the row. A check that fails warns the user and throws
 * Abort, which stops the post. Currencies and grid types add a satellite set tied to the current
 * master row by a shared code column. The static helpers hold rules that can be used without an
 * open table.
 */
#include "masterdata/tables/engine/TabelasEspeciaisDados.h"
#include "masterdata/tables/engine/Formulas.h"

#include "masterdata/MasterdataSql.h"

#include "core/common/engine/FibDataSets.h"
#include "core/common/engine/Urls.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QDate>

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
    // A null value reads as an empty string, so null, empty and blank text are refused alike.
    if (ds.value(field).toString().trimmed().isEmpty()) {
        ReportWarning(warning);
        throw Abort();
    }
}

} // namespace

// --- VAT rates -----------------------------------------------------------------------------

TTabelaIvas::TTabelaIvas(TMyDM& dm, QObject* parent)
    : TRegistoDados(dm, dm.WorkDatabase(), kMenuTabelas, parent) {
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
    : TRegistoDados(dm, dm.WorkDatabase(), kMenuTabelas, parent) {
    m_ds = newDataSet(QStringLiteral("ibtTab_CondPag"));
    m_ds->setSelectSql(MasterdataSql("TabelasEspeciaisDados.SelectTabCondicoesPagamento"));
    m_ds->setUpdateTableName(QStringLiteral("TAB_CONDICOES_PAGAMENTO"));
    m_ds->setKeyFields(kId);
    m_ds->setInsertSql(MasterdataSql("TabelasEspeciaisDados.InsertTabCondicoesPagamento"));
    m_ds->onNewRecord.add([](DataSet& ds) { ds.setValue(QStringLiteral("CONDICAO"), 0); });
    m_ds->beforePost.add([this](DataSet& ds) { checkBeforePost(ds); });
}

// Maps a condition to {dias, prestacoes}. Condition 4 opens the instalments and shuts the days; 1
// shuts the days and passes prestacoesAntes through, so (1, true) gives {false, true}. Whatever
// else arrives, including the 0 a null converts to, opens the days alone.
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

// The order matters: periodicity 6 first forces the number of instalments to 1, even over a typed
// 3, so condition 4 with periodicity 6 and a number of 0 passes the test below. With another
// periodicity the same 0, or a null that reads as 0, stops the post.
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
    : TRegistoDados(dm, dm.WorkDatabase(), kMenuTabelas, parent) {
    m_ds = newDataSet(QStringLiteral("ibtTabFormulas"));
    m_ds->setSelectSql(MasterdataSql("TabelasEspeciaisDados.SelectTabFormulas"));
    m_ds->setUpdateTableName(QStringLiteral("TAB_FORMULAS"));
    m_ds->setKeyFields(kCodigo);
    // Rows are keyed by CODIGO, while ID is still numbered from its own generator.
    m_ds->setKeyGenerator(kId, QStringLiteral("GEN_TAB_FORMULAS_ID"));
    m_ds->setNeverWrittenFields(QStringLiteral("LASTCHANGE"));
    // The code names the formula wherever it is used: a row keeps the one it was made with.
    m_ds->setUpdateSql(MasterdataSql("TabelasEspeciaisDados.UpdateTabFormulas"));
    m_ds->onNewRecord.add([](DataSet& ds) { ds.setValue(QStringLiteral("VARIAVEIS"), 0); });
    m_ds->beforePost.add([this](DataSet& ds) { checkBeforePost(ds); });
}

// Empty text has to be caught before the evaluator is called, because AvaliarFormula accepts it as
// 0.
QString TTabelaFormulas::ErroFormula(const QString& formula) {
    const QString text = formula.trimmed();
    if (text.isEmpty()) return QStringLiteral("Indique a fórmula.");
    // All three quantities get a value, so a formula using any of them is not rejected for an
    // undefined name.
    const TAvaliacaoFormula r = AvaliarFormula(text, 1.0, 1.0, 1.0);
    // Only the text is checked here: "A/(B-C)" is sound, though not over 1, 1, 1.
    if (r.ok || r.valorInvalido) return {};
    // The position counts within the trimmed text, which is the same text the message quotes.
    return QStringLiteral("A fórmula \"%1\" não é válida (posição %2). Use as variáveis A, B e C, números, "
                          "operadores e funções.")
        .arg(text)
        .arg(r.posicao);
}

// While an existing row is edited, a changed code is silently replaced by the old one; in other
// states the typed code is trimmed and upper-cased, so " m2 " becomes "M2". The code must then be
// present and the formula must parse before the row goes on.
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
    // ErroFormula checked a trimmed copy, so the same trimmed text is what gets stored.
    ds.setValue(QStringLiteral("FORMULA"), ds.value(QStringLiteral("FORMULA")).toString().trimmed());
}

// --- brands --------------------------------------------------------------------------------

TTabelaMarcas::TTabelaMarcas(TMyDM& dm, QObject* parent)
    : TRegistoDados(dm, dm.WorkDatabase(), kMenuTabelas, parent) {
    m_ds = newDataSet(QStringLiteral("ibtTabMarcas"));
    m_ds->setSelectSql(MasterdataSql("TabelasEspeciaisDados.SelectTabMarcas"));
    m_ds->setUpdateTableName(QStringLiteral("TAB_MARCAS"));
    m_ds->setKeyFields(QStringLiteral("PK"));
    m_ds->setNeverWrittenFields(QStringLiteral("LASTCHANGE"));
    m_ds->setInsertSql(MasterdataSql("TabelasEspeciaisDados.InsertTabMarcas"));
    // The branch is read as each row is created, not once when the table object is built.
    m_ds->onNewRecord.add([this](DataSet& ds) {
        ds.setValue(QStringLiteral("FILIAL"), m_dm.Filial());
        ds.setValue(QStringLiteral("MOSTRAR_ONLINE"), 0);
    });
    m_ds->beforePost.add([](DataSet& ds) {
        // QString("") is an empty string that is not null, unlike QString(), so it replaces the
        // null instead of keeping one.
        for (const char* field : {"DESIGNACAO", "WEB", "DESCRICAO", "IMAGEM_URL", "FORMATO_IMAGEM"})
            if (kv::isNullValue(ds.value(QLatin1String(field))))
                ds.setValue(QLatin1String(field), QString(""));
    });
}

QUrl TTabelaMarcas::EnderecoWeb(const QString& typed) {
    return WebUrl(typed);
}

// --- currencies ----------------------------------------------------------------------------

TTabelaMoedas::TTabelaMoedas(TMyDM& dm, QObject* parent)
    : TRegistoDados(dm, dm.MainDatabase(), kMenuTabelas, parent) {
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
    m_cambios = addSatellite(QStringLiteral("Cambios"), QStringLiteral("ibtCambios"), {{kMoedaId, kMoedaId}});
    m_cambios->setSelectSql(MasterdataSql("TabelasEspeciaisDados.SelectCambios"));
    m_cambios->setUpdateTableName(QStringLiteral("CAMBIOS"));
    m_cambios->setKeyFields(kId);
    m_cambios->setKeyGenerator(kId, QStringLiteral("GEN_CAMBIOS_ID"));
    m_cambios->onNewRecord.add(
        [](DataSet& ds) { ds.setValue(QStringLiteral("DATA"), QDate::currentDate()); });
    // A missing rate or date aborts the post; a null date converts to an invalid QDate and is
    // caught that way. A date before today only brings a notice, and the post goes on after it.
    // Today's date, the default, passes without one.
    m_cambios->beforePost.add([](DataSet& ds) {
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
        // The currency row is refreshed only while its set is open and not being edited, so
        // unsaved changes in it are left alone.
        if (m_ds->active() && !m_ds->isEditing()) m_ds->refreshRecord();
    });
}

QString TTabelaMoedas::AvisoDataAnterior() {
    return QStringLiteral(
        "Indicar um câmbio com data anterior a hoje, \npode causar resultados incorrectos, \n"
        "no caso de existirem movimentos nesta moeda!");
}

// --- grid types ----------------------------------------------------------------------------

TTabelaTipoGrelhas::TTabelaTipoGrelhas(TMyDM& dm, QObject* parent)
    : TRegistoDados(dm, dm.WorkDatabase(), kMenuTipoGrelhas, parent) {
    m_ds = newDataSet(QStringLiteral("ibtTab_Grelhas"));
    m_ds->setSelectSql(MasterdataSql("TabelasEspeciaisDados.SelectTabGrelhas"));
    m_ds->setUpdateTableName(QStringLiteral("TAB_GRELHAS"));
    m_ds->setKeyFields(kCodigo);
    m_ds->setNeverWrittenFields(QStringLiteral("ID;LASTCHANGE"));
    m_ds->setRefreshAfterPost(true);
    // The prefix is normalised but may stay empty; only the code is required.
    m_ds->beforePost.add([](DataSet& ds) {
        upperTrim(ds, kCodigo);
        upperTrim(ds, QStringLiteral("PREFIXO"));
        requireText(ds, kCodigo, QStringLiteral("Indique o código da grelha."));
    });
    m_medidas = addSatellite(QStringLiteral("Medidas"), QStringLiteral("ibtTab_Grelhas_Linhas"),
                             {{kCodigo, kCodigo}});
    m_medidas->setSelectSql(MasterdataSql("TabelasEspeciaisDados.SelectTabGrelhasLinhas"));
    m_medidas->setUpdateTableName(QStringLiteral("TAB_GRELHAS_LINHAS"));
    // A measure is identified by grid type and text together, so the same measure can belong to
    // several grid types. ID is numbered apart from the key.
    m_medidas->setKeyFields(QStringLiteral("CODIGO;MEDIDA"));
    m_medidas->setKeyGenerator(kId, QStringLiteral("GEN_TAB_GRELHAS_LINHAS_ID"));
    m_medidas->setNeverWrittenFields(QStringLiteral("LASTCHANGE"));
    // The new row must already hold its CODIGO when this runs, since the next order is looked up
    // by it.
    m_medidas->onNewRecord.add([this](DataSet& ds) {
        ds.setValue(QStringLiteral("ORDEM"), ProximaOrdem(ds.value(kCodigo).toString()));
    });
    m_medidas->beforePost.add([](DataSet& ds) {
        // MEDIDA is part of the key, so it is normalised first: " m " and "M" both become "M".
        upperTrim(ds, QStringLiteral("MEDIDA"));
        requireText(ds, QStringLiteral("MEDIDA"), QStringLiteral("Indique a medida."));
    });
}

// Reads one value for the grid type and adds one to it: a highest order of 4 gives 5. No row and a
// null value both give 1, which covers a grid type without measures.
int TTabelaTipoGrelhas::ProximaOrdem(const QString& codigo) {
    // In the update transaction, so that measures added and not yet committed count.
    Query q(m_medidas->updateTransaction(), MasterdataSql("TabelasEspeciaisDados.SelectTabGrelhasLinhas2"));
    q.setParam(kCodigo, codigo);
    q.execute();
    const QVariant max = q.next() ? q.value(0) : QVariant();
    q.close();
    return kv::isNullValue(max) ? 1 : max.toInt() + 1;
}
