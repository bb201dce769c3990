#pragma once

// The budget editor's small modal windows: the budget key with its version, the bulk
// change of the lines' margins, the bulk change of the cost rows' prices, and the rich
// text of a field or of one of the editor's text controls. One of each per company, made
// on first use.

#include "core/richtext/windows/TextEditorForm.h"
#include "invoicing/windows/LoadDocForm.h"

#include <QPointer>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QTextEdit;
class TOrcamento;
namespace kv {
class DataSet;
class Field;
class MemTable;
namespace ui {
class TLookupComboBox;
}
} // namespace kv

// The document-key dialog with the budget's version.
class TLoadOrcForm : public TLoadDocForm {
    Q_OBJECT
public:
    explicit TLoadOrcForm(TMyDM& dm, QWidget* parent = nullptr);

    // The versions offered, in the list's order.
    static const QStringList& Versoes();

    // The key dialog under "Consultar Orçamento" / "Copiar do Orçamento". On "Ok" the
    // key chosen, AVersao the version chosen (empty when none is: one passed that the
    // list does not have, left so); on "Cancelar" false and everything as passed.
    bool ExecLoad(int& ANumero, int& AAno, QString& ASerie, QString& AVersao, QString& ATipo,
                  const SqlCondition& ATipoDoc);
    bool ExecCopy(int& ANumero, int& AAno, QString& ASerie, QString& AVersao, QString& ATipo,
                  const SqlCondition& ATipoDoc);

    QComboBox* cbVersao;

private:
    bool executarComVersao(const QString& caption, int& ANumero, int& AAno, QString& ASerie, QString& AVersao,
                           QString& ATipo, const SqlCondition& ATipoDoc);
};

// The three choices both bulk dialogs share, as radio groups.
class TOrcAlcanceBox : public QWidget {
    Q_OBJECT
public:
    explicit TOrcAlcanceBox(QWidget* parent = nullptr);
    QGroupBox *rgAplicacao, *rgCalculo, *rgCondicao;
    QButtonGroup *Aplicacao, *Calculo, *Condicao;
    int aplicacao() const;
    int calculo() const;
    int condicao() const;
};

// "Alteração de Margens K": K_Base and K_Extra of one line, its chapter or the budget.
class TOrcaPercentagensForm : public TContentForm {
    Q_OBJECT
public:
    explicit TOrcaPercentagensForm(TMyDM& dm, QWidget* parent = nullptr);

    // Shows the window over the budget's memory lines. "Avançar" applies and closes,
    // "Cancelar" closes; neither answers true (the lines' events already recalculated
    // what changed). False at once without lines.
    bool Execute(kv::MemTable* ALinhasDataSet);
    // What "Avançar" does: the change over the lines (when open), then the window closes.
    void Avancar();

    QPointer<kv::MemTable> LinhasDataSet;
    TOrcAlcanceBox* Alcance;
    QCheckBox *ckbK_Base, *ckbK_Extra;
    QDoubleSpinBox *seK_Base, *seK_Extra;
    QPushButton *btnAvancar, *btnCancelar;
};

// "Alteração de Valores de Custos": the prices of the cost rows of one line, its chapter
// or the budget, by value for one article or by percentage.
class TOrcaValoresForm : public TContentForm {
    Q_OBJECT
public:
    explicit TOrcaValoresForm(TMyDM& dm, QWidget* parent = nullptr);

    // Shows the window over the budget, the article field on the current cost row's
    // code. Neither button answers true. False at once without a budget.
    bool Execute(TOrcamento* AOrcamento);
    // What "Avançar" does: refused options are said and the window stays open;
    // otherwise the change, then the window closes.
    void Avancar();
    // The article field's buttons: the article picker (the code chosen goes into the
    // field), the typed article's record, and clearing.
    void PesquisarArtigo();
    void AbrirFichaArtigo();
    void LimparArtigo();

    QPointer<TOrcamento> Orcamento;
    TOrcAlcanceBox* Alcance;
    QRadioButton *ckbValor, *ckbPercentagem;
    QDoubleSpinBox *seValor, *sePercentagem;
    QLineEdit* ArtigoBtnEdit;
    QAction *actPesquisarArtigo, *actFichaArtigo, *actLimparArtigo;
    QCheckBox* chkTipoArtigo;
    kv::ui::TLookupComboBox* icbTipoArtigo;
    QPushButton *btnAvancar, *btnCancelar;
};

// The rich text of a blob field or of a rich-text control, in the text editor. Saving
// writes it back there (never to a file).
class TDBTextForm : public TTextEditorForm {
    Q_OBJECT
public:
    explicit TDBTextForm(TMyDM& dm, QWidget* parent = nullptr);

    // The editor filled from AEditor (when given) or else from AField, unmodified, shown
    // modally. True when it closed with an OK result.
    bool Execute(kv::Field* AField, QTextEdit* AEditor);
    using TTextEditorForm::Execute;

    void SetDocumentFileName(const QString& fileName) override;
    // Into the field (its data set put in edit and posted when needed; only when the text
    // changed) or the control; the file save only when neither was given.
    bool SaveDocument(bool saveAs, bool plainText) override;
    int AskSaveChanges() override;

    QPointer<kv::DataSet> ASourceDataSet;
    kv::Field* ASourceField = nullptr;
    QPointer<QTextEdit> ASourceEditor;
};

// The company's windows, made on first use (null without a data module).
TLoadOrcForm* EnsureLoadOrcForm();
TOrcaPercentagensForm* EnsureOrcaPercentagensForm();
TOrcaValoresForm* EnsureOrcaValoresForm();
TDBTextForm* EnsureDBTextForm();
