/*
 * Sets up the editable data set of the reference card and writes imported grid rows to the
 * database. The import gathers sheet rows in a memory table that Reset must have opened and
 * emptied before the rows arrive; AfterImportRows then walks that table once, trying an update and
 * falling back to an insert. All rows share one transaction, while each row's database failure is
 * caught on its own, so a bad row costs only itself until the user decides on the whole run.
 */
#include "masterdata/articles/engine/GrelhasReferencias.h"

#include "masterdata/MasterdataSql.h"

#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

using namespace kv::db;
namespace C = ImportGrelhasCampos;

void SetupFichaReferenciasDataSet(kv::FibDataSet& ds) {
    ds.setSelectSql(MasterdataSql("GrelhasReferencias.SelectArtigosGrelhas"));
    ds.setUpdateSql(MasterdataSql("GrelhasReferencias.UpdateArtigosGrelhas"));
    ds.setRefreshSql({});
    ds.setUpdateTableName(QStringLiteral("ARTIGOS_GRELHAS"));
    ds.setKeyFields(QStringLiteral("REFERENCIA"));
}

// ---- import -----------------------------------------------------------------------------------

TImportGrelhas::TImportGrelhas(TMyDM& dm) : m_dm(dm), m_tabela(std::make_unique<kv::MemTable>()) {
    m_tabela->setObjectName(QStringLiteral("kmtImport"));
    m_tabela->addField(C::Codigo, kv::FieldType::String, 30);
    m_tabela->addField(C::Cor, kv::FieldType::String, 5);
    m_tabela->addField(C::Tamanho, kv::FieldType::String, 5);
    m_tabela->addField(C::CodigoBarras1, kv::FieldType::String, 30);
    m_tabela->addField(C::CodigoBarras2, kv::FieldType::String, 30);
    m_tabela->addField(C::CodigoBarras3, kv::FieldType::String, 30);
    m_tabela->addField(C::Observacao, kv::FieldType::Memo);
    m_tabela->addField(C::Ordem, kv::FieldType::Integer);
}

// Defined here because the header only forward-declares MemTable, and the unique_ptr needs the
// complete type to delete it.
TImportGrelhas::~TImportGrelhas() = default;

// The table is opened on first use only, and emptied each time so rows of an earlier import are
// not written again.
void TImportGrelhas::Reset() {
    if (!m_tabela->active()) m_tabela->open();
    m_tabela->emptyTable();
}

void TImportGrelhas::AfterImportRows() {
    // The rows the import table refused (a value longer than its column, …) stay counted.
    RecordCount = 0;
    TUserAcessos acessos(m_dm);
    // Both rights are needed up front, because whether a row changes or creates a reference is
    // known only once its update has run. Leaving here keeps RecordCount at 0.
    if (!acessos.Cria(kMenuFichaReferencias) || !acessos.Altera(kMenuFichaReferencias)) return;

    // Blank cells become null, so an empty text and a missing value reach the statements, and the
    // null tests below, in the same way.
    auto text = [this](const QString& field) {
        const QVariant v = m_tabela->value(field);
        return v.isNull() || v.toString().isEmpty() ? QVariant() : QVariant(v.toString());
    };
    Transaction tr(m_dm.WorkDatabase());
    try {
        // An existing reference keeps its REFERENCIA (filled when it had none); a new one
        // is named after article, colour and size.
        Query update(tr, MasterdataSql("GrelhasReferencias.UpdateArtigosGrelhas2"));
        Query insert(tr, MasterdataSql("GrelhasReferencias.InsertArtigosGrelhas"));
        update.prepare();
        insert.prepare();
        for (m_tabela->first(); !m_tabela->eof(); m_tabela->next()) {
            const QVariant codigo = text(C::Codigo), hor = text(C::Cor), ver = text(C::Tamanho);
            // Article "A10", colour "01" and size "M" give "A1001M"; if one of the three is blank
            // the result is null rather than a partial name.
            const QVariant referencia = codigo.isNull() || hor.isNull() || ver.isNull()
                                            ? QVariant()
                                            : QVariant(codigo.toString() + hor.toString() + ver.toString());
            const QVariant ordem = m_tabela->value(C::Ordem);
            try {
                for (Query* q : {&update, &insert}) {
                    q->setParam(QStringLiteral("CODIGO"), codigo);
                    q->setParam(QStringLiteral("HOR"), hor);
                    q->setParam(QStringLiteral("VER"), ver);
                    q->setParam(QStringLiteral("REFERENCIA"), referencia);
                    q->setParam(QStringLiteral("CODIGO_BARRAS1"), text(C::CodigoBarras1));
                    q->setParam(QStringLiteral("CODIGO_BARRAS2"), text(C::CodigoBarras2));
                    q->setParam(QStringLiteral("CODIGO_BARRAS3"), text(C::CodigoBarras3));
                    q->setParam(QStringLiteral("OBS"), text(C::Observacao));
                    q->setParam(QStringLiteral("ORDEM"), ordem.isNull() ? QVariant(0) : ordem);
                }
                update.execute();
                // The insert already holds the same parameters, so it can follow at once when the
                // update matched no row.
                if (update.rowsAffected() == 0) insert.execute();
                ++RecordCount;
            } catch (const DbError&) {
                // The failed statement left nothing behind; the rest of the run goes on.
                ++ErrorCount;
            }
        }
        if (ErrorCount > 0 && !kv::AskConfirm(QStringLiteral("Houve erros, quer guardar os dados?"))) {
            tr.rollback();
            RecordCount = 0;
            return;
        }
        // Reached without errors or after the user agreed to keep the good rows. Failures other
        // than a DbError inside the loop skip this and undo the whole run in the handler below.
        tr.commit();
    } catch (const std::exception& e) {
        if (tr.isActive()) tr.rollback();
        RecordCount = 0;
        kv::ReportError(QString::fromUtf8(e.what()));
    }
}
