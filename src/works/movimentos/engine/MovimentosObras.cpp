/*
 * Keeps the movements of one works at a time, for one of six kinds of register. Moving to another
 * works reopens the movements, loaded in pages back from the last rows, and the lines and
 * attachments follow the current one. Data set events carry the rules: works state and rights
 * before a change, amounts on field changes, checks before a post. A row and its supplier entry
 * are written in one transaction, Guardar's or one opened by the events. m_recalculando quiets
 * handlers while code sets values; m_abrindo holds the detail back while rows load.
 */
#include "works/movimentos/engine/MovimentosObras.h"

#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"
#include "platform/db/DbError.h"
#include "core/common/engine/DataSetConditions.h"
#include "platform/data/SelectSql.h"
#include "works/WorksSql.h"

#include <QDate>

#include <stdexcept>

namespace kv {

namespace {

// Indexed by the value of TRegMovTipoDlg, so the rows must keep the order of that enumeration.
// Where a value type is forced, the list of allowed ones holds just that one, as with 4 and {4}.
// Each allowed value is also an index into the texts of ListaTiposValor, so it must lie between 0
// and 7.
const TTipoRegisto kTipos[] = {
    {20031, "Gestão de Lançamento de Custos em Obra", true, 0, 0, std::nullopt, {0, 1}, true, true, true},
    {20041, "Gestão de Lançamento de Receitas em Obra", true, 1, 1, std::nullopt, {2, 3}, false, true, false},
    {20061, "Gestão de Lançamento de Orçamentos de Custo em Obra", false, 4, 2, 4, {4}, true, false, true},
    {20051, "Gestão de Lançamento de Orçamentos de Venda em Obra", false, 5, 2, 5, {5}, false, false, true},
    {20071, "Gestão de Lançamento de Medições de Clientes em Obra", false, 7, 3, 7, {7}, false, false, true},
    {20081,
     "Gestão de Lançamento de Medições de Fornecedores em Obra",
     false,
     6,
     3,
     6,
     {6},
     true,
     false,
     true},
};

const char* const kObraFechadaRegisto = "A obra está inactiva ou concluída: não aceita lançamentos.";
const char* const kLancado =
    "Este movimento foi lançado por um documento: altere ou anule o documento de origem.";

QString S(const char* s) {
    return QString::fromUtf8(s);
}

// Returns a null value both when there is no row and when the first column is null, so callers
// cannot tell the two apart. The value is taken out before the query closes.
QVariant primeiroValor(db::Database& database, const QString& sql, const QVariantMap& params) {
    db::Transaction tr(database, db::TransactionOptions::reading());
    db::Query q(tr, sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it) q.setParam(it.key(), it.value());
    q.execute();
    QVariant v = q.next() ? q.value(0) : QVariant();
    q.close();
    tr.commit();
    return v;
}

} // namespace

// The kind is used as an index without a range check, so it must be one of the six.
const TTipoRegisto& TipoRegisto(TRegMovTipoDlg tipo) {
    return kTipos[static_cast<int>(tipo)];
}

// Each kind has a list of its own name, so registers of different kinds can be open together. Kind
// 0 gives "OBRAS_TIPOVALOR_0" with Débito and Crédito.
QString ListaTiposValor(TRegMovTipoDlg tipo) {
    static const char* const kTextos[] = {"Débito",      "Crédito",     "Facturado", "Recebido",
                                          "Orçamentado", "Orçamentado", "Medições",  "Medições"};
    const QString nome = QStringLiteral("OBRAS_TIPOVALOR_%1").arg(static_cast<int>(tipo));
    LookupList lista;
    for (int v : TipoRegisto(tipo).tiposValor) lista.add(v, QString::fromUtf8(kTextos[v]));
    LookupRegistry::instance().set(nome, lista);
    return nome;
}

// Sets up the data sets and hooks the rules onto their events; nothing is opened until OpenFiles
// is called.
TMovimentosObras::TMovimentosObras(TMyDM& dm, TRegMovTipoDlg tipo, QObject* parent)
    : QObject(parent), m_dm(dm), m_tipo(tipo), m_rights(std::make_unique<TUserAcessos>(dm)) {
    // A new row starts with the kind's first value type; the user picks another.
    LastTipoValor = Registo().tiposValor.value(0);
    m_obras = new FibDataSet(dm.WorkDatabase(), this);
    m_obras->setObjectName(QStringLiteral("ibtObras"));
    m_obras->setSelectSql(WorksSql("MovimentosObras.Obras"));
    m_obras->setReadOnly(true);

    m_movs = new FibDataSet(dm.WorkDatabase(), this);
    m_movs->setObjectName(QStringLiteral("ibtObrasMovs"));
    m_movs->setSelectSql(WorksSql("MovimentosObras.Movimentos"));
    m_movs->setSummarySelectSql(WorksSql("MovimentosObras.MovimentosSomas"));
    m_movs->setUpdateTableName(QStringLiteral("OBRAS_MOVIMENTOS"));
    m_movs->setKeyFields(QStringLiteral("ID"));
    m_movs->setKeyGenerator(QStringLiteral("ID"), QStringLiteral("GEN_OBRAS_MOVIMENTOS_ID"));
    // The source of a posted row is its posting's, never this register's.
    m_movs->setNeverWrittenFields(
        QStringLiteral("REF2TIPO,REF2ID,REF2ORCAMENTO,REF2ORCAMENTO_ID,NOME_ENTIDADE,NOME_RUBRICA"));
    m_movs->beforeInsert.add([this](DataSet& ds) {
        if (!ObraActiva()) Recusar(S(kObraFechadaRegisto));
        if (!m_rights->Cria(Registo().menu)) throw Abort();
        // Reached only when the insert is allowed: the new row is started from the end of the
        // register.
        ds.last();
    });
    // A row posted by a document may go into edit, unlike deletion, because a few of its fields
    // stay open to change; beforePost sorts out which were touched.
    m_movs->beforeEdit.add([this](DataSet&) {
        if (!ObraActiva()) Recusar(S(kObraFechadaRegisto));
        if (!m_rights->Altera(Registo().menu)) throw Abort();
    });
    // The confirmation comes after every refusal, so the user is only asked about a deletion that
    // may go ahead.
    m_movs->beforeDelete.add([this](DataSet& ds) {
        if (!ObraActiva()) Recusar(S(kObraFechadaRegisto));
        if (Lancado(ds)) Recusar(S(kLancado));
        if (!m_rights->Elimina(Registo().menu)) throw Abort();
        if (!AskConfirm(QStringLiteral("Quer mesmo eliminar este registo?"))) throw Abort();
    });
    m_movs->onNewRecord.add([this](DataSet& ds) { NovoMovimento(ds); });
    m_movs->onFieldChange.add([this](Field& f) {
        const QString& n = f.name();
        if (n == QLatin1String("VALOR") || n == QLatin1String("DESCONTO") ||
            n == QLatin1String("IMPOSTO_VALOR") || n == QLatin1String("IMPOSTO_TAXA")) {
            // No test of the flag is needed here, as RecalcMovimento returns at once when it is
            // up.
            RecalcMovimento(f.dataSet());
        } else if (n == QLatin1String("ENTIDADE_ID")) {
            // This branch ignores m_recalculando on purpose of its effect: the entity that
            // NovoMovimento fills in while the flag is up gets its name as well.
            const QVariant id = f.dataSet().value(n);
            f.dataSet().setValue(QStringLiteral("NOME_ENTIDADE"),
                                 id.isNull() ? QVariant() : NomeEntidade(id));
        } else if (n == QLatin1String("TIPO_DOC") && !m_recalculando) {
            TipoDocEscolhido(f.dataSet());
        } else if (n == QLatin1String("MOEDA_ID") && !m_recalculando && !Lancado(f.dataSet())) {
            // The rate is 1 unless Cotacao writes another. A change of CAMBIO does not itself
            // start a recalculation, so the base amounts are worked out again explicitly below.
            double cambio = 1;
            Cotacao(f.dataSet().value(n).toString(), cambio);
            f.dataSet().setValue(QStringLiteral("CAMBIO"), cambio);
            RecalcMovimento(f.dataSet());
        }
    });
    m_movs->beforePost.add([this](DataSet& ds) {
        // For a row posted by a document, each stored field is compared with its old value, and a
        // change outside the editable ones refuses the whole post. When it passes, the method
        // leaves early: no amounts, checks or supplier entry are needed, since those belong to the
        // source document.
        if (Lancado(ds)) {
            for (int i = 0; i < ds.fieldCount(); ++i) {
                const Field& f = ds.field(i);
                if (f.isData() && !EditavelEmLancado(f.name()) && ds.value(i) != ds.oldValue(f.name()))
                    Recusar(S(kLancado));
            }
            return;
        }
        RecalcMovimento(ds);
        const QString erro = Validar(ds);
        if (!erro.isEmpty()) {
            ReportError(erro);
            throw Abort();
        }
        // A post that does not come through Guardar (the grid leaving the row) still
        // writes the row and its supplier entry in one transaction.
        if (!m_movs->assignedUpdateTransaction()) {
            // Lives from here until afterPost commits it or onPostError rolls it back. The data
            // set is told to write into it, so that the supplier entry can follow in the same
            // transaction.
            m_implicito =
                std::make_unique<db::Transaction>(m_dm.WorkDatabase(), db::TransactionOptions::noWait());
            m_implicito->start();
            m_movs->postInto(m_implicito.get());
        }
    });
    m_movs->afterPost.add([this](DataSet&) {
        // Empty when Guardar brought its own transaction, in which case Guardar makes the supplier
        // entry and commits, or when the row was posted by a document.
        if (!m_implicito) return;
        // Moved into a local so that the member is empty however this handler ends, even by a
        // throw.
        std::unique_ptr<db::Transaction> tr = std::move(m_implicito);
        try {
            PostarContaFornecedor(*tr);
            tr->commit();
        } catch (const std::exception& e) {
            const QString texto = TextoErro(e);
            if (tr->isActive()) tr->rollback();
            // The data set must let go of the transaction before it is destroyed on leaving the
            // handler.
            m_movs->postInto(nullptr);
            ReportError(texto);
            throw Abort();
        }
        m_movs->postInto(nullptr);
        Lembrar();
    });
    // The write itself failed, so afterPost will not clean up. If the transaction stayed assigned,
    // the next post would take it for a caller's and open none of its own.
    m_movs->onPostError.add([this](DataSet&, const std::exception&) {
        if (!m_implicito) return;
        if (m_implicito->isActive()) m_implicito->rollback();
        m_implicito.reset();
        m_movs->postInto(nullptr);
    });
    // Comes last because it adds further handlers to m_movs, which has to be set up by then.
    LigarDetalhes();
}

// Database errors get their wording for the user; other exceptions are read as UTF-8, which is how
// PostarContaFornecedor encodes its accented text.
QString TMovimentosObras::TextoErro(const std::exception& e) {
    if (const auto* d = dynamic_cast<const db::DbError*>(&e)) return db::userMessage(*d);
    return QString::fromUtf8(e.what());
}

// Makes the supplier entry of a cost inside the caller's transaction, after the row has been
// written there. Only movements with TIPOMOV 0 and no source document have one; for the others it
// returns 2 without calling the procedure. A result of 0 becomes an exception, so the caller's
// rollback undoes the row as well.
int TMovimentosObras::PostarContaFornecedor(db::Transaction& tr) {
    const FibDataSet& m = *m_movs;
    if (m.value(QStringLiteral("TIPOMOV")).isNull() || m.value(QStringLiteral("TIPOMOV")).toInt() != 0 ||
        !m.value(QStringLiteral("REF2TIPO")).isNull())
        return 2;
    const qint64 id = m.value(QStringLiteral("ID")).toLongLong();
    const int resultado = m_dm.ExecSP_SAVE_MOVIMENTO_EM_CC_FOR(id, tr);
    // Its supplier entry is settled and would no longer say what the cost says: the
    // change is refused, as deleting the cost is.
    if (resultado == 0) throw std::runtime_error(TextoLiquidado(tr, id).toStdString());
    return resultado;
}

// Names the payment when one is found, as in "PAG A/12 de 4" from the columns PAG, A, 12 and 4;
// otherwise the sentence simply leaves the payment out. It reads through the transaction given,
// which is still open at this point.
QString TMovimentosObras::TextoLiquidado(db::Transaction& tr, qint64 movimento) const {
    db::Query q(tr, WorksSql("MovimentosObras.Liquidacao"));
    q.setParam(QStringLiteral("ID"), movimento);
    q.execute();
    QString documento;
    if (q.next())
        documento = QStringLiteral("%1 %2/%3 de %4")
                        .arg(q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                             q.value(2).toString(), q.value(3).toString());
    q.close();
    const QString por = documento.isEmpty() ? QString() : S(" pelo pagamento %1").arg(documento);
    return S("Este custo já foi liquidado%1: o valor, o fornecedor e a data não podem ser alterados. "
             "Lance a diferença num novo movimento.")
        .arg(por);
}

// Keeps the saved row's choices as defaults for the next new one. Called only after a commit, so a
// refused row leaves no trace in them.
void TMovimentosObras::Lembrar() {
    const FibDataSet& m = *m_movs;
    LastTipoValor = m.value(QStringLiteral("TIPOVALOR")).toInt();
    LastEntidade = m.value(QStringLiteral("ENTIDADE_ID"));
    LastTipoDoc = m.value(QStringLiteral("TIPO_DOC")).toString();
    LastObra = m.value(QStringLiteral("OBRA_ID"));
}

TMovimentosObras::~TMovimentosObras() = default;

// Never returns: the exception stops the data set operation whose event called it, so callers need
// no return after it.
void TMovimentosObras::Recusar(const QString& texto) {
    ReportWarning(texto);
    throw Abort();
}

// Can be called again at any time, as it closes everything first. The works are opened before the
// movements, which are filtered by the current one, and the currency and other defaults are in
// place before any row can be added.
bool TMovimentosObras::OpenFiles() {
    CloseFiles();
    const TTipoRegisto& t = Registo();
    try {
        m_obras->open();
        m_obras->first();
        m_moeda = m_dm.GetTabGeralField(QStringLiteral("MOEDA_ID")).toString();
        // With no currency set, or none that has a rate, the register falls back to EUR at a rate
        // of 1.
        if (m_moeda.isEmpty() || !Cotacao(m_moeda, m_cambio)) {
            m_moeda = QStringLiteral("EUR");
            m_cambio = 1;
        }
        LastTipoDoc =
            primeiroValor(m_dm.WorkDatabase(), WorksSql("MovimentosObras.PrimeiroTipoDoc"),
                          {{QStringLiteral("POR_TIPOMOV"), t.porTipoMov ? 1 : 0}, {QStringLiteral("N"), t.n}})
                .toString();
        // The first supplier or customer, depending on the kind, is proposed until a saved
        // movement replaces it.
        LastEntidade = primeiroValor(m_dm.WorkDatabase(),
                                     WorksSql(t.fornecedores ? "MovimentosObras.PrimeiroFornecedor"
                                                             : "MovimentosObras.PrimeiroCliente"),
                                     {});
        AbrirMovimentos();
        ApplyDecimals();
    } catch (const std::exception& e) {
        // Half a register would let the user book on the wrong works: none at all.
        CloseFiles();
        ReportError(QStringLiteral("Não foi possível abrir os movimentos da obra: ") +
                    (dynamic_cast<const db::DbError*>(&e)
                         ? db::userMessage(*static_cast<const db::DbError*>(&e))
                         : QString::fromUtf8(e.what())));
        return false;
    }
    return true;
}

void TMovimentosObras::CloseFiles() {
    // The detail is closed before the movements it hangs on, and what was being typed is
    // cancelled, not saved.
    for (FibDataSet* ds : {m_anexos, m_linhas}) {
        if (ds->isEditing()) ds->cancel();
        ds->close();
    }
    m_linhasDe = QVariant();
    if (m_movs->isEditing()) m_movs->cancel();
    m_movs->close();
    m_obras->close();
}

// Reads the movements of the current works afresh, from the last page. An edit still open is
// cancelled, so anything to be kept must be saved before calling this.
void TMovimentosObras::AbrirMovimentos() {
    if (m_movs->isEditing()) m_movs->cancel();
    m_movs->close();
    const TTipoRegisto& t = Registo();
    // With no works to show, the parameter is -1 instead of null.
    m_movs->setParam(QStringLiteral("OBRA_ID"), ObraId().isNull() ? QVariant(qint64(-1)) : ObraId());
    // The macro names the column and N the value that tell the kinds apart: costs go by TIPOMOV
    // with 0, cost budgets by TIPOVALOR with 4.
    m_movs->setMacro(QStringLiteral("TIPO"), t.porTipoMov ? QStringLiteral("TIPOMOV") : QStringLiteral("TIPOVALOR"));
    m_movs->setParam(QStringLiteral("N"), t.n);
    m_movs->setParam(QStringLiteral("FORNECEDORES"), t.fornecedores ? 1 : 0);
    // Needed on the first opening only; later ones find the statements already generated.
    if (m_movs->insertSql().isEmpty()) {
        m_movs->prepareFields();
        m_movs->generateModifySql();
    }
    // Each opening goes back to a single page, however many had been loaded for the previous works
    // or filter.
    m_paginas = 1;
    m_movs->applyConditions();
    // The page limit is set before the opening, so that only the rows of the page are read.
    m_temAnteriores = PosicionarPagina();
    m_abrindo = true;
    try {
        m_movs->open();
        m_movs->last();
    } catch (...) {
        // Lowered on failure too, or the lines would no longer follow the movements.
        m_abrindo = false;
        throw;
    }
    m_abrindo = false;
    SeguirMovimento();
    emit obraMudou();
}

// Finds the first row of the last m_paginas pages and limits the movements to the rows from it on.
// Returns true when such a limit is in place, and false when every row is to be shown.
bool TMovimentosObras::PosicionarPagina() {
    static const QString kJanela = QStringLiteral("Pagina");
    // The old limit is lifted first; otherwise the search for the new start would see only the
    // rows already loaded.
    if (m_movs->hasCondition(kJanela)) m_movs->setConditionEnabled(kJanela, false);
    if (m_movs->fieldCount() == 0) m_movs->prepareFields();
    // The kind's rows of the works with the grid's filter: where the last pages start.
    const FilterSql onde = SelectionCondition(*m_movs);
    QHash<QString, QString> macros;
    macros.insert(QStringLiteral("CONDICAO"), onde.isEmpty() ? QStringLiteral("1 = 1") : onde.text);
    db::Transaction tr(m_dm.WorkDatabase(), db::TransactionOptions::reading());
    db::Query q(tr, expandMacros(WorksSql("MovimentosObras.InicioPagina"), macros));
    for (auto it = onde.params.cbegin(); it != onde.params.cend(); ++it) q.setParam(it.key(), it.value());
    // If a page held 100 rows, two pages would skip 199 and land on the 200th row from the end,
    // which is itself part of the window.
    q.setParam(QStringLiteral("SALTAR"), m_paginas * Pagina - 1);
    q.execute();
    const bool ha = q.next();
    const QVariant data = ha ? q.value(0) : QVariant(), doc = ha ? q.value(1) : QVariant(),
                   id = ha ? q.value(2) : QVariant();
    q.close();
    tr.commit();
    // Fewer rows than the pages (or no date to start from): every row.
    if (!ha || data.isNull()) return false;
    // Rows in (DATA, DOCUMENTO, ID) order from the page's first on; a null document comes
    // before any other of its day, as the index has it.
    const QString texto =
        doc.isNull() ? QStringLiteral("OM.DATA >= :PAG_DATA AND (OM.DATA > :PAG_DATA OR OM.DOCUMENTO IS NOT NULL "
                                      "OR OM.ID >= :PAG_ID)")
                     : QStringLiteral("OM.DATA >= :PAG_DATA AND (OM.DATA > :PAG_DATA OR OM.DOCUMENTO > :PAG_DOC "
                                      "OR (OM.DOCUMENTO = :PAG_DOC AND OM.ID >= :PAG_ID))");
    // Say the window starts at day D, document 12, ID 40. Then document 12 with ID 41, document 13
    // of that day and everything of later days get in, while document 12 with ID 39 stays out.
    // Without the leading test on DATA, an earlier day with a higher document would get in as
    // well.
    QVariantMap params{{QStringLiteral("PAG_DATA"), data}, {QStringLiteral("PAG_ID"), id}};
    if (!doc.isNull()) params.insert(QStringLiteral("PAG_DOC"), doc);
    m_movs->setCondition(kJanela, texto, true, params);
    // The sums leave the page limit out, so they cover every row of the works and filter and not
    // just the rows loaded.
    m_movs->setConditionInSummaries(kJanela, false);
    return true;
}

bool TMovimentosObras::HaAnteriores() const {
    return m_movs->active() && m_temAnteriores;
}

// Widens the window by one page and reads it again, returning how many rows that added. It does
// nothing during an edit, as the refresh would replace the row being typed.
int TMovimentosObras::CarregarAnteriores() {
    if (!HaAnteriores() || m_movs->isEditing()) return 0;
    const int antes = m_movs->recordCount();
    // The page start is always counted from the end, so one more page moves it further back and
    // still covers the rows already shown.
    ++m_paginas;
    m_temAnteriores = PosicionarPagina();
    m_abrindo = true;
    try {
        m_movs->refresh();
    } catch (...) {
        m_abrindo = false;
        throw;
    }
    m_abrindo = false;
    SeguirMovimento();
    return m_movs->recordCount() - antes;
}

void TMovimentosObras::CarregarTodos() {
    if (!HaAnteriores() || m_movs->isEditing()) return;
    // The name must match the one PosicionarPagina gives its condition. The limit comes back with
    // the next AbrirMovimentos.
    m_movs->setConditionEnabled(QStringLiteral("Pagina"), false);
    m_temAnteriores = false;
    m_movs->refresh();
}

// The start of the page depends on the filter, so the movements are reopened from it and not just
// refreshed.
void TMovimentosObras::FiltroMudou() {
    if (!m_obras->active()) return;
    AbrirMovimentos();
}

// An invalid value when there is no current works; AbrirMovimentos turns it into -1.
QVariant TMovimentosObras::ObraId() const {
    if (!m_obras->active() || m_obras->isEmpty()) return {};
    return m_obras->value(QStringLiteral("ID"));
}

// Only a value of 1 in either column closes the works: a null reads as 0 and leaves it open. With
// no works at all, nothing may be booked.
bool TMovimentosObras::ObraActiva() const {
    if (!m_obras->active() || m_obras->isEmpty()) return false;
    return m_obras->value(QStringLiteral("INACTIVO")).toInt() != 1 &&
           m_obras->value(QStringLiteral("CONCLUIDA")).toInt() != 1;
}

// Accepts the ID as typed, spaces around it included. Text that is not a number is treated like an
// ID that does not exist, and an empty message makes the failure silent.
bool TMovimentosObras::MostrarObra(const QVariant& id, const QString& naoEncontrada) {
    bool ok = false;
    const qint64 n = id.toString().trimmed().toLongLong(&ok);
    if (!ok || !m_obras->active() || !m_obras->locate(QStringLiteral("ID"), n)) {
        if (!naoEncontrada.isEmpty()) ReportWarning(naoEncontrada);
        return false;
    }
    AbrirMovimentos();
    return true;
}

void TMovimentosObras::ObraPrimeira() {
    if (!m_obras->active()) return;
    m_obras->first();
    AbrirMovimentos();
}

void TMovimentosObras::ObraAnterior() {
    // Already at the first works, so the movements are not read again for nothing.
    if (!m_obras->active() || m_obras->bof()) return;
    m_obras->prior();
    AbrirMovimentos();
}

void TMovimentosObras::ObraSeguinte() {
    if (!m_obras->active()) return;
    const int antes = m_obras->recNo();
    m_obras->next();
    // Going on from the last works leaves the row number as it was, and the movements are then not
    // reopened.
    if (m_obras->recNo() != antes) AbrirMovimentos();
}

void TMovimentosObras::ObraUltima() {
    if (!m_obras->active()) return;
    m_obras->last();
    AbrirMovimentos();
}

// Lists only the document types of this kind, under a name that carries the kind's number, so
// another kind's register does not replace it.
QString TMovimentosObras::ListaTiposDoc() const {
    const TTipoRegisto& t = Registo();
    const QString nome = QStringLiteral("OBRAS_TIPOSDOC_%1").arg(static_cast<int>(m_tipo));
    LookupList lista;
    db::Transaction tr(m_dm.WorkDatabase(), db::TransactionOptions::reading());
    db::Query q(tr, WorksSql("MovimentosObras.TiposDoc"));
    q.setParam(QStringLiteral("POR_TIPOMOV"), t.porTipoMov ? 1 : 0);
    q.setParam(QStringLiteral("N"), t.n);
    q.execute();
    while (q.next())
        lista.add(q.value(0), q.value(0).toString() + QStringLiteral(" - ") + q.value(1).toString());
    q.close();
    tr.commit();
    LookupRegistry::instance().set(nome, lista);
    return nome;
}

bool TMovimentosObras::Cotacao(const QString& moeda, double& cambio) const {
    return m_dm.GetCotacao(moeda, cambio);
}

// The flag keeps the handlers out while defaults go in: otherwise setting TIPO_DOC could replace
// the value type, and setting MOEDA_ID would look up a rate that is already held in m_cambio.
void TMovimentosObras::NovoMovimento(DataSet& ds) {
    const TTipoRegisto& t = Registo();
    m_recalculando = true;
    ds.setValue(QStringLiteral("DATA"), QDate::currentDate());
    ds.setValue(QStringLiteral("TIPO_DOC"), LastTipoDoc.isEmpty() ? QVariant() : QVariant(LastTipoDoc));
    // A forced value type wins over the one last used.
    ds.setValue(QStringLiteral("TIPOVALOR"), t.tipoValorForcado ? *t.tipoValorForcado : LastTipoValor);
    ds.setValue(QStringLiteral("TIPOMOV"), t.tipoMov);
    ds.setValue(QStringLiteral("MOEDA_ID"), m_moeda);
    ds.setValue(QStringLiteral("CAMBIO"), m_cambio);
    if (!ObraId().isNull()) ds.setValue(QStringLiteral("OBRA_ID"), ObraId());
    ds.setValue(QStringLiteral("ENTIDADE_ID"), LastEntidade);
    for (const char* f : {"VALOR", "DESCONTO", "IMPOSTO_TAXA", "IMPOSTO_VALOR", "TOTAL", "VALOR_BASE",
                          "DESCONTO_BASE", "IMPOSTO_VALOR_BASE", "TOTAL_BASE"})
        ds.setValue(QString::fromLatin1(f), 0);
    m_recalculando = false;
}

// Works out the totals and base amounts from the row's inputs and writes all of them back, since a
// button with its value x may change the inputs too. A row posted by a document is left alone: its
// amounts belong to that document.
void TMovimentosObras::RecalcMovimento(DataSet& ds, TBotaoValor botao, double x) {
    if (m_recalculando || !ds.isEditing() || Lancado(ds)) return;
    m_recalculando = true;
    TValoresMovimento d;
    d.valor = ds.value(QStringLiteral("VALOR")).toDouble();
    d.desconto = ds.value(QStringLiteral("DESCONTO")).toDouble();
    d.impostoValor = ds.value(QStringLiteral("IMPOSTO_VALOR")).toDouble();
    d.impostoTaxa = ds.value(QStringLiteral("IMPOSTO_TAXA")).toDouble();
    const QVariant tv = ds.value(QStringLiteral("TIPOVALOR"));
    const TValoresMovimento m =
        CalcularValoresMovimento(d, tv.isNull() ? std::nullopt : std::optional<int>(tv.toInt()),
                                 ds.value(QStringLiteral("CAMBIO")).toDouble(), botao, x);
    ds.setValue(QStringLiteral("VALOR"), m.valor);
    ds.setValue(QStringLiteral("DESCONTO"), m.desconto);
    ds.setValue(QStringLiteral("IMPOSTO_VALOR"), m.impostoValor);
    ds.setValue(QStringLiteral("IMPOSTO_TAXA"), m.impostoTaxa);
    ds.setValue(QStringLiteral("TOTAL"), m.total);
    ds.setValue(QStringLiteral("VALOR_BASE"), m.valorBase);
    ds.setValue(QStringLiteral("DESCONTO_BASE"), m.descontoBase);
    ds.setValue(QStringLiteral("IMPOSTO_VALOR_BASE"), m.impostoValorBase);
    ds.setValue(QStringLiteral("TOTAL_BASE"), m.totalBase);
    // Can be cleared outright, as the method only gets this far when the flag was down on entry.
    m_recalculando = false;
}

// Returns the first problem found, or an empty text when the row may be written. It also fills in
// the year, month and week, so it has to run before the post and not merely as a check.
QString TMovimentosObras::Validar(DataSet& ds) {
    const auto vazio = [&ds](const char* f) {
        return ds.value(QString::fromLatin1(f)).toString().trimmed().isEmpty();
    };
    if (ds.value(QStringLiteral("DATA")).isNull()) return S("A campo \"Data\" deve conter um valor!");
    if (vazio("TIPO_DOC")) return S("O campo \"Tipo Doc.\" deve conter um valor!");
    if (ds.value(QStringLiteral("TIPOVALOR")).isNull())
        return S("O campo \"Tipo Valor\" deve conter um valor!");
    if (vazio("DOCUMENTO")) return S("O campo \"Documento\" deve conter um valor!");
    const QVariant entidade = ds.value(QStringLiteral("ENTIDADE_ID"));
    // An entity is optional, but one that is given must exist among the suppliers or customers of
    // this kind.
    if (!entidade.isNull() && !EntidadeExiste(entidade))
        return S("O campo \"Entidade\" deve apontar para uma entidade existente!");
    const QDate data = ds.value(QStringLiteral("DATA")).toDate();
    ds.setValue(QStringLiteral("ANO"), data.year());
    ds.setValue(QStringLiteral("MES"), data.month());
    // Qt counts ISO weeks, so a 1 January that falls on a Friday gets week 53 beside the new year
    // in ANO.
    ds.setValue(QStringLiteral("SEMANA"), data.weekNumber());
    return {};
}

// Takes the second column of the same statement whose first column EntidadeExiste tests; null when
// there is no such entity.
QVariant TMovimentosObras::NomeEntidade(const QVariant& id) const {
    db::Transaction tr(m_dm.WorkDatabase(), db::TransactionOptions::reading());
    db::Query q(tr,
                WorksSql(Registo().fornecedores ? "MovimentosObras.Fornecedor" : "MovimentosObras.Cliente"));
    q.setParam(QStringLiteral("ID"), id);
    q.execute();
    const QVariant nome = q.next() ? q.value(1) : QVariant();
    q.close();
    tr.commit();
    return nome;
}

bool TMovimentosObras::EntidadeExiste(const QVariant& id) const {
    return !primeiroValor(
                m_dm.WorkDatabase(),
                WorksSql(Registo().fornecedores ? "MovimentosObras.Fornecedor" : "MovimentosObras.Cliente"),
                {{QStringLiteral("ID"), id}})
                .isNull();
}

// Lets the document type set the value type and movement type of the row. The query gives TIPOMOV
// first and TIPOVALOR second. When the type is unknown or has no value type, both fields stay as
// they are; when only its movement type is missing, the kind's own is used.
void TMovimentosObras::TipoDocEscolhido(DataSet& ds) {
    if (!ds.isEditing() || Lancado(ds)) return;
    db::Transaction tr(m_dm.WorkDatabase(), db::TransactionOptions::reading());
    db::Query q(tr, WorksSql("MovimentosObras.TipoDoc"));
    q.setParam(QStringLiteral("CODIGO"), ds.value(QStringLiteral("TIPO_DOC")));
    q.execute();
    if (q.next()) {
        const TTipoRegisto& t = Registo();
        // A kind that forces its value type keeps it.
        if (!t.tipoValorForcado && !q.value(1).isNull()) {
            ds.setValue(QStringLiteral("TIPOVALOR"), q.value(1));
            ds.setValue(QStringLiteral("TIPOMOV"), q.value(0).isNull() ? QVariant(t.tipoMov) : q.value(0));
            // The value type is an input to the amounts, so they are worked out again.
            RecalcMovimento(ds);
        }
    }
    q.close();
    tr.commit();
}

// A filled REF2TIPO marks a row posted by a document. The field is looked for first, so a data set
// without it simply counts as not posted.
bool TMovimentosObras::Lancado(const DataSet& ds) {
    return ds.active() && !ds.isEmpty() && ds.findField(QStringLiteral("REF2TIPO")) &&
           !ds.value(QStringLiteral("REF2TIPO")).isNull();
}

// The fields that may still change on a row posted by a document; beforePost refuses a change to
// any other.
bool TMovimentosObras::EditavelEmLancado(const QString& campo) {
    static const QStringList editaveis{QStringLiteral("DESCRICAO"), QStringLiteral("RUBRICA_ID"),
                                       QStringLiteral("FRACCAO_ID"), QStringLiteral("OBS")};
    return editaveis.contains(campo, Qt::CaseInsensitive);
}

// Saves the row being edited together with its supplier entry, all or nothing. Returns true when
// there was nothing to save, so callers can use it as permission to go on, and false when the row
// was refused, with the reason already told.
bool TMovimentosObras::Guardar() {
    FibDataSet& m = *m_movs;
    if (!m.isEditing()) return true;
    const bool inserindo = m.state() == DataSetState::Insert;
    QVector<QVariant> digitados;
    // Copied before the post because a later rollback takes the row away, and the values go back
    // by the same field index.
    for (int i = 0; i < m.fieldCount(); ++i) digitados << m.value(i);
    // No wait: a movement another user is saving is told at once, never waited on.
    db::Transaction tr(m_dm.WorkDatabase(), db::TransactionOptions::noWait());
    // With a transaction assigned, beforePost opens none of its own and afterPost leaves the
    // supplier entry to this method.
    m.postInto(&tr);
    try {
        tr.start();
        m.post();
        // Has to follow the post, as it works from the ID of the row just written in this
        // transaction.
        PostarContaFornecedor(tr);
        tr.commit();
    } catch (const Abort&) {
        // Refused before anything was written: the row is still in edit.
        if (tr.isActive()) tr.rollback();
        m.postInto(nullptr);
        return false;
    } catch (const std::exception& e) {
        const QString texto = TextoErro(e);
        // The rollback takes the row back out of the data set: it goes into edit again
        // with what was typed.
        if (tr.isActive()) tr.rollback();
        m.postInto(nullptr);
        try {
            if (!m.isEditing()) {
                // Adding the row again runs the defaults of NovoMovimento, which the typed values
                // then replace.
                if (inserindo)
                    m.append();
                else
                    m.edit();
                // Keeps the restored amounts exactly as they were, without a recalculation after
                // each field. On an insert the old ID is left out, so the row keeps the key of the
                // new attempt.
                m_recalculando = true;
                for (int i = 0; i < m.fieldCount() && i < digitados.size(); ++i)
                    if (m.field(i).isData() && !(inserindo && m.field(i).name() == QLatin1String("ID")))
                        m.setValue(i, digitados[i]);
                m_recalculando = false;
            }
        } catch (...) {
            // If the row cannot be put back into edit, the original error is still the one
            // reported below.
            m_recalculando = false;
        }
        ReportError(texto);
        return false;
    }
    // The transaction is local to this method, so the data set must not keep pointing to it.
    m.postInto(nullptr);
    Lembrar();
    return true;
}

// The checks and the question are in beforeDelete. An Abort from there has already been explained
// or was the user's own answer, so it only yields false, while a database error is reported here.
bool TMovimentosObras::Eliminar() {
    if (!m_movs->active() || m_movs->isEmpty()) return false;
    try {
        m_movs->deleteRecord();
    } catch (const Abort&) {
        return false;
    } catch (const db::DbError& e) {
        ReportError(db::userMessage(e));
        return false;
    }
    return true;
}

} // namespace kv
