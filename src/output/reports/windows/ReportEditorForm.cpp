/*
 * Edits the text of a report template in a modal window, checks that it parses, previews it and
 * writes it to the reports folder. Execute has to come first, because the category it keeps
 * decides whether the data come from an analysis list or from a document's data sets. Preview and
 * save both pass the editor's text through Verificar and stop if it does not parse. The two
 * preview paths open and bind their data differently, then meet in one helper that prepares and
 * shows the report. The document path borrows the data sets of the data module's report module and
 * closes them afterwards.
 */
#include "output/reports/windows/ReportEditorForm.h"

#include "core/analysis/engine/AnaliseMembros.h"
#include "core/common/engine/Maker.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/reports/engine/ReportDefaults.h"
#include "core/session/engine/MainModule.h"
#include "output/reports/engine/ReportsReg.h"
#include "output/reports/windows/ReportDM.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportExpr.h"
#include "platform/report/ReportPdf.h"
#include "platform/report/ReportTemplate.h"
#include "platform/ui/ReportPreview.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSyntaxHighlighter>

namespace {

QString E(const char* s) {
    return QString::fromUtf8(s);
}

// Tags, attribute names and values, and the [expressions] of a template in colour.
class RealceXml : public QSyntaxHighlighter {
public:
    explicit RealceXml(QTextDocument* doc) : QSyntaxHighlighter(doc) {
        m_tag.setForeground(QColor(0x1a, 0x4f, 0xa0));
        m_tag.setFontWeight(QFont::Bold);
        m_atributo.setForeground(QColor(0x8a, 0x3f, 0x00));
        m_valor.setForeground(QColor(0x1d, 0x7a, 0x1d));
        m_expressao.setForeground(QColor(0x80, 0x00, 0x80));
        m_comentario.setForeground(Qt::gray);
    }

protected:
    // Qt calls this for one line of text at a time and no block state is kept, so each pattern has
    // to match within a single line.
    void highlightBlock(const QString& text) override {
        static const QRegularExpression tag(QStringLiteral("</?[A-Za-z_][\\w.-]*|/?>"));
        // The lookahead tests for the equals sign without taking it in: in Name="x" only Name gets
        // the attribute colour.
        static const QRegularExpression atributo(QStringLiteral("\\b([A-Za-z_][\\w.-]*)(?==)"));
        static const QRegularExpression valor(QStringLiteral("\"[^\"]*\""));
        static const QRegularExpression expressao(QStringLiteral("\\[[^\\]]*\\]"));
        static const QRegularExpression comentario(QStringLiteral("<!--.*-->"));
        // The order matters, since a later setFormat replaces an earlier one over the same
        // characters. In Text="[a]" the expression pass paints [a] first, then the value pass
        // repaints the whole quoted part; comments go last so that tags and values inside them
        // turn grey too.
        for (const auto& [re, formato] :
             {std::pair{&tag, &m_tag}, std::pair{&atributo, &m_atributo}, std::pair{&expressao, &m_expressao},
              std::pair{&valor, &m_valor}, std::pair{&comentario, &m_comentario}})
            for (auto it = re->globalMatch(text); it.hasNext();) {
                const auto m = it.next();
                setFormat(int(m.capturedStart()), int(m.capturedLength()), *formato);
            }
    }

private:
    QTextCharFormat m_tag, m_atributo, m_valor, m_expressao, m_comentario;
};

// The template prepared with its variables and shown in the preview.
bool MostrarPreVisualizacao(kv::report::Report& r, const QVariantHash& variaveis, QWidget* pai) {
    for (auto it = variaveis.constBegin(); it != variaveis.constEnd(); ++it) r.setVariable(it.key(), it.value());
    r.prepare();
    // The report is already prepared when the window gets it. exec() returns only when the window
    // closes, so the data sets the caller bound to the report must stay open until this function
    // returns.
    kv::ui::TReportPreviewForm preview(r, pai);
    kv::report::PdfProperties propriedades;
    propriedades.creator = QStringLiteral("Brontavic® - Kelvamar (%1)").arg(kv::kMakerWeb);
    preview.setPdfProperties(propriedades);
    preview.exec();
    return true;
}

// A template's or an expression's own message, else the error's text.
void RelatarErro(const std::exception& e) {
    // The handlers catch by const reference, which keeps the exception's real type; caught by
    // value as std::exception it would be sliced and both casts would fail.
    if (const auto* r = dynamic_cast<const kv::report::ReportError*>(&e))
        kv::ReportError(r->message());
    else if (const auto* x = dynamic_cast<const kv::report::ExprError*>(&e))
        kv::ReportError(x->message());
    else
        kv::ReportError(QString::fromUtf8(e.what()));
}

} // namespace

TReportEditorForm::TReportEditorForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("TReportEditorForm"));
    setWindowTitle(E("Editor de Formulários"));
    edNome = new QLineEdit;
    edNome->setObjectName(QStringLiteral("edNome"));
    edTipo = new QLineEdit;
    edTipo->setMaxLength(5);
    edTipo->setMaximumWidth(70);
    edSerie = new QLineEdit;
    edSerie->setMaxLength(3);
    edSerie->setMaximumWidth(50);
    edNumero = new QSpinBox;
    // Zero is allowed because it stands for no document: PreVisualizar then shows the template
    // over data sets without rows.
    edNumero->setRange(0, 999999999);
    edAno = new QSpinBox;
    edAno->setRange(1900, 9999);
    auto* topo = new QHBoxLayout;
    topo->addWidget(new QLabel(QStringLiteral("Ficheiro:")));
    topo->addWidget(edNome, 1);
    topo->addSpacing(16);
    // The document fields share one container widget, so that Execute can show or hide them
    // together with their labels.
    Documento = new QWidget;
    auto* documento = new QHBoxLayout(Documento);
    documento->setContentsMargins(0, 0, 0, 0);
    documento->addWidget(new QLabel(QStringLiteral("Documento:")));
    documento->addWidget(edTipo);
    documento->addWidget(new QLabel(E("Série:")));
    documento->addWidget(edSerie);
    documento->addWidget(new QLabel(E("Número:")));
    documento->addWidget(edNumero);
    documento->addWidget(new QLabel(QStringLiteral("Ano:")));
    documento->addWidget(edAno);
    topo->addWidget(Documento);
    lbDados = new QLabel;
    lbDados->setObjectName(QStringLiteral("lbDados"));
    lbDados->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lbDados->hide();
    topo->addWidget(lbDados);
    BodyLayout()->addLayout(topo);
    Texto = new QPlainTextEdit;
    Texto->setObjectName(QStringLiteral("Texto"));
    Texto->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Texto->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The highlighter is a child of the text document, which deletes it; no pointer needs to be
    // kept.
    new RealceXml(Texto->document());
    BodyLayout()->addWidget(Texto, 1);
    auto* botoes = new QHBoxLayout;
    btnVerificar = new QPushButton(QStringLiteral("Verificar"));
    btnPreVisualizar = new QPushButton(E("Pré-visualizar"));
    btnGuardar = new QPushButton(QStringLiteral("Guardar"));
    btnSair = new QPushButton(QStringLiteral("Sair"));
    botoes->addWidget(btnVerificar);
    botoes->addWidget(btnPreVisualizar);
    botoes->addStretch();
    botoes->addWidget(btnGuardar);
    botoes->addWidget(btnSair);
    BodyLayout()->addLayout(botoes);
    connect(btnVerificar, &QPushButton::clicked, this, [this] {
        // An empty result is the only sign of success; any other is the parser's message.
        if (Verificar().isEmpty()) kv::ReportInfo(E("O formulário está correcto."));
    });
    connect(btnPreVisualizar, &QPushButton::clicked, this, [this] { PreVisualizar(); });
    connect(btnGuardar, &QPushButton::clicked, this, [this] { Guardar(); });
    connect(btnSair, &QPushButton::clicked, this, &QDialog::reject);
    resize(900, 640);
}

bool TReportEditorForm::Execute(const QString& nome, int categoria) {
    m_categoria = categoria;
    const TAnaliseMembro* lista = TAnaliseMembros::instance().comDadosDoRelatorio(categoria);
    // Exactly one of the two is shown: the document fields when the category has no list, the
    // names of the list's data when it has one.
    Documento->setVisible(!lista);
    lbDados->setVisible(lista);
    if (lista) lbDados->setText(QStringLiteral("Dados: %1").arg(NomesDoRelatorio(*lista).join(QStringLiteral(", "))));
    edNome->setText(nome);
    edTipo->setText(QStringLiteral("FT"));
    edSerie->setText(DataModule().Serie());
    edNumero->setValue(0);
    edAno->setValue(QDate::currentDate().year());
    // Without a name the editor starts from the new-template text; with one, this is replaced by
    // the file's content or the window is not shown at all.
    QByteArray texto = kv::ModeloNovo();
    if (!nome.isEmpty()) {
        const QString caminho = ReportTemplateFile(DataModule().ReportsDir, nome);
        if (caminho.isEmpty() || !QFileInfo::exists(caminho)) {
            kv::ReportError(E("O formulário %1 não existe na pasta dos relatórios.").arg(nome));
            return false;
        }
        try {
            texto = kv::report::ReadReportTemplateFile(caminho);
        } catch (const kv::report::ReportError& e) {
            kv::ReportError(e.message());
            return false;
        }
    }
    Texto->setPlainText(QString::fromUtf8(texto));
    return ShowModal() == QDialog::Accepted;
}

// Parses the current text and discards the result, keeping only the error message. The typed name
// goes along to the parser. Exceptions other than the two caught here pass on to the caller.
QString TReportEditorForm::Verificar(bool mostrar) {
    QString erro;
    try {
        const kv::report::ReportTemplate t =
            kv::report::ParseReportTemplate(Texto->toPlainText().toUtf8(), edNome->text().trimmed());
        Q_UNUSED(t);
    } catch (const kv::report::ReportError& e) {
        erro = e.message();
    } catch (const kv::report::ExprError& e) {
        erro = e.message();
    }
    if (!erro.isEmpty() && mostrar) kv::ReportError(erro);
    return erro;
}

QStringList TReportEditorForm::DadosDisponiveis() const {
    if (const TAnaliseMembro* lista = TAnaliseMembros::instance().comDadosDoRelatorio(m_categoria))
        return NomesDoRelatorio(*lista);
    QStringList nomes = TReportDM::Of(DataModule()).DataSets().Named().keys();
    nomes.sort();
    return nomes;
}

bool TReportEditorForm::preVisualizarLista(const QString& nome) {
    const TAnaliseMembro* membro = TAnaliseMembros::instance().comDadosDoRelatorio(m_categoria);
    if (!membro) return false;
    try {
        // The list as its window reads it before any filter: the user's rows only.
        std::unique_ptr<kv::FibDataSet> lista;
        // The lambda fills the pointer declared outside it, so the opened list outlives the
        // guarded call; when Guard returns false there is nothing to show.
        if (!DataModule().Guard([&] { lista = AbrirListaDoRelatorio(DataModule(), *membro); })) return false;
        kv::report::Report r(kv::report::ParseReportTemplate(Texto->toPlainText().toUtf8(), nome));
        // Every name of the list is bound to the same data set. The report gets a raw pointer; the
        // list is declared before the report, so it is destroyed after it.
        for (const QString& n : NomesDoRelatorio(*membro)) r.setDataSet(n, lista.get());
        QVariantHash variaveis = ReportDefaultVariables(DataModule());
        variaveis.insert(QStringLiteral("Filtro"), QString());
        return MostrarPreVisualizacao(r, variaveis, this);
    } catch (const std::exception& e) {
        RelatarErro(e);
    }
    return false;
}

bool TReportEditorForm::PreVisualizar() {
    if (!Verificar().isEmpty()) return false;
    if (TAnaliseMembros::instance().comDadosDoRelatorio(m_categoria))
        return preVisualizarLista(edNome->text().trimmed());
    TReportDM& modulo = TReportDM::Of(DataModule());
    kv::TReportDataSets& dados = modulo.DataSets();
    const TDocKey chave{
        edTipo->text().trimmed().toUpper(), edSerie->text().trimmed(), edNumero->value(), edAno->value(), {}};
    // The document typed, else the same data sets with no rows.
    if (chave.Numero <= 0 || !dados.Open(11, chave)) dados.AbrirVazios(11);
    // Closes the data sets on every way out, exceptions included. It stands outside the try block,
    // so the report inside is destroyed before its data sets are closed.
    struct Fecho {
        kv::TReportDataSets& d;
        ~Fecho() { d.Close(11); }
    } fecho{dados};
    try {
        const kv::report::ReportTemplate modelo =
            kv::report::ParseReportTemplate(Texto->toPlainText().toUtf8(), edNome->text().trimmed());
        kv::report::Report r(modelo);
        QStringList nomeados = kv::report::DataSetsNamed(modelo);
        // Names defined by the template's own queries are not asked of the module: if it names A
        // and B and has a query B, only A is opened.
        for (const kv::report::ReportQuery& q : modelo.queries) nomeados.removeAll(q.name);
        dados.AbrirNomeados(nomeados);
        // Read after AbrirNomeados, so that the sets it has just opened can be bound as well.
        const auto named = dados.Named();
        for (auto it = named.constBegin(); it != named.constEnd(); ++it) r.setDataSet(it.key(), it.value());
        const QVariantHash variaveis = modulo.Variaveis(1);
        return MostrarPreVisualizacao(r, variaveis, this);
    } catch (const std::exception& e) {
        RelatarErro(e);
    }
    return false;
}

bool TReportEditorForm::Guardar() {
    const QString nome = edNome->text().trimmed();
    if (nome.isEmpty()) {
        kv::ReportWarning(E("Indique o nome do ficheiro do formulário."));
        edNome->setFocus();
        return false;
    }
    // Checked before writing, so text that does not parse never replaces the file on disk.
    if (!Verificar().isEmpty()) return false;
    // Returns the error text, empty on success. The window stays open after saving, so editing can
    // go on.
    const QString erro = kv::GuardarModelo(DataModule().ReportsDir, nome, Texto->toPlainText().toUtf8());
    if (!erro.isEmpty()) {
        kv::ReportError(erro);
        return false;
    }
    return true;
}

// The address comes from a reference, so the result is never null.
TReportEditorForm* EnsureReportEditorForm(TMyDM& dm) {
    return &KeptWindow<TReportEditorForm>(dm, TWindowLifetime::PerCompany, QApplication::activeWindow());
}
