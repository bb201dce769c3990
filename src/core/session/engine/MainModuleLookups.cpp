// The shared lookup lists of the data module.
#include "core/session/engine/MainModule.h"
#include "platform/data/LookupLists.h"

using kv::LookupList;
using kv::LookupRegistry;

namespace {
// A default-constructed QVariant is invalid, so an entry keyed with it stands for "no value" and
// stays separate from key 0. In EditRepository_TipoValor, for example, 0 already means "Custos ->
// Débitos", so an undefined value needs this key of its own.
const QVariant Null;
// Decodes the literal as UTF-8, which the accented captions depend on: the source has to stay
// saved in that encoding, or "Orçamentos" would come out garbled. Text keys such as "PT-AC" go
// through it too, so they are held as QString values.
QString t(const char* s) {
    return QString::fromUtf8(s);
}
} // namespace

// Fills the shared registry with one list per name, each entry pairing a key with its caption. The
// names are plain strings that the compiler can't check, so renaming a list here means changing
// whoever asks for it by that name. A caption can be reworded freely, but changing a key changes
// what an existing value means.
void TMyDM::registerLookups() {
    auto& r = LookupRegistry::instance();
    r.set(t("EditRepository_TipoMov"),
          {{0, t("Custos")}, {1, t("Receitas")}, {2, t("Orçamentos")}, {3, t("Medições")}});
    // Splits each kind of EditRepository_TipoMov in two, keeping the order, so integer division by
    // 2 leads back to the kind: 5 ("Orçamentos -> Venda") gives 2, "Orçamentos". A new entry
    // placed between these keys would break that match.
    r.set(t("EditRepository_TipoValor"), {{Null, t("Não Definido")},
                                          {0, t("Custos -> Débitos")},
                                          {1, t("Custos -> Créditos")},
                                          {2, t("Receitas -> Facturação")},
                                          {3, t("Receitas -> Recebimentos")},
                                          {4, t("Orçamentos -> Compra")},
                                          {5, t("Orçamentos -> Venda")},
                                          {6, t("Medições -> Fornecedores")},
                                          {7, t("Medições -> Clientes")}});
    // Here 0 is a debit and -1 means no movement. EditRepository_TipoStock reads the same numbers
    // differently, so keys can't be carried from one list to the other.
    r.set(t("EditRepository_TipoCC"), {{0, t("Débito")},
                                       {1, t("Crédito")},
                                       {2, t("Débito e Crédito")},
                                       {-1, t("Sem Movimento")},
                                       {Null, t("Não definido")}});
    r.set(t("EditRepository_ClasseDoc"), {{Null, t("Não Definido")},
                                          {0, t("Vendas e Compras")},
                                          {1, t("Orçamentos")},
                                          {2, t("Liquidações")},
                                          {3, t("Documentos Diversos")},
                                          {4, t("Encomendas")},
                                          {5, t("Guias de Remessa")},
                                          {6, t("Entradas e Saídas (Armazéns)")},
                                          {7, t("Entradas e Saídas (Obras)")},
                                          {8, t("Autos de Medição")},
                                          {9, t("Ordens de Produção")},
                                          {10, t("POS - Vales e Cheques Oferta")},
                                          {11, t("Inventários")}});
    // The keys follow the sign of the movement: 1 adds, -1 subtracts and 0 leaves stock alone.
    // That 0 is a definite choice, unlike the Null entry, which says nothing has been chosen.
    r.set(t("EditRepository_TipoStock"),
          {{Null, t("Não definido")}, {0, t("Sem movimento")}, {1, t("Somar")}, {-1, t("Subtraír")}});
    r.set(t("EditRepository_Destino"),
          {{Null, t("Não definido")}, {0, t("Clientes")}, {1, t("Fornecedores")}});
    r.set(t("EditRepository_TipoArtigoLinha"), {{0, t("Materiais")},
                                                {1, t("Mão de Obra")},
                                                {2, t("Equipamentos")},
                                                {3, t("Sub-Empreitadas")},
                                                {4, t("Outros")}});
    // Days count from Sunday as 0 to Saturday as 6, while QDate::dayOfWeek() runs from Monday as 1
    // to Sunday as 7. Taking that result modulo 7 gives the key: Sunday 7 becomes 0 and Wednesday
    // stays 3.
    r.set(t("EditRepository_Dias"), {{0, t("Domingo")},
                                     {1, t("Segunda")},
                                     {2, t("Terça")},
                                     {3, t("Quarta")},
                                     {4, t("Quinta")},
                                     {5, t("Sexta")},
                                     {6, t("Sábado")}});
    r.set(t("EditRepository_CustosEquipamentos"),
          {{0, t("Consumos")}, {1, t("Manutenções")}, {2, t("Seguros")}, {3, t("Aquisição")}, {4, t("Outros")}});
    r.set(t("EditRepository_Sexo"), {{1, t("Masculino")}, {2, t("Feminino")}, {Null, t("Não definido")}});
    // Negative keys are the purchase and cost prices, and positive ones are the numbered sale
    // prices added below. No entry has key 0, so an undefined price has to be Null and not zero.
    LookupList precos{{-2, t("Preço de Compra")}, {-1, t("Preço de Custo")}, {Null, t("Não definido")}};
    // The key and the number in the caption come from the same counter, so i = 3 adds key 3 as
    // "Preço de Venda 3".
    for (int i = 1; i <= 5; ++i) precos.add(i, t("Preço de Venda %1").arg(i));
    r.set(t("EditRepository_Precos"), precos);
    // The N and X in these captions are literal letters shown as they are, not placeholders filled
    // in here.
    r.set(t("EditRepository_CondicaoPagamento"), {{0, t("Após N dias")},
                                                  {1, t("Fim do mês")},
                                                  {2, t("Próximo dia X")},
                                                  {3, t("Próximo mês, dia X")},
                                                  {4, t("Pagamento em prestações")}});
    LookupList estadoEnc{
        {0, t("Nada satisfeito")}, {1, t("Parcialmente satisfeito")}, {2, t("Totalmente satisfeito")}};
    // Set before the list is handed to the registry, so the registered list carries the flag
    // however set() takes its argument.
    estadoEnc.readOnly = true;
    r.set(t("EditRepository_Estado_Encomendas"), estadoEnc);
    // Key 3 combines the two conditions above it, as 1 | 2 = 3.
    r.set(t("EditRepository_CCTipoBloqueio"), {{0, t("Não bloquear.")},
                                               {1, t("Acima do Limite de Crédito.")},
                                               {2, t("Após X dias de atraso.")},
                                               {3, t("Ambos")}});
    // Listed from the shortest period to the longest after the two special cases, but the keys
    // don't follow that order: "Semanal" is 8, "Mensal" 4 and "Anual" 0. Don't compare keys to
    // compare periods, or sort the list by key. A new period needs an unused key, such as 13, and
    // is placed by its length.
    r.set(t("EditRepository_AvencasPeriodo"), {{6, t("Única")},
                                               {7, t("De X em X dias")},
                                               {8, t("Semanal")},
                                               {5, t("Quinzenal")},
                                               {4, t("Mensal")},
                                               {3, t("Bimestral")},
                                               {2, t("Trimestral")},
                                               {9, t("Quadrimestral")},
                                               {1, t("Semestral")},
                                               {0, t("Anual")},
                                               {10, t("Bienal")},
                                               {11, t("Trienal")},
                                               {12, t("Quinquenal")}});
    r.set(t("EditRepository_Tipo_Qtd"), {{0, t("Inteiro")}, {1, t("Fracção")}});
    r.set(t("EditRepository_Tipo_Valor_Pontos"),
          {{0, t("Pontos")}, {1, t("Coeficiente")}, {2, t("Percentagem")}});
    // This list and the next are registered without entries, so both names are set from the start.
    // FillEditRepository_Anotacoes() and FillEditRepository_Anexos() are declared for their
    // contents, and running this method again hands over empty lists once more.
    r.set(t("EditRepository_Anotacoes"), {});
    r.set(t("EditRepository_Anexos"), {});
    r.set(t("EditRepository_Dias"), {{0, t("Domingo")},
                                     {1, t("Segunda")},
                                     {2, t("Terça")},
                                     {3, t("Quarta")},
                                     {4, t("Quinta")},
                                     {5, t("Sexta")},
                                     {6, t("Sábado")}});
    r.set(t("EditRepository_TipoComposto"),
          {{0, t("Artigo Simples")}, {1, t("Artigo Composto")}, {2, t("Artigo Agregado")}});
    // Keys here are the one-letter product type codes of the Portuguese SAF-T file, so they are
    // text and must keep their exact spelling.
    r.set(t("EditRepository_TipoArtigoSAFT"), {{t("P"), t("Produtos")},
                                               {t("S"), t("Serviços")},
                                               {t("O"), t("Outros")},
                                               {t("I"), t("Impostos, Taxas e Encargos parafiscais")}});
    // Key 0 is the reduced rate, not a zero rate; exemption is 3. Testing the key for zero
    // therefore doesn't find exempt items.
    r.set(t("EditRepository_TipoIVA"), {{0, t("Taxa Reduzida")},
                                        {1, t("Taxa Intermédia")},
                                        {2, t("Taxa Normal")},
                                        {3, t("Isenta")},
                                        {4, t("Outros")}});
    // The keys are the SAF-T tax region codes, so only the captions are free to change.
    r.set(t("EditRepository_RegiaoIva"),
          {{t("PT"), t("Continente")}, {t("PT-AC"), t("Açores")}, {t("PT-MA"), t("Madeira")}});
    r.set(t("EditRepository_ClasseDocSAFT"), {{t("FT"), t("Factura")},
                                              {t("ND"), t("Nota de Débito")},
                                              {t("NC"), t("Nota de Crédito")},
                                              {t("VD"), t("Venda a Dinheiro e Factura/Recibo")},
                                              {t("TV"), t("Talão de Venda")},
                                              {t("TD"), t("Talão de Devolução")},
                                              {t("AA"), t("Alienação de Activos")},
                                              {t("DA"), t("Devolução de Activos")},
                                              {t("RP"), t("Prémio ou Recibo de Prémio")},
                                              {t("RE"), t("Estorno ou Recibo de Estorno")},
                                              {t("CS"), t("Imputação a co-seguradoras")},
                                              {t("LD"), t("Imputação a co-seguradora líder")},
                                              {t("RA"), t("Resseguro Aceite")}});
    // The position in the list differs from the key: the second entry is LiFo with key 2, and FiFo
    // with key 1 comes last. Read the key, never the row index.
    r.set(t("EditRepository_Lotes_Tipo_Mov"), {{0, t("Manual")}, {2, t("LiFo")}, {1, t("FiFo")}});
    r.set(t("EditRepository_TipoMsgs"), {{0, t("Email")}, {1, t("SMS")}});
    r.set(t("EditRepository_EstadoDocumento"), {{0, t("ABERTO")}, {1, t("FECHADO")}, {2, t("ANULADO")}});
    // The keys work as a sign, and there is no entry for 0 or Null, so a document without a sign
    // matches nothing here.
    r.set(t("EditRepository_SinalDoc"), {{1, t("Positivo")}, {-1, t("Negativo")}});
    r.set(t("EditRepository_CustosEquipamentos"), {{0, t("Consumos")},
                                                   {1, t("Manutenções")},
                                                   {2, t("Seguros")},
                                                   {3, t("Aquisição")},
                                                   {4, t("Outros")}});
    r.set(t("EditRepository_SimNao"), {{0, t("Não")}, {1, t("Sim")}});
    // Has no entries: the list only carries the checkBox flag, and the same settings are
    // registered under both names below.
    LookupList check;
    check.checkBox = true;
    r.set(t("EditRepository_CheckBoxItem"), check);
    r.set(t("EditRepository_FilterCheckBoxItem"), check);
    // Also without entries, since it describes free text and only carries the upperCase flag.
    LookupList upper;
    upper.upperCase = true;
    r.set(t("EditRepository_TextUpper"), upper);
}
