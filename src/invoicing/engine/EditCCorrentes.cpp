/*
 * Edits one entry of a customer or supplier current account through a dataset bound to the
 * matching table. Nova or Abrir puts a record in edit state, the setters and change handlers fill
 * the fields that depend on others, Validar checks the entry, and Guardar computes the amounts and
 * posts it. Which columns may be written depends on whether the entry is new, posted by a document
 * or settled, and Editavel gives that answer to the rest of the class. The entity's name and
 * payment terms are held from its last load and serve the validation and the due date.
 */
#include "invoicing/engine/EditCCorrentes.h"

#include "core/common/engine/Codes.h"
#include "core/common/engine/Numbers.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocUtils.h"
#include "invoicing/InvoicingSql.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/SelectSql.h"
#include "platform/db/Db.h"

#include <cmath>

using namespace kv;

namespace {

// Of a row posted by a document or a settlement, what the database lets change.
const QStringList kLivresDeLancada{QStringLiteral("DATA_VENCIMENTO"), QStringLiteral("OBS"),
                                   QStringLiteral("RUBRICA_ID"),      QStringLiteral("REFERENCIA"),
                                   QStringLiteral("DESIGNACAO"),      QStringLiteral("APROVADO_PAGAR"),
                                   QStringLiteral("DATA_APROVACAO")};
// Of a settled manual entry, what stays as it was.
const QStringList kFixasDeLiquidada{QStringLiteral("REFERENCIA"),  QStringLiteral("TIPO_DOC"),
                                    QStringLiteral("DOCUMENTO"),   QStringLiteral("SERIE"),
                                    QStringLiteral("MOEDA"),       QStringLiteral("TIPOVALOR"),
                                    QStringLiteral("TOTAL_MOEDA"), QStringLiteral("IMPOSTO_MOEDA"),
                                    QStringLiteral("ENTIDADE_ID"), QStringLiteral("APROVADO_PAGAR")};
// The columns the dialog edits.
const QStringList kColunas{
    QStringLiteral("DATA"),          QStringLiteral("DATA_VENCIMENTO"), QStringLiteral("DOCUMENTO"),
    QStringLiteral("TIPO_DOC"),      QStringLiteral("SERIE"),           QStringLiteral("DESIGNACAO"),
    QStringLiteral("MOEDA"),         QStringLiteral("TOTAL_MOEDA"),     QStringLiteral("TIPOVALOR"),
    QStringLiteral("IMPOSTO_MOEDA"), QStringLiteral("ENTIDADE_ID"),     QStringLiteral("OBRA_ID"),
    QStringLiteral("REFERENCIA"),    QStringLiteral("RUBRICA_ID"),      QStringLiteral("OBS"),
    QStringLiteral("APROVADO_PAGAR")};

QString TabelaCC(bool clientes) {
    return clientes ? QStringLiteral("CONTAS_CORRENTES_CLI") : QStringLiteral("CONTAS_CORRENTES_FOR");
}

} // namespace

// Only prepares the datasets; no entry is read until Nova or Abrir. One class serves both ledgers
// because the table name is put into the select, the update and the key generator.
TEntradaContaCorrente::TEntradaContaCorrente(TMyDM& dm, bool clientes)
    : m_dm(dm), m_clientes(clientes), m_entrada(std::make_unique<FibDataSet>(dm.WorkDatabase())),
      m_tipos(std::make_unique<FibDataSet>(dm.WorkDatabase())),
      m_condicoes(std::make_unique<TCondicoesPagamento>(dm.WorkDatabase())) {
    const QString tabela = TabelaCC(clientes);
    m_entrada->setObjectName(clientes ? QStringLiteral("ibtCCorrentesCli")
                                      : QStringLiteral("ibtCCorrentesFor"));
    m_entrada->setSelectSql(
        expandMacros(InvoicingSql("CCorrentes.Entrada"), {{QStringLiteral("TN"), tabela}}));
    m_entrada->setUpdateTableName(tabela);
    m_entrada->setKeyFields(QStringLiteral("ID"));
    m_entrada->setKeyGenerator(QStringLiteral("ID"), QStringLiteral("GEN_") + tabela + QStringLiteral("_ID"));
    // The database fills GUID, the balance and the dates' parts.
    m_entrada->setCheckRequired(false);
    m_tipos->setSelectSql(InvoicingSql("CCorrentes.Tipos"));
    m_tipos->setParam(QStringLiteral("DESTINO"), clientes ? 0 : 1);
}

TEntradaContaCorrente::~TEntradaContaCorrente() = default;

void TEntradaContaCorrente::abrir(const QString& guid) {
    m_entrada->close();
    m_entrada->setParam(QStringLiteral("GUID"), guid);
    // The fields and the modify statements are built once per object. The table stays the same
    // between openings, so later calls only change the GUID.
    if (!m_preparada) {
        m_entrada->prepareFields();
        m_entrada->generateModifySql();
        m_preparada = true;
    }
    m_entrada->open();
    m_tipos->close();
    // Depends on m_nova, which is why Nova and Abrir set it before calling this method.
    m_tipos->setParam(QStringLiteral("TODOS"), m_nova ? 0 : 1);
    m_tipos->open();
}

void TEntradaContaCorrente::Nova(qint64 entidade) {
    m_nova = true;
    abrir(QStringLiteral("{00000000-0000-0000-0000-000000000000}"));
    FibDataSet& e = *m_entrada;
    e.append();
    const QDate hoje = QDate::currentDate();
    // The date goes in before the entity because SetEntidade also works out the due date from
    // DATA. In the other order there would be no valid date yet and the due date would stay empty.
    e.setValue(QStringLiteral("DATA"), hoje);
    SetEntidade(entidade);
    e.setValue(QStringLiteral("MOEDA"), QStringLiteral("EUR"));
    e.setValue(QStringLiteral("SERIE"), m_dm.Serie());
    // Starting values only: Guardar replaces the rate and the settled total when it computes the
    // amounts.
    e.setValue(QStringLiteral("CAMBIO"), 1.0);
    e.setValue(QStringLiteral("TOTAL_MOEDA"), 0.0);
    e.setValue(QStringLiteral("IMPOSTO_MOEDA"), 0.0);
    e.setValue(QStringLiteral("TIPOVALOR"), 0);
    e.setValue(QStringLiteral("TOTAL_LIQUIDADO"), 0.0);
    if (!m_clientes) e.setValue(QStringLiteral("APROVADO_PAGAR"), 0);
}

bool TEntradaContaCorrente::Abrir(const QString& guid) {
    m_nova = false;
    abrir(guid);
    if (m_entrada->isEmpty()) return false;
    // Both names are loaded before edit() starts, so SetObra skips its write and opening an entry
    // changes nothing in it.
    carregarEntidade(m_entrada->value(QStringLiteral("ENTIDADE_ID")));
    SetObra(m_entrada->value(QStringLiteral("OBRA_ID")));
    m_entrada->edit();
    return true;
}

void TEntradaContaCorrente::Cancelar() {
    if (m_entrada->isEditing()) m_entrada->cancel();
    m_entrada->close();
    m_tipos->close();
}

bool TEntradaContaCorrente::lancada() const {
    // A filled REF_TIPO is what tells a posted row from a manual entry.
    return !m_entrada->value(QStringLiteral("REF_TIPO")).isNull();
}

bool TEntradaContaCorrente::liquidada() const {
    // Settled in part or whole, definitively or by a settlement still provisional.
    const FibDataSet& e = *m_entrada;
    const double total = e.value(QStringLiteral("TOTAL")).toDouble();
    // Amounts under half a cent count as nothing: 0.004 is a rounding residue, 0.01 is a
    // settlement. The absolute value is needed because credits are stored negative. SALDADO alone
    // counts only with a total that is not zero, since an entry of zero is balanced without any
    // payment.
    return std::abs(e.value(QStringLiteral("TOTAL_LIQUIDADO")).toDouble()) >= 0.005 ||
           std::abs(e.value(QStringLiteral("LIQUIDADO_PENDENTE")).toDouble()) >= 0.005 ||
           (e.value(QStringLiteral("SALDADO")).toBool() && std::abs(total) >= 0.005 &&
            e.value(QStringLiteral("TIPOVALOR")).toInt() != 2);
}

bool TEntradaContaCorrente::Editavel(const QString& campo) const {
    // Answers before any field is read, so it also holds when no record is open.
    if (m_nova || !m_entrada->active() || m_entrada->isEmpty()) return true;
    // The posted test comes first, so a row both posted and settled follows the posted list. The
    // two lists work in opposite senses: this one names what may change, the next what may not.
    // APROVADO_PAGAR, for instance, can change on a posted row but not on a settled manual one.
    if (lancada()) return kLivresDeLancada.contains(campo);
    if (liquidada()) return !kFixasDeLiquidada.contains(campo);
    return true;
}

QStringList TEntradaContaCorrente::SoLeitura() const {
    QStringList r;
    for (const QString& c : kColunas)
        if (!Editavel(c)) r << c;
    return r;
}

void TEntradaContaCorrente::TipoEscolhido(const QString& tipo) {
    if (tipo.isEmpty() || !m_tipos->active()) return;
    // The lookup is in upper case, so a type typed as "ft" finds "FT". An unknown type leaves the
    // kind of value and the decimals as they were.
    if (!m_tipos->locate(QStringLiteral("CODIGO"), tipo.toUpper())) return;
    const QVariant kind = m_tipos->value(QStringLiteral("TIPO_CC"));
    // The type proposes the kind of value, which later decides the sign of the amounts in Guardar.
    // A type with no TIPO_CC leaves the current one.
    if (!kind.isNull() && m_entrada->isEditing() && Editavel(QStringLiteral("TIPOVALOR")))
        m_entrada->setValue(QStringLiteral("TIPOVALOR"), kind.toInt());
    m_decimais = m_tipos->value(QStringLiteral("DECIMAIS_PRECO")).isNull()
                     ? 2
                     : m_tipos->value(QStringLiteral("DECIMAIS_PRECO")).toInt();
}

void TEntradaContaCorrente::DataOuEntidadeMudou() {
    if (!m_entrada->isEditing() || !Editavel(QStringLiteral("DATA_VENCIMENTO"))) return;
    const QDate data = m_entrada->value(QStringLiteral("DATA")).toDate();
    if (!data.isValid()) return;
    // Uses the payment terms of the entity loaded last, so carregarEntidade must have run for the
    // current one. The result replaces a due date typed by hand.
    const QDateTime vence = m_condicoes->GetDataVencimento(QDateTime(data, QTime(0, 0)), m_condPag);
    m_entrada->setValue(QStringLiteral("DATA_VENCIMENTO"), vence.date());
}

void TEntradaContaCorrente::carregarEntidade(const QVariant& id) {
    // Cleared first so that a null ID, an unknown entity or a failed read leaves no name from the
    // previous one. Validar takes an empty name as not found.
    m_nomeEntidade.clear();
    m_condPag = 0;
    if (id.isNull()) return;
    m_dm.Guard([&] {
        db::Transaction tr(m_dm.WorkDatabase(), db::TransactionOptions::reading());
        db::Query q(tr, expandMacros(InvoicingSql("CCorrentes.Entidade"),
                                     {{QStringLiteral("TN"), m_clientes ? QStringLiteral("CLIENTES")
                                                                        : QStringLiteral("FORNECEDORES")}}));
        q.setParam(QStringLiteral("ID"), id);
        q.execute();
        if (q.next()) {
            m_nomeEntidade = q.value(1).toString();
            m_condPag = q.value(2).toInt();
        }
        tr.commit();
    });
}

void TEntradaContaCorrente::SetEntidade(const QVariant& id) {
    if (m_entrada->isEditing() && Editavel(QStringLiteral("ENTIDADE_ID")))
        m_entrada->setValue(QStringLiteral("ENTIDADE_ID"), id);
    // The terms must be loaded before the due date is computed, or it would follow those of the
    // previous entity.
    carregarEntidade(id);
    DataOuEntidadeMudou();
}

void TEntradaContaCorrente::SetObra(const QVariant& id) {
    m_nomeObra.clear();
    // Written only when it differs, so choosing the same works again does not touch the record.
    if (m_entrada->isEditing() && Editavel(QStringLiteral("OBRA_ID")) &&
        m_entrada->value(QStringLiteral("OBRA_ID")) != id)
        m_entrada->setValue(QStringLiteral("OBRA_ID"), id);
    if (id.isNull()) return;
    m_dm.Guard([&] {
        db::Transaction tr(m_dm.WorkDatabase(), db::TransactionOptions::reading());
        db::Query q(tr, InvoicingSql("CCorrentes.Obra"));
        q.setParam(QStringLiteral("ID"), id);
        q.execute();
        if (q.next()) m_nomeObra = q.value(1).toString();
        tr.commit();
    });
}

// Returns the first problem as text for the user, or an empty string when the entry may be saved.
// It can also change the record, as an invalid series is replaced by "-".
QString TEntradaContaCorrente::Validar() {
    FibDataSet& e = *m_entrada;
    if (e.value(QStringLiteral("TIPO_DOC")).toString().trimmed().isEmpty())
        return QStringLiteral("É necessário indicar um tipo de documento!");
    if (e.value(QStringLiteral("DOCUMENTO")).toString().trimmed().isEmpty())
        return QStringLiteral("É necessário indicar um número de documento!");
    // An entity that does not exist is no account.
    if (m_nomeEntidade.isEmpty()) carregarEntidade(e.value(QStringLiteral("ENTIDADE_ID")));
    if (m_nomeEntidade.isEmpty() && Editavel(QStringLiteral("ENTIDADE_ID")))
        return m_clientes ? QStringLiteral("Cliente não encontrado!")
                          : QStringLiteral("Fornecedor não encontrado!");
    if (e.isEditing() && Editavel(QStringLiteral("SERIE")) &&
        !IsSerieValida(e.value(QStringLiteral("SERIE")).toString()))
        e.setValue(QStringLiteral("SERIE"), QStringLiteral("-"));
    // The duplicate check is for new entries only. The procedure receives no ID, so a stored entry
    // could be matched with itself.
    if (!m_nova) return {};
    int existe = 0;
    const bool ok = m_dm.Guard([&] {
        db::Transaction tr(m_dm.WorkDatabase(), db::TransactionOptions::reading());
        db::StoredProc sp(tr, m_clientes ? QStringLiteral("EXISTE_DOC_EM_CC_CLI")
                                         : QStringLiteral("EXISTE_DOC_EM_CC_FOR"));
        // The year is taken from DATA because ANO is filled only in Guardar.
        sp.setParam(QStringLiteral("ANO"), e.value(QStringLiteral("DATA")).toDate().year());
        sp.setParam(QStringLiteral("TIPOVALOR"), e.value(QStringLiteral("TIPOVALOR")));
        sp.setParam(QStringLiteral("DOCUMENTO"), e.value(QStringLiteral("DOCUMENTO")).toString().trimmed());
        sp.setParam(QStringLiteral("ENTIDADE_ID"), e.value(QStringLiteral("ENTIDADE_ID")));
        sp.setParam(QStringLiteral("TIPO_DOC"), e.value(QStringLiteral("TIPO_DOC")).toString().toUpper());
        sp.setParam(QStringLiteral("OBRA_ID"), e.value(QStringLiteral("OBRA_ID")));
        sp.execute();
        existe = sp.output(QStringLiteral("RESULTADO")).toInt();
        tr.commit();
    });
    // A check that could not run refuses the entry instead of passing it as having no duplicate.
    if (!ok) return QStringLiteral("Não foi possível verificar o documento.");
    if (existe == 1)
        return QStringLiteral("Já existe um registo com esse documento, para a mesma entidade e ano!");
    return {};
}

// Does not call Validar, so the caller must do that first. Without a record in edit state it saves
// nothing and returns false.
bool TEntradaContaCorrente::Guardar() {
    FibDataSet& e = *m_entrada;
    if (!e.isEditing()) return false;
    for (const char* f : {"DOCUMENTO", "TIPO_DOC", "REFERENCIA"})
        if (Editavel(QString::fromLatin1(f)))
            e.setValue(QString::fromLatin1(f),
                       e.value(QString::fromLatin1(f)).toString().trimmed().toUpper());
    // A settled or posted entry keeps the amounts it was settled or posted with.
    if (m_nova || (!lancada() && !liquidada())) {
        // The sign typed by the user is dropped and set again from TIPOVALOR: 100 and -100 both
        // become -100 for kind 1, and 100 for the others.
        const double totalMoeda = std::abs(e.value(QStringLiteral("TOTAL_MOEDA")).toDouble());
        const double impostoMoeda = std::abs(e.value(QStringLiteral("IMPOSTO_MOEDA")).toDouble());
        const QDate data = e.value(QStringLiteral("DATA")).toDate();
        e.setValue(QStringLiteral("ANO"), data.year());
        e.setValue(QStringLiteral("MES"), data.month());
        // This is the ISO week, whose year can differ from ANO: 1 January 2027 gives year 2027,
        // month 1 and week 53.
        e.setValue(QStringLiteral("SEMANA"), data.weekNumber());
        // A currency with no rate, or a rate of 0, is taken at 1, which also avoids dividing by
        // zero below. The rate is currency units per unit of the ledger's own: 110 at 1.1 gives
        // 100.
        double cambio = m_dm.GetCambio(e.value(QStringLiteral("MOEDA")).toString(), data).value_or(1.0);
        if (cambio == 0) cambio = 1;
        double total = RoundToDecimals(6, totalMoeda / cambio);
        double imposto = RoundToDecimals(6, impostoMoeda / cambio);
        const int kind = e.value(QStringLiteral("TIPOVALOR")).toInt();
        const double sinal = kind == 1 ? -1 : 1;
        e.setValue(QStringLiteral("CAMBIO"), cambio);
        e.setValue(QStringLiteral("TOTAL_MOEDA"), sinal * totalMoeda);
        e.setValue(QStringLiteral("IMPOSTO_MOEDA"), sinal * impostoMoeda);
        e.setValue(QStringLiteral("TOTAL"), sinal * total);
        e.setValue(QStringLiteral("IMPOSTO"), sinal * imposto);
        // Debit and credit at once is paid on the spot: born settled.
        e.setValue(QStringLiteral("TOTAL_LIQUIDADO"), kind == 2 ? sinal * total : 0.0);
        e.setValue(QStringLiteral("TOTAL_LIQUIDADO_MOEDA"), kind == 2 ? sinal * totalMoeda : 0.0);
        e.setValue(QStringLiteral("DATA_LIQUIDACAO"), kind == 2 ? QVariant(data) : QVariant());
    }
    // Set only on creation, so a later change by someone else keeps the first operator. The name
    // is cut to 30 characters.
    if (m_nova) e.setValue(QStringLiteral("OPERADOR"), m_dm.UserName.left(30));
    return m_dm.Guard([&] { e.post(); });
}
