/*
 * Runs a chain of datasets: the works, the units of the current works, and the payments, notes,
 * attachments and requests of the current unit. Abrir opens the chain, abrirUnidades reloads the
 * units for the current works, and abrirPagamentos reloads the four line sets, also whenever the
 * current unit changes. The flag m_aSeguir holds back that last reload while the units are being
 * reopened or refreshed by the code itself. The rights, the defaults of new rows and the buyer's
 * check are handlers added in the constructor, so they act on any change made through these sets.
 */
#include "works/fraccoes/engine/GestaoFraccoes.h"

#include "core/common/engine/Anexos.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/DataSet.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/db/DbError.h"
#include "works/WorksSql.h"
#include "works/fraccoes/engine/Fraccoes.h"

namespace kv {

TGestaoFraccoes::TGestaoFraccoes(TMyDM& dm, QObject* parent)
    : QObject(parent), m_dm(dm), m_rights(std::make_unique<TUserAcessos>(dm)) {
    m_obras = new FibDataSet(dm.WorkDatabase(), this);
    m_obras->setObjectName(QStringLiteral("ibtObras"));
    m_obras->setSelectSql(WorksSql("MovimentosObras.Obras"));
    // The works are only chosen here, never changed.
    m_obras->setReadOnly(true);

    m_unidades = new FibDataSet(dm.WorkDatabase(), this);
    m_unidades->setObjectName(QStringLiteral("ibtObrasFraccoes"));
    m_unidades->setSelectSql(WorksSql("Fraccoes.Unidades"));
    m_unidades->setUpdateTableName(QStringLiteral("OBRAS_FRACCOES"));
    m_unidades->setKeyFields(QStringLiteral("ID"));
    m_unidades->setKeyGenerator(QStringLiteral("ID"), QStringLiteral("GEN_OBRAS_FRACCOES_ID"));
    // What a unit received is its payment lines' business.
    m_unidades->setNeverWrittenFields(QStringLiteral("VALOR_RECEBIDO,VALOR_SALDO"));

    m_pagamentos = new FibDataSet(dm.WorkDatabase(), this);
    m_pagamentos->setObjectName(QStringLiteral("ibtObrasFraccoesPagamts"));
    m_pagamentos->setSelectSql(WorksSql("Fraccoes.Pagamentos"));
    m_pagamentos->setUpdateTableName(QStringLiteral("OBRAS_FRACCOES_PAGAMTS"));
    m_pagamentos->setKeyFields(QStringLiteral("ID"));
    m_pagamentos->setKeyGenerator(QStringLiteral("ID"), QStringLiteral("GEN_OBRAS_FRACCOES_PAGAMTS_ID"));

    // Notes, attachments and requests differ only in name, select, table and generator; the key is
    // ID in each.
    const auto detalhe = [&](const char* nome, const char* select, const char* tabela, const char* gerador) {
        auto* ds = new FibDataSet(dm.WorkDatabase(), this);
        ds->setObjectName(QString::fromLatin1(nome));
        ds->setSelectSql(WorksSql(select));
        ds->setUpdateTableName(QString::fromLatin1(tabela));
        ds->setKeyFields(QStringLiteral("ID"));
        ds->setKeyGenerator(QStringLiteral("ID"), QString::fromLatin1(gerador));
        return ds;
    };
    m_notas = detalhe("ibtObrasFraccoesNotas", "Fraccoes.Notas", "OBRAS_NOTAS", "GEN_OBRAS_NOTAS_ID");
    m_anexos = detalhe("ibtObrasFraccoesAnexos", "Fraccoes.Anexos", "OBRAS_ANEXOS", "GEN_OBRAS_ANEXOS_ID");
    m_pedidos = detalhe("ibtObrasFraccoesPedidos", "Fraccoes.Pedidos", "OBRAS_FRACCOES_PEDIDOS",
                        "GEN_OBRAS_FRACCOES_PEDIDOS_ID");
    m_pedidos->onNewRecord.add([this](DataSet& ds) {
        // Both ids come from the current unit's row, so the line belongs to that unit and to the
        // works stored with it.
        ds.setValue(QStringLiteral("OBRA_ID"), m_unidades->value(QStringLiteral("OBRA_ID")));
        ds.setValue(QStringLiteral("FRACCAO_ID"), m_unidades->value(QStringLiteral("ID")));
        ds.setValue(QStringLiteral("USER_ID"), m_dm.UserID);
        ds.setValue(QStringLiteral("DATA"), hoje);
        for (const char* f : {"EXECUTADO", "ACEITE", "FACTURADO"}) ds.setValue(QLatin1String(f), 0);
    });
    // Stamped as every record window's notes and attachments; an attachment's content
    // goes by its ID once the row is written.
    m_notasBinding = std::make_unique<AnexosNotasBinding>(dm.Anexos(), *m_notas);
    // Made before the binding, which receives a plain pointer to it; the member keeps it alive.
    m_anexosBlob = std::make_unique<AnexoBlobTableOwn>(dm.WorkDatabase(), QStringLiteral("OBRAS_ANEXOS"));
    m_anexosBinding = std::make_unique<AnexosNotasBinding>(dm.Anexos(), *m_anexos, m_anexosBlob.get());
    m_notas->onNewRecord.add([this](DataSet& ds) {
        ds.setValue(QStringLiteral("OBRA_ID"), m_unidades->value(QStringLiteral("OBRA_ID")));
        ds.setValue(QStringLiteral("FRACCAO_ID"), m_unidades->value(QStringLiteral("ID")));
        ds.setValue(QStringLiteral("USER_ID"), m_dm.UserID);
        ds.setValue(QStringLiteral("DATA"), hoje);
        ds.setValue(QStringLiteral("EXECUTADO"), 0);
    });
    m_anexos->onNewRecord.add([this](DataSet& ds) {
        // In this table the works goes into PARENT_ID, not OBRA_ID as in the other line sets.
        ds.setValue(QStringLiteral("PARENT_ID"), m_unidades->value(QStringLiteral("OBRA_ID")));
        ds.setValue(QStringLiteral("FRACCAO_ID"), m_unidades->value(QStringLiteral("ID")));
        ds.setValue(QStringLiteral("USER_ID"), m_dm.UserID);
    });

    // The same rights on the units and on their lines.
    for (FibDataSet* ds : {m_unidades, m_pagamentos, m_notas, m_anexos, m_pedidos}) {
        // ds is captured by value, so each handler keeps its own set after the loop has moved on.
        ds->beforeInsert.add([this, ds](DataSet&) {
            // A line needs a stored unit to point to; the units themselves are exempt, or the
            // first one could not be added.
            if (ds != m_unidades) recusarSemUnidade();
            if (!m_rights->Cria(kMenu)) throw Abort();
        });
        ds->beforeEdit.add([this](DataSet&) {
            // AlternarRealce relies on this check, having none of its own.
            if (!m_rights->Altera(kMenu)) throw Abort();
        });
        ds->beforeDelete.add([this](DataSet&) {
            // The right is checked before the question, so a user without it is not asked to
            // confirm in vain.
            if (!m_rights->Elimina(kMenu)) throw Abort();
            if (!AskConfirm(QStringLiteral("Quer mesmo eliminar este registo?"))) throw Abort();
        });
    }
    m_unidades->onNewRecord.add([this](DataSet& ds) { ds.setValue(QStringLiteral("OBRA_ID"), ObraId()); });
    m_unidades->beforePost.add([this](DataSet& ds) {
        // Runs on each post of a unit, new or changed; the Abort stops the write after the message
        // has been shown.
        const QString erro = VerificarCliente(m_dm.WorkDatabase(), ds.value(QStringLiteral("CLIENTE_ID")));
        if (!erro.isEmpty()) {
            ReportError(erro);
            throw Abort();
        }
    });
    // The row is read again after saving, which brings back the columns that are never written,
    // such as VALOR_SALDO.
    m_unidades->afterPost.add([this](DataSet&) { m_unidades->refreshRecord(); });
    m_unidades->afterScroll.add([this](DataSet&) {
        // Moving to another unit loads its lines, unless the code is moving through the units
        // itself and loads them once at the end.
        if (!m_aSeguir) abrirPagamentos();
    });
    m_pagamentos->onNewRecord.add([this](DataSet& ds) {
        ds.setValue(QStringLiteral("OBRA_ID"), m_unidades->value(QStringLiteral("OBRA_ID")));
        ds.setValue(QStringLiteral("FRACCAO_ID"), m_unidades->value(QStringLiteral("ID")));
        ds.setValue(QStringLiteral("USER_ID"), m_dm.UserID);
        ds.setValue(QStringLiteral("DATA"), hoje);
        ds.setValue(QStringLiteral("RECEBIDO"), 0);
        ds.setValue(QStringLiteral("REALCADO"), 0);
    });
    m_pagamentos->onFieldChange.add([this](Field& f) {
        // The received date follows the tick: today at 1, empty at 0. The test on the name also
        // stops the write to DATA_RECEBIDO from setting off another one.
        if (f.name() == QLatin1String("RECEBIDO") && f.dataSet().isEditing())
            f.dataSet().setValue(QStringLiteral("DATA_RECEBIDO"), DataRecebido(f.asInteger() != 0, hoje));
    });
    // The unit shows what its lines now say it received.
    for (DataSet::Handler* h : {&m_pagamentos->afterPost, &m_pagamentos->afterDelete})
        h->add([this](DataSet&) {
            // A unit in edit is left alone, so that refreshing it cannot disturb what is being
            // typed there.
            if (m_unidades->active() && !m_unidades->isEmpty() && !m_unidades->isEditing()) {
                // Without the flag, a scroll raised by the refresh would close and reopen the
                // payments from within their own post or delete.
                m_aSeguir = true;
                m_unidades->refreshRecord();
                m_aSeguir = false;
            }
        });
}

TGestaoFraccoes::~TGestaoFraccoes() = default;

void TGestaoFraccoes::recusarSemUnidade() {
    // In Insert the unit has no stored row yet, and with no units there is nothing to attach the
    // line to.
    if (m_unidades->state() == DataSetState::Insert || !m_unidades->active() || m_unidades->isEmpty()) {
        ReportWarning(QStringLiteral("Guarde o registo principal primeiro!!"));
        throw Abort();
    }
}

QVariant TGestaoFraccoes::ObraId() const {
    // Null when no works is current; the units are then opened with a null OBRA_ID.
    return m_obras->active() && !m_obras->isEmpty() ? m_obras->value(QStringLiteral("ID")) : QVariant();
}

bool TGestaoFraccoes::Abrir() {
    try {
        m_obras->close();
        m_obras->open();
        // The statements for writing are prepared before the sets are opened for use.
        m_unidades->prepareFields();
        m_unidades->generateModifySql();
        for (FibDataSet* ds : {m_pagamentos, m_notas, m_anexos, m_pedidos}) {
            ds->prepareFields();
            ds->generateModifySql();
        }
        abrirUnidades();
        return true;
    } catch (const db::DbError& e) {
        // A database error is recorded and whatever had been opened is closed below, with false as
        // the result; other exceptions go on to the caller.
        m_dm.RecordFIBError(e);
    }
    Fechar();
    return false;
}

void TGestaoFraccoes::Fechar() {
    // Pending changes are saved, lines before their unit. If a post is refused, for instance by
    // the buyer's check, the exception leaves here before any set is closed.
    for (FibDataSet* ds : {m_pedidos, m_anexos, m_notas, m_pagamentos, m_unidades})
        if (ds->isEditing()) ds->post();
    // Closed from the lines up to the works, so no set loses its parent while still open.
    m_pedidos->close();
    m_anexos->close();
    m_notas->close();
    m_pagamentos->close();
    m_unidades->close();
    m_obras->close();
}

bool TGestaoFraccoes::IrParaObra(const QVariant& id) {
    // When the works is not found, the units and lines shown stay as they are.
    if (!m_obras->active() || !m_obras->locate(QStringLiteral("ID"), id)) return false;
    abrirUnidades();
    return true;
}

void TGestaoFraccoes::abrirUnidades() {
    // Both the open and the move to the last unit can scroll; with the flag set, the lines are
    // read once, by the call at the end.
    m_aSeguir = true;
    m_unidades->close();
    m_unidades->setParam(QStringLiteral("OBRA_ID"), ObraId());
    m_unidades->open();
    // The user starts on the last unit of the works.
    m_unidades->last();
    m_aSeguir = false;
    abrirPagamentos();
}

bool TGestaoFraccoes::LerUnidades() {
    // Refused while a unit is being edited, since reopening the set would lose the change.
    if (!m_unidades->active() || m_unidades->isEditing()) return false;
    // Remembered so that the same unit can be found again after the reading.
    const QVariant id = m_unidades->isEmpty() ? QVariant() : m_unidades->value(QStringLiteral("ID"));
    m_aSeguir = true;
    try {
        m_unidades->close();
        m_unidades->setParam(QStringLiteral("OBRA_ID"), ObraId());
        m_unidades->open();
        // If the unit is gone, or there was none before, the last one becomes current.
        if (id.isNull() || !m_unidades->locate(QStringLiteral("ID"), id)) m_unidades->last();
    } catch (...) {
        // Left set, the flag would keep later scrolls from loading the lines of the new unit.
        m_aSeguir = false;
        throw;
    }
    m_aSeguir = false;
    abrirPagamentos();
    return true;
}

void TGestaoFraccoes::abrirPagamentos() {
    // Without a current unit the parameter is null, yet the four sets are still reopened, so they
    // do not keep the lines of the previous unit.
    const QVariant unidade =
        m_unidades->active() && !m_unidades->isEmpty() ? m_unidades->value(QStringLiteral("ID")) : QVariant();
    for (FibDataSet* ds : {m_pagamentos, m_notas, m_anexos, m_pedidos}) {
        // What was being typed goes with the unit it belongs to.
        if (ds->isEditing()) {
            try {
                ds->checkBrowseMode();
            } catch (...) {
                // A line that cannot be saved is given up, and the move to the other unit goes on.
                if (ds->isEditing()) ds->cancel();
            }
        }
        ds->close();
        ds->setParam(QStringLiteral("FRACCAO_ID"), unidade);
        ds->open();
    }
}

// Reads the payments alone again; FRACCAO_ID keeps the value given by abrirPagamentos. It does
// nothing while a payment is being edited.
void TGestaoFraccoes::LerLinhasDaUnidade() {
    if (!m_pagamentos->active() || m_pagamentos->isEditing()) return;
    const QVariant id = m_pagamentos->isEmpty() ? QVariant() : m_pagamentos->value(QStringLiteral("ID"));
    m_pagamentos->close();
    m_pagamentos->open();
    // Goes back to the same payment when it still exists.
    if (id.isValid()) m_pagamentos->locate(QStringLiteral("ID"), id);
}

void TGestaoFraccoes::AlternarRealce() {
    if (!m_pagamentos->active() || m_pagamentos->isEmpty()) return;
    try {
        m_pagamentos->edit();
        // As in TFraccoesObra, null or 0 becomes 1 and anything else 0; the post also refreshes
        // the unit through afterPost.
        m_pagamentos->setValue(QStringLiteral("REALCADO"),
                               m_pagamentos->value(QStringLiteral("REALCADO")).toInt() != 0 ? 0 : 1);
        m_pagamentos->post();
    } catch (const Abort&) {
        // Refused by the rights, which said so.
        if (m_pagamentos->isEditing()) m_pagamentos->cancel();
    }
}

} // namespace kv
