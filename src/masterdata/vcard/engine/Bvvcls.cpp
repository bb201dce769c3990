/*
 * Reads and writes the properties of a card, section by section. To save, each record appends its
 * own escaped lines and skips what is empty. To load, a section clears itself and builds a
 * TbvPropertyParser on the caller's list, which joins folded lines in place; it then sets
 * PropertyName and calls Process for each property wanted. Process removes the matching line from
 * the list and leaves its name and parameters in Names and its components in Values. Asking again
 * for the same name therefore yields the next such line, which is how repeated addresses, phones,
 * e-mails and URLs fill their slots.
 */
#include "masterdata/vcard/engine/Bvvcls.h"

#include <QRegularExpression>
#include <QStringConverter>
#include <array>

namespace kv {

namespace {

// The index of a word is the value of its TbvAddressType, by cast in both directions, so the order
// here must follow the enum. The same holds for the phone and e-mail tables below and their enums.
constexpr std::array<const char*, 6> kAddressWords = {"DOM", "INTL", "POSTAL", "PARCEL", "HOME", "WORK"};
constexpr std::array<const char*, 13> kPhoneWords = {
    "PREF", "WORK", "HOME", "VOICE", "FAX", "MSG", "CELL", "PAGER", "BBS", "MODEM", "CAR", "ISDN", "VIDEO"};
constexpr std::array<const char*, 13> kEmailWords = {
    "",        "AOL",     "APPLELINK",  "ATTMAIL", "CIS", "EWORLD", "INTERNET",
    "IBMMAIL", "MCIMAIL", "POWERSHARE", "PRODIGY", "TLX", "X400"};

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Index just past the property name when the line holds it, else -1. A group
// prefix of letters, digits and "-" ending in "." is skipped.
int matchProperty(const QString& line, const QString& wanted) {
    int start = 0;
    int j = 0;
    while (j < line.size() &&
           ((line[j].unicode() < 128 && line[j].isLetterOrNumber()) || line[j] == QLatin1Char('-')))
        ++j;
    if (j > 0 && j < line.size() && line[j] == QLatin1Char('.')) start = j + 1;
    const int end = start + wanted.size();
    if (line.size() <= end) return -1;
    if (QStringView(line).mid(start, wanted.size()).compare(wanted, Qt::CaseInsensitive) != 0) return -1;
    const QChar next = line[end];
    return next == QLatin1Char(':') || next == QLatin1Char(';') ? end : -1;
}

// The first ":" outside double quotes (parameter values may be quoted).
int valueColon(const QString& text) {
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('"'))
            quoted = !quoted;
        else if (text[i] == QLatin1Char(':') && !quoted)
            return i;
    }
    return -1;
}

// Cuts the part before the colon at ";" outside quotes, and keeps the quotes for paramValue to
// strip. The result has at least one entry: index 0 is the property name, which is why the loops
// over parameters start at 1.
QStringList splitParams(const QString& head) {
    QStringList parts;
    QString current;
    bool quoted = false;
    for (const QChar c : head) {
        if (c == QLatin1Char('"')) quoted = !quoted;
        if (c == QLatin1Char(';') && !quoted) {
            parts << current;
            current.clear();
        } else {
            current += c;
        }
    }
    parts << current;
    return parts;
}

// Components at unescaped ";", escapes still in place.
QStringList splitComponents(const QString& value) {
    QStringList parts;
    QString current;
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            current += c;
            current += value[++i];
        } else if (c == QLatin1Char(';')) {
            parts << current;
            current.clear();
        } else {
            current += c;
        }
    }
    parts << current;
    return parts;
}

// Must run after splitComponents, because it turns "\;" into a plain ";" that could no longer be
// told from a separator.
QString unescape(const QString& text) {
    if (!text.contains(QLatin1Char('\\'))) return text;
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A backslash at the very end has nothing to escape and stays.
        if (c != QLatin1Char('\\') || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const QChar n = text[i + 1];
        if (n == QLatin1Char('n') || n == QLatin1Char('N')) {
            out += QLatin1Char('\n');
            ++i;
        } else if (n == QLatin1Char('\\') || n == QLatin1Char(';') || n == QLatin1Char(',') ||
                   n == QLatin1Char(':')) {
            out += n;
            ++i;
        } else {
            // Only the backslash is copied here; the character after it goes through the next
            // round, so "C:\dir" comes out unchanged.
            out += c; // not an escape: a backslash of the text itself
        }
    }
    return out;
}

QString paramValue(const QString& param) {
    // Everything after the first "=" is the value, later "=" signs included. A parameter without
    // "=" gives an empty string.
    QString v = param.section(QLatin1Char('='), 1).trimmed();
    if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
        v = v.mid(1, v.size() - 2);
    return v;
}

// Accepts both the bare word, as in "NOTE;QUOTED-PRINTABLE:", and the form
// "ENCODING=QUOTED-PRINTABLE", in either case of letters.
bool isQuotedPrintable(const QStringList& params) {
    for (int i = 1; i < params.size(); ++i) {
        const QString p = params[i].trimmed();
        if (p.compare(QLatin1String("QUOTED-PRINTABLE"), Qt::CaseInsensitive) == 0) return true;
        if (p.section(QLatin1Char('='), 0, 0)
                    .trimmed()
                    .compare(QLatin1String("ENCODING"), Qt::CaseInsensitive) == 0 &&
            paramValue(p).compare(QLatin1String("QUOTED-PRINTABLE"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString charsetOf(const QStringList& params) {
    for (int i = 1; i < params.size(); ++i)
        if (params[i]
                .section(QLatin1Char('='), 0, 0)
                .trimmed()
                .compare(QLatin1String("CHARSET"), Qt::CaseInsensitive) == 0)
            return paramValue(params[i]);
    return {};
}

// Returns -1 for anything but a hexadecimal digit, which decodeQuotedPrintable uses to recognise a
// complete "=XX".
int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    return -1;
}

// Gives bytes and not text, since one character may span several codes: "=C3=A9" becomes the two
// bytes 195 and 169, which are a single letter in UTF-8. The caller decodes them with the
// property's charset.
QByteArray decodeQuotedPrintable(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // An "=" without two hexadecimal digits after it is kept as an ordinary character.
        if (c == QLatin1Char('=') && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 &&
            hexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else if (c.unicode() < 128) {
            out += static_cast<char>(c.unicode());
        } else {
            // Characters outside ASCII should have been encoded; they go in as UTF-8, the first
            // encoding TbvDecode8Bit tries when no charset is named.
            out += QString(c).toUtf8();
        }
    }
    return out;
}

// Escapes each value before joining, so only the separators are bare ";". Empty values keep their
// place: a name with just the first two parts is written "N:Silva;Ana;;;".
void appendEscaped(QStringList& lines, const QString& prefix, const QStringList& values) {
    QStringList escaped;
    for (const QString& v : values) escaped << TbvEscapeValue(v);
    lines << prefix + escaped.join(QLatin1Char(';'));
}

// Lets the loaders read fixed positions from a property that is missing or has fewer components;
// those fields become empty.
QString valueAt(const QStringList& values, int index) {
    return index < values.size() ? values[index] : QString();
}

} // namespace

QString AddressTypeWord(TbvAddressType type) {
    return QString::fromLatin1(kAddressWords[static_cast<size_t>(type)]);
}
QString PhoneTypeWord(TbvPhoneType type) {
    return QString::fromLatin1(kPhoneWords[static_cast<size_t>(type)]);
}
QString EmailTypeWord(TbvEmailType type) {
    return QString::fromLatin1(kEmailWords[static_cast<size_t>(type)]);
}

// The inverse of unescape for what it writes. Commas and colons go out as they are, though
// unescape also accepts them escaped.
QString TbvEscapeValue(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char(';'))
            out += QLatin1String("\\;");
        else if (c == QLatin1Char('\r')) {
            out += QLatin1String("\\n");
            // CR LF is one line break, so its LF is skipped and a single "\n" is written.
            if (i + 1 < value.size() && value[i + 1] == QLatin1Char('\n')) ++i;
        } else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else
            out += c;
    }
    return out;
}

// Tries the named charset, then UTF-8, then Latin-1. An unknown name or bytes that do not fit the
// encoding lead to the next attempt; Latin-1 comes last because it accepts every byte and would
// hide a wrong guess.
QString TbvDecode8Bit(const QByteArray& bytes, const QString& charset) {
    if (!charset.isEmpty()) {
        if (const auto enc = QStringConverter::encodingForName(charset.toLatin1().constData())) {
            QStringDecoder decoder(*enc);
            const QString text = decoder(bytes);
            if (!decoder.hasError()) return text;
        }
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8(bytes);
    if (!utf8.hasError()) return text;
    return QString::fromLatin1(bytes);
}

// ---------------------------------------------------------------- parser

TbvPropertyParser::TbvPropertyParser(QStringList& lines) : m_lines(lines) {
    // The version is looked up before unfolding because it decides how continuation lines are
    // joined. Without a VERSION line the older rule applies.
    bool rfcFolding = false;
    for (const QString& line : lines) {
        if (matchProperty(line, QStringLiteral("VERSION")) < 0) continue;
        const QString version = line.mid(valueColon(line) + 1).trimmed();
        rfcFolding = version.startsWith(QLatin1Char('3')) || version.startsWith(QLatin1Char('4'));
        break;
    }
    Unfold(lines, rfcFolding);
}

void TbvPropertyParser::Unfold(QStringList& lines, bool rfcFolding) {
    // One pass, each line copied once: a long card reads in time linear in its size.
    QStringList out;
    out.reserve(lines.size());
    const qsizetype n = lines.size();
    qsizetype i = 0;
    while (i < n) {
        // Every round consumes at least this line, and the inner loops stop at the end of the
        // list, so a card cut off in mid-property still ends the loop.
        const QString& first = lines[i++];
        const int colon = valueColon(first);
        QString buffer;
        if (colon >= 0 && isQuotedPrintable(splitParams(first.left(colon)))) {
            // Soft line breaks: a line ending in "=" goes on in the next one.
            buffer = first.trimmed();
            while (buffer.endsWith(QLatin1Char('=')) && i < n) {
                buffer.chop(1);
                // Only trailing space is cut from the continuation; leading space belongs to the
                // text, since soft breaks add no indent.
                QStringView next(lines[i++]);
                while (!next.isEmpty() && next.back().isSpace()) next.chop(1);
                buffer += next;
            }
        } else if (rfcFolding) {
            // Versions 3 and 4 may fold in mid-word, so exactly one blank is removed: "NOTE:ab"
            // followed by " cd" gives "NOTE:abcd".
            buffer = first;
            while (i < n && !lines[i].isEmpty() && isBlank(lines[i][0]))
                buffer += QStringView(lines[i++]).mid(1);
            buffer = buffer.trimmed();
        } else {
            buffer = first.trimmed();
            while (i < n && !lines[i].isEmpty() && isBlank(lines[i][0])) {
                // In other versions the fold stands for white space, so the indent shrinks to one
                // space: "NOTE:ab" followed by "  cd" gives "NOTE:ab cd".
                buffer += QLatin1Char(' ');
                buffer += QStringView(lines[i++]).trimmed();
            }
        }
        out << buffer;
    }
    lines = std::move(out);
}

void TbvPropertyParser::Process() {
    // Cleared first, so that a property not found leaves both lists empty. Callers test Names for
    // this, as a property that was read has at least its name there.
    Names.clear();
    Values.clear();
    QString wanted = PropertyName.trimmed().toUpper();
    if (wanted.endsWith(QLatin1Char(':'))) wanted.chop(1);
    if (wanted.isEmpty()) return;

    int at = -1;
    for (int i = 0; i < m_lines.size(); ++i)
        if (matchProperty(m_lines[i], wanted) >= 0) {
            at = i;
            break;
        }
    if (at < 0) return;

    // The lines are unfolded already: the property is this one line.
    const QString buffer = m_lines.takeAt(at);
    const int colon = valueColon(buffer);
    if (colon < 0) return;
    Names = splitParams(buffer.left(colon));
    const bool qp = isQuotedPrintable(Names);
    const int dot = Names[0].indexOf(QLatin1Char('.'));
    // Removes a group prefix, so "item1.TEL" becomes "TEL". The length check makes sure that what
    // follows the dot is the name searched for.
    if (dot >= 0 && Names[0].size() - dot - 1 == wanted.size()) Names[0] = Names[0].mid(dot + 1);
    QString value = buffer.mid(colon + 1);
    // Decoding comes before the split, so a separator or backslash written as "=3B" or "=5C" acts
    // as one afterwards.
    if (qp) value = TbvDecode8Bit(decodeQuotedPrintable(value), charsetOf(Names));
    for (const QString& part : splitComponents(value)) Values << unescape(part);
}

// Brings the ways of giving types to one list in upper case: "TEL;WORK;TYPE=cell,voice;PREF=1"
// gives WORK, CELL, VOICE and PREF. The value of PREF is not looked at, and other keyed parameters
// are left out.
QStringList TbvPropertyParser::TypeWords() const {
    QStringList words;
    for (int i = 1; i < Names.size(); ++i) {
        const QString p = Names[i].trimmed();
        const int eq = p.indexOf(QLatin1Char('='));
        if (eq < 0) {
            words << p.toUpper();
            continue;
        }
        const QString key = p.left(eq).trimmed().toUpper();
        if (key == QLatin1String("TYPE")) {
            for (const QString& w : paramValue(p).split(QLatin1Char(','), Qt::SkipEmptyParts))
                words << w.trimmed().toUpper();
        } else if (key == QLatin1String("PREF")) {
            words << QStringLiteral("PREF");
        }
    }
    return words;
}

// ---------------------------------------------------------------- records

bool TbvNameRec::IsEmpty() const {
    return FamilyName.isEmpty() && GivenName.isEmpty() && AdditionalNames.isEmpty() && Prefix.isEmpty() &&
           Suffix.isEmpty();
}

void TbvIdentification::SaveToStrings(QStringList& lines) const {
    if (!FormattedName.isEmpty()) lines << QStringLiteral("FN:") + TbvEscapeValue(FormattedName);
    if (!Name.IsEmpty())
        appendEscaped(lines, QStringLiteral("N:"),
                      {Name.FamilyName, Name.GivenName, Name.AdditionalNames, Name.Prefix, Name.Suffix});
}

void TbvIdentification::LoadFromStrings(QStringList& lines) {
    Clear();
    TbvPropertyParser parser(lines);
    // Asking for "N" before "FN" is harmless, as the name is compared from the start of the line
    // or just after a group prefix.
    parser.PropertyName = QStringLiteral("N");
    parser.Process();
    Name.FamilyName = valueAt(parser.Values, 0);
    Name.GivenName = valueAt(parser.Values, 1);
    Name.AdditionalNames = valueAt(parser.Values, 2);
    Name.Prefix = valueAt(parser.Values, 3);
    Name.Suffix = valueAt(parser.Values, 4);
    parser.PropertyName = QStringLiteral("FN");
    parser.Process();
    FormattedName = valueAt(parser.Values, 0);
}

bool TbvAddressRec::IsEmpty() const {
    return POAddress.isEmpty() && ExtendedAddress.isEmpty() && Street.isEmpty() && Locality.isEmpty() &&
           Region.isEmpty() && PostalCode.isEmpty() && Country.isEmpty();
}

void TbvAddressRec::SaveToStrings(QStringList& lines) const {
    if (IsEmpty()) return;
    QString head = QStringLiteral("ADR");
    for (size_t i = 0; i < kAddressWords.size(); ++i)
        if (Attributes.Contains(static_cast<TbvAddressType>(i)))
            head += QLatin1Char(';') + QString::fromLatin1(kAddressWords[i]);
    appendEscaped(lines, head + QLatin1Char(':'),
                  {POAddress, ExtendedAddress, Street, Locality, Region, PostalCode, Country});
}

void TbvAddressRec::LoadFrom(const TbvPropertyParser& parser) {
    Clear();
    const QStringList& v = parser.Values;
    POAddress = valueAt(v, 0);
    ExtendedAddress = valueAt(v, 1);
    Street = valueAt(v, 2);
    Locality = valueAt(v, 3);
    Region = valueAt(v, 4);
    PostalCode = valueAt(v, 5);
    Country = valueAt(v, 6);
    const QStringList words = parser.TypeWords();
    // Words not in the table are passed over, so unknown types do not stop the address from
    // loading.
    for (size_t i = 0; i < kAddressWords.size(); ++i)
        if (words.contains(QLatin1String(kAddressWords[i])))
            Attributes.Include(static_cast<TbvAddressType>(i));
}

void TbvDeliveryInfo::SaveToStrings(QStringList& lines) const {
    Address1.SaveToStrings(lines);
    Address2.SaveToStrings(lines);
}

void TbvDeliveryInfo::LoadFromStrings(QStringList& lines) {
    Clear();
    TbvPropertyParser parser(lines);
    parser.PropertyName = QStringLiteral("ADR");
    // Address lines fill the slots in the order they stand in the card. Further ones stay in the
    // list unread.
    for (TbvAddressRec* address : {&Address1, &Address2}) {
        parser.Process();
        if (!parser.Names.isEmpty()) address->LoadFrom(parser);
    }
}

void TbvPhoneRec::SaveToStrings(QStringList& lines) const {
    if (Number.isEmpty()) return;
    QString head = QStringLiteral("TEL");
    for (size_t i = 0; i < kPhoneWords.size(); ++i)
        if (Attributes.Contains(static_cast<TbvPhoneType>(i)))
            head += QLatin1Char(';') + QString::fromLatin1(kPhoneWords[i]);
    lines << head + QLatin1Char(':') + TbvEscapeValue(Number);
}

// Only adds to Attributes and does not reset them, so it relies on the Clear that
// TbvTelecomInfo::LoadFromStrings does first.
void TbvPhoneRec::LoadFrom(const TbvPropertyParser& parser) {
    Number = valueAt(parser.Values, 0);
    const QStringList words = parser.TypeWords();
    for (size_t i = 0; i < kPhoneWords.size(); ++i)
        if (words.contains(QLatin1String(kPhoneWords[i]))) Attributes.Include(static_cast<TbvPhoneType>(i));
}

void TbvEmailRec::SaveToStrings(QStringList& lines) const {
    if (Address.isEmpty()) return;
    lines << QStringLiteral("EMAIL;") + EmailTypeWord(EmailType) + QLatin1Char(':') + TbvEscapeValue(Address);
}

void TbvEmailRec::LoadFrom(const TbvPropertyParser& parser) {
    Address = valueAt(parser.Values, 0);
    const QStringList words = parser.TypeWords();
    // Starts at 1, so no word in the card selects entry 0. With several known words the last one
    // in table order wins, and with none EmailType keeps its value.
    for (size_t i = 1; i < kEmailWords.size(); ++i)
        if (words.contains(QLatin1String(kEmailWords[i]))) EmailType = static_cast<TbvEmailType>(i);
}

void TbvTelecomInfo::SaveToStrings(QStringList& lines) const {
    for (const TbvPhoneRec* phone : {&Phone1, &Phone2, &Phone3}) phone->SaveToStrings(lines);
    for (const TbvEmailRec* email : {&Email1, &Email2}) email->SaveToStrings(lines);
}

void TbvTelecomInfo::LoadFromStrings(QStringList& lines) {
    Clear();
    TbvPropertyParser parser(lines);
    parser.PropertyName = QStringLiteral("TEL");
    for (TbvPhoneRec* phone : {&Phone1, &Phone2, &Phone3}) {
        parser.Process();
        if (!parser.Names.isEmpty()) phone->LoadFrom(parser);
    }
    parser.PropertyName = QStringLiteral("EMAIL");
    for (TbvEmailRec* email : {&Email1, &Email2}) {
        parser.Process();
        if (!parser.Names.isEmpty()) email->LoadFrom(parser);
    }
}

void TbvBusinessInfo::SaveToStrings(QStringList& lines) const {
    // Either part is enough for the line; a unit without a company name is written with its
    // leading ";" so that it is read back from index 1.
    if (!Company.Name.isEmpty() || !Company.AUnit.isEmpty())
        appendEscaped(lines, QStringLiteral("ORG:"), {Company.Name, Company.AUnit});
    if (!Title.isEmpty()) lines << QStringLiteral("TITLE:") + TbvEscapeValue(Title);
    if (!Role.isEmpty()) lines << QStringLiteral("ROLE:") + TbvEscapeValue(Role);
}

void TbvBusinessInfo::LoadFromStrings(QStringList& lines) {
    Clear();
    TbvPropertyParser parser(lines);
    parser.PropertyName = QStringLiteral("ORG");
    parser.Process();
    // Only the first two components of ORG are kept; deeper units are dropped.
    Company.Name = valueAt(parser.Values, 0);
    Company.AUnit = valueAt(parser.Values, 1);
    parser.PropertyName = QStringLiteral("TITLE");
    parser.Process();
    Title = valueAt(parser.Values, 0);
    parser.PropertyName = QStringLiteral("ROLE");
    parser.Process();
    Role = valueAt(parser.Values, 0);
}

void TbvExplanatoryInfo::SaveToStrings(QStringList& lines) const {
    for (int i = 0; i < Comment.size(); ++i)
        lines << (i == 0 ? QStringLiteral("NOTE:") : QStringLiteral("  ")) + TbvEscapeValue(Comment[i]);
    if (!URL1.isEmpty()) lines << QStringLiteral("URL:") + TbvEscapeValue(URL1);
    if (!URL2.isEmpty()) lines << QStringLiteral("URL:") + TbvEscapeValue(URL2);
}

void TbvExplanatoryInfo::LoadFromStrings(QStringList& lines) {
    Clear();
    TbvPropertyParser parser(lines);
    parser.PropertyName = QStringLiteral("NOTE");
    parser.Process();
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    // Both unescaped ";" and line breaks start a new comment line: "NOTE:a\nb;c" gives "a", "b"
    // and "c".
    for (const QString& component : parser.Values) Comment << component.split(lineBreak);
    parser.PropertyName = QStringLiteral("URL");
    parser.Process();
    URL1 = valueAt(parser.Values, 0);
    // The first call took its line out of the list, so this one finds the second URL, or leaves
    // Values empty and URL2 with it.
    parser.Process();
    URL2 = valueAt(parser.Values, 0);
}

} // namespace kv
