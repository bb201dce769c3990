/*
 * Applies one set of rules for staff hours to two ways of entering them: a batch of lines in
 * memory for many employees, and a month sheet that edits the stored rows of one employee at a
 * time. The rules object is attached to either data set, where it fills in units, factors and
 * names as fields change, and later checks the line and derives its hours and date. The batch
 * posts hours to the works from a callback given the save's transaction. The sheet collects the
 * ids it writes, and Concluir posts them and commits in the transaction that holds the rows. Abrir
 * has to run before the rules are used, as it loads the settings and the units.
 */
#include "works/pessoal/engine/HorasPessoal.h"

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
#include "works/common/engine/MesSalario.h"

#include <QDate>

namespace kv {

namespace horas_pessoal_int {

QString T(const char* s) {
    return QString::fromUtf8(s);
}

// The handlers' own writes to a line do not run the handlers again.
struct Mudando {
    // The destructor clears the flag instead of restoring its former value, so these guards must
    // not be nested: the inner one would switch the handlers back on too early. Ligar keeps to
    // this by returning at once while the flag is set.
    explicit Mudando(bool& f) : flag(f) { flag = true; }
    ~Mudando() { flag = false; }
    bool& flag;
};

// Lets the shared rules serve data sets with different fields: one without this field is simply
// left as it is.
void DefinirSeExiste(DataSet& ds, const char* campo, const QVariant& v) {
    if (ds.findField(QLatin1String(campo))) ds.setValue(QLatin1String(campo), v);
}

} // namespace horas_pessoal_int

using namespace horas_pessoal_int;

const char* const TRegrasHorasPessoal::kListaUnidades = "PESSOAL_UNIDADES_TRABALHO";

// --- the rules of a line ------------------------------------------------------------------

TRegrasHorasPessoal::TRegrasHorasPessoal(TMyDM& dm, QObject* parent) : QObject(parent), m_dm(dm) {}

// Loads the settings and the units, and publishes the units as a lookup list. It also forgets the
// last employee and the warnings already given, so a record corrected since is read again and an
// employee still without an hourly value is warned about again.
void TRegrasHorasPessoal::Abrir() {
    const int inicio = m_dm.GetTabGeralField(QStringLiteral("VENCIMENTOS_INICIO_MES")).toInt();
    // An empty setting reads as 0 and so becomes 1, the first day of the month.
    InicioMes = inicio >= 1 ? inicio : 1;
    LancaHoras = m_dm.GetTabGeralField(QStringLiteral("VENCIMENTOS_LANCA_HORAS")).toInt() == 1;
    RubricaPadrao = m_dm.GetTabGeralField(QStringLiteral("VENCIMENTOS_RUBRICA_ID"));
    // Blank text becomes null, so new lines start with no rubric instead of an empty code.
    if (RubricaPadrao.toString().trimmed().isEmpty()) RubricaPadrao = QVariant();

    m_unidades.clear();
    LookupList lista;
    db::Transaction tr(m_dm.WorkDatabase(), db::TransactionOptions::reading());
    db::Query q(tr, WorksSql("HorasPessoal.Unidades"));
    q.execute();
    while (q.next()) {
        const QString un = q.value(1).toString();
        m_unidades.insert(un, {q.value(3).toDouble(), q.value(4).toDouble()});
        // A unit without a description is listed under its own code.
        lista.add(un, q.value(2).toString().isEmpty() ? un : q.value(2).toString());
    }
    q.close();
    tr.commit();
    LookupRegistry::instance().set(QLatin1String(kListaUnidades), lista);
    ListaRubricasObras(m_dm);
    m_pessoaId = QVariant();
    m_pessoa = {};
    m_avisados.clear();
}

// Gives the quantity factor first, then the value factor. An unknown or empty unit counts as 1 and
// 1, so its units are taken as hours. A stored 0 is returned as it is, and Validar turns it into 1
// on the line.
QPair<double, double> TRegrasHorasPessoal::Factores(const QString& unidade) const {
    const auto it = m_unidades.constFind(unidade);
    if (it == m_unidades.constEnd()) return {1, 1};
    return *it;
}

// A null id gives a blank record and leaves the kept one alone. An id that was not found is kept
// as well, with `achou` false, so asking for it again costs no query. A change to the employee's
// record is not seen until another id is looked up or Abrir runs.
TRegrasHorasPessoal::TPessoa TRegrasHorasPessoal::Pessoa(const QVariant& id) {
    if (isNullValue(id)) return {};
    // The last one looked up is kept: a line of the same employee asks nothing.
    if (!isNullValue(m_pessoaId) && m_pessoaId.toLongLong() == id.toLongLong()) return m_pessoa;
    TPessoa p;
    db::Transaction tr(m_dm.WorkDatabase(), db::TransactionOptions::reading());
    db::Query q(tr, WorksSql("HorasPessoal.Pessoa"));
    q.setParam(QStringLiteral("ID"), id);
    q.execute();
    if (q.next()) {
        p.achou = true;
        p.nome = q.value(1).toString();
        p.patrono = q.value(2);
        p.unidade = q.value(4);
        p.temValorHora = q.value(6).toInt() == 1;
    }
    q.close();
    tr.commit();
    m_pessoaId = id;
    m_pessoa = p;
    return p;
}

// Null is returned for an empty id as well as for one with no row, so a caller that must tell them
// apart tests the id itself, as Ligar does. Nothing is kept between calls: each one with an id
// runs a query.
QVariant TRegrasHorasPessoal::Obra(const QVariant& id) {
    if (isNullValue(id)) return {};
    db::Transaction tr(m_dm.WorkDatabase(), db::TransactionOptions::reading());
    db::Query q(tr, WorksSql("HorasPessoal.Obra"));
    q.setParam(QStringLiteral("ID"), id);
    q.execute();
    const QVariant nome = q.next() ? QVariant(q.value(1).toString()) : QVariant();
    q.close();
    tr.commit();
    return nome;
}

// With `pessoaDaLinha` true, as in the batch, the employee is chosen on the line and brings his
// unit, factors and employer. The month sheet passes false, because its employee comes from the
// list beside it, and a change of PESSOAL_ID then does nothing here.
void TRegrasHorasPessoal::Ligar(DataSet& linhas, bool pessoaDaLinha) {
    linhas.onFieldChange.add([this, pessoaDaLinha](Field& f) {
        if (m_aMudar) return;
        DataSet& d = f.dataSet();
        const QString n = f.name().toUpper();
        if (n == QLatin1String("PESSOAL_ID")) {
            if (!pessoaDaLinha) return;
            const QVariant id = d.value(n);
            const TPessoa p = Pessoa(id);
            NomePessoa = p.nome;
            // The guard covers the writes below. Without it, clearing PESSOAL_ID would enter this
            // branch again, and writing UNIDADE_ID would look up the factors a second time.
            Mudando m(m_aMudar);
            // An id with no employee is erased while the line is being edited. The blank record
            // then empties the unit and the employer and sets both factors to 1.
            if (!p.achou && !isNullValue(id) && d.isEditing()) d.setValue(n, QVariant());
            d.setValue(QStringLiteral("UNIDADE_ID"), p.unidade);
            const auto fx = Factores(p.unidade.toString());
            d.setValue(QStringLiteral("FACTOR_QTD"), fx.first);
            d.setValue(QStringLiteral("FACTOR_VALOR"), fx.second);
            d.setValue(QStringLiteral("PATRONO_ID"), p.patrono);
            // Told once, before any of his hours is written: they would be costed at nothing.
            if (p.achou && !p.temValorHora && !m_avisados.contains(id.toLongLong())) {
                m_avisados.insert(id.toLongLong());
                ReportWarning(
                    T("O funcionário \"%1\" não tem valor/hora (salário sem unidade de trabalho): as "
                      "suas horas não serão custeadas nas obras até indicar o \"Tipo de Salário:\" na "
                      "ficha do funcionário.")
                        .arg(p.nome));
            }
            // The guard is still in force here, so a directly connected slot that writes to the
            // line does not set off these handlers.
            emit barrasMudaram();
        } else if (n == QLatin1String("OBRA_ID")) {
            const QVariant id = d.value(n);
            const QVariant nome = Obra(id);
            NomeObra = nome.toString();
            // An unknown works id is taken off the line, so that Validar later refuses it as
            // missing. An id that was already empty needs no write.
            if (nome.isNull() && !isNullValue(id) && d.isEditing()) {
                Mudando m(m_aMudar);
                d.setValue(n, QVariant());
            }
            emit barrasMudaram();
        } else if (n == QLatin1String("UNIDADE_ID")) {
            // Only the factors follow the unit at this point; HORAS is worked out again in
            // Validar.
            const auto fx = Factores(d.value(n).toString());
            Mudando m(m_aMudar);
            d.setValue(QStringLiteral("FACTOR_QTD"), fx.first);
            d.setValue(QStringLiteral("FACTOR_VALOR"), fx.second);
        } else if (n == QLatin1String("RUBRICA_ID")) {
            const QString codigo = d.value(n).toString();
            Mudando m(m_aMudar);
            DefinirSeExiste(d, "NOME_RUBRICA",
                            codigo.isEmpty() ? QVariant()
                                             : QVariant(LookupRegistry::instance()
                                                            .get(QStringLiteral("OBRAS_RUBRICAS_NOMES"))
                                                            .textOf(codigo)));
        }
    });
    // Moving to another row, opening, cancelling or deleting changes the current line without a
    // field edit, so the names shown for it are refreshed from these events too.
    for (DataSet::Handler* h :
         {&linhas.afterScroll, &linhas.afterOpen, &linhas.afterCancel, &linhas.afterDelete})
        h->add([this](DataSet& d) { ActualizarBarras(d); });
}

// With no current line both names are emptied, so those of a closed or deleted row do not linger.
void TRegrasHorasPessoal::ActualizarBarras(DataSet& linha) {
    const bool tem = linha.active() && !linha.isEmpty();
    NomePessoa = tem ? Pessoa(linha.value(QStringLiteral("PESSOAL_ID"))).nome : QString();
    NomeObra = tem ? Obra(linha.value(QStringLiteral("OBRA_ID"))).toString() : QString();
    emit barrasMudaram();
}

// Besides checking, it completes the line: missing factors, HORAS, MES, ANO and DATA are written
// to it. It returns the first error's message, or an empty text when the line is good. Values
// written before an error stay on the line, and the next call computes them again. DIA has only
// its lower bound tested here; a day that DataDoDiaSalario refuses comes back with that function's
// own message.
QString TRegrasHorasPessoal::Validar(DataSet& d, int ano, int mes, int inicio, bool limite24) const {
    if (d.value(QStringLiteral("DIA")).toInt() < 1) return T("O DIA não pode ser inferior a 1!");
    if (isNullValue(d.value(QStringLiteral("PESSOAL_ID")))) return T("Deve indicar um funcionário!");
    if (isNullValue(d.value(QStringLiteral("OBRA_ID")))) return T("Deve ser indicada uma Obra!");
    double fq = d.value(QStringLiteral("FACTOR_QTD")).toDouble();
    // A factor of 0 would turn any number of units into 0 hours, so it is replaced before the
    // product is taken.
    if (fq == 0) {
        fq = 1;
        d.setValue(QStringLiteral("FACTOR_QTD"), 1.0);
    }
    if (d.value(QStringLiteral("FACTOR_VALOR")).toDouble() == 0)
        d.setValue(QStringLiteral("FACTOR_VALOR"), 1.0);
    // Units times the quantity factor: 2 units with a factor of 8 make 16 hours.
    const double horas = d.value(QStringLiteral("UNIDADES")).toDouble() * fq;
    d.setValue(QStringLiteral("HORAS"), horas);
    if (horas < 0) return T("Nº de HORAS não pode ser inferior a zero!");
    // The limit holds only where one unit is one hour. 25 units with a factor of 1 are refused,
    // while 4 units with a factor of 8 make 32 hours and pass, since such a line may cover several
    // days. The month sheet asks for this check and the batch does not.
    if (limite24 && fq == 1 && horas > 24) return T("Nº de HORAS não pode ser superior a 24!");
    d.setValue(QStringLiteral("MES"), mes);
    d.setValue(QStringLiteral("ANO"), ano);
    const TDiaSalario dia = DataDoDiaSalario(ano, mes, d.value(QStringLiteral("DIA")).toInt(), inicio);
    if (!dia.ok()) return dia.erro;
    d.setValue(QStringLiteral("DATA"), dia.data);
    return {};
}

// --- the batch ----------------------------------------------------------------------------

TRegHorasPessoal::TRegHorasPessoal(TMyDM& dm, QObject* parent) : QObject(parent), m_dm(dm) {
    m_regras = new TRegrasHorasPessoal(dm, this);
    TLoteLinhas::TConfig c;
    c.nome = QStringLiteral("memRegHoras");
    c.menu = TRegrasHorasPessoal::kMenu;
    c.inserir = "HorasPessoal.Inserir";
    // With posting switched off the line counts as done. Otherwise the procedure runs in the
    // transaction it is given, and its answer is passed back to the batch. The setting is read at
    // each call, so the value Guardar has just refreshed is the one that applies.
    c.lancar = [this](db::Transaction& tr, const QVariant& id, const QVariant&) {
        return !m_regras->LancaHoras || m_dm.ExecSP_SAVE_HORAS_PESSOAL_EM_OBRA(id.toLongLong(), tr);
    };
    m_lote = new TLoteLinhas(dm, std::move(c), this);
    MemTable& t = m_lote->Linhas();
    for (const char* f : {"PESSOAL_ID", "OBRA_ID", "PATRONO_ID"})
        t.addField(QLatin1String(f), FieldType::LargeInt);
    for (const char* f : {"ANO", "MES", "DIA"}) t.addField(QLatin1String(f), FieldType::Integer);
    t.addField(QStringLiteral("DATA"), FieldType::Date);
    t.addField(QStringLiteral("HORAS"), FieldType::Float).setDisplayFormat(QStringLiteral("#,##0.00"));
    t.addField(QStringLiteral("UNIDADE_ID"), FieldType::String, 5);
    t.addField(QStringLiteral("UNIDADES"), FieldType::Float).setDisplayFormat(QStringLiteral("#,##0.00"));
    t.addField(QStringLiteral("FACTOR_QTD"), FieldType::Float);
    t.addField(QStringLiteral("FACTOR_VALOR"), FieldType::Float);
    t.addField(QStringLiteral("OBS"), FieldType::Memo);
    t.addField(QStringLiteral("RUBRICA_ID"), FieldType::String, 40);
    t.addField(QStringLiteral("NOME_RUBRICA"), FieldType::String, 1000);
    m_regras->Ligar(t, true);

    m_lote->novaLinha = [this](DataSet& ds) {
        // The plain factors go in before the employee, whose handler replaces them with those of
        // his unit. Set afterwards, they would put a line in days back to a factor of 1.
        ds.setValue(QStringLiteral("FACTOR_QTD"), 1.0);
        ds.setValue(QStringLiteral("FACTOR_VALOR"), 1.0);
        ds.setValue(QStringLiteral("UNIDADES"), 0.0);
        ds.setValue(QStringLiteral("DIA"), QDate::currentDate().day());
        ds.setValue(QStringLiteral("HORAS"), 0.0);
        // The employee brings his unit and employer.
        if (LastPessoal > 0) ds.setValue(QStringLiteral("PESSOAL_ID"), LastPessoal);
        ds.setValue(QStringLiteral("OBRA_ID"), LastObra);
        ds.setValue(QStringLiteral("RUBRICA_ID"), LastRubrica);
    };
    // The period is read when a line is checked, not when it is created, so a line gets the Ano,
    // Mes and Inicio in force at that moment.
    m_lote->validar = [this](DataSet& ds) { return m_regras->Validar(ds, Ano, Mes, Inicio, false); };
    m_lote->lembrar = [this](DataSet& ds) {
        LastPessoal = ds.value(QStringLiteral("PESSOAL_ID")).toLongLong();
        LastObra = ds.value(QStringLiteral("OBRA_ID"));
        LastRubrica = ds.value(QStringLiteral("RUBRICA_ID"));
    };
}

TRegHorasPessoal::~TRegHorasPessoal() = default;

DataSet& TRegHorasPessoal::Linhas() const {
    return m_lote->Linhas();
}

bool TRegHorasPessoal::OpenFiles() {
    CloseFiles();
    // A failure leaves what could be read: the window still opens.
    m_dm.Guard([&] { m_regras->Abrir(); });
    LastPessoal = 0;
    LastObra = QVariant();
    // This and Inicio come from the rules, so they are taken after Abrir. The batch is opened
    // last, when every default for a new line is in place.
    LastRubrica = m_regras->RubricaPadrao;
    const QDate hoje = QDate::currentDate();
    Ano = hoje.year();
    Mes = hoje.month();
    Inicio = m_regras->InicioMes;
    m_lote->Abrir();
    return true;
}

void TRegHorasPessoal::CloseFiles() {
    m_lote->Fechar();
}

// If the setting cannot be read nothing is saved, since it would not be known whether the hours
// must be posted.
bool TRegHorasPessoal::Guardar(QVector<qint64>* ids) {
    // Whether hours are posted is read as the save starts.
    if (!m_dm.Guard([&] {
            m_regras->LancaHoras =
                m_dm.GetTabGeralField(QStringLiteral("VENCIMENTOS_LANCA_HORAS")).toInt() == 1;
        }))
        return false;
    return m_lote->Guardar(ids);
}

// --- the month sheet ----------------------------------------------------------------------

TGestaoHorasPessoal::TGestaoHorasPessoal(TMyDM& dm, QObject* parent)
    : TFolhaHoras(parent), m_dm(dm), m_rights(std::make_unique<TUserAcessos>(dm)) {
    m_regras = new TRegrasHorasPessoal(dm, this);
    m_pessoas = new FibDataSet(dm.WorkDatabase(), this);
    m_pessoas->setObjectName(QStringLiteral("ibtPessoal"));
    m_pessoas->setSelectSql(WorksSql("HorasPessoal.Pessoas"));
    m_pessoas->setReadOnly(true);

    m_folha = std::make_unique<TFolhaNoWait>(dm.WorkDatabase());
    m_horas = new FibDataSet(dm.WorkDatabase(), this);
    m_horas->setObjectName(QStringLiteral("ibtPessoalHoras"));
    m_horas->setSelectSql(WorksSql("HorasPessoal.Horas"));
    m_horas->setUpdateTableName(QStringLiteral("PESSOAL_HORAS"));
    m_horas->setKeyFields(QStringLiteral("ID"));
    m_horas->setKeyGenerator(QStringLiteral("ID"), QStringLiteral("GEN_PESSOAL_HORAS_ID"));
    // What the posting and the database fill.
    m_horas->setNeverWrittenFields(
        QStringLiteral("VALOR_HORA,VALOR_UNIDADE,VALOR_TOTAL,OBRA_MOV_OK,LASTCHANGE,GUID,NOME_RUBRICA"));
    // The row is read again after each post, which brings in the values that are filled outside
    // this data set.
    m_horas->setRefreshAfterPost(true);
    m_folha->Ligar(*m_horas);

    const int menu = TRegrasHorasPessoal::kMenu;
    // A row needs an employee to belong to, so none can be inserted while the list is closed or
    // empty.
    m_horas->beforeInsert.add([this, menu](DataSet&) {
        if (!m_pessoas->active() || m_pessoas->isEmpty()) throw Abort();
        if (!m_rights->Cria(menu)) throw Abort();
    });
    m_horas->beforeEdit.add([this, menu](DataSet& ds) {
        if (!m_rights->Altera(menu)) throw Abort();
        // Once posted, the hours are already costed on the works, and a change here would leave
        // the two apart.
        if (ds.value(QStringLiteral("OBRA_MOV_OK")).toInt() == 1)
            Recusar(T("Não pode alterar um registo já lançado em movimentos de obra!"));
    });
    m_horas->beforeDelete.add([this, menu](DataSet& ds) {
        if (!m_rights->Elimina(menu)) throw Abort();
        if (!AskConfirm(QStringLiteral("Quer mesmo eliminar este registo?"))) throw Abort();
        // Kept now because by afterDelete the current row is no longer the deleted one.
        m_aEliminar = ds.value(QStringLiteral("ID"));
    });
    // A row gone is not posted (its works cost goes with it, by the database).
    m_horas->afterDelete.add([this](DataSet&) {
        if (!isNullValue(m_aEliminar)) m_escritos.removeAll(m_aEliminar.toLongLong());
        m_aEliminar = QVariant();
    });
    m_horas->onNewRecord.add([this](DataSet& ds) {
        ds.setValue(QStringLiteral("FACTOR_QTD"), 1.0);
        ds.setValue(QStringLiteral("FACTOR_VALOR"), 1.0);
        ds.setValue(QStringLiteral("UNIDADES"), 0.0);
        ds.setValue(QStringLiteral("DIA"), QDate::currentDate().day());
        ds.setValue(QStringLiteral("HORAS"), 0.0);
        // Employee and employer are copied from the list's current row, as the rules were attached
        // without following the employee. The unit is left empty for the user to choose.
        ds.setValue(QStringLiteral("PESSOAL_ID"), m_pessoas->value(QStringLiteral("ID")));
        ds.setValue(QStringLiteral("OBRA_ID"), LastObra);
        ds.setValue(QStringLiteral("RUBRICA_ID"), LastRubrica);
        ds.setValue(QStringLiteral("PATRONO_ID"), m_pessoas->value(QStringLiteral("PATRONO_ID")));
        ds.setValue(QStringLiteral("OBRA_MOV_OK"), 0);
    });
    m_regras->Ligar(*m_horas, false);
    m_horas->beforePost.add([this](DataSet& ds) {
        const QString erro = m_regras->Validar(ds, Ano, Mes, Inicio, true);
        if (!erro.isEmpty()) Recusar(erro);
    });
    m_horas->afterPost.add([this](DataSet& ds) {
        const qint64 id = ds.value(QStringLiteral("ID")).toLongLong();
        // An id is listed once however often its row is saved, so that Concluir posts it a single
        // time.
        if (!m_escritos.contains(id)) m_escritos << id;
        LastObra = ds.value(QStringLiteral("OBRA_ID"));
        LastRubrica = ds.value(QStringLiteral("RUBRICA_ID"));
    });
}

TGestaoHorasPessoal::~TGestaoHorasPessoal() = default;

// Never returns: the exception stops the insert, edit or post under way, so callers need no return
// after it.
void TGestaoHorasPessoal::Recusar(const QString& texto) {
    ReportWarning(texto);
    throw Abort();
}

// Ano and Mes are set before AbrirHoras, which uses them as parameters. The works of the row the
// sheet opens on, if there is one, becomes the default for new rows.
bool TGestaoHorasPessoal::OpenFiles() {
    CloseFiles();
    m_escritos.clear();
    const QDate hoje = QDate::currentDate();
    Ano = hoje.year();
    Mes = hoje.month();
    // A failure leaves what could be read: the window still opens.
    m_dm.Guard([&] {
        m_regras->Abrir();
        m_pessoas->open();
        m_pessoas->first();
        AbrirHoras();
    });
    Inicio = m_regras->InicioMes;
    LastObra =
        m_horas->active() && !m_horas->isEmpty() ? m_horas->value(QStringLiteral("OBRA_ID")) : QVariant();
    LastRubrica = m_regras->RubricaPadrao;
    return true;
}

// Has to run again whenever the employee, Mes or Ano changes. A row still being edited is
// cancelled, so it must be saved beforehand if it is to be kept. The list of written ids is left
// alone: rows saved for one employee are still posted after moving to another.
void TGestaoHorasPessoal::AbrirHoras() {
    if (!m_pessoas->active()) return;
    if (m_horas->isEditing()) m_horas->cancel();
    m_horas->close();
    m_horas->setParam(QStringLiteral("ID"),
                      m_pessoas->isEmpty() ? QVariant(qint64(-1)) : m_pessoas->value(QStringLiteral("ID")));
    m_horas->setParam(QStringLiteral("MES"), Mes);
    m_horas->setParam(QStringLiteral("ANO"), Ano);
    // The write statements are generated the first time only, and they need the fields prepared
    // first.
    if (m_horas->insertSql().isEmpty()) {
        m_horas->prepareFields();
        m_horas->generateModifySql();
    }
    m_horas->open();
}

bool TGestaoHorasPessoal::TemAlteracoes() const {
    return TFolhaNoWait::TemAlteracoes(*m_horas);
}

// Covers both stages of unsaved work: rows written but not yet committed, and edits still on the
// current row.
bool TGestaoHorasPessoal::Pendente() const {
    return m_horas->pendingWrites() > 0 || TemAlteracoes();
}

// Writes the current row without making it permanent; that is left to Concluir, and Anular can
// still undo it.
bool TGestaoHorasPessoal::Gravar() {
    return TFolhaNoWait::Gravar(*m_horas);
}

// Saves the row being edited, posts each written id and commits, in that order, so the rows and
// their works costs become permanent together. One refused id throws before the commit, so none of
// them is committed. The ids are cleared only on success, so a later call finds them all again.
bool TGestaoHorasPessoal::Concluir() {
    if (m_horas->active() && m_horas->isEditing() && !Gravar()) return false;
    try {
        db::Transaction& tr = m_folha->Transaccao();
        // The transaction may not be running yet if nothing has been written.
        tr.ensureStarted();
        if (m_regras->LancaHoras)
            for (qint64 id : m_escritos)
                if (!m_dm.ExecSP_SAVE_HORAS_PESSOAL_EM_OBRA(id, tr))
                    throw std::runtime_error("O lançamento das horas foi recusado.");
        m_folha->Commit();
    } catch (const std::exception& e) {
        // The rows stay written and pending: the user may mend them or leave without them.
        const auto* d = dynamic_cast<const db::DbError*>(&e);
        ReportError(
            T("Não foi possível lançar as horas nas obras. As alterações ainda não estão guardadas.") +
            QLatin1Char('\n') + (d ? db::userMessage(*d) : QString::fromUtf8(e.what())));
        return false;
    }
    m_escritos.clear();
    return true;
}

// The open edit is cancelled before the rollback. The ids are then dropped, as they may name rows
// that no longer exist and must not be posted later.
void TGestaoHorasPessoal::Anular() {
    if (m_horas->active() && m_horas->isEditing()) m_horas->cancel();
    m_folha->Rollback();
    m_escritos.clear();
}

// The hours are closed before the employees, whose current row their handlers read. There is no
// commit or rollback here, so pending rows should first be settled with Concluir or Anular.
void TGestaoHorasPessoal::CloseFiles() {
    if (m_horas->active() && m_horas->isEditing()) m_horas->cancel();
    m_horas->close();
    m_pessoas->close();
}

} // namespace kv
