#pragma once

#include "platform/data/FilterCriteria.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QTableWidget;

namespace kv::ui {
class TDBGrid;
}

// "Filtro Avançado": conditions on the columns a grid shows, joined by E or OU, made
// into the grid's filter criteria.
class TFiltroAvancadoDlg : public QDialog {
    Q_OBJECT
public:
    explicit TFiltroAvancadoDlg(const kv::ui::TDBGrid& grid, QWidget* parent = nullptr);

    // A condition row: the column's field, the operator's index in OperatorCaptions()
    // and the value typed.
    void AddCondition(const QString& field = {}, int op = 0, const QString& value = {});
    void SetJuncaoOu(bool ou);
    kv::FilterCriteria Criteria() const;
    static QStringList OperatorCaptions();
    // Runs on OK with the conditions; the dialog closes only when it answers true (a
    // refused value is said and the conditions stay to be corrected).
    std::function<bool(const kv::FilterCriteria&)> onAccept;
    void confirm();

    QComboBox* cbJuncao = nullptr;
    QTableWidget* Condicoes = nullptr;

private:
    QStringList m_fields;
    QStringList m_captions;
};
