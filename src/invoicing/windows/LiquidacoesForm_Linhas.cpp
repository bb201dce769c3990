// The settlement editor: the items to settle, the amounts settled and the grid's keys.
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

// ---------------------------------------------------------------- the items

void TLiquidacoesForm::LoadDocumentosPendentes(const QVariant& AEntidade) {
    // Refills the grid with an entity's open items. The rows go into m_calc first and the grid is
    // then rebuilt from it, so m_calc holds the figures that later steps change and MemLinhas only
    // mirrors them.
    if (!Documento || !ibtCCorrentes) return;
    // Fim's destructor calls EndWorking, so the return on an empty query and an exception further
    // down both leave the begin and end calls paired.
    Documento->BeginWorking();
    struct Fim {
        TDocumento* d;
        ~Fim() { d->EndWorking(); }
    } fim{Documento};
    LimparLinhasMetodos();
    if (!m_calc) novoCalculo();
    ibtCCorrentes->close();
    if (ibtCCorrentes->selectSql().trimmed().isEmpty()) return;
    try {
        const QString serie = Documento->Serie();
        // The series filter applies when the document has a series other than "-" and the settings
        // do not allow a settlement to span several series. With series "A" and the setting off,
        // only the SERIE condition with "A" is used; with "-" there is no series filter at all.
        const bool porSerie = serie != QLatin1String("-") &&
                              !Tabelas->CfgGeral->value(QStringLiteral("LIQUIDACOES_VARIAS_SERIES")).toBool();
        const bool aprovados =
            !ModoClientes && Tabelas->CfgGeral->value(QStringLiteral("CC_USA_APROVADOS")).toBool();
        // Each switch is set again on every load, whether on or off, so a choice made for an
        // earlier document does not linger. applyConditions has to come after the switches and
        // before the parameters and the open.
        ibtCCorrentes->setConditionEnabled(QStringLiteral("SERIE"), porSerie);
        ibtCCorrentes->setConditionEnabled(QStringLiteral("APROVADO_PAGAR"), aprovados);
        ibtCCorrentes->setConditionEnabled(QStringLiteral("ID"), false);
        ibtCCorrentes->applyConditions();
        // A null entity is sent as -1, so the query still runs with a definite id.
        ibtCCorrentes->setParam(QStringLiteral("ENTIDADE_ID"), AEntidade.isNull() ? QVariant(-1) : AEntidade);
        if (porSerie) ibtCCorrentes->setParam(QStringLiteral("SERIE"), serie);
        ibtCCorrentes->open();
        ibtCCorrentes->fetchAll();
        // Carregar reads from the open dataset, so it has to finish before the close below.
        m_calc->Carregar(*ibtCCorrentes);
    } catch (const std::exception& e) {
        // A typed id that is no number, or a stored text that does not read: no items.
        Q_UNUSED(e);
    }
    ibtCCorrentes->close();
    mostrarLinhas();
}

// Shows the lines of a stored settlement, found by number, year, type and series. Nothing here
// creates m_calc, unlike in LoadDocumentosPendentes, so it must exist before the call.
void TLiquidacoesForm::LoadLinhasLiquidacao(int ANumero, const QString& ATipo, int AAno,
                                            const QString& ASerie) {
    Documento->BeginWorking();
    struct Fim {
        TDocumento* d;
        ~Fim() { d->EndWorking(); }
    } fim{Documento};
    LimparLinhasMetodos();
    FibDataSet* d = Tabelas->Linhas;
    try {
        d->close();
        d->setParam(QStringLiteral("NUMERO"), ANumero);
        d->setParam(QStringLiteral("ANO"), AAno);
        d->setParam(QStringLiteral("TIPO_DOC"), ATipo);
        d->setParam(QStringLiteral("SERIE"), ASerie);
        d->open();
        d->fetchAll();
        m_calc->CarregarLiquidados(*d);
    } catch (const std::exception& e) {
        ReportActionError(e);
    }
    // The close and the redraw sit outside the try block, so they also run after a reported error
    // and the grid still ends up showing what m_calc holds.
    d->close();
    mostrarLinhas();
}

// Copies the stored payment methods of a settlement into the memory table that the methods grid
// edits. Columns are matched by name, not by position.
void TLiquidacoesForm::LoadMetodos(int ANumero, const QString& ATipo, int AAno, const QString& ASerie) {
    Documento->BeginWorking();
    struct Fim {
        TDocumento* d;
        ~Fim() { d->EndWorking(); }
    } fim{Documento};
    // Rows are appended below, which needs the table writable even when the form is only showing a
    // document.
    kbmMemMetodos->setReadOnly(false);
    kbmMemMetodos->close();
    kbmMemMetodos->open();
    FibDataSet* d = ibtReciMetodos;
    try {
        d->close();
        // The statement is a template: TN is replaced by the methods table for the side this
        // settlement belongs to. The text therefore has to be set before the parameters and the
        // open.
        d->setSelectSql(kv::expandMacros(
            InvoicingSql("Liquidacoes.Metodos"),
            {{QStringLiteral("TN"), TabelaLiquidacao(TTabelaLiquidacao::Metodos, Liquidacao()->Lado())}}));
        d->setParam(QStringLiteral("NUMERO"), ANumero);
        d->setParam(QStringLiteral("ANO"), AAno);
        d->setParam(QStringLiteral("TIPO_DOC"), ATipo);
        d->setParam(QStringLiteral("SERIE"), ASerie);
        d->open();
        kv::ControlsDisabled parado(*kbmMemMetodos);
        for (d->first(); !d->eof(); d->next()) {
            kbmMemMetodos->append();
            for (int i = 0; i < d->fieldCount(); ++i) {
                QString nome = d->field(i).name().toUpper();
                // The query's MOEDA_ID is kept under MOEDA in memory. A column with no field of
                // the same name is skipped by the findField test, so the query may return more
                // than the table holds.
                if (nome == QLatin1String("MOEDA_ID")) nome = QStringLiteral("MOEDA");
                // The stored order too, while the row is still being added.
                if (kbmMemMetodos->findField(nome)) kbmMemMetodos->setValue(nome, d->value(i));
            }
            kbmMemMetodos->post();
        }
    } catch (const std::exception& e) {
        // Drops the row that was half filled when the error came; rows already posted stay.
        kbmMemMetodos->cancel();
        ReportActionError(e);
    }
    d->close();
    kbmMemMetodos->first();
}

// Rebuilds the grid in two passes: one blank row for each line of m_calc, then the values. Row i
// of MemLinhas thus stands for Linhas[i], and toggling, partial settling and clicks all depend on
// that match.
void TLiquidacoesForm::mostrarLinhas() {
    MemTable* t = Tabelas->MemLinhas;
    {
        // The controls are held back only while rows are created; the inner block ends before the
        // values are filled in.
        kv::ControlsDisabled parado(*t);
        Documento->LimparTblMemDocLinhas();
        for (int i = 0; i < m_calc->Linhas.size(); ++i) {
            t->append();
            t->post();
        }
    }
    for (int i = 0; i < m_calc->Linhas.size(); ++i) mostrarLinha(i);
    // Appending left the last row current and mostrarLinha restores whatever row it found, so the
    // move to the top has to come after the loop.
    t->first();
    mostrarValores();
}

// Writes one line of m_calc over its grid row. An index beyond either list is ignored, since the
// two can differ in length while the grid is being rebuilt.
void TLiquidacoesForm::mostrarLinha(int i) {
    MemTable* t = Tabelas->MemLinhas;
    if (i < 0 || i >= m_calc->Linhas.size() || i >= t->recordCount()) return;
    const TLinhaLiquidacao& l = m_calc->Linhas[i];
    // The row is remembered because setRecNo moves the table's current row, which is also the
    // user's selection. Row numbers count from 0, so the line index is used directly.
    const int actual = t->recNo();
    t->setRecNo(i);
    t->edit();
    auto set = [t](const char* c, const QVariant& v) { t->setValue(QString::fromLatin1(c), v); };
    set("Check", l.check);
    set("Tipo", l.tipo);
    set("Data", l.data.isValid() ? QVariant(l.data) : QVariant());
    set("Serie", l.serie);
    set("Numero", l.numero);
    set("TOTAL_MOEDA", l.totalMoeda);
    set("TOTAL", l.total);
    set("SALDO_MOEDA", l.saldoMoeda);
    set("SALDO", l.saldo);
    set("LIQUIDADO_MOEDA", l.liquidadoMoeda);
    set("LIQUIDADO", l.liquidado);
    set("IMPOSTO_MOEDA", l.impostoMoeda);
    set("IMPOSTO", l.imposto);
    set("CC_ID", l.ccId);
    set("Moeda", l.moeda);
    set("Cambio", l.cambio);
    set("CC_OK", l.ccOk);
    set("ENTIDADE_ID", l.entidade);
    set("TipoValor", l.tipoValor);
    set("Obra_ID", l.obra);
    set("Vendedor_ID", l.vendedor);
    set("REF_ANO", l.refAno ? QVariant(l.refAno) : QVariant());
    set("REF_PRESTACAO", l.refPrestacao);
    set("REF_NUMERO", l.refNumero);
    set("DATA_VENCIMENTO", l.vencimento.isValid() ? QVariant(l.vencimento) : QVariant());
    // The works' name under the line.
    set("Obra_Nome", l.obra.isNull() || !Tabelas->Obras->active()
                         ? QVariant()
                         : Tabelas->Obras->lookup(QStringLiteral("ID"), l.obra, QStringLiteral("NOME")));
    t->post();
    // A negative number means there was no row to go back to.
    if (actual >= 0 && actual != i) t->setRecNo(actual);
}

// Gives the index into m_calc's Linhas of the selected row, or -1 when there is no open table or
// no row. Callers must test for the negative value before indexing.
int TLiquidacoesForm::LinhaActual() const {
    MemTable* t = Tabelas ? Tabelas->MemLinhas : nullptr;
    return t && t->active() && !t->isEmpty() ? t->recNo() : -1;
}

// ---------------------------------------------------------------- settling

void TLiquidacoesForm::escreverValores() {
    // Copies the totals from m_calc to the master record. It does nothing unless the record is
    // being edited, so merely viewing a settlement never alters it.
    FibDataSet* m = Tabelas->Master;
    if (!m->isEditing()) return;
    // Reagindo sets the flag to false on leaving instead of restoring its earlier value. Nesting
    // two on the same flag would lower it too soon, so this method and mostrarValores are called
    // one after the other.
    liquidacoes_int::Reagindo r(m_reagindo);
    const TCabecalhoLiquidacao& c = m_calc->Cabecalho;
    auto set = [m](const char* f, double v) { m->setValue(QString::fromLatin1(f), v); };
    set("ILIQUIDO", c.iliquido);
    set("ILIQUIDO_BASE", c.iliquidoBase);
    set("DESCONTO", c.desconto);
    set("TOTAL_DESCONTO", c.totalDesconto);
    set("TOTAL_DESCONTO_BASE", c.totalDescontoBase);
    set("TOTAL", c.total);
    set("TOTAL_BASE", c.totalBase);
    set("IMPOSTO", c.imposto);
    set("IMPOSTO_BASE", c.impostoBase);
    m->setValue(QStringLiteral("PROVISORIO"), c.provisorio ? 1 : 0);
}

// Shows the amounts held by the master record, not those in m_calc. After a calculation
// escreverValores must run first, or the old figures appear.
void TLiquidacoesForm::mostrarValores() {
    FibDataSet* m = Tabelas ? Tabelas->Master : nullptr;
    if (!m || !m->active()) return;
    liquidacoes_int::Reagindo r(m_reagindo);
    // A record being edited counts as present even if the dataset reports itself empty, as a new
    // one may. With no record the amounts show as zero and the box is unticked.
    const bool linha = !m->isEmpty() || m->isEditing();
    auto v = [&](const char* f) { return linha ? m->value(QString::fromLatin1(f)).toDouble() : 0.0; };
    seDESCONTO->setValue(v("DESCONTO"));
    ceTOTAL_DESCONTO->setValue(v("TOTAL_DESCONTO"));
    lblImposto->setText(liquidacoes_int::Dinheiro(v("IMPOSTO")));
    lblImpostoBase->setText(liquidacoes_int::Dinheiro(v("IMPOSTO_BASE")));
    lblIliquido->setText(liquidacoes_int::Dinheiro(v("ILIQUIDO")));
    lblIliquidoBase->setText(liquidacoes_int::Dinheiro(v("ILIQUIDO_BASE")));
    lblDescontoBase->setText(liquidacoes_int::Dinheiro(v("TOTAL_DESCONTO_BASE")));
    // The total label takes TOTAL_BASE, so TOTAL itself is not shown by this method.
    lblTotal->setText(liquidacoes_int::Dinheiro(v("TOTAL_BASE")));
    if (CategoriaPopupEdit) CategoriaPopupEdit->Show();
    ckbPROVISORIO->setChecked(linha && m->value(QStringLiteral("PROVISORIO")).toBool());
}

// Only redraws from the master record; recomputing is left to CalcularTotaisLiquidacao.
void TLiquidacoesForm::ActualizarTotais() {
    mostrarValores();
}

// Takes the totals through three steps: computed in m_calc, written to the master, then shown. If
// the computation throws, the write is skipped and the display falls back on the master's previous
// amounts.
void TLiquidacoesForm::CalcularTotaisLiquidacao() {
    if (!PodeLiquidar()) return;
    try {
        m_calc->CalcularTotais();
        escreverValores();
    } catch (const std::exception&) {
        // The amounts stay as they were.
    }
    mostrarValores();
}

// Toggles the settling of the selected row. The row is taken from the grid's position, so a caller
// acting on another row must move there first, as eventFilter does.
void TLiquidacoesForm::UpdateLiquidado() {
    if (!PodeLiquidar() || _UpdateLiquidadoActive) return;
    const int i = LinhaActual();
    if (i < 0) return;
    // Writing the row edits and moves the same table, which could lead back here; the flag makes
    // such a second call return before it toggles the line again.
    liquidacoes_int::Reagindo guarda(_UpdateLiquidadoActive);
    m_calc->Alternar(i);
    // Alternar changes m_calc alone, so the row and then the totals have to be refreshed after it.
    mostrarLinha(i);
    CalcularTotaisLiquidacao();
}

void TLiquidacoesForm::SeleccionarTodas() {
    if (!PodeLiquidar() || _UpdateLiquidadoActive) return;
    liquidacoes_int::Reagindo guarda(_UpdateLiquidadoActive);
    m_calc->SeleccionarTodas();
    const int actual = Tabelas->MemLinhas->recNo();
    for (int i = 0; i < m_calc->Linhas.size(); ++i) mostrarLinha(i);
    if (actual >= 0) Tabelas->MemLinhas->setRecNo(actual);
    CalcularTotaisLiquidacao();
}

// Settles part of the selected line, which must already be checked. The negative index is ruled
// out before Linhas is read, so the order of the tests matters.
void TLiquidacoesForm::LiquidacaoParcial() {
    const int i = LinhaActual();
    if (!PodeLiquidar() || i < 0 || !m_calc->Linhas[i].check) return;
    // The dialog opens with the amount now settled and returns the new one in the same variable.
    // With 100.00 settled and 40.00 typed, Parcial receives 40.00; on cancel nothing changes.
    double valor = m_calc->Linhas[i].liquidado;
    if (!EnsureNumericEditForm()->Execute(valor, QStringLiteral("Pagamento Parcial"))) return;
    m_calc->Parcial(i, valor);
    mostrarLinha(i);
    CalcularTotaisLiquidacao();
}

// Spreads one typed amount over the lines. All rows are redrawn afterwards because the
// distribution may touch any of them.
void TLiquidacoesForm::LiquidacaoAutomatica() {
    if (!PodeLiquidar() || m_calc->Linhas.isEmpty()) return;
    double valor = 0;
    if (!EnsureNumericEditForm()->Execute(valor, QString::fromUtf8("Pagamento Automático"))) return;
    const double resto = m_calc->Automatica(valor);
    for (int i = 0; i < m_calc->Linhas.size(); ++i) mostrarLinha(i);
    CalcularTotaisLiquidacao();
    // The remainder is what the lines could not absorb. With balances adding up to 150.00 and
    // 200.00 typed, it is 50.00 and the message shows 50,00; at zero there is no message.
    if (resto > 0)
        kv::ReportInfo(QStringLiteral("O valor indicado ultrapassa o saldo total em: ") +
                       QLocale(QLocale::Portuguese, QLocale::Portugal).toString(resto, 'f', 2));
}

// Turns the settlement into an advance of a typed amount. The lines and methods are cleared only
// once the dialog is confirmed, so cancelling keeps the user's work.
void TLiquidacoesForm::LiquidacaoAdiantamento() {
    if (!PodeLiquidar()) return;
    double valor = 0;
    if (!EnsureNumericEditForm()->Execute(valor, QString())) return;
    LimparLinhasMetodos();
    m_calc->Adiantamento(valor);
    {
        // The block ends before escreverValores, which raises and lowers the same flag itself.
        liquidacoes_int::Reagindo r(m_reagindo);
        ckbPROVISORIO->setEnabled(false);
    }
    // The totals go to the master before mostrarLinhas, since that ends by showing the master's
    // amounts.
    escreverValores();
    mostrarLinhas();
    // The box was disabled above, and UpdateColunaProvisorio reads that state to hide the column,
    // so this call must follow it.
    UpdateColunaProvisorio();
}

// Decides whether the methods grid shows its PROVISORIO column and lets it be edited, from the
// master's state, the document type and the header box.
void TLiquidacoesForm::UpdateColunaProvisorio() {
    FibDataSet* m = Tabelas ? Tabelas->Master : nullptr;
    if (!m || !MetodosGrid) return;
    const bool provisorio =
        m->active() && (!m->isEmpty() || m->isEditing()) && m->value(QStringLiteral("PROVISORIO")).toBool();
    // This is whether the box is enabled, not whether it is ticked; the ticked value comes from
    // the master record.
    const bool caixa = ckbPROVISORIO->isEnabled();
    bool visivel, editavel;
    // When viewing, the column is at most read-only. When editing, the document type must also
    // have RECI_CC_METODOS on, and then visible and editable go together. A non-provisional record
    // with the box enabled but that option off shows the column in view and hides it in edit.
    if (!m->isEditing()) {
        visivel = !provisorio && caixa;
        editavel = false;
    } else {
        visivel = editavel =
            Tabelas->TiposDoc->value(QStringLiteral("RECI_CC_METODOS")).toBool() && !provisorio && caixa;
    }
    MetodosGrid->setColumnVisible(QStringLiteral("PROVISORIO"), visivel);
    MetodosGrid->setColumnReadOnly(QStringLiteral("PROVISORIO"), !editavel);
    // A hidden column also leaves the user's column choices, so it cannot be brought back from
    // there.
    MetodosGrid->setColumnCustomizable(QStringLiteral("PROVISORIO"), visivel);
}

// Returns the method amounts in row order, reading by index instead of stepping through the table.
// A null amount counts as 0, except in a last row still being inserted, which is left out.
QVector<double> TLiquidacoesForm::valoresMetodos() const {
    QVector<double> r;
    if (!kbmMemMetodos || !kbmMemMetodos->active()) return r;
    const int c = kbmMemMetodos->fieldIndex(QStringLiteral("DOC_VALOR"));
    for (int i = 0; i < kbmMemMetodos->recordCount(); ++i) r << kbmMemMetodos->rowValue(i, c).toDouble();
    // The row being appended is not one of them yet.
    if (kbmMemMetodos->state() == kv::DataSetState::Insert && !r.isEmpty() &&
        kbmMemMetodos->recordCount() > 0 &&
        kbmMemMetodos->rowValue(kbmMemMetodos->recordCount() - 1, c).isNull())
        r.removeLast();
    return r;
}

// Takes a snapshot of the method rows as plain structures, or an empty list when the table is
// closed. The bank, dates, payment type and base value stay variants, so a null in them survives,
// while a null DOC_VALOR becomes 0.
QVector<TMetodoLiquidacao> TLiquidacoesForm::metodos() const {
    QVector<TMetodoLiquidacao> r;
    MemTable* t = kbmMemMetodos;
    if (!t || !t->active()) return r;
    auto v = [t](int i, const char* c) { return t->rowValue(i, t->fieldIndex(QString::fromLatin1(c))); };
    for (int i = 0; i < t->recordCount(); ++i) {
        TMetodoLiquidacao x;
        x.tipoPagamento = v(i, "DOC_TIPO_PAGAMENTO");
        x.banco = v(i, "DOC_BANCO_ID");
        x.numero = v(i, "DOC_NUMERO").toString();
        x.data = v(i, "DOC_DATA");
        x.vencimento = v(i, "DOC_VENCIMENTO");
        x.valor = v(i, "DOC_VALOR").toDouble();
        x.valorBase = v(i, "DOC_VALOR_BASE");
        x.observacao = v(i, "DOC_OBSERVACAO").toString();
        x.provisorio = v(i, "PROVISORIO").toBool();
        x.cbOk = v(i, "CB_OK").toBool();
        // The order is the row's present position from 0, not the order the row was stored with.
        x.ordem = i;
        r << x;
    }
    return r;
}

// ---------------------------------------------------------------- the grid's keys and clicks

bool TLiquidacoesForm::eventFilter(QObject* o, QEvent* e) {
    // Mouse events arrive at the grid's viewport and keys usually at the view, so both are
    // watched. The null test covers events that come while there is no grid yet.
    if (LinhasGridView && (o == LinhasGridView->view()->viewport() || o == LinhasGridView->view())) {
        if (e->type() == QEvent::MouseButtonRelease && o == LinhasGridView->view()->viewport()) {
            auto* me = static_cast<QMouseEvent*>(e);
            const QModelIndex idx = LinhasGridView->view()->indexAt(me->position().toPoint());
            if (me->button() == Qt::LeftButton && idx.isValid() && PodeLiquidar()) {
                // UpdateLiquidado works on the current row, so the clicked row has to be made
                // current first.
                Tabelas->MemLinhas->setRecNo(idx.row());
                UpdateLiquidado();
                // The release is consumed, so the view does not act on it as well. Clicks outside
                // the rows, or when settling is not allowed, go on to the base class.
                return true;
            }
        }
        // Only a plain Space toggles the line. It is consumed even when UpdateLiquidado declines,
        // so it never reaches the grid's own key handling.
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space &&
            static_cast<QKeyEvent*>(e)->modifiers() == Qt::NoModifier) {
            UpdateLiquidado();
            return true;
        }
    }
    return TDocBaseForm::eventFilter(o, e);
}
