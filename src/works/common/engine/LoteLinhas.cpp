/*
 * Collects typed lines in a memory table and writes them all in one unit of work. The table's
 * events call the member's functions: novaLinha fills a new line, validar can refuse its post,
 * lembrar sees it once posted. Guardar posts the line in progress, copies all the lines, inserts
 * each one with its postings and empties the table only after success. The member sets its
 * functions and adds its fields before Abrir.
 */
#include "works/common/engine/LoteLinhas.h"

#include "core/rights/engine/Acessos.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"
#include "platform/db/DbError.h"
#include "platform/db/UnitOfWork.h"
#include "works/WorksSql.h"

#include <QHash>

#include <stdexcept>

namespace kv {

namespace lote_linhas_int {

// A posting that answered no: the unit is rolled back as for a database failure.
struct LancamentoRecusado : std::runtime_error {
    // The text is not shown to the user: Guardar recognises this type and gives only the general
    // message.
    LancamentoRecusado() : std::runtime_error("O lançamento de uma linha foi recusado.") {}
};

// Names are stored in upper case because Guardar looks them up exactly as the statement spells its
// parameters. Fields that hold no data of their own are left out.
QHash<QString, QVariant> ValoresDaLinha(const MemTable& t, int row) {
    QHash<QString, QVariant> v;
    for (int i = 0; i < t.fieldCount(); ++i)
        if (t.field(i).isData()) v.insert(t.field(i).name().toUpper(), t.rowValue(row, i));
    return v;
}

} // namespace lote_linhas_int

using namespace lote_linhas_int;

const char* const TLoteLinhas::kErroGuardar =
    "Ocorreu um erro ao guardar linhas. Os dados não ficaram ainda na base de dados!";

TLoteLinhas::TLoteLinhas(TMyDM& dm, TConfig config, QObject* parent)
    : QObject(parent), m_dm(dm), m_config(std::move(config)), m_rights(std::make_unique<TUserAcessos>(dm)) {
    m_linhas = new MemTable(this);
    m_linhas->setObjectName(m_config.nome);
    m_linhas->addField(QStringLiteral("ID"), FieldType::AutoInc);
    // The right is asked for before the line exists, so a refusal leaves no empty line behind.
    // Menu 0 skips the question.
    m_linhas->beforeInsert.add([this](DataSet&) {
        if (m_config.menu && !m_rights->Cria(m_config.menu)) throw Abort();
    });
    m_linhas->onNewRecord.add([this](DataSet& ds) {
        if (novaLinha) novaLinha(ds);
    });
    m_linhas->beforePost.add([this](DataSet& ds) {
        if (!validar) return;
        const QString erro = validar(ds);
        if (!erro.isEmpty()) {
            ReportWarning(erro);
            throw Abort();
        }
    });
    m_linhas->afterPost.add([this](DataSet& ds) {
        if (lembrar) lembrar(ds);
    });
}

TLoteLinhas::~TLoteLinhas() = default;

void TLoteLinhas::Abrir() {
    Fechar();
    m_linhas->open();
}

void TLoteLinhas::Fechar() {
    // A line still being typed is dropped, not posted.
    if (m_linhas->active() && m_linhas->isEditing()) m_linhas->cancel();
    m_linhas->close();
}

bool TLoteLinhas::TemLinhas() const {
    // A first line still being typed counts too, though the table may not number it among its
    // records yet.
    return m_linhas->active() && (m_linhas->recordCount() > 0 || m_linhas->isEditing());
}

bool TLoteLinhas::AnularLinhas(bool perguntar) {
    if (perguntar &&
        !AskConfirm(QString::fromUtf8("Tem a certeza que quer anular as linhas que introduziu?")))
        return false;
    if (!m_linhas->active()) return true;
    if (m_linhas->isEditing()) m_linhas->cancel();
    m_linhas->emptyTable();
    return true;
}

bool TLoteLinhas::EliminarTodas() {
    if (!AskConfirm(QString::fromUtf8("Tem a certeza que quer eliminar todas as linhas?"))) return false;
    return AnularLinhas(false);
}

bool TLoteLinhas::Guardar(QVector<qint64>* ids) {
    if (!m_linhas->active()) return true;
    // A line still being typed is checked as any other.
    if (m_linhas->isEditing()) {
        // A refusal by validar has already been shown as a warning, so false is enough and nothing
        // has been written.
        try {
            m_linhas->post();
        } catch (const Abort&) {
            return false;
        }
    }
    if (m_linhas->recordCount() == 0) return true;

    QVector<QHash<QString, QVariant>> linhas;
    // The values are copied before the transaction starts, so each attempt writes the same lines
    // without moving through the table.
    for (int i = 0; i < m_linhas->recordCount(); ++i) linhas << ValoresDaLinha(*m_linhas, i);
    QVector<qint64> escritos;
    try {
        db::runWithRetry(m_dm.WorkDatabase(), [&](db::Transaction& tr) {
            // A retry writes every line again from the start.
            escritos.clear();
            db::Query q(tr, WorksSql(m_config.inserir));
            const QStringList params = q.paramNames();
            for (const QHash<QString, QVariant>& linha : linhas) {
                // Each parameter must be OPERADOR or a field of the line; any other name stops the
                // save instead of writing a null.
                for (const QString& p : params) {
                    if (p == QLatin1String("OPERADOR"))
                        q.setParam(p, m_dm.UserName);
                    else if (linha.contains(p))
                        q.setParam(p, linha.value(p));
                    else
                        throw std::logic_error(("A linha não tem o campo " + p + ".").toStdString());
                }
                q.execute();
                if (!q.hasRow()) throw std::logic_error("A linha escrita não devolveu o seu número.");
                const QVariant id = q.value(0);
                // The GUID is optional: a statement that answers only the ID gives the postings a
                // null value.
                const QVariant guid = q.columnCount() > 1 ? q.value(1) : QVariant();
                // Closed before the postings run and before the same query is executed for the
                // next line.
                q.close();
                if (m_config.lancar && !m_config.lancar(tr, id, guid)) throw LancamentoRecusado();
                if (m_config.lancarLinha && !m_config.lancarLinha(tr, id, guid, linha)) throw LancamentoRecusado();
                escritos << id.toLongLong();
            }
        });
    } catch (const std::exception& e) {
        // Nothing of the batch stays; the lines are as typed for another attempt.
        QString texto = QString::fromUtf8(kErroGuardar);
        // A database failure adds its user message and a refused posting adds nothing; any other
        // exception adds its own text.
        if (const auto* d = dynamic_cast<const db::DbError*>(&e))
            texto += QLatin1Char('\n') + db::userMessage(*d);
        else if (!dynamic_cast<const LancamentoRecusado*>(&e))
            texto += QLatin1Char('\n') + QString::fromUtf8(e.what());
        ReportError(texto);
        return false;
    }
    // Filled only after success; on a failure, or with no lines, the caller's vector keeps what it
    // had.
    if (ids) *ids = escritos;
    AnularLinhas(false);
    return true;
}

} // namespace kv
