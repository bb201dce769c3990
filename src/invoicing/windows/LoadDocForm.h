#pragma once

#include "core/forms/windows/ContentForm.h"
#include "documents/engine/DocClass.h"
#include "documents/engine/DocUtils.h"

class QComboBox;
class QFormLayout;
class QPushButton;
class QSpinBox;
namespace kv {
class FibDataSet;
}

// The document-key dialog: type, series, number and year of a document to open
// ("Consultar Documento") or to copy from ("Copiar do Documento"). The type list takes
// the caller's condition, with its values bound, for the length of the call only.
class TLoadDocForm : public TContentForm {
    Q_OBJECT
public:
    explicit TLoadDocForm(TMyDM& dm, QWidget* parent = nullptr);

    // True on "Ok", with the four values chosen; on "Cancelar" they stay as passed. A
    // user who may not see other series gets the current series, unchangeable, and the
    // series passed back as it was.
    bool ExecLoad(int& numero, int& ano, QString& serie, QString& tipo, const SqlCondition& tipos);
    bool ExecCopy(int& numero, int& ano, QString& serie, QString& tipo,
                  const QList<TTipoDocumento>& categorias);
    bool ExecCopy(int& numero, int& ano, QString& serie, QString& tipo, const SqlCondition& tipos);

    QSpinBox* seNumero;
    QSpinBox* seAno;
    QComboBox* lcbTipoDoc;
    QComboBox* lcbSeries;
    QPushButton* btnOk;
    QPushButton* btnCancelar;
    kv::FibDataSet* ibtTabTipoDoc;
    kv::FibDataSet* ibtTabSeries;

protected:
    // The fields' rows: a dialog built on this one adds its own below the four.
    QFormLayout* Campos = nullptr;
    // One run of the dialog under that caption.
    bool executar(const QString& caption, int& numero, int& ano, QString& serie, QString& tipo,
                  const SqlCondition& tipos);

private:
    void fecharListas();
};
