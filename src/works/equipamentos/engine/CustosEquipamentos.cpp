/*
 * Computes, checks, saves and deletes equipment costs, one at a time through TCustosEquipamentos
 * or as a batch of lines in memory through TRegCustosEquipamentos. A cost travels as a hash of
 * column names: its amounts are derived, it is validated, and then the row is written, processed
 * with a delta of 1 and flagged in one transaction. Changing what an applied cost counts, or
 * deleting it, processes it with -1. The batch leaves the writing to TLoteLinhas, whose callbacks
 * reuse the same calculation, checks and application, and it keeps attachments by line ID until
 * their lines are written.
 */
#include "works/equipamentos/engine/CustosEquipamentos.h"

#include "core/common/engine/Anexos.h"
#include "core/common/engine/Numbers.h"
#include "core/rights/engine/Acessos.h"
#include "platform/data/LookupLists.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"
#include "platform/db/DbError.h"
#include "platform/db/UnitOfWork.h"
#include "works/WorksSql.h"
#include "works/common/engine/LoteLinhas.h"

#include <QDate>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kv {

namespace custos_equipamentos_int {

// The columns copied between a batch line and a TCusto. ID, GUID and OK are left out, as are the
// two name columns shown beside the keys, so copying a cost back to a line does not overwrite
// them.
const char* const kCampos[] = {"EQUIPAMENTO_ID", "DATA",          "DOCUMENTO",    "DESCRICAO",     "SERIE",
                               "FORNECEDOR_PK",  "RUBRICA_ID",    "QTD",          "VALOR",         "DESCONTO",
                               "IMPOSTO_VALOR",  "IMPOSTO_TAXA",  "TOTAL",        "VALOR_BASE",    "DESCONTO_BASE",
                               "IMPOSTO_VALOR_BASE", "TOTAL_BASE", "MOEDA_ID",    "CAMBIO",        "CONTADOR",
                               "TIPO_CUSTO_ID",  "OBS"};

QString CE(const char* n) {
    return QString::fromLatin1(n);
}

// Binds by the statement's own parameter names, so the SQL decides which columns it takes.
// OPERADOR comes from the argument; a name the cost does not hold is bound as an invalid QVariant.
void Parametros(db::Query& q, const TCusto& c, const QString& operador) {
    for (const QString& p : q.paramNames()) {
        if (p == QLatin1String("OPERADOR"))
            q.setParam(p, operador);
        else
            q.setParam(p, c.value(p));
    }
}

// What an application counted: equipment, type and base total.
struct TAplicado {
    // ok is true only for a stored flag of exactly 1. When existe is false the other members keep
    // their defaults.
    bool existe = false, ok = false;
    QVariant equipamento, tipo;
    double totalBase = 0;
};

// Reads inside the caller's transaction, so the state it returns belongs to the same unit as the
// changes decided from it.
TAplicado LerAplicado(db::Transaction& tr, const QVariant& guid) {
    TAplicado a;
    db::Query q(tr, WorksSql("CustosEquipamentos.Aplicado"));
    q.setParam(QStringLiteral("GUID"), guid);
    q.execute();
    if (q.next()) {
        a.existe = true;
        a.equipamento = q.value(0);
        a.tipo = q.value(1);
        a.totalBase = q.value(2).toDouble();
        a.ok = q.value(3).toInt() == 1;
    }
    q.close();
    return a;
}

// Runs the processing statement for one cost, with delta 1 to apply it and -1 to withdraw it. No
// row or a null answer becomes 0, which Aplicar takes as not applied.
int Processar(db::Transaction& tr, const QVariant& guid, int delta) {
    db::Query q(tr, WorksSql("CustosEquipamentos.Processar"));
    q.setParam(QStringLiteral("GUID"), guid);
    q.setParam(QStringLiteral("DELTA"), delta);
    q.execute();
    const QVariant r = q.hasRow() ? q.value(0) : QVariant();
    q.close();
    return r.isNull() ? 0 : r.toInt();
}

// Writes the OK flag, which later saves and deletes read back to know whether there is an
// application to withdraw.
void Marcar(db::Transaction& tr, const QVariant& guid, bool ok) {
    db::Query q(tr, WorksSql("CustosEquipamentos.Marcar"));
    q.setParam(QStringLiteral("OK"), ok ? 1 : 0);
    q.setParam(QStringLiteral("GUID"), guid);
    q.execute();
    // A flag that did not land would leave the totals wrong: the unit fails instead.
    if (q.rowsAffected() != 1) throw std::runtime_error("O custo não foi encontrado ao marcar o lançamento.");
    q.close();
}

// Two nulls are equal and a null differs from any value, so filling in an empty type counts as a
// change. Otherwise the keys are compared as integers whatever the variants hold: the text "7"
// equals the number 7.
bool Igual(const QVariant& a, const QVariant& b) {
    if (isNullValue(a) || isNullValue(b)) return isNullValue(a) == isNullValue(b);
    return a.toLongLong() == b.toLongLong();
}

// Database errors get the wording meant for the user; other exceptions, such as the runtime_error
// thrown in this unit, show their own text read as UTF-8.
QString Mensagem(const std::exception& e) {
    if (const auto* d = dynamic_cast<const db::DbError*>(&e)) return db::userMessage(*d);
    return QString::fromUtf8(e.what());
}

} // namespace custos_equipamentos_int

using namespace custos_equipamentos_int;

// The position in the list is the type number, since OpenFiles registers each name under its
// index: 0 is Consumos, 2 is Seguros. Reordering the names would relabel costs already stored, so
// a new type belongs at the end.
QStringList TiposCustoEquipamento() {
    return {QStringLiteral("Consumos"), QString::fromUtf8("Manutenções"), QStringLiteral("Seguros"),
            QString::fromUtf8("Aquisição"), QStringLiteral("Outros")};
}

// Reads the inputs from the cost, lets CalcularValoresLinha work them out and writes the results
// over them in place. QTD and CAMBIO are inputs only and keep their values. A missing or null
// field reads as 0.
void CalcularValoresCusto(TCusto& c, TBotaoValor botao, double x) {
    TValoresLinha d;
    d.qtd = c.value(CE("QTD")).toDouble();
    d.preco = c.value(CE("VALOR")).toDouble();
    d.desconto = c.value(CE("DESCONTO")).toDouble();
    d.impostoValor = c.value(CE("IMPOSTO_VALOR")).toDouble();
    d.impostoTaxa = c.value(CE("IMPOSTO_TAXA")).toDouble();
    const TValoresLinha v = CalcularValoresLinha(d, std::nullopt, c.value(CE("CAMBIO")).toDouble(), botao, x);
    c.insert(CE("VALOR"), v.preco);
    c.insert(CE("DESCONTO"), v.desconto);
    c.insert(CE("IMPOSTO_VALOR"), v.impostoValor);
    c.insert(CE("IMPOSTO_TAXA"), v.impostoTaxa);
    c.insert(CE("TOTAL"), v.total);
    c.insert(CE("VALOR_BASE"), v.precoBase);
    c.insert(CE("DESCONTO_BASE"), v.descontoBase);
    c.insert(CE("IMPOSTO_VALOR_BASE"), v.impostoValorBase);
    c.insert(CE("TOTAL_BASE"), v.totalBase);
}

// --- the costs of one equipment -----------------------------------------------------------

const char* const TCustosEquipamentos::kNaoLancado = "O custo foi guardado mas não foi lançado.";

TCustosEquipamentos::TCustosEquipamentos(TMyDM& dm, QObject* parent)
    : QObject(parent), LastTipoCusto(0), m_dm(dm) {}

// A null ID returns at once, without opening a transaction. Callers must test achou before using
// the name or the meter.
TCustosEquipamentos::TEquipamento TCustosEquipamentos::Equipamento(const QVariant& id) {
    TEquipamento e;
    if (isNullValue(id)) return e;
    db::Transaction tr(m_dm.WorkDatabase(), db::TransactionOptions::reading());
    db::Query q(tr, WorksSql("CustosEquipamentos.Equipamento"));
    q.setParam(QStringLiteral("ID"), id);
    q.execute();
    if (q.next()) {
        e.achou = true;
        e.nome = q.value(1).toString();
        e.contador = q.value(2);
    }
    q.close();
    tr.commit();
    return e;
}

// The order matters: the equipment's meter replaces the initial 0, then the currency and its rate
// are found, and the amounts are calculated last because they need the rate already in place.
TCusto TCustosEquipamentos::NovoCusto(const QVariant& equipamentoId) {
    TCusto c;
    c.insert(CE("DATA"), QDate::currentDate());
    c.insert(CE("TIPO_CUSTO_ID"), LastTipoCusto);
    c.insert(CE("FORNECEDOR_PK"), LastFornecedor);
    c.insert(CE("SERIE"), m_dm.Serie());
    c.insert(CE("QTD"), 1.0);
    for (const char* n : {"VALOR", "DESCONTO", "IMPOSTO_TAXA", "IMPOSTO_VALOR", "TOTAL"}) c.insert(CE(n), 0.0);
    c.insert(CE("OK"), 0);
    c.insert(CE("CONTADOR"), 0);
    const TEquipamento e = Equipamento(equipamentoId);
    c.insert(CE("EQUIPAMENTO_ID"), equipamentoId);
    if (e.achou && !isNullValue(e.contador)) c.insert(CE("CONTADOR"), e.contador);

    // The company's currency is read from the work database and its rate from the main one, hence
    // two separate transactions.
    QString moeda;
    {
        db::Transaction tr(m_dm.WorkDatabase(), db::TransactionOptions::reading());
        db::Query q(tr, WorksSql("CustosEquipamentos.MoedaEmpresa"));
        q.execute();
        if (q.next()) moeda = q.value(0).toString().trimmed();
        q.close();
        tr.commit();
    }
    QVariant cambio;
    if (!moeda.isEmpty()) {
        db::Transaction tr(m_dm.MainDatabase(), db::TransactionOptions::reading());
        db::Query q(tr, WorksSql("CustosEquipamentos.Moeda"));
        q.setParam(QStringLiteral("MOEDA"), moeda);
        q.execute();
        // A rate that is zero or negative counts as 1: a stored 0 gives 1.0, while 1.08 stays
        // 1.08.
        if (q.next()) cambio = q.value(1).toDouble() > 0 ? q.value(1).toDouble() : 1.0;
        q.close();
        tr.commit();
    }
    // The rate is still null when the company has no currency or the currency was not found. Both
    // values are then replaced together, so that a currency code is not paired with a rate that
    // belongs to another.
    if (cambio.isNull()) {
        moeda = QStringLiteral("EUR");
        cambio = 1.0;
    }
    c.insert(CE("MOEDA_ID"), moeda);
    c.insert(CE("CAMBIO"), cambio);
    CalcularValoresCusto(c);
    return c;
}

// Checks the equipment, date, document and supplier in that order and returns the first message.
// The supplier is optional: a blank key skips its query.
QString TCustosEquipamentos::Validar(const TCusto& c) {
    // The engine refuses what the window disables: a cost of an inactive equipment.
    if (!Equipamento(c.value(CE("EQUIPAMENTO_ID"))).achou) return QString::fromUtf8("Equipamento não encontrado!");
    if (isNullValue(c.value(CE("DATA"))) || !c.value(CE("DATA")).toDate().isValid())
        return QString::fromUtf8("A campo \"Data\" deve conter um valor!");
    if (c.value(CE("DOCUMENTO")).toString().trimmed().isEmpty())
        return QString::fromUtf8("O campo \"Documento\" deve conter um valor!");
    const QString pk = c.value(CE("FORNECEDOR_PK")).toString().trimmed();
    if (!pk.isEmpty()) {
        db::Transaction tr(m_dm.WorkDatabase(), db::TransactionOptions::reading());
        db::Query q(tr, WorksSql("CustosEquipamentos.Fornecedor"));
        q.setParam(QStringLiteral("PK"), pk);
        q.execute();
        const bool achou = q.next();
        q.close();
        tr.commit();
        if (!achou) return QString::fromUtf8("O campo \"Entidade\" deve apontar para uma entidade existente!");
    }
    return {};
}

// A blank key gives null without a query, so clearing the supplier on a batch line clears the name
// beside it too.
QVariant TCustosEquipamentos::NomeFornecedor(const QVariant& pk) {
    if (pk.toString().trimmed().isEmpty()) return {};
    db::Transaction tr(m_dm.WorkDatabase(), db::TransactionOptions::reading());
    db::Query q(tr, WorksSql("CustosEquipamentos.Fornecedor"));
    q.setParam(QStringLiteral("PK"), pk.toString().trimmed());
    q.execute();
    const QVariant nome = q.next() ? QVariant(q.value(1).toString()) : QVariant();
    q.close();
    tr.commit();
    return nome;
}

// The key comes back trimmed. A null result makes EscolherFornecedor leave the line as it was.
QVariant TCustosEquipamentos::PkFornecedor(const QVariant& id) {
    if (isNullValue(id)) return {};
    db::Transaction tr(m_dm.WorkDatabase(), db::TransactionOptions::reading());
    db::Query q(tr, WorksSql("CustosEquipamentos.FornecedorPorId"));
    q.setParam(QStringLiteral("ID"), id);
    q.execute();
    const QVariant pk = q.next() ? QVariant(q.value(0).toString().trimmed()) : QVariant();
    q.close();
    tr.commit();
    return pk;
}

// Only an answer of 1 counts as applied. The flag is written in both cases, so the row's OK agrees
// with the answer given in this same transaction, and a false result still leaves the cost stored.
bool TCustosEquipamentos::Aplicar(db::Transaction& tr, const QVariant& guid) {
    const bool ok = Processar(tr, guid, 1) == 1;
    Marcar(tr, guid, ok);
    return ok;
}

// A null GUID means a new cost, and decides both the right that is required and the branch taken
// below. The amounts are derived again before anything is checked or compared, so TOTAL_BASE does
// not depend on the caller having calculated it.
TCustosEquipamentos::TResultado TCustosEquipamentos::Gravar(TCusto& c) {
    TUserAcessos direitos(m_dm);
    const bool novo = isNullValue(c.value(CE("GUID")));
    if (!(novo ? direitos.Cria(kMenu) : direitos.Altera(kMenu))) return TResultado::Recusado;
    CalcularValoresCusto(c);
    const QString erro = Validar(c);
    if (!erro.isEmpty()) {
        ReportError(erro);
        return TResultado::Recusado;
    }
    QVariant id = c.value(CE("ID")), guid = c.value(CE("GUID"));
    bool ok = false;
    try {
        db::runWithRetry(m_dm.WorkDatabase(), [&](db::Transaction& tr) {
            // The body can run again when the unit is retried, so the identifiers start from the
            // cost each time, and the results stay in local variables until the unit has
            // succeeded.
            id = c.value(CE("ID"));
            guid = c.value(CE("GUID"));
            bool aplicar = true;
            if (novo) {
                db::Query q(tr, WorksSql("CustosEquipamentos.Inserir"));
                Parametros(q, c, m_dm.UserName);
                q.execute();
                if (!q.hasRow()) throw std::runtime_error("O custo escrito não devolveu o seu número.");
                id = q.value(0);
                guid = q.value(1);
                q.close();
            } else {
                // Read before the update, while the row still holds the equipment, type and total
                // that were last saved.
                const TAplicado antes = LerAplicado(tr, guid);
                if (!antes.existe) throw std::runtime_error("O custo já não existe.");
                db::Query q(tr, WorksSql("CustosEquipamentos.Alterar"));
                Parametros(q, c, m_dm.UserName);
                q.execute();
                q.close();
                // A cost stored with OK other than 1 skips this comparison and goes through
                // Aplicar again, so saving it once more is a way to retry its application even
                // when nothing was changed.
                if (antes.ok) {
                    // The tolerance keeps floating-point noise from counting as a change:
                    // 100.00004 against 100 is the same total, 100.01 is a new one.
                    const bool mudou = !Igual(antes.equipamento, c.value(CE("EQUIPAMENTO_ID"))) ||
                                       !Igual(antes.tipo, c.value(CE("TIPO_CUSTO_ID"))) ||
                                       std::fabs(antes.totalBase - c.value(CE("TOTAL_BASE")).toDouble()) > 0.0001;
                    if (mudou) {
                        // The flag is cleared together with the -1, and Aplicar below sets it
                        // again. If that answer is not 1, the cost remains saved with OK at 0.
                        Processar(tr, guid, -1);
                        Marcar(tr, guid, false);
                    } else {
                        // The earlier application still stands, so nothing is processed and ok
                        // reports that application.
                        aplicar = false;
                        ok = true;
                    }
                }
            }
            if (aplicar) ok = Aplicar(tr, guid);
        });
    } catch (const std::exception& e) {
        ReportError(Mensagem(e));
        return TResultado::Falhou;
    }
    // The caller's cost receives its identifiers only after the unit succeeded. After a failure a
    // new cost still has no GUID, so the next attempt inserts it instead of trying to alter a row
    // that was rolled back.
    c.insert(CE("ID"), id);
    c.insert(CE("GUID"), guid);
    c.insert(CE("OK"), ok ? 1 : 0);
    // Remembered even when the cost was saved without being applied, because the row exists either
    // way. NovoCusto offers the type and the supplier as defaults for the next cost.
    LastTipoCusto = c.value(CE("TIPO_CUSTO_ID"));
    LastFornecedor = c.value(CE("FORNECEDOR_PK"));
    LastEquipamento = c.value(CE("EQUIPAMENTO_ID"));
    if (!ok) {
        ReportWarning(QString::fromUtf8(kNaoLancado));
        return TResultado::GuardadoNaoLancado;
    }
    return TResultado::Lancado;
}

// Needs the delete right, a GUID and an equipment that Equipamento finds, which is the same
// condition Validar sets for saving.
bool TCustosEquipamentos::Eliminar(const TCusto& c) {
    TUserAcessos direitos(m_dm);
    if (!direitos.Elimina(kMenu)) return false;
    const QVariant guid = c.value(CE("GUID"));
    if (isNullValue(guid)) return false;
    if (!Equipamento(c.value(CE("EQUIPAMENTO_ID"))).achou) {
        ReportWarning(QString::fromUtf8("Equipamento não encontrado!"));
        return false;
    }
    try {
        db::runWithRetry(m_dm.WorkDatabase(), [&](db::Transaction& tr) {
            // The stored flag decides, not the OK in the cost passed in, which may be out of date.
            // Processar identifies the cost by its GUID alone, so it runs while the row is still
            // there.
            if (LerAplicado(tr, guid).ok) Processar(tr, guid, -1);
            db::Query q(tr, WorksSql("CustosEquipamentos.Eliminar"));
            q.setParam(QStringLiteral("GUID"), guid);
            q.execute();
            q.close();
        });
    } catch (const std::exception& e) {
        ReportError(Mensagem(e));
        return false;
    }
    return true;
}

// Works in the caller's transaction and catches nothing, so the attachment stands or falls with
// the caller's unit. The description is cut to 100 characters and the file name to 255; an empty
// description or empty content is bound as null.
void TCustosEquipamentos::InserirAnexo(db::Transaction& tr, TMyDM& dm, const QVariant& equipamentoId,
                                       const QVariant& guid, const QString& ficheiro, const QByteArray& dados,
                                       const QString& descricao) {
    db::Query q(tr, WorksSql("CustosEquipamentos.InserirAnexo"));
    q.setParam(QStringLiteral("EQUIPAMENTO_ID"), equipamentoId);
    q.setParam(QStringLiteral("PARENT_GUID"), guid);
    q.setParam(QStringLiteral("DESCRICAO"), descricao.isEmpty() ? QVariant() : QVariant(descricao.left(100)));
    q.setParam(QStringLiteral("FICHEIRO"), ficheiro.left(255));
    q.setParam(QStringLiteral("DADOS"), dados.isEmpty() ? QVariant() : QVariant(dados));
    q.setParam(QStringLiteral("OPERADOR"), dm.UserName);
    q.execute();
    q.close();
}

// The attachment points to its cost by GUID, so a cost not yet saved is refused with a warning.
// The insert gets a unit of work of its own.
bool TCustosEquipamentos::GuardarAnexo(const TCusto& c, const QString& ficheiro, const QByteArray& dados,
                                       const QString& descricao) {
    TUserAcessos direitos(m_dm);
    if (!direitos.Cria(kMenu)) return false;
    if (isNullValue(c.value(CE("GUID")))) {
        ReportWarning(QString::fromUtf8("Guarde o registo principal primeiro!"));
        return false;
    }
    try {
        db::runWithRetry(m_dm.WorkDatabase(), [&](db::Transaction& tr) {
            InserirAnexo(tr, m_dm, c.value(CE("EQUIPAMENTO_ID")), c.value(CE("GUID")), ficheiro, dados, descricao);
        });
    } catch (const std::exception& e) {
        ReportError(Mensagem(e));
        return false;
    }
    return true;
}

// --- the batch ----------------------------------------------------------------------------

const char* const TRegCustosEquipamentos::kListaTipos = "EQUIPAMENTOS_TIPOS_CUSTO";

TRegCustosEquipamentos::TRegCustosEquipamentos(TMyDM& dm, QObject* parent)
    : QObject(parent), m_dm(dm), m_custos(dm) {
    TLoteLinhas::TConfig cfg;
    cfg.nome = QStringLiteral("memRegCustos");
    cfg.menu = kMenu;
    cfg.inserir = "CustosEquipamentos.Inserir";
    cfg.lancarLinha = [this](db::Transaction& tr, const QVariant&, const QVariant& guid, const TCusto& linha) {
        // Each written cost is applied as it is written; its attachments go with it.
        TCustosEquipamentos::Aplicar(tr, guid);
        // JuntarAnexo keyed the files by the line's ID, and the same ID finds them here; the GUID
        // of the row just written becomes their parent.
        const qint64 n = linha.value(CE("ID")).toLongLong();
        for (const TAnexo& a : m_anexos)
            if (a.linha == n)
                TCustosEquipamentos::InserirAnexo(tr, m_dm, linha.value(CE("EQUIPAMENTO_ID")), guid, a.ficheiro,
                                                  a.dados, a.descricao);
        // The answer of Aplicar is not passed on: a line whose application was refused is still
        // written, with its flag at 0.
        return true;
    };
    m_lote = new TLoteLinhas(dm, std::move(cfg), this);
    // Every name in kCampos needs a field here, because the copies between a line and a cost run
    // over that whole list.
    MemTable& t = m_lote->Linhas();
    t.addField(CE("EQUIPAMENTO_ID"), FieldType::LargeInt);
    t.addField(CE("DATA"), FieldType::Date);
    t.addField(CE("DOCUMENTO"), FieldType::String, 20);
    t.addField(CE("DESCRICAO"), FieldType::String, 100);
    t.addField(CE("SERIE"), FieldType::String, 3);
    // Text columns as long as the table's, so that entry takes no more than is stored.
    t.addField(CE("FORNECEDOR_PK"), FieldType::String, 15);
    t.addField(CE("RUBRICA_ID"), FieldType::String, 30);
    for (const char* n : {"QTD", "VALOR", "DESCONTO", "IMPOSTO_VALOR", "IMPOSTO_TAXA", "TOTAL", "VALOR_BASE",
                          "DESCONTO_BASE", "IMPOSTO_VALOR_BASE", "TOTAL_BASE", "CAMBIO"})
        t.addField(CE(n), FieldType::Float).setDisplayFormat(QStringLiteral("#,##0.00"));
    t.addField(CE("MOEDA_ID"), FieldType::String, 5);
    t.addField(CE("CONTADOR"), FieldType::Integer);
    t.addField(CE("TIPO_CUSTO_ID"), FieldType::SmallInt);
    t.addField(CE("OBS"), FieldType::Memo);
    // For display only: the names are outside kCampos and are filled in by the field handler
    // below.
    t.addField(CE("EQUIPAMENTO_NOME"), FieldType::String, 100);
    t.addField(CE("FORNECEDOR_NOME"), FieldType::String, 100);

    // Starts from the equipment last remembered, so consecutive costs of one equipment need not
    // choose it again. The contains test leaves alone the fields NovoCusto does not set, such as
    // DOCUMENTO and OBS.
    m_lote->novaLinha = [this](DataSet& l) {
        const TCusto c = m_custos.NovoCusto(m_custos.LastEquipamento);
        for (const char* n : kCampos)
            if (c.contains(CE(n))) l.setValue(CE(n), c.value(CE(n)));
    };
    // Works on a copy and writes the derived amounts back only once the checks pass, so a refused
    // line keeps what was typed.
    m_lote->validar = [this](DataSet& l) -> QString {
        TCusto c;
        for (const char* n : kCampos) c.insert(CE(n), l.value(CE(n)));
        CalcularValoresCusto(c);
        const QString erro = m_custos.Validar(c);
        if (!erro.isEmpty()) return erro;
        for (const char* n : kCampos) l.setValue(CE(n), c.value(CE(n)));
        return {};
    };
    // The batch does not save through Gravar, so the values that method would remember are taken
    // from the line here.
    m_lote->lembrar = [this](DataSet& l) {
        m_custos.LastEquipamento = l.value(CE("EQUIPAMENTO_ID"));
        m_custos.LastTipoCusto = l.value(CE("TIPO_CUSTO_ID"));
        m_custos.LastFornecedor = l.value(CE("FORNECEDOR_PK"));
    };
    // The names beside the keys, and the meter of the equipment chosen.
    t.onFieldChange.add([this](Field& f) {
        DataSet& l = f.dataSet();
        const QString n = f.name().toUpper();
        if (n == QLatin1String("EQUIPAMENTO_ID")) {
            const TCustosEquipamentos::TEquipamento e = m_custos.Equipamento(l.value(n));
            l.setValue(CE("EQUIPAMENTO_NOME"), e.achou ? QVariant(e.nome) : QVariant());
            // The meter is replaced only while the line is being edited and only by a known
            // reading; otherwise the number already there stays.
            if (e.achou && l.isEditing() && !isNullValue(e.contador)) l.setValue(CE("CONTADOR"), e.contador);
        } else if (n == QLatin1String("FORNECEDOR_PK")) {
            l.setValue(CE("FORNECEDOR_NOME"), m_custos.NomeFornecedor(l.value(n)));
        } else if (l.isEditing() && (n == QLatin1String("QTD") || n == QLatin1String("VALOR") ||
                                     n == QLatin1String("DESCONTO") || n == QLatin1String("IMPOSTO_VALOR") ||
                                     n == QLatin1String("CAMBIO"))) {
            Calcular(l, TBotaoValor::Nenhum, 0);
        }
    });
    // A line dropped takes its attachments.
    t.beforeDelete.add([this](DataSet& l) {
        // The ID has to be read before the line goes. The attachments of the other lines keep
        // their order, which AnexosDaLinha and RemoverAnexo rely on.
        const qint64 n = l.value(CE("ID")).toLongLong();
        m_anexos.erase(std::remove_if(m_anexos.begin(), m_anexos.end(), [n](const TAnexo& a) { return a.linha == n; }),
                       m_anexos.end());
    });
}

TRegCustosEquipamentos::~TRegCustosEquipamentos() = default;

// Writing VALOR or DESCONTO back can raise the field handler, which calls this method again. The
// flag makes that nested call return at once, so amounts are not worked out from a half-written
// line.
void TRegCustosEquipamentos::Calcular(DataSet& l, TBotaoValor botao, double x) {
    if (m_aCalcular) return;
    m_aCalcular = true;
    TCusto c;
    for (const char* n : kCampos) c.insert(CE(n), l.value(CE(n)));
    CalcularValoresCusto(c, botao, x);
    for (const char* n : {"VALOR", "DESCONTO", "IMPOSTO_VALOR", "IMPOSTO_TAXA", "TOTAL", "VALOR_BASE",
                          "DESCONTO_BASE", "IMPOSTO_VALOR_BASE", "TOTAL_BASE"})
        l.setValue(CE(n), c.value(CE(n)));
    m_aCalcular = false;
}

// An empty table is accepted only while its first line is being typed. A line being browsed is put
// into edit before the amounts are written, and is left in edit afterwards.
void TRegCustosEquipamentos::Botao(TBotaoValor botao, double x) {
    DataSet& l = Linhas();
    if (!l.active() || (l.isEmpty() && !l.isEditing())) return;
    if (!l.isEditing()) l.edit();
    Calcular(l, botao, x);
}

DataSet& TRegCustosEquipamentos::Linhas() const {
    return m_lote->Linhas();
}

// Attachments from an earlier use are dropped first, since they are tied to line IDs. The type
// names are registered under their index before the lines open, so the list is there when they are
// shown.
bool TRegCustosEquipamentos::OpenFiles() {
    m_anexos.clear();
    LookupList tipos;
    const QStringList nomes = TiposCustoEquipamento();
    for (int i = 0; i < nomes.size(); ++i) tipos.add(i, nomes[i]);
    LookupRegistry::instance().set(QLatin1String(kListaTipos), tipos);
    m_lote->Abrir();
    return true;
}

void TRegCustosEquipamentos::CloseFiles() {
    m_anexos.clear();
    m_lote->Fechar();
}

// A line being typed is posted first, so that the file is tied to a line that passed its checks.
// When the post is aborted nothing is attached.
bool TRegCustosEquipamentos::JuntarAnexo(const QString& ficheiro, const QByteArray& dados, const QString& descricao) {
    DataSet& l = Linhas();
    if (l.isEditing()) {
        try {
            l.post();
        } catch (const Abort&) {
            return false;
        }
    }
    if (!l.active() || l.isEmpty()) {
        ReportWarning(QString::fromUtf8("Guarde o registo principal primeiro!"));
        return false;
    }
    m_anexos.append({l.value(CE("ID")).toLongLong(), ficheiro, descricao, dados});
    return true;
}

// The size is tested before reading, so a file over the limit is not loaded into memory. Exactly
// 50 MB (52428800 bytes) passes and one byte more is refused. A path that is not a file skips this
// test and is left to DBFileToBLOB, whose error is shown.
bool TRegCustosEquipamentos::JuntarFicheiro(const QString& caminho, const QString& descricao) {
    const QFileInfo info(caminho);
    if (info.isFile() && info.size() > kMaxAnexo) {
        ReportError(QString::fromUtf8("O ficheiro é demasiado grande para anexar (máximo %1 MB): ")
                        .arg(kMaxAnexo / (1024 * 1024)) +
                    info.fileName());
        return false;
    }
    QByteArray dados;
    try {
        AnexosService::DBFileToBLOB(caminho, &dados);
    } catch (const AnexoFileError& e) {
        ReportError(e.message());
        return false;
    }
    return JuntarAnexo(info.fileName(), dados, descricao);
}

// A line still being inserted gives an empty list: JuntarAnexo posts before it attaches, so such a
// line cannot have files yet.
QVector<TRegCustosEquipamentos::TAnexo> TRegCustosEquipamentos::AnexosDaLinha() const {
    QVector<TAnexo> r;
    const DataSet& l = Linhas();
    if (!l.active() || l.isEmpty() || l.state() == DataSetState::Insert) return r;
    const qint64 n = l.value(CE("ID")).toLongLong();
    for (const TAnexo& a : m_anexos)
        if (a.linha == n) r.append(a);
    return r;
}

bool TRegCustosEquipamentos::RemoverAnexo(int i) {
    const DataSet& l = Linhas();
    if (!l.active() || l.isEmpty() || i < 0) return false;
    const qint64 n = l.value(CE("ID")).toLongLong();
    for (int k = 0; k < m_anexos.size(); ++k) {
        if (m_anexos[k].linha != n) continue;
        if (i-- == 0) {
            m_anexos.remove(k);
            return true;
        }
    }
    return false;
}

// The key is looked up before the line goes into edit, so an unknown supplier leaves the line
// untouched. Setting the key lets the field handler fill in the name.
bool TRegCustosEquipamentos::EscolherFornecedor(const QVariant& id) {
    DataSet& l = Linhas();
    if (!l.active() || (l.isEmpty() && !l.isEditing())) return false;
    const QVariant pk = m_custos.PkFornecedor(id);
    if (isNullValue(pk)) return false;
    if (!l.isEditing()) l.edit();
    l.setValue(CE("FORNECEDOR_PK"), pk);
    return true;
}

// The files are inserted by lancarLinha during this save. When it fails they stay in memory with
// their lines, ready for another attempt.
bool TRegCustosEquipamentos::Guardar(QVector<qint64>* ids) {
    if (!m_lote->Guardar(ids)) return false;
    // The kit empties the lines after its commit only.
    if (!m_lote->TemLinhas()) m_anexos.clear();
    return true;
}

bool TRegCustosEquipamentos::TemPorGuardar() const {
    return m_lote->TemLinhas() || !m_anexos.isEmpty();
}

} // namespace kv
