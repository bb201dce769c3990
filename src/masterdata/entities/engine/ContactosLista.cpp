#include "masterdata/entities/engine/ContactosLista.h"

#include "platform/data/FibDataSet.h"

namespace {

const QString kCondicaoNome = QStringLiteral("NOME");

} // namespace

const QString& ContactosListSelect() {
    static const QString sql = QStringLiteral(
        "SELECT C.ID, C.FILIAL, C.PK, C.CONTACTO_PK, C.CLIENTE_PK, C.FORNECEDOR_PK, C.NOME, C.TITULO_ID, "
        "C.CONTACTO, C.ANIVERSARIO, C.ACTIVIDADE_ID, C.CARGO_ID, C.DEPARTAMENTO_ID, C.CATEGORIA_ID, "
        "C.SITUACAO_ID, C.MORADA, C.CODPOSTAL, C.LOCALIDADE, C.DISTRITO, C.PAIS, C.OBS, C.NIF, C.TELEFONE1, "
        "C.TELEFONE2, C.TELEFONE3, C.TELEFONE4, C.TELEFONE5, C.TELEFONE1_TIPO, C.TELEFONE2_TIPO, "
        "C.TELEFONE3_TIPO, C.TELEFONE4_TIPO, C.TELEFONE5_TIPO, C.EMAIL, C.WEB, C.USER_ID, C.ALERTA, "
        "C.INACTIVO, "
        "C.NOME_1ST_CHAR, C.LASTCHANGE, C.USER1C, C.USER2C, C.USER3C, C.USER4C, C.USER5C, C.USER6C, "
        "C.USER1D, "
        "C.USER2D, C.USER3D, C.USER1N, C.USER2N, C.USER3N, C.EMAIL_NAO, C.TELEFONEMA_NAO, C.FONTE_ID, "
        "C.CAMPANHA_ID, C.REGIAO_ID, C.VENDEDOR_ID, C.IDIOMA_ID, TC.DESIGNACAO AS NOME_CARGO, "
        "TD.DESIGNACAO AS NOME_DEPARTAMENTO, TCF.DESIGNACAO AS NOME_FONTE, TCC.DESIGNACAO AS NOME_CAMPANHA, "
        "TCS.DESIGNACAO AS NOME_SITUACAO, TCT.DESIGNACAO AS NOME_CATEGORIA, TR.DESIGNACAO AS NOME_REGIAO, "
        "TI.DESIGNACAO AS NOME_IDIOMA, TT.DESIGNACAO AS NOME_TITULO, TA.DESIGNACAO AS NOME_ACTIVIDADE, "
        "V.NOME AS NOME_VENDEDOR, C1.NOME AS NOME_CONTACTO "
        "FROM CONTACTOS C "
        "LEFT JOIN CONTACTOS C1 ON (C1.PK=C.CONTACTO_PK) "
        "LEFT JOIN TAB_CARGOS TC ON (TC.ID=C.CARGO_ID) "
        "LEFT JOIN TAB_DEPARTAMENTOS TD ON (TD.ID=C.DEPARTAMENTO_ID) "
        "LEFT JOIN TAB_CRM_FONTES TCF ON (TCF.ID=C.FONTE_ID) "
        "LEFT JOIN TAB_CRM_CAMPANHAS TCC ON (TCC.ID=C.CAMPANHA_ID) "
        "LEFT JOIN TAB_CRM_SITUACOES TCS ON (TCS.ID=C.SITUACAO_ID) "
        "LEFT JOIN TAB_CRM_CATEGORIAS TCT ON (TCT.ID=C.CATEGORIA_ID) "
        "LEFT JOIN TAB_REGIOES TR ON (TR.ID=C.REGIAO_ID) "
        "LEFT JOIN TAB_IDIOMAS TI ON (TI.ID=C.IDIOMA_ID) "
        "LEFT JOIN TAB_TITULOS TT ON (TT.ID=C.TITULO_ID) "
        "LEFT JOIN VENDEDORES V ON (V.ID=C.VENDEDOR_ID) "
        "LEFT JOIN TAB_ACTIVIDADES_EN TA ON (TA.ID=C.ACTIVIDADE_ID) "
        "WHERE C.INACTIVO=0 ORDER BY C.NOME");
    return sql;
}

QStringList ContactosListTabs() {
    QStringList tabs{QStringLiteral("123")};
    for (char c = 'A'; c <= 'Z'; ++c) tabs << QString(QLatin1Char(c));
    tabs << QStringLiteral("#");
    return tabs;
}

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
    const auto add = [&](const QString& caption, const QString& field) {
        const int idx = list.fieldIndex(field);
        const QVariant v = idx < 0 ? QVariant() : list.rowValue(row, idx);
        out.append({caption, field, v.isNull() ? QString() : list.field(idx).displayText(v)});
    };
    for (const Line& l : before) add(QString::fromUtf8(l.caption), QString::fromLatin1(l.field));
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
