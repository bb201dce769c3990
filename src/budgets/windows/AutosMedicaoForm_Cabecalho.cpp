// The measurement report editor's header: the strip over the pages, the budget measured,
// its entity and works, the options (reference, heading, responsible), the user fields
// and observations; the lines' keys and "Observação" button; what a change of date,
// currency or responsible brings.
#include "budgets/windows/AutosMedicaoForm.h"

#include "budgets/engine/AutosMedicao.h"
#include "core/forms/windows/MemoEditForm.h"
#include "core/forms/windows/TreePopupField.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/session/engine/MainModule.h"
#include "invoicing/engine/CabecalhoDoc.h"
#include "masterdata/pickers/windows/TableSearch_Pessoal.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/LookupField.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace autos_medicao_cab_int {

// The last letter chooses the editor built in CriarCabecalho: N a number, D a date, anything else
// text. The order here is the order on the page, and the names are also the keys of
// CamposUtilizador.
const char* const kCamposUtilizador[] = {"USER1N", "USER2N", "USER3N", "USER1D", "USER2D", "USER3D",
                                         "USER1C", "USER2C", "USER3C", "USER4C", "USER5C", "USER6C"};

// The minimum width keeps the framed box visible while it has no text. The label has no parent
// here; the layout that takes it gives it one.
QLabel* Valor(const char* nome) {
    auto* l = new QLabel;
    l->setObjectName(QString::fromLatin1(nome));
    l->setFrameShape(QFrame::StyledPanel);
    l->setMinimumWidth(80);
    return l;
}

} // namespace autos_medicao_cab_int

namespace amc = autos_medicao_cab_int;

// ---------------------------------------------------------------- building

void TAutosMedicaoForm::CriarCabecalho() {
    kv::ui::TDataBinder& b = *MasterBinder;
    TMyDM& dm = DataModule();
    // The strip in the report's words; the entity and works are the budget's, shown below.
    const std::pair<const char*, const char*> legendas[] = {{"lblTituloTipo", " Tipo de Documento "},
                                                            {"lblTituloNumero", " Nº do Documento "},
                                                            {"lblTituloData", " Data de Emissão "},
                                                            {"lblTituloEstado", "Estado:"},
                                                            {"lblTituloTotal", " Total  "}};
    // Labels are found by object name and a missing one is passed over, so a renamed label in the
    // strip would silently keep its old caption.
    for (const auto& [nome, texto] : legendas)
        if (auto* l = findChild<QLabel*>(QString::fromLatin1(nome))) l->setText(QString::fromUtf8(texto));
    for (const char* nome : {"lblTituloSerie", "lblTituloEntidade", "lblTituloObra"})
        if (auto* l = findChild<QLabel*>(QString::fromLatin1(nome))) l->hide();
    // These three are members of the base, so they are hidden and not deleted: its pointers stay
    // valid.
    lblSerie->hide();
    EntidadeField->hide();
    ObraField->hide();
    // The report number goes into row 2 of the strip. When the strip is not found or has no grid
    // layout, lblNumeroAuto stays null, which is why MostrarCabecalho tests it.
    if (auto* faixa = findChild<QGroupBox*>(QStringLiteral("CabecalhoPanel")))
        if (auto* g = qobject_cast<QGridLayout*>(faixa->layout())) {
            g->addWidget(new QLabel(QString::fromUtf8(" Nº do Auto ")), 2, 0);
            lblNumeroAuto = amc::Valor("lblNumeroAuto");
            g->addWidget(lblNumeroAuto, 2, 1);
        }

    // The layout installs itself on tsCabecalho. A widget takes only one, so this method can run
    // just once for each window.
    auto* cab = new QVBoxLayout(tsCabecalho);
    auto* topo = new QHBoxLayout;
    cab->addLayout(topo);
    using kv::ui::TRecordLayout;
    {
        auto* g = new QGroupBox(QString::fromUtf8(" Opções "));
        g->setObjectName(QStringLiteral("gbOpcoes"));
        TRecordLayout l(g, b, 1);
        l.text(QStringLiteral("REFERENCIA"), QString::fromUtf8("Referência:"));
        // Filled with the base's heading tree once the tables are open.
        auto* rubrica = new QWidget;
        // LigarCabecalho finds the holder by this name, so the two must be changed together.
        rubrica->setObjectName(QStringLiteral("RubricaHolder"));
        l.add(rubrica, QString::fromUtf8("Rúbrica:"));
        auto* responsavel = new QLineEdit;
        responsavel->setObjectName(QStringLiteral("edResponsavel"));
        responsavel->setMaximumWidth(90);
        b.bind(responsavel, QStringLiteral("RESPONSAVEL_ID"));
        TLookupField::Options ro;
        ro.editor = responsavel;
        ro.clear = false;
        // Leaving the search without a choice returns an invalid value instead of an id. The
        // capture reaches the data module itself and not a local of this method, so the module
        // must outlive the window.
        ro.pick = [&dm](const QVariant&) -> QVariant {
            QVariant id;
            qint64 row = -1;
            return EnsurePessoalSearchForm(dm).Execute(id, row, false) ? id : QVariant();
        };
        ro.openRecord = [](const QVariant& key) { OpenRecord(QStringLiteral("PESSOAL"), key); };
        auto* resp = new QWidget;
        auto* rh = new QHBoxLayout(resp);
        rh->setContentsMargins(0, 0, 0, 0);
        ResponsavelField = new TLookupField(b, QStringLiteral("RESPONSAVEL_ID"), ro);
        ResponsavelField->setObjectName(QStringLiteral("ResponsavelField"));
        rh->addWidget(ResponsavelField);
        lblResponsavelNome = new QLabel;
        lblResponsavelNome->setObjectName(QStringLiteral("lblResponsavelNome"));
        rh->addWidget(lblResponsavelNome, 1);
        l.add(resp, QString::fromUtf8("Responsável:"));
        l.finish();
        topo->addWidget(g, 1);
    }
    {
        auto* g = new QGroupBox(QString::fromUtf8(" Dados do Orçamento "));
        g->setObjectName(QStringLiteral("gbDadosOrcamento"));
        auto* l = new QGridLayout(g);
        l->addWidget(new QLabel(QStringLiteral("Entidade:")), 0, 0);
        // The entity and works labels belong to the base and are only moved into this box, so
        // MostrarNomes goes on filling them through the same pointers.
        lblEntidadeNome->setParent(g);
        lblEntidadeNome->setFrameShape(QFrame::StyledPanel);
        l->addWidget(lblEntidadeNome, 0, 1);
        l->addWidget(new QLabel(QStringLiteral("Obra:")), 1, 0);
        lblObraNome->setParent(g);
        lblObraNome->setFrameShape(QFrame::StyledPanel);
        l->addWidget(lblObraNome, 1, 1);
        l->setColumnStretch(1, 1);
        l->setRowStretch(2, 1);
        topo->addWidget(g, 1);
    }
    {
        auto* g = new QGroupBox(QString::fromUtf8(" Orçamento "));
        g->setObjectName(QStringLiteral("gbOrcamento"));
        auto* l = new QGridLayout(g);
        btnSeleccionarOrcamento = new QPushButton(QString::fromUtf8("Seleccionar Orçamento"));
        btnSeleccionarOrcamento->setObjectName(QStringLiteral("btnSeleccionarOrcamento"));
        connect(btnSeleccionarOrcamento, &QPushButton::clicked, this, [this] {
            // An exception must not leave a Qt slot, so everything derived from std::exception
            // ends here. Abort is caught first and shows nothing, while the others are reported.
            try {
                SeleccionarOrcamento();
            } catch (const kv::Abort&) {
            } catch (const std::exception& e) {
                ReportActionError(e);
            }
        });
        l->addWidget(btnSeleccionarOrcamento, 0, 0, 1, 4);
        // The array holds the addresses of the member pointers, so the loop below creates each
        // label and stores it in its member in one step.
        const std::pair<QLabel**, const char*> campos[] = {{&lblOrcNumero, "Número:"},
                                                           {&lblOrcTipo, "Tipo:"},
                                                           {&lblOrcData, "Data:"},
                                                           {&lblOrcSerie, "Série:"},
                                                           {&lblOrcVersao, "Versão:"}};
        int n = 0;
        for (const auto& [label, titulo] : campos) {
            // Two pairs of caption and value go on each row under the button: n = 0 gives row 1,
            // column 0; n = 1 gives row 1, column 2; n = 4 gives row 3, column 0. The note sits on
            // row 4, so a seventh field would run into it.
            const int linha = 1 + n / 2, coluna = (n % 2) * 2;
            l->addWidget(new QLabel(QString::fromUtf8(titulo)), linha, coluna);
            *label = amc::Valor(QByteArray("lblOrc").append(QByteArray::number(n)).constData());
            l->addWidget(*label, linha, coluna + 1);
            ++n;
        }
        auto* nota = new QLabel(QString::fromUtf8("Só são apresentados para seleccionar os Orçamentos Adjudicados."));
        nota->setWordWrap(true);
        l->addWidget(nota, 4, 0, 1, 4);
        topo->addWidget(g, 1);
    }
    auto* baixo = new QHBoxLayout;
    cab->addLayout(baixo, 1);
    {
        auto* g = new QGroupBox(QStringLiteral("Campos do Utilizador"));
        g->setObjectName(QStringLiteral("gbCamposUtilizador"));
        TRecordLayout l(g, b, 2);
        for (const char* c : amc::kCamposUtilizador) {
            const QString campo = QString::fromLatin1(c);
            // The caption is built from the field's name: USER1N gives "User1N:". It stands until
            // ActualizarCamposUtilizador finds a name of the company's own.
            const QString titulo = QStringLiteral("User") + campo.mid(4) + QLatin1Char(':');
            // The three calls give different widget types, and the casts give the conditional
            // expression a single one.
            QWidget* w = campo.endsWith(QLatin1Char('N'))   ? static_cast<QWidget*>(l.number(campo, titulo))
                         : campo.endsWith(QLatin1Char('D')) ? static_cast<QWidget*>(l.date(campo, titulo))
                                                            : static_cast<QWidget*>(l.text(campo, titulo));
            // The caption is kept by field name, so that it can be replaced later without
            // searching the window.
            if (QLabel* legenda = l.captionOf(w)) CamposUtilizador.insert(campo, legenda);
        }
        l.finish();
        baixo->addWidget(g, 1);
    }
    {
        auto* g = new QGroupBox(QString::fromUtf8("Observações"));
        TRecordLayout l(g, b, 1);
        // Both in sight at 768 lines of screen.
        for (const auto& [campo, titulo] : {std::pair{"OBS1", "Observação 1"}, {"OBS2", "Observação 2"}})
            l.memo(QString::fromLatin1(campo), QString::fromUtf8(titulo))->setMaximumHeight(100);
        l.finish();
        baixo->addWidget(g, 1);
    }
}

// Needs the tables open, and runs once because InitiateDlg calls it only while m_desligar is
// empty. Each handler added to the master gets its removal in that list, which the destructor
// runs; a handler added without one would outlive the window's own part.
void TAutosMedicaoForm::LigarCabecalho() {
    kv::FibDataSet* m = Tabelas->Master;
    // The heading tree, first levels in bold; "X" clears it while the report is typed.
    if (auto* holder = findChild<QWidget*>(QStringLiteral("RubricaHolder"))) {
        // The tree and its clear button exist only from here on. ModoEdicao and MostrarCabecalho
        // may run earlier, so they test these pointers.
        RubricaField = CriarArvoreRubricas(holder);
        btnLimparRubrica = holder->findChild<QToolButton*>(QStringLiteral("btnLimparRubrica"));
    }
    // The name is put in capitals here because CampoDoCabecalho compares it with capital names
    // exactly.
    const auto campo = m->onFieldChange.add([this](kv::Field& f) { CampoDoCabecalho(f.name().toUpper()); });
    m_desligar << [m, campo] { m->onFieldChange.remove(campo); };
    // A new record has no responsible yet, so the name left by the report shown before is blanked
    // at once.
    const auto novo = m->onNewRecord.add([this](kv::DataSet&) {
        if (lblResponsavelNome) lblResponsavelNome->setText(QStringLiteral(" "));
    });
    m_desligar << [m, novo] { m->onNewRecord.remove(novo); };
    // The year and date held when editing began: a date of another year goes back to it.
    const auto antes = m->beforeEdit.add([this](kv::DataSet& ds) {
        SaveAno = ds.value(QStringLiteral("ANO")).toInt();
        Documento->SetSavedDocData(QDateTime(ds.value(QStringLiteral("DATA")).toDate(), QTime()));
    });
    m_desligar << [m, antes] { m->beforeEdit.remove(antes); };

    // The lines: with no decimals of their kind, "," and "." are not typed into the
    // measured quantity or value.
    LinhasGridView->editKeyDown = [this](const QString& campo, QKeyEvent* e) {
        // Returning true keeps the key from the cell. With 0 decimals for quantities a "," in the
        // measured quantity is dropped; with 2 it goes through. The percentage column is not held
        // back, whatever the decimals.
        if (e->text() != QLatin1String(",") && e->text() != QLatin1String(".")) return false;
        const QString c = campo.toUpper();
        if (c == QLatin1String("MEDICAO_QTD")) return Documento->Doc_QDecimais() == 0;
        if (c == QLatin1String("MEDICAO_VALOR")) return Documento->Doc_PDecimais() == 0;
        return false;
    };
    connect(LinhasGridView, &kv::ui::TDBGrid::columnButtonClicked, this, [this](const QString& campo, int) {
        // The signal comes for a button in any column, so the field is checked before the memo
        // opens.
        if (campo.compare(QLatin1String("Obs"), Qt::CaseInsensitive) == 0) EditarObservacao();
    });
    // The measured percentage is spun between 0 and 100.
    LinhasGridView->editorOf = [](const QString& campo, QWidget* parent) -> QWidget* {
        // Null leaves the column to the grid's usual editor, so only the percentage gets the spin
        // box.
        if (campo.compare(QLatin1String("Medicao_Percent"), Qt::CaseInsensitive) != 0) return nullptr;
        auto* spin = new QDoubleSpinBox(parent);
        spin->setFrame(false);
        spin->setDecimals(2);
        // This is only the outer limit. Whether the percentage fits what was left of the line is
        // for the rules to decide when the figure is written.
        spin->setRange(0, 100);
        spin->setSingleStep(1);
        spin->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The Portuguese locale gives the comma as decimal sign whatever the system's settings, as
        // in the total of the strip.
        spin->setLocale(QLocale(QLocale::Portuguese, QLocale::Portugal));
        return spin;
    };
}

void TAutosMedicaoForm::ActualizarCamposUtilizador() {
    if (!Tabelas) return;
    const QHash<QString, QString> nomes = NomesCamposUtilizador(Tabelas->CfgGeral, QStringLiteral("D_"));
    // Only the fields with a name of their own change: USER1C named "Zona" shows "Zona:", while
    // one without a name keeps the caption it has.
    for (auto it = CamposUtilizador.begin(); it != CamposUtilizador.end(); ++it)
        if (nomes.contains(it.key())) it.value()->setText(nomes.value(it.key()) + QLatin1Char(':'));
}

// ---------------------------------------------------------------- reactions

void TAutosMedicaoForm::CampoDoCabecalho(const QString& campo) {
    // Only a change made by typing or picking gets a reaction. Fields written while the document
    // is working, loading or saving are left alone, as are those written by a reaction already
    // under way, which would otherwise call this method again from inside itself.
    if (m_reagindoCabecalho || !Documento || Documento->IsWorking() || Documento->IsDocLoading() ||
        _SkipDocActive || _SaveDocActive)
        return;
    // The mark is held while r lives, so it drops on every way out of the method, an exception
    // included.
    const TReagindo r(m_reagindoCabecalho);
    // The date's rate and the currency are the base's; the entity and works come with
    // the budget and bring nothing of their own.
    if (campo == QLatin1String("DATA") || campo == QLatin1String("MOEDA_ID"))
        TDocBaseForm::CampoDoCabecalho(campo);
    else if (campo == QLatin1String("RESPONSAVEL_ID") || campo == QLatin1String("NUMERO_AUTO"))
        MostrarCabecalho();
}

void TAutosMedicaoForm::EditarObservacao() {
    // The grid's button can be pressed on a report that is only shown, so the test is made here
    // and nothing opens.
    if (!Editavel()) return;
    kv::MemTable* l = Tabelas->MemLinhas;
    if (!l->active() || l->isEmpty()) return;
    // The line has to be in edit before the memo writes into its field.
    if (!l->isEditing()) l->edit();
    if (TMemoEditForm* f = EnsureMemoEditForm()) f->Execute(l->findField(QStringLiteral("Obs")), QString::fromUtf8("Observação"));
}

// ---------------------------------------------------------------- modes and labels

void TAutosMedicaoForm::ModoEdicao(bool editavel) {
    // Switches everything the user can type into with one call. It is called with true before a
    // report is filled, because lines table and grid are locked together, and again from EnableDoc
    // with what the state allows.
    if (!Tabelas) return;
    LinhasGridView->setReadOnly(!editavel);
    // Not allowed in either mode: the lines are those of the budget version, so none is added by
    // hand.
    LinhasGridView->setAppendAllowed(false);
    if (Tabelas->MemLinhas) Tabelas->MemLinhas->setReadOnly(!editavel);
    if (btnSeleccionarOrcamento) btnSeleccionarOrcamento->setEnabled(editavel);
    if (btnLimparRubrica) btnLimparRubrica->setEnabled(editavel);
    if (RubricaField) RubricaField->setEnabled(editavel);
    // The search goes down through all levels of the header page. The date editor is added by hand
    // because it stands in the strip, outside that page.
    QList<QWidget*> editores = tsCabecalho->findChildren<QWidget*>();
    editores << deData;
    for (QWidget* w : std::as_const(editores)) {
        // Only real editors and buttons pass. Group boxes and plain holders must not, since
        // disabling one would disable everything inside it, the responsible's record button
        // included.
        if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QAbstractSpinBox*>(w) &&
            !qobject_cast<QComboBox*>(w) && !qobject_cast<QAbstractButton*>(w) &&
            !qobject_cast<QPlainTextEdit*>(w))
            continue;
        // A bound editor is kept disabled by its binder, which would enable it again.
        MasterBinder->setLocked(w, !editavel);
        w->setEnabled(editavel);
    }
    // The responsible's record opens whatever the report's state.
    if (ResponsavelField)
        if (QToolButton* ficha = ResponsavelField->Button(QStringLiteral("Abrir Ficha"))) ficha->setEnabled(true);
}

void TAutosMedicaoForm::MostrarNomes() {
    kv::FibDataSet* m = Tabelas->Master;
    // A record just inserted may leave the dataset counted as empty while it is being edited, so
    // either condition is enough to read its fields. ActualizarTotais and MostrarCabecalho use the
    // same test.
    const bool linha = m->active() && (!m->isEmpty() || m->isEditing());
    // Gives an empty name when there is no record, no key or no list. The list is opened the first
    // time it is needed, and a failure there is held by Guard, so the label stays blank and the
    // rest of the header still shows.
    auto nome = [&](kv::DataSet* lista, const char* campo) {
        const QVariant chave = linha ? m->value(QString::fromLatin1(campo)) : QVariant();
        if (chave.isNull() || !lista) return QString();
        QString r;
        DataModule().Guard([&] {
            if (!lista->active()) lista->open();
            r = lista->lookup(QStringLiteral("ID"), chave, QStringLiteral("NOME")).toString();
        });
        return r;
    };
    lblEntidadeNome->setText(nome(Tabelas->Entidades, "ENTIDADE_ID"));
    lblObraNome->setText(nome(Tabelas->Obras, "OBRA_ID"));
    if (lblResponsavelNome) {
        const QString resp = nome(Tabelas->Pessoal, "RESPONSAVEL_ID");
        // The leading space sets the name off from the field beside it, and matches the single
        // space put there for a new record.
        lblResponsavelNome->setText(QLatin1Char(' ') + resp);
    }
}

void TAutosMedicaoForm::ActualizarTotais() {
    kv::FibDataSet* m = Tabelas ? Tabelas->Master : nullptr;
    // Copes with the tables not being there, and then shows the same zero as a report without a
    // record.
    const bool linha = m && m->active() && (!m->isEmpty() || m->isEditing());
    const double total = linha ? m->value(QStringLiteral("TOTAL_BASE")).toDouble() : 0.0;
    // Two decimals with a comma, so 12.5 shows as 12,50 and a null total as 0,00.
    lblTotal->setText(QLocale(QLocale::Portuguese, QLocale::Portugal).toString(total, 'f', 2));
}

// Rewrites the labels from the master as it stands, so it can be called at any time and as often
// as needed, even with no record. It is the common last step of a new report, a read one, a change
// of state and a change of responsible or report number.
void TAutosMedicaoForm::MostrarCabecalho() {
    if (!Tabelas || !Documento) return;
    kv::FibDataSet* m = Tabelas->Master;
    const bool linha = m->active() && (!m->isEmpty() || m->isEditing());
    // Without a record every field reads as an invalid value, which turns into empty text below,
    // so nothing of the previous report stays in sight.
    auto valor = [&](const char* campo) { return linha ? m->value(QString::fromLatin1(campo)) : QVariant(); };
    const QString numeroAuto = valor("NUMERO_AUTO").toString();
    if (lblNumeroAuto) lblNumeroAuto->setText(numeroAuto);
    // The measured band is the report's own: "AUTO Nº 3".
    QVector<kv::ui::TGridBand> bandas = LinhasGridView->bands();
    const QString titulo = QString::fromUtf8("AUTO Nº ") + numeroAuto;
    bool mudou = false;
    // The band is recognised by the measured quantity field it holds and not by its caption,
    // because the caption is what changes: first "QUANTIDADES MEDIDAS", then "AUTO Nº 3", then the
    // number of the next report.
    for (kv::ui::TGridBand& banda : bandas)
        for (const QString& f : std::as_const(banda.fields))
            if (f.compare(QLatin1String("Medicao_Qtd"), Qt::CaseInsensitive) == 0 && banda.caption != titulo) {
                banda.caption = titulo;
                mudou = true;
            }
    // The loop worked on a copy of the bands, so they are handed back, and only when a caption
    // differs, which spares the grid a new layout at each refresh.
    if (mudou) LinhasGridView->setBands(bandas);
    lblSeriePainel->setText(QString::fromUtf8("Série: ") + Documento->Serie());
    // The budget's number decides for all five labels: while it is null they are all blank, even
    // if another of the reference fields holds something.
    const bool temOrcamento = !valor("REF_ORC_NUMERO").isNull();
    lblOrcNumero->setText(temOrcamento ? valor("REF_ORC_NUMERO").toString() : QString());
    // Trimmed, here and for series and version, so that blanks stored around the text do not show.
    lblOrcTipo->setText(temOrcamento ? valor("REF_ORC_TIPO_DOC").toString().trimmed() : QString());
    lblOrcData->setText(temOrcamento ? valor("REF_ORC_DATA").toDate().toString(QStringLiteral("yyyy-MM-dd")) : QString());
    lblOrcSerie->setText(temOrcamento ? valor("REF_ORC_SERIE").toString().trimmed() : QString());
    lblOrcVersao->setText(temOrcamento ? valor("REF_ORC_VERSAO").toString().trimmed() : QString());
    MostrarNomes();
    if (RubricaField) RubricaField->Show();
    // Brings the bound editors back to the master's values, after the labels and the heading tree
    // have taken theirs.
    MasterBinder->refresh();
    ActualizarTotais();
}
