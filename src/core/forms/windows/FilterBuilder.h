#pragma once

// The filter builder: conditions on the fields of a data set (or on the columns a grid
// shows), in groups joined by E, OU, NÃO E or NÃO OU, nested as deep as wanted, with the
// comparisons, lists, ranges and the date operators ("hoje", "este mês", ...). It edits
// a FilterCriteria; turning it into a condition is the caller's (bound values only).

#include "platform/data/FilterCriteria.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;
class QPushButton;

namespace kv {
class DataSet;
namespace ui {
class TDBGrid;
}

class TFilterBuilder : public QWidget {
    Q_OBJECT
public:
    explicit TFilterBuilder(QWidget* parent = nullptr);

    // The fields offered: a data set's data fields, or the columns a grid shows (with
    // their captions). The criteria are kept.
    void bindDataSet(DataSet* dataSet);
    void bindGrid(ui::TDBGrid* grid);
    DataSet* dataSet() const { return m_dataSet; }

    // The conditions as typed; a value that is not of its field's kind throws
    // FilterCriteriaError naming the field by its caption.
    FilterCriteria criteria() const;
    void setCriteria(const FilterCriteria& criteria);
    void clear();
    bool isEmpty() const;
    // A readable form ("Nome começa por A E Data este mês").
    QString caption() const;
    static QString captionOf(const FilterCriteria& criteria,
                             const std::function<QString(const QString&)>& fieldCaption);
    // The condition over the bound data set, values as parameters named after `prefix`.
    FilterSql filterSql(const QString& prefix = QStringLiteral("FILTRO_")) const;

    // ".flt" files: the criteria in their stored form. Loading refuses (false, with the
    // reason in *error) a file over 1 MB or one that is no filter.
    bool saveToFile(const QString& path, QString* error = nullptr) const;
    bool loadFromFile(const QString& path, QString* error = nullptr);

    // Adds a condition (or a group) under the current group.
    QTreeWidgetItem* addCondition(const QString& field = {}, FilterOperator op = FilterOperator::Equal,
                                  const QString& value = {});
    QTreeWidgetItem* addGroup(FilterBoolOperator op = FilterBoolOperator::And);
    void removeCurrent();

    QTreeWidget* tree() const { return m_tree; }
    QPushButton *btnCondicao, *btnGrupo, *btnRemover, *btnLimpar;

    // The operators offered, with their captions, in the order of the operator lists.
    struct Operador {
        FilterOperator op;
        QString caption;
        bool semValor; // the date operators and "está vazio"
        bool nulo;     // "está vazio" / "não está vazio": a null value
        bool contem;   // the text anywhere ("%" around it)
    };
    static const QVector<Operador>& Operadores();

private:
    struct Campo {
        QString field, caption;
    };
    QTreeWidgetItem* root() const;
    QTreeWidgetItem* currentGroup() const;
    QTreeWidgetItem* newGroup(QTreeWidgetItem* parent, FilterBoolOperator op);
    QTreeWidgetItem* newCondition(QTreeWidgetItem* parent, const QString& field, int operador,
                                  const QString& value);
    void fillList(const FilterCriteriaList& list, QTreeWidgetItem* group);
    FilterCriteriaList readList(QTreeWidgetItem* group) const;
    QVariant valueOf(const QString& field, const QString& text) const;
    QString captionOfField(const QString& field) const;

    QTreeWidget* m_tree;
    DataSet* m_dataSet = nullptr;
    int m_dateFilters = DateFilterAll; // the bound grid's date filters
    QVector<Campo> m_campos;
};

// The text of a value as the builder shows it (dates dd-MM-yyyy, lists with ";").
QString FilterValueText(const QVariant& value);

} // namespace kv
