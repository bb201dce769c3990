/*
 * Keeps the costs of one equipment in a memory table whose events do the work: inserts and edits
 * are checked for state and rights, a post saves through m_regras, a delete withdraws. AbrirCustos
 * fills the table from the database and CampoMudou recomputes amounts as columns change. Two flags
 * keep these events from answering the class's own writes: m_carregando while rows load,
 * m_aCalcular while computed values are written. Refusals travel as Abort. SeguirCusto listens to
 * the table's moves and opens the attachments by the GUID of the focused cost. OpenFiles has to
 * run first, since it opens the sets the rest works on.
 */
#include "works/equipamentos/engine/GestaoCustosEquipamentos.h"

#include "core/common/engine/Anexos.h"
#include "core/rights/engine/Acessos.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"
#include "works/WorksSql.h"

namespace kv {

namespace gestao_custos_equip_int {

// Latin-1 is enough here because the column and object names passed in are plain ASCII; Recusar
// converts its accented messages from UTF-8 instead.
QString GC(const char* n) {
    return QString::fromLatin1(n);
}

// The columns a cost is saved from; the rest of the row is what the database gave back.
const char* const kCamposGestao[] = {"ID",          "GUID",          "EQUIPAMENTO_ID", "DATA",          "DOCUMENTO",
                               "DESCRICAO",   "SERIE",         "FORNECEDOR_PK",  "RUBRICA_ID",    "QTD",
                               "VALOR",       "DESCONTO",      "IMPOSTO_VALOR",  "IMPOSTO_TAXA",  "TOTAL",
                               "VALOR_BASE",  "DESCONTO_BASE", "IMPOSTO_VALOR_BASE", "TOTAL_BASE", "MOEDA_ID",
                               "CAMBIO",      "CONTADOR",      "TIPO_CUSTO_ID",  "OBS",           "OK"};

// The amounts that Calcular and GravarCusto copy back into the row. QTD and CAMBIO start a
// recalculation but are not in this list, so the copy back never overwrites them.
const char* const kValoresGestao[] = {"VALOR",      "DESCONTO",      "IMPOSTO_VALOR",      "IMPOSTO_TAXA", "TOTAL",
                                "VALOR_BASE", "DESCONTO_BASE", "IMPOSTO_VALOR_BASE", "TOTAL_BASE"};

// Case is ignored, so "qtd" matches "QTD" however the data set spells its field names.
bool GcEhCampo(const QString& nome, std::initializer_list<const char*> campos) {
    for (const char* c : campos)
        if (nome.compare(QLatin1String(c), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// A guid no cost has: the attachments of no cost.
const char* const kGuidNenhum = "-";

} // namespace gestao_custos_equip_int

using namespace gestao_custos_equip_int;

TGestaoCustosEquipamentos::TGestaoCustosEquipamentos(TMyDM& dm, QObject* parent)
    : QObject(parent), m_dm(dm), m_regras(dm) {
    m_equipamentos = new FibDataSet(dm.WorkDatabase(), this);
    m_equipamentos->setObjectName(GC("ibtEquipamentos"));
    m_equipamentos->setSelectSql(WorksSql("CustosEquipamentos.Equipamentos"));
    m_equipamentos->setReadOnly(true);

    m_custos = new MemTable(this);
    m_custos->setObjectName(GC("ibtMovs"));
    MemTable& t = *m_custos;
    t.addField(GC("ID"), FieldType::LargeInt);
    t.addField(GC("GUID"), FieldType::String, 38);
    t.addField(GC("EQUIPAMENTO_ID"), FieldType::LargeInt);
    t.addField(GC("DATA"), FieldType::Date);
    t.addField(GC("DOCUMENTO"), FieldType::String, 20).setUpperCase(true);
    t.addField(GC("DESCRICAO"), FieldType::String, 100);
    t.addField(GC("SERIE"), FieldType::String, 3);
    t.addField(GC("FORNECEDOR_PK"), FieldType::String, 15);
    t.addField(GC("RUBRICA_ID"), FieldType::String, 30);
    for (const char* n : {"QTD", "VALOR", "DESCONTO", "IMPOSTO_VALOR", "IMPOSTO_TAXA", "TOTAL", "VALOR_BASE",
                          "DESCONTO_BASE", "IMPOSTO_VALOR_BASE", "TOTAL_BASE", "CAMBIO"})
        t.addField(GC(n), FieldType::Float).setDisplayFormat(QStringLiteral("#,##0.00"));
    t.addField(GC("MOEDA_ID"), FieldType::String, 5);
    t.addField(GC("CONTADOR"), FieldType::Integer);
    t.addField(GC("TIPO_CUSTO_ID"), FieldType::SmallInt);
    t.addField(GC("OBS"), FieldType::Memo);
    t.addField(GC("OK"), FieldType::SmallInt);
    t.addField(GC("OPERADOR"), FieldType::String, 20);
    t.addField(GC("LASTCHANGE"), FieldType::DateTime);
    t.addField(GC("EQUIPAMENTO_NOME"), FieldType::String, 100);
    t.addField(GC("FORNECEDOR_NOME"), FieldType::String, 100);
    t.addField(GC("RUBRICA_NOME"), FieldType::String, 100);

    // Every way into a change asks the rights of one equipment's costs and an active
    // equipment; the save and the delete carry the cost's application with them.
    t.beforeInsert.add([this](DataSet&) {
        // Without this test, rows added by a load would be held to the rules for typed ones, and
        // the costs of an inactive equipment could not be shown.
        if (m_carregando) return;
        if (!EquipamentoActivo()) Recusar("Equipamento não encontrado!");
        if (!TUserAcessos(m_dm).Cria(kMenu)) throw Abort();
    });
    t.beforeEdit.add([this](DataSet&) {
        if (m_carregando) return;
        if (!EquipamentoActivo()) Recusar("Equipamento não encontrado!");
        if (!TUserAcessos(m_dm).Altera(kMenu)) throw Abort();
    });
    t.onNewRecord.add([this](DataSet& c) {
        if (!m_carregando) NovoCusto(c);
    });
    t.beforePost.add([this](DataSet& c) {
        if (!m_carregando) GravarCusto(c);
    });
    t.beforeDelete.add([this](DataSet& c) {
        if (!m_carregando) EliminarCusto(c);
    });
    // No flag is tested here because CampoMudou tests both itself.
    t.onFieldChange.add([this](Field& f) { CampoMudou(f); });

    m_anexos = new FibDataSet(dm.WorkDatabase(), this);
    m_anexos->setObjectName(GC("ibtMovsAnexos"));
    m_anexos->setSelectSql(WorksSql("CustosEquipamentos.Anexos"));
    m_anexos->setUpdateTableName(GC("EQUIPAMENTOS_CUSTOS_ANEXOS"));
    m_anexos->setKeyFields(GC("ID"));
    m_anexos->setKeyGenerator(GC("ID"), GC("GEN_EQUIPAMENTOS_CUSTOS_ANX_ID"));
    m_anexos->setParam(GC("PARENT_GUID"), GC(kGuidNenhum));
    m_anexos->prepareFields();
    m_anexos->generateModifySql();
    // Attachments hang on a saved cost of an active equipment.
    m_anexos->beforeInsert.add([this](DataSet&) {
        if (!EquipamentoActivo()) Recusar("Equipamento não encontrado!");
        // The tie to the cost is its GUID, which GravarCusto copies into the row only after a
        // successful save. A row still in insert is refused even if it already holds a GUID.
        if (m_custos->state() == DataSetState::Insert || m_custos->isEmpty() ||
            isNullValue(m_custos->value(GC("GUID"))))
            Recusar("Guarde o registo principal primeiro!");
        if (!TUserAcessos(m_dm).Cria(kMenu)) throw Abort();
    });
    m_anexos->beforeEdit.add([this](DataSet&) {
        if (!EquipamentoActivo()) Recusar("Equipamento não encontrado!");
        if (!TUserAcessos(m_dm).Altera(kMenu)) throw Abort();
    });
    m_anexos->beforeDelete.add([this](DataSet&) {
        if (!EquipamentoActivo()) Recusar("Equipamento não encontrado!");
        if (!TUserAcessos(m_dm).Elimina(kMenu)) throw Abort();
        // Asked last, so nobody is made to confirm a deletion that the state or the rights would
        // refuse anyway.
        if (!AskConfirm(QStringLiteral("Quer mesmo eliminar este registo?"))) throw Abort();
    });
    m_anexos->beforePost.add([this](DataSet& a) {
        a.setValue(GC("PARENT_GUID"), m_custos->value(GC("GUID")));
        a.setValue(GC("EQUIPAMENTO_ID"), m_custos->value(GC("EQUIPAMENTO_ID")));
    });
    // The content goes by the attachment's ID once the row is written; the binding
    // stamps the creator and the time.
    m_anexosBlob = std::make_unique<AnexoBlobTableOwn>(dm.WorkDatabase(), GC("EQUIPAMENTOS_CUSTOS_ANEXOS"));
    // The binding gets a bare pointer to the blob table. The header declares m_anexosBlob before
    // m_anexosBinding, so the binding is destroyed first; keep that order.
    m_anexosBinding = std::make_unique<AnexosNotasBinding>(dm.Anexos(), *m_anexos, m_anexosBlob.get());

    // afterInsert is included so that a new cost stops showing the attachments of the row just
    // left; afterPost then picks up the GUID that the save gave it.
    for (DataSet::Handler* h : {&t.afterScroll, &t.afterPost, &t.afterCancel, &t.afterDelete, &t.afterInsert})
        h->add([this](DataSet&) { SeguirCusto(); });
}

// Defined here and not in the header, which only forward-declares the types held by the unique_ptr
// members; their deletion needs the full types.
TGestaoCustosEquipamentos::~TGestaoCustosEquipamentos() = default;

// Shows the reason and then throws, so nothing after a call to it runs. Inside a before-event the
// Abort is what stops the operation.
void TGestaoCustosEquipamentos::Recusar(const char* mensagem) const {
    ReportWarning(QString::fromUtf8(mensagem));
    throw Abort();
}

// An exception derived from std::exception is shown here and becomes false, so the caller has no
// message of its own to give.
bool TGestaoCustosEquipamentos::OpenFiles() {
    try {
        LookupList tipos;
        const QStringList nomes = TiposCustoEquipamento();
        // The key is the position in the list: the third name gets key 2. Reordering the names
        // would therefore shift the keys.
        for (int i = 0; i < nomes.size(); ++i) tipos.add(i, nomes[i]);
        LookupRegistry::instance().set(QLatin1String(TRegCustosEquipamentos::kListaTipos), tipos);
        m_regras.LastTipoCusto = 0;
        m_equipamentos->close();
        m_equipamentos->open();
        m_equipamentos->first();
        m_regras.LastEquipamento =
            m_equipamentos->isEmpty() ? QVariant() : m_equipamentos->value(GC("ID"));
        AbrirCustos();
    } catch (const std::exception& e) {
        ReportError(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

// Rows still being typed are cancelled, not posted; a cost that should be kept has to go through
// Gravar before this call.
void TGestaoCustosEquipamentos::CloseFiles() {
    if (m_anexos->isEditing()) m_anexos->cancel();
    m_anexos->close();
    m_anexosDe = QVariant();
    if (m_custos->isEditing()) m_custos->cancel();
    m_custos->close();
    m_equipamentos->close();
}

// A cost being typed is cancelled first. The rows are then copied from a short-lived query into
// the memory table, so edits touch only that copy until GravarCusto or EliminarCusto reaches the
// database. With no equipment the table is still opened, empty.
void TGestaoCustosEquipamentos::AbrirCustos() {
    if (m_custos->isEditing()) m_custos->cancel();
    m_carregando = true;
    try {
        m_custos->close();
        m_custos->open();
        if (m_equipamentos->active() && !m_equipamentos->isEmpty()) {
            FibDataSet rows(m_dm.WorkDatabase());
            rows.setSelectSql(WorksSql("CustosEquipamentos.Custos"));
            rows.setParam(GC("MAS_ID"), m_equipamentos->value(GC("ID")));
            rows.open();
            m_custos->loadFromDataSet(rows);
            rows.close();
        }
        m_custos->last();
    } catch (...) {
        // The flag has to come down on failure too; left up, later inserts, edits, posts and
        // deletes would skip their checks and the save itself.
        m_carregando = false;
        throw;
    }
    m_carregando = false;
    m_anexosDe = QVariant();
    SeguirCusto();
}

// A null INACTIVO converts to 0 and so counts as active; with no equipment in focus the answer is
// false.
bool TGestaoCustosEquipamentos::EquipamentoActivo() const {
    return m_equipamentos->active() && !m_equipamentos->isEmpty() &&
           m_equipamentos->value(GC("INACTIVO")).toInt() == 0;
}

// Equipment 12 named "Grua" gives "12 - Grua"; with no equipment the title is empty.
QString TGestaoCustosEquipamentos::TituloImpressao() const {
    if (!m_equipamentos->active() || m_equipamentos->isEmpty()) return {};
    return m_equipamentos->value(GC("ID")).toString() + QStringLiteral(" - ") +
           m_equipamentos->value(GC("NOME")).toString();
}

// Each name in kCamposGestao is read straight from the row, so a column added to that list also
// needs its field in the constructor.
TCusto TGestaoCustosEquipamentos::CustoDe(const DataSet& c) const {
    TCusto k;
    for (const char* n : kCamposGestao) k.insert(GC(n), c.value(GC(n)));
    return k;
}

// The defaults go in with m_aCalcular raised. Otherwise each write would start CampoMudou, which
// could calculate on a half-filled row or replace a default CAMBIO with a looked-up one. Defaults
// that have no column in the table are skipped.
void TGestaoCustosEquipamentos::NovoCusto(DataSet& c) {
    const QVariant equipamento = m_equipamentos->value(GC("ID"));
    const TCusto k = m_regras.NovoCusto(equipamento);
    m_aCalcular = true;
    for (auto it = k.cbegin(); it != k.cend(); ++it)
        if (c.findField(it.key())) c.setValue(it.key(), it.value());
    c.setValue(GC("EQUIPAMENTO_ID"), equipamento);
    c.setValue(GC("EQUIPAMENTO_NOME"), m_equipamentos->value(GC("NOME")));
    c.setValue(GC("OPERADOR"), m_dm.UserName);
    m_aCalcular = false;
    // CampoMudou was held off while FORNECEDOR_PK went in, so the name has to be looked up here.
    c.setValue(GC("FORNECEDOR_NOME"), m_regras.NomeFornecedor(c.value(GC("FORNECEDOR_PK"))));
}

// Runs in beforePost, so the database save is over before the row leaves edit, and a refusal can
// still stop the post. The save works on the copy k, and what it leaves there is then brought back
// into the row.
void TGestaoCustosEquipamentos::GravarCusto(DataSet& c) {
    TCusto k = CustoDe(c);
    // The save shows its own refusal or failure; the row stays in edit.
    const TCustosEquipamentos::TResultado r = m_regras.Gravar(k);
    if (r == TCustosEquipamentos::TResultado::Recusado || r == TCustosEquipamentos::TResultado::Falhou)
        throw Abort();
    // The row must show what was saved; with the flag down, these writes could start a new
    // calculation on top of the saved amounts.
    m_aCalcular = true;
    for (const char* n : {"ID", "GUID", "OK"}) c.setValue(GC(n), k.value(GC(n)));
    for (const char* n : kValoresGestao) c.setValue(GC(n), k.value(GC(n)));
    c.setValue(GC("OPERADOR"), m_dm.UserName);
    m_aCalcular = false;
}

// Runs in beforeDelete: each Abort keeps the row, which leaves the table only after Eliminar has
// succeeded in the database.
void TGestaoCustosEquipamentos::EliminarCusto(DataSet& c) {
    if (!EquipamentoActivo()) Recusar("Equipamento não encontrado!");
    if (!TUserAcessos(m_dm).Elimina(kMenu)) throw Abort();
    if (!AskConfirm(QStringLiteral("Quer mesmo eliminar este registo?"))) throw Abort();
    if (!m_regras.Eliminar(CustoDe(c))) throw Abort();
}

// The flag stops the writes below from starting another calculation through CampoMudou. The sums
// are done on a copy of the row, so the columns change only once all the amounts are known.
void TGestaoCustosEquipamentos::Calcular(DataSet& c, TBotaoValor botao, double x) {
    if (m_aCalcular) return;
    m_aCalcular = true;
    TCusto k = CustoDe(c);
    CalcularValoresCusto(k, botao, x);
    for (const char* n : kValoresGestao) c.setValue(GC(n), k.value(GC(n)));
    m_aCalcular = false;
}

void TGestaoCustosEquipamentos::CampoMudou(Field& f) {
    if (m_carregando || m_aCalcular) return;
    DataSet& c = f.dataSet();
    if (!c.isEditing()) return;
    const QString n = f.name();
    // IMPOSTO_TAXA and TOTAL are not in this list: a direct change to either starts no
    // recalculation here.
    if (GcEhCampo(n, {"QTD", "VALOR", "DESCONTO", "IMPOSTO_VALOR", "CAMBIO"})) {
        Calcular(c, TBotaoValor::Nenhum, 0);
    } else if (GcEhCampo(n, {"FORNECEDOR_PK"})) {
        c.setValue(GC("FORNECEDOR_NOME"), m_regras.NomeFornecedor(c.value(n)));
    } else if (GcEhCampo(n, {"RUBRICA_ID"})) {
        // Stays null for a blank or unknown code, which clears RUBRICA_NOME instead of leaving the
        // previous name.
        QVariant nome;
        const QString id = c.value(n).toString().trimmed();
        if (!id.isEmpty()) {
            db::Transaction tr(m_dm.WorkDatabase(), db::TransactionOptions::reading());
            db::Query q(tr, WorksSql("CustosEquipamentos.Rubrica"));
            q.setParam(GC("ID"), id);
            q.execute();
            if (q.next()) nome = q.value(0);
            q.close();
            tr.commit();
        }
        c.setValue(GC("RUBRICA_NOME"), nome);
    } else if (GcEhCampo(n, {"MOEDA_ID"})) {
        const QString moeda = c.value(n).toString().trimmed();
        // Rate 1 stands for a blank currency, an unknown one, or one whose rate is not above zero:
        // a rate of 0 gives CAMBIO 1, while 1.25 is taken as it is.
        double cambio = 1;
        if (!moeda.isEmpty()) {
            db::Transaction tr(m_dm.MainDatabase(), db::TransactionOptions::reading());
            db::Query q(tr, WorksSql("CustosEquipamentos.Moeda"));
            q.setParam(GC("MOEDA"), moeda);
            q.execute();
            if (q.next() && q.value(1).toDouble() > 0) cambio = q.value(1).toDouble();
            q.close();
            tr.commit();
        }
        // m_aCalcular is down at this point, so the write comes back to CampoMudou as a CAMBIO
        // change and the amounts are recomputed at the new rate.
        c.setValue(GC("CAMBIO"), cambio);
    }
}

void TGestaoCustosEquipamentos::Botao(TBotaoValor botao, double x) {
    DataSet& c = *m_custos;
    if (!c.active() || (c.isEmpty() && !c.isEditing())) return;
    // Entering edit runs the beforeEdit checks, so an inactive equipment or a missing right stops
    // the button before any amount changes.
    if (!c.isEditing()) c.edit();
    Calcular(c, botao, x);
}

// The key is looked up before the row goes into edit, so an unknown number leaves the row
// untouched. Writing FORNECEDOR_PK also brings the supplier's name, through CampoMudou.
bool TGestaoCustosEquipamentos::EscolherFornecedor(const QVariant& id) {
    DataSet& c = *m_custos;
    if (!c.active() || isNullValue(id) || (c.isEmpty() && !c.isEditing())) return false;
    const QVariant pk = m_regras.PkFornecedor(id);
    if (isNullValue(pk)) return false;
    if (!c.isEditing()) c.edit();
    c.setValue(GC("FORNECEDOR_PK"), pk);
    return true;
}

// An id that is not in the list leaves the costs shown as they are. A match reloads them, which
// cancels a cost still being typed.
bool TGestaoCustosEquipamentos::LocalizarEquipamento(const QVariant& id) {
    if (!m_equipamentos->active() || isNullValue(id)) return false;
    if (!m_equipamentos->locate(GC("ID"), id)) return false;
    AbrirCustos();
    return true;
}

// With nothing being typed there is nothing to refuse, so the answer is true. The post runs
// GravarCusto; only its Abort becomes false, other exceptions pass on to the caller.
bool TGestaoCustosEquipamentos::Gravar() {
    if (!m_custos->active() || !m_custos->isEditing()) return true;
    try {
        m_custos->post();
    } catch (const Abort&) {
        return false;
    }
    return true;
}

void TGestaoCustosEquipamentos::SeguirCusto() {
    // A load moves through rows that nobody focused; AbrirCustos calls this once itself when the
    // load is over.
    if (m_carregando) return;
    QVariant guid;
    if (m_custos->active() && !m_custos->isEmpty() && m_custos->state() != DataSetState::Insert)
        guid = m_custos->value(GC("GUID"));
    // Same cost, with both sets open or both closed: there is nothing to reread. This spares a
    // query when a cost that was already saved is posted again.
    if (guid == m_anexosDe && m_anexos->active() == m_custos->active()) return;
    if (m_anexos->isEditing()) {
        try {
            m_anexos->checkBrowseMode();
        } catch (...) {
            if (m_anexos->isEditing()) m_anexos->cancel();
        }
    }
    m_anexos->close();
    m_anexosDe = guid;
    if (!m_custos->active()) return;
    // A cost without a saved GUID gets an open but empty set, by way of a GUID that matches no
    // attachment.
    m_anexos->setParam(GC("PARENT_GUID"), isNullValue(guid) ? QVariant(GC(kGuidNenhum)) : guid);
    m_anexos->open();
}

} // namespace kv
