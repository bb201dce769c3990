/*
 * Holds a batch of works movements, with their lines and attachments, in three memory tables until
 * the user saves them together. The handlers wired by Ligar pass defaults, amounts and checks to
 * m_regras, whose engine is pointed at the memory movement instead of its own data set. Lines and
 * attachments hang on a movement by PARENT_ID, a memory ID, and FiltrarDetalhes keeps the two
 * tables on the current movement. GuardarLinhas swaps the memory IDs for database ones, splits a
 * movement with lines into one per works and writes everything in one transaction. OpenFiles has
 * to come before typing, because it opens the tables and sets the first default works.
 */
#include "works/movimentos/engine/RegistoMovimentosObras.h"

#include "core/common/engine/Anexos.h"
#include "core/rights/engine/Acessos.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/data/Rounding.h"
#include "platform/db/Db.h"
#include "platform/db/DbError.h"
#include "works/WorksSql.h"
#include "works/movimentos/engine/MovimentosObras.h"

#include <QDate>
#include <QHash>

#include <algorithm>
#include <cmath>

namespace kv {

namespace {

// Both texts are written into OBRA_NOME where the works' name would stand, so the refusal shows in
// the row itself.
const char* const kObraFechada = "OBRA NÃO ACTIVA OU JÁ CONCLUÍDA!";
const char* const kObraInexistente = "Obra não encontrada!";

// The memory table's fields: the data set's (types, sizes and scales); the ID is the
// batch's own count.
void CamposDe(MemTable& t, const DataSet& origem) {
    t.createFieldsFrom(origem);
}

// The display and edit formats of the data set's fields (the company's decimals).
void FormatosDe(MemTable& t, const DataSet& origem) {
    // Fields are matched by name; one that the origin lacks, such as OBRA_NOME, keeps its own
    // format.
    for (int i = 0; i < t.fieldCount(); ++i) {
        Field& f = t.field(i);
        if (const Field* o = origem.findField(f.name())) {
            f.setDisplayFormat(o->displayFormat());
            f.setEditFormat(o->editFormat());
        }
    }
}

// The values of a memory row by field name.
QHash<QString, QVariant> Linha(const DataSet& t, int row) {
    QHash<QString, QVariant> v;
    for (int i = 0; i < t.fieldCount(); ++i)
        if (t.field(i).isData()) v.insert(t.field(i).name(), t.rowValue(row, i));
    return v;
}

// The statement decides what is bound: row values it has no parameter for are ignored, and a
// parameter with no value in the row gets an empty QVariant.
void Vincular(db::Query& q, const QHash<QString, QVariant>& valores) {
    for (const QString& p : q.paramNames()) q.setParam(p, valores.value(p));
}

// Applied to sums rather than to their terms: three lines of 1 x 0.333 give 0.999 and then 1.00,
// where rounding each line first would give 0.99.
double R2(double v) {
    return kv::RoundToDecimals(2, v);
}

} // namespace

// The tables and the rules are QObject children of this object. Ligar runs last because it hooks
// handlers on tables that must already exist with their fields.
TRegistoMovimentosObras::TRegistoMovimentosObras(TMyDM& dm, TRegMovTipoDlg tipo, QObject* parent)
    : QObject(parent), m_dm(dm), m_rights(std::make_unique<TUserAcessos>(dm)) {
    m_regras = new TMovimentosObras(dm, tipo, this);
    m_movs = new MemTable(this);
    m_movs->setObjectName(QStringLiteral("memRegMovs"));
    m_linhas = new MemTable(this);
    m_linhas->setObjectName(QStringLiteral("memRegMovsDetalhe"));
    m_anexos = new MemTable(this);
    m_anexos->setObjectName(QStringLiteral("memRegMovsAnexos"));
    // The movements' fields are prepared first, as the next step copies their definitions into the
    // memory table.
    m_regras->Movimentos().prepareFields();
    CamposDe(*m_movs, m_regras->Movimentos());
    // Exists in memory only: it shows the works' name, or the reason a works was refused, beside
    // OBRA_ID.
    m_movs->addField(QStringLiteral("OBRA_NOME"), FieldType::String, 100);
    m_movs->addIndex(QStringLiteral("ID"), QStringLiteral("ID"));
    CamposDe(*m_linhas, m_regras->Detalhes());
    // The lines of one movement grouped by works, in ascending works id.
    m_linhas->addIndex(QStringLiteral("PARENT_OBRA"), QStringLiteral("PARENT_ID;OBRA_ID;ID"));
    m_linhas->setIndexName(QStringLiteral("PARENT_OBRA"));
    CamposDe(*m_anexos, m_regras->Anexos());
    // The file content travels in the memory row, so GuardarLinhas can write it once for each
    // movement the attachment is copied to.
    m_anexos->addField(QStringLiteral("DADOS"), FieldType::Blob);
    m_binding = std::make_unique<AnexosNotasBinding>(dm.Anexos(), *m_anexos);
    // From here NovaLinha takes its defaults from the memory movement, not from the register's
    // current one.
    m_regras->Movimento = m_movs;
    Ligar();
}

// The members go before the QObject base deletes its children, so m_binding is released while the
// attachments table it refers to still exists.
TRegistoMovimentosObras::~TRegistoMovimentosObras() = default;

// The batch entry has an access code of its own, one below that of the kind's register; the rights
// checks in Ligar use this one.
int TRegistoMovimentosObras::Menu() const {
    return m_regras->Registo().menu - 1;
}

QString TRegistoMovimentosObras::Caption() const {
    // "Gestão de Lançamento de Custos em Obra" → "Lançamento de Custos em Obra".
    const QString c = QString::fromUtf8(m_regras->Registo().caption);
    // Cuts everything before the word; a caption without it comes back whole, since indexOf then
    // gives -1.
    return c.mid(c.indexOf(QStringLiteral("Lançamento")));
}

// Called once, from the constructor. The handlers stay on the tables through every close and
// reopen, so calling it again would run each of them twice.
void TRegistoMovimentosObras::Ligar() {
    TMovimentosObras& r = *m_regras;
    // The batch's own rights on every memory row.
    for (MemTable* t : {m_movs, m_linhas, m_anexos}) {
        t->beforeInsert.add([this](DataSet&) {
            if (!m_rights->Cria(Menu())) throw Abort();
        });
        t->beforeEdit.add([this](DataSet&) {
            if (!m_rights->Altera(Menu())) throw Abort();
        });
    }
    for (MemTable* t : {m_movs, m_linhas, m_anexos})
        t->onNewRecord.add([this](DataSet& ds) { ds.setValue(QStringLiteral("ID"), ++m_ultimoId); });
    m_movs->onNewRecord.add([this, &r](DataSet& ds) {
        r.NovoMovimento(ds);
        // Comes after the kind's defaults so that the works of the last posted row, or the one
        // OpenFiles set, prevails.
        if (!r.LastObra.isNull()) ds.setValue(QStringLiteral("OBRA_ID"), r.LastObra);
    });
    m_movs->onFieldChange.add([this, &r](Field& f) {
        if (m_recalculando) return;
        const QString& n = f.name();
        DataSet& ds = f.dataSet();
        if (n == QLatin1String("VALOR") || n == QLatin1String("DESCONTO") || n == QLatin1String("IMPOSTO_VALOR") ||
            n == QLatin1String("IMPOSTO_TAXA")) {
            r.RecalcMovimento(ds);
        } else if (n == QLatin1String("OBRA_ID")) {
            // A null works is not looked up, so the refusal text LocateObra leaves in OBRA_NOME
            // stays when it empties OBRA_ID.
            if (!ds.value(n).isNull()) LocateObra(ds, ds.value(n));
        } else if (n == QLatin1String("ENTIDADE_ID")) {
            const QVariant id = ds.value(n);
            ds.setValue(QStringLiteral("NOME_ENTIDADE"), id.isNull() ? QVariant() : r.NomeEntidade(id));
        } else if (n == QLatin1String("TIPO_DOC")) {
            r.TipoDocEscolhido(ds);
        }
    });
    m_movs->beforePost.add([&r](DataSet& ds) {
        // The amounts are worked out before Validar so that the checks see the final figures. The
        // works is tested last; a works refused by LocateObra has left OBRA_ID null and is stopped
        // there.
        r.RecalcMovimento(ds);
        QString erro = r.Validar(ds);
        if (erro.isEmpty() && ds.value(QStringLiteral("OBRA_ID")).isNull())
            erro = QString::fromUtf8("O campo \"Obra\" deve conter um valor!");
        if (!erro.isEmpty()) {
            ReportError(erro);
            throw Abort();
        }
    });
    // Only a posted row feeds the next one's defaults; a cancelled row leaves them as they were.
    m_movs->afterPost.add([&r](DataSet& ds) {
        r.LastTipoValor = ds.value(QStringLiteral("TIPOVALOR")).toInt();
        r.LastEntidade = ds.value(QStringLiteral("ENTIDADE_ID"));
        r.LastTipoDoc = ds.value(QStringLiteral("TIPO_DOC")).toString();
        r.LastObra = ds.value(QStringLiteral("OBRA_ID"));
    });
    // A movement's lines and attachments go with it.
    m_movs->beforeDelete.add([this](DataSet& ds) {
        // Rights and question come before the first deletion, so a refusal leaves the movement and
        // its details whole.
        if (!m_rights->Elimina(Menu())) throw Abort();
        if (!AskConfirm(QStringLiteral("Quer mesmo eliminar este registo?"))) throw Abort();
        const QVariant id = ds.value(QStringLiteral("ID"));
        // Runs from the last row to the first, because deleting a row shifts the ones after it and
        // a forward loop would skip some.
        for (MemTable* t : {m_linhas, m_anexos})
            for (int i = t->recordCount() - 1; i >= 0; --i)
                if (t->rowValue(i, t->fieldByName(QStringLiteral("PARENT_ID")).index()) == id) {
                    t->setRecNo(i);
                    t->deleteRecord();
                }
    });

    for (MemTable* t : {m_linhas, m_anexos})
        t->beforeInsert.add([this](DataSet&) {
            // A movement still being inserted does not count as a parent yet, the same rule
            // FiltrarDetalhes applies; one being edited does.
            if (!m_movs->active() || m_movs->isEmpty() || m_movs->state() == DataSetState::Insert) {
                ReportWarning(QString::fromUtf8("Guarde o registo do documento principal primeiro!!"));
                throw Abort();
            }
        });
    m_linhas->onNewRecord.add([&r](DataSet& ds) { r.NovaLinha(ds); });
    m_linhas->onFieldChange.add([this, &r](Field& f) {
        if (m_recalculando) return;
        const QString& n = f.name();
        if (n == QLatin1String("QTD") || n == QLatin1String("PRECO") || n == QLatin1String("DESCONTO") ||
            n == QLatin1String("IMPOSTO_TAXA") || n == QLatin1String("IMPOSTO_VALOR")) {
            // The flag keeps the amounts RecalcDetalhe writes from starting this handler again for
            // each field it sets.
            m_recalculando = true;
            r.RecalcDetalhe(f.dataSet());
            m_recalculando = false;
        } else if (n == QLatin1String("CODIGO")) {
            // What the article fills in does not trigger a recalculation here; beforePost works
            // the amounts out again in any case.
            m_recalculando = true;
            r.LocateArtigo(f.dataSet(), f.dataSet().value(n).toString());
            m_recalculando = false;
        }
    });
    m_linhas->beforePost.add([this, &r](DataSet& ds) {
        m_recalculando = true;
        r.RecalcDetalhe(ds);
        // The parent is the movement's memory ID, which GuardarLinhas later uses to find the line
        // and then replaces with the ID of the written movement.
        ds.setValue(QStringLiteral("PARENT_ID"), m_movs->value(QStringLiteral("ID")));
        // A line without a works takes the movement's; a line with its own may differ, and that is
        // what splits the movement on saving.
        if (ds.value(QStringLiteral("OBRA_ID")).isNull())
            ds.setValue(QStringLiteral("OBRA_ID"), m_movs->value(QStringLiteral("OBRA_ID")));
        // A line whose code was emptied must not keep pointing to the article it had before.
        if (ds.value(QStringLiteral("CODIGO")).toString().trimmed().isEmpty())
            ds.setValue(QStringLiteral("REF_ARTIGO"), QVariant());
        m_recalculando = false;
    });
    m_anexos->beforePost.add([this](DataSet& ds) {
        ds.setValue(QStringLiteral("PARENT_ID"), m_movs->value(QStringLiteral("ID")));
    });
    // These are the events after which another movement, or none, may be current or its insert
    // state may have changed, so the details are filtered again.
    for (DataSet::Handler* h : {&m_movs->afterScroll, &m_movs->afterPost, &m_movs->afterCancel,
                                &m_movs->afterDelete, &m_movs->afterInsert, &m_movs->afterOpen})
        h->add([this](DataSet&) { FiltrarDetalhes(); });
}

// Shows only the lines and attachments of the current movement. Without a posted one the filter
// asks for parent -1, which the batch's rising count does not give, so both tables look empty.
void TRegistoMovimentosObras::FiltrarDetalhes() {
    QVariant id = qint64(-1);
    if (m_movs->active() && !m_movs->isEmpty() && m_movs->state() != DataSetState::Insert)
        id = m_movs->value(QStringLiteral("ID"));
    for (MemTable* t : {m_linhas, m_anexos}) {
        if (!t->active()) continue;
        if (t->isEditing()) t->checkBrowseMode();
        t->setFilter(fieldsEqual(QStringLiteral("PARENT_ID"), id));
        t->setFiltered(true);
    }
}

// Counts the lines of all movements, not just those shown: the filter is lifted for the count and
// put back at once.
int TRegistoMovimentosObras::TotalDetalhes() const {
    if (!m_linhas->active()) return 0;
    m_linhas->setFiltered(false);
    const int n = m_linhas->recordCount();
    m_linhas->setFiltered(true);
    return n;
}

int TRegistoMovimentosObras::TotalAnexos() const {
    if (!m_anexos->active()) return 0;
    m_anexos->setFiltered(false);
    const int n = m_anexos->recordCount();
    m_anexos->setFiltered(true);
    return n;
}

// Starts from closed tables. If the rules cannot open, it answers false and the memory tables stay
// closed.
bool TRegistoMovimentosObras::OpenFiles() {
    CloseFiles();
    if (!m_regras->OpenFiles()) return false;
    // The works on show becomes the default of the first new row; each posted row then replaces
    // it.
    m_regras->LastObra = m_regras->ObraId();
    // Copied at each opening, after the rules have opened, so the memory fields follow the formats
    // the register's fields have now.
    FormatosDe(*m_movs, m_regras->Movimentos());
    FormatosDe(*m_linhas, m_regras->Detalhes());
    for (MemTable* t : {m_movs, m_linhas, m_anexos}) t->open();
    return true;
}

void TRegistoMovimentosObras::CloseFiles() {
    for (MemTable* t : {m_anexos, m_linhas, m_movs}) {
        if (t->isEditing()) t->cancel();
        t->close();
    }
    m_regras->CloseFiles();
}

// Looks at movements, not at their lines: one movement without lines is enough for true.
bool TRegistoMovimentosObras::TemLinhas() const {
    return m_movs->active() && m_movs->recordCount() > 0;
}

// Throws the batch away, rows in edit included. It answers false only when the user declines; with
// `perguntar` false it cannot be refused.
bool TRegistoMovimentosObras::AnularLinhas(bool perguntar) {
    if (perguntar && !AskConfirm(QStringLiteral("Tem a certeza que quer anular as linhas que introduziu?")))
        return false;
    // The movements come last so that when they reopen, FiltrarDetalhes finds both detail tables
    // already open and sets their filter.
    for (MemTable* t : {m_anexos, m_linhas, m_movs}) {
        if (t->isEditing()) t->cancel();
        t->emptyTable();
        t->close();
        t->open();
    }
    return true;
}

// Checks a works as it is typed and fills in its name, or empties OBRA_ID and leaves the reason in
// OBRA_NOME. The flag stops a nested call while those fields are being set, and is lowered on an
// exception too, or later lookups would be skipped.
void TRegistoMovimentosObras::LocateObra(DataSet& ds, const QVariant& id) {
    if (m_locateObraActive) return;
    m_locateObraActive = true;
    try {
        db::Transaction tr(m_dm.WorkDatabase(), db::TransactionOptions::reading());
        db::Query q(tr, WorksSql("MovimentosObras.Obra"));
        q.setParam(QStringLiteral("ID"), id);
        q.execute();
        const bool achou = q.next();
        // A value of 1 in either column bars the works; a null reads as 0 and does not.
        const bool activa = achou && q.value(2).toInt() != 1 && q.value(3).toInt() != 1;
        const QVariant nome = achou ? q.value(1) : QVariant();
        q.close();
        tr.commit();
        if (ds.isEditing()) {
            if (achou && activa) {
                ds.setValue(QStringLiteral("OBRA_NOME"), nome);
            } else {
                // Refused at entry: a works that takes no bookings, or none at all.
                ds.setValue(QStringLiteral("OBRA_ID"), QVariant());
                ds.setValue(QStringLiteral("OBRA_NOME"),
                            QString::fromUtf8(achou ? kObraFechada : kObraInexistente));
            }
        }
    } catch (...) {
        m_locateObraActive = false;
        throw;
    }
    m_locateObraActive = false;
}

// Writes the whole batch or nothing. On true the batch is stored and the memory tables are
// emptied; on false after a failed write the typed rows are still there. `ids` is filled only
// after a commit, in the order written, and may hold more entries than there were rows, as one
// movement can become several.
bool TRegistoMovimentosObras::GuardarLinhas(QVector<qint64>* ids) {
    // Rows still in edit are posted first, so the beforePost checks apply to them before any
    // transaction exists.
    for (MemTable* t : {m_anexos, m_linhas, m_movs})
        if (t->active() && t->isEditing()) t->post();
    QVector<qint64> escritos;
    if (!TemLinhas()) {
        // Nothing typed: the reference data is read again all the same.
        return OpenFiles();
    }
    const int pai = m_linhas->fieldByName(QStringLiteral("PARENT_ID")).index();
    const int obraLinha = m_linhas->fieldByName(QStringLiteral("OBRA_ID")).index();
    const int paiAnexo = m_anexos->fieldByName(QStringLiteral("PARENT_ID")).index();
    const int idMov = m_movs->fieldByName(QStringLiteral("ID")).index();
    // Every line and attachment, not only the current movement's.
    m_linhas->setFiltered(false);
    m_anexos->setFiltered(false);
    // Declared outside the try so that the handler can roll it back; started inside it so that a
    // failure to start is reported as well.
    db::Transaction tr(m_dm.WorkDatabase(), db::TransactionOptions::noWait());
    // The movement being written, named in a failure.
    int emCurso = -1;
    try {
        tr.start();
        db::Query obraQ(tr, WorksSql("MovimentosObras.Obra"));
        // A works concluded or made inactive since it was typed takes nothing.
        const auto verificarObra = [&](const QVariant& obra) {
            obraQ.setParam(QStringLiteral("ID"), obra);
            obraQ.execute();
            const bool achou = obraQ.next();
            const bool activa = achou && obraQ.value(2).toInt() != 1 && obraQ.value(3).toInt() != 1;
            obraQ.close();
            if (!activa)
                throw std::runtime_error(
                    QString::fromUtf8(achou ? "A obra %1 está inactiva ou concluída: não aceita lançamentos."
                                            : "A obra %1 não existe.")
                        .arg(obra.toString())
                        .toStdString());
        };
        db::Query mov(tr, WorksSql("MovimentosObras.InserirMovimento"));
        db::Query det(tr, WorksSql("MovimentosObras.InserirDetalhe"));
        db::Query anx(tr, WorksSql("MovimentosObras.InserirAnexo"));
        // Each movement's lines and attachments, found in one pass.
        QHash<qint64, QVector<int>> linhasDe, anexosDe;
        // Keyed by memory ID, so each movement picks up its details without going through both
        // tables again.
        for (int i = 0; i < m_linhas->recordCount(); ++i) linhasDe[m_linhas->rowValue(i, pai).toLongLong()] << i;
        for (int i = 0; i < m_anexos->recordCount(); ++i) anexosDe[m_anexos->rowValue(i, paiAnexo).toLongLong()] << i;
        for (int mi = 0; mi < m_movs->recordCount(); ++mi) {
            emCurso = mi;
            const QHash<QString, QVariant> m = Linha(*m_movs, mi);
            const qint64 idMemoria = m_movs->rowValue(mi, idMov).toLongLong();
            // The movement's lines grouped by works (ascending), and its attachments.
            QVector<int> linhas = linhasDe.value(idMemoria);
            const QVector<int> anexos = anexosDe.value(idMemoria);
            // Puts the lines of a works side by side, as the grouping below needs: works 7, 3, 7
            // become 3, 7, 7 and give two movements. The stable sort keeps the typed order within
            // a works; a null works reads as 0 and comes first.
            std::stable_sort(linhas.begin(), linhas.end(), [&](int a, int b) {
                return m_linhas->rowValue(a, obraLinha).toLongLong() < m_linhas->rowValue(b, obraLinha).toLongLong();
            });

            // Writes one movement with its account entry and attachments and returns its database
            // ID. The values come by copy, so what is set here does not reach the next movement
            // made from the same row.
            const auto escrever = [&](QHash<QString, QVariant> valores) {
                // Checked again inside the writing transaction, for every works the lines bring in
                // and not only the movement's own.
                verificarObra(valores.value(QStringLiteral("OBRA_ID")));
                const QDate data = valores.value(QStringLiteral("DATA")).toDate();
                // The three parts are derived from the date being written; without a valid date
                // they stay as the row has them.
                if (data.isValid()) {
                    valores.insert(QStringLiteral("ANO"), data.year());
                    valores.insert(QStringLiteral("MES"), data.month());
                    valores.insert(QStringLiteral("SEMANA"), data.weekNumber());
                }
                Vincular(mov, valores);
                mov.execute();
                // The new ID comes back from the insert itself; without it neither the account
                // entry nor the details could be tied to the movement.
                if (!mov.hasRow()) throw std::runtime_error("O movimento escrito não devolveu o seu número.");
                const qint64 id = mov.value(0).toLongLong();
                // A typed cost goes to the supplier's account in the same unit; a failure
                // fails the whole batch.
                if (valores.value(QStringLiteral("TIPOMOV")).toInt() == 0 &&
                    !valores.value(QStringLiteral("TIPOMOV")).isNull())
                    m_dm.ExecSP_SAVE_MOVIMENTO_EM_CC_FOR(id, tr);
                // Each written movement its own copy of every attachment, content included.
                for (int a : anexos) {
                    QHash<QString, QVariant> v = Linha(*m_anexos, a);
                    v.insert(QStringLiteral("PARENT_ID"), id);
                    v.insert(QStringLiteral("OBRA_ID"), valores.value(QStringLiteral("OBRA_ID")));
                    Vincular(anx, v);
                    anx.execute();
                }
                escritos << id;
                return id;
            };

            // Without lines the movement goes out with its own typed amounts; with lines, the sums
            // below replace them.
            if (linhas.isEmpty()) {
                escrever(m);
                continue;
            }
            // One movement per works, with the sums of its lines.
            const double cambio = m.value(QStringLiteral("CAMBIO")).toDouble() == 0
                                      ? 1
                                      : m.value(QStringLiteral("CAMBIO")).toDouble();
            int inicio = 0;
            while (inicio < linhas.size()) {
                const QVariant obra = m_linhas->rowValue(linhas[inicio], obraLinha);
                int fim = inicio;
                double sValor = 0, sDesconto = 0, sImposto = 0, sTotal = 0;
                // Takes in the run of lines with the same works; `fim` ends one past it. Lines of
                // 2 x 10 and 3 x 5 give sValor = 20 + 15 = 35.
                while (fim < linhas.size() && m_linhas->rowValue(linhas[fim], obraLinha) == obra) {
                    const QHash<QString, QVariant> l = Linha(*m_linhas, linhas[fim]);
                    // The price enters without its sign, while discount, tax and total are summed
                    // as the lines hold them.
                    sValor += l.value(QStringLiteral("QTD")).toDouble() * std::fabs(l.value(QStringLiteral("PRECO")).toDouble());
                    sDesconto += l.value(QStringLiteral("DESCONTO")).toDouble();
                    sImposto += l.value(QStringLiteral("IMPOSTO_VALOR")).toDouble();
                    sTotal += l.value(QStringLiteral("TOTAL")).toDouble();
                    ++fim;
                }
                // Starts from the typed movement, so every works' movement repeats its document,
                // date and entity; only the works and the amounts change.
                QHash<QString, QVariant> v = m;
                v.insert(QStringLiteral("OBRA_ID"), obra.isNull() ? m.value(QStringLiteral("OBRA_ID")) : obra);
                v.insert(QStringLiteral("VALOR"), R2(sValor));
                v.insert(QStringLiteral("DESCONTO"), R2(sDesconto));
                v.insert(QStringLiteral("IMPOSTO_VALOR"), R2(sImposto));
                v.insert(QStringLiteral("TOTAL"), R2(sTotal));
                // The base amounts divide the unrounded sums and round once: 35 at a rate of 1.25
                // gives 28.00.
                v.insert(QStringLiteral("VALOR_BASE"), R2(sValor / cambio));
                v.insert(QStringLiteral("DESCONTO_BASE"), R2(sDesconto / cambio));
                v.insert(QStringLiteral("IMPOSTO_VALOR_BASE"), R2(sImposto / cambio));
                v.insert(QStringLiteral("TOTAL_BASE"), R2(sTotal / cambio));
                const qint64 id = escrever(v);
                // The lines follow their movement because PARENT_ID has to carry the ID just
                // returned.
                for (int k = inicio; k < fim; ++k) {
                    QHash<QString, QVariant> l = Linha(*m_linhas, linhas[k]);
                    l.insert(QStringLiteral("PARENT_ID"), id);
                    // Takes the works from the written movement, so a line without one ends up on
                    // the same works as its parent.
                    l.insert(QStringLiteral("OBRA_ID"), v.value(QStringLiteral("OBRA_ID")));
                    Vincular(det, l);
                    det.execute();
                }
                inicio = fim;
            }
        }
        // Every row is written by now, so a failing commit is not blamed on the last movement.
        emCurso = -1;
        tr.commit();
    } catch (const std::exception& e) {
        // Nothing of the batch stays; the memory rows are as typed, and a new press
        // writes each once.
        if (tr.isActive()) tr.rollback();
        // The details were unfiltered for the writing; this puts them back on the current
        // movement.
        FiltrarDetalhes();
        // A database error is turned into a message for the user; other exceptions, such as a
        // refused works, already carry their text.
        const auto* d = dynamic_cast<const db::DbError*>(&e);
        QString texto = d ? db::userMessage(*d) : QString::fromUtf8(e.what());
        // The row the user typed, by its place and its document.
        if (emCurso >= 0)
            texto =
                QString::fromUtf8("Linha %1 (Documento \"%2\"): %3")
                    .arg(emCurso + 1)
                    .arg(m_movs->rowValue(emCurso, m_movs->fieldByName(QStringLiteral("DOCUMENTO")).index())
                             .toString(),
                         texto);
        ReportError(texto);
        return false;
    }
    if (ids) *ids = escritos;
    AnularLinhas(false);
    // Reads the reference data again for the next batch. Its result does not change the answer, as
    // the movements are already committed.
    OpenFiles();
    return true;
}

} // namespace kv
