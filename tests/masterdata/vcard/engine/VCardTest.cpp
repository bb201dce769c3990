/*
 * Pins down the vCard text that TbvVCard writes and the variety of cards it accepts. Writer tests
 * compare exact bytes or lines, and then read the class's own export back to see that nothing is
 * lost. Reader tests feed it text, raw bytes or fixture files, covering encodings, line folding,
 * quoted-printable values, repeated properties and the size limit. Text given through readText()
 * skips the decoding step, while readBytes() and files go through it.
 */
#include "TestSupport.h"
#include "masterdata/vcard/engine/Bvvcard.h"

#include <QBuffer>
#include <QFile>
#include <QStringConverter>
#include <gtest/gtest.h>

using namespace kv;

namespace {

QString fixture(const char* name) {
    // The macro has to expand to a string literal, because it is joined to "/" at compile time.
    return QStringLiteral(KV_MASTERDATA_FIXTURES "/") + QString::fromLatin1(name);
}

// Returns the raw bytes, so that encoding, line ends and a missing byte order mark can be checked
// and not just the text.
QByteArray written(const TbvVCard& card) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    card.SaveToStream(buffer);
    return buffer.data();
}

TbvVCard readText(const QString& text) {
    TbvVCard card;
    card.LoadFromText(text);
    return card;
}

TbvVCard readBytes(const QByteArray& bytes) {
    QBuffer buffer;
    // The data goes in before the buffer is opened, as QBuffer ignores setData() while it is open.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    TbvVCard card;
    card.LoadFromStream(buffer);
    return card;
}

// Every field filled, with the characters that need care in the format.
TbvVCard fullCard() {
    TbvVCard c;
    c.Identification.FormattedName = QStringLiteral("Construções D'Ávila; Filhos");
    // The order is family name, given name, a further name, prefix and suffix.
    c.Identification.Name = {QStringLiteral("D'Ávila"), QStringLiteral("João"), QStringLiteral("Maria"),
                             QStringLiteral("Eng."), QStringLiteral("Jr.")};
    c.DeliveryInfo.Address1.Attributes = {TbvAddressType::bvaWork, TbvAddressType::bvaPostal};
    c.DeliveryInfo.Address1.POAddress = QStringLiteral("Apartado 12");
    // A raw line break would end the property, so it has to be escaped to survive the trip.
    c.DeliveryInfo.Address1.ExtendedAddress = QStringLiteral("Piso 2\nTraseiras");
    // Holds both a comma and a semicolon; unescaped, the semicolon would push "Lote 3" into the
    // next address part.
    c.DeliveryInfo.Address1.Street = QStringLiteral("Rua do Sol, 5; Lote 3");
    c.DeliveryInfo.Address1.Locality = QStringLiteral("Póvoa de Varzim");
    c.DeliveryInfo.Address1.Region = QStringLiteral("Porto");
    c.DeliveryInfo.Address1.PostalCode = QStringLiteral("4490-001");
    c.DeliveryInfo.Address1.Country = QStringLiteral("Portugal");
    // The text contains a backslash followed by "n", which reads back as a line break unless the
    // backslash itself is escaped.
    c.DeliveryInfo.Address2.Locality = QStringLiteral("C:\\Pasta\\nova");
    c.TelecomInfo.Phone1 = {{TbvPhoneType::bvtWork, TbvPhoneType::bvtVoice},
                            QStringLiteral("+351 252 000 000")};
    c.TelecomInfo.Phone2 = {{TbvPhoneType::bvtCellular}, QStringLiteral("912 345 678")};
    c.TelecomInfo.Phone3 = {{TbvPhoneType::bvtFax}, QStringLiteral("252 000 001")};
    c.TelecomInfo.Email1 = {TbvEmailType::bveInternet, QStringLiteral("geral@davila.example")};
    c.TelecomInfo.Email2 = {TbvEmailType::bveDefault, QStringLiteral("obras@davila.example")};
    c.BusinessInfo.Company = {QStringLiteral("D'Ávila & Filhos, Lda."), QStringLiteral("Obras")};
    c.BusinessInfo.Title = QStringLiteral("Gerente");
    c.BusinessInfo.Role = QStringLiteral("Compras");
    // Without escaping, the semicolon would split this note into two comment lines on reading.
    c.ExplanatoryInfo.Comment = {QStringLiteral("Cliente antigo; paga a 60 dias")};
    c.ExplanatoryInfo.URL1 = QStringLiteral("https://davila.example/?a=1;b=2");
    c.ExplanatoryInfo.URL2 = QStringLiteral("https://obras.davila.example");
    return c;
}

} // namespace

TEST(VCardWriter, ACardWithOnlyANameIsFourUtf16LinesWithoutAMark) {
    TbvVCard card;
    card.Identification.FormattedName = QStringLiteral("Conceição");
    const QByteArray bytes = written(card);
    // Without the WriteBom flag the encoder adds no mark, so the expected bytes start directly
    // with "BEGIN".
    QStringEncoder utf16(QStringConverter::Utf16LE);
    const QByteArray expected =
        utf16(QStringLiteral("BEGIN:VCARD\r\nVERSION:1.2\r\nFN:Conceição\r\nEND:VCARD\r\n"));
    EXPECT_EQ(bytes, expected);
    EXPECT_FALSE(bytes.startsWith("\xFF\xFE"));
}

TEST(VCardWriter, LinesFollowTheFormat) {
    TbvVCard card;
    // Given as fax then work but written as "WORK;FAX": the writer follows an order of its own, so
    // equal sets give equal lines.
    card.TelecomInfo.Phone1.Attributes = {TbvPhoneType::bvtFax, TbvPhoneType::bvtWork}; // set in any order
    card.TelecomInfo.Phone1.Number = QStringLiteral("220000000");
    card.TelecomInfo.Phone2.Attributes = {TbvPhoneType::bvtHome}; // no number: no line
    card.TelecomInfo.Email1.Address = QStringLiteral("a@b.pt");
    card.TelecomInfo.Email2 = {TbvEmailType::bveCompuserve, QStringLiteral("c@d.pt")};
    // After the types come post box, extended address, street, locality, region, postal code and
    // country. Empty parts keep their separators, giving ";;Rua;Braga;;;", so that a reader can
    // tell the parts by position.
    card.DeliveryInfo.Address2 = {{TbvAddressType::bvaHome, TbvAddressType::bvaDomestic},
                                  {},
                                  {},
                                  QStringLiteral("Rua"),
                                  QStringLiteral("Braga"),
                                  {},
                                  {},
                                  {}};
    // The company name is empty, and the leading semicolon in "ORG:;Armazém" keeps the unit in
    // second place.
    card.BusinessInfo.Company.AUnit = QStringLiteral("Armazém");
    card.ExplanatoryInfo.Comment = {QStringLiteral("um"), QStringLiteral("dois"), QStringLiteral("três")};
    card.ExplanatoryInfo.URL2 = QStringLiteral("https://x.example");
    // Empty properties give no line at all, so Address1, Phone3 and URL1 are absent. Further
    // comment lines are written as continuations that start with two spaces.
    const QStringList expected = {
        "BEGIN:VCARD",
        "VERSION:1.2",
        "ADR;DOM;HOME:;;Rua;Braga;;;",
        "TEL;WORK;FAX:220000000",
        "EMAIL;:a@b.pt",
        "EMAIL;CIS:c@d.pt",
        "ORG:;Armazém",
        "NOTE:um",
        "  dois",
        "  três",
        "URL:https://x.example",
        "END:VCARD",
    };
    EXPECT_EQ(card.ToStrings(), expected);
    // Writing leaves the card as it was.
    EXPECT_EQ(card.ExplanatoryInfo.Comment.first(), QStringLiteral("um"));
}

TEST(VCardWriter, OwnExportReadsBackWhole) {
    kvtest::TempDir dir;
    const QString file = dir.file(QStringLiteral("davila.vcf"));
    const TbvVCard card = fullCard();
    card.SaveToFile(file);
    TbvVCard back;
    back.LoadFromFile(file);
    // Compares the whole card, so a field that is added to fullCard() is covered here without
    // another line.
    EXPECT_EQ(back, card);

    // A comment of several lines comes back as one line, its texts joined by spaces.
    TbvVCard notes;
    notes.ExplanatoryInfo.Comment = {QStringLiteral("um"), QStringLiteral("dois"), QStringLiteral("três")};
    notes.SaveToFile(file);
    back.LoadFromFile(file);
    // One of the two spaces that start a continuation line stays in the value: "um", "  dois" and
    // "  três" come back as "um dois três".
    EXPECT_EQ(back.ExplanatoryInfo.Comment, QStringList{QStringLiteral("um dois três")});
}

TEST(VCardReader, TextIsDecodedWhateverItsEncoding) {
    // The accented letters are what tells the encodings apart; a name in plain ASCII would give
    // the same bytes in UTF-8 and Latin-1.
    const QString text = QStringLiteral("BEGIN:VCARD\r\nVERSION:2.1\r\nFN:João D'Ávila\r\nEND:VCARD\r\n");
    const auto encode = [&](QStringConverter::Encoding e, bool bom) {
        QStringEncoder encoder(e, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
        return QByteArray(encoder(text));
    };
    // A mark settles the encoding at once; the other cases have to be told from the bytes. In
    // Latin-1 the "ã" of João is 0xE3 followed by "o", which is not valid UTF-8, so that reading
    // has to be given up. Unmarked UTF-16LE matters most, since it is what the writer itself
    // produces. The last two cases vary only the line ends.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8", encode(QStringConverter::Utf8, false)},
        {"UTF-8 marked", encode(QStringConverter::Utf8, true)},
        {"Latin-1", text.toLatin1()},
        {"UTF-16LE marked", encode(QStringConverter::Utf16LE, true)},
        {"UTF-16BE marked", encode(QStringConverter::Utf16BE, true)},
        {"UTF-16LE unmarked", encode(QStringConverter::Utf16LE, false)},
        {"UTF-16BE unmarked", encode(QStringConverter::Utf16BE, false)},
        {"LF only", text.toUtf8().replace("\r\n", "\n")},
        {"CR only", text.toUtf8().replace("\r\n", "\r")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readBytes(c.bytes).Identification.FormattedName, QStringLiteral("João D'Ávila")) << c.name;
}

TEST(VCardReader, PropertiesAreFoundAndSplitAsWritten) {
    // Mixes the spellings a card may use: lower-case names, a group prefix, bare type words and
    // TYPE= lists. There are three phone slots, filled in file order, so the fourth number, 444,
    // has nowhere to go.
    const TbvVCard card = readText(QStringLiteral("BEGIN:VCARD\nVERSION:2.1\n"
                                                  "tel;home:111\n"
                                                  "TEL;WORK;FAX:222\n"
                                                  "item1.TEL;TYPE=cell,voice:333\n"
                                                  "TEL:444\n"
                                                  "EMAIL;INTERNET;AOL:x@y.pt\n"
                                                  "NOTE:primeira;segunda\n"
                                                  "N:Silva;Rui\n"
                                                  "NICKNAME:Ruizinho\n"
                                                  "ORG:Empresa\n"
                                                  "  continua\n"
                                                  "END:VCARD\n"));
    const TbvTelecomInfo& t = card.TelecomInfo;
    EXPECT_EQ(t.Phone1.Number, QStringLiteral("111"));
    EXPECT_EQ(t.Phone1.Attributes, TbvPhoneTypes({TbvPhoneType::bvtHome}));
    EXPECT_EQ(t.Phone2.Attributes, TbvPhoneTypes({TbvPhoneType::bvtWork, TbvPhoneType::bvtFax}));
    EXPECT_EQ(t.Phone3.Number, QStringLiteral("333")); // grouped, with TYPE= words
    EXPECT_EQ(t.Phone3.Attributes, TbvPhoneTypes({TbvPhoneType::bvtCellular, TbvPhoneType::bvtVoice}));
    EXPECT_EQ(t.Email1.EmailType, TbvEmailType::bveInternet); // the last in table order
    // Two type words on one EMAIL line still make one address, so the second slot stays empty.
    EXPECT_TRUE(t.Email2.Address.isEmpty());
    // An unescaped ";" cuts the value: a note becomes two comment lines.
    EXPECT_EQ(card.ExplanatoryInfo.Comment, (QStringList{"primeira", "segunda"}));
    // NICKNAME follows N in the card and must not be taken for it, so names are matched whole.
    // With only two parts given, the remaining name fields stay empty.
    EXPECT_EQ(card.Identification.Name.FamilyName, QStringLiteral("Silva"));
    EXPECT_EQ(card.Identification.Name.GivenName, QStringLiteral("Rui"));
    EXPECT_TRUE(card.Identification.Name.Suffix.isEmpty());
    // The indented line belongs to ORG, and one space is left between the joined pieces.
    EXPECT_EQ(card.BusinessInfo.Company.Name, QStringLiteral("Empresa continua"));
}

TEST(VCardReader, OnlyTheFirstCardOfAFileIsRead) {
    const TbvVCard card =
        readText(QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Primeiro\r\nEND:VCARD\r\n"
                                "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Segundo\r\nURL:http://x\r\n"
                                "END:VCARD\r\n"));
    EXPECT_EQ(card.Identification.FormattedName, QStringLiteral("Primeiro"));
    // The URL appears only in the second card, so a value here would mean that reading ran past
    // the first END:VCARD.
    EXPECT_TRUE(card.ExplanatoryInfo.URL1.isEmpty());
}

TEST(VCardReader, ValuesWithoutLimitsOfLength) {
    const QString longStreet = QString(20000, QLatin1Char('r'));
    QString folded;
    // Cuts the street into 286 pieces: 285 of 70 characters and a last one of 50. Each is preceded
    // by a line end and the single space that folding in version 3.0 adds and unfolding removes.
    for (int i = 0; i < longStreet.size(); i += 70) folded += QStringLiteral("\r\n ") + longStreet.mid(i, 70);
    // mid(3) drops the line end and space before the first piece, so the value starts right after
    // the two empty address parts. The "X" behind the street shows that the next part is still
    // found.
    const TbvVCard card = readText(QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nADR:;;") + folded.mid(3) +
                                   QStringLiteral(";X\r\nEND:VCARD"));
    EXPECT_EQ(card.DeliveryInfo.Address1.Street, longStreet);
    EXPECT_EQ(card.DeliveryInfo.Address1.Locality, QStringLiteral("X"));
}

// 200,000 continuation lines in each way of folding: unfolding that copies the rest of
// the card per line would take minutes here.
TEST(VCardReader, ManyThousandsOfFoldedLinesAreJoined) {
    constexpr int kLines = 200000;
    // The same kind of continuation reads differently by version: 3.0 drops the space that marks
    // the fold, while 2.1 keeps it as text. In quoted-printable the "=" at the line end vanishes
    // together with the break, and "=62" decodes to "b", so "a=62" adds "ab".
    const struct {
        const char* name;
        const char* head;      // up to the value
        const char* piece;     // each continuation line, line end included
        const char* wantPiece; // what each adds to the value
    } cases[] = {
        {"RFC folding", "VERSION:3.0\r\nNOTE:x", "\r\n ab", "ab"},
        {"older folding", "VERSION:2.1\r\nNOTE:x", "\r\n ab", " ab"},
        {"quoted-printable soft breaks", "VERSION:2.1\r\nNOTE;ENCODING=QUOTED-PRINTABLE:x", "=\r\na=62",
         "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString text = QStringLiteral("BEGIN:VCARD\r\n") + QLatin1String(c.head);
        QString want = QStringLiteral("x");
        // Eight characters per line cover the longest piece, which has seven, so building the
        // input does not keep reallocating.
        text.reserve(text.size() + kLines * 8);
        for (int i = 0; i < kLines; ++i) {
            text += QLatin1String(c.piece);
            want += QLatin1String(c.wantPiece);
        }
        // A property after the folded value shows that the joining stops at the right line.
        text += QStringLiteral("\r\nURL:http://fim.example\r\nEND:VCARD\r\n");
        const TbvVCard card = readText(text);
        // Must hold before the first entry is read below; an empty list would make that access
        // invalid.
        ASSERT_EQ(card.ExplanatoryInfo.Comment.size(), 1);
        EXPECT_EQ(card.ExplanatoryInfo.Comment[0], want);
        EXPECT_EQ(card.ExplanatoryInfo.URL1, QStringLiteral("http://fim.example"));
    }
}

TEST(VCardReader, AnOversizedFileIsRefusedUnread) {
    kvtest::TempDir dir;
    const QString file = dir.file(QStringLiteral("enorme.vcf"));
    {
        // The inner block closes the file, so everything is on disk before the card tries to load
        // it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Grande\r\nNOTE:");
        // The filler alone takes up the whole limit, so the header and the closing line push the
        // file over it.
        f.write(QByteArray(TbvVCard::kMaxBytes, 'a'));
        f.write("\r\nEND:VCARD\r\n");
    }
    TbvVCard card;
    // A value set beforehand shows that the refusal comes before the card is cleared.
    card.Identification.FormattedName = QStringLiteral("antes");
    EXPECT_THROW(card.LoadFromFile(file), EFOpenError);
    EXPECT_EQ(card.Identification.FormattedName, QStringLiteral("antes")); // left as it was
    // At the limit it still reads.
    const QByteArray head = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Grande\r\nEND:VCARD\r\n";
    // Padded with spaces to exactly kMaxBytes, which shows that the limit itself is allowed and
    // that text after END:VCARD does no harm.
    EXPECT_EQ(
        readBytes(head + QByteArray(TbvVCard::kMaxBytes - head.size(), ' ')).Identification.FormattedName,
        QStringLiteral("Grande"));
}

TEST(VCardReader, AMissingFileIsAnError) {
    TbvVCard card;
    // Raises the same exception type as an oversized file, so a caller can handle both in one
    // place.
    EXPECT_THROW(card.LoadFromFile(fixture("nao-existe.vcf")), EFOpenError);
}

TEST(VCardReader, AnAddressBookCardImports) {
    TbvVCard card;
    card.LoadFromFile(fixture("contacto-livro-enderecos-3.0.vcf"));
    EXPECT_EQ(card.Identification.FormattedName, QStringLiteral("Ana Maria Conceição"));
    // Parts that the card leaves empty, here the third and the last, come back as empty strings
    // and do not shift the others.
    EXPECT_EQ(card.Identification.Name, (TbvNameRec{"Conceição", "Ana Maria", "", "Eng.ª", ""}));
    EXPECT_EQ(card.BusinessInfo.Company.Name, QStringLiteral("Construções Ribeiro, Lda."));
    EXPECT_EQ(card.BusinessInfo.Company.AUnit, QStringLiteral("Departamento de Obras"));
    EXPECT_EQ(card.BusinessInfo.Title, QStringLiteral("Directora de Obra"));
    const TbvAddressRec& work = card.DeliveryInfo.Address1;
    // Exactly this one type is expected: any other type word picked up from the card would make
    // the sets differ.
    EXPECT_EQ(work.Attributes, TbvAddressTypes({TbvAddressType::bvaWork}));
    EXPECT_EQ(work.ExtendedAddress, QStringLiteral("Piso 3"));
    EXPECT_EQ(work.Street, QStringLiteral("Rua Dr. António José de Almeida, 125"));
    EXPECT_EQ(work.Locality, QStringLiteral("Lisboa"));
    EXPECT_EQ(work.PostalCode, QStringLiteral("1000-042")); // folded in the middle
    EXPECT_EQ(work.Country, QStringLiteral("Portugal"));
    // A second address goes to its own slot and leaves the first as it was.
    EXPECT_EQ(card.DeliveryInfo.Address2.Street, QStringLiteral("Travessa do Carmo 7"));
    EXPECT_EQ(card.TelecomInfo.Phone1.Number, QStringLiteral("+351 21 000 1111"));
    EXPECT_EQ(card.TelecomInfo.Phone1.Attributes,
              TbvPhoneTypes({TbvPhoneType::bvtWork, TbvPhoneType::bvtVoice}));
    EXPECT_EQ(card.TelecomInfo.Phone2.Number, QStringLiteral("+351 91 000 2222"));
    EXPECT_EQ(card.TelecomInfo.Phone3.Number, QStringLiteral("+351 21 000 3333")); // the pager is a fourth
    EXPECT_EQ(card.TelecomInfo.Email1.Address, QStringLiteral("ana.conceicao@ribeiro-construcoes.example"));
    EXPECT_EQ(card.ExplanatoryInfo.URL1,
              QStringLiteral("https://ribeiro-construcoes.example/equipa?pessoa=ana&lingua=pt"));
    // Two comment lines come out of the note, yet the semicolon in the second stays part of the
    // text, unlike the unescaped one that cuts a value.
    EXPECT_EQ(card.ExplanatoryInfo.Comment, (QStringList{"Prefere contacto por telefone de manhã.",
                                                         "Disponível às quintas; sexta só por email."}));
}

TEST(VCardReader, APhoneCardInQuotedPrintableImports) {
    TbvVCard card;
    card.LoadFromFile(fixture("contacto-telemovel-2.1.vcf"));
    // The name has accents, so it comes out right only if the quoted-printable bytes are decoded
    // first and then read in the proper character set.
    EXPECT_EQ(card.Identification.FormattedName, QStringLiteral("João D'Ávila"));
    EXPECT_EQ(card.Identification.Name.FamilyName, QStringLiteral("D'Ávila"));
    // The comma stays inside the street; only semicolons separate the address parts.
    EXPECT_EQ(card.DeliveryInfo.Address1.Street, QStringLiteral("Avenida da Liberdade, 10"));
    EXPECT_EQ(card.DeliveryInfo.Address1.Locality, QStringLiteral("Braga"));
    EXPECT_EQ(card.DeliveryInfo.Address1.PostalCode, QStringLiteral("4710-251"));
    EXPECT_EQ(card.TelecomInfo.Phone1.Attributes, TbvPhoneTypes({TbvPhoneType::bvtCellular}));
    EXPECT_EQ(card.TelecomInfo.Phone2.Number, QStringLiteral("253000111"));
    EXPECT_EQ(card.TelecomInfo.Email1.Address, QStringLiteral("joao.davila@correio.example"));
    EXPECT_EQ(card.BusinessInfo.Company.Name, QStringLiteral("Serralharia D'Ávila"));
    // The note yields one comment entry per line of its decoded text.
    EXPECT_EQ(card.ExplanatoryInfo.Comment, (QStringList{"Cliente desde 2019", "Segunda linha"}));
}
