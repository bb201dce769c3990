// The settlement editor: saving and the postings by hand.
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
#include "documents/engine/DocPostings.h"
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

// ---------------------------------------------------------------- saving

bool TLiquidacoesForm::ValidarDocumento(bool AFechar, bool AMostrar) {
    FibDataSet* m = Tabelas->Master;
    TValidacaoLiquidacao v;
    // The rules themselves are in ValidarLiquidacao; this method only collects what they need from
    // the header, the document type and the methods.
    v.emEdicao = m->isEditing();
    v.fechar = AFechar;
    v.docAtz = Tabelas->TiposDoc->value(QStringLiteral("DOC_ATZ")).toBool();
    v.entidade = m->value(QStringLiteral("ENTIDADE_ID"));
    // Known means that the ID is found in the open list of entities; with the list closed, even a
    // filled entity counts as unknown.
    v.entidadeConhecida =
        !v.entidade.isNull() && Tabelas->Entidades->active() &&
        !Tabelas->Entidades->lookup(QStringLiteral("ID"), v.entidade, QStringLiteral("ID")).isNull();
    v.total = m->value(QStringLiteral("TOTAL")).toDouble();
    v.metodos = valoresMetodos();
    v.decimais = Documento->Doc_TDecimais();
    const QStringList falhas = ValidarLiquidacao(v);
    if (falhas.isEmpty()) return true;
    // The tab with the methods comes forward when their sum is what failed, even if AMostrar is
    // false and no message is shown.
    if (falhas.contains(QString::fromUtf8(kMetodosDiferentesDoTotal))) pcMain->setCurrentWidget(tsFinanceira);
    if (AMostrar)
        kv::ValidationBox(QString::fromUtf8(kIrregularidadesTitulo), falhas,
                          QString::fromUtf8(kIrregularidadesInstrucao),
                          QString::fromUtf8(kIrregularidadesRodape));
    return false;
}

bool TLiquidacoesForm::pedirNumeroManual() {
    FibDataSet* m = Tabelas->Master;
    // The loop ends in two ways only: a free number written to the master, or false when the user
    // cancels or the check itself cannot be made.
    for (;;) {
        int numero = 0;
        const bool ok =
            PedirNumero ? PedirNumero(numero)
                        : EnsureNumericEditForm()->Execute(numero, QString::fromUtf8("Número do Documento"));
        if (!ok) return false;
        bool existe = false;
        // A number of zero or less is not looked up at all: for 0, existe stays false, and the
        // test below turns it down by its value.
        if (!DataModule().Guard([&] { existe = numero > 0 && Documento->CheckDocumentoExiste(numero); }))
            return false;
        if (existe || numero <= 0) {
            kv::ReportError(
                QString::fromUtf8("Um documento com o mesmo número já existe! Indique outro número."));
            continue;
        }
        // The number is checked but not reserved, so another user can still take it before the
        // save; InternalSaveDocumento then calls this method again.
        m->setValue(QStringLiteral("NUMERO"), numero);
        return true;
    }
}

bool TLiquidacoesForm::InternalSaveDocumento(bool AFechar) {
    FibDataSet* m = Tabelas->Master;
    // What is still being typed in the header and in the methods row has to reach the data sets
    // first, as the validation and the save read from there.
    MasterBinder->flush();
    if (kbmMemMetodos->isEditing()) {
        try {
            kbmMemMetodos->post();
        } catch (const std::exception& e) {
            kv::ReportWarning(kv::ui::ErrorText(e));
            return false;
        }
    }
    // The validation comes before the questions, so nobody confirms or numbers a document that
    // would be refused.
    if (!ValidarDocumento(AFechar, true)) return false;
    // Taken now because the save can change the state of the master.
    const bool novo = m->state() == kv::DataSetState::Insert;
    const bool manual = novo && Tabelas->TiposDoc->value(QStringLiteral("NUMERADOR_MANUAL")).toBool();
    if (novo) {
        kv::DataSet* cfg = Tabelas->CfgGeral;
        // The confirmation is asked before the number, and declining either one leaves before
        // anything is saved.
        if (cfg->active() && cfg->value(QStringLiteral("DOC_CONFIRMA")).toBool() &&
            !EnsureDocConfirmForm()->Execute(
                Tabelas->TiposDoc->value(QStringLiteral("DESIGNACAO")).toString()))
            return false;
        if (manual && !pedirNumeroManual()) return false;
    }
    // A new settlement may still be without a number at this point; one already stored may not.
    if (m->value(QStringLiteral("NUMERO")).isNull() && !novo) return false;
    _SaveDocActive = true;
    // The flag falls on every way out, exceptions included. While it is up, NavegarEntidade,
    // MoedaChanged and the postings by hand to the current account and the bank return at once.
    struct Fim {
        bool& f;
        ~Fim() { f = false; }
    } fim{_SaveDocActive};
    TipoDocComboBox->setFocus();
    UltimasFalhas.clear();
    bool gravado = false;
    for (;;) {
        // Another try happens only for a manual number in use, with the master still inserting and
        // a new number given. If 57 was taken and the user types 58, the save runs again with 58;
        // any other failure ends the loop.
        gravado = Liquidacao()->GravarLiquidacao(m_calc->Linhas, metodos(), SaveAno, AFechar);
        // A typed number taken by another user since it was checked: another is asked.
        if (gravado || !manual || !Documento->NumeroEmUso || m->state() != kv::DataSetState::Insert ||
            !pedirNumeroManual())
            break;
    }
    if (!gravado) {
        ActualizarCabecalho();
        return false;
    }
    TLinhas = Liquidacao()->LinhasGravadas;
    Documento->SetIsModified(false);
    // The postings run only once the settlement is stored. Their failures go to UltimasFalhas and
    // do not change the result, so true means saved, not posted.
    if (AFechar) lancarAposFechar();
    return true;
}

void TLiquidacoesForm::lancarAposFechar() {
    UltimasFalhas = Liquidacao()->LancarAoFechar();
    // The settlement stands; what did not post is posted later from "Acções".
    if (!UltimasFalhas.isEmpty())
        kv::ReportError(QString::fromUtf8("O documento foi guardado, mas não foi possível lançá-lo:\n") +
                        UltimasFalhas.join(QLatin1Char('\n')));
}

void TLiquidacoesForm::DoAfterSave(bool AFechar) {
    FibDataSet* m = Tabelas->Master;
    // Closing a document of a type with DOC_FNA keeps it on the screen, with the posting buttons
    // brought up to date, instead of starting a new one.
    if (AFechar && Tabelas->TiposDoc->value(QStringLiteral("DOC_FNA")).toBool()) {
        EnableDoc(1);
        UpdateBotoesLancamento();
        ActualizarCabecalho();
        return;
    }
    // Both the type's PRINT_NAO_FECHA and a save made to print are needed to stay in this
    // document; an ordinary save without closing goes on to a new one.
    if (!AFechar && Tabelas->TiposDoc->value(QStringLiteral("PRINT_NAO_FECHA")).toBool() && !m->isEmpty() &&
        m_imprimindo) {
        // Saved to print: stays to go on with.
        m->edit();
        EnableDoc(0);
        ActualizarCabecalho();
        return;
    }
    // Every other save ends with a new, empty settlement.
    InicializarNovoDocumento(true);
}

bool TLiquidacoesForm::Gravar(bool AFechar) {
    return InternalSaveDocumento(AFechar);
}

// ---------------------------------------------------------------- postings by hand

void TLiquidacoesForm::LancarDocumentoEmObras() {
    if (!Documento) return;
    if (!Tabelas->TiposDoc->value(QStringLiteral("DOC_LANCA_OBRAS")).toBool()) {
        kv::ReportInfo(QString::fromUtf8(kTipoNaoLancaObras));
        return;
    }
    // A failure that left no error text is passed over in silence, here and in the other postings
    // by hand.
    if (!Liquidacao()->LancarEmObras() && !Liquidacao()->SQLErrorText.isEmpty())
        kv::ReportError(Liquidacao()->SQLErrorText);
}

void TLiquidacoesForm::LancarDocumentoEmContaCorrente() {
    FibDataSet* m = Tabelas ? Tabelas->Master : nullptr;
    // Only a stored settlement out of edit can be posted, and CC_OK keeps it from being posted
    // twice.
    if (_SaveDocActive || !m || m->isEditing() || m->isEmpty() || m->value(QStringLiteral("CC_OK")).toBool())
        return;
    const QVariant tipoCC = Tabelas->TiposDoc->value(QStringLiteral("TIPO_CC"));
    // A null TIPO_CC counts as 0. The unsigned cast makes one test cover both ends: 0, 1 and 2
    // pass, while 3 is refused and -1 too, as it becomes a very large number.
    if ((tipoCC.isNull() ? 0u : static_cast<unsigned>(tipoCC.toInt())) >= 3) return;
    QDate data = QDate::currentDate();
    TLiquidacoes2CCForm* f = EnsureLiquidacoes2CCForm();
    // A negative answer cancels, and a missing window counts as one. Answer 1 takes the
    // settlement's own date; any other keeps the one in data, which starts as today.
    const int escolha = f ? f->Execute(data) : -1;
    if (escolha < 0) return;
    if (escolha == 1) data = m->value(QStringLiteral("DATA")).toDate();
    if (!Liquidacao()->LancarEmContaCorrente(data) && !Liquidacao()->SQLErrorText.isEmpty())
        kv::ReportError(Liquidacao()->SQLErrorText);
    // The row is read again even after a failure, so the buttons follow what is stored, CC_OK
    // included.
    m->refresh();
    UpdateBotoesLancamento();
    SkipDoc();
}

void TLiquidacoesForm::LancarDocumentoEmBancos() {
    FibDataSet* m = Tabelas ? Tabelas->Master : nullptr;
    // The same conditions as for the current account, with CB_OK as the mark; no date is asked for
    // here.
    if (_SaveDocActive || !m || m->isEditing() || m->isEmpty() || m->value(QStringLiteral("CB_OK")).toBool())
        return;
    if (!Liquidacao()->LancarEmBancos() && !Liquidacao()->SQLErrorText.isEmpty())
        kv::ReportError(Liquidacao()->SQLErrorText);
    m->refresh();
    UpdateBotoesLancamento();
    SkipDoc();
}

void TLiquidacoesForm::ConverterEmDefinitivo() {
    FibDataSet* m = Tabelas ? Tabelas->Master : nullptr;
    // Only a stored settlement with ESTADO 1 that is still provisional can be converted; for
    // anything else the call does nothing.
    if (!m || m->isEditing() || m->isEmpty() || m->value(QStringLiteral("ESTADO")).toInt() != 1 ||
        !m->value(QStringLiteral("PROVISORIO")).toBool())
        return;
    // The date first: cancelling changes nothing.
    QDate data = QDate::currentDate();
    TLiquidacoes2CCForm* f = EnsureLiquidacoes2CCForm();
    const int escolha = f ? f->Execute(data) : -1;
    if (escolha < 0) return;
    if (escolha == 1) data = m->value(QStringLiteral("DATA")).toDate();
    if (!Liquidacao()->ConverterEmDefinitivo(data) && !Liquidacao()->SQLErrorText.isEmpty())
        kv::ReportError(Liquidacao()->SQLErrorText);
    // Success or failure, the window goes back to what the database holds.
    m->refresh();
    SkipDoc();
}
