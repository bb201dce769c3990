/*
 * Shows a FilterCriteria as a tree of editor widgets and reads the tree back into one. Nothing is
 * stored beside the widgets: setCriteria rebuilds the tree through fillList, and criteria walks it
 * again through readList, so the caption, the SQL and the saved file come from what is on screen
 * at that moment. The table of Operadores ties both directions together, since a position in it is
 * also the index in the operator boxes. Binding a data set or a grid changes the fields offered,
 * so the criteria are read before the change and the tree is rebuilt after it.
 */
#include "core/forms/windows/FilterBuilder.h"

#include "platform/data/DataSet.h"
#include "platform/ui/DBGrid.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTreeWidget>

namespace kv {

namespace {

constexpr qint64 kMaxFicheiro = 1024 * 1024;
// A condition has an editor in each column. A group has its joining box in ColCampo and plain text
// in ColOperador.
enum Coluna { ColCampo, ColOperador, ColValor };
// Item data: what a row is.
constexpr int kPapel = Qt::UserRole + 1;
// The values start at 1 because a row without this data reads as 0, which must match neither kind.
enum Papel { PapelGrupo = 1, PapelCondicao = 2 };

// The order is that of the indexes in JuncaoDe and IndiceJuncao; a change here must be made in
// both.
const char* const kJuncoes[] = {"E", "OU", "NÃO E", "NÃO OU"};

FilterBoolOperator JuncaoDe(int i) {
    switch (i) {
    case 1:
        return FilterBoolOperator::Or;
    case 2:
        return FilterBoolOperator::NotAnd;
    case 3:
        return FilterBoolOperator::NotOr;
    default:
        return FilterBoolOperator::And;
    }
}

int IndiceJuncao(FilterBoolOperator op) {
    switch (op) {
    case FilterBoolOperator::Or:
        return 1;
    case FilterBoolOperator::NotAnd:
        return 2;
    case FilterBoolOperator::NotOr:
        return 3;
    default:
        return 0;
    }
}

} // namespace

// A list is written by calling this again for each element, so the values 1 and 5 give "1;5", the
// form readList splits again. A null value gives an empty text.
QString FilterValueText(const QVariant& value) {
    if (value.isNull() || !value.isValid()) return {};
    if (value.typeId() == QMetaType::QVariantList) {
        QStringList partes;
        for (const QVariant& v : value.toList()) partes << FilterValueText(v);
        return partes.join(QLatin1Char(';'));
    }
    if (value.typeId() == QMetaType::QDate) return value.toDate().toString(QStringLiteral("dd-MM-yyyy"));
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("dd-MM-yyyy HH:mm"));
    return value.toString();
}

namespace {

// The builder's operator an item is shown with, and the text of its value there.
int OperadorDoItem(const FilterCriteriaItem& item, QString& texto) {
    texto = FilterValueText(item.value);
    // The date operators carry no value either. Without the second test they would count as "está
    // vazio" entries, match nothing in the table and fall to index 0.
    const bool nulo = item.value.isNull() && !isDateOperator(item.op);
    // "%ana%" is shown as "contém" with the text "ana", while "a%" stays whole under "semelhante
    // a". The size test keeps a lone "%" from counting as both the opening and the closing sign.
    const bool contem = (item.op == FilterOperator::Like || item.op == FilterOperator::NotLike) &&
                        texto.size() >= 2 && texto.startsWith(QLatin1Char('%')) &&
                        texto.endsWith(QLatin1Char('%'));
    if (contem) texto = texto.mid(1, texto.size() - 2);
    const auto& ops = TFilterBuilder::Operadores();
    for (int i = 0; i < ops.size(); ++i)
        if (ops[i].op == item.op && ops[i].nulo == nulo && ops[i].contem == contem) return i;
    // An item that fits no entry is shown with the first operator, "igual a".
    return 0;
}

} // namespace

const QVector<TFilterBuilder::Operador>& TFilterBuilder::Operadores() {
    using O = FilterOperator;
    // Built once, on the first call. The position of an entry is its index in each operator box,
    // and OperadorDoItem returns that same index, so the boxes must be filled in this order with
    // no entry left out.
    static const QVector<Operador> ops = [] {
        QVector<Operador> v;
        auto add = [&v](O op, const char* caption, bool semValor = false, bool nulo = false,
                        bool contem = false) {
            v.push_back({op, QString::fromUtf8(caption), semValor, nulo, contem});
        };
        add(O::Equal, "igual a");
        add(O::NotEqual, "diferente de");
        add(O::Less, "menor que");
        add(O::LessEqual, "menor ou igual a");
        add(O::Greater, "maior que");
        add(O::GreaterEqual, "maior ou igual a");
        add(O::BeginsWith, "começa por");
        // Shares its operator with "semelhante a" below; only the contem mark tells them apart,
        // and readList uses it to put the "%" signs around the text.
        add(O::Like, "contém", false, false, true);
        add(O::NotLike, "não contém", false, false, true);
        add(O::Like, "semelhante a (% e _)");
        add(O::Between, "entre (a;b)");
        add(O::NotBetween, "não entre (a;b)");
        add(O::InList, "na lista (a;b;…)");
        add(O::NotInList, "fora da lista (a;b;…)");
        // Equal and NotEqual come a second time here, marked as null, so a search by operator
        // alone would find the earlier entries that take a value.
        add(O::Equal, "está vazio", true, true);
        add(O::NotEqual, "não está vazio", true, true);
        add(O::Yesterday, "ontem", true);
        add(O::Today, "hoje", true);
        add(O::Tomorrow, "amanhã", true);
        add(O::Last7Days, "últimos 7 dias", true);
        add(O::LastWeek, "semana passada", true);
        add(O::Last14Days, "últimos 14 dias", true);
        add(O::LastTwoWeeks, "últimas duas semanas", true);
        add(O::Last30Days, "últimos 30 dias", true);
        add(O::LastMonth, "mês passado", true);
        add(O::LastYear, "ano passado", true);
        add(O::InPast, "no passado", true);
        add(O::ThisWeek, "esta semana", true);
        add(O::ThisMonth, "este mês", true);
        add(O::ThisYear, "este ano", true);
        add(O::Next7Days, "próximos 7 dias", true);
        add(O::NextWeek, "próxima semana", true);
        add(O::Next14Days, "próximos 14 dias", true);
        add(O::NextTwoWeeks, "próximas duas semanas", true);
        add(O::Next30Days, "próximos 30 dias", true);
        add(O::NextMonth, "próximo mês", true);
        add(O::NextYear, "próximo ano", true);
        add(O::InFuture, "no futuro", true);
        return v;
    }();
    return ops;
}

TFilterBuilder::TFilterBuilder(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FilterBuilder"));
    m_tree = new QTreeWidget;
    m_tree->setObjectName(QStringLiteral("FilterTree"));
    m_tree->setColumnCount(3);
    m_tree->setHeaderLabels({QStringLiteral("Campo"), QStringLiteral("Operador"), QStringLiteral("Valor")});
    m_tree->header()->setSectionResizeMode(QHeaderView::Stretch);
    m_tree->setRootIsDecorated(true);
    btnCondicao = new QPushButton(QString::fromUtf8("Adicionar Condição"));
    btnGrupo = new QPushButton(QStringLiteral("Adicionar Grupo"));
    btnRemover = new QPushButton(QStringLiteral("Remover"));
    btnLimpar = new QPushButton(QStringLiteral("Limpar"));
    connect(btnCondicao, &QPushButton::clicked, this, [this] { addCondition(); });
    connect(btnGrupo, &QPushButton::clicked, this, [this] { addGroup(); });
    connect(btnRemover, &QPushButton::clicked, this, [this] { removeCurrent(); });
    connect(btnLimpar, &QPushButton::clicked, this, [this] { clear(); });
    auto* botoes = new QHBoxLayout;
    for (QPushButton* b : {btnCondicao, btnGrupo, btnRemover, btnLimpar}) botoes->addWidget(b);
    botoes->addStretch(1);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(m_tree, 1);
    l->addLayout(botoes);
    // Makes the root group, which the other methods expect to find; m_tree must exist by now.
    clear();
}

// The conditions as they stand, kept across a new binding; a value the old fields
// refused is dropped with them.
static FilterCriteria CriteriosActuais(const TFilterBuilder& b) {
    // Values are converted through the fields still bound, so a data set being replaced must still
    // be alive when the new binding is made.
    try {
        return b.criteria();
    } catch (const FilterCriteriaError&) {
        return {};
    }
}

void TFilterBuilder::bindDataSet(DataSet* dataSet) {
    // Must come before m_dataSet changes, since the typed texts are read by the kinds of the old
    // fields.
    const FilterCriteria antes = CriteriosActuais(*this);
    m_dataSet = dataSet;
    m_campos.clear();
    if (dataSet)
        for (int i = 0; i < dataSet->fieldCount(); ++i) {
            const Field& f = dataSet->field(i);
            if (!f.isData()) continue;
            const QString label = f.displayLabel().isEmpty() ? f.name() : f.displayLabel();
            m_campos.push_back({f.name(), label});
        }
    // Comes last because newCondition fills each field box from m_campos as it stands when the row
    // is made.
    setCriteria(antes);
}

void TFilterBuilder::bindGrid(ui::TDBGrid* grid) {
    const FilterCriteria antes = CriteriosActuais(*this);
    m_dataSet = grid ? grid->dataSet() : nullptr;
    // newCondition reads these flags when it hides operators, so they are set before the tree is
    // rebuilt. Without a grid no date operator is held back.
    m_dateFilters = grid ? grid->dateFilters() : DateFilterAll;
    m_campos.clear();
    if (grid)
        for (const QString& f : grid->columnsInViewOrder())
            if (grid->isColumnVisible(f)) m_campos.push_back({f, grid->columnCaption(f)});
    setCriteria(antes);
}

QTreeWidgetItem* TFilterBuilder::root() const {
    return m_tree->topLevelItem(0);
}

// Where new rows go: the selected group itself, the group around a selected condition, or the root
// when nothing is selected.
QTreeWidgetItem* TFilterBuilder::currentGroup() const {
    QTreeWidgetItem* i = m_tree->currentItem();
    if (!i) return root();
    if (i->data(0, kPapel).toInt() == PapelGrupo) return i;
    return i->parent() ? i->parent() : root();
}

QTreeWidgetItem* TFilterBuilder::newGroup(QTreeWidgetItem* parent, FilterBoolOperator op) {
    // A null parent makes a top-level item. Either way the item is in the tree from the start,
    // which setItemWidget needs; the tree then owns the widget.
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
    item->setData(0, kPapel, PapelGrupo);
    auto* juncao = new QComboBox;
    juncao->setObjectName(QStringLiteral("Juncao"));
    for (const char* j : kJuncoes) juncao->addItem(QString::fromUtf8(j));
    juncao->setCurrentIndex(IndiceJuncao(op));
    m_tree->setItemWidget(item, ColCampo, juncao);
    item->setText(ColOperador, QString::fromUtf8("das condições seguintes"));
    item->setExpanded(true);
    return item;
}

QTreeWidgetItem* TFilterBuilder::newCondition(QTreeWidgetItem* parent, const QString& field, int operador,
                                              const QString& value) {
    auto* item = new QTreeWidgetItem(parent);
    item->setData(0, kPapel, PapelCondicao);
    auto* campo = new QComboBox;
    campo->setObjectName(QStringLiteral("Campo"));
    for (const Campo& c : std::as_const(m_campos)) campo->addItem(c.caption, c.field);
    // The search is case sensitive on the name in upper case, so it finds a field only when
    // m_campos holds it in upper case.
    int i = campo->findData(field.toUpper());
    if (i < 0 && !field.isEmpty()) {
        // A field the view no longer shows stays as it was saved.
        campo->addItem(field, field);
        i = campo->count() - 1;
    }
    // An empty name picks the first field. With no fields at all the box stays at index -1, and
    // readList passes over the row.
    campo->setCurrentIndex(std::max(0, i));
    auto* op = new QComboBox;
    op->setObjectName(QStringLiteral("Operador"));
    for (const Operador& o : Operadores()) op->addItem(o.caption);
    // The date filters the grid does not offer are left out (one already chosen stays).
    if (auto* lista = qobject_cast<QListView*>(op->view()))
        for (int k = 0; k < Operadores().size(); ++k) {
            // Rows are hidden instead of removed, so the box index goes on matching the position
            // in Operadores(). A kind of 0 is never hidden.
            const int tipo = dateFilterKind(Operadores()[k].op);
            if (tipo != 0 && !(m_dateFilters & tipo) && k != operador) lista->setRowHidden(k, true);
        }
    op->setCurrentIndex(operador);
    auto* valor = new QLineEdit(value);
    valor->setObjectName(QStringLiteral("Valor"));
    // Set by hand for the first operator, because the connection below is made after the index was
    // chosen and sees only later changes.
    valor->setEnabled(!Operadores().at(operador).semValor);
    connect(op, &QComboBox::currentIndexChanged, valor,
            [valor](int k) { valor->setEnabled(k >= 0 && !Operadores().at(k).semValor); });
    m_tree->setItemWidget(item, ColCampo, campo);
    m_tree->setItemWidget(item, ColOperador, op);
    m_tree->setItemWidget(item, ColValor, valor);
    parent->setExpanded(true);
    return item;
}

// Finds the plain entry of the operator: Equal gives index 0, "igual a", and not "está vazio";
// Like gives index 9, "semelhante a", and not "contém". The new row becomes the current one.
QTreeWidgetItem* TFilterBuilder::addCondition(const QString& field, FilterOperator op, const QString& value) {
    int k = 0;
    for (int i = 0; i < Operadores().size(); ++i)
        if (Operadores()[i].op == op && !Operadores()[i].nulo && !Operadores()[i].contem) {
            k = i;
            break;
        }
    QTreeWidgetItem* item = newCondition(currentGroup(), field, k, value);
    m_tree->setCurrentItem(item);
    return item;
}

QTreeWidgetItem* TFilterBuilder::addGroup(FilterBoolOperator op) {
    QTreeWidgetItem* item = newGroup(currentGroup(), op);
    // With the new group current, the next condition or group added goes inside it.
    m_tree->setCurrentItem(item);
    return item;
}

void TFilterBuilder::removeCurrent() {
    QTreeWidgetItem* i = m_tree->currentItem();
    // The root stays, as the tree always needs one group to add to. Deleting any other item takes
    // its whole branch along.
    if (!i || i == root()) return;
    delete i;
}

void TFilterBuilder::clear() {
    m_tree->clear();
    newGroup(nullptr, FilterBoolOperator::And);
    m_tree->setCurrentItem(root());
}

bool TFilterBuilder::isEmpty() const {
    try {
        return criteria().isEmpty();
    } catch (const FilterCriteriaError&) {
        // A value that its field refuses was still typed by someone, so the builder does not count
        // as empty.
        return false;
    }
}

QString TFilterBuilder::captionOfField(const QString& field) const {
    // Names are compared without regard to case; a field not among those offered is shown by its
    // name.
    for (const Campo& c : m_campos)
        if (c.field.compare(field, Qt::CaseInsensitive) == 0) return c.caption;
    return field;
}

QVariant TFilterBuilder::valueOf(const QString& field, const QString& text) const {
    const Field* f = m_dataSet ? m_dataSet->findField(field) : nullptr;
    // Without a data set, or for a field it does not have, the text goes on as typed, with no
    // check of its kind.
    if (!f) return text;
    try {
        // The text is read by the same parser as a grid's filter row, as if "=" had been typed
        // before it, and the value of the first item is taken. No item means a null value.
        const std::vector<FilterCriteriaItem> items =
            ui::FilterRowItems(*f, QStringLiteral("=") + text.trimmed());
        return items.empty() ? QVariant() : items.front().value;
    } catch (const FilterCriteriaError&) {
        // The parser's error is replaced by one that names the field by its caption, for the user
        // to find the row.
        throw FilterCriteriaError(QString::fromUtf8("O valor \"%1\" não serve para o campo \"%2\".")
                                      .arg(text.trimmed(), captionOfField(field)));
    }
}

// Reads one group and calls itself for the groups inside it, keeping the order of the rows. A
// refused value throws out of the whole reading, so no partial list is returned.
FilterCriteriaList TFilterBuilder::readList(QTreeWidgetItem* group) const {
    FilterCriteriaList list;
    auto* juncao = qobject_cast<QComboBox*>(m_tree->itemWidget(group, ColCampo));
    list.boolOperator = JuncaoDe(juncao ? juncao->currentIndex() : 0);
    for (int i = 0; i < group->childCount(); ++i) {
        QTreeWidgetItem* c = group->child(i);
        if (c->data(0, kPapel).toInt() == PapelGrupo) {
            FilterCriteriaList sub = readList(c);
            // A group with no condition at any depth is left out instead of being stored empty.
            if (!sub.hasNoItem()) list.entries.push_back({std::move(sub)});
            continue;
        }
        auto* campo = qobject_cast<QComboBox*>(m_tree->itemWidget(c, ColCampo));
        auto* op = qobject_cast<QComboBox*>(m_tree->itemWidget(c, ColOperador));
        auto* valor = qobject_cast<QLineEdit*>(m_tree->itemWidget(c, ColValor));
        if (!campo || !op || op->currentIndex() < 0 || campo->currentIndex() < 0) continue;
        const Operador& o = Operadores().at(op->currentIndex());
        const QString field = campo->currentData().toString();
        const QString texto = valor ? valor->text() : QString();
        QVariant v;
        // Whatever text remains in the disabled value box is ignored for these operators.
        if (o.nulo || isDateOperator(o.op)) {
            v = QVariant();
        } else if (o.op == FilterOperator::Between || o.op == FilterOperator::NotBetween ||
                   o.op == FilterOperator::InList || o.op == FilterOperator::NotInList) {
            QVariantList valores;
            // Empty parts are skipped before the count: "1;;5" gives two values and serves
            // "entre", while "1;" gives one and throws.
            for (const QString& parte : texto.split(QLatin1Char(';'), Qt::SkipEmptyParts))
                valores << valueOf(field, parte);
            if ((o.op == FilterOperator::Between || o.op == FilterOperator::NotBetween) &&
                valores.size() != 2)
                throw FilterCriteriaError(QString::fromUtf8("\"%1\" pede dois valores separados por \";\".")
                                              .arg(captionOfField(field)));
            v = valores;
        } else if (o.contem) {
            // This case must come before the plain Like below, which shares the operator and would
            // lose the "%" signs. "ana" becomes "%ana%", which OperadorDoItem takes apart again.
            v = QLatin1Char('%') + texto.trimmed() + QLatin1Char('%');
        } else if (o.op == FilterOperator::Like || o.op == FilterOperator::BeginsWith) {
            // Patterns and beginnings stay text whatever the field's kind, since "12%" would not
            // read as a number.
            v = texto.trimmed();
        } else {
            v = valueOf(field, texto);
        }
        list.addItem(field, o.op, v);
    }
    return list;
}

FilterCriteria TFilterBuilder::criteria() const {
    FilterCriteria c;
    // The tree has no place to show this setting, so it is given anew at each reading.
    c.caseInsensitive = true;
    if (root()) c.root = readList(root());
    return c;
}

// The reverse of readList: each sublist becomes a group under the given one and is filled by a
// further call, and each item becomes a condition row.
void TFilterBuilder::fillList(const FilterCriteriaList& list, QTreeWidgetItem* group) {
    for (const FilterCriteriaList::Entry& e : list.entries) {
        if (const FilterCriteriaList* sub = e.list()) {
            fillList(*sub, newGroup(group, sub->boolOperator));
            continue;
        }
        const FilterCriteriaItem* item = e.item();
        if (!item) continue;
        QString texto;
        const int k = OperadorDoItem(*item, texto);
        newCondition(group, item->field, k, texto);
    }
}

void TFilterBuilder::setCriteria(const FilterCriteria& criteria) {
    // Removes the old rows with their editors, so item pointers got earlier from addCondition or
    // addGroup are no longer valid.
    m_tree->clear();
    QTreeWidgetItem* r = newGroup(nullptr, criteria.root.boolOperator);
    fillList(criteria.root, r);
    m_tree->setCurrentItem(r);
}

QString TFilterBuilder::captionOf(const FilterCriteria& criteria,
                                  const std::function<QString(const QString&)>& fieldCaption) {
    // Held in a std::function so that it can call itself for the groups inside. A condition
    // followed by an OU group reads "Nome começa por A E (Idade igual a 5 OU Idade igual a 6)".
    std::function<QString(const FilterCriteriaList&)> lista = [&](const FilterCriteriaList& l) {
        QStringList partes;
        for (const FilterCriteriaList::Entry& e : l.entries) {
            if (const FilterCriteriaList* sub = e.list()) {
                if (!sub->hasNoItem()) partes << QLatin1Char('(') + lista(*sub) + QLatin1Char(')');
                continue;
            }
            const FilterCriteriaItem* i = e.item();
            QString texto;
            const Operador& o = Operadores().at(OperadorDoItem(*i, texto));
            QString parte = fieldCaption(i->field) + QLatin1Char(' ') + o.caption;
            if (!o.semValor) parte += QLatin1Char(' ') + texto;
            partes << parte;
        }
        // Only the word between the parts is chosen here; the negation goes around the joined text
        // afterwards, so NotOr over x and y gives "NÃO (x OU y)".
        const bool ou =
            l.boolOperator == FilterBoolOperator::Or || l.boolOperator == FilterBoolOperator::NotOr;
        const QString texto = partes.join(ou ? QStringLiteral(" OU ") : QStringLiteral(" E "));
        const bool nao =
            l.boolOperator == FilterBoolOperator::NotAnd || l.boolOperator == FilterBoolOperator::NotOr;
        return nao ? QString::fromUtf8("NÃO (") + texto + QLatin1Char(')') : texto;
    };
    return lista(criteria.root);
}

QString TFilterBuilder::caption() const {
    try {
        return captionOf(criteria(), [this](const QString& f) { return captionOfField(f); });
    } catch (const FilterCriteriaError&) {
        // One refused value leaves the whole caption empty, not just its own part.
        return {};
    }
}

FilterSql TFilterBuilder::filterSql(const QString& prefix) const {
    // With no data set the result is an empty FilterSql. Otherwise a refused value throws
    // FilterCriteriaError to the caller.
    if (!m_dataSet) return {};
    return filterCriteriaToSql(criteria(), *m_dataSet, prefix);
}

bool TFilterBuilder::saveToFile(const QString& path, QString* error) const {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(criteria().toData()) < 0) {
        if (error) *error = QString::fromUtf8("Não foi possível gravar o ficheiro \"%1\".").arg(path);
        return false;
    }
    return true;
}

bool TFilterBuilder::loadFromFile(const QString& path, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxFicheiro) {
        if (error) *error = QString::fromUtf8("Filtro inválido!");
        return false;
    }
    try {
        // The data is decoded before setCriteria starts, so a file that is refused leaves the
        // conditions on screen as they were.
        setCriteria(FilterCriteria::fromData(f.read(kMaxFicheiro)));
        return true;
    } catch (const FilterCriteriaError&) {
        if (error) *error = QString::fromUtf8("Filtro inválido!");
        return false;
    }
}

} // namespace kv
