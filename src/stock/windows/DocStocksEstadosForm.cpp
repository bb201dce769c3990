/*
 * Marks the four states of stock documents, in two dialogs that share the same order of states.
 * The first shows one document's stored states, lets the next one be ticked in turn and stores the
 * newly ticked ones on Ok. The second keeps a list in memory for each state, filled by bar code,
 * and on "Aceitar" stores its rows one by one, keeping the refused ones with their reason.
 * Reading, checking and storing are left to the engine's functions; the dialogs hold only what is
 * on screen. Both check the warehouse of the lines before storing a state other than dispatch.
 */
#include "stock/windows/DocStocksEstadosForm.h"

#include "core/forms/windows/EnsureForm.h"
#include "core/forms/windows/MemoEditForm.h"
#include "core/session/engine/MainModule.h"
#include "core/shell/engine/Commands.h"
#include "documents/engine/DocClass.h"
#include "documents/engine/DocUtils.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridView.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

namespace docstocks_estados_int {

// The position is the state: index i means the same one here, in kCaixas, in kEstadosDocStocks, in
// the tabs and in the lists. A new order has to be made in all of them.
const char* const kAbas[] = {"Expedição", "Recepção", "Verificação", "Confirmação"};
const char* const kCaixas[] = {"Expedido?", "Recebido?", "Verificado?", "Confirmado?"};

// An invalid time gives an empty text, so a state not yet reached shows no moment. The clock has
// twelve hours: 14:07 is shown as 02:07 PM.
QString Carimbo(const QDateTime& t) {
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd hh:mm AP")) : QString();
}

} // namespace docstocks_estados_int

using namespace docstocks_estados_int;

// ---------------------------------------------------------------- one document's states

TDocStocksEstadosForm::TDocStocksEstadosForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("TDocStocksEstadosForm"));
    setWindowTitle(QStringLiteral("Estados do documento de Movimento de Stocks"));
    resize(640, 360);
    pcEstados = new QTabWidget;
    pcEstados->setObjectName(QStringLiteral("pcEstados"));
    auto* caixas = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        auto* pagina = new QWidget;
        auto* f = new QFormLayout(pagina);
        lblOperador[i] = new QLabel;
        lblEm[i] = new QLabel;
        meObs[i] = new QPlainTextEdit;
        meObs[i]->setObjectName(QStringLiteral("meObs%1").arg(i));
        f->addRow(QStringLiteral("Operador:"), lblOperador[i]);
        f->addRow(QStringLiteral("Em:"), lblEm[i]);
        f->addRow(QString::fromUtf8("Observação:"), meObs[i]);
        pcEstados->addTab(pagina, QString::fromUtf8(kAbas[i]));
        cbEstado[i] = new QCheckBox(QString::fromUtf8(kCaixas[i]));
        cbEstado[i]->setObjectName(QStringLiteral("cbEstado%1").arg(i));
        // This signal also comes when the code itself sets the box, which is why Marcar looks at
        // m_aplicando.
        connect(cbEstado[i], &QCheckBox::toggled, this, [this, i](bool v) { Marcar(i, v); });
        caixas->addWidget(cbEstado[i]);
    }
    caixas->addStretch(1);
    BodyLayout()->addWidget(pcEstados, 1);
    BodyLayout()->addLayout(caixas);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    btnOk = new QPushButton(QStringLiteral("Ok"));
    btnOk->setDefault(true);
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"));
    botoes->addWidget(btnOk);
    botoes->addWidget(btnCancelar);
    BodyLayout()->addLayout(botoes);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// Notes a tick made by the user. The name and time put in the labels are for the screen only:
// Execute hands neither of them to the store.
void TDocStocksEstadosForm::Marcar(int i, bool valor) {
    if (m_aplicando || valor == m_alterado[i]) return;
    m_alterado[i] = valor;
    lblOperador[i]->setText(valor ? DataModule().UserName : QString());
    lblEm[i]->setText(valor ? Carimbo(QDateTime::currentDateTime()) : QString());
    AplicarRegras();
}

// Sets what can be touched from the boxes as they stand. With the first two ticked, both are
// disabled, the third can be ticked and the fourth cannot; the first three tabs open and the
// second is shown, being the last one ticked.
void TDocStocksEstadosForm::AplicarRegras() {
    m_aplicando = true;
    int ultimo = 0;
    for (int i = 0; i < 4; ++i) {
        const bool marcado = cbEstado[i]->isChecked();
        const bool anterior = i == 0 || cbEstado[i - 1]->isChecked();
        // In order, and never taken back.
        cbEstado[i]->setEnabled(anterior && !marcado);
        pcEstados->setTabEnabled(i, anterior);
        // A state stored earlier keeps its observation; one ticked now takes one.
        meObs[i]->setEnabled(marcado);
        // Ticked and stored earlier gives true against false, so the text is read-only; ticked now
        // gives true against true, so it can be written. An unticked state gives false against
        // false, but the line above has already disabled it.
        meObs[i]->setReadOnly(marcado != m_alterado[i]);
        if (marcado) ultimo = i;
    }
    pcEstados->setCurrentIndex(ultimo);
    m_aplicando = false;
}

// Loads the stored states, runs the dialog and stores the new ticks. Returns 0 when there is no
// document, the read fails, the user cancels, a line is in the wrong warehouse or the store fails;
// so 0 does not say that the document has no states.
TTipoDocStocksEstados TDocStocksEstadosForm::Execute(TDocumento* ADocClass) {
    // Cleared before any early return, so an arrival from an earlier run is not reported again.
    m_chegada = false;
    for (bool& a : m_alterado) a = false;
    if (!ADocClass) return 0;
    const TDocItem k = ADocClass->ChaveDocMaster();
    m_chave = {k.Tipo, k.Serie, k.Numero, k.Ano};
    TMyDM& dm = DataModule();
    if (!dm.Guard([&] { m_guardados = LerEstadosDocStocks(dm, m_chave); })) return 0;
    // While the flag is up, setChecked does not pass through Marcar; otherwise each stored state
    // would count as ticked now and get the current user and time.
    m_aplicando = true;
    for (int i = 0; i < 4; ++i) {
        const TEstadoGuardado& s = m_guardados.Estado[i];
        cbEstado[i]->setChecked(s.Marcado);
        lblOperador[i]->setText(s.Por);
        lblEm[i]->setText(Carimbo(s.Em));
        meObs[i]->setPlainText(s.Obs);
    }
    m_aplicando = false;
    AplicarRegras();
    if (ShowModal() != QDialog::Accepted) return 0;
    TTipoDocStocksEstados novos = 0;
    // Only states ticked in this run and not stored before are sent. Ok without a new tick leaves
    // 0, which skips the warehouse check below.
    for (int i = 0; i < 4; ++i)
        if (m_alterado[i] && !m_guardados.Estado[i].Marcado) novos |= kEstadosDocStocks[i];
    // Receiving, verifying and confirming belong to the warehouse the goods are in.
    if (novos & (tdseRECEBIDO | tdseVERIFICADO | tdseCONFIRMADO)) {
        int erradas = 0;
        if (!dm.Guard([&] { erradas = LinhasArmazemIncorrecto(dm, m_chave); })) return 0;
        if (erradas > 0) {
            kv::ReportWarning(TextoArmazemIncorrecto(erradas));
            return 0;
        }
    }
    // The observations are asked for by state, so the lambda looks up the state's position to find
    // its text box.
    const TResultadoEstados r = GravarEstadosDocStocks(dm, m_chave, novos, [this](TTipoDocStocksEstado e) {
        for (int i = 0; i < 4; ++i)
            if (kEstadosDocStocks[i] == e) return meObs[i]->toPlainText();
        return QString();
    });
    if (!r.Gravado) {
        kv::ReportError(r.Erro);
        return 0;
    }
    m_chegada = r.Chegada;
    return r.Estados;
}

TTipoDocStocksEstados TDocStocksEstadosForm::GetEstados(TMyDM& dm, TDocumento* ADocClass) {
    if (!ADocClass) return 0;
    const TDocItem k = ADocClass->ChaveDocMaster();
    return GetEstados(dm, k.Numero, k.Ano, k.Tipo, k.Serie);
}

// A failed read leaves 0, the same result as a document without states.
TTipoDocStocksEstados TDocStocksEstadosForm::GetEstados(TMyDM& dm, int ADocNumero, int ADocAno,
                                                        const QString& ADocTipo, const QString& ADocSerie) {
    TTipoDocStocksEstados r = 0;
    dm.Guard([&] { r = LerEstadosDocStocks(dm, {ADocTipo, ADocSerie, ADocNumero, ADocAno}).Marcados(); });
    return r;
}

TDocStocksEstadosForm* EnsureDocStocksEstadosForm() {
    return EnsureCompanyForm<TDocStocksEstadosForm>();
}

// ---------------------------------------------------------------- many documents by bar code

namespace docstocks_estados_int {

// The four lists have the same fields, so one view and one set of field names serve every tab. The
// names are repeated as text in VistaLista, CodigoLido and Gravar and must be changed together.
void DefinirLista(kv::MemTable& t) {
    using kv::FieldType;
    t.addField(QStringLiteral("NUMERO"), FieldType::LargeInt);
    t.addField(QStringLiteral("DATA"), FieldType::Date).setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    t.addField(QStringLiteral("TIPO_DOC"), FieldType::String, 5);
    t.addField(QStringLiteral("SERIE"), FieldType::String, 3);
    t.addField(QStringLiteral("FILIAL"), FieldType::String, 3);
    t.addField(QStringLiteral("ANO"), FieldType::Integer);
    t.addField(QStringLiteral("ARMAZEM_ID"), FieldType::Integer);
    t.addField(QStringLiteral("OBS"), FieldType::Memo);
    t.addField(QStringLiteral("NOME_ARMAZEM"), FieldType::String, 100);
    t.addField(QStringLiteral("TOTAL"), FieldType::Float).setDisplayFormat(QStringLiteral("#,##0.00"));
    t.addField(QStringLiteral("ESTADO"), FieldType::Integer);
    // Gravar cuts the reason to this same length before writing it.
    t.addField(QStringLiteral("MOTIVO"), FieldType::String, 500);
}

kv::ui::TGridView VistaLista() {
    kv::ui::TGridView v;
    // A field without a column below, such as FILIAL, is kept in the row but not shown.
    v.others = kv::ui::TGridView::Others::Hidden;
    // Adds a read-only column and returns a reference to it, so that a call can still adjust what
    // it has just added.
    auto col = [&](const char* f, const char* c, int w) -> kv::ui::TGridViewColumn& {
        kv::ui::TGridViewColumn x;
        x.field = QString::fromLatin1(f);
        x.caption = QString::fromUtf8(c);
        x.width = w;
        x.readOnly = true;
        v.add(x);
        return v.columns.last();
    };
    col("TIPO_DOC", "TIPO DOC.", 70);
    col("NUMERO", "NUMERO", 70);
    col("DATA", "DATA", 85);
    col("SERIE", "SÉRIE", 50);
    col("ANO", "ANO", 50);
    col("ARMAZEM_ID", "ARMAZÉM", 70);
    col("NOME_ARMAZEM", "NOME do ARMAZÉM", 160);
    col("ESTADO", "ESTADO", 80).lookup = QStringLiteral("EditRepository_EstadoDocumento");
    col("TOTAL", "TOTAL", 90);
    // The list's one column typed in, besides its buttons.
    kv::ui::TGridViewColumn& obs = col("OBS", "OBSERVAÇÃO", 220);
    obs.readOnly = false;
    // The order matters: EditarObservacao takes button 0 as opening the editor and the other as
    // clearing the text.
    obs.buttons = {QString::fromUtf8("…"), QStringLiteral("X")};
    obs.buttonsEditable = true;
    // Why a row stayed after "Aceitar".
    col("MOTIVO", "MOTIVO", 260);
    return v;
}

// The tab's bar-code refusals and saves are the engine's; the list only holds the rows.
class FiltroCodigo : public QObject {
public:
    explicit FiltroCodigo(TEditarDocStocksEstadosForm* f) : QObject(f), m_f(f) {}
    // Takes Enter from the main keys or the keypad when the field holds something, as a scanner
    // sends it after the code. Returning true stops the key there; otherwise it would go on to the
    // dialog and could press its default button in the middle of a series of readings.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(e)->key();
            if ((k == Qt::Key_Return || k == Qt::Key_Enter) &&
                !m_f->edCodigoBarras->text().trimmed().isEmpty()) {
                m_f->CodigoLido();
                return true;
            }
        }
        return QObject::eventFilter(o, e);
    }

private:
    TEditarDocStocksEstadosForm* m_f;
};

} // namespace docstocks_estados_int

TEditarDocStocksEstadosForm::TEditarDocStocksEstadosForm(TMyDM& dm, QWidget* parent)
    : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("TEditarDocStocksEstadosForm"));
    setWindowTitle(QString::fromUtf8("Edição de Estados de Documentos de Entradas e Saídas de Armazém"));
    resize(1000, 520);
    tcEstados = new QTabBar;
    tcEstados->setObjectName(QStringLiteral("tcEstados"));
    for (const char* a : kAbas) tcEstados->addTab(QString::fromUtf8(a));
    BodyLayout()->addWidget(tcEstados);
    // The loop variable is a reference to the pointer, so the new table is stored in Lista itself.
    for (kv::MemTable*& l : Lista) {
        l = new kv::MemTable(this);
        DefinirLista(*l);
    }
    Grelha = new kv::ui::TDBGrid;
    Grelha->setObjectName(QStringLiteral("Grelha"));
    BodyLayout()->addWidget(Grelha, 1);
    auto* codigo = new QHBoxLayout;
    codigo->addWidget(new QLabel(QString::fromUtf8("Código de Barras:")));
    edCodigoBarras = new QLineEdit;
    edCodigoBarras->setObjectName(QStringLiteral("edCodigoBarras"));
    edCodigoBarras->setMaxLength(30);
    edCodigoBarras->installEventFilter(new FiltroCodigo(this));
    codigo->addWidget(edCodigoBarras, 1);
    auto* limpar = new QToolButton;
    limpar->setText(QString::fromUtf8("…"));
    connect(limpar, &QToolButton::clicked, edCodigoBarras, &QLineEdit::clear);
    codigo->addWidget(limpar);
    codigo->addStretch(1);
    btnAceitar = new QPushButton(QStringLiteral("Aceitar"));
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"));
    codigo->addWidget(btnAceitar);
    codigo->addWidget(btnCancelar);
    BodyLayout()->addLayout(codigo);
    // Connected after the tabs and lists are made: a tab bar already signals a change when its
    // first tab is added, and MostrarLista needs the lists and the grid.
    connect(tcEstados, &QTabBar::currentChanged, this, [this] { MostrarLista(); });
    connect(btnAceitar, &QPushButton::clicked, this, [this] {
        // The dialog closes only when no row was left behind.
        if (Gravar()) accept();
    });
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    // The column's name is ignored because the observation is the one column with buttons.
    connect(Grelha, &kv::ui::TDBGrid::columnButtonClicked, this,
            [this](const QString&, int botao) { EditarObservacao(botao); });
}

TEditarDocStocksEstadosForm::~TEditarDocStocksEstadosForm() = default;

void TEditarDocStocksEstadosForm::MostrarLista() {
    // A tab bar gives -1 when it has no current tab; the first list is then used.
    kv::MemTable* l = Lista[qMax(0, tcEstados->currentIndex())];
    if (!l->active()) l->open();
    kv::ui::AssignView(*Grelha, VistaLista(), l);
}

bool TEditarDocStocksEstadosForm::Execute() {
    for (kv::MemTable* l : Lista) {
        if (l->active()) l->close();
        l->open();
    }
    edCodigoBarras->clear();
    tcEstados->setCurrentIndex(0);
    // Called directly because setting tab 0 signals nothing when it is already the current one.
    MostrarLista();
    edCodigoBarras->setFocus();
    const bool ok = ShowModal() == QDialog::Accepted;
    // Rows not stored are dropped with the run.
    for (kv::MemTable* l : Lista) l->close();
    return ok;
}

// Checks the code read against the state of the current tab and adds the document to that tab's
// list. Nothing is stored yet; that waits for Gravar.
void TEditarDocStocksEstadosForm::CodigoLido() {
    const int aba = qMax(0, tcEstados->currentIndex());
    kv::MemTable* l = Lista[aba];
    if (!l->active()) l->open();
    // Tells whether a key is already in this tab's list; the other tabs are not looked at. It
    // moves the list's current row, which does no harm because a new row is appended afterwards.
    const auto listado = [l](const TChaveDocStocks& k) {
        for (l->first(); !l->eof(); l->next())
            if (l->value(QStringLiteral("TIPO_DOC")).toString() == k.Tipo &&
                l->value(QStringLiteral("SERIE")).toString() == k.Serie &&
                l->value(QStringLiteral("ANO")).toInt() == k.Ano &&
                l->value(QStringLiteral("NUMERO")).toInt() == k.Numero)
                return true;
        return false;
    };
    TDocPorCodigo doc;
    QString recusa;
    TMyDM& dm = DataModule();
    if (!dm.Guard([&] {
            recusa =
                VerificarCodigoDocStocks(dm, edCodigoBarras->text(), kEstadosDocStocks[aba], listado, doc);
        }))
        return;
    if (!recusa.isEmpty()) {
        kv::ReportWarning(recusa);
        // An unknown code stays to be corrected.
        if (recusa != QStringLiteral("O documento não foi encontrado!")) edCodigoBarras->clear();
        return;
    }
    try {
        l->append();
        l->setValue(QStringLiteral("TIPO_DOC"), doc.Chave.Tipo);
        l->setValue(QStringLiteral("SERIE"), doc.Chave.Serie);
        l->setValue(QStringLiteral("FILIAL"), doc.Filial);
        l->setValue(QStringLiteral("NUMERO"), doc.Chave.Numero);
        l->setValue(QStringLiteral("ANO"), doc.Chave.Ano);
        l->setValue(QStringLiteral("ARMAZEM_ID"), doc.Armazem);
        l->setValue(QStringLiteral("DATA"), doc.Data);
        l->setValue(QStringLiteral("ESTADO"), doc.Estado);
        l->setValue(QStringLiteral("TOTAL"), doc.Total);
        l->setValue(QStringLiteral("NOME_ARMAZEM"), doc.NomeArmazem);
        l->post();
    } catch (const std::exception& e) {
        // Drops the half-filled row. The code stays in the field, since the clearing below is not
        // reached.
        l->cancel();
        kv::ReportError(QString::fromUtf8(e.what()));
        return;
    }
    edCodigoBarras->clear();
}

// Changes the observation of the current row. The row is put in edit before the editor opens, so
// leaving the editor without accepting has to cancel that edit.
void TEditarDocStocksEstadosForm::EditarObservacao(int botao) {
    kv::MemTable* l = Lista[qMax(0, tcEstados->currentIndex())];
    if (!l->active() || l->isEmpty()) return;
    l->edit();
    if (botao == 0) {
        TMemoEditForm* f = EnsureMemoEditForm();
        if (!f || !f->Execute(l->findField(QStringLiteral("OBS")), QString::fromUtf8("Observação"))) {
            l->cancel();
            return;
        }
    } else {
        l->setValue(QStringLiteral("OBS"), QVariant());
    }
    l->post();
}

// Goes through the lists in the order of the states, so a document listed under both dispatch and
// reception has the first tried before the second. Returns true when no row stayed, which includes
// lists that were empty from the start.
bool TEditarDocStocksEstadosForm::Gravar() {
    TMyDM& dm = DataModule();
    bool ficou = false;
    for (int aba = 0; aba < 4; ++aba) {
        kv::MemTable* l = Lista[aba];
        if (!l->active()) continue;
        const TTipoDocStocksEstado estado = kEstadosDocStocks[aba];
        l->first();
        // A stored row is deleted and the next one takes its place, so only a refused row calls
        // next. With A, B and C where B is refused, A goes, B becomes current, gets its reason and
        // is passed over, C goes, and B alone remains.
        while (!l->eof()) {
            const TChaveDocStocks k{
                l->value(QStringLiteral("TIPO_DOC")).toString(), l->value(QStringLiteral("SERIE")).toString(),
                l->value(QStringLiteral("NUMERO")).toInt(), l->value(QStringLiteral("ANO")).toInt()};
            QString motivo;
            // The goods are received, verified and confirmed where they are.
            if (estado != tdseEXPEDIDO) {
                int erradas = 0;
                // A check that could not be made gives -1, to tell it from 0 for no wrong line.
                // The row then stays with "?" as its reason, and the state is not stored.
                if (!dm.Guard([&] { erradas = LinhasArmazemIncorrecto(dm, k); })) erradas = -1;
                if (erradas != 0)
                    motivo = erradas > 0 ? TextoArmazemIncorrecto(erradas) : QStringLiteral("?");
            }
            if (motivo.isEmpty()) {
                const QString obs = l->value(QStringLiteral("OBS")).toString();
                // Each document alone: its state, and a transfer's arrival, or nothing.
                const TResultadoEstados r = GravarEstadosDocStocks(
                    dm, k, estado, [&obs](TTipoDocStocksEstado) { return obs; }, true);
                if (r.Gravado) {
                    l->deleteRecord();
                    continue;
                }
                motivo = r.Erro;
            }
            // The row stays in the list with its reason, so it can be tried again with the next
            // "Aceitar" of the same run.
            l->edit();
            l->setValue(QStringLiteral("MOTIVO"), motivo.left(500));
            l->post();
            ficou = true;
            l->next();
        }
    }
    MostrarLista();
    return !ficou;
}

TEditarDocStocksEstadosForm* EnsureEditarDocStocksEstadosForm() {
    return EnsureCompanyForm<TEditarDocStocksEstadosForm>();
}

void RegisterDocStocksEstados() {
    // Only the opener is registered here; the form is asked for when the command runs.
    kv::CommandRegistry::instance().registerOpener(QStringLiteral("EnsureEditarDocStocksEstadosForm"),
                                                   kv::CommandRegistry::SimpleOpener([](const kv::TCommand&) {
                                                       if (auto* f = EnsureEditarDocStocksEstadosForm())
                                                           f->Execute();
                                                   }));
}
