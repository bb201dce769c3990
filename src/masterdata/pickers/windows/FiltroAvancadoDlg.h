#pragma once

#include "platform/data/FilterCriteria.h"

#include <QDialog>
#include <functional>

namespace kv {
class TFilterBuilder;
namespace ui {
class TDBGrid;
}
} // namespace kv

// "Filtro Avançado": the filter builder over the columns a grid shows, its conditions
// made into the grid's filter criteria.
class TFiltroAvancadoDlg : public QDialog {
    Q_OBJECT
public:
    explicit TFiltroAvancadoDlg(const kv::ui::TDBGrid& grid, QWidget* parent = nullptr);

    // A condition of the outer group: the column's field, the operator's index in
    // OperatorCaptions() and the value typed.
    void AddCondition(const QString& field = {}, int op = 0, const QString& value = {});
    // The outer group joined by OU (else E).
    void SetJuncaoOu(bool ou);
    // Throws FilterCriteriaError for a value that is not of its column's kind.
    kv::FilterCriteria Criteria() const;
    static QStringList OperatorCaptions();
    // Runs on OK with the conditions; the dialog closes only when it answers true (a
    // refused value is said and the conditions stay to be corrected).
    std::function<bool(const kv::FilterCriteria&)> onAccept;
    void confirm();

    kv::TFilterBuilder* Builder = nullptr;
};
