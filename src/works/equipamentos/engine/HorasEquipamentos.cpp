/*
 * Records the hours of equipment in two ways. TRegHorasEquipamentos gathers new lines in a
 * TLoteLinhas batch, whose callbacks here fill, check and remember them until Guardar hands them
 * over for saving. TGestaoHorasEquip edits the stored hours of one equipment at a time on a data
 * set bound to TFolhaNoWait, where Concluir commits and Anular rolls back. In both, field events
 * run from a changed column to the values that depend on it, ending in VALOR_TOTAL. OpenFiles
 * comes first in either class and begins by closing what was open.
 */
#include "works/equipamentos/engine/HorasEquipamentos.h"

#include "core/rights/engine/Acessos.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"
#include "platform/db/DbError.h"
#include "works/WorksSql.h"
#include "works/common/engine/FolhaNoWait.h"
#include "works/common/engine/ListasObras.h"
#include "works/common/engine/LoteLinhas.h"

#include <QDate>

namespace kv {

namespace horas_equipamentos_int {

// The variant is null for a null id or when no works has that id; the batch relies on this to
// clear an unknown OBRA_ID. Each call with an id is a query of its own, in a short reading
// transaction.
QVariant NomeObra(TMyDM& dm, const QVariant& id) {
    if (isNullValue(id)) return {};
    db::Transaction tr(dm.WorkDatabase(), db::TransactionOptions::reading());
    db::Query q(tr, WorksSql("HorasPessoal.Obra"));
    q.setParam(QStringLiteral("ID"), id);
    q.execute();
    const QVariant nome = q.next() ? QVariant(q.value(1).toString()) : QVariant();
    q.close();
    tr.commit();
    return nome;
}

// Null counts as 0 and nothing is rounded: VALOR_UN 40 and QTD 2.5 give 100.
void Total(DataSet& l) {
    l.setValue(QStringLiteral("VALOR_TOTAL"),
               l.value(QStringLiteral("VALOR_UN")).toDouble() * l.value(QStringLiteral("QTD")).toDouble());
}

} // namespace horas_equipamentos_int

using namespace horas_equipamentos_int;

const char* const TRegHorasEquipamentos::kListaUnidades = "EQUIPAMENTOS_UNIDADES";

// --- the batch ----------------------------------------------------------------------------

TRegHorasEquipamentos::TRegHorasEquipamentos(TMyDM& dm, QObject* parent) : QObject(parent), m_dm(dm) {
    TLoteLinhas::TConfig c;
    c.nome = QStringLiteral("memRegHoras");
    c.menu = kMenu;
    c.inserir = "HorasEquipamentos.Inserir";
    // The procedure runs in the transaction handed in, so its effect is committed or rolled back
    // together with whatever else that transaction holds. It finds the line by GUID; the other
    // argument is not used.
    c.lancar = [this](db::Transaction& tr, const QVariant&, const QVariant& guid) {
        return m_dm.ExecSP_SAVE_HORAS_EQUIPAMENTOS_EM_OBRA(guid.toString(), tr);
    };
    m_lote = new TLoteLinhas(dm, std::move(c), this);
    MemTable& t = m_lote->Linhas();
    t.addField(QStringLiteral("EQUIPAMENTO_ID"), FieldType::LargeInt);
    t.addField(QStringLiteral("OBRA_ID"), FieldType::LargeInt);
    t.addField(QStringLiteral("DATA"), FieldType::Date);
    t.addField(QStringLiteral("QTD"), FieldType::Float).setDisplayFormat(QStringLiteral("#,##0.0"));
    t.addField(QStringLiteral("OBS"), FieldType::Memo);
    t.addField(QStringLiteral("VALOR_UN"), FieldType::Float).setDisplayFormat(QStringLiteral("#,##0.00"));
    t.addField(QStringLiteral("VALOR_TOTAL"), FieldType::Float).setDisplayFormat(QStringLiteral("#,##0.00"));
    t.addField(QStringLiteral("UNIDADE_ID"), FieldType::String, 10);
    t.addField(QStringLiteral("RUBRICA_ID"), FieldType::String, 40);
    t.addField(QStringLiteral("NOME_RUBRICA"), FieldType::String, 1000);

    t.onFieldChange.add([this](Field& f) {
        // The flag is up only while an unknown equipment is being cleared. The other writes in
        // this handler are meant to come back to it: UNIDADE_ID brings the price, and VALOR_UN
        // brings the total.
        if (m_aMudar) return;
        DataSet& l = f.dataSet();
        const QString n = f.name().toUpper();
        if (n == QLatin1String("EQUIPAMENTO_ID")) {
            const QVariant id = l.value(n);
            const TEquipamento e = Equipamento(id);
            NomeEquipamento = e.nome;
            // An id that matches no equipment is emptied, so that validar refuses the line. The
            // guard keeps this write from running the whole branch a second time.
            if (!e.achou && !isNullValue(id) && l.isEditing()) {
                m_aMudar = true;
                l.setValue(n, QVariant());
                m_aMudar = false;
            }
            // A unit already on the line is kept and priced for the new equipment. If that
            // equipment does not offer the unit, the price becomes 0 and validar refuses the line
            // until it is corrected.
            if (!l.value(QStringLiteral("UNIDADE_ID")).toString().isEmpty())
                Reprecar(l);
            else if (e.achou)
                l.setValue(QStringLiteral("UNIDADE_ID"), e.unidades[0]);
            else
                Reprecar(l);
            emit barrasMudaram();
        } else if (n == QLatin1String("UNIDADE_ID")) {
            if (l.isEditing()) Reprecar(l);
        } else if (n == QLatin1String("QTD") || n == QLatin1String("VALOR_UN")) {
            if (l.isEditing()) Total(l);
        } else if (n == QLatin1String("OBRA_ID")) {
            const QVariant id = l.value(n);
            // The qualified name is needed because the member NomeObra hides the function of the
            // same name.
            const QVariant nome = horas_equipamentos_int::NomeObra(m_dm, id);
            NomeObra = nome.toString();
            // Clearing an unknown works enters this branch once more, now with a null id; the test
            // on id ends it there and the name stays empty.
            if (nome.isNull() && !isNullValue(id) && l.isEditing()) l.setValue(n, QVariant());
            emit barrasMudaram();
        } else if (n == QLatin1String("RUBRICA_ID")) {
            const QString codigo = l.value(n).toString();
            l.setValue(QStringLiteral("NOME_RUBRICA"),
                       codigo.isEmpty() ? QVariant()
                                        : QVariant(LookupRegistry::instance()
                                                       .get(QStringLiteral("OBRAS_RUBRICAS_NOMES"))
                                                       .textOf(codigo)));
        }
    });
    for (DataSet::Handler* h : {&t.afterScroll, &t.afterOpen, &t.afterCancel, &t.afterDelete})
        h->add([this](DataSet& l) { ActualizarBarras(l); });

    // Writing the remembered equipment sets off the field events, which choose its first unit and
    // price. With a price of 35 the new line starts at QTD 1, VALOR_UN 35 and VALOR_TOTAL 35.
    m_lote->novaLinha = [this](DataSet& l) {
        l.setValue(QStringLiteral("DATA"), QDate::currentDate());
        l.setValue(QStringLiteral("QTD"), 1.0);
        if (!isNullValue(LastEquipamento)) l.setValue(QStringLiteral("EQUIPAMENTO_ID"), LastEquipamento);
        // A line posted without works leaves 0, which starts the next one without.
        if (!isNullValue(LastObra) && LastObra.toLongLong() != 0) l.setValue(QStringLiteral("OBRA_ID"), LastObra);
        l.setValue(QStringLiteral("RUBRICA_ID"), LastRubrica);
    };
    // An empty string accepts the line; other text is the reason for refusing it. Null amounts
    // convert to 0 and are refused as well, while negative ones pass. The total is computed once
    // more at the end, so an accepted line carries the product of its final price and quantity.
    m_lote->validar = [](DataSet& l) -> QString {
        if (isNullValue(l.value(QStringLiteral("EQUIPAMENTO_ID"))))
            return QString::fromUtf8("Tem de indicar um equipamento!");
        if (l.value(QStringLiteral("QTD")).toDouble() == 0)
            return QString::fromUtf8("A quantidade não pode ser igual a zero!");
        if (l.value(QStringLiteral("VALOR_UN")).toDouble() == 0)
            return QString::fromUtf8("O valor não pode ser igual a zero!");
        Total(l);
        return {};
    };
    // Keeps what novaLinha reads, so that the next line starts with the same equipment, works and
    // rubric.
    m_lote->lembrar = [this](DataSet& l) {
        LastEquipamento = l.value(QStringLiteral("EQUIPAMENTO_ID"));
        LastObra = l.value(QStringLiteral("OBRA_ID"));
        LastRubrica = l.value(QStringLiteral("RUBRICA_ID"));
        ActualizarBarras(l);
    };
}

TRegHorasEquipamentos::~TRegHorasEquipamentos() = default;

DataSet& TRegHorasEquipamentos::Linhas() const {
    return m_lote->Linhas();
}

// Remembers the last equipment looked up, because the field events, Reprecar and ActualizarBarras
// ask for the same one in turn. A failed search is remembered too. A null id returns an empty
// result and leaves the remembered one in place.
TRegHorasEquipamentos::TEquipamento TRegHorasEquipamentos::Equipamento(const QVariant& id) {
    if (isNullValue(id)) return {};
    // Compared as numbers, so the same id held in another variant type still counts as the same
    // equipment.
    if (!isNullValue(m_equipamentoId) && m_equipamentoId.toLongLong() == id.toLongLong()) return m_equipamento;
    TEquipamento e;
    db::Transaction tr(m_dm.WorkDatabase(), db::TransactionOptions::reading());
    db::Query q(tr, WorksSql("HorasEquipamentos.Equipamento"));
    q.setParam(QStringLiteral("ID"), id);
    q.execute();
    if (q.next()) {
        e.achou = true;
        e.nome = q.value(1).toString();
        // Units and prices alternate from column 2 on: i = 1 reads the unit from column 4 and its
        // price from column 5. The query has to keep that column order.
        for (int i = 0; i < 3; ++i) {
            e.unidades[i] = q.value(2 + 2 * i).toString();
            e.precos[i] = q.value(3 + 2 * i).toDouble();
        }
    }
    q.close();
    tr.commit();
    m_equipamentoId = id;
    m_equipamento = e;
    return e;
}

// With no known equipment the price and total stay as they are. Otherwise the price is that of the
// matching unit, or 0 if none matches: units H and DIA at 35 and 250, with DIA chosen and QTD 2,
// give VALOR_UN 250 and VALOR_TOTAL 500.
void TRegHorasEquipamentos::Reprecar(DataSet& l) {
    const TEquipamento e = Equipamento(l.value(QStringLiteral("EQUIPAMENTO_ID")));
    if (!e.achou) return;
    const QString un = l.value(QStringLiteral("UNIDADE_ID")).toString();
    double preco = 0;
    // A blank unit must not match one of the equipment's unused unit slots, which may be blank
    // too; it keeps price 0.
    for (int i = 0; i < 3 && !un.isEmpty(); ++i)
        if (un == e.unidades[i]) {
            preco = e.precos[i];
            break;
        }
    l.setValue(QStringLiteral("VALOR_UN"), preco);
    // Called directly so that the total is right even when the write above does not reach the
    // field handler, which totals only while the line is being edited.
    horas_equipamentos_int::Total(l);
}

// The equipment name usually comes from the remembered lookup, while the works name is queried at
// each call. An empty or closed batch blanks both names, and the signal is sent in either case.
void TRegHorasEquipamentos::ActualizarBarras(DataSet& l) {
    const bool tem = l.active() && !l.isEmpty();
    NomeEquipamento = tem ? Equipamento(l.value(QStringLiteral("EQUIPAMENTO_ID"))).nome : QString();
    NomeObra = tem ? horas_equipamentos_int::NomeObra(m_dm, l.value(QStringLiteral("OBRA_ID"))).toString() : QString();
    emit barrasMudaram();
}

bool TRegHorasEquipamentos::OpenFiles() {
    CloseFiles();
    m_dm.Guard([&] {
        LookupList lista;
        db::Transaction tr(m_dm.WorkDatabase(), db::TransactionOptions::reading());
        db::Query q(tr, WorksSql("HorasEquipamentos.Unidades"));
        q.execute();
        while (q.next()) lista.add(q.value(0), q.value(0).toString() + QStringLiteral(" - ") + q.value(1).toString());
        q.close();
        tr.commit();
        LookupRegistry::instance().set(QLatin1String(kListaUnidades), lista);
        ListaRubricasObras(m_dm);
        LastRubrica = m_dm.GetTabGeralField(QStringLiteral("EQUIPAMENTOS_RUBRICA_ID"));
        // A setting of blanks only becomes null, so new lines start with no rubric instead of a
        // code made of spaces.
        if (LastRubrica.toString().trimmed().isEmpty()) LastRubrica = QVariant();
    });
    // Forgetting the equipment makes the next lookup read its prices again. This and the two
    // resets below come before Abrir, because opening the lines can already run the handlers that
    // use these values.
    m_equipamentoId = QVariant();
    LastEquipamento = QVariant();
    LastObra = QVariant();
    m_lote->Abrir();
    return true;
}

void TRegHorasEquipamentos::CloseFiles() {
    m_lote->Fechar();
}

bool TRegHorasEquipamentos::Guardar(QVector<qint64>* ids) {
    return m_lote->Guardar(ids);
}

// --- the sheet of one equipment -----------------------------------------------------------

TGestaoHorasEquip::TGestaoHorasEquip(TMyDM& dm, QObject* parent)
    : TFolhaHoras(parent), m_dm(dm), m_rights(std::make_unique<TUserAcessos>(dm)) {
    m_equipamentos = new FibDataSet(dm.WorkDatabase(), this);
    m_equipamentos->setObjectName(QStringLiteral("ibtEquipamentos"));
    m_equipamentos->setSelectSql(WorksSql("HorasEquipamentos.Equipamentos"));
    m_equipamentos->setReadOnly(true);

    m_folha = std::make_unique<TFolhaNoWait>(dm.WorkDatabase());
    m_horas = new FibDataSet(dm.WorkDatabase(), this);
    m_horas->setObjectName(QStringLiteral("ibtEquipamentosHoras"));
    m_horas->setSelectSql(WorksSql("HorasEquipamentos.Horas"));
    m_horas->setUpdateTableName(QStringLiteral("EQUIPAMENTOS_HORAS"));
    m_horas->setKeyFields(QStringLiteral("ID"));
    m_horas->setKeyGenerator(QStringLiteral("ID"), QStringLiteral("GEN_EQUIPAMENTOS_HORAS_ID"));
    // The database derives the periods and the total and owns the posting's flag.
    m_horas->setNeverWrittenFields(
        QStringLiteral("ANO,MES,SEMANA,VALOR_TOTAL,OBRA_MOV_OK,LASTCHANGE,GUID,NOME_OBRA"));
    m_horas->setRefreshAfterPost(true);
    m_folha->Ligar(*m_horas);

    m_horas->beforeInsert.add([this](DataSet&) {
        // A new row takes its EQUIPAMENTO_ID, unit and price from the focused equipment, so
        // without one it is refused.
        if (!m_equipamentos->active() || m_equipamentos->isEmpty()) throw Abort();
        if (!m_rights->Cria(kMenu)) throw Abort();
    });
    m_horas->beforeEdit.add([this](DataSet&) {
        if (!m_rights->Altera(kMenu)) throw Abort();
    });
    m_horas->beforeDelete.add([this](DataSet&) {
        if (!m_rights->Elimina(kMenu)) throw Abort();
        if (!AskConfirm(QStringLiteral("Quer mesmo eliminar este registo?"))) throw Abort();
    });
    // QTD starts at 0, so the total is 0 until hours are typed: with a price of 35, typing 8 gives
    // 280. OBRA_MOV_OK is among the columns never written, so its 0 here serves only the row in
    // memory.
    m_horas->onNewRecord.add([this](DataSet& h) {
        h.setValue(QStringLiteral("DATA"), QDate::currentDate());
        h.setValue(QStringLiteral("QTD"), 0.0);
        h.setValue(QStringLiteral("EQUIPAMENTO_ID"), m_equipamentos->value(QStringLiteral("ID")));
        if (!isNullValue(LastObra) && LastObra.toLongLong() != 0) h.setValue(QStringLiteral("OBRA_ID"), LastObra);
        // The equipment's first unit and its price.
        h.setValue(QStringLiteral("UNIDADE_ID"), m_equipamentos->value(QStringLiteral("UNIDADE1_ID")));
        h.setValue(QStringLiteral("VALOR_UN"), m_equipamentos->value(QStringLiteral("PRECO_UN1")).toDouble());
        h.setValue(QStringLiteral("OBRA_MOV_OK"), 0);
    });
    m_horas->onFieldChange.add([this](Field& f) {
        DataSet& h = f.dataSet();
        const QString n = f.name().toUpper();
        if (n == QLatin1String("QTD") || n == QLatin1String("VALOR_UN")) {
            horas_equipamentos_int::Total(h);
        } else if (n == QLatin1String("OBRA_ID")) {
            const QVariant id = h.value(n);
            const QVariant nome = horas_equipamentos_int::NomeObra(m_dm, id);
            h.setValue(QStringLiteral("NOME_OBRA"), nome);
        }
    });
    // The row is tied to the focused equipment again at each post, whatever the column held
    // before. The periods are left alone if the date is not valid.
    m_horas->beforePost.add([this](DataSet& h) {
        h.setValue(QStringLiteral("EQUIPAMENTO_ID"), m_equipamentos->value(QStringLiteral("ID")));
        const QDate d = h.value(QStringLiteral("DATA")).toDate();
        if (d.isValid()) {
            h.setValue(QStringLiteral("ANO"), d.year());
            h.setValue(QStringLiteral("MES"), d.month());
            // This is the ISO week, which can belong to the previous year: a 1 January falling on
            // a Friday gives SEMANA 53 beside the new ANO.
            h.setValue(QStringLiteral("SEMANA"), d.weekNumber());
        }
    });
    // Gives the next new row the same works; 0 or null there makes it start without one.
    m_horas->afterPost.add([this](DataSet& h) { LastObra = h.value(QStringLiteral("OBRA_ID")); });
}

TGestaoHorasEquip::~TGestaoHorasEquip() = default;

bool TGestaoHorasEquip::OpenFiles() {
    CloseFiles();
    m_dm.Guard([&] {
        m_equipamentos->open();
        m_equipamentos->first();
        AbrirHoras();
    });
    // New rows begin with the works of the row in focus after opening; with no hours there is
    // nothing to propose.
    LastObra = m_horas->active() && !m_horas->isEmpty() ? m_horas->value(QStringLiteral("OBRA_ID")) : QVariant();
    return true;
}

// Rereads the hours of the focused equipment. A row still being typed is cancelled, so it has to
// be posted through Gravar beforehand if it is to be kept. While the equipment list is closed
// nothing happens.
void TGestaoHorasEquip::AbrirHoras() {
    if (!m_equipamentos->active()) return;
    if (m_horas->isEditing()) m_horas->cancel();
    m_horas->close();
    // With an empty equipment list, -1 takes the place of an id, so the set can still be opened.
    m_horas->setParam(QStringLiteral("MAS_ID"), m_equipamentos->isEmpty()
                                                    ? QVariant(qint64(-1))
                                                    : m_equipamentos->value(QStringLiteral("ID")));
    // The statements depend on the table's columns, not on the equipment, so they are built at the
    // first opening and reused afterwards.
    if (m_horas->insertSql().isEmpty()) {
        m_horas->prepareFields();
        m_horas->generateModifySql();
    }
    m_horas->open();
}

// Drops a row being typed and calls neither Commit nor Rollback; that choice belongs to Concluir
// and Anular, which have to come before closing.
void TGestaoHorasEquip::CloseFiles() {
    if (m_horas->active() && m_horas->isEditing()) m_horas->cancel();
    m_horas->close();
    m_equipamentos->close();
}

bool TGestaoHorasEquip::Gravar() {
    return TFolhaNoWait::Gravar(*m_horas);
}

bool TGestaoHorasEquip::TemAlteracoes() const {
    return TFolhaNoWait::TemAlteracoes(*m_horas);
}

// The row being typed is posted first, or the commit would leave it out. If the post is refused
// nothing is committed; if the commit fails with a database error, the message is shown and the
// answer is false.
bool TGestaoHorasEquip::Concluir() {
    if (!Gravar()) return false;
    try {
        m_folha->Commit();
    } catch (const db::DbError& e) {
        ReportError(db::userMessage(e));
        return false;
    }
    return true;
}

// Cancelling drops only the row still being typed; the rollback then undoes the rows already
// posted but not yet committed.
void TGestaoHorasEquip::Anular() {
    if (m_horas->active() && m_horas->isEditing()) m_horas->cancel();
    m_folha->Rollback();
}

} // namespace kv
