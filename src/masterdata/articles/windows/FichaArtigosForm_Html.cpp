// The article card: the gallery and the HTML description.
#include "masterdata/articles/windows/FichaArtigosForm.h"
#include "masterdata/articles/windows/FichaArtigosForm_Int.h"

#include "core/common/engine/Urls.h"
#include "core/forms/windows/GridViewRepository.h"
#include "core/forms/windows/ImportFromExcelForm.h"
#include "core/forms/windows/MemoEditForm.h"
#include "core/forms/windows/OpenUrl.h"
#include "core/forms/windows/PictureField.h"
#include "core/forms/windows/TreePopupField.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "core/shell/engine/HtmlEditing.h"
#include "documents/windows/GrelhasBandedView.h"
#include "masterdata/articles/engine/FichaArtigos.h"
#include "masterdata/articles/windows/CriaGrelha2Form.h"
#include "masterdata/articles/windows/CriaGrelhaInfoForm.h"
#include "masterdata/articles/windows/CriarGrelhaForm.h"
#include "masterdata/articles/windows/FichaLotesForm.h"
#include "masterdata/articles/windows/FichaNumSeriesForm.h"
#include "masterdata/articles/windows/FichaReferenciasForm.h"
#include "masterdata/articles/windows/StockGridViews.h"
#include "masterdata/entities/engine/ListasEntidades.h"
#include "masterdata/pickers/windows/TableSearch_Artigos.h"
#include "masterdata/pickers/windows/TableSearch_Fornecedores.h"
#include "masterdata/tables/windows/TabelasAcesso.h"
#include "masterdata/trees/windows/RubricasSearchForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridView.h"
#include "platform/ui/LookupField.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <tuple>

using ficha_artigos_int::Utf8;
using kv::DataSet;

// Builds two pages of the article card, a photo gallery and the HTML text of the article, and
// carries out their commands. The gallery works on the Fotos dataset, where a grid and a picture
// field share the current row. The HTML commands all work on the CARACTERISTICAS field of the main
// dataset: they bring pending typing into it, ask editarArtigo to open the record for changes, and
// then edit or replace the text. Nothing here posts the record. The file dialog for the import
// sits behind a replaceable function shared by all cards.
void TFichaArtigosForm::buildGaleria() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsGaleria"));
    pcMainIDGeral->addTab(page, QStringLiteral("Galeria de Fotos"));
    auto* h = new QHBoxLayout(page);
    auto* gl = new QVBoxLayout;
    h->addLayout(gl, 1);
    using C = kv::ui::TGridViewColumn;
    GaleriaGrid =
        AddSatelliteGrid(QStringLiteral("Fotos"), QStringLiteral("Galeria"),
                         {.columns = {C{.field = "DESCRICAO", .caption = Utf8("DESCRIÇÃO"), .width = 220},
                                      C{.field = "URL", .caption = QStringLiteral("URL"), .width = 220}}},
                         gl);
    auto* direita = new QVBoxLayout;
    // Bound to the same dataset as the grid, with the image in one field and its format in
    // another.
    imgGaleria =
        new TPictureField(m_dados->Fotos(), QStringLiteral("IMAGEM"), QStringLiteral("FORMATO_IMAGEM"));
    imgGaleria->setObjectName(QStringLiteral("imgIMAGEM"));
    imgGaleria->setMinimumSize(220, 220);
    direita->addWidget(imgGaleria);
    auto* carregar = new QToolButton;
    carregar->setObjectName(QStringLiteral("btnCarregarFoto"));
    carregar->setText(QStringLiteral("Carregar Imagem…"));
    connect(carregar, &QToolButton::clicked, this, [this] { CarregarFotoDeFicheiro(); });
    direita->addWidget(carregar);
    direita->addStretch(1);
    h->addLayout(direita);
    // The photos are activated only when this page is shown, under the name given to
    // AddSatelliteGrid.
    ActivateWhenShown(page, QStringLiteral("Fotos"));
}

// Needs an open photo dataset, as the picture is loaded through the field bound to it. An empty
// name from the chooser means no file was picked and leaves the picture alone.
void TFichaArtigosForm::CarregarFotoDeFicheiro() {
    kv::FibDataSet& f = m_dados->Fotos();
    if (!f.active()) return;
    if (const QString ficheiro = ChoosePictureFile(this, false); !ficheiro.isEmpty())
        imgGaleria->Load(ficheiro);
}

void TFichaArtigosForm::buildHtml() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsHTML"));
    pcMainIDGeral->addTab(page, Utf8("Características (HTML)"));
    auto* v = new QVBoxLayout(page);
    auto* barra = new QHBoxLayout;
    // Each entry pairs a button with a member function. The three functions must keep the same
    // signature, because the list needs tuples of one type.
    for (auto [caption, nome, run] :
         {std::tuple{"Editor de HTML", "actEditorHtml", &TFichaArtigosForm::EditorHtml},
          std::tuple{"Importar de Ficheiro HTML", "actImportarHtml", &TFichaArtigosForm::ImportarHtml},
          std::tuple{"Ver Código Fonte", "actCodigoFonte", &TFichaArtigosForm::VerCodigoFonte}}) {
        auto* a = new QAction(Utf8(caption), this);
        a->setObjectName(QLatin1String(nome));
        connect(a, &QAction::triggered, this, [this, run] { (this->*run)(); });
        auto* b = new QToolButton;
        b->setDefaultAction(a);
        barra->addWidget(b);
    }
    barra->addStretch(1);
    v->addLayout(barra);
    // The text is kept as its HTML source.
    meCaracteristicas = new QPlainTextEdit;
    meCaracteristicas->setObjectName(QStringLiteral("HTMLEditor"));
    // Binding ties the typed text to the field, but typing may still be pending in the control;
    // that is why the commands below call flush before using the field.
    Binder()->bind(meCaracteristicas, QStringLiteral("CARACTERISTICAS"));
    v->addWidget(meCaracteristicas, 1);
}

// Makes the article ready for a change and tells whether that worked; callers must not write the
// field after a false. An empty dataset is accepted only while it is being edited, which covers
// the first article being entered. A missing right and an Abort both give false without a message,
// while other exceptions are reported first.
bool TFichaArtigosForm::editarArtigo() {
    if (!ibtPrincipal->active() || (ibtPrincipal->isEmpty() && !ibtPrincipal->isEditing())) return false;
    if (!UserAcessos().Altera(HelpContext)) return false;
    try {
        Binder()->flush();
        // An edit or insert already under way is continued, not started again.
        if (!ibtPrincipal->isEditing()) ibtPrincipal->edit();
        return true;
    } catch (const kv::Abort&) {
    } catch (const std::exception& e) {
        ReportActionError(e);
    }
    return false;
}

void TFichaArtigosForm::EditorHtml() {
    if (!editarArtigo()) return;
    kv::Field& campo = ibtPrincipal->fieldByName(QStringLiteral("CARACTERISTICAS"));
    // The HTML editor is optional. If HtmlEditing gives none, the plain memo window below edits
    // the same field as source text.
    if (const THtmlEditing* html = HtmlEditing()) {
        html->editField(campo);
        return;
    }
    TMemoEditForm editor(DataModule(), this);
    editor.Execute(&ibtPrincipal->fieldByName(QStringLiteral("CARACTERISTICAS")),
                   Utf8("Características (HTML)"));
}

// The right to change is settled before the file dialog opens, so nobody picks a file in vain. The
// imported text replaces the whole field; it is not added to what was there.
void TFichaArtigosForm::ImportarHtml() {
    if (!editarArtigo()) return;
    const QString ficheiro = htmlChooser()(this);
    if (ficheiro.isEmpty()) return;
    QString texto, problema;
    // On failure the reason comes back in problema and is shown, and the field keeps its text.
    if (!kv::TFichaArtigos::LerHtml(ficheiro, texto, problema)) {
        kv::WarningBox(problema);
        return;
    }
    ibtPrincipal->setValue(QStringLiteral("CARACTERISTICAS"), texto);
}

void TFichaArtigosForm::VerCodigoFonte() {
    if (!ibtPrincipal->active() || ibtPrincipal->isEmpty()) return;
    // Brings in text still pending in the control, so that the source shown is what the user sees
    // on the page.
    Binder()->flush();
    // A local copy is edited, not the field. Viewing therefore needs no right to change and does
    // not put the article into editing; leaving either editor without accepting drops the copy.
    QString texto = ibtPrincipal->value(QStringLiteral("CARACTERISTICAS")).toString();
    if (const THtmlEditing* html = HtmlEditing()) {
        if (!html->editSource(texto)) return;
    } else {
        TMemoEditForm editor(DataModule(), this);
        if (!editor.ExecuteText(Utf8("Código Fonte"), texto)) return;
    }
    // Shown to anyone; stored only for a user who may change the article.
    if (texto == ibtPrincipal->value(QStringLiteral("CARACTERISTICAS")).toString()) return;
    // Reached only when the text differs. If the article cannot be edited, the changed copy is
    // dropped and the field stays as it was.
    if (!editarArtigo()) return;
    ibtPrincipal->setValue(QStringLiteral("CARACTERISTICAS"), texto);
}

// Returns a reference to the one stored function, so that SetHtmlFileChooser can replace it for
// every card. The default is set up on the first call; its dialog gives an empty name when
// cancelled, which ImportarHtml takes as no choice.
TFichaArtigosForm::HtmlFileChooser& TFichaArtigosForm::htmlChooser() {
    static HtmlFileChooser chooser = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, QStringLiteral("Importar de Ficheiro HTML"), QString(),
                                            QStringLiteral("Ficheiros HTML (*.html *.htm)"));
    };
    return chooser;
}

// Gives back the previous function so that the caller can put it in place again later. The new one
// must be callable, since ImportarHtml calls it without testing it.
TFichaArtigosForm::HtmlFileChooser TFichaArtigosForm::SetHtmlFileChooser(HtmlFileChooser chooser) {
    HtmlFileChooser previous = std::move(htmlChooser());
    htmlChooser() = std::move(chooser);
    return previous;
}
