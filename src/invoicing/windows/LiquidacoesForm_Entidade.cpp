// The settlement editor: the entity: its names, moving between entities, its currency and the date.
#include "invoicing/windows/LiquidacoesForm.h"
#include "invoicing/windows/LiquidacoesForm_Int.h"

#include "core/common/engine/FibDataSets.h"
#include "core/common/engine/MasterDetail.h"
#include "core/common/engine/Numbers.h"
#include "core/forms/windows/MemoEditForm.h"
#include "core/forms/windows/TreePopupField.h"
#include "core/forms/windows/WidgetUtils.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/reports/engine/DocPrintService.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "core/shell/engine/DocEditors.h"
#include "core/shell/engine/EmailComposer.h"
#include "documents/engine/DocKind.h"
#include "documents/windows/DocGridViews.h"
#include "invoicing/InvoicingSql.h"
#include "invoicing/engine/CalculoLiquidacao.h"
#include "invoicing/engine/ValidarDocumento.h"
#include "invoicing/windows/DocConfirmForm.h"
#include "invoicing/windows/DocSemTipos.h"
#include "invoicing/windows/Liquidacoes2CCForm.h"
#include "invoicing/windows/NumericEditForm.h"
#include "masterdata/pickers/windows/TableSearch_Clientes.h"
#include "masterdata/pickers/windows/TableSearch_Fornecedores.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/data/MyIniFile.h"
#include "platform/data/SelectSql.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridExportService.h"
#include "platform/ui/GridView.h"
#include "platform/ui/LookupField.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include <cmath>

using kv::FibDataSet;
using kv::MemTable;

// ---------------------------------------------------------------- the entity

void TLiquidacoesForm::MostrarNomes() {
    // Tabelas may not exist yet, so both data sets are taken as null then and the label is simply
    // blanked.
    FibDataSet* m = Tabelas ? Tabelas->Master : nullptr;
    kv::DataSet* e = Tabelas ? Tabelas->Entidades : nullptr;
    QString nome;
    // A document being inserted may still leave the master empty, so being in edit is enough to
    // read its ENTIDADE_ID.
    if (m && e && e->active() && m->active() && (!m->isEmpty() || m->isEditing())) {
        const QVariant id = m->value(QStringLiteral("ENTIDADE_ID"));
        // The name is read by moving the cursor of Entidades, so the list is left standing on this
        // entity.
        if (!id.isNull() && e->locate(QStringLiteral("ID"), id))
            nome = e->value(QStringLiteral("NOME")).toString();
    }
    // An entity that is null or not found still reaches this line with an empty name, which wipes
    // the one shown before.
    lblEntidadeNome->setText(QLatin1Char(' ') + nome);
}

void TLiquidacoesForm::NavegarEntidade(int ADireccao) {
    FibDataSet* m = Tabelas ? Tabelas->Master : nullptr;
    // The move writes into the master, so it needs a document in edit and no save under way.
    if (_SaveDocActive || !m || !m->isEditing()) return;
    kv::DataSet* e = Tabelas->Entidades;
    try {
        // First and last reopen the list and so run over rows read again. Previous and next count
        // from the document's own entity, so the cursor must be put on it first, as other code
        // moves it too.
        if (ADireccao == 0 || ADireccao == 3) {
            e->close();
            e->open();
        } else {
            e->locate(QStringLiteral("ID"), m->value(QStringLiteral("ENTIDADE_ID")));
        }
        switch (ADireccao) {
        case 0:
            e->first();
            break;
        case 1:
            e->prior();
            break;
        case 2:
            e->next();
            break;
        default:
            e->last();
            break;
        }
        // An empty list has no ID to give, so the document keeps the entity it had.
        if (e->isEmpty()) return;
        // Only the field is written here; the name, the currency and the open items are the work
        // of EntidadeChanged.
        m->setValue(QStringLiteral("ENTIDADE_ID"), e->value(QStringLiteral("ID")));
    } catch (const std::exception& ex) {
        ReportActionError(ex);
    }
}

void TLiquidacoesForm::PesquisarEntidade() {
    EntidadeField->Pick();
}

void TLiquidacoesForm::EntidadeChanged() {
    if (!Documento || !Tabelas) return;
    FibDataSet* m = Tabelas->Master;
    const QVariant id = m->active() ? m->value(QStringLiteral("ENTIDADE_ID")) : QVariant();
    // The same entity announced twice must not load the items again, as that would start a new
    // calculation over what was already settled. A null entity is never skipped, so clearing the
    // field goes through.
    if (!id.isNull() && id == m_ultimaEntidade && m_calc) return;
    m_ultimaEntidade = id;
    Documento->SetEntidade(id);
    MostrarNomes();
    // A settlement merely being looked at gets its entity's name and stops here, keeping its
    // stored currency and lines.
    if (!m->isEditing()) return;
    kv::DataSet* e = Tabelas->Entidades;
    QString moeda;
    if (!id.isNull() && e->active() && e->locate(QStringLiteral("ID"), id))
        moeda = e->value(QStringLiteral("MOEDA_ID")).toString().trimmed();
    // The entity's own currency wins, then the general settings', then EUR. An entity with a blank
    // MOEDA_ID under settings that say USD gives USD.
    if (moeda.isEmpty() && Tabelas->CfgGeral->active())
        moeda = Tabelas->CfgGeral->value(QStringLiteral("MOEDA_ID")).toString().trimmed();
    if (moeda.isEmpty()) moeda = QStringLiteral("EUR");
    {
        liquidacoes_int::Reagindo r(m_reagindo);
        if (m->value(QStringLiteral("MOEDA_ID")).toString().trimmed() != moeda) {
            // The document learns the currency before the field does: MoedaChanged compares the
            // two and returns when they agree, so this write does not load the items a second
            // time.
            Documento->SetMoeda(moeda);
            m->setValue(QStringLiteral("MOEDA_ID"), moeda);
        }
    }
    // The new calculation comes before the load, so that the items of the new entity do not join
    // those of the last one.
    novoCalculo();
    LoadDocumentosPendentes(id);
    MasterBinder->refresh();
}

void TLiquidacoesForm::MoedaChanged() {
    FibDataSet* m = Tabelas ? Tabelas->Master : nullptr;
    if (!m || !m->isEditing() || _SaveDocActive) return;
    const QString moeda = m->value(QStringLiteral("MOEDA_ID")).toString().trimmed();
    // A blank currency is ignored, and so is one the document already has, unless there is no
    // calculation yet.
    if (moeda.isEmpty() || (m_calc && moeda == Documento->Moeda())) return;
    Documento->SetMoeda(moeda);
    novoCalculo();
    // A change of currency starts the settling again: the same entity's items are loaded into a
    // new calculation.
    LoadDocumentosPendentes(m->value(QStringLiteral("ENTIDADE_ID")));
    MasterBinder->refresh();
}

void TLiquidacoesForm::DataAlterada() {
    FibDataSet* m = Tabelas ? Tabelas->Master : nullptr;
    if (!m || !m->isEditing()) return;
    const QDate data = m->value(QStringLiteral("DATA")).toDate();
    QString erro;
    liquidacoes_int::Reagindo r(m_reagindo);
    // A refused date is replaced by the document's saved one, or by today's if it has none. The
    // return then leaves the year, the number and the rate as they were.
    if (!ValidateDate(QDateTime(data, QTime()), erro)) {
        kv::ReportWarning(erro);
        QDate antes = Documento->SavedDocData().date();
        if (!antes.isValid()) antes = QDate::currentDate();
        m->setValue(QStringLiteral("DATA"), antes);
        MasterBinder->refresh();
        return;
    }
    // Only a settlement being inserted changes year. With ANO 2024 and a date of 3 January 2025,
    // ANO becomes 2025 first, then the series are opened again and the counter set; a stored one
    // keeps its year and number.
    if (m->state() == kv::DataSetState::Insert && m->value(QStringLiteral("ANO")).toInt() != data.year()) {
        m->setValue(QStringLiteral("ANO"), data.year());
        Documento->OpenTipoDoc_Series();
        Documento->SetNumerador();
    }
    const QString moeda = m->value(QStringLiteral("MOEDA_ID")).toString();
    // A currency without a rate for the date counts as 1.
    const double cambio = DataModule().GetCambio(moeda, data).value_or(1.0);
    m->setValue(QStringLiteral("CAMBIO"), cambio);
    if (m_calc) {
        // The calculation gets 1 in place of a zero rate. Unlike a change of currency, a new date
        // keeps the calculation and its lines, and only the totals are worked out again.
        m_calc->Cabecalho.cambio = cambio == 0 ? 1 : cambio;
        CalcularTotaisLiquidacao();
    }
    ActualizarCabecalho();
}
