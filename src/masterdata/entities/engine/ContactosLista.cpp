/*
 * Serves the contacts list: it cuts the contacts by the first character of the name and lays one
 * row out as a card. PrepareContactosList installs the select with a condition on two parameters,
 * and LoadContactosList fills them with the range ContactosListLetras gives for a tab, so a list
 * prepared once can be reloaded for tab after tab. ReadTiposTelefone builds the table of names
 * that ContactoCartao needs for the phone types.
 */
#include "masterdata/entities/engine/ContactosLista.h"

#include "masterdata/MasterdataSql.h"

#include "platform/data/FibDataSet.h"

namespace {

const QString kCondicaoNome = QStringLiteral("NOME");

} // namespace

const QString& ContactosListSelect() {
    static const QString sql = MasterdataSql("ContactosLista.SelectContactos");
    return sql;
}

QStringList ContactosListTabs() {
    QStringList tabs{QStringLiteral("123")};
    for (char c = 'A'; c <= 'Z'; ++c) tabs << QString(QLatin1Char(c));
    tabs << QStringLiteral("#");
    return tabs;
}

// Only the first character of the trimmed text counts, in upper case: "ana" gives "A" to "A".
// Blank text falls back to the "123" range, "!" to "9".
TContactosLetras ContactosListLetras(const QString& tab) {
    const QString t = tab.trimmed();
    if (t.isEmpty() || t == QLatin1String("123")) return {QStringLiteral("!"), QStringLiteral("9")};
    if (t == QLatin1String("#")) return {QStringLiteral("!"), QStringLiteral("Z")};
    const QString letter = t.left(1).toUpper();
    return {letter, letter};
}

void PrepareContactosList(kv::FibDataSet& list) {
    list.close();
    list.setSelectSql(ContactosListSelect());
    // The bounds stay parameters, so a change of tab needs only new values and a reopening, not a
    // new select.
    list.setCondition(kCondicaoNome,
                      QStringLiteral("(C.NOME_1ST_CHAR >= :LetraDe) AND (C.NOME_1ST_CHAR <= :LetraA)"), true);
    list.applyConditions();
}

void LoadContactosList(kv::FibDataSet& list, const QString& tab) {
    const TContactosLetras letras = ContactosListLetras(tab);
    list.close();
    list.setParam(QStringLiteral("LetraDe"), letras.de);
    list.setParam(QStringLiteral("LetraA"), letras.a);
    list.open();
    list.first();
}

// Opens the data set if needed and leaves it open. With a repeated ID the later row wins, since
// insert replaces the name already there.
QHash<int, QString> ReadTiposTelefone(kv::DataSet& tipos) {
    QHash<int, QString> out;
    if (!tipos.active()) tipos.open();
    const int id = tipos.fieldIndex(QStringLiteral("ID"));
    const int nome = tipos.fieldIndex(QStringLiteral("DESIGNACAO"));
    tipos.fetchAll();
    for (int row = 0; row < tipos.recordCount(); ++row)
        out.insert(tipos.rowValue(row, id).toInt(), tipos.rowValue(row, nome).toString());
    return out;
}

QVector<TCartaoLinha> ContactoCartao(const kv::DataSet& list, int row,
                                     const QHash<int, QString>& tiposTelefone) {
    struct Line {
        const char* caption;
        const char* field;
    };
    static const Line before[] = {
        {"Ligado a", "NOME_CONTACTO"},
        {"Título", "NOME_TITULO"},
        {"Empresa", "CONTACTO"},
        {"Aniversário", "ANIVERSARIO"},
        {"Cargo", "NOME_CARGO"},
        {"Departamento", "NOME_DEPARTAMENTO"},
        {"Categoria", "NOME_CATEGORIA"},
        {"Situação", "NOME_SITUACAO"},
        {"Endereço", "MORADA"},
        {"Código Postal", "CODPOSTAL"},
        {"Localidade", "LOCALIDADE"},
        {"Distrito", "DISTRITO"},
        {"País", "PAIS"},
        {"Observação", "OBS"},
        {"Nif", "NIF"},
    };
    static const Line after[] = {
        {"Email", "EMAIL"}, {"Web", "WEB"}, {"Utilizador", "USER_ID"}, {"Alerta", "ALERTA"}};

    QVector<TCartaoLinha> out;
    // A column the list lacks still gives a line, with an empty value. The null test also keeps
    // field(idx) from being called with a negative index.
    const auto add = [&](const QString& caption, const QString& field) {
        const int idx = list.fieldIndex(field);
        const QVariant v = idx < 0 ? QVariant() : list.rowValue(row, idx);
        out.append({caption, field, v.isNull() ? QString() : list.field(idx).displayText(v)});
    };
    for (const Line& l : before) add(QString::fromUtf8(l.caption), QString::fromLatin1(l.field));
    // Each phone gives two lines, type then number, so a card has 15 + 10 + 4 = 29 lines. A type
    // id absent from tiposTelefone shows as empty text.
    for (int n = 1; n <= 5; ++n) {
        const QString tipoField = QStringLiteral("TELEFONE%1_TIPO").arg(n);
        const int idx = list.fieldIndex(tipoField);
        const QVariant tipo = idx < 0 ? QVariant() : list.rowValue(row, idx);
        out.append({QStringLiteral("Tipo Telefone %1").arg(n), tipoField,
                    tipo.isNull() ? QString() : tiposTelefone.value(tipo.toInt())});
        add(QStringLiteral("Telefone %1").arg(n), QStringLiteral("TELEFONE%1").arg(n));
    }
    for (const Line& l : after) add(QString::fromUtf8(l.caption), QString::fromLatin1(l.field));
    return out;
}
