#pragma once

#include "core/common/engine/ImportFromExcel.h"
#include "core/forms/windows/ContentForm.h"

class QCheckBox;
class QComboBox;
class QListWidget;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QTabWidget;

namespace kv {
class DataSet;
class Sheet;
} // namespace kv

// "Configuração da Importação de Dados": which spreadsheet column feeds each target, the
// rows and the mode of an import, and the user's named models of those settings, kept
// in "<defs>/<user>_<window name>.ini". Each import kind names the window after itself,
// so each has its own models.
class TImportFromExcelConfigForm : public TContentForm {
    Q_OBJECT
public:
    explicit TImportFromExcelConfigForm(TMyDM& dm, QWidget* parent = nullptr);

    // True when closed with "Aceitar", the settings then holding what the window showed.
    // Without settings a new object is used; without a data set the rows are the
    // targets of FillTargetRows.
    bool Execute(const kv::Sheet* ASpreadBook, kv::DataSet* ADataSet, TImportFromExcelSettings* ASettings);

    // The line imports' way: always the mode "create", its buttons hidden, no data set
    // (the rows are the window's fixed targets).
    bool ExecuteCreateOnly(const kv::Sheet* ASpreadBook, TImportFromExcelSettings* ASettings);
    void HideModes();

    const kv::Sheet* fSpreadBook = nullptr;
    kv::DataSet* fDataSet = nullptr;
    TImportFromExcelSettings* fSettings = nullptr;

    // ---- virtual operations, in slot order
    virtual void StoreExtraSettings(TImportFromExcelSettings&) {}
    virtual void LoadExtraSettings(const TImportFromExcelSettings&) {}
    // One row per target: the base takes the data set's writable fields by name.
    virtual void FillTargetRows();

    // ---- the rows
    void ClearTargetRows();
    void AddTargetRow(const QString& caption);
    QStringList TargetCaptions() const;
    QString RowColumn(const QString& caption) const;
    void SetRowColumn(const QString& caption, const QString& column);

    // The settings into the controls, and back.
    void ShowSettings();
    void StoreSettings();
    // "Guardar como modelo" with the name given (upper-cased; asks before replacing);
    // false when nothing was saved.
    bool SaveModel(const QString& name);
    // A saved model into the settings and the controls.
    void LoadModel(const QString& name);
    // "Limpar Ligações", after asking.
    void ClearLinks();
    // "Associar Automaticamente": the sheet's first-row headers matched to the targets.
    void AutoLink();
    QString ModelsFile() const;

    QTabWidget* Pages() const { return m_pages; }
    QTableWidget* Rows() const { return m_rows; }
    QListWidget* lbModelos = nullptr;
    QSpinBox* seIniciarLinha = nullptr;
    QSpinBox* sePararLinha = nullptr;
    QCheckBox* ckbIgnoreEmptyLines = nullptr;
    QRadioButton* rbImportarTudo = nullptr;
    QRadioButton* rbNaoActualizarExistentes = nullptr;
    QRadioButton* rbNaoCriarNovos = nullptr;
    QAction* actAssociar = nullptr;
    // A page for the controls of an import kind ("Opções" holds it).
    QWidget* ExtraOptions() const { return m_extra; }

private:
    void fillModels();
    QComboBox* rowCombo(int row) const;

    TImportFromExcelSettings m_ownSettings;
    QTabWidget* m_pages = nullptr;
    QTableWidget* m_rows = nullptr;
    QWidget* m_extra = nullptr;
};
